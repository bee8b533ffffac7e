/*
 * Turns the louder of the two channels' peaks into decibels, works out how much of the level above
 * the threshold must go, and glides one reduction value towards that. This value, the state kept
 * between frames, sets a single gain for both channels, so the stereo image stays put. process
 * reads parameters by position, in the order makeCompressorInfo adds them.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/Dynamics.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeCompressorInfo()
{
    ModuleInfo m;
    m.id = "fx.compress";
    m.name = "Compressor";
    m.description = "A feedforward stereo-linked compressor with a log-domain peak detector, attack/release smoothing "
                    "and makeup gain.";
    m.category = effects;
    m.sortOrder = 16;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("threshold", "Threshold", -60.0f, 0.0f, -18.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("ratio", "Ratio", 1.0f, 20.0f, 4.0f, 0, ":1", true));
    m.params.push_back (ParamInfo ("attack", "Attack", 0.1f, 200.0f, 10.0f, 0, "ms", true));
    m.params.push_back (ParamInfo ("release", "Release", 5.0f, 2000.0f, 150.0f, 0, "ms", true));
    m.params.push_back (ParamInfo ("makeup", "Makeup", 0.0f, 24.0f, 0.0f, 0, "dB"));
    return m;
}

namespace
{
class CompressorModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override { reductionDb = 0.0f; }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float threshold = getParamValue (0), ratio = getParamValue (1);
        const float attack = getParamValue (2), release = getParamValue (3), makeup = getParamValue (4);

        const float peak = juce::jmax (std::abs (in[0].left), std::abs (in[0].right));
        // The floor of 1.0e-6 keeps log10 away from zero, so silence reads as -120 dB. A NaN or
        // infinite peak gets the same value and can't lodge in reductionDb.
        float level = 20.0f * std::log10 (juce::jmax (peak, 1.0e-6f));
        if (! std::isfinite (level))
            level = -120.0f;
        // With threshold -18 and ratio 4, a level of -6 dB is 12 dB over, so the target is 0.75 *
        // 12 = 9 dB.
        const float target = (1.0f - 1.0f / juce::jmax (ratio, 1.0f)) * juce::jmax (level - threshold, 0.0f);
        const float time = reductionDb < target ? attack : release;
        // 10 ms at 48000 Hz spans 480 frames, after which about 63 % of a step is covered.
        const float c = (float) std::exp (-1.0 / (juce::jmax (time, 0.05f) * 0.001 * sampleRate));
        reductionDb += (1.0f - c) * (target - reductionDb);

        const float gain = std::pow (10.0f, (makeup - reductionDb) * 0.05f);
        out[0] = { finiteOrZero (in[0].left * gain), finiteOrZero (in[0].right * gain) };
    }

private:
    static float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    float reductionDb = 0.0f;
};
} // namespace

BRIMVALE_REGISTER_MODULE (CompressorModule, makeCompressorInfo)

} // namespace brimvale
