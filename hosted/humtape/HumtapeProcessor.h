#pragma once

// Humtape, the tape-deck character effect: the input runs through a small
// tape machine (a drifting and a wobbling short delay, then tanh
// saturation), and mains hum (50 or 60 Hz with five harmonics, each level
// swaying on its own slow sine) and tape hiss (white noise per channel
// through three bells) are mixed on top by "Hum/Noise Mult".
//
// Threads: processBlock on the audio thread; state, editor, preparation and
// toggleRandomTone on the message thread.

#include "modules/filter/FilterMath.h"

#include "hosting/ParameterTreeEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace brvl_humtape
{
// The parameters in layout order.
struct ParameterSpec
{
    juce::String id, name;
    float min, max, skew, defaultValue;
};
const std::vector<ParameterSpec>& parameterSpecs();
int parameterIndex (const juce::String& id);

// `currentValue` gives a parameter's value by id: typed text that is not a
// finite number keeps it.
juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::function<float (const juce::String&)> currentValue);

constexpr double levelLfoRates[6] = { 1.0, 1.13, 0.87, 1.21, 0.93, 1.07 };

// A noise bell with the limits the hiss uses: 20 Hz up to 0.49 of the rate.
brimvale::filtermath::BiquadCoefficients<float> designNoiseBell (double sampleRate, float frequency, float gainDb,
                                                                 float q) noexcept;

// The tape delay read: `delay` samples behind the newest (held to 2 ..
// length - 2), linearly between the samples floor(delay) and floor(delay) + 1.
float readTapeLine (const std::vector<float>& line, int writePosition, double delay) noexcept;

// The shortest tape line (very low rates would otherwise give none).
int tapeLineLength (double sampleRate) noexcept;

class HumtapeAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    HumtapeAudioProcessor();
    ~HumtapeAudioProcessor() override;

    const juce::String getName() const override { return "Humtape"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    // Rolls the harmonic levels and the three bands' frequency and gain, or
    // restores their defaults when "h1" is off its default; true for a roll.
    bool toggleRandomTone();

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return apvts; }
    // Audio thread or with processing stopped.
    const brimvale::filtermath::BiquadCoefficients<float>& getNoiseBand (int band) const noexcept
    {
        return bands[(size_t) band];
    }
    float getDesignedBandFrequency (int band) const noexcept { return designedFrequency[(size_t) band]; }
    int getTapeLineLength() const noexcept { return (int) delayLeft.size(); }

private:
    void updateNoiseEq() noexcept;
    float value (int index) const noexcept;

    juce::AudioProcessorValueTreeState apvts;
    std::vector<std::atomic<float>*> raw;
    double currentSampleRate = 44100.0;
    double harmonicPhases[6] = {};
    double humDriftPhase = 0.0, tapeDriftPhase = 0.0, wobblePhase = 0.0;
    double levelLfoPhases[6] = {};
    juce::Random noiseRandomLeft, noiseRandomRight;
    std::vector<float> delayLeft, delayRight;
    int writePosition = 0;
    std::array<brimvale::filtermath::BiquadCoefficients<float>, 3> bands {};
    std::array<brimvale::filtermath::BiquadState<float>, 3> noiseLeft {}, noiseRight {};
    // The band settings last designed (NaN forces a design).
    std::array<float, 3> designedFrequency {}, designedGain {}, designedQ {};
    double designedRate = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HumtapeAudioProcessor)
};

// The random generator of the calling thread (seeded randomly on first use).
juce::Random& threadRandom();
} // namespace brvl_humtape
