#pragma once

// Midtine: its input through a cascade of up to 129 bell filters laid out by
// MidtineTines around a centre frequency, with gliding settings, a wet-only
// output and a hard limiter.
//
// Threads: prepareToPlay and processBlock on the audio thread; the state and
// the editor on the message thread. The editor reads the glides' current
// values through atomics published once per block.

#include "hosted/midtine/MidtineGlides.h"
#include "hosted/midtine/MidtineTines.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>

namespace brvl_midtine
{
class MidtineAudioProcessor : public juce::AudioProcessor
{
public:
    MidtineAudioProcessor();
    ~MidtineAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    const juce::String getName() const override { return "Midtine"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The band folds of the tines: double in, float out.
    static float wrapIntoRange (double x, float low, float high) noexcept
    {
        return brvl_midtine::wrapIntoRange (x, low, high);
    }
    static float mirrorIntoRange (double x, float low, float high) noexcept
    {
        return brvl_midtine::mirrorIntoRange (x, low, high);
    }

    // The glides' values after the last block (the editor's display).
    float currentGainDb() const noexcept { return shownGain.load (std::memory_order_relaxed); }
    float currentCentreHz() const noexcept { return shownCentre.load (std::memory_order_relaxed); }
    float currentQ() const noexcept { return shownQ.load (std::memory_order_relaxed); }
    float currentDamp() const noexcept { return shownDamp.load (std::memory_order_relaxed); }
    float currentSpread() const noexcept { return shownSpread.load (std::memory_order_relaxed); }

    // How many tines filtered the last block.
    int soundingTines() const noexcept { return soundingCount.load (std::memory_order_relaxed); }

    juce::AudioProcessorValueTreeState parameters;

private:
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float designedHz = -1.0f, designedQ = -1.0f, designedGain = -1.0f;
    };
    struct SectionState
    {
        float s1 = 0.0f, s2 = 0.0f;
    };

    void processChunk (float* const* channels, int numChannels, int start, int length, bool wetOnly, bool limit,
                       float ceiling) noexcept;
    void resetSection (int i, int numChannels) noexcept;

    std::atomic<float>* smoothTimeValue = nullptr;
    std::atomic<float>* gainValue = nullptr;
    std::atomic<float>* freqValue = nullptr;
    std::atomic<float>* qValue = nullptr;
    std::atomic<float>* dampValue = nullptr;
    std::atomic<float>* spreadHzValue = nullptr;
    std::atomic<float>* spreadRatioValue = nullptr;
    std::atomic<float>* amountValue = nullptr;
    std::atomic<float>* spreadModeValue = nullptr;
    std::atomic<float>* wetOnlyValue = nullptr;
    std::atomic<float>* limiterValue = nullptr;
    std::atomic<float>* freqModeValue = nullptr;

    TineGlides glides;
    double currentRate = 44100.0;

    std::array<Tine, tineCapacity> plan {};
    std::array<Section, tineCapacity> sections {};
    std::array<std::array<SectionState, tineCapacity>, 2> states {};
    std::array<unsigned char, tineCapacity> runs {};
    int tinesInUse = 0;

    // The dry signal of a wet-only block, sized in prepareToPlay; longer
    // blocks run in pieces of this length (the cascade is the same either way).
    juce::AudioBuffer<float> dry;

    std::atomic<float> shownGain { 0.0f }, shownCentre { 0.0f }, shownQ { 0.0f }, shownDamp { 0.0f },
        shownSpread { 0.0f };
    std::atomic<int> soundingCount { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidtineAudioProcessor)
};

// The builders of three of the host parameters, which the bank stage module
// shares.
std::unique_ptr<juce::AudioParameterInt> makeTineCountParameter (int minimum, int maximum, int defaultValue);
std::unique_ptr<juce::AudioParameterFloat> makeQParameter (juce::NormalisableRange<float> range, float defaultValue);
std::unique_ptr<juce::AudioParameterBool> makeLinearViewParameter (bool defaultValue);
} // namespace brvl_midtine
