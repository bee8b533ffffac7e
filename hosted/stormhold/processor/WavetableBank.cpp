// The processor's wavetable bank: slot data, table builds and their hand-over
// to the timer, and the operations that fill slots from files, folders, zips
// and recipes.

#include "hosted/stormhold/processor/StormholdProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/stormhold/engine/WavetableFiles.h"
#include "hosted/stormhold/engine/WavetableGenerator.h"


namespace brvl_stormhold
{
using namespace stormhold;

namespace
{
// The unsigned cast lets one comparison reject both ends of the range: -1 turns into a huge
// unsigned number and fails like any slot past the end.
bool isSlot (int slot) noexcept { return (unsigned) slot < (unsigned) numWavetableSlots; }

// The frames become const once shared, so a reader can take the pointer under tableLock and go on
// reading after letting go. New content replaces the pointer and leaves the old samples as they
// were.
std::shared_ptr<const std::vector<float>> sharedFrames (std::vector<float> frames)
{
    return std::make_shared<const std::vector<float>> (std::move (frames));
}
} // namespace

// One table build on the pool thread; it gives up when the processor goes.
class StormholdProcessor::BuildJob : public juce::ThreadPoolJob
{
public:
    BuildJob (StormholdProcessor& p, int osc, int s) : juce::ThreadPoolJob ("lambda"), owner (p), oscillator (osc), slot (s) {}

    // Runs the slow build without tableLock, then takes the lock only to leave the result in the
    // oscillator's pending entry.
    JobStatus runJob() override
    {
        auto table = owner.buildSlotTable (slot);
        // Cleared whether or not the build gave a table; otherwise a cancelled build would leave
        // the flag at 1 and requestTable would never queue this slot again.
        owner.tableLoading[(size_t) slot].store (0);
        if (table != nullptr && ! shouldExit())
        {
            SpinFlagGuard guard (owner.tableLock);
            // Once buildSlotTable returns, the slot can be refilled before this lock is taken. Its
            // table is then null or another one, and handing over the old table would bring back
            // sound that has just been replaced.
            if (owner.slots[(size_t) slot].table == table)
            {
                owner.pendingTables[(size_t) oscillator] = table;
                owner.pendingTableSlot[(size_t) oscillator] = slot;
            }
        }
        return jobHasFinished;
    }

private:
    StormholdProcessor& owner;
    int oscillator, slot;
};

//==============================================================================
void StormholdProcessor::changeSlotLocked (int slot) noexcept
{
    auto& s = slots[(size_t) slot];
    // Without its table the slot counts as unbuilt, so the next request builds from the new
    // contents. It also makes a BuildJob that finished with the old contents fail its comparison.
    s.table = nullptr;
    markStateChanged();
}

// Callers here hold tableMutex and then tableLock, and have already made sure that the slot is in
// range. Each field is overwritten, so no path, bytes or recipe of the former contents survives.
// Source 1 marks a file with a known table name, 2 a recipe and 3 some other file.
void StormholdProcessor::setSlotLocked (int slot, SlotContent content)
{
    auto& s = slots[(size_t) slot];
    s.samples = std::move (content.samples);
    s.source = content.source;
    s.divisor = content.divisor;
    s.recipe = content.recipe;
    s.fileData = std::move (content.fileData);
    s.fileName = content.fileName;
    s.filePath = content.filePath;
    changeSlotLocked (slot);
}

// Makes the three oscillators ask again after a change of the bank. If slot 5 is refilled while an
// oscillator plays it, the wanted number is still 5; without the -1, which matches no slot,
// requestTable would take the new table as already delivered.
void StormholdProcessor::clearHandOversLocked() noexcept
{
    for (int i = 0; i < 3; ++i)
    {
        engineTableSlot[(size_t) i] = -1;
        pendingTables[(size_t) i] = nullptr;
    }
}

// Never starts a build: null means that the slot number is out of range or that its table is not
// built yet.
WavetablePtr StormholdProcessor::getSlotTable (int slot) const
{
    if (! isSlot (slot))
        return {};
    SpinFlagGuard guard (tableLock);
    return slots[(size_t) slot].table;
}

WavetablePtr StormholdProcessor::getSlotTableOrBuiltin (int slot) const
{
    if (! isSlot (slot))
        return {};
    if (auto table = getSlotTable (slot))
        return table;
    return makeBuiltinWavetable (slot);
}

// Gives the slot's table, building it first if need be, and null when the build was cancelled or
// failed. It can take long, and it locks tableMutex itself, so a caller must hold neither lock.
WavetablePtr StormholdProcessor::buildSlotTable (int slot)
{
    // Out-of-range numbers are pulled to the nearest slot rather than refused, so -3 builds slot
    // 0.
    slot = std::clamp (slot, 0, numWavetableSlots - 1);
    // Held for the whole build: builds are serialised with each other and
    // with every change of the bank, so no writer changes the slot under it.
    // Only the message thread and the worker threads take this mutex; the
    // audio thread makes single tries at tableLock and never waits.
    const std::lock_guard<std::mutex> writer (tableMutex);
    std::shared_ptr<const std::vector<float>> samples;
    int source = 0;
    {
        SpinFlagGuard guard (tableLock);
        const auto& s = slots[(size_t) slot];
        // A caller that waited at tableMutex while another thread built this slot leaves here with
        // the finished table.
        if (s.table != nullptr)
            return s.table;
        // Sharing the pointer keeps the samples alive for the build after tableLock is released.
        samples = s.samples;
        source = s.source;
    }
    std::vector<float> builtinFrames;
    const bool builtin = samples == nullptr || samples->empty();
    if (builtin)
    {
        // Built-in frames hold one cycle each, so the source is set to 0 to get a cycle count of 1
        // below, whatever the slot said.
        builtinFrames = generateWavetable (slot);
        source = 0;
    }
    float divisor = 1.0f;
    {
        // The slot is read in two short locked steps, yet both see the same contents, because
        // tableMutex is held throughout.
        SpinFlagGuard guard (tableLock);
        divisor = slots[(size_t) slot].divisor;
    }

    // Built outside tableLock: the audio thread's tries at it never meet a build.
    const auto& name = wavetableNames()[(size_t) slot];
    // Known files take their cycle count from the name table, recipes from the slot. A recipe
    // stored with divisor 16 is built with 16 cycles; one with a divisor of 0 or less, and a
    // source 3 file, with 1.
    const float cycles = source == 1 ? name.divisor : (source == 2 && divisor > 0.0f ? divisor : 1.0f);
    auto built = makeWavetable (name.shortName, builtin ? builtinFrames : *samples, cycles, &cancelBuilds);
    // A stored source too short for one frame plays the built-in table
    // rather than asking for a build on every tick.
    if (built == nullptr && ! builtin && ! cancelBuilds.load())
        built = makeWavetable (name.shortName, generateWavetable (slot), 1.0f, &cancelBuilds);
    // The slot stays without a table, so a later request may try again.
    if (built == nullptr)
        return {};
    // The hook runs with tableMutex held and before the table is visible in the slot. It can hold
    // a build open for a test, but must not call anything on this thread that locks tableMutex.
    if (onTableBuiltForTests)
        onTableBuiltForTests (slot);

    // A built table stays until its slot is replaced, for every later sound
    // and oscillator.
    SpinFlagGuard guard (tableLock);
    slots[(size_t) slot].table = built;
    return built;
}

// Tries the cheap answers first: the engine has the slot, its table is already pending, or it is
// built and only needs handing over. A job is queued only when none of these holds.
void StormholdProcessor::requestTable (int oscillator, int wanted)
{
    if (! isSlot (wanted))
        return;
    {
        SpinFlagGuard guard (tableLock);
        const auto& s = slots[(size_t) wanted];
        if (wanted == engineTableSlot[(size_t) oscillator])
            return;
        if (pendingTables[(size_t) oscillator] != nullptr && pendingTableSlot[(size_t) oscillator] == wanted)
            return;
        if (s.table != nullptr)
        {
            pendingTables[(size_t) oscillator] = s.table;
            pendingTableSlot[(size_t) oscillator] = wanted;
            return;
        }
    }
    // The exchange lets one job per slot through. If oscillators 0 and 2 both want unbuilt slot 7,
    // the first sees 0 and queues a job for itself; the second sees 1, queues nothing, and gets
    // the table from the slot when it asks again after the build. The pool deletes the job, as the
    // true asks.
    if (tableLoading[(size_t) wanted].exchange (1) == 0)
        pool.addJob (new BuildJob (*this, oscillator, wanted), true);
}

// Only tries the mutex, so it returns at once during a build. Ask from a thread that does not hold
// tableMutex itself.
bool StormholdProcessor::isBankBusyForTests() const
{
    if (! tableMutex.try_lock())
        return true;
    tableMutex.unlock();
    return false;
}

// True says only that the pool has run empty, not that a table was built or handed over.
bool StormholdProcessor::waitForTableBuilds (int timeoutMs)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (pool.getNumJobs() > 0)
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

juce::String StormholdProcessor::waitUntilReadyForOfflineRender (Clock::time_point giveUpAt)
{
    // The timer's work requests the tables the oscillators want; once they
    // are built, its next round hands them over.
    timerCallback();
    // The time is checked only while jobs remain, so an empty pool counts as ready even after
    // giveUpAt.
    while (pool.getNumJobs() > 0)
    {
        if (Clock::now() > giveUpAt)
            return "its wavetables were not built";
        juce::Thread::sleep (1);
    }
    timerCallback();
    return {};
}

// Counts source 1 alone; recipes and files with unknown names are left out.
int StormholdProcessor::countLoadedWavetables() const
{
    SpinFlagGuard guard (tableLock);
    int n = 0;
    for (const auto& s : slots)
        n += s.source == 1 ? 1 : 0;
    return n;
}

// All fields are read under one lock, so they describe the same contents. An invalid slot gives a
// default summary.
SlotSummary StormholdProcessor::getSlotSummary (int slot) const
{
    SlotSummary summary;
    if (! isSlot (slot))
        return summary;
    SpinFlagGuard guard (tableLock);
    const auto& s = slots[(size_t) slot];
    summary.source = s.source;
    summary.recipe = s.recipe;
    summary.divisor = s.divisor;
    // Whole frames only: the division drops an incomplete last frame, and a slot without samples
    // of its own reports 0.
    summary.frameCount = s.samples != nullptr ? (int) (s.samples->size() / (size_t) frameLength) : 0;
    summary.fileName = s.fileName;
    summary.filePath = s.filePath;
    summary.fileDataSize = s.fileData.getSize();
    summary.built = s.table != nullptr;
    return summary;
}

// Returns a copy the caller may change. Only the pointer is fetched under tableLock; copying or
// generating the frames happens after it is released.
std::vector<float> StormholdProcessor::getSlotFrames (int slot) const
{
    if (! isSlot (slot))
        return {};
    std::shared_ptr<const std::vector<float>> samples;
    {
        SpinFlagGuard guard (tableLock);
        samples = slots[(size_t) slot].samples;
    }
    return samples != nullptr ? *samples : generateWavetable (slot);
}

void StormholdProcessor::resetSlot (int slot)
{
    if (! isSlot (slot))
        return;
    {
        // This scope must end before reloadWavetables is called, since that takes the same two
        // locks and neither may be taken twice by one thread. The reset comes first because a
        // reload passes over slots whose source is 2 or more.
        const std::lock_guard<std::mutex> writer (tableMutex);
        SpinFlagGuard guard (tableLock);
        resetSlotLocked (slot);
        clearHandOversLocked();
    }
    SlotMask mask {};
    mask[(size_t) slot] = true;
    reloadWavetables (mask);
}

// Clears recipes and files with unknown names, then looks in the folders for just those slots.
// Source 1 slots keep their contents, and with nothing to clear no hand-over is disturbed.
void StormholdProcessor::resetUserWavetables()
{
    SlotMask mask {};
    bool any = false;
    {
        const std::lock_guard<std::mutex> writer (tableMutex);
        SpinFlagGuard guard (tableLock);
        for (int i = 0; i < numWavetableSlots; ++i)
            if (slots[(size_t) i].source >= 2)
            {
                resetSlotLocked (i);
                mask[(size_t) i] = any = true;
            }
        if (any)
            clearHandOversLocked();
    }
    if (any)
        reloadWavetables (mask);
}

void StormholdProcessor::setSlotRecipe (int slot, const WavetableRecipe& recipe)
{
    if (! isSlot (slot))
        return;
    // The frames are generated from the same cleaned recipe that is stored, and before either lock
    // is taken, so table builds and the audio thread are not held up by it.
    const auto stored = sanitisedRecipe (recipe);
    auto frames = sharedFrames (generateRecipeWavetable (stored));
    const std::lock_guard<std::mutex> writer (tableMutex);
    SpinFlagGuard guard (tableLock);
    setSlotLocked (slot, { std::move (frames), 2, recipe.kind == 11 ? 16.0f : 1.0f, stored, {}, {}, {} });
    clearHandOversLocked();
}

//==============================================================================
int StormholdProcessor::scanWavetableFolder (const juce::File& folder, WavetableScan& result, const SlotMask& mask) const
{
    if (! folder.isDirectory())
        return 0;
    int count = 0;
    const auto listing = listWavetableFolderFiles (folder);
    // Kept across calls that share a result, so a complete second walk does not hide that the
    // first stopped early.
    result.stoppedEarly = result.stoppedEarly || listing.stoppedEarly;
    for (const auto& file : listing.files)
    {
        const int i = findWavetableIndex (file.getFileName());
        // The first usable file for a slot wins, also across folders scanned into the same result.
        if (i < 0 || result.found[(size_t) i] || ! mask[(size_t) i])
            continue;
        bool cut = false;
        auto frames = decodeFolderFile (file, &cut);
        // A file that fails to decode does not mark its slot as found, so a later file for the
        // same slot can still fill it.
        if (frames == nullptr || frames->empty())
            continue;
        if (cut)
            result.cutFiles.add (file.getFullPathName());
        result.frames[(size_t) i] = std::move (frames);
        result.paths[(size_t) i] = file.getFullPathName();
        result.found[(size_t) i] = true;
        ++count;
    }
    return count;
}

// Fills the masked slots from the chosen folder and the default one. The mask is a copy, from
// which slots holding recipes or files with unknown names are struck out so that a reload never
// overwrites them.
int StormholdProcessor::reloadWavetables (SlotMask mask)
{
    {
        SpinFlagGuard guard (tableLock);
        for (int i = 0; i < numWavetableSlots; ++i)
            if (slots[(size_t) i].source >= 2)
                mask[(size_t) i] = false;
    }
    if (std::none_of (mask.begin(), mask.end(), [] (bool b) { return b; }))
        return 0;

    WavetableScan result;
    int sum = 0;
    // Scanned before the default folder, so its files win where both have one for the same slot.
    if (juce::File::isAbsolutePath (wavetableFolder))
        sum += scanWavetableFolder (juce::File (wavetableFolder), result, mask);
    sum += scanWavetableFolder (getDefaultWavetableFolder(), result, mask);
    lastWalkStoppedEarly = result.stoppedEarly;
    lastCutFiles = result.cutFiles;
    // With no file found, the slots, built tables and hand-overs stay as they are.
    if (sum == 0)
        return 0;

    // Locked only now, because reading and decoding files is slow. A slot may have received a
    // recipe meanwhile, which is why the source is tested again below.
    const std::lock_guard<std::mutex> writer (tableMutex);
    SpinFlagGuard guard (tableLock);
    for (int i = 0; i < numWavetableSlots; ++i)
    {
        if (result.found[(size_t) i] && slots[(size_t) i].source < 2)
            setSlotLocked (i, { result.frames[(size_t) i], 1, 1.0f, {}, {}, {}, result.paths[(size_t) i] });
    }
    clearHandOversLocked();
    return sum;
}

int StormholdProcessor::loadWavetableFolder (const juce::File& folder)
{
    if (! isScannableWavetableFolder (folder))
        return 0;
    // A trial scan: a folder without a single usable table must not replace the remembered one.
    WavetableScan probe;
    const int found = scanWavetableFolder (folder, probe, fullSlotMask());
    lastWalkStoppedEarly = probe.stoppedEarly;
    if (found == 0)
        return 0;

    const juce::String previous = wavetableFolder;
    wavetableFolder = folder.getFullPathName();
    markStateChanged();
    // Slots filled from the former folder are reset, or tables the new folder lacks would go on
    // playing from the old one.
    if (juce::File::isAbsolutePath (previous) && juce::File (previous) != folder)
    {
        const juce::File old (previous);
        const std::lock_guard<std::mutex> writer (tableMutex);
        SpinFlagGuard guard (tableLock);
        for (int i = 0; i < numWavetableSlots; ++i)
        {
            const auto& s = slots[(size_t) i];
            if (s.source == 1 && s.filePath.isNotEmpty() && juce::File (s.filePath).isAChildOf (old))
                resetSlotLocked (i);
        }
    }
    // The count covers the default folder too: three tables here and two others there give 5, if
    // none of those slots holds a recipe or a file with an unknown name.
    return reloadWavetables (fullSlotMask());
}

int StormholdProcessor::loadChosenWavetableFolder (const juce::File& folder)
{
    // Remembered even if the folder turns out to hold no usable wavetable.
    if (folder.isDirectory())
        rememberChosenFolder (folder);
    return loadWavetableFolder (folder);
}

void StormholdProcessor::loadStartupWavetables (const juce::File& documents)
{
    // Stops at the first candidate that really loads something; a folder that exists but yields
    // nothing passes the turn to the next.
    for (const auto& candidate : getStartupWavetableFolders (documents))
        if (candidate.isDirectory() && loadWavetableFolder (candidate) > 0)
            return;
    reloadWavetables (fullSlotMask());
}

// Returns the slot that was filled, or -1. Decoding and writing the file are finished before the
// bank is locked.
int StormholdProcessor::loadWavetableFileForOscillator (int oscillator, const juce::MemoryBlock& bytes, const juce::String& name,
                                                        juce::String& error)
{
    if (oscillator < 0 || oscillator > 2)
        return -1;
    std::vector<float> decoded;
    // Oversized files are not decoded, so they end in the same error as unreadable ones.
    if ((juce::int64) bytes.getSize() <= maxTableFileBytes)
        decoded = decodeWavetableFrames (bytes.getData(), bytes.getSize());
    if (decoded.empty())
    {
        error = "This file could not be read as a wavetable (WAV, FLAC, AIFF or Ogg).";
        return -1;
    }
    auto frames = sharedFrames (std::move (decoded));
    // Keeps what follows the last slash, or the whole name if there is none: "a/b/x.wav" becomes
    // "x.wav".
    const auto baseName = name.fromLastOccurrenceOf ("/", false, false);
    const int known = findWavetableIndex (baseName);

    SlotContent content { std::move (frames), known < 0 ? 3 : 1, 1.0f, {}, bytes, baseName, {} };
    int slot = known;
    if (known < 0)
    {
        // An unknown name has no slot of its own, so the file goes into the one rawInteger gives
        // for this oscillator.
        slot = std::clamp (rawInteger (oscillator, 2), 0, numWavetableSlots - 1);
    }
    else
    {
        // A known table is kept in the default folder; only when it cannot be
        // written there does the slot keep its bytes.
        const auto folder = getDefaultWavetableFolder();
        if (folder.createDirectory())
        {
            const auto target = folder.getChildFile (juce::File::createLegalFileName (baseName));
            // An empty answer means the write succeeded. The path then replaces the bytes and the
            // name, so the slot refers to the file instead of carrying it.
            if (writeFileBytes (juce::URL (target), bytes.getData(), bytes.getSize()).isEmpty())
            {
                content.filePath = target.getFullPathName();
                content.fileData.reset();
                content.fileName.clear();
            }
        }
    }
    {
        const std::lock_guard<std::mutex> writer (tableMutex);
        SpinFlagGuard guard (tableLock);
        setSlotLocked (slot, std::move (content));
        clearHandOversLocked();
    }
    // Comes after the slot is filled, so a request caused by the new choice meets the new samples.
    // Parameter names count from 1: oscillator 0 sets "wt1".
    setChoiceParameter ("wt" + juce::String (oscillator + 1), slot);
    return slot;
}

// Copies the zip's usable tables into the default folder and lets a reload fill the slots from
// there. The result is the number of files written, not of slots changed.
int StormholdProcessor::importWavetableZip (juce::InputStream& stream, juce::String& error)
{
    juce::ZipFile zip (stream);
    if (zip.getNumEntries() == 0)
    {
        error = "This is not a zip file.";
        return 0;
    }
    const auto folder = getDefaultWavetableFolder();
    if (! folder.createDirectory())
    {
        error = "Stormhold's wavetable folder could not be made.";
        return 0;
    }

    int found = 0, written = 0;
    juce::int64 budget = getPatchLimits().maxTotalEntryBytes;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto* entry = zip.getEntry (i);
        // Subfolders inside the zip are flattened; only the last part of the path names the file.
        const auto name = zipEntryPath (*entry).fromLastOccurrenceOf ("/", false, false);
        if (! hasWavetableAudioExtension (name) || name.startsWithChar ('.') || findWavetableIndex (name) < 0)
            continue;
        if (entry->uncompressedSize > maxTableFileBytes)
            continue;
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        // The size in the zip's directory is only a first filter. The read itself is bounded by
        // the file limit or what is left of the total, whichever is smaller.
        if (in == nullptr || ! readStreamBounded (*in, bytes, std::min (maxTableFileBytes, budget)))
            continue;
        // Charged before decoding, so entries that turn out to be unusable also use up the total.
        budget -= (juce::int64) bytes.getSize();
        if (decodeWavetableFrames (bytes.getData(), bytes.getSize()).empty())
            continue;
        ++found;
        const auto target = folder.getChildFile (juce::File::createLegalFileName (name));
        if (writeFileBytes (juce::URL (target), bytes.getData(), bytes.getSize()).isEmpty())
            ++written;
    }
    if (found > 0)
    {
        // The chosen folder still goes first, so a file there keeps its slot even if the zip
        // brought one of the same name.
        reloadWavetables (fullSlotMask());
        return written;
    }
    error = "No wavetables with known names were found in this zip.";
    return 0;
}

// Writes the slot's source frames, not the table built from them; a slot without samples exports
// its built-in frames.
bool StormholdProcessor::exportSlotAsWav (int slot, const juce::File& file)
{
    if (! isSlot (slot))
        return false;
    const auto frames = getSlotFrames (slot);
    const auto image = encodeFramesAsWav32 (frames);
    return writeFileBytes (juce::URL (file), image.getData(), image.getSize()).isEmpty();
}
} // namespace brvl_stormhold
