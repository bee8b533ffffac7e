/*
 * Applies a gain and then an offset to each sample, with no memory between samples, so the shared
 * and per-voice paths can run the same code.
 */
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeDCOffsetInfo()
{
    ModuleInfo info;
    info.id = "util.dcoffset";
    info.name = "DC Offset";
    info.description = "Shifts and scales a signal: Out = In * Gain + Offset. The classic use is making a bipolar source "
                       "unipolar (an LFO at Gain 50%, Offset 0.5 sweeps 0..1), or inverting a mod signal with a negative "
                       "Gain. With nothing patched in it emits a constant, which makes it a manual DC source for any Mod In.";
    info.category = utilities;
    info.sortOrder = 20;
    info.ports = { PortInfo::controlIn ("modIn", "Mod In"), PortInfo::controlOut ("modOut", "Mod Out") };
    // Offset must stay first and gain second, since the processing reads them by position.
    info.params.push_back (ParamInfo ("offset", "Offset", -1.0f, 1.0f, 0.0f));
    info.params.push_back (ParamInfo ("gain", "Gain", -2.0f, 2.0f, 1.0f));
    return info;
}
} // namespace

class DCOffsetModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        const float offset = getParamValue (0), gain = getParamValue (1);
        // The gain comes first, so it does not scale the offset: 0.5 at gain -1 and offset 0.25
        // gives -0.25. Nothing is clamped; an input of 1 can reach 3 with both knobs at maximum.
        out[0] = { gain * in[0].left + offset, gain * in[0].right + offset };
    }
};

BRIMVALE_REGISTER_MODULE (DCOffsetModule, makeDCOffsetInfo)
