/*
 * Registers and runs a resonant low-pass made of four one-pole stages in a feedback loop. Each
 * call to processVoice handles one stereo frame: it turns the key and control inputs into a
 * cutoff, derives the coefficients, then steps both channels through state kept per voice. The
 * response curve is computed from the same loop with its saturation left out.
 */
#include "engine/ModuleRegistry.h"
#include "modules/filter/FastTanh.h"
#include "modules/filter/FilterMath.h"

namespace brimvale
{
using namespace filtermath;

namespace
{
enum Param
{
    // Same order as the parameters pushed in makeWarmLadderInfo; change both together.
    pCutoff,
    pResonance,
    pEgInt,
    pKbdTrack,
    pMgLevel,
    pInput
};
} // namespace

static ModuleInfo makeWarmLadderInfo()
{
    ModuleInfo m;
    m.id = "filter.warmladder";
    m.name = "Warm Ladder";
    m.description =
        "A warm, saturating 24 dB resonant low-pass after the classic polysynth chips, singing near the top of "
        "Resonance. EG In wants an Analog EG (EG Int 10 = +6 octaves), MG In a Skew LFO or LFO (MG Level 10 = "
        "+-2 octaves); Kbd Track follows the played key. Flexible: one filter per note when fed per-voice.";
    m.category = filters;
    m.family = 3;
    m.sortOrder = 41;
    // processVoice reads the inputs by position here: 0 is audio, 1 the EG and 2 the MG.
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("egIn", "EG In"),
                PortInfo::controlIn ("mgIn", "MG In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("cutoff", "Cutoff", 25.0f, 19000.0f, 19000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("resonance", "Resonance", 0.0f, 10.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("egInt", "EG Int", 0.0f, 10.0f, 0.0f, 0));
    m.params.push_back (ParamInfo ("kbdTrack", "Kbd Track", 0.0f, 100.0f, 0.0f, 1, "%"));
    m.params.push_back (ParamInfo ("mgLevel", "MG Level", 0.0f, 10.0f, 0.0f, 1));
    m.params.push_back (ParamInfo ("input", "Input", 0.0f, 2.0f, 1.0f, 1));
    return m;
}

namespace
{
class WarmLadderModule : public SynthModule
{
public:
    WarmLadderModule()
    {
        // Key 60 is the zero point of key tracking, so a voice that has had no note leaves the
        // cutoff unshifted.
        for (auto& k : keys)
            k = 60;
    }

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
        {
            resetVoice (v);
            keys[(size_t) v] = 60;
        }
    }

    // Clears the filter memory but keeps the key; reset clears both.
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            state[(size_t) voice] = {};
    }

    void noteOn (int voice, int note, bool) override
    {
        if (voice >= 0 && voice < maxVoices)
            keys[(size_t) voice] = note;
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    // The loop gain at resonance, held down where a high cutoff would let the
    // one-sample feedback whistle at Nyquist.
    static float feedbackAmount (float resonance, double pole) noexcept
    {
        // Resonance 0 to 10 maps to a gain of 0 to 4.7 before the limit. An ideal four-pole ladder
        // starts to oscillate at 4.
        return limitNyquistFeedback (juce::jlimit (0.0f, 1.0f, resonance * 0.1f) * 4.7f, pole, 4);
    }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        const float eg = inputConnected[1] ? in[1].left : 0.0f;
        const float mg = inputConnected[2] ? in[2].left : 0.0f;
        // Sums the shifts in octaves: key 72 at 100 % tracking adds 1, an EG of 1 at EG Int 10
        // adds 6, and an MG of -1 at level 10 takes away 2.
        float octaves = getParamValue (pKbdTrack) * 0.01f * (float) (keys[(size_t) voice] - 60) / 12.0f
                        + getParamValue (pEgInt) * 0.6f * eg + getParamValue (pMgLevel) * 0.2f * mg;
        // A NaN would pass both comparisons on fc below and spoil the coefficients, so a bad
        // control value counts as no modulation.
        if (! std::isfinite (octaves))
            octaves = 0.0f;

        double fc = (double) (getParamValue (pCutoff) * std::pow (2.0f, octaves));
        if (fc > 0.42 * sampleRate)
            fc = 0.42 * sampleRate;
        else if (fc < 10.0)
            fc = 10.0;

        // One-pole coefficient for the cutoff: 1000 Hz at a 48000 Hz rate gives 1 - exp(-0.1309),
        // about 0.123.
        const double pole = 1.0 - std::exp (-2.0 * pi * fc / sampleRate);
        const float p = (float) pole;
        const float k = feedbackAmount (getParamValue (pResonance), pole);
        const float d = getParamValue (pInput) * 0.5f;
        // Feedback lowers the passband by about 1 + k; this restores part of it, with a factor of
        // 1 at k = 0 and 3 at k = 4.
        const float makeUp = 0.5f * k + 1.0f;

        auto& v = state[(size_t) voice];
        for (int c = 0; c < 2; ++c)
        {
            auto& s = v[(size_t) c];
            const float x = c == 0 ? in[0].left : in[0].right;
            // s.y still holds the previous sample's output, which gives the loop its one-sample
            // delay. Only the inputs of the first two stages saturate.
            s.s1 += p * (fastTanh (d * x - k * s.y) - s.s1);
            s.s2 += p * (fastTanh (s.s1) - s.s2);
            s.s3 += p * (s.s2 - s.s3);
            s.s4 += p * (s.s3 - s.s4);
            s.y = s.s4;
            float y = makeUp * s.s4;
            // The state feeds back into itself, so a non-finite value would never die out;
            // clearing this channel lets it recover on the next sample.
            if (! std::isfinite (y))
            {
                s = {};
                y = 0.0f;
            }
            (c == 0 ? out[0].left : out[0].right) = y;
        }
    }

    bool getFilterResponse (const float* frequencies, float* levels, int count) override
    {
        // Uses the plain knob settings, without key, EG or MG shifts, but the same cutoff limits
        // as processVoice.
        const double fc = juce::jlimit (10.0, 0.42 * sampleRate, (double) knobs[pCutoff]);
        const double a = std::exp (-2.0 * pi * fc / sampleRate);
        const double g = 1.0 - a;
        const double k = feedbackAmount (knobs[pResonance], g);
        const double h = knobs[pInput] * 0.5 * (0.5 * k + 1.0);

        for (int i = 0; i < count; ++i)
        {
            const Complex z1 = std::polar (1.0, -2.0 * pi * frequencies[i] / sampleRate);
            const Complex h1 = g / (1.0 - a * z1);
            const Complex h4 = h1 * h1 * h1 * h1;
            // Closed-loop gain of the four stages, where z1 in the denominator is the one-sample
            // feedback delay and h combines drive and make-up gain.
            levels[i] = levelDb (std::abs (h * h4 / (1.0 + k * z1 * h4)));
        }
        return true;
    }

private:
    struct Channel
    {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f, s4 = 0.0f, y = 0.0f;
    };

    std::array<std::array<Channel, 2>, maxVoices> state {};
    std::array<int, maxVoices> keys {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (WarmLadderModule, makeWarmLadderInfo)

} // namespace brimvale
