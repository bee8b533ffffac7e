/*
 * Compresses a stereo signal with a gain taken from the level ahead of the compressor, from the
 * main input or the side input. The key is summed to mono, its highs optionally lifted, and
 * followed by one fast stage that charges two slower memories. Their weighted sum sets the
 * reduction, which goes to both channels and to the meter. Each channel then passes a biased tanh
 * and a DC blocker before the mix with the dry signal.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/Dynamics.h"
#include "modules/fx/GrMeter.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeOptoCompInfo()
{
    ModuleInfo m;
    m.id = "fx.opto";
    m.name = "Opto Compressor";
    m.description = "An optical leveling compressor: smooth, slow to grab, and a release that remembers - after a "
                    "short peak it lets go quickly, after long hard compression half goes at once and the rest "
                    "drifts back over seconds. Peak Reduction drives the cell (more, more compression); Compress "
                    "about 3:1, Limit about 10:1. Emphasis lifts the sidechain's highs. Gain makes up through a "
                    "gentle tube-like stage; Mix for parallel compression. Side In drives the cell instead. Needle "
                    "meter: gain reduction.";
    m.category = effects;
    m.sortOrder = 17;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("sideIn", "Side In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("peak", "Peak Reduction", 0.0f, 100.0f, 40.0f, 0));
    m.params.push_back (ParamInfo ("gain", "Gain", 0.0f, 30.0f, 4.0f, 0, "dB"));
    auto mode = ParamInfo::makeChoice ("mode", "Mode", { "Compress", "Limit" }, 0, 0, 1);
    mode.modulatable = false;
    m.params.push_back (mode);
    m.params.push_back (ParamInfo ("emphasis", "Emphasis", 0.0f, 100.0f, 0.0f, 1, "%"));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%"));
    return m;
}

namespace
{
// These are positions in m.params and have to follow the order of the pushes in makeOptoCompInfo.
enum Param
{
    pPeak,
    pGain,
    pMode,
    pEmphasis,
    pMix
};

class OptoCompModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        fastAttack = dynamics::onePole (newSampleRate, 0.002);
        fastRelease = dynamics::onePole (newSampleRate, 0.015);
        memory1Attack = dynamics::onePole (newSampleRate, 0.010);
        memory1Release = dynamics::onePole (newSampleRate, 0.060);
        // This memory takes 1.2 s to charge and 3 s to drain, so a short peak barely fills it
        // while long compression does.
        memory2Attack = dynamics::onePole (newSampleRate, 1.2);
        memory2Release = dynamics::onePole (newSampleRate, 3.0);
        // Coefficient of a one-pole high-pass at 1500 Hz, about 0.822 at 48 kHz.
        emphasisCoefficient = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 1500.0 / newSampleRate);
        dcCoefficient = dynamics::dcBlockerCoefficient (newSampleRate);
        reset();
    }

    void reset() override
    {
        fast = memory1 = memory2 = 0.0f;
        previousKey = emphasisState = 0.0f;
        for (auto& c : channels)
            c = {};
    }

    int getExtraContentHeight() const override { return 110; }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        // The meter keeps a pointer to meterValue, which is why it is also given the module to
        // watch.
        return std::make_unique<GrMeter> (*this, meterValue, 0xffe9d9a8u, "OPTO");
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float dry[2] = { dynamics::finiteOrZero (in[0].left), dynamics::finiteOrZero (in[0].right) };
        const StereoFrame key = inputConnected[1] ? StereoFrame { dynamics::finiteOrZero (in[1].left), dynamics::finiteOrZero (in[1].right) }
                                                  : StereoFrame { dry[0], dry[1] };
        const float c = (key.left + key.right) * 0.5f;
        // Only changes in the key get through here; a steady level decays to zero. At full
        // Emphasis three times this high-passed level is added to the plain one.
        emphasisState = (emphasisState + c - previousKey) * emphasisCoefficient;
        previousKey = c;

        // Peak Reduction runs from -12 dB at 0 to +30 dB at 100; the default of 40 gives +4.8 dB.
        const float drive = dynamics::dbToGain (getParamValue (pPeak) * 0.42f - 12.0f);
        const float det = (getParamValue (pEmphasis) * 0.03f * std::abs (emphasisState) + std::abs (c)) * drive;

        fast += (det - fast) * (det > fast ? fastAttack : fastRelease);
        // Both memories follow the fast stage, not the detector, so its 2 ms attack and 15 ms
        // release come before theirs.
        memory1 += (fast - memory1) * (fast > memory1 ? memory1Attack : memory1Release);
        memory2 += (fast - memory2) * (fast > memory2 ? memory2Attack : memory2Release);
        // A non-finite value would stay in these recursions for good. All three are cleared
        // because the memories take their input from the fast stage.
        if (! std::isfinite (fast) || ! std::isfinite (memory1) || ! std::isfinite (memory2))
            fast = memory1 = memory2 = 0.0f;

        // After long compression the 55% share drains within a fraction of a second and the 45%
        // share over seconds, which makes the two-part release. The floor keeps log10 away from
        // zero: silence gives -108 dB.
        const float x = 20.0f * std::log10 (juce::jmax (0.55f * memory1 + 0.45f * memory2, 1.0e-6f)) + 12.0f;
        const bool limit = getParamValue (pMode) > 0.5f;
        const float r = dynamics::softKneeReduction (x, limit ? 6.0f : 14.0f, limit ? 10.0f : 3.0f);
        const float g = dynamics::dbToGain (-r);
        // The reduction is a positive number of decibels here; only the gain above takes it
        // negated.
        raiseMeterValue (meterValue, r);

        const float makeup = dynamics::dbToGain (getParamValue (pGain));
        const float w = getParamValue (pMix) * 0.01f;
        const float bias = std::tanh (0.06f);
        float y[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            // The 0.06 offset makes the curve uneven between positive and negative halves.
            // Subtracting its tanh returns silence to zero, and dividing by 0.8 undoes the input
            // scaling, so quiet signals pass at nearly the set gain.
            const float shaped = (std::tanh (dry[ch] * g * makeup * 0.8f + 0.06f) - bias) / 0.8f;
            // The uneven curve leaves an offset that varies with the signal, so the wet path alone
            // goes through the DC blocker. At a Mix of 0 the output is the dry input.
            y[ch] = channels[ch].step (shaped, dcCoefficient) * w + dry[ch] * (1.0f - w);
        }
        out[0] = { y[0], y[1] };
    }

    // Raised in process and emptied by the meter's timer, two different threads, hence the atomic.
    std::atomic<float> meterValue { 0.0f };

private:

    float fastAttack = 0.0f, fastRelease = 0.0f, memory1Attack = 0.0f, memory1Release = 0.0f;
    float memory2Attack = 0.0f, memory2Release = 0.0f;
    float fast = 0.0f, memory1 = 0.0f, memory2 = 0.0f;
    float emphasisCoefficient = 0.0f, previousKey = 0.0f, emphasisState = 0.0f;
    float dcCoefficient = 0.9993f;
    dynamics::DcBlocker channels[2];
};
} // namespace

BRIMVALE_REGISTER_MODULE (OptoCompModule, makeOptoCompInfo)

} // namespace brimvale
