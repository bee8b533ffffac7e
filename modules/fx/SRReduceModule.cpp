/*
 * Holds an input sample until the Rate period has passed, then takes the next, and blends the held
 * value with the dry input. A phase per voice gains Rate / sampleRate a sample and captures on
 * reaching 1: 8000 Hz at 48000 Hz steps by 1/6, so a value lasts about six samples. The plain
 * process call runs on the state of voice 0.
 */
#include "engine/ModuleRegistry.h"

namespace brimvale
{
static ModuleInfo makeSRReduceInfo()
{
    ModuleInfo m;
    m.id = "fx.srreduce";
    m.name = "SR Reduce";
    m.description = "Sample-rate reduction: holds each sample for several periods, aliasing the highs into inharmonic "
                    "digital shimmer. Flexible: per-voice when patched per-voice.";
    m.category = effects;
    m.sortOrder = 18;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("rate", "Rate", 200.0f, 44100.0f, 8000.0f, 0, "Hz", true));
    m.params.push_back (ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 100.0f, 0, "%"));
    return m;
}

namespace
{
class SRReduceModule : public SynthModule
{
public:
    void reset() override
    {
        for (int v = 0; v < maxVoices; ++v)
            resetVoice (v);
    }

    // The phase restarts at 1.0, so the first sample after a reset is captured at once rather than
    // the held zeros being played.
    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            voices[(size_t) voice] = { 1.0, 0.0f, 0.0f };
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        auto& v = voices[(size_t) voice];
        v.phase += getParamValue (0) / sampleRate;
        if (v.phase >= 1.0)
        {
            // floor takes off whole periods, so the phase comes back below 1 even when Rate is
            // above the sample rate.
            v.phase -= std::floor (v.phase);
            v.heldLeft = in[0].left;
            v.heldRight = in[0].right;
        }
        const float mix = getParamValue (1) * 0.01f;
        out[0] = { (v.heldLeft - in[0].left) * mix + in[0].left, (v.heldRight - in[0].right) * mix + in[0].right };
    }

private:
    struct Voice
    {
        double phase = 0.0;
        float heldLeft = 0.0f, heldRight = 0.0f;
    };

    std::array<Voice, maxVoices> voices {};
};

} // namespace

BRIMVALE_REGISTER_MODULE (SRReduceModule, makeSRReduceInfo)

} // namespace brimvale
