/*
 * Runs one stereo frame per call through a driven, resonant filter, with separate state for each
 * voice. A call first turns the parameters and the control input into cutoff, resonance and drive,
 * then takes either the ladder or the state-variable path according to the type. Each path keeps
 * its own integrators and its own cached coefficients inside the voice, so anything new that feeds
 * a cached coefficient must also join that path's cache test. The plain process call works on
 * voice 0 and so shares its state.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "filter.brimfilter": the engines' voice filters. A saturating ladder for
// the low-pass types, a state-variable filter for the others, a driven input
// stage, and coefficients cached per voice until its cutoff moves.
class BrimFilterModule : public VoiceStateModule
{
public:
    BrimFilterModule() { reset(); }

    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void resetVoice (int v) override
    {
        auto& s = voices[v];
        s = Voice {};
    }

    static float sat (float y) noexcept { return y * (27.0f + y * y) / (27.0f + 9.0f * y * y); }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        // The lookup by name happens once, and index[0] doubles as the "not looked up yet" mark.
        // The order of ids fixes what each index means below.
        if (index[0] < 0)
        {
            static const char* const ids[] = { "cutoff", "resonance", "drive", "modDepth", "type", "resCurve" };
            for (int i = 0; i < 6; ++i)
                index[i] = getParameterIndex (ids[i]);
        }
        auto& s = voices[v];
        // Modulation is in octaves, up to five at full depth: depth 50 with an input of 1 gives
        // 2.5, so the cutoff is multiplied by about 5.66.
        const float m = getModulated (index[3]) * 0.01f * finiteOrZero (in[1].left) * 5.0f;
        float c = getModulated (index[0]) * (m != 0.0f ? std::exp2 (m) : 1.0f);
        // The ceiling stays below half the sample rate, where the tangent used further down would
        // blow up. At 44100 Hz it is 19845 Hz rather than 20000.
        c = c < 20.0f ? 20.0f : std::min (c, std::min ((float) (sampleRate * 0.45), 20000.0f));
        const int t = (int) getModulated (index[4]);
        const float u = getModulated (index[1]);
        // Both curves reach 1 at full resonance and are then held just below it. Halfway up, the
        // cubic one gives 0.17 and the quadratic one 0.35.
        const float r = (int) getModulated (index[5]) != 0
                            ? juce::jlimit (0.0f, 0.995f, 0.8f * u * u * u + 0.12f * u * u + 0.08f * u)
                            : juce::jlimit (0.0f, 0.992f, 0.4f * u + 0.6f * u * u);
        const float d = getModulated (index[2]);
        // G drives the saturator and M takes back part of the added level. At full drive they are
        // 7 and 0.625.
        const float G = 1.0f + 6.0f * d, M = 1.0f / (1.0f + 0.6f * d);
        const float input[2] = { in[0].left, in[0].right };
        float result[2];

        if (t > 2)
        {
            // A fresh voice holds NaN here, which differs from every number, so its first call
            // must compute the coefficients.
            if (c != s.svfCutoff || r != s.svfResonance)
            {
                const float F = std::tan (piF * c / (float) sampleRate);
                s.k = 2.0f * (1.0f - 0.985f * r);
                s.a1 = 1.0f / ((s.k + F) * F + 1.0f);
                s.a2 = s.a1 * F;
                s.a3 = s.a2 * F;
                s.svfCutoff = c;
                s.svfResonance = r;
            }
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = sat (G * input[ch]) * M;
                float& s1 = s.svf[ch][0];
                float& s2 = s.svf[ch][1];
                // Both outputs are solved from the old integrator states. Only then are the states
                // moved on, so the updates must stay below these two lines.
                const float lp = s1 * s.a2 + s2 + (x - s2) * s.a3;
                const float bp = (x - s2) * s.a2 + s1 * s.a1;
                s2 = 2.0f * lp - s2;
                s1 = 2.0f * bp - s1;
                // High-pass and notch are what remains of x once the damped band, and for
                // high-pass also the low output, is subtracted.
                result[ch] = t == 3 ? bp : t == 4 ? x - s.k * bp - lp : t == 5 ? lp : x - s.k * bp;
            }
        }
        else
        {
            if (c != s.ladderCutoff)
            {
                const float h = c / (float) sampleRate;
                s.scale = 1.8409f * h - 3.9364f * h * h + 0.9968f;
                s.g = juce::jlimit (
                    0.0f, 1.0f,
                    1.0f - std::exp (-2.0f * piF * h * (1.873f * h * h * h + 0.4955f * h * h - 0.649f * h + 0.9988f)));
                s.ladderCutoff = c;
            }
            // Computed on every call, so the ladder's cache needs to watch the cutoff alone.
            const float q = 4.2f * r * s.scale;
            auto P = [g = s.g] (float y, float st) { return (sat (y) - sat (st)) * g + st; };
            for (int ch = 0; ch < 2; ++ch)
            {
                const float x = sat (G * input[ch]) * M;
                float* st = s.ladder[ch];
                // Two stages with half the feedback here, four with all of it below. The feedback
                // reads the last stage before it is updated, which puts one sample of delay in the
                // loop.
                if (t == 0)
                {
                    const float y = x - st[1] * q * 0.5f;
                    st[0] = P (y, st[0]);
                    st[1] = P (st[0], st[1]);
                    result[ch] = st[1];
                }
                else
                {
                    const float y = x - st[3] * q;
                    st[0] = P (y, st[0]);
                    st[1] = P (st[0], st[1]);
                    st[2] = P (st[1], st[2]);
                    st[3] = P (st[2], st[3]);
                    // Dividing by the same 1.35 leaves quiet signals almost unchanged and bends
                    // only the loud ones.
                    result[ch] = t == 2 ? sat (1.35f * st[3]) / 1.35f : st[3];
                }
            }
        }
        // A state that went non-finite would silence the voice for good.
        for (int ch = 0; ch < 2; ++ch)
            if (! std::isfinite (result[ch]))
            {
                // Clears both channels even if only one failed, and puts the NaN cache marks back
                // so the next call recomputes the coefficients.
                s = Voice {};
                result[0] = result[1] = 0.0f;
            }
        out[0] = { result[0], result[1] };
    }

private:
    struct Voice
    {
        float ladder[2][4] = {};
        float svf[2][2] = {};
        float ladderCutoff = std::numeric_limits<float>::quiet_NaN();
        float scale = 0.0f, g = 0.0f;
        float svfCutoff = std::numeric_limits<float>::quiet_NaN();
        float svfResonance = std::numeric_limits<float>::quiet_NaN();
        float k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    };
    Voice voices[moduleVoices];
    int index[6] = { -1, -1, -1, -1, -1, -1 };
};

namespace
{
// The ids must match those looked up in processVoice, and the order of the type choices must match
// the numbers tested there: 0 to 2 pick the ladder, 3 to 6 the other filter.
ModuleInfo makeBrimFilterInfo()
{
    auto m =
        describe ("filter.brimfilter", "BrimFilter", 2, 7,
                  "The filter core of the BrimFilter plugin: a tanh-stage ladder in 12/24 dB lowpass plus an "
                  "extra-saturated 24+ mode, and an SVF for bandpass and highpass, with Drive saturating before the "
                  "filter. Mod In sweeps the cutoff - an ADSR, LFO or Env Follow. Res Curve reshapes the resonance "
                  "knob rather than the sound: Quadratic bites earlier, Cubic keeps the lower half tamer.");
    m.ports = { audioIn(), controlIn ("cutoffMod", "Cutoff"), audioOut() };
    m.params = {
        ParamInfo::continuous ("cutoff", "Cutoff", 20.0f, 20000.0f, 2000.0f, 0, "Hz", true),
        ParamInfo::continuous ("resonance", "Resonance", 0.0f, 1.0f, 0.3f, 0),
        ParamInfo::continuous ("drive", "Drive", 0.0f, 1.0f, 0.0f, 0),
        ParamInfo::continuous ("modDepth", "Mod Depth", -100.0f, 100.0f, 0.0f, 0, "%"),
        ParamInfo::choice ("type", "Filter Type", { "LP12", "LP24", "LP24+", "BP", "HP", "SVF LP", "Notch" }, 1, 1),
        ParamInfo::choice ("resCurve", "Res Curve", { "Quadratic", "Cubic" }, 1, 1),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (brimFilterRegistered, ::brvl_wavelorn::BrimFilterModule,
                               ::brvl_wavelorn::makeBrimFilterInfo)
