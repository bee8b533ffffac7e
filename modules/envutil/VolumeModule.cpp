#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeVolumeInfo()
{
    ModuleInfo info;
    info.id = "util.volume";
    info.name = "Volume";
    info.description = "A level control whose Mod In is multiplicative and reads as 1.0 when unpatched - so an ADSR there "
                       "is a per-voice amplitude envelope, and an inverted Env Follower is a sidechain duck.";
    info.category = utilities;
    info.sortOrder = 3;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("volMod", "Vol Mod"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f));
    return info;
}
} // namespace

class VolumeModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }
    // Stateless: each voice's sample reads only its inputs and the level.
    bool runsInSubBlocks() const override { return true; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        // An unpatched Vol Mod reads as unity, not as the silent 0 of an empty cable.
        const float mod = inputConnected[1] ? in[1].left : 1.0f;
        const float gain = getParamValue (0) * mod;
        out[0] = { gain * in[0].left, gain * in[0].right };
    }
};

BRIMVALE_REGISTER_MODULE (VolumeModule, makeVolumeInfo)
