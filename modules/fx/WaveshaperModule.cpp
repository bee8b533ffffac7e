/*
 * Applies one of four curves to each sample and blends the result with the dry input. Nothing is
 * kept between calls, so process can hand its work to processVoice as voice 0, and the voice
 * number has no effect on the result.
 */
#include "engine/ModuleRegistry.h"

namespace brimvale
{
static ModuleInfo makeWaveshaperInfo()
{
    ModuleInfo m;
    m.id = "fx.waveshaper";
    m.name = "Waveshaper";
    m.description =
        "Drive into a choice of curves: Tanh for smooth saturation, Sine Fold for wavefolding, Hard Clip, or "
        "Rectify. Flexible: fed per-voice, each note shapes on its own.";
    m.category = effects;
    m.sortOrder = 12;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("drive", "Drive", 1.0f, 50.0f, 2.0f, 0, {}, true));
    m.params.push_back (ParamInfo ("out", "Out", 0.0f, 2.0f, 0.8f, 0));
    m.params.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"));
    m.params.push_back (
        ParamInfo::makeChoice ("shape", "Shape", { "Tanh", "Sine Fold", "Hard Clip", "Rectify" }, 0, 1, 2));
    return m;
}

namespace
{
class WaveshaperModule : public SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    // Rectify maps silence to -1 (times Out): a full-wave rectifier that keeps
    // the curve's range at -1..1, so it carries DC by design.
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        // The indexes follow the push_back order above: drive, out, dryWet, shape.
        const float g = getParamValue (0), o = getParamValue (1), mix = getParamValue (2) * 0.01f;
        const int shape = (int) getParamValue (3);
        auto curve = [g, shape] (float x) {
            const float m = x * g;
            switch (shape)
            {
                // The factor is pi / 2, so the curve peaks at m = 1, is back at 0 for m = 2 and
                // reaches -1 at m = 3. At Drive 2 an input of 1 therefore folds to about 0.
                case 1: return std::sin (m * 1.5707964f);
                case 2: return juce::jlimit (-1.0f, 1.0f, m);
                case 3: return 2.0f * std::abs (std::tanh (m)) - 1.0f;
                default: return std::tanh (m);
            }
        };
        // Out scales dry and wet together. Hard Clip at Drive 2, half wet and Out 0.8 turns 0.25
        // into (0.125 + 0.25) * 0.8 = 0.3.
        auto run = [&] (float x) { return ((1.0f - mix) * x + mix * curve (x)) * o; };
        out[0] = { run (in[0].left), run (in[0].right) };
    }
};

} // namespace

BRIMVALE_REGISTER_MODULE (WaveshaperModule, makeWaveshaperInfo)

} // namespace brimvale
