/*
 * Copies audio frames unchanged through four entry points: one mixed sample, one voice sample, a
 * block of voices and a run of samples. It holds no state of its own, so the same input gives the
 * same output whichever path is taken.
 */
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"

ModuleInfo makeAudioThruInfo()
{
    ModuleInfo info;
    info.id = "util.thru";
    info.name = "Audio Thru";
    info.description =
        "Does nothing at all: audio in, the identical audio out. It exists for cable housekeeping - "
        "bunch several cables into one junction, or give a long run a visual waypoint. Cables into its "
        "Audio In sum, as everywhere in the graph. Flexible and stateless, so inside a per-voice chain it "
        "never forces an early voice sum.";
    info.category = utilities;
    info.sortOrder = 12;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

class AudioThruModule : public brimvale::SynthModule, public brimvale::RunsAhead
{
public:
    int getVoiceMode() const override { return 2; }
    bool runsInSubBlocks() const override { return true; }
    void process (const StereoFrame* in, StereoFrame* out) override { out[0] = in[0]; }
    void processVoice (int, const StereoFrame* in, StereoFrame* out) override { out[0] = in[0]; }

    void processVoiceBlock (const VoiceBlock& b) override
    {
        for (int s = 0; s < b.numSamples; ++s)
        {
            const StereoFrame* in = b.in + s * b.inSampleStride;
            StereoFrame* out = b.out + s * b.outSampleStride;
            // Input frames are packed by position in the voices list, while output frames sit at
            // the voice's own number: with voices 2 and 5, inputs 0 and 1 go to outputs 2 and 5.
            // Output slots of voices not listed are left as they were.
            for (int k = 0; k < b.count; ++k)
                out[b.voices[k] * b.outStride] = in[k * b.inStride];
        }
    }

    // The strides count StereoFrames, and the two buffers may be spaced differently.
    void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples) override
    {
        for (int s = 0; s < numSamples; ++s)
            out[s * outStride] = in[s * inStride];
    }
};

BRIMVALE_REGISTER_MODULE (AudioThruModule, makeAudioThruInfo)
