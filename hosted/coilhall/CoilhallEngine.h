#pragma once

// Coilhall's spring lines. A coil is a long, slowly wobbling delay closed
// into a feedback loop with a diffusion all-pass, a chain of up to 256
// first-order all-passes whose coefficients rise along the chain (the chirp
// of a spring), a damping low-pass and a soft clip. The bank helpers hold
// the laws the processor and the stage modules share.
//
// Threads: prepare allocates (never during processing); everything else is
// audio-thread work without allocation.

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

namespace brvl_coilhall
{
constexpr int maxStages = 256;
constexpr int maxCoils = 7;
constexpr int springLineSamples = 1500000;
constexpr float springMaxLength = 1499968.0f;
constexpr int diffusionLineSamples = 16000;

using AllpassCurve = std::array<float, maxStages>;

struct CoilSettings
{
    float size = 500.0f, coilScale = 1.0f, pitch = 0.0f, damping = 0.4f, spread = 0.2f, chirp = 0.5f,
          modDepth = 0.2f, diffusionA = 223.0f, diffusionB = 307.0f;
    int stages = 32;
    int position = 0, coils = 1;
};

class SpringCoil
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;
    void applySettings (const CoilSettings& settings, const AllpassCurve& curve) noexcept;
    float processSample (float input, float feedback, float lfoRate, double sampleRate) noexcept;
    // True when the loop's state holds a value that is not a number.
    bool hasNonFiniteState() const noexcept;

    float maxLength = 0.0f;
    float lastOutput = 0.0f;
    float baseLength = 500.0f, modDepth = 0.0f, dampCoefficient = 0.6f, diffusionDelayLength = 0.0f;
    int numStages = 32;
    std::array<float, maxStages> stageCoefficient {};

private:
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> springDelay { 0 }, diffusionDelay { 0 };
    float diffusionGain = -0.6f;
    std::array<float, maxStages> stageState {};
    float lfoPhase = 0.0f, dampState = 0.0f, feedbackLowpass = 0.0f;
    bool prepared = false;
};

// New base coefficients: from about 0.65 at the first stage to 0.95 at the
// last, each with +-0.02 of jitter.
void rollAllpassCurve (juce::Random& random, AllpassCurve& curve) noexcept;

// The loop gain from Feedback and X-Couple (0 .. 1.02).
float loopGain (float resonance, float coupling) noexcept;
// The gain of the coils' sum for B coils at Mix.
float wetGain (int coils, float mix) noexcept;
// 2^(-pitch / 12): every length scales by it.
float pitchFactor (float pitch) noexcept;
} // namespace brvl_coilhall
