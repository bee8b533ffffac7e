/*
 * Defines and registers a driven multimode filter with separate state per voice and channel. Input
 * is saturated, then runs through a ladder of one-pole stages for the three lowpass types or a
 * state-variable filter for bandpass and highpass. Audio uses getParamValue and the cutoff input,
 * while getFilterResponse computes linear levels from the knobs and so leaves out drive,
 * saturation and modulation. Both share ladderCoefficients, but the state-variable damping formula
 * is written out in each and must be kept equal.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
// Used as indices into the parameters, so the order must match the push_back order in
// makeBrimFilterInfo.
enum Param
{
    pCutoff,
    pResonance,
    pDrive,
    pModDepth,
    pType,
    pResCurve
};
// The order must match the "type" choice labels, and ladder types must come before bandpass
// because type <= lp24Plus selects the ladder.
enum Type
{
    lp12,
    lp24,
    lp24Plus,
    bandpass,
    highpass
};

// fastTanh's rational curve without its limit: keeps rising toward x / 9.
inline float saturate (float x) noexcept
{
    // The slope is 1 near zero, so quiet signals pass unchanged; an input of 3 gives 3 * 36 / 108
    // = 1.
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

inline float resonanceCurve (float q, float curve) noexcept
{
    // At q = 0.5 the quadratic curve gives 0.35 and the cubic 0.17. Both polynomials reach 1 at q
    // = 1, where the limits hold them slightly lower.
    if ((int) curve == 0)
        return juce::jlimit (0.0f, 0.992f, 0.6f * q * q + 0.4f * q);
    return juce::jlimit (0.0f, 0.995f, 0.8f * q * q * q + 0.12f * q * q + 0.08f * q);
}

struct LadderCoefficients
{
    double c = 0.0; // stage coefficient
    double feedback = 0.0;
};

// The ladder's frequency-compensated stage coefficient and feedback, the
// feedback held below the point where the unit-delay loop whistles at Nyquist.
inline LadderCoefficients ladderCoefficients (double n, double s, int type) noexcept
{
    LadderCoefficients l;
    // n is cutoff divided by sample rate. For n = 0.01 the polynomial is about 0.992 and c about
    // 0.060.
    l.c = juce::jlimit (0.0, 1.0,
                        1.0 - std::exp (-2.0 * pi * n * (1.873 * n * n * n + 0.4955 * n * n - 0.649 * n + 0.9988)));
    l.feedback = (1.8409 * n - 3.9364 * n * n + 0.9968) * (s * 4.2);
    // The two-stage loop feeds back half of this value, so the limit is applied to the half and
    // the result doubled again. processVoice and getFilterResponse both halve it for lp12 and rely
    // on this.
    if (type == lp12)
        l.feedback = 2.0 * limitNyquistFeedback ((float) (l.feedback * 0.5), l.c, 2);
    else
        l.feedback = limitNyquistFeedback ((float) l.feedback, l.c, 4);
    return l;
}
} // namespace

static ModuleInfo makeBrimFilterInfo()
{
    ModuleInfo m;
    m.id = "filter.brimfilter";
    m.name = "Multimode Drive Filter";
    m.description =
        "The filter core of the BrimFilter plugin: a tanh-stage ladder in 12/24 dB lowpass plus an "
        "extra-saturated 24+ mode, and an SVF for bandpass and highpass, with Drive saturating before the "
        "filter. Mod In sweeps the cutoff - an ADSR, LFO or Env Follow. Res Curve reshapes the resonance knob "
        "rather than the sound: Quadratic bites earlier, Cubic keeps the lower half tamer.";
    m.category = filters;
    m.sortOrder = 7;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("cutoffMod", "Cutoff"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("cutoff", "Cutoff", 20.0f, 20000.0f, 2000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 1.0f, 0.3f, 0));
    m.params.push_back (ParamInfo ("drive", "Drive", 0.0f, 1.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"));
    m.params.push_back (
        ParamInfo::makeChoice ("type", "Filter Type", { "LP12", "LP24", "LP24+", "BP", "HP" }, 1, 1, 2));
    m.params.push_back (ParamInfo::makeChoice ("resCurve", "Res Curve", { "Quadratic", "Cubic" }, 1, 1, 2));
    return m;
}

namespace
{
class BrimFilterModule : public PerVoiceStateModule<2>
{
public:
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            voices[(size_t) voice] = {};
    }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        // Full depth with an input of 1 shifts the cutoff by five octaves, a factor of 32. A depth
        // of 20% with the same input is one octave, taking 2000 Hz to 4000 Hz.
        float fc = getParamValue (pCutoff) * std::pow (2.0f, getParamValue (pModDepth) * 0.01f * in[1].left * 5.0f);
        // A NaN from the modulation input would slip past the range comparison below, so the
        // unmodulated cutoff replaces it.
        if (std::isnan (fc))
            fc = getParamValue (pCutoff);
        // Staying at or below 0.45 of the sample rate keeps the tangent further down away from its
        // pole at half the rate. At 44100 Hz the ceiling is 19845 Hz, not 20000.
        fc = fc < 20.0f ? 20.0f : juce::jmin (fc, (float) (0.45 * sampleRate), 20000.0f);

        const float s = resonanceCurve (getParamValue (pResonance), getParamValue (pResCurve));
        const float drive = getParamValue (pDrive);
        // Make-up only partly offsets the drive: at full drive the input gain is 7 and the make-up
        // 0.625, so quiet signals still rise about 4.4 times.
        const float inputGain = 6.0f * drive + 1.0f;
        const float makeUp = 1.0f / (0.6f * drive + 1.0f);
        const int type = (int) getParamValue (pType);
        auto& v = voices[(size_t) voice];

        if (type <= lp24Plus)
        {
            const auto l = ladderCoefficients (fc / sampleRate, s, type);
            const float c = (float) l.c, fb = (float) l.feedback;
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& st = v.ladder[ch];
                const float u = saturate (inputGain * (ch == 0 ? in[0].left : in[0].right)) * makeUp;
                // Input and state pass through the same rising curve, so a stage comes to rest
                // exactly where its state equals its input.
                auto stage = [c] (float& m, float input) { m += c * (saturate (input) - saturate (m)); };
                float y;
                if (type == lp12)
                {
                    // st[1] still holds the previous sample's output here, which gives the loop
                    // its one-sample delay; getFilterResponse models it as z1. Running the stages
                    // in another order would change that delay.
                    stage (st[0], u - (fb * 0.5f) * st[1]);
                    stage (st[1], st[0]);
                    y = st[1];
                }
                else
                {
                    stage (st[0], u - fb * st[3]);
                    stage (st[1], st[0]);
                    stage (st[2], st[1]);
                    stage (st[3], st[2]);
                    y = st[3];
                    // The extra saturation sits after the loop and never enters the state.
                    // Dividing by 1.35 keeps the gain for quiet signals at 1.
                    if (type == lp24Plus)
                        y = saturate (1.35f * y) / 1.35f;
                }
                // A non-finite state would feed itself forever, so this channel restarts from zero
                // and outputs silence for the sample.
                if (! std::isfinite (y))
                {
                    st = {};
                    y = 0.0f;
                }
                (ch == 0 ? out[0].left : out[0].right) = y;
            }
            return;
        }

        const float g = std::tan (fc * piF / (float) sampleRate);
        // Damping runs from 2 at s = 0 down to about 0.04 at the largest s, 0.995, and so stays
        // positive.
        const float k = 2.0f * (1.0f - 0.985f * s);
        // This solves the feedback loop for the current sample, so unlike the ladder it has no
        // unit delay.
        const float h = 1.0f / ((k + g) * g + 1.0f);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& m = v.svf[ch];
            const float u = saturate (inputGain * (ch == 0 ? in[0].left : in[0].right)) * makeUp;
            // band and low both need the old m.a and m.b, so compute both before updating either
            // state.
            const float band = h * m.a + g * h * (u - m.b);
            const float low = g * h * m.a + m.b + g * g * h * (u - m.b);
            m.a = 2.0f * band - m.a;
            m.b = 2.0f * low - m.b;
            float y = type == bandpass ? band : u - k * band - low;
            if (! std::isfinite (y))
            {
                m = {};
                y = 0.0f;
            }
            (ch == 0 ? out[0].left : out[0].right) = y;
        }
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        const double fc =
            knobs[pCutoff] < 20.0f ? 20.0 : std::min ({ (double) knobs[pCutoff], 0.45 * sampleRate, 20000.0 });
        const double s = resonanceCurve (knobs[pResonance], knobs[pResCurve]);
        const int type = (int) knobs[pType];

        if (type <= lp24Plus)
        {
            const auto l = ladderCoefficients (fc / sampleRate, s, type);
            for (int i = 0; i < count; ++i)
            {
                const Complex z1 = std::polar (1.0, -2.0 * pi * frequencies[i] / sampleRate);
                // One ladder stage as a linear one-pole; two or four of them multiply up before
                // the delayed feedback closes the loop.
                const Complex h1 = l.c / (1.0 - (1.0 - l.c) * z1);
                const Complex h2 = h1 * h1;
                const Complex h = type == lp12 ? h2 / (1.0 + (l.feedback / 2.0) * z1 * h2)
                                               : h2 * h2 / (1.0 + l.feedback * z1 * h2 * h2);
                levels[i] = levelDb (std::abs (h));
            }
            return true;
        }

        const double k = 2.0 * (1.0 - 0.985 * s);
        const double tanCutoff = std::tan (pi * fc / sampleRate);
        for (int i = 0; i < count; ++i)
        {
            // Frequencies are held just under half the sample rate so the tangent stays finite and
            // positive. At the cutoff the ratio below is 1, so the bandpass level there is 1 / k.
            const double f = juce::jlimit (0.0, 0.4999 * sampleRate, (double) frequencies[i]);
            const Complex sj (0.0, std::tan (pi * f / sampleRate) / tanCutoff);
            const Complex d = sj * sj + k * sj + 1.0;
            levels[i] = levelDb (std::abs (type == bandpass ? sj / d : sj * sj / d));
        }
        return true;
    }

private:
    struct Svf
    {
        float a = 0.0f, b = 0.0f;
    };

    // The ladder and state-variable states are independent, and lp12 uses just the first two
    // ladder cells.
    struct Voice
    {
        std::array<float, 4> ladder[2] {};
        Svf svf[2];
    };

    std::array<Voice, maxVoices> voices {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (BrimFilterModule, makeBrimFilterInfo)

} // namespace brimvale
