/*
 * Limits peaks one stereo frame at a time. The louder side drives a single envelope, which sets
 * one gain for both sides, and a clamp at the ceiling follows. The release depends on the sample
 * rate stored by prepare, so that has to run before process.
 */
#include "engine/ModuleRegistry.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeLimiterInfo()
{
    ModuleInfo m;
    m.id = "fx.limiter";
    m.name = "Limiter";
    m.description = "A fast stereo-linked peak limiter: instant attack, so nothing gets through above the Ceiling, "
                    "plus a hard clamp as a safety net. Zero latency by design - a lookahead stage would add delay "
                    "the modular graph cannot compensate for, so this is a brickwall clamp rather than a transparent "
                    "mastering limiter.";
    m.category = effects;
    m.sortOrder = 21;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // process reads these by position (0 gain, 1 ceiling, 2 release), so their order must not
    // change.
    m.params.push_back (ParamInfo ("gain", "Gain", 0.0f, 24.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("ceiling", "Ceiling", -30.0f, 0.0f, -0.3f, 0, "dB"));
    m.params.push_back (ParamInfo ("release", "Release", 1.0f, 1000.0f, 80.0f, 0, "ms", true));
    return m;
}

namespace
{
class LimiterModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        reset();
    }

    void reset() override { envelope = 0.0f; }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float gainIn = std::pow (10.0f, getParamValue (0) * 0.05f);
        // A non-finite input counts as silence, so it cannot lodge in the envelope.
        const float a = std::isfinite (in[0].left) ? gainIn * in[0].left : 0.0f;
        const float b = std::isfinite (in[0].right) ? gainIn * in[0].right : 0.0f;
        const float p = juce::jmax (std::abs (a), std::abs (b));

        if (p > envelope)
            envelope = p;
        else
        {
            // 80 ms at 48 kHz is 3840 samples, so about 63% of the gap closes in that time. The 1
            // ms floor keeps the divisor above zero.
            const float coef = (float) std::exp (-1.0 / (juce::jmax ((double) getParamValue (2), 1.0) * 0.001 * sampleRate));
            envelope += (1.0f - coef) * (p - envelope);
        }

        const float c = std::pow (10.0f, getParamValue (1) * 0.05f);
        // With a ceiling of 0.5 and an envelope of 1.0 the gain is 0.5, so a quieter side at 0.4
        // drops to 0.2 and the stereo balance holds.
        const float g = envelope > c ? c / juce::jmax (envelope, 1.0e-6f) : 1.0f;
        out[0] = { juce::jlimit (-c, c, g * a), juce::jlimit (-c, c, g * b) };
    }

private:
    float envelope = 0.0f;
};
} // namespace

BRIMVALE_REGISTER_MODULE (LimiterModule, makeLimiterInfo)

} // namespace brimvale
