/*
 * Collects the patch's output: process() scales the incoming frame and holds it, and
 * getAudioOutput() hands the held frame to the caller. A read before process() therefore gets the
 * previous frame. The soft clip amount is just reported here; no clipping is applied to the held
 * frame.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

ModuleInfo makeAudioOutInfo()
{
    ModuleInfo info;
    info.id = "io.audioOut";
    info.name = "Audio Out";
    info.description =
        "The patch's output back to the host, with a level knob. Every patch needs one: whatever reaches "
        "this Audio Out is what the DAW hears. Soft Clip rounds off what would clip: the signal is left "
        "as it is below a knee (-3 dBFS at 25 %, -12 dBFS at 100 %) and bends smoothly above it, "
        "leveling off at -1 dBFS and never past 0 dBFS, at twice the sample rate (no harsh aliasing; "
        "0.65 ms of delay while on). 0 % switches it off. It works on the patch's whole output: every "
        "Audio Out added together, at the highest Soft Clip among them.";
    info.category = inputOutput;
    info.sortOrder = 1;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In") };

    ParamInfo softClip ("softClip", "Soft Clip", 0.0f, 100.0f, 0.0f, 0, "%");
    softClip.modulatable = false;
    info.params = { ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f, 0), softClip };
    return info;
}

class AudioOutModule : public brimvale::SynthModule
{
public:
    void prepare (double newRate) override
    {
        sampleRate = newRate;
        reset();
    }

    void process (const StereoFrame* in, StereoFrame*) override
    {
        const float level = getParamValue (0);
        // A NaN or infinity becomes silence for that channel, so it can't spread into a sum of
        // several outputs.
        heldLeft = finiteOrZero (level * in[0].left);
        heldRight = finiteOrZero (level * in[0].right);
    }

    bool isAudioOutput() const override { return true; }

    void getAudioOutput (float& left, float& right) override
    {
        left = heldLeft;
        right = heldRight;
    }

    float getSoftClipAmount() const override
    {
        // Read straight from the knob, in line with the parameter being marked as not modulatable:
        // 25 % becomes 0.25.
        const float amount = knobs[1] * 0.01f;
        // jlimit lets a NaN through, as its comparisons are all false, so the finite test is
        // needed as well.
        return std::isfinite (amount) ? juce::jlimit (0.0f, 1.0f, amount) : 0.0f;
    }

private:
    static float finiteOrZero (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    float heldLeft = 0.0f, heldRight = 0.0f;
};

BRIMVALE_REGISTER_MODULE (AudioOutModule, makeAudioOutInfo)
