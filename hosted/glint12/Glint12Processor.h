#pragma once

// The Glint12 processor: 269 parameters, twelve voices of juce::Synthesiser,
// the operators' user single-cycle tables, the voice name and a stereo chorus.
//
// Threads: processBlock on the audio thread; state, setVoiceName and the table
// writers on the message thread. Tables are written under userWaveLock into
// the message side's copy; the audio thread takes a finished copy between
// blocks (trying the lock, never waiting), so voices never read a table
// while it is written.

#include "hosted/glint12/Glint12Voice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace brvl_glint12
{
class Glint12SynthAudioProcessor : public juce::AudioProcessor
{
public:
    static constexpr int numParameters = 269;
    // A state bigger than this is not one of ours (twelve tables of 2048
    // floats in base 64 stay well under 1 MB).
    static constexpr size_t maxStateBytes = 8u << 20;

    Glint12SynthAudioProcessor();
    ~Glint12SynthAudioProcessor() override;

    const juce::String getName() const override { return "Glint12"; }
    void prepareToPlay (double rate, int blockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    // The state restore; false, changing nothing, for bytes that hold no
    // state of ours.
    bool restoreState (const void* data, size_t size);
    // The state as a tree ("Parameters"); false (nothing changed) when the
    // tree is not one of ours.
    bool applyStateXml (const juce::XmlElement&);

    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }

    juce::String getVoiceName() const;
    void setVoiceName (const juce::String&);
    int getVoiceNameRevision() const noexcept { return voiceNameRevision.load(); }

    // Message thread: replaces operator n's table with `size` samples (512,
    // 1024 or 2048; any other size changes nothing and returns false). Samples
    // are held finite and within -1 to 1. Size 0 removes the table.
    bool setUserWave (int n, const float* samples, int size);
    int getUserWaveSize (int n) const;
    // Message thread: operator n's table as the voices will read it
    // (getUserWaveSize samples).
    std::vector<float> getUserWave (int n) const;

    // Read by the voices inside processBlock.
    float getModWheel() const noexcept { return modWheel; }
    double getFreeLfoPhase() const noexcept { return lfoPhase; }
    std::int64_t getFreeLfoCycle() const noexcept { return lfoCycle; }

private:
    static juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
    void takeNewWaves() noexcept;
    void runChorus (juce::AudioBuffer<float>&, float amount, float width) noexcept;

    juce::SpinLock userWaveLock;
    UserWaveSet userWaves;                 // message side, under userWaveLock
    std::atomic<int> userWaveRevision { 0 }; // raised after every write
    int takenWaveRevision = 0;             // audio thread
    UserWaveSet voiceWaves;                // audio side, what the voices read

    juce::AudioProcessorValueTreeState parameters;
    juce::SpinLock voiceNameLock; // the message thread's only; no audio thread reads the name
    juce::String voiceName;
    std::atomic<int> voiceNameRevision { 0 };
    float modWheel = 0.0f;
    double lfoPhase = 0.0;
    std::int64_t lfoCycle = 0;
    juce::Synthesiser synth;
    std::array<float, 8192> chorusLeft {}, chorusRight {};
    int chorusWriteIndex = 0;
    float chorusPhase = 0.0f;
    double sampleRate = 44100.0;

    std::atomic<float>* lfoRateValue = nullptr;
    std::atomic<float>* chorusAmountValue = nullptr;
    std::atomic<float>* chorusWidthValue = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Glint12SynthAudioProcessor)
};
} // namespace brvl_glint12
