#pragma once

// The resonance suppressor: 32 or 64 band-pass analysis filters on the key;
// where a band stands out from its quieter neighbours a bell cut at that band
// pulls it back, weighted by an optional drawn curve. No latency.
//
// Threads: processing on the audio thread. The card reads the band cuts and
// edits the curve on the message thread; both are atomics, and the audio
// thread reads the curve only in its control update.

#include "engine/SynthModule.h"

#include <array>
#include <atomic>

namespace brimvale
{
// A trapezoidal state-variable section; tick returns the band-pass output
// before it is scaled by k.
struct BandSection
{
    float g = 0.0f, k = 1.0f, a1 = 1.0f, a2 = 0.0f, a3 = 0.0f, ic1 = 0.0f, ic2 = 0.0f;

    void set (float newG, float newK) noexcept
    {
        g = newG;
        k = newK;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    void reset() noexcept { ic1 = ic2 = 0.0f; }

    float tick (float x) noexcept
    {
        const float t3 = x - ic2;
        const float b = a1 * ic1 + a2 * t3;
        const float l = ic2 + a2 * ic1 + a3 * t3;
        ic1 = 2.0f * b - ic1;
        ic2 = 2.0f * l - ic2;
        return b;
    }
};

class ResonanceSuppressorModule : public SynthModule
{
public:
    static constexpr int maxBands = 64;
    static constexpr int curvePoints = 64;

    enum Param
    {
        pDepth,
        pSharpness,
        pSelectivity,
        pMix,
        pDelta,
        pAttack,
        pRelease,
        pLow,
        pHigh,
        pBands,
        pReactance
    };

    ResonanceSuppressorModule();

    void prepare (double newSampleRate) override;
    void reset() override;
    void process (const StereoFrame* in, StereoFrame* out) override;

    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return knobs[(size_t) pReactance] >= 0.5f ? 216 : 98; }

    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // The depth weight curve, point i at 20 x 1000^(i / 63) Hz, values 0..2.
    std::array<std::atomic<float>, curvePoints> reactanceCurve;
    // The cut of each band in dB, as the card shows it.
    std::array<std::atomic<float>, maxBands> shownDepth;

    // Band centres as the card draws them, from the knob values.
    static float bandCentre (float low, float high, int band, int count) noexcept;

private:
    void controlUpdate();

    BandSection analysis[maxBands];
    BandSection cutLeft[maxBands], cutRight[maxBands];
    float bandG[maxBands] = {}, bandPower[maxBands] = {}, cutDepth[maxBands] = {}, bellFactor[maxBands] = {};
    bool bandActive[maxBands] = {};
    float bandQ = 4.0f;
    float attackCoefficient[maxBands] = {}, releaseCoefficient[maxBands] = {};
    float centre[maxBands] = {};
    int bandCount = 32;
    float curve[curvePoints] = {};
    float cachedLow = -1.0f, cachedHigh = -1.0f, cachedSharpness = -1.0f, cachedAttack = -1.0f, cachedRelease = -1.0f;
    bool timesStale = true;
    int controlCountdown = 0;
};
} // namespace brimvale
