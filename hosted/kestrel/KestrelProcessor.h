#pragma once

#include "hosted/kestrel/engine/KestrelEngine.h"
#include "hosting/BlockMidi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <random>
#include <vector>

namespace brvl_kestrel
{
// One program: a name and the 102 normalised values in index order.
struct KestrelPreset
{
    juce::String name { "Untitled" };
    ParameterValues values = defaultValues();
};

juce::AudioProcessorValueTreeState::ParameterLayout buildParameterLayout();

// The "Preset" element shared by the saved state and the XML files.
std::unique_ptr<juce::XmlElement> presetToXml (const juce::String& name, const ParameterValues& values);
bool presetFromXml (const juce::XmlElement& element, KestrelPreset& out);

// A preset file's name as the sound takes it: the file name up to its last
// dot, or whole when it has none (".fxp" names a sound "").
juce::String presetBaseName (const juce::File& file);

// The 464-byte program record of the VST2 formats.
void writeFxpProgram (juce::OutputStream& out, const juce::String& name, const ParameterValues& values);

class KestrelProcessor : public juce::AudioProcessor, public brimvale::plugins::KeepsMidiInItsOwnRoom
{
public:

    KestrelProcessor();
    ~KestrelProcessor() override = default;

    const juce::String getName() const override { return "Kestrel"; }
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 4.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return (int) bank.size(); }
    int getCurrentProgram() override { return currentProgram; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& name) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void applyParameterValues (const ParameterValues& values);
    void captureParameterValues (ParameterValues& values) const;
    void storeCurrentIntoBank();
    // Rolls a program from the random-preset menu, names it and applies it.
    void randomizeProgram (int menuIndex, float variation);

    // Preset and bank files; the loaders leave everything as it was on failure.
    bool writePresetXml (const juce::File& file);
    bool writeBankXml (const juce::File& file);
    bool writeProgramFxp (const juce::File& file);
    bool writeBankFxb (const juce::File& file);
    bool loadXmlPresetFile (const juce::File& file, juce::String& error);
    bool loadFxFile (const juce::File& file, juce::String& error);
    // The same readers over bytes already in memory (the fuzz target's entry).
    bool loadXmlPresetBytes (const juce::MemoryBlock& bytes, juce::String& error);
    bool loadFxBytes (const juce::MemoryBlock& bytes, juce::String& error);

    KestrelEngine& getEngine() { return engine; }
    // MIDI messages that found no room in a block's events, here or in the
    // engine (any thread), and the card's words for them.
    int getMidiLeftOut() const noexcept { return midiLeftOut.load() + engine.getEventsLeftOut(); }
    juce::String midiLeftOutClause() const override;
    juce::AudioProcessorValueTreeState& getParameterTree() { return parameters; }
    const std::vector<KestrelPreset>& getBank() const { return bank; }
    bool isResampling() const { return resampling; }
    double getRateRatio() const { return rateRatio; }
    double getKernelCutoff() const { return kernelCutoff; }

    juce::String programName { "Init" };
    // Told after a state restore, a bank load and a rolled patch, which may
    // happen on any thread: the slot is copied under a lock and called
    // outside it, so setting or clearing it on the message thread is safe.
    void setProgramChangeCallback (std::function<void()> callback);
    bool hasProgramChangeCallback() const;
    int randomMenu = 0;
    float randomVariation = 0.35f;
    float uiScale = 0.8f;
    // Written by the stage cards under the callback lock, read by
    // prepareToPlay on another thread.
    std::atomic<int> renderMode { 0 };
    std::atomic<double> tempoOverride { 0.0 };
    int uiTheme = 0;

private:
    void notifyProgramChange();

    mutable juce::SpinLock programChangeLock;
    std::function<void()> onProgramChange;

    struct PendingEvent
    {
        juce::int64 engineTime;
        KestrelMidiEvent event;
    };

    void replaceBank (std::vector<KestrelPreset> programs, int select);
    bool readFxProgram (const juce::MemoryBlock& bytes, juce::int64 offset, KestrelPreset& out, juce::int64& length) const;
    bool readChunk (const juce::MemoryBlock& bytes, juce::int64 start, juce::int64 length, bool wholeBank, juce::String& error);
    void renderResampled (float* left, float* right, int numSamples);

    juce::AudioProcessorValueTreeState parameters;
    std::vector<KestrelPreset> bank;
    int currentProgram = 0;
    KestrelEngine engine;

    bool resampling = false;
    double hostSampleRate = 44100.0;
    double rateRatio = 1.0;
    double latencyEngineSamples = 17.0;
    int resamplerLatency = 0;
    double kernelCutoff = 0.94;
    std::vector<float> kernelTable;
    std::vector<float> ringBuffer;
    juce::int64 engineSamplesRendered = 0;
    juce::int64 hostSamplesDone = 0;
    juce::int64 blockStart = 0;
    double blockPosition = 0.0;
    double blockTempo = 120.0;
    bool blockPlaying = false, blockPositionValid = false;
    std::vector<PendingEvent> pendingEvents;
    std::vector<KestrelMidiEvent> chunkEvents;
    float chunkLeft[32] {}, chunkRight[32] {};
    double lastHostTempo = 120.0;
    std::vector<KestrelMidiEvent> blockEvents;
    std::atomic<int> midiLeftOut { 0 };

public:
    std::mt19937 rng;

private:
    // Read from the parameters themselves: a stage card sets them from the
    // audio thread without telling listeners, which the tree's own copies of
    // the values would only hear later.
    juce::AudioParameterFloat* parameterObjects[numParameters] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelProcessor)
};
} // namespace brvl_kestrel
