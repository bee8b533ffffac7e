#pragma once

// Truegain, the channel utility: a volume per channel, a polarity inversion
// blended in, a plain delay of up to ten seconds (no feedback) and the
// placement of each input channel in the stereo field. At its defaults it
// passes the audio bit for bit.
//
// Threads: processBlock on the audio thread; state, editor and preparation
// on the message thread (never during a block).

#include "hosting/ParameterTreeEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace brvl_truegain
{
// `currentValue` gives a parameter's value by id: typed text is read by its
// leading number, and only a text that reads as not a number keeps it.
juce::AudioProcessorValueTreeState::ParameterLayout
createParameterLayout (std::function<float (const juce::String&)> currentValue);

// The parameters in layout order, with their defaults.
struct ParameterSpec
{
    const char* id;
    float defaultValue;
};
constexpr std::array<ParameterSpec, 6> parameterSpecs { {
    { "delay", 0.0f },
    { "phase", 0.0f },
    { "volLeft", 1.0f },
    { "volRight", 1.0f },
    { "panLeft", -100.0f },
    { "panRight", 100.0f },
} };

// The whole per-sample law, shared with the utility stage module: volume,
// polarity blend, delay of `delaySamples` whole samples, then placement.
struct UtilityValues
{
    float delayMs = 0.0f, phase = 0.0f, volLeft = 1.0f, volRight = 1.0f, panLeft = -100.0f, panRight = 100.0f;

    bool isTransparent() const noexcept
    {
        return delayMs == 0.0f && phase == 0.0f && panLeft == -100.0f && panRight == 100.0f && volLeft == 1.0f
               && volRight == 1.0f;
    }
    // Whole samples of delay within a line of `length` samples (0 for a line
    // not yet made).
    int delaySamples (double sampleRate, int length) const noexcept;
};

class TruegainAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    TruegainAudioProcessor();
    ~TruegainAudioProcessor() override;

    const juce::String getName() const override { return "Truegain"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return apvts; }
    UtilityValues readValues() const noexcept;
    int getDelayLineLength() const noexcept { return delayBuffer.getNumSamples(); }
    double getCurrentSampleRate() const noexcept { return currentSampleRate; }

private:
    juce::AudioProcessorValueTreeState apvts;
    std::array<std::atomic<float>*, parameterSpecs.size()> raw {};
    juce::AudioBuffer<float> delayBuffer;
    int writePosition[2] = { 0, 0 };
    double currentSampleRate = 44100.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TruegainAudioProcessor)
};
} // namespace brvl_truegain
