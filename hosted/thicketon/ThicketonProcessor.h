#pragma once

// Thicketon, the deep phaser: 4 to 48 first-order allpass stages spread up
// from one sweep frequency, swept between 20 Hz and Range by an LFO of six
// shapes or held by hand, with feedback around the cascade, a stereo offset
// of the right channel's LFO, alternating detune, and the dry signal mixed
// in and partly taken out again.
//
// Threads: processBlock on the audio thread, which takes no lock and
// computes no display: every 8192 samples it publishes the sweep position
// and settings the display needs (atomics under a generation count), and
// copyDisplayData computes the 512 points from them on the message thread.

#include "hosted/thicketon/ThicketonKernel.h"
#include "hosting/ParameterTreeEffect.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace brvl_thicketon
{
constexpr int displayPoints = 512;

class ThicketonAudioProcessor : public brimvale::plugins::ParameterTreeEffect
{
public:
    ThicketonAudioProcessor();
    ~ThicketonAudioProcessor() override;

    const juce::String getName() const override { return "Thicketon"; }
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    juce::AudioProcessorEditor* createEditor() override;
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return apvts; }

    struct DisplayData
    {
        std::array<float, displayPoints> magnitudes, frequencies;
    };
    // The response the audio thread last asked for (all 1.0 before the first
    // block). Message thread.
    DisplayData copyDisplayData();
    // How often the 512 points were computed (tests).
    int getDisplayComputations() const noexcept { return displayComputations; }

    // The block's settings (defaults in place of values that are not numbers).
    PhaserSettings readSettings() const noexcept;

    juce::AudioProcessorValueTreeState apvts;

private:
    std::array<std::atomic<float>*, 13> raw {};
    PhaserChannelState left, right;
    StageSpread spread;
    double sampleRate = 44100.0;

    // The audio thread's side of the display.
    int displayCounter = 8192;
    float lastDisplayedPosition = -1.0f;
    std::atomic<unsigned> displayGeneration { 0 }; // odd while written
    std::atomic<float> shownPosition { 0.0f }, shownDetune { 0.5f }, shownFeedback { 0.9f }, shownRange { 1500.0f };
    std::atomic<int> shownStages { 20 };
    std::atomic<double> shownRate { 44100.0 };

    // The message thread's side.
    juce::CriticalSection displayLock;
    DisplayData display;
    // Nothing is computed until a block publishes: until then every point
    // stays at 1.0.
    unsigned computedGeneration = 0;
    int displayComputations = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThicketonAudioProcessor)
};
} // namespace brvl_thicketon
