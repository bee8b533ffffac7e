/*
 * Compresses both channels with one gain, worked out from the driven input or the side input. For
 * each frame process follows the peak level, turns it into dB over the threshold, looks up the
 * reduction for the chosen ratio, then applies gain, second harmonic, DC blocking, output level
 * and a soft ceiling to the wet path. The dry signal joins at the end without the Input gain.
 */
#include "engine/ModuleRegistry.h"
#include "modules/fx/Dynamics.h"
#include "modules/fx/GrMeter.h"

#include <cmath>

namespace brimvale
{
static ModuleInfo makeFetCompInfo()
{
    ModuleInfo m;
    m.id = "fx.fet";
    m.name = "FET Compressor";
    m.description = "A FET limiting compressor: very fast and punchy. Input drives into a fixed threshold (more "
                    "Input, more compression), Output sets the level. Attack 20 to 800 microseconds, Release 50 ms "
                    "to 1.1 s. Ratio 4, 8, 12, 20 - or All, every button pressed in: the curve turns over and it "
                    "smashes, dirtier. The FET adds second harmonic as it works. Mix for parallel compression; Side "
                    "In keys it. Needle meter: gain reduction.";
    m.category = effects;
    m.sortOrder = 18;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioIn ("sideIn", "Side In"),
                PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("input", "Input", 0.0f, 36.0f, 6.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("output", "Output", -24.0f, 12.0f, 0.0f, 0, "dB"));
    m.params.push_back (ParamInfo ("attack", "Attack", 20.0f, 800.0f, 250.0f, 0, "us", true));
    m.params.push_back (ParamInfo ("release", "Release", 50.0f, 1100.0f, 300.0f, 0, "ms", true));
    auto ratio = ParamInfo::makeChoice ("ratio", "Ratio", { "4:1", "8:1", "12:1", "20:1", "All" }, 0, 1, 1);
    ratio.modulatable = false;
    m.params.push_back (ratio);
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%"));
    return m;
}

namespace
{
enum Param
{
    pInput,
    pOutput,
    pAttack,
    pRelease,
    pRatio,
    pMix
};

// Knee is the full width in dB and threshold is in dB, as softKneeReduction expects after process
// subtracts the threshold.
struct RatioSetting
{
    float ratio, knee, threshold;
};

// Indexed by the Ratio choice, so the order must match its names. The last entry is All, with the
// lowest threshold and the widest knee.
constexpr RatioSetting ratioSettings[5] = {
    { 4.0f, 6.0f, -12.0f }, { 8.0f, 5.0f, -11.0f }, { 12.0f, 4.0f, -10.0f }, { 20.0f, 3.0f, -9.0f }, { 24.0f, 8.0f, -16.0f },
};

class FetCompModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        dcCoefficient = dynamics::dcBlockerCoefficient (newSampleRate);
        reset();
    }

    void reset() override
    {
        envelope = 0.0f;
        // No real time is negative, so this forces process to work out the coefficients again. A
        // new sample rate relies on it, because process compares only the times.
        attackUsed = releaseUsed = -1.0f;
        for (auto& c : channels)
            c = {};
    }

    int getExtraContentHeight() const override { return 110; }

    std::unique_ptr<juce::Component> createExtraContentComponent() override
    {
        return std::make_unique<GrMeter> (*this, meterValue, 0xffd8dde2u, "FET");
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        const float a = dynamics::dbToGain (getParamValue (pInput));
        const int i = juce::jlimit (0, 4, (int) std::lround (getParamValue (pRatio)));
        const bool all = i == 4;
        const float dry[2] = { dynamics::finiteOrZero (in[0].left), dynamics::finiteOrZero (in[0].right) };
        const StereoFrame key = inputConnected[1] ? StereoFrame { dynamics::finiteOrZero (in[1].left), dynamics::finiteOrZero (in[1].right) }
                                                  : StereoFrame { dry[0], dry[1] };
        // One level for both channels, the louder of the two, so the stereo image does not shift.
        // The Input gain also drives a side-chain key.
        const float det = juce::jmax (std::abs (key.left), std::abs (key.right)) * a;

        float tA = getParamValue (pAttack) * 1.0e-6f, tR = getParamValue (pRelease) * 0.001f;
        if (all)
        {
            // All slows the attack and quickens the release: 250 us becomes 350 us, and 300 ms
            // becomes 240 ms.
            tA *= 1.4f;
            tR *= 0.8f;
        }
        if (tA != attackUsed || tR != releaseUsed)
        {
            attackUsed = tA;
            releaseUsed = tR;
            const float sr = (float) sampleRate;
            // The floor of one sample matters at the fastest setting: 20 us is 0.96 samples at 48
            // kHz, which becomes 1 and gives a coefficient of 0.632.
            attackCoefficient = 1.0f - std::exp (-1.0f / juce::jmax (sr * tA, 1.0f));
            releaseCoefficient = 1.0f - std::exp (-1.0f / (sr * tR));
        }

        envelope += (det - envelope) * (det > envelope ? attackCoefficient : releaseCoefficient);
        if (! std::isfinite (envelope))
            envelope = 0.0f;

        const auto& setting = ratioSettings[i];
        // The floor of 1.0e-6 (-120 dB) keeps silence out of the logarithm. At 4:1 an envelope of
        // 1.0 gives x = 12, and the reduction is 12 x 0.75 = 9 dB.
        const float x = 20.0f * std::log10 (juce::jmax (envelope, 1.0e-6f)) - setting.threshold;
        float r = dynamics::softKneeReduction (x, setting.knee, setting.ratio);
        // From 8 dB over the threshold the reduction grows by 0.958 + 0.35 = 1.31 dB per dB, so
        // louder input comes out quieter. At x = 16 it is 15.33 + 2.8 = 18.13 dB, about 2 dB below
        // the threshold.
        if (all)
            r += juce::jmax (x - 8.0f, 0.0f) * 0.35f;
        r = juce::jmax (r, 0.0f);
        const float g = dynamics::dbToGain (-r);
        raiseMeterValue (meterValue, r);

        // Follows the gain reduction, so there is no added harmonic while the compressor rests. At
        // 6 dB, g is about 0.5 and colour 0.025, or 0.06 with All.
        const float colour = (1.0f - g) * (all ? 0.12f : 0.05f);
        const float outGain = dynamics::dbToGain (getParamValue (pOutput));
        const float w = getParamValue (pMix) * 0.01f;
        float y[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            float v = dry[ch] * a * g;
            // Squaring makes the second harmonic but also a constant offset, which the DC blocker
            // on the next line removes.
            v += colour * v * v;
            float z = channels[ch].step (v, dcCoefficient) * outGain;
            // Squeezes what exceeds 0.9 into the last 0.1. The slope is 1 where the curve begins,
            // so there is no corner; 1.0 becomes 0.976.
            if (std::abs (z) >= 0.9f)
                z = std::copysign (0.9f + 0.1f * std::tanh ((std::abs (z) - 0.9f) * 10.0f), z);
            y[ch] = dry[ch] * (1.0f - w) + z * w;
        }
        out[0] = { y[0], y[1] };
    }

    // Gain reduction in dB, atomic because the meter component is given it while process keeps
    // raising it.
    std::atomic<float> meterValue { 0.0f };

private:

    float envelope = 0.0f;
    float attackUsed = -1.0f, releaseUsed = -1.0f;
    float attackCoefficient = 1.0f, releaseCoefficient = 0.001f;
    float dcCoefficient = 0.9993f;
    dynamics::DcBlocker channels[2];
};
} // namespace

BRIMVALE_REGISTER_MODULE (FetCompModule, makeFetCompInfo)

} // namespace brimvale
