/*
 * Delays the carrier around a fixed centre and moves the read point with a modulator, which bends
 * its phase; one mode multiplies the two signals instead, and another modulates with the effect's
 * own last reading. Each process call handles one stereo frame: it smooths the depth, runs
 * channel() once per side, then moves the write position that both sides share. The histories,
 * feedback values and smoothed depth carry over between calls, and both prepare and reset clear
 * them.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>
#include <vector>

using namespace brimvale;

namespace
{
enum AnyFmParam { pDepth, pMode, pModGain, pDryWet };
enum AnyFmInput { inCarrier, inMod, inEnv };

ModuleInfo makeAnyFmInfo()
{
    ModuleInfo info;
    info.id = "fx.anyfm";
    info.name = "FM";
    info.category = effects;
    info.sortOrder = 13;
    info.description =
        "FM as effect. Audio-rate cross-modulation between two arbitrary signals: Phase Mod is true through-zero PM, "
        "Ring Mod multiplies, and Feedback feeds the output back as its own modulator. Carrier In and Mod In both want "
        "audio - any two oscillators will do. Note the wet path of Phase Mod carries about 23 ms of latency from its "
        "delay centre.";
    info.ports = { PortInfo::audioIn ("carrierIn", "Carrier In"), PortInfo::audioIn ("modIn", "Mod In"),
                   PortInfo::controlIn ("envIn", "Env In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("depth", "Depth", 0.0f, 1000.0f, 50.0f, 0, {}, true),
                    ParamInfo::makeChoice ("mode", "Mode", { "Phase Mod", "Ring Mod", "Feedback" }, 0, 0, 2),
                    ParamInfo ("modGain", "Mod Gain", 0.0f, 12.0f, 1.0f, 0),
                    ParamInfo ("dryWet", "Dry/Wet", 0.0f, 100.0f, 50.0f, 0, "%") };
    return info;
}
} // namespace

class AnyFMModule : public SynthModule
{
public:
    static constexpr int historySize = 4096;
    // The delay in samples without modulation: 1024 / 44100 = 23.2 ms, or 21.3 ms at 48000. A
    // swing of +1024 brings the read point to the sample just written; beyond that it wraps round
    // to the oldest ones.
    static constexpr int centre = 1024;

    AnyFMModule() : historyL ((size_t) historySize, 0.0f), historyR ((size_t) historySize, 0.0f) {}

    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    // A new graph starts from silence: nothing of an earlier one may leak out.
    void reset() override
    {
        std::fill (historyL.begin(), historyL.end(), 0.0f);
        std::fill (historyR.begin(), historyR.end(), 0.0f);
        writePos = 0;
        feedbackL = feedbackR = 0.0f;
        // Negative means unset: the next process call then starts at its target instead of gliding
        // up from zero.
        smoothedDepth = -1.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float env = inputConnected[inEnv] ? juce::jlimit (0.0f, 1.0f, finite (in[inEnv].left)) : 1.0f;
        const float target = getParamValue (pDepth) * env;
        if (smoothedDepth < 0.0f)
            smoothedDepth = target;
        // Covers 1/500 of the remaining distance per sample, a time constant of about 10 ms at
        // 48000.
        smoothedDepth += (target - smoothedDepth) * 0.002f;

        const int mode = (int) getParamValue (pMode);
        // Equal-power mix: 50% gives a quarter of pi, so wet and dry are both 0.707.
        const float theta = getParamValue (pDryWet) / 100.0f * juce::MathConstants<float>::halfPi;
        const float wet = std::sin (theta), dry = std::cos (theta);
        const float modGain = getParamValue (pModGain);

        out[0].left = channel (finite (in[inCarrier].left), finite (in[inMod].left), historyL, feedbackL, mode, wet, dry, modGain);
        out[0].right = channel (finite (in[inCarrier].right), finite (in[inMod].right), historyR, feedbackR, mode, wet, dry, modGain);
        writePos = writePos == historySize - 1 ? 0 : writePos + 1;
    }

private:
    static float finite (float x) noexcept { return std::isfinite (x) ? x : 0.0f; }

    float channel (float c, float m, std::vector<float>& history, float& state, int mode, float wet, float dry,
                   float modGain) noexcept
    {
        history[(size_t) writePos] = c;
        // The carrier is already stored, so the history has no gap when the mode changes back to a
        // delayed one. Depth and Env In have no effect here.
        if (mode == 1)
            return modGain * m * 2.0f * c * wet + c * dry;

        float x = m;
        if (mode == 2)
        {
            // A nearly silent carrier shrinks the modulator by 0.7% for this sample; the new
            // reading replaces state further down.
            if (std::abs (c) < 0.0005f)
                state *= 0.993f;
            x = state;
        }

        // Wrapped with floor rather than by repeated steps, so a huge or
        // non-finite swing can neither loop for long nor index outside.
        double pos = (double) x * modGain * smoothedDepth + (writePos - centre);
        if (! std::isfinite (pos))
            pos = writePos - centre;
        // With writePos 10 and no swing, pos is -1014, the floor is -1 and the result 3082.
        pos -= historySize * std::floor (pos / historySize);
        // A tiny negative position can round to exactly 4096 in the step above, one past the end.
        if (! (pos >= 0.0 && pos < historySize))
            pos = 0.0;
        const int i = (int) pos;
        const float f = (float) (pos - i);
        const float b = (1.0f - f) * history[(size_t) i] + f * history[(size_t) ((i + 1) % historySize)];

        if (mode == 2)
        {
            // The next sample is modulated by the reading before the mix and the limit, so Dry/Wet
            // does not alter the feedback.
            state = b;
            return juce::jlimit (-0.75f, 0.75f, b * wet + c * dry);
        }
        return b * wet + c * dry;
    }

    std::vector<float> historyL, historyR;
    int writePos = 0;
    float feedbackL = 0.0f, feedbackR = 0.0f;
    float smoothedDepth = -1.0f;
};

BRIMVALE_REGISTER_MODULE (AnyFMModule, makeAnyFmInfo)
