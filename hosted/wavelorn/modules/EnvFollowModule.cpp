/*
 * Follows the loudness of a signal, one frame at a time, and puts out a control value from 0 to 1
 * on both channels. Each voice keeps a single smoothed level, and the plain process call uses that
 * of voice 0.
 */
#include "hosted/wavelorn/modules/ModuleSupport.h"

namespace brvl_wavelorn
{
using namespace modulesupport;

// "util.envfollow": rectifies and smooths its input into a control signal.
class EnvFollowModule : public SynthModule
{
public:
    void reset() override
    {
        for (auto& e : envelope)
            e = 0.0f;
    }
    int voiceMode() const override { return 2; }
    void process (const StereoFrame* in, StereoFrame* out) override { processVoice (0, in, out); }
    void resetVoice (int v) override { envelope[v] = 0.0f; }

    void processVoice (int v, const StereoFrame* in, StereoFrame* out) override
    {
        // Looked up on the first call only; iAttack stands for all three.
        if (iAttack < 0)
        {
            iAttack = getParameterIndex ("attack");
            iRelease = getParameterIndex ("release");
            iGain = getParameterIndex ("gain");
        }
        // Cleaning the input matters here, as a NaN would stay in the running level until the next
        // reset.
        const float x = (std::abs (finiteOrZero (in[0].left)) + std::abs (finiteOrZero (in[0].right))) * 0.5f;
        float& e = envelope[v];
        // Attack applies while the level is below the input, release otherwise.
        const float t = e < x ? getModulated (iAttack) : getModulated (iRelease);
        // Turns a time in ms into a per-frame decay factor. 5 ms at 48000 Hz is 240 frames, after
        // which the level has covered about 63 % of a step. The 0.1 ms floor prevents a division
        // by zero.
        const float k = (float) std::exp (-1.0 / (std::max (t, 0.1f) * 0.001 * sampleRate));
        e += (1.0f - k) * (x - e);
        // The limit applies to the output alone, so the stored level stays true: 0.2 with a gain
        // of 8 gives 1.6 and leaves as 1.
        const float y = juce::jlimit (0.0f, 1.0f, getModulated (iGain) * e);
        out[0] = { y, y };
    }

private:
    float envelope[moduleVoices] = {};
    int iAttack = -1, iRelease = -1, iGain = -1;
};

namespace
{
ModuleInfo makeEnvFollowInfo()
{
    auto m =
        describe ("util.envfollow", "Env Follow", 4, 16,
                  "Turns any audio into a modulation signal by rectifying and smoothing it with separate attack and "
                  "release. Sidechain-style patching: a Kick into Env Follow, inverted through Align, into a "
                  "Volume's Mod In.");
    m.ports = { audioIn(), modOut() };
    m.params = {
        ParamInfo::continuous ("attack", "Attack", 0.1f, 200.0f, 5.0f, 0, "ms", true),
        ParamInfo::continuous ("release", "Release", 1.0f, 2000.0f, 150.0f, 0, "ms", true),
        ParamInfo::continuous ("gain", "Gain", 0.1f, 8.0f, 1.0f, 0, {}, true),
    };
    return m;
}
} // namespace
} // namespace brvl_wavelorn

BRVL_WAVELORN_REGISTER_MODULE (envFollowRegistered, ::brvl_wavelorn::EnvFollowModule,
                               ::brvl_wavelorn::makeEnvFollowInfo)
