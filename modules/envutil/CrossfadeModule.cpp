/*
 * Mixes two stereo inputs into one output with gains taken from a quarter turn of cosine and sine,
 * and registers the module with its ports and its one parameter.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace
{
ModuleInfo makeCrossfadeInfo()
{
    ModuleInfo info;
    info.id = "util.crossfade";
    info.name = "Crossfade";
    info.description = "An equal-power A/B crossfader. A cable onto Fade moves it (a negative depth inverts it): an LFO "
                       "there auto-morphs between two sound sources, a Gate hard-switches them.";
    info.category = utilities;
    info.sortOrder = 17;
    info.ports = { PortInfo::audioIn ("aIn", "A In"), PortInfo::audioIn ("bIn", "B In"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("fade", "Fade", 0.0f, 100.0f, 50.0f, 0, "%"));
    return info;
}
} // namespace

class CrossfadeModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }

    // No state is kept between calls, so the voice number has no effect and 0 will do.
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        // Maps 0 to 100 onto 0 to pi/2, clamped so that neither gain goes negative. At 50 both
        // gains are about 0.707 and their squares add up to 1.
        const float x = juce::jlimit (0.0f, 1.0f, getParamValue (0) * 0.01f) * 1.5707964f;
        const float a = std::cos (x), b = std::sin (x);
        out[0] = { a * in[0].left + b * in[1].left, a * in[0].right + b * in[1].right };
    }
};

BRIMVALE_REGISTER_MODULE (CrossfadeModule, makeCrossfadeInfo)
