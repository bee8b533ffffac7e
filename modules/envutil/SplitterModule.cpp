/*
 * Registers a stateless module that copies the left channel of one stereo input to its first
 * output and the right channel to its second, with zero in the opposite channel, so adding the two
 * outputs gives the input back.
 */
#include "engine/ModuleRegistry.h"

ModuleInfo makeSplitterInfo()
{
    ModuleInfo info;
    info.id = "util.splitter";
    info.name = "L/R Splitter";
    info.description = "Splits a stereo signal into its channels. Each output stays a full stereo pair, but only its "
                       "named channel carries signal - for processing left and right differently and mixing them back "
                       "together.";
    info.category = utilities;
    info.sortOrder = 2;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("leftOut", "Left Out"),
                   PortInfo::audioOut ("rightOut", "Right Out") };
    return info;
}

class SplitterModule : public brimvale::SynthModule
{
public:
    int getVoiceMode() const override { return 2; }
    // Nothing is stored per voice and the index goes unused, so passing voice 0 here cannot
    // disturb a playing voice.
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        out[0] = { in[0].left, 0.0f };
        out[1] = { 0.0f, in[0].right };
    }
};

BRIMVALE_REGISTER_MODULE (SplitterModule, makeSplitterInfo)
