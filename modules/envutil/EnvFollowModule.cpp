/*
 * Follows the loudness of the input and outputs it as a control signal from 0 to 1. Each voice
 * keeps its own smoothed level, which FollowerVoice moves towards the mean of the two rectified
 * channels, using the attack time when rising and the release time otherwise. Mono processing
 * shares the state of voice 0.
 */
#include "engine/ModuleRegistry.h"
#include "modules/envutil/EnvUtilBlocks.h"

namespace
{
ModuleInfo makeEnvFollowInfo()
{
    ModuleInfo info;
    info.id = "util.envfollow";
    info.name = "Env Follow";
    info.description =
        "Turns any audio into a modulation signal by rectifying and smoothing it with separate attack and "
        "release. Sidechain-style patching: a Kick into Env Follow, inverted through Align, into a "
        "Volume's Mod In.";
    info.category = utilities;
    info.sortOrder = 16;
    auto out = PortInfo::controlOut ("modOut", "Mod Out");
    // Matches the follower's output, which is limited to 0..1.
    out.unipolar = true;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), out };
    info.params = { ParamInfo ("attack", "Attack", 0.1f, 200.0f, 5.0f, 0, "ms", true),
                    ParamInfo ("release", "Release", 1.0f, 2000.0f, 150.0f, 0, "ms", true),
                    ParamInfo ("gain", "Gain", 0.1f, 8.0f, 1.0f, 0, {}, true) };
    return info;
}
} // namespace

class EnvFollowModule : public brimvale::SynthModule
{
public:
    enum Param
    {
        attack,
        release,
        gain
    };

    void reset() override
    {
        for (auto& v : voices)
            v.reset();
    }

    int getVoiceMode() const override { return 2; }

    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }

    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override
    {
        // Times are time constants: 5 ms at 48000 samples per second is 240 samples, after which
        // about 63 % of a step is covered. Gain multiplies the smoothed level, so it changes the
        // height but not the timing.
        const float v = voices[(size_t) juce::jlimit (0, maxVoices - 1, voice)].next (
            in[0], getParamValue (attack), getParamValue (release), getParamValue (gain), sampleRate);
        out[0] = { v, v };
    }

    void resetVoice (int voice) override
    {
        if (voice >= 0 && voice < maxVoices)
            voices[(size_t) voice].reset();
    }

private:
    std::array<brimvale::envutil::FollowerVoice, maxVoices> voices {};
};

BRIMVALE_REGISTER_MODULE (EnvFollowModule, makeEnvFollowInfo)
