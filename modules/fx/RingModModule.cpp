/*
 * Scales input A by a factor taken from input B, fading between plain A and the full product. Both
 * entry points share one calculation that keeps nothing between calls, so a voice's result depends
 * only on its own frame and the current parameter values.
 */
#include "engine/ModuleRegistry.h"

namespace brimvale
{
namespace
{
enum Param { pDepth, pLevel };
// Indexes both in[] and inputConnected[], in the order the input ports are listed.
enum Input { inA, inB };

// Matters even at Depth 0, since zero times infinity is NaN.
inline float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }
} // namespace

static ModuleInfo makeRingModInfo()
{
    ModuleInfo m;
    m.id = "util.ringmod";
    m.name = "Ring Mod";
    m.description = "Multiplies In A by In B, with Depth blending from clean A to full ring modulation (classic AM in "
                    "between). In B reads as silence when unpatched. Flexible: two per-voice oscillators "
                    "ring-modulate per note.";
    m.category = utilities;
    m.sortOrder = 9;
    m.ports = { PortInfo::audioIn ("inA", "In A"), PortInfo::audioIn ("inB", "In B"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params = { ParamInfo ("depth", "Depth", 0.0f, 100.0f, 100.0f, 0, "%"),
                 ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f, 0) };
    return m;
}

namespace
{
class RingModModule : public SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        const float d = getParamValue (pDepth) / 100.0f, g = getParamValue (pLevel);
        const float aL = finiteOrZero (in[inA].left), aR = finiteOrZero (in[inA].right);
        // Without a cable on B, A passes at Level whatever Depth says; a connected but silent B at
        // full Depth gives silence.
        if (! inputConnected[inB])
        {
            out[0] = { aL * g, aR * g };
            return;
        }
        const float bL = finiteOrZero (in[inB].left), bR = finiteOrZero (in[inB].right);
        // At Depth 50 the factor is 0.5 * b + 0.5: b = 1 leaves A whole, b = -1 mutes it.
        out[0] = { (d * bL + (1.0f - d)) * aL * g, (d * bR + (1.0f - d)) * aR * g };
    }
};
} // namespace

BRIMVALE_REGISTER_MODULE (RingModModule, makeRingModInfo)
} // namespace brimvale
