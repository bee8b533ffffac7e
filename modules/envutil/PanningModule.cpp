/*
 * Scales the two channels of a stereo frame by a balance taken from one parameter. No state is
 * carried between samples, so voices may run in any order and a parameter change acts on the next
 * sample.
 */
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makePanningInfo()
{
    ModuleInfo info;
    info.id = "util.panning";
    info.name = "Panning";
    info.description = "Stereo balance. An LFO cable onto Pan is auto-panning.";
    info.category = utilities;
    info.sortOrder = 4;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("pan", "Pan", -100.0f, 100.0f, 0.0f, 0, "%"));
    return info;
}
} // namespace

// A balance law, not a pan law: the centre keeps both channels at unity.
class PanningModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        // The clamp keeps both gains within 0 to 1 even if the value leaves its range. Pan 50
        // gives p = 0.5, so left is halved and right stays at 1.
        const float p = juce::jlimit (-1.0f, 1.0f, getParamValue (0) * 0.01f);
        const float gainLeft = p > 0.0f ? 1.0f - p : 1.0f;
        const float gainRight = p < 0.0f ? 1.0f + p : 1.0f;
        out[0] = { gainLeft * in[0].left, gainRight * in[0].right };
    }
};

BRIMVALE_REGISTER_MODULE (PanningModule, makePanningInfo)
