/*
 * Scales each channel of one stereo input by a factor built from the matching channel of a second
 * input, then applies a level. The global entry point process forwards to processVoice, which
 * ignores its voice number. Apart from the cached parameter indices nothing is kept between
 * samples, so there is no state to reset.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "util.ringmod": In A times In B, blended from clean A by Depth.
class RingModModule : public SynthModule
{
public:
    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        if (iDepth < 0)
        {
            iDepth = getParameterIndex ("depth");
            iLevel = getParameterIndex ("level");
        }
        // At Depth 50, d is 0.5 and the factor is 0.5 * B + 0.5: B = 1 leaves A as it is and B =
        // -1 silences it. At Depth 100 the factor is B itself.
        const float d = getModulated (iDepth) * 0.01f, level = getModulated (iLevel);
        if (inputConnected[1])
            out[0] = { (d * in[1].left + 1.0f - d) * in[0].left * level,
                       (d * in[1].right + 1.0f - d) * in[0].right * level };
        else
            out[0] = { in[0].left * level, in[0].right * level };
    }

private:
    int iDepth = -1, iLevel = -1;
};

namespace
{
ModuleInfo makeRingModInfo()
{
    auto m =
        describe ("util.ringmod", "Ring Mod", 4, 9,
                  "Multiplies In A by In B, with Depth blending from clean A to full ring modulation (classic AM in "
                  "between). In B reads as silence when unpatched. Flexible: two per-voice oscillators ring-modulate "
                  "per note.");
    m.ports = { audioIn ("inA", "In A"), audioIn ("inB", "In B"), audioOut() };
    m.params = {
        ParamInfo::continuous ("depth", "Depth", 0.0f, 100.0f, 100.0f, 0, "%"),
        ParamInfo::continuous ("level", "Level", 0.0f, 2.0f, 1.0f, 0),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (ringModRegistered, ::brvl_wavelorn::RingModModule, ::brvl_wavelorn::makeRingModInfo)
