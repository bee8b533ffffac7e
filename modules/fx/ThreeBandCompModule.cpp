/*
 * Splits each frame into three bands, follows one peak level per band, turns that level into a
 * gain in decibels and sums the bands again. Two crossovers in series do the split: the first
 * takes off the low band and the second divides what remains. The follower takes the louder of
 * left and right, so both channels of a band get the same gain. prepare has to run before process,
 * since it sets the sample rate and gives the filters their channel state.
 */
#include "engine/ModuleRegistry.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace brimvale
{
static ModuleInfo makeThreeBandCompInfo()
{
    ModuleInfo m;
    m.id = "fx.threebandcomp";
    m.name = "3-Band Compressor";
    m.description = "Three-band upward and downward compression: each band is pulled down above its upper threshold "
                    "and pushed up below its lower one, so quiet unison tails and the gaps in a chop come forward and "
                    "the peaks flatten - the loud, glued finish of a colour-bass patch. Depth scales the whole "
                    "effect; Time scales attack and release together.";
    m.category = effects;
    m.family = 1;
    m.sortOrder = 3;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    m.params.push_back (ParamInfo ("depth", "Depth", 0.0f, 100.0f, 60.0f, 0, "%"));
    m.params.push_back (ParamInfo ("time", "Time", 0.0f, 100.0f, 50.0f, 0, "%"));
    m.params.push_back (ParamInfo ("upward", "Upward", 0.0f, 100.0f, 70.0f, 0, "%"));
    m.params.push_back (ParamInfo ("downward", "Downward", 0.0f, 100.0f, 80.0f, 0, "%"));
    m.params.push_back (ParamInfo ("lowGain", "Low", -12.0f, 18.0f, 4.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("midGain", "Mid", -12.0f, 18.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("highGain", "High", -12.0f, 18.0f, 4.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("inGain", "In", -24.0f, 24.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("outGain", "Out", -24.0f, 24.0f, 0.0f, 1, "dB"));
    m.params.push_back (ParamInfo ("lowX", "Low X", 40.0f, 1000.0f, 120.0f, 2, "Hz", true));
    m.params.push_back (ParamInfo ("highX", "High X", 1000.0f, 12000.0f, 2500.0f, 2, "Hz", true));
    return m;
}

namespace
{
// pLowGain, pMidGain and pHighGain must stay adjacent and in band order, because process reads
// them as pLowGain + b.
enum Param
{
    pDepth,
    pTime,
    pUpward,
    pDownward,
    pLowGain,
    pMidGain,
    pHighGain,
    pInGain,
    pOutGain,
    pLowX,
    pHighX
};

struct BandThresholds
{
    float upper, lower;
};

// Decibels, for low, mid and high. Between lower and upper, 14 dB apart in each band, the
// compressor makes no change.
constexpr BandThresholds bandThresholds[3] = { { -26.0f, -40.0f }, { -28.0f, -42.0f }, { -32.0f, -46.0f } };

class ThreeBandCompModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        const juce::dsp::ProcessSpec spec { newSampleRate, 512, 2 };
        lowSplit.prepare (spec);
        highSplit.prepare (spec);
        // No real cutoff is negative, so the next updateCrossovers sets both filters again.
        lowSplitHz = highSplitHz = -1.0f;
        reset();
    }

    void reset() override
    {
        lowSplit.reset();
        highSplit.reset();
        for (auto& l : levels)
            l = 0.0f;
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // Starts at 0, so the first frame sets the crossovers; after that they are looked at every
        // 64 frames, which spares the filters a check per sample.
        if (--splitCountdown < 1)
        {
            splitCountdown = 64;
            updateCrossovers();
        }

        const float gIn = std::pow (10.0f, getParamValue (pInGain) * 0.05f);
        float band[3][2];
        const float input[2] = { std::isfinite (in[0].left) ? in[0].left : 0.0f,
                                 std::isfinite (in[0].right) ? in[0].right : 0.0f };
        for (int c = 0; c < 2; ++c)
        {
            float rest = 0.0f;
            lowSplit.processSample (c, gIn * input[c], band[0][c], rest);
            highSplit.processSample (c, rest, band[1][c], band[2][c]);
        }

        const float depth = getParamValue (pDepth) * 0.01f;
        // The 2% floor keeps the time constants above zero. At 50%, attack is 6.75 ms and release
        // 66 ms.
        const float t = juce::jmax (getParamValue (pTime) * 0.01f, 0.02f);
        const float attack = (float) (1.0 - std::exp (-1.0 / (t * 0.0135 * sampleRate)));
        const float release = (float) (1.0 - std::exp (-1.0 / (t * 0.132 * sampleRate)));
        const float down = 1.0f + 11.0f * getParamValue (pDownward) * 0.01f;
        const float up = 1.0f + 3.0f * getParamValue (pUpward) * 0.01f;

        float gains[3];
        for (int b = 0; b < 3; ++b)
        {
            const float peak = juce::jmax (std::abs (band[b][0]), std::abs (band[b][1]));
            float& level = levels[b];
            level += (peak - level) * (level < peak ? attack : release);
            if (! std::isfinite (level))
                level = 0.0f;

            // Zero has no finite logarithm, so -100 dB stands in for it and for anything lower.
            const float db = level > 0.0f ? juce::jmax (20.0f * std::log10 (level), -100.0f) : -100.0f;
            const auto [upper, lower] = bandThresholds[b];
            float change = 0.0f;
            // Low band at -6 dB, Downward 80%: the ratio is 9.8, the 20 dB of excess shrink to
            // 2.04 and change is -17.96. At -60 dB with Upward 70% the ratio is 3.1, the 20 dB
            // shortfall shrinks to 6.45 and change is +13.55. The lift is capped at 24 dB and
            // stops at -75 dB, so near-silence is not pulled up.
            if (db > upper)
                change = (db - upper) / down + upper - db;
            else if (db > -75.0f && db < lower)
                change = juce::jmin (lower - (lower - db) / up - db, 24.0f);

            // Depth scales the band's gain knob as well as the compression, so at 0% all three
            // bands are summed with a gain of 1.
            const float e = (getParamValue (pLowGain + b) + change) * depth;
            gains[b] = e > -100.0f ? std::pow (10.0f, e * 0.05f) : 0.0f;
        }

        const float gOut = std::pow (10.0f, getParamValue (pOutGain) * 0.05f);
        float y[2];
        for (int c = 0; c < 2; ++c)
        {
            y[c] = (band[0][c] * gains[0] + band[1][c] * gains[1] + band[2][c] * gains[2]) * gOut;
            // A non-finite value held in the filters or followers would return on later frames, so
            // reset clears them for both channels. The crossover frequencies are kept.
            if (! std::isfinite (y[c]))
            {
                y[c] = 0.0f;
                reset();
            }
        }
        out[0] = { y[0], y[1] };
    }

private:
    void updateCrossovers()
    {
        // Both crossovers stay below Nyquist, whatever the rate.
        const float top = (float) (0.45 * sampleRate);
        // Half of top leaves room for the octave kept between the crossovers: 2 * lowHz cannot
        // exceed top, so the final cap on highHz does not bring them closer. At 48 kHz, Low X and
        // High X both at 1000 Hz give 1000 and 2000 Hz.
        const float lowHz = juce::jmin (juce::jlimit (40.0f, 1000.0f, getParamValue (pLowX)), top * 0.5f);
        const float highX = getParamValue (pHighX);
        const float highHz = juce::jmin (highX < 2.0f * lowHz ? 2.0f * lowHz : juce::jmin (highX, 12000.0f), top);
        if (lowHz != lowSplitHz)
        {
            lowSplit.setCutoffFrequency (lowHz);
            lowSplitHz = lowHz;
        }
        if (highHz != highSplitHz)
        {
            highSplit.setCutoffFrequency (highHz);
            highSplitHz = highHz;
        }
    }

    juce::dsp::LinkwitzRileyFilter<float> lowSplit, highSplit;
    float levels[3] = {};
    float lowSplitHz = -1.0f, highSplitHz = -1.0f;
    int splitCountdown = 0;
};
} // namespace

BRIMVALE_REGISTER_MODULE (ThreeBandCompModule, makeThreeBandCompInfo)

} // namespace brimvale
