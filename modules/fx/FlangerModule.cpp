/*
 * Mixes the input with a copy of itself delayed by a few milliseconds that an LFO sweeps. Both
 * channels share one phase, delay and write position but keep their own line, so process advances
 * the phase once before them and the write position once after them.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/SweptDelay.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
// Same order as the list in makeFlangerInfo.
enum Param { pRate, pDepth, pManual, pFeedback, pDryWet };
} // namespace

static ModuleInfo makeFlangerInfo()
{
    ModuleInfo m;
    m.id = "fx.flanger";
    m.name = "Flanger";
    m.description = "A short modulated delay with positive or negative feedback - the jet-plane sweep.";
    m.category = effects;
    m.sortOrder = 4;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params = { ParamInfo ("rate", "Rate", 0.1f, 10.0f, 0.25f, 0, "Hz", true),
                 ParamInfo ("depth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"),
                 ParamInfo ("manual", "Manual", 0.1f, 10.0f, 2.0f, 0, "ms"),
                 ParamInfo ("feedback", "Feedback", -100.0f, 100.0f, 0.0f, 0, "%"),
                 ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%") };
    return m;
}

namespace
{
class FlangerModule : public SweptDelayEffect
{
public:
    FlangerModule() : SweptDelayEffect (0.025, 1, 4) {}

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (passThrough (in, out))
            return;
        lines.advancePhase (getParamValue (pRate) / sampleRate);
        const double v = lfoSine (lines.phase);
        // Depth is relative to Manual, not a fixed time: 2 ms at 50% sweeps 1 to 3 ms. At 100% the
        // low end would reach zero, hence the 0.05 ms floor below.
        const double ms = (v * getParamValue (pDepth) / 100.0 + 1.0) * getParamValue (pManual);
        const double d = lines.clampDelay (std::max (ms, 0.05) * 0.001 * sampleRate);
        // Full feedback of either sign stays at 0.95, so the loop gain is below one.
        const float g = getParamValue (pFeedback) / 100.0f * 0.95f;
        const float mix = getParamValue (pDryWet) / 100.0f;

        auto channel = [&] (std::vector<float>& line, float x) {
            x = finiteOrZero (x);
            // The tap is read before this frame overwrites the slot at writeIndex.
            const float e = SweptDelay::tap (line, lines.writeIndex, d);
            line[(size_t) lines.writeIndex] = std::clamp (e * g + x, -4.0f, 4.0f);
            return (1.0f - mix) * x + e * mix;
        };
        out[0].left = channel (lines.left, in[0].left);
        out[0].right = channel (lines.right, in[0].right);
        lines.advanceWrite();
    }
};
} // namespace

BRIMVALE_REGISTER_MODULE (FlangerModule, makeFlangerInfo)
} // namespace brimvale
