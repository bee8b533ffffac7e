#pragma once

// The audio processor of Wavelorn: both voice engines and everything around
// them - the host parameters, the note layers, the master gain, the user's
// waves, the last preset or bank import - behind one juce::AudioProcessor
// that a hosted card owns. Each block is rendered by exactly one engine,
// chosen by "EngineMode".
//
// Threads: construction, the 50 ms timer, the import and the wave loaders on
// the message thread; the state calls on the card's state thread;
// processBlock on the audio thread, where nothing allocates or locks. What
// crosses over does so through the host parameters, atomics and the engines'
// own hand-overs.

#include "engine/OfflineReadiness.h"
#include "hosted/wavelorn/engine/WavelornEngine.h"
#include "hosted/wavelorn/model/NoteLayerManager.h"
#include "hosted/wavelorn/model/SysExImport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>

namespace brvl_wavelorn::wavelorn
{

class WavelornProcessor : public juce::AudioProcessor, public ::brimvale::OfflineReadiness, private juce::Timer
{
    // The engine that rendered the latest block here (or that the latest
    // restored state selects); the host parameters' texts read it, so it
    // comes before them.
    std::atomic<bool> originalInUse { false };
    std::atomic<int> entriesSearchedByLastWaveLoad { 0 };
    // Where the last search ran out of entries; empty when it did not
    // (message thread).
    juce::String waveSearchStoppedIn;
    int waveSearchBound = 0;

public:
    WavelornProcessor();
    ~WavelornProcessor() override;

    // The patch parameters, then "EngineMode" and "MasterVolume". The value
    // texts follow `engineFlag` (the processor's own), else the process-wide one.
    static juce::AudioProcessorValueTreeState::ParameterLayout
        createParameterLayout (const std::atomic<bool>* engineFlag = nullptr);
    static juce::String masterVolumeText (float db);

    //==========================================================================
    const juce::String getName() const override { return "Wavelorn"; }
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
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==========================================================================
    // Message thread.
    void setMasterVolumeDb (float db);
    bool isOriginalEngine() const noexcept;
    int getParameterAsInt (const juce::String& id) const;

    // Preset and bank import: the number of entries listed (0 for none, and
    // then `importMessage` says why in a sentence; it also says so when a
    // folder holds more presets than the listing's bound of a million).
    int importPresetOrBank (const juce::File& fileOrFolder);
    // Makes entry `index` of the last import the current patch. Either kind
    // first releases the notes of both engines; a preset that no longer
    // reads as one changes nothing else.
    void loadImportEntry (int index);

    // A preset of the current patch; false (and the old file kept) when it
    // could not be written.
    bool createPresetJson (const juce::File& target, const juce::String& name);

    // The sampled waves and wavetables of a folder the user chose (the folder
    // and the folders inside it, within bounds): waves installed plus
    // wavetable files assigned.
    int loadSampledWaveforms (const juce::File& folder, int maxEntries = maxWaveSearchEntries);
    // The folder the user picked in the editor: remembered as chosen on this
    // computer, then loaded.
    int loadChosenSampledWaveforms (const juce::File& folder);
    // A state made elsewhere names a folder of someone else's computer: it is
    // searched only when the user picked that folder here (or it is the
    // documents folder's Wavelorn/Waves).
    static bool mayLoadStoredWaveFolder (const juce::File& folder);
    static juce::File getDefaultWaveFolder();
    // Folder entries the last search listed; never more than
    // maxWaveSearchEntries (a bound no folder of waves comes near).
    static constexpr int maxWaveSearchEntries = 1000000;
    int getEntriesSearchedByLastWaveLoad() const noexcept { return entriesSearchedByLastWaveLoad.load(); }
    // What the user is told when the last search stopped at its bound
    // before it had looked everywhere; empty when it did not.
    juce::String describeWaveSearchCut() const;

    // The file that holds a bank patch's own waveform `name` (only its last
    // path element counts): in a "Waveforms" (or "Wavetables") folder, a
    // "Raziv" folder's one, or loose, beside the last loaded bank, the waves
    // folder or the documents folder's Wavelorn/Waves, or up to a few
    // folders above them. Empty when none holds it.
    juce::String findWaveFile (const juce::String& name, bool isWavetable) const;
    // Finds, reads (a file at most once while the cache keeps it) and
    // installs a bank patch's own waveforms; the names not found or not
    // readable are listed in `missingWaveforms`.
    void loadPatchWaveforms (const SingleRecord& record);
    // Files read for patch waveforms so far.
    int getWaveFilesRead() const noexcept { return waveFilesRead; }
    static constexpr size_t maxCachedWaveFiles = 48;

    // The engine the value texts of the patch parameters follow; returns
    // the one they followed before.
    bool exchangeEngineTextFlag (bool original) noexcept;

    // The patch's own waves, per oscillator, and the trim.
    void setCustomWaves (const std::array<CustomWave, 3>& waves);
    float getTrimDb() const noexcept { return trimDb.load(); }
    void setTrimDb (float db);

    // Blocks until the user waves handed to the table builder are in place.
    void waitForWaveTables();

    // OfflineReadiness: the same wait, before an offline render's first block.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;

    juce::AudioProcessorValueTreeState parameters;
    juce::MidiKeyboardState keyboardState;
    NativeEngine nativeEngine;
    OriginalEngine originalEngine;
    NoteLayerManager noteLayers;

    // The last import.
    std::vector<juce::File> presetFiles;
    std::vector<SingleRecord> bankPrograms;
    juce::StringArray importNames;
    int selectedImport = -1;
    juce::String importMessage;
    // The part of importMessage the user is told besides whether anything
    // was found: a bank that could not be read, a listing cut short, preset
    // files too large to read. Empty when nothing was left out.
    juce::String importLeftOut;
    // File bytes importPresetOrBank read to list its entries (message thread).
    juce::int64 importBytesRead = 0;
    juce::StringArray missingWaveforms;
    juce::String getImportedBankPath() const;
    juce::String getSampledWaveFolder() const;
    void setSampledWaveFolder (const juce::String& folder);

    // Off for the voice half of a split instance (audio thread, under the
    // callback lock): its output goes on to the effects, which apply it.
    bool applyMasterVolume = true;
    // Off for the private instances of the canvas modules: they always play
    // the modelled engine, and the process-wide flag their blocks would
    // write is what texts read that belong to no processor.
    bool writesSharedEngineFlag = true;

    // The engine that rendered the latest block here, or that the latest
    // restored state selects.
    const std::atomic<bool>& engineFlag() const noexcept { return originalInUse; }
    std::uint64_t getStateGeneration() const noexcept { return stateGeneration.load(); }

private:
    void timerCallback() override;
    void applyMasterGain (juce::AudioBuffer<float>& buffer) noexcept;
    float currentGainTarget() const noexcept;
    void touchState() noexcept { ++stateGeneration; }
    juce::MemoryBlock buildState();
    void restoreState (const juce::XmlElement& xml);
    void applyRecord (const SingleRecord& record);
    bool loadPresetEntry (const juce::File& file);
    void releaseNotesOfBothEngines() noexcept;

    std::atomic<float>* engineModeValue = nullptr;
    std::atomic<float>* masterVolumeValue = nullptr;
    struct MasterGain
    {
        float current = 1.0f, target = 1.0f, step = 0.0f;
        int countdown = 0, stepsToTarget = 0;
    } masterGain;
    std::atomic<int> timerEngineMode { 0 };
    int renderedEngine = -1;
    bool engineRendered[2] = {};
    double sampleRate = 44100.0;
    std::atomic<float> trimDb { 0.0f };

    // Samples of the files that bank patches' own waveforms were read from,
    // by path and kind ("|w" single cycle, "|t" wavetable).
    std::map<juce::String, std::vector<float>> waveFileCache;
    int waveFilesRead = 0;

    mutable juce::CriticalSection pathLock;
    juce::String importedBankPath, sampledWaveFolder;

    // Saved states, rebuilt only after something they hold changed: the
    // card asks for them every time the editor looks for changes.
    struct ParameterWatch;
    std::unique_ptr<ParameterWatch> parameterWatch;
    std::atomic<std::uint64_t> stateGeneration { 1 };
    juce::CriticalSection stateLock;
    juce::MemoryBlock cachedState;
    std::uint64_t cachedStateGeneration = 0;
    juce::String cachedStateFiles;
    juce::String cachedSampledWaves, cachedSampledLengths;
    int cachedSampledVersion = -1;
    struct WavetableText
    {
        std::uint64_t key = 0;
        juce::String text;
    };
    std::map<int, WavetableText> cachedWavetables;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WavelornProcessor)
};

// The processor-wide wave text codec: Base64 of a one-channel 24-bit FLAC
// stream. Empty text for no samples; no samples for text that does not
// decode.
juce::String encodeWaveText (const float* samples, int count);
std::vector<float> decodeWaveText (const juce::String& text, int maxSamples);

} // namespace brvl_wavelorn::wavelorn
