#pragma once

// The climate every slot shares (weather gust, rain level, niche factors) and
// the habitat reverb: a short, dense, damped eight-line feedback network.
// Audio thread only; nothing here allocates outside prepare.

#include "engine/Lcg48.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

namespace brvl_fernhollow
{
// A slowly wandering gust, 0..1, heading for a new calm-biased target every
// 0.8 to 5.3 seconds. Its generator is seeded alike in every instance.
struct WeatherGust
{
    float value = 0.4f;
    float target = 0.4f;
    int countdown = 0;
    brimvale::Lcg48 rng { 4242 };
    float coefficient = 0.0f;
    float state = 0.0f;

    void prepare (double sampleRate) noexcept;
    void advance (int samples, double sampleRate) noexcept;
};

class HabitatReverb
{
public:
    static constexpr int numLines = 8;
    static constexpr std::array<int, numLines> baseDelays { 421, 587, 683, 811, 947, 1103, 1279, 1439 };

    void prepare (double sampleRate, int blockSize);
    void reset() noexcept;
    // Each 0..1 (clamped; non-finite reads as 0).
    void setParameters (float size, float damping, float mix) noexcept;
    // In place; `right` may be `left` for one channel (its second write wins).
    void process (float* left, float* right, int numSamples) noexcept;

    int delayLength (int line) const noexcept { return delays[(size_t) line]; }
    int lineSize (int line) const noexcept { return (int) lines[(size_t) line].size(); }
    float getFeedback() const noexcept { return feedback; }

private:
    std::array<std::vector<float>, numLines> lines;
    std::array<int, numLines> writeIndex {};
    std::array<int, numLines> delays {};
    std::array<float, numLines> dampCoefficient {};
    std::array<float, numLines> dampState {};
    double sampleRate = 44100.0;
    float feedback = 0.6f;
    float mix = 0.2f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> mixSmoother;
};

// Per-slot carrier factors that push slots whose first knobs lie within an
// octave of each other apart, by at most three quarters of an octave.
std::array<float, 3> nicheFactors (float niche, const std::array<float, 3>& firstKnobs, const std::array<bool, 3>& on);
} // namespace brvl_fernhollow
