#pragma once

// The juce::AudioProcessor of the hosted big-wavetable synthesizer Stormhold:
// its parameters, the current sound and its copies, the voice engine, the
// wavetable bank with its build thread, the loaded sound bundle and what the
// state keeps besides the sound.
//
// Threads.
// - Message thread: construction, destruction, the 50 ms timer, every change
//   of `currentSound`, the bank writers, the state calls, the interface.
// - Audio thread: processBlock (and setEngineTable). It never waits: it
//   takes the sound hand-over and the table hand-over on single attempts at
//   two spin flags, and it never drops the last reference of a table (the
//   tables it replaces wait in a queue that the timer empties).
// - One pool thread builds tables; it takes the bank's spin flag only to copy
//   pointers and numbers.
// - The sound worker (one more thread) unpacks bundles and makes generated
//   sounds; its results are taken on the message thread.
// A new sound reaches the audio thread through `soundVersion` and the timer.

#include "engine/OfflineReadiness.h"
#include "hosted/stormhold/engine/Patch.h"
#include "hosted/stormhold/engine/SoundGenerator.h"
#include "hosted/stormhold/engine/StormholdEngine.h"
#include "hosted/stormhold/engine/Wavetable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace brvl_stormhold
{
// A 32-bit flag taken by compare-and-swap from 0 to 1. `lock` (never on the
// audio thread): one attempt, 20 more at once, then one after each yield of
// the time slice. The audio thread only ever calls `tryLock`.
class SpinFlag
{
public:
    bool tryLock() noexcept
    {
        int expected = 0;
        return flag.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }
    void lock() noexcept;
    void unlock() noexcept { flag.exchange (0, std::memory_order_release); }

private:
    std::atomic<int> flag { 0 };
};

struct SpinFlagGuard
{
    explicit SpinFlagGuard (SpinFlag& f) noexcept : flag (f) { flag.lock(); }
    ~SpinFlagGuard() { flag.unlock(); }
    SpinFlag& flag;
};

// One sound of a loaded bundle.
struct BundleEntry
{
    juce::String name;   // the file name without its last extension
    juce::String folder; // the path inside the archive up to its last "/", empty at the root
    juce::MemoryBlock data;
};

// An archive entry's path as well-formed text, backslashes as "/": JUCE keeps
// the name's bytes as they stand, and its string operations can read past a
// broken UTF-8 sequence.
juce::String zipEntryPath (const juce::ZipFile::ZipEntry& entry);

// Looks an archive entry up by exact name; true when it read at least a byte.
using ZipEntryReader = std::function<bool (const juce::String& name, juce::MemoryBlock& data)>;

struct EmbeddedSample
{
    juce::String name; // "samples/" + file name
    juce::MemoryBlock bytes;
};

using SlotMask = std::array<bool, stormhold::numWavetableSlots>;
SlotMask fullSlotMask();

struct WavetableScan
{
    std::array<std::shared_ptr<const std::vector<float>>, stormhold::numWavetableSlots> frames;
    std::array<juce::String, stormhold::numWavetableSlots> paths;
    std::array<bool, stormhold::numWavetableSlots> found {};
    // A folder's walk ended at its bound of entries, before its end.
    bool stoppedEarly = false;
    // The files found whose samples past `stormhold::maxDecodedSamples` were
    // left out, in the order found.
    juce::StringArray cutFiles;
};

// A copy of one bank slot's description, for the interface and the tests.
struct SlotSummary
{
    int source = 0; // 0 built-in, 1 original file, 2 recipe, 3 user file
    stormhold::WavetableRecipe recipe;
    float divisor = 1.0f;
    int frameCount = 0;
    juce::String fileName, filePath;
    size_t fileDataSize = 0;
    bool built = false;
};

class StormholdProcessor : public juce::AudioProcessor,
                           public juce::Timer,
                           public brimvale::OfflineReadiness,
                           private juce::AudioProcessorParameter::Listener,
                           private juce::AsyncUpdater
{
public:
    StormholdProcessor();
    ~StormholdProcessor() override;

    //==========================================================================
    const juce::String getName() const override { return "Stormhold"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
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
    const juce::String getProgramName (int) override { return juce::String (currentSound.name); }
    void changeProgramName (int, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void timerCallback() override;

    //==========================================================================
    // The sound (message thread unless marked).
    void setSound (const stormhold::Patch& sound);
    void loadInitSound();
    stormhold::Patch captureSound() const;
    void setSoundNameAndFile (const juce::String& path, const juce::String& name);
    // Any thread; the audio thread runs it every block.
    void readParametersIntoSound (stormhold::SoundParams& sound) const noexcept;
    void pushSoundToParameters (const stormhold::Patch& sound);
    void setChoiceParameter (const juce::String& id, int value);
    void setKnobParameter (int index, float value);
    // Audio thread only.
    bool setEngineTable (int oscillator, stormhold::WavetablePtr table) noexcept;
    juce::MemoryBlock createPresetData() { return createStateXml (true); }

    //==========================================================================
    // The wavetable bank.
    stormhold::WavetablePtr getSlotTable (int slot) const;
    stormhold::WavetablePtr getSlotTableOrBuiltin (int slot) const;
    stormhold::WavetablePtr buildSlotTable (int slot);
    // Test hook (the thread that builds): told of each table built for a
    // slot, before it is stored.
    std::function<void (int slot)> onTableBuiltForTests;
    // Test probe: a build or a change of the bank holds it now.
    bool isBankBusyForTests() const;
    int countLoadedWavetables() const;
    void resetSlot (int slot);
    void resetUserWavetables();
    void setSlotRecipe (int slot, const stormhold::WavetableRecipe& recipe);
    SlotSummary getSlotSummary (int slot) const;
    std::vector<float> getSlotFrames (int slot) const;

    // Wavetable files and folders.
    int scanWavetableFolder (const juce::File& folder, WavetableScan& result, const SlotMask& mask) const;
    int reloadWavetables (SlotMask mask);
    int loadWavetableFolder (const juce::File& folder);
    // The folder the user chose in the editor: remembered as chosen on this
    // computer, then loaded.
    int loadChosenWavetableFolder (const juce::File& folder);
    // The last folder load or reload ended a walk at its bound of entries.
    bool folderWalkStoppedEarly() const noexcept { return lastWalkStoppedEarly; }
    // The files of the tables the last reload put into slots that were cut
    // at `stormhold::maxDecodedSamples` (full paths).
    const juce::StringArray& folderFilesCutShort() const noexcept { return lastCutFiles; }
    void loadStartupWavetables (const juce::File& documents);
    int loadWavetableFileForOscillator (int oscillator, const juce::MemoryBlock& bytes, const juce::String& name,
                                        juce::String& error);
    int importWavetableZip (juce::InputStream& stream, juce::String& error);
    bool exportSlotAsWav (int slot, const juce::File& file);

    //==========================================================================
    // Presets and state.
    juce::MemoryBlock createStateXml (bool presetForm);
    bool readPresetData (const juce::MemoryBlock& bytes, bool presetForm, juce::String& error);
    bool applyPresetTree (const juce::ValueTree& root, bool presetForm, const ZipEntryReader& reader, juce::String& error);
    bool loadPresetFromBytes (const juce::MemoryBlock& bytes, const juce::String& name, juce::String& error);

    juce::ValueTree writeTablesBlock (std::vector<EmbeddedSample>& samples);
    void readTablesBlock (const juce::ValueTree& tables, const ZipEntryReader& reader);
    // Tables the last readTablesBlock generated or decoded (message thread):
    // only those of the children that decide a slot, and an entry that holds
    // no table once, whatever the document repeats.
    int getTablesBuiltByLastRead() const noexcept { return tablesBuiltByLastRead; }
    void readLegacyTables (const juce::String& text);

    // `leftOut`, when given, tells whether sounds past a million, or past
    // what one state may decode to, were left out.
    static bool readBundleEntries (const juce::MemoryBlock& bytes, std::vector<BundleEntry>& out,
                                   bool* leftOut = nullptr);
    // The last bundle taken from a zip left sounds of it out (readBundleEntries).
    bool bundleLeftSoundsOut() const noexcept { return lastBundleLeftSoundsOut; }
    void clearBundle();

    //==========================================================================
    // Sounds of the outside synthesizer (".nmsv") and bundles of them. `error`
    // receives a message for the user and is left alone on success.
    // A zip of sounds that is no preset archive.
    static bool isSoundBundle (const juce::MemoryBlock& bytes);
    // Replaces the bundle and loads its first sound that loads; the number of
    // sounds (0 on failure, the old bundle staying). When none of them loads
    // the bundle is kept and `error` says so.
    int loadBundle (const juce::MemoryBlock& zipBytes, const juce::String& name, juce::String& error);
    bool loadBundleSound (int index, juce::String& error);
    bool loadSoundBytes (const juce::MemoryBlock& bytes, const juce::String& name, const juce::String& path,
                         juce::String& error);
    // A file the user opened: a ".nmsv" file as a sound, any other as a
    // preset; sets `presetFile` and remembers its folder as chosen here.
    bool loadSoundFile (const juce::File& file, juce::String& error);
    bool canExportSound() const;
    // `presetFile` lies in a folder the user chose here (a state made
    // elsewhere names someone else's files): only then is it read or listed.
    bool mayReadPresetFile() const;
    // The current sound as ".nmsv" bytes over a template of the user's.
    bool exportNmsvSound (juce::MemoryBlock& out, juce::String& error, const juce::String& name);
    // Stores a sound file of the user's as the export template.
    static bool keepExportTemplate (const juce::MemoryBlock& fileBytes, juce::String& error);

    // The built-in sounds (0..27; others do nothing) and the generator
    // (a type 0..35, or negative for a "Wild" sound, and a genre 0..11).
    void loadFactorySound (int index);
    juce::String generateSound (int type, int genre);
    // Test hook (message thread): told of each table generateSound hands the
    // generator for a slot.
    std::function<void (int slot, const stormhold::WavetablePtr& table)> onGeneratorTableForTests;

    //==========================================================================
    // The same two long jobs on the sound worker, so that the message thread
    // stays free: a bundle's unpacking, rebuilding and first decode, and a
    // generated sound's level pass. The sound that plays stays, and its
    // engine keeps running it, until the worker's result is taken on the
    // message thread, in one step, with the tables the new sound's
    // oscillators play already built. Any other change of the sound made
    // meanwhile wins: the worker's sound is then dropped (a bundle's list is
    // still taken). Message thread.
    using BundleLoaded = std::function<void (int sounds, const juce::String& error)>;
    void loadBundleInBackground (juce::MemoryBlock zipBytes, const juce::String& name, BundleLoaded whenLoaded);
    void generateSoundInBackground (int type, int genre);
    // What the worker is doing for the interface ("" when it is idle): true
    // from the request until its result has been taken.
    juce::String describeSoundWork() const;
    bool isSoundWorkPending() const noexcept { return soundWorkInFlight.load() > 0; }
    // How many worker jobs have finished their part (a published count).
    int getFinishedSoundWork() const noexcept { return soundWorkFinished.load(); }
    // Takes the results the worker left, in order (the async update does it).
    void applyFinishedSoundWork();
    // Queues `job` on the sound worker behind the work already there.
    void runOnSoundWorker (std::function<void()> job);

    // The interface changed a field of `currentSound` that is no parameter:
    // the engine takes the sound again.
    void soundEdited() noexcept { soundChanged(); }

    //==========================================================================
    // Waits (message thread) until no table build is queued or running.
    bool waitForTableBuilds (int timeoutMs);

    // OfflineReadiness: the present sound and the tables its oscillators
    // want are handed to the engine (as the timer would), the tables built
    // first. Any thread but the audio thread.
    juce::String waitUntilReadyForOfflineRender (Clock::time_point giveUpAt) override;
    stormhold::StormholdEngine& getEngine() noexcept { return engine; }
    int getEngineTableSlot (int oscillator) const;

    //==========================================================================
    juce::AudioProcessorValueTreeState parameters;
    stormhold::Patch currentSound;
    std::uint32_t uiMetal = 0xffb8bdc8u;
    std::uint32_t uiGlow = 0xff3fe0f5u;
    int genType = 35;
    int genGenre = 0;
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<int> activeVoiceCount { 0 };
    std::array<std::atomic<float>, 4> envOutputs {};
    std::array<std::atomic<float>, 4> modulatorOutputs {};
    std::array<std::atomic<float>, 3> displayPositions {};

    // Written by the canvas stage modules under the callback lock, just before
    // they call processBlock.
    int renderMode = 0; // 0 whole instrument, 1 voice stage, 2 effects stage
    std::array<float, 64> bypassLeft {}, bypassRight {};
    std::array<float, 8> fxModulation {};
    double fallbackBpm = 0.0;

    std::atomic<int> soundVersion { 0 };
    juce::MemoryBlock importedSoundBytes;
    bool fromImport = false;
    std::vector<BundleEntry> bundleEntries;
    juce::MemoryBlock bundleBytes;
    juce::String bundleName;
    int bundleIndex = -1;
    int factoryIndex = -1;
    juce::String wavetableFolder;
    juce::String presetFile;

private:
    int tablesBuiltByLastRead = 0;
    bool lastWalkStoppedEarly = false;
    juce::StringArray lastCutFiles;
    bool lastBundleLeftSoundsOut = false;

    struct Slot
    {
        std::shared_ptr<const std::vector<float>> samples; // null: the built-in frames
        int source = 0;
        float divisor = 1.0f;
        stormhold::WavetableRecipe recipe;
        juce::String fileName;
        juce::MemoryBlock fileData;
        juce::String filePath;
        stormhold::WavetablePtr table;
    };

    class BuildJob;
    // What a saved state is built from. The table files a save reads from
    // disk count by path, size and modification time: a file rewritten on
    // disk is a change of the state too.
    struct StateKey
    {
        std::uint64_t changes = 0;
        std::uint32_t metal = 0, glow = 0;
        int type = 0, genre = 0;
        juce::String tableFiles;
        bool operator== (const StateKey& o) const noexcept
        {
            return changes == o.changes && metal == o.metal && glow == o.glow && type == o.type && genre == o.genre
                   && tableFiles == o.tableFiles;
        }
    };
    // Path, size and modification time of every slot's table file that a
    // save reads from disk (a slot that keeps no bytes of its own).
    juce::String tableFilesReadBySave() const;

    void parameterValueChanged (int, float) override { markStateChanged(); }
    void parameterGestureChanged (int, bool) override {}
    void markStateChanged() noexcept { stateChanges.fetch_add (1, std::memory_order_relaxed); }
    void replaceCurrentSound (const stormhold::Patch& sound);
    void soundChanged() noexcept;
    bool loadSoundBytesWithin (const juce::MemoryBlock& bytes, const juce::String& name, const juce::String& path,
                               juce::String& error, std::int64_t* decodeBudget);

    // A bundle unpacked and rebuilt with its first sound that decodes (any thread).
    struct PreparedBundle
    {
        bool hasSounds = false;
        bool leftOut = false;
        std::vector<BundleEntry> entries;
        juce::MemoryBlock bytes;
        int firstSound = -1;
        stormhold::Patch sound;
    };
    static PreparedBundle prepareBundle (const juce::MemoryBlock& zipBytes);
    int takeBundle (PreparedBundle prepared, const juce::String& name, bool takeSound, juce::String& error);
    void takeImportedSound (const stormhold::Patch& sound, const juce::MemoryBlock& bytes, const juce::String& path);
    stormhold::Patch makeGeneratedSound (int type, int genre, std::uint32_t seed, float rate,
                                         const stormhold::TableProvider& tables) const;
    void takeGeneratedSound (const stormhold::Patch& sound, int type, int genre);
    static std::uint32_t newGeneratorSeed();
    float generatorRate() const;
    int slotSource (int slot) const;
    void handleAsyncUpdate() override { applyFinishedSoundWork(); }
    void finishSoundJob (std::function<void()> apply);

    // What a writer puts into a slot.
    struct SlotContent
    {
        std::shared_ptr<const std::vector<float>> samples;
        int source = 0;
        float divisor = 1.0f;
        stormhold::WavetableRecipe recipe;
        juce::MemoryBlock fileData;
        juce::String fileName, filePath;
    };

    // Under tableMutex and tableLock.
    void setSlotLocked (int slot, SlotContent content);
    void resetSlotLocked (int slot) { setSlotLocked (slot, {}); }
    void clearHandOversLocked() noexcept;
    void changeSlotLocked (int slot) noexcept;

    void requestTable (int oscillator, int wanted);
    void handOverTables() noexcept;
    void applyMidi (const juce::uint8* data, int numBytes) noexcept;
    void writeOutput (juce::AudioBuffer<float>& buffer, int start, int count, float& peak) noexcept;
    void updateDisplay() noexcept;
    void ensureDelayLinesIfUsed();
    void resetNonFiniteParameters();
    float rawParameter (int namedIndex) const noexcept;
    // A named parameter's raw value as the integer it stands for; `fallback` when not finite.
    int rawInteger (int namedIndex, int fallback) const noexcept;

    stormhold::StormholdEngine engine;
    stormhold::SoundParams audioSound;
    SpinFlag pendingSoundLock;
    stormhold::SoundParams pendingSound;
    bool pendingSoundReady = false;
    int handedVersion = -1;

    std::array<std::atomic<float>*, stormhold::numKnobs> knobValues {};
    std::array<std::atomic<float>*, 49> namedValues {};

    std::array<Slot, stormhold::numWavetableSlots> slots;
    mutable std::mutex tableMutex;
    std::array<std::atomic<std::uint8_t>, stormhold::numWavetableSlots> tableLoading {};
    std::array<stormhold::WavetablePtr, 3> pendingTables;
    std::array<int, 3> pendingTableSlot { -1, -1, -1 };
    std::array<int, 3> engineTableSlot { -1, -1, -1 };
    std::array<int, 3> engineHeldSlot { -1, -1, -1 }; // the slot of each oscillator's table (audio thread)
    mutable SpinFlag tableLock;
    juce::AbstractFifo retiredFifo { 16 };
    std::array<stormhold::WavetablePtr, 16> retiredTables;

    std::recursive_mutex timerWork; // the timer's work, prepareToPlay and changes of the sound's numbers
    std::atomic<std::uint64_t> stateChanges { 1 };
    StateKey cachedStateKey;
    juce::MemoryBlock cachedState;

    double sampleRate = 44100.0;
    std::vector<float> renderLeft, renderRight, bypassBufLeft, bypassBufRight;
    std::atomic<bool> cancelBuilds { false };
    juce::ThreadPool pool { 1 };

    // Moves with every replacement of the sound; a worker's sound is taken
    // only while it still has the value its request gave it.
    std::atomic<std::uint64_t> soundTicket { 0 };
    std::atomic<int> soundWorkInFlight { 0 }, soundWorkFinished { 0 };
    mutable std::mutex soundWorkMutex; // never on the audio thread
    std::vector<std::function<void()>> finishedSoundWork;
    juce::StringArray soundWorkTexts;  // message thread: one per request in flight
    juce::ThreadPool soundWorker { 1 }; // last: its jobs end before the members go

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StormholdProcessor)
};
} // namespace brvl_stormhold
