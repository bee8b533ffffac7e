#pragma once

// The stereo master section after Stormhold's voices: the bypass join, two
// effect units in series, the three-band EQ and the output stage (master
// volume and DC blocker). Stateful across blocks. `prepare` sizes every line
// (off the audio thread); `process` allocates nothing.

#include "engine/UntouchedZeros.h"
#include "hosted/stormhold/engine/Patch.h"

#include <array>
#include <vector>

namespace brvl_stormhold::stormhold
{
// A delay line with a write index; reads interpolate linearly.
struct DelayLine
{
    // Taken page by page as the line first writes them.
    ::brimvale::UntouchedZerosVector<float> data;
    int write = 0;

    void resize (int length);
    void clear() noexcept;
    int length() const noexcept { return (int) data.size(); }
    // `delay` samples behind the next sample to be written.
    float read (float delay) const noexcept;
    void push (float x) noexcept;
};

struct Reverb
{
    std::array<DelayLine, 2> preDelay;
    std::array<std::array<DelayLine, 4>, 2> diffusers;
    std::array<DelayLine, 8> lines;
    std::array<float, 8> currentLength {};
    std::array<double, 8> lfoPhase {};
    std::array<std::array<float, 2>, 8> bandState {};

    // Parameters, made every block.
    float preDelaySamples = 1.0f, diffusion = 0.0f, earlyGain = 0.0f, outputGain = 1.0f;
    float crossLow = 0.0f, crossHigh = 0.0f;
    std::array<std::array<float, 4>, 2> diffuserLength {};
    std::array<float, 8> targetLength {}, lowGain {}, midGain {}, highGain {};

    float sampleRate = 44100.0f;
    void prepare (float rate);
    void clear() noexcept;
    void setParameters (bool small, float size, float density, float color) noexcept;
    void process (float inL, float inR, float& outL, float& outR) noexcept;
};

struct FxUnit
{
    float sampleRate = 44100.0f;
    double lfoPhase = 0.0;
    std::array<DelayLine, 2> shortLines, longLines;
    std::array<float, 2> damping {};
    std::array<std::array<float, 6>, 2> allpass {};
    std::array<float, 2> previousOutput {};
    std::array<float, 2> dcState {};
    Reverb reverb;

    void prepare (float rate);
    void clear() noexcept;
    // Knobs k1..k4 already modulated and held to 0..1; `sync` the left and
    // right numerators and denominators.
    void process (int type, float* left, float* right, int n, const float* knobs, const std::array<std::int32_t, 4>& sync,
                  double bpm) noexcept;
};

struct MasterEq
{
    float sampleRate = 44100.0f;
    std::array<float, 4> madeFrom { -1.0f, -1.0f, -1.0f, -1.0f };
    float lowB0 = 1, lowB1 = 0, lowA1 = 0;
    float peakB0 = 1, peakB1 = 0, peakB2 = 0, peakA1 = 0, peakA2 = 0;
    float highB0 = 1, highB1 = 0, highA1 = 0;
    struct Channel
    {
        float lowX = 0, lowY = 0, peakZ1 = 0, peakZ2 = 0, highX = 0, highY = 0;
    };
    std::array<Channel, 2> channels {};

    void prepare (float rate);
    void clear() noexcept;
    void update (float low, float peak, float peakFrequency, float high) noexcept;
    void process (float* left, float* right, int n) noexcept;
};

// The gain curve of the EQ knobs in dB: 0.5 is 0 dB, 1 is +12 dB, 0 is -35 dB.
float eqKnobDb (float knob) noexcept;

struct MasterSection
{
    std::array<FxUnit, 2> fx;
    MasterEq eq;
    std::array<float, 2> dcInput {}, dcOutput {};
    float sampleRate = 44100.0f;
    // "EQ Low", "EQ Peak", "EQ Peak Freq", "EQ High", "Master Volume".
    std::array<float, 5> knobValues { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f };

    void prepare (float rate);
    void clear() noexcept;
    // The whole section in place. True when the block was finite; otherwise
    // every state was cleared and the offending samples are 0.
    bool process (const SoundParams& sound, float* left, float* right, const float* bypassL, const float* bypassR, int n,
                  double bpm, const float* fxKnobOffsets) noexcept;
};
} // namespace brvl_stormhold::stormhold
