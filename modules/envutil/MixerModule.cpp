/*
 * Sums four stereo inputs, each with its own level, and scales the sum by a master level. It keeps
 * no state between samples, so the voice number is ignored and there is nothing to reset.
 */
#include "engine/ModuleRegistry.h"

namespace
{
ModuleInfo makeMixerInfo()
{
    ModuleInfo info;
    info.id = "util.mixer";
    info.name = "Mixer";
    info.description = "Four audio inputs with individual levels plus a master. Flexible: it can sit inside a voice chain "
                       "mixing FM operators, or in the global effect chain.";
    info.category = utilities;
    info.sortOrder = 10;
    for (int i = 1; i <= 4; ++i)
        info.ports.push_back (PortInfo::audioIn ("in" + juce::String (i), "In " + juce::String (i)));
    info.ports.push_back (PortInfo::audioOut ("audioOut", "Audio Out"));
    // The four levels take parameter positions 0 to 3 and the master position 4, which is how
    // processVoice reads them.
    for (int i = 1; i <= 4; ++i)
        info.params.push_back (ParamInfo ("level" + juce::String (i), "Lvl " + juce::String (i), 0.0f, 2.0f, 1.0f));
    info.params.push_back (ParamInfo ("master", "Master", 0.0f, 2.0f, 1.0f));
    return info;
}
} // namespace

class MixerModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        const float master = getParamValue (4);
        float left = 0.0f, right = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            const float level = getParamValue (i);
            left += level * in[i].left;
            right += level * in[i].right;
        }
        // The sum is not limited: four full-scale inputs in phase reach 4 at the default levels
        // and 16 with every knob at 2.
        out[0] = { master * left, master * right };
    }
};

BRIMVALE_REGISTER_MODULE (MixerModule, makeMixerInfo)
