#pragma once

// Opaltone's four stereo effect units: chorus, delay, phaser and reverb. Each
// processes a pair of buffers in place and ends every sample the same way,
// out = dry + (wet - dry) x mix x on, with both gains smoothed (the on/off
// fade over 20 ms, the mix over 50 ms), so a unit switched off fades out and
// is then a plain pass-through.
//
// Threads: prepare sizes the memory (message thread, while no block runs);
// everything else runs on the audio thread: the owner writes the public
// parameter fields, then calls process. Nothing allocates after prepare.

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace brvl_opaltone::opltfx
{
class FxBase
{
public:
    virtual ~FxBase() = default;
    virtual void prepare (double sampleRate, int maximumBlockSize);
    virtual void reset() = 0;
    virtual void process (float* left, float* right, int count) noexcept = 0;

    double sampleRate = 48000.0;
    bool enabled = false;
    bool idle = true; // the rack's mark: cleared while switched off
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> onGain { 0.0f }, mix { 0.5f };

protected:
    // The last step of every sample.
    void blend (float& left, float& right, float dryLeft, float dryRight, float wetLeft, float wetRight) noexcept
    {
        const float g = mix.getNextValue() * onGain.getNextValue();
        left = dryLeft + (wetLeft - dryLeft) * g;
        right = dryRight + (wetRight - dryRight) * g;
    }
};

// A unit around one delay line per side, written at a shared index.
class StereoLineUnit : public FxBase
{
public:
    int bufferLength() const noexcept { return (int) bufferLeft.size(); }

    std::vector<float> bufferLeft, bufferRight;
    int writeIndex = 0;

protected:
    // Lines of floor(seconds x rate) samples, at least 4 (message thread).
    void sizeLines (double seconds, double rate);
    void clearLines() noexcept;
};

class Chorus : public StereoLineUnit
{
public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (float* left, float* right, int count) noexcept override;

    double lfoPhase = 0.0;
    float rateHz = 0.5f, depth = 0.5f, delayMs = 7.0f, spread = 0.5f;
    int voices = 1;
};

class Delay : public StereoLineUnit
{
public:
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (float* left, float* right, int count) noexcept override;

    double delayLeft = 0.0, delayRight = 0.0; // the smoothed delays, in samples
    float highPassStateLeft = 0.0f, highPassStateRight = 0.0f;
    float timeLeftMs = 250.0f, timeRightMs = 375.0f, feedback = 0.3f, highPassHz = 100.0f;
};

class Phaser : public FxBase
{
public:
    static constexpr int maxStages = 12;
    void reset() override;
    void process (float* left, float* right, int count) noexcept override;

    std::array<float, maxStages> stateLeft {}, stateRight {};
    float feedbackLeft = 0.0f, feedbackRight = 0.0f;
    double lfoPhase = 0.0;
    float rateHz = 0.5f, depth = 0.5f, centreHz = 800.0f, feedback = 0.18f;
    int stages = 4;
};

class Reverb : public FxBase
{
public:
    static constexpr int lineCount = 8;
    void prepare (double sampleRate, int maximumBlockSize) override;
    void reset() override;
    void process (float* left, float* right, int count) noexcept override;
    int lineLength() const noexcept { return length; }

    struct AllPass
    {
        std::vector<float> buffer;
        int position = 0;
    };

    std::array<std::vector<float>, lineCount> lines;
    std::array<int, lineCount> writePos {};
    std::array<float, lineCount> dampState {};
    std::array<double, lineCount> linePhase {};
    std::array<std::array<AllPass, 4>, 2> diffusers;
    int length = 0;
    float size = 1.0f, feedback = 0.7f, damping = 0.4f, modRateHz = 0.25f, modDepth = 4.0f;
    bool freeze = false;
};
} // namespace brvl_opaltone::opltfx
