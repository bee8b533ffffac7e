#pragma once

// Tollbell: a hosted effect whose input excites a bank of seven tuned
// resonators, rendered by one of four engines. MIDI notes retune the
// resonators and never start sound. A change of engine crossfades the input:
// the old engine rings out through its own loops and is retired once silent.
//
// Threads: construction, state, presets and preparation on the message
// thread; processBlock on the audio thread, which reads parameters through
// raw-value pointers once per block and never allocates or locks. A change
// of "engine" made on another thread (a host's automation) only notes the
// engine left; the tuning it carries over is set on the message thread. Blocks
// longer than the prepared size are rendered in pieces of that size.

#include "hosted/tollbell/CombEngines.h"
#include "hosted/tollbell/TollbellBank.h"
#include "hosted/tollbell/TollbellParameters.h"
#include "hosted/tollbell/WaveguideEngines.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace brvl_tollbell
{
// The raw values of one engine set, read without locking; empty entries are
// parameters the set does not have.
struct EngineParamTable
{
    static constexpr int size = 73;
    static constexpr int bankEntries = 10, resonatorBase = 10, perResonator = 8, crispBase = 66;
    std::array<std::atomic<float>*, size> values {};
};

class TollbellAudioProcessor : public juce::AudioProcessor,
                               private juce::AudioProcessorValueTreeState::Listener,
                               private juce::Timer
{
public:
    // Saved states and presets larger than this are refused: a whole state
    // is about 15 kB.
    static constexpr size_t maxStateBytes = 4u << 20;

    TollbellAudioProcessor();
    ~TollbellAudioProcessor() override;

    //==========================================================================
    const juce::String getName() const override { return "Tollbell"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    double getTailLengthSeconds() const override { return 10.0; }
    bool acceptsMidi() const override { return true; }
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

    //==========================================================================
    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return parameters; }

    // The engine the signal path reads: "engine" rounded, held to 0..3.
    int getEngine() const noexcept;
    // Whether an engine change made off the message thread still waits for
    // its tuning to be carried over.
    bool isTuningCopyPending() const noexcept { return pendingTuningFrom.load() >= 0; }
    // For an owner that sets "engine" and then sends every value of the new
    // set itself: the notification that follows copies no tuning over them.
    void followEngineSetOutside (int engine) noexcept
    {
        pendingTuningFrom.store (-1);
        currentEngine.store (juce::jlimit (0, 3, engine));
    }

    // Applies a parsed state or preset: non-finite values dropped, old
    // layouts migrated, then the tree replaced without any tuning copied
    // between engines. False, with nothing changed, for another root.
    bool applyStateXml (juce::XmlElement& xml);

    // Replaces the value-tree state's tree with the restore guard set.
    void replaceParameterState (const juce::ValueTree& tree);

    // Brings a stored "PARAMETERS" element of an older layout up to date.
    static void migrateLegacyState (juce::XmlElement& xml);

    // Presets (TollbellPresets.cpp): the folder "BrimVale/Tollbell Presets" in
    // the user's documents (never created here); save writes the whole state
    // through a temporary file; load takes a regular file of at most
    // maxStateBytes with root "PARAMETERS" and is false, changing nothing,
    // for anything else.
    static juce::File getPresetFolder();
    bool savePresetFile (const juce::File& file);
    bool loadPresetFile (const juce::File& file);

    // The note resonator i plays from MIDI, or -1 (audio thread's tables,
    // read without synchronisation: for tests).
    double getResonatorMidiNote (int i) const noexcept;
    // The note the editor shows for resonator i, or -1.
    int getDisplayNote (int i) const noexcept { return noteSlots.getDisplayNote (i); }

    ResonatorBankSettings readBankSettings (int engine) const noexcept;
    CrispBankSettings readCrispSettings (const ResonatorBankSettings& bank) const noexcept;

    // What one engine's crossfade slot holds, for tests and displays.
    struct EngineSlotState
    {
        bool active = false;
        int silentSamples = 0, idleSamples = 0;
        int inputRampSamples = 0, outputRampSamples = 0;
        float inputLevel = 0.0f, inputTarget = 0.0f, outputLevel = 0.0f, outputTarget = 0.0f;
        int resets = 0;
    };
    EngineSlotState getEngineSlotState (int engine) const noexcept;

    const ModelledBank& getModelledBank() const noexcept { return modelledBank; }
    const DarkBank& getDarkBank() const noexcept { return darkBank; }
    const NativeBank& getNativeBank() const noexcept { return nativeBank; }
    const CrispBank& getCrispBank() const noexcept { return crispBank; }
    int getPreparedBlockSize() const noexcept { return preparedBlock; }

    // Clears one engine's resonators and filter states; with `clearOutput`
    // its output buffer too.
    void resetEngine (int engine, bool clearOutput) noexcept;

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    // Message thread: the tuning of one engine's set copied onto another's.
    void copyTuning (int fromEngine, int toEngine);
    void timerCallback() override;
    void cacheEngineParameterPointers();
    void copyTuningValues (int fromEngine, int toEngine) noexcept;
    float raw (const std::atomic<float>* value, float fallback) const noexcept;
    void renderEngine (int engine, const float* const* input, int numSamples, int numInputs, int numOutputs) noexcept;
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples, int numInputs, int numOutputs,
                       int current) noexcept;

    juce::AudioProcessorValueTreeState parameters;
    std::atomic<int> currentEngine { 0 };
    // The engine a change made off the message thread left (-1: none
    // waiting): its tuning is copied on the message thread, by the timer.
    std::atomic<int> pendingTuningFrom { -1 };
    std::atomic<bool> restoring { false };
    double sampleRate = 44100.0;
    std::array<EngineParamTable, numEngines> tables {};
    std::atomic<float>* engineValue = nullptr;
    std::atomic<float>* midiEnabledValue = nullptr;
    std::atomic<float>* gainValue = nullptr;
    std::atomic<float>* dryWetValue = nullptr;
    std::atomic<float>* wetOnlyValue = nullptr;

    ModelledBank modelledBank;
    DarkBank darkBank;
    NativeBank nativeBank;
    CrispBank crispBank;
    juce::AudioBuffer<float> engineInput;

    struct EngineSlot
    {
        juce::AudioBuffer<float> output;
        bool outputClear = true;
        juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> inputLevel, outputLevel;
        int inputRampSamples = 0, outputRampSamples = 0;
        bool active = false;
        int silentSamples = 0, idleSamples = 0;
        int resets = 0;
    };
    std::array<EngineSlot, numEngines> slots;
    int preparedBlock = 0;

    NoteSlots noteSlots;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TollbellAudioProcessor)
};
} // namespace brvl_tollbell
