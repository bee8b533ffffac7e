/*
 * Scales a stereo signal by the level parameter times a control input. Single samples, voice
 * blocks and runs of samples all end in the same static gain function, so the three paths agree
 * for equal inputs and level. Nothing is carried from one sample to the next, so no path needs a
 * reset or a fixed order of calls.
 */
#include "engine/ModuleRegistry.h"
#include "engine/RunAhead.h"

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
    // The order fixes the indices used below: Vol Mod is input 1, read as in[1] and
    // inputConnected[1].
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::controlIn ("volMod", "Vol Mod"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f));
    return info;
}
} // namespace

class VolumeModule : public brimvale::SynthModule, public brimvale::RunsAhead
{
public:
    int getVoiceMode() const override { return 2; }
    // Stateless: each voice's sample reads only its inputs and the level.
    bool runsInSubBlocks() const override { return true; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int, const StereoFrame* in, StereoFrame* out) override
    {
        apply (getParamValue (0), inputConnected[1], in, out);
    }

    void processVoiceBlock (const VoiceBlock& b) override
    {
        // Read once per block, so level and patching hold still across its samples.
        const float level = getParamValue (0);
        const bool modulated = inputConnected[1];
        for (int s = 0; s < b.numSamples; ++s)
        {
            const StereoFrame* in = b.in + s * b.inSampleStride;
            StereoFrame* out = b.out + s * b.outSampleStride;
            // Inputs are packed by list position, outputs are placed by voice number: with voices
            // { 2, 5 }, k = 1 reads the second input and writes voice 5's slot.
            for (int k = 0; k < b.count; ++k)
                apply (level, modulated, in + k * b.inStride, out + b.voices[k] * b.outStride);
        }
    }

    void processRun (const StereoFrame* in, int inStride, StereoFrame* out, int outStride, int numSamples) override
    {
        const float level = getParamValue (0);
        const bool modulated = inputConnected[1];
        for (int s = 0; s < numSamples; ++s)
            apply (level, modulated, in + s * inStride, out + s * outStride);
    }

private:
    static void apply (float level, bool modulated, const StereoFrame* in, StereoFrame* out) noexcept
    {
        // An unpatched Vol Mod reads as unity, not as the silent 0 of an empty cable.
        const float mod = modulated ? in[1].left : 1.0f;
        // Nothing is clamped: level 1.5 with mod 0.5 gives 0.75, and a negative mod flips the
        // polarity.
        const float gain = level * mod;
        out[0] = { gain * in[0].left, gain * in[0].right };
    }
};

BRIMVALE_REGISTER_MODULE (VolumeModule, makeVolumeInfo)
