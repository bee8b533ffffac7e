/*
 * Mixes each channel with a copy of itself read from a delay line whose length follows a slow
 * sine. Both channels share one phase and one write index: process advances the phase first,
 * handles left and right, and moves the write index last. The right channel reads the sine further
 * along its cycle, which widens the image.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/SweptDelay.h"

namespace brimvale
{
using namespace fxdsp;

namespace
{
enum Param { pRate, pDepth, pBaseDelay, pSpread, pDryWet };
} // namespace

static ModuleInfo makeChorusInfo()
{
    ModuleInfo m;
    m.id = "fx.chorus";
    m.name = "Chorus";
    m.description = "A modulated delay line per channel, with an LFO phase offset between them for stereo spread.";
    m.category = effects;
    m.sortOrder = 2;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params = { ParamInfo ("rate", "Rate", 0.1f, 10.0f, 0.5f, 0, "Hz", true),
                 ParamInfo ("depth", "Depth", 0.0f, 100.0f, 50.0f, 0, "%"),
                 ParamInfo ("baseDelay", "Base Delay", 1.0f, 20.0f, 7.0f, 0, "ms"),
                 ParamInfo ("spread", "Spread", 0.0f, 100.0f, 50.0f, 0, "%"),
                 ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%") };
    return m;
}

namespace
{
class ChorusModule : public SweptDelayEffect
{
public:
    ChorusModule() : SweptDelayEffect (0.06, 1, 4) {}

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        if (passThrough (in, out))
            return;
        lines.advancePhase (getParamValue (pRate) / sampleRate);
        // The factor 0.9 keeps the delay above zero at full depth, where it runs from 0.1 to 1.9
        // times the base. The defaults, 7 ms and 50%, give 3.85 to 10.15 ms.
        const double depthFactor = getParamValue (pDepth) / 100.0 * 0.9;
        const double base = getParamValue (pBaseDelay);
        // In cycles: full Spread puts the right channel half a cycle ahead, so one delay lengthens
        // as the other shortens.
        const double offset = getParamValue (pSpread) / 100.0 * 0.5;
        const float mix = getParamValue (pDryWet) / 100.0f;

        auto delayAt = [&] (double phase) {
            // A 1 ms base at full depth would dip to 0.1 ms; the 0.5 ms floor below stops it.
            const double ms = (lfoSine (phase) * depthFactor + 1.0) * base;
            return lines.clampDelay (std::max (ms, 0.5) * 0.001 * sampleRate);
        };
        auto channel = [&] (std::vector<float>& line, float x, double d) {
            x = finiteOrZero (x);
            // The read comes before the write, so the slot at the write index still holds its old
            // sample.
            const float e = SweptDelay::tap (line, lines.writeIndex, d);
            line[(size_t) lines.writeIndex] = x;
            return (1.0f - mix) * x + e * mix;
        };
        out[0].left = channel (lines.left, in[0].left, delayAt (lines.phase));
        out[0].right = channel (lines.right, in[0].right, delayAt (lines.phase + offset));
        lines.advanceWrite();
    }
};
} // namespace

BRIMVALE_REGISTER_MODULE (ChorusModule, makeChorusInfo)
} // namespace brimvale
