#pragma once

// The sine filter-bank retuner: a bank of narrow band-passes, 36 to the
// octave, each singing its level back through a sine moved by a pitch-class
// matrix (or pulled to the notes held on Midi In).

#include "engine/SynthModule.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace brimvale
{
class SpectralLockModule : public SynthModule
{
public:
    static constexpr int maxBands = 240;
    static constexpr int meterCount = 120;
    static constexpr int maxVoiceSlots = 24;

    // What a band hears and where it is sent; its running state lives in
    // the bank's lanes.
    struct SineBand
    {
        float centreHz = 0.0f, heardNote = 0.0f, detune = 0.0f;
        float targetHz = 0.0f;
        bool excluded = false;
        float lastTargetNote = std::numeric_limits<float>::quiet_NaN();
    };

    SpectralLockModule();
    ~SpectralLockModule() override;

    void prepare (double newSampleRate) override;
    void reset() override;
    void allNotesOff() override;
    void process (const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    bool takesNotesWhenGlobal() const override { return true; } // the notes on Midi In
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 330; }
    int getExtraContentHeight() const override { return 292; }

    // Display values for the card, written by the audio thread.
    float getMeter (int i) const noexcept { return meters[(size_t) i].load (std::memory_order_relaxed); }
    bool isFollowingMidi() const noexcept { return midiActive.load (std::memory_order_relaxed); }

    // For tests: the band table and the active range.
    int getBandCount() const noexcept { return bandCount; }
    int getFirstActive() const noexcept { return firstActive; }
    int getLastActive() const noexcept { return lastActive; }
    const SineBand& getBand (int i) const noexcept { return bands[(size_t) i]; }
    float getBandWeight (int i) const noexcept { return bank.weight[i]; }

    // Hashed scatter in [-1, 1) for band n's detune, phase and pan.
    static float scatterValue (unsigned int x) noexcept;

private:
    // The band bank one field to an array, so that four neighbouring bands
    // run side by side in SSE lanes with the arithmetic of one band alone.
    struct Bank
    {
        // Coefficient sets: [0] at the rate, [1] at half the rate (Low CPU).
        alignas (16) float b0[2][maxBands], b2[2][maxBands], a1[2][maxBands], a2[2][maxBands], envCoef[2][maxBands];
        alignas (16) float s1[maxBands], s2[maxBands], s3[maxBands], s4[maxBands];
        alignas (16) float meanSquare[maxBands], amplitude[maxBands], gate[maxBands];
        alignas (16) float phase[maxBands], freqHz[maxBands], targetHz[maxBands], weight[maxBands];
        alignas (16) float panLeft[maxBands], panRight[maxBands], open[maxBands]; // open: all bits set unless excluded
    };

    struct BankRun;
    template <bool edge, bool halfRate, bool frozen, bool octave>
    void runGroup (BankRun& run, int group, int first, int last) noexcept;
    void runBank (float x, bool halfRate, bool frozen, bool octave, float octaveGain, float& sumL, float& sumR) noexcept;
    void clearBand (int n) noexcept;

    void buildBands();
    void updateControls() noexcept;
    void updateTargets() noexcept;
    float coefficient (double seconds, double rate) const noexcept;

    SineBand bands[maxBands];
    Bank bank {};
    // sin over one turn, 2048 steps: {value, step to the next} per entry.
    alignas (16) float sineTable[2 * 2048] = {};
    int bandCount = 0;
    int firstActive = 0, lastActive = -1;
    juce::dsp::LinkwitzRileyFilter<float> lowSplit, highSplit;
    bool heldNotes[128] = {};
    int voiceNotes[maxVoiceSlots];
    std::vector<int> heldList;
    float gateAttack = 0.0f, gateRelease = 0.0f, isolateThreshold = 0.0f, glideCoef = 0.0f;
    float peakHold = 0.0f, blockPeak = 0.0f;
    float midFast = 0.0f, midSlow = 0.0f, presence = 1.0f;
    float fastCoef = 0.0f, slowCoef = 0.0f, presenceCoef = 0.0f;
    float mixSmoothed = 1.0f, amountSmoothed = 1.0f, levelSmoothed = 1.0f, shimmerSmoothed = 0.0f;
    float smoothCoef = 0.0f;
    int controlCountdown = 0;
    float lastTilt = std::numeric_limits<float>::quiet_NaN(), lastWidth = std::numeric_limits<float>::quiet_NaN();
    bool lowCpuAvailable = false, lowCpuActive = false;
    int halfPhase = 0;
    float halfBandCoefs[2][5] = {};
    float decimatorState[4] = {};
    float interpolatorState[2][4] = {};
    float halfSums[2] = {};
    float halfGateAttack = 0.0f, halfGateRelease = 0.0f, halfGlideCoef = 0.0f;
    std::atomic<float> meters[meterCount];
    std::atomic<bool> midiActive { false };
    bool prepared = false;
};

// The twelve rows of the card's scale menu, pitch class in -> pitch class out.
struct RetunerScale
{
    const char* name;
    int row[12];
};
extern const RetunerScale retunerScales[12];
} // namespace brimvale
