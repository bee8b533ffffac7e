/*
 * Limits how fast a control signal moves by passing each frame through the SlewVoice of its voice.
 * The module itself keeps only the sample rate and hands it over on every call along with the
 * current Rise and Fall, so changes to them reach the next frame.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/EnvUtilBlocks.h"

namespace
{
ModuleInfo makeSlewInfo()
{
    ModuleInfo info;
    info.id = "util.slew";
    info.name = "Slew Limiter";
    info.description =
        "Rate-limits how fast a signal may rise and fall. After KeyTrack it is portamento, after Gate it is "
        "a custom Attack-Release envelope, after a square LFO it is a trapezoid.";
    info.category = utilities;
    info.sortOrder = 8;
    info.ports = { PortInfo::controlIn ("modIn", "Mod In"), PortInfo::controlOut ("modOut", "Mod Out") };
    // Rise must stay first and Fall second, since processVoice fetches them by index.
    info.params = { ParamInfo ("rise", "Rise", 0.1f, 5000.0f, 50.0f, 0, "ms", true),
                    ParamInfo ("fall", "Fall", 0.1f, 5000.0f, 50.0f, 0, "ms", true) };
    return info;
}
} // namespace

class SlewModule : public brimvale::PerVoiceStateModule<2>
{
public:
    // Preparing takes the new rate only: the voices carry on from where they are.
    void prepare (double newSampleRate) override { sampleRate = newSampleRate; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        // An out-of-range voice number is clamped to the nearest slot, so the array is never
        // overrun.
        out[0] = voices[(size_t) juce::jlimit (0, maxVoices - 1, voice)].next (in[0], getParamValue (0),
                                                                               getParamValue (1), sampleRate);
    }

    void resetVoice (int voice) override
    {
        // Here a bad index is ignored rather than clamped, because clamping would wipe the state
        // of a voice that is still sounding.
        if (voice >= 0 && voice < maxVoices)
            voices[(size_t) voice].reset();
    }

private:
    std::array<brimvale::envutil::SlewVoice, maxVoices> voices {};
};

BRIMVALE_REGISTER_MODULE (SlewModule, makeSlewInfo)
