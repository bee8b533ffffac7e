// The processor's sounds of the outside synthesizer: single ".nmsv" files,
// zips of them (the bundle), the export over a template, and the built-in
// and generated sounds that also replace the current sound.

#include "hosted/stormhold/processor/StormholdProcessor.h"

#include "engine/FileBytes.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/engine/NmsvFormat.h"
#include "hosted/stormhold/engine/SoundGenerator.h"
#include "hosted/stormhold/engine/WavetableFiles.h"

namespace brvl_stormhold
{
using namespace stormhold;

namespace
{
// Against hostile sizes only: any sound or preset file a program writes.
constexpr juce::int64 maxSoundFileBytes = (juce::int64) 1 << 30;
// What the sounds of one bundle may decode together while the first one that
// loads is looked for: thousands of real sounds, and a bounded wait for a zip
// of crafted ones.
constexpr std::int64_t bundleDecodeBudget = (std::int64_t) 256 << 20;

// Copies the block, so the result does not depend on its lifetime. An empty block gives an empty
// vector, since both iterators are then the same pointer.
nmsv::Bytes toBytes (const juce::MemoryBlock& block)
{
    const auto* p = static_cast<const std::uint8_t*> (block.getData());
    return nmsv::Bytes (p, p + block.getSize());
}

// One fixed stamp for the entries that rebuildBundle writes, so the clock never changes the bytes
// of a rebuilt zip. JUCE counts months from 0, so the second argument means January.
juce::Time entryTime() { return juce::Time (2026, 0, 1, 0, 0, 0, 0, true); }

juce::MemoryBlock rebuildBundle (const std::vector<BundleEntry>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& e : entries)
    {
        // An entry in folder "Bass" with name "Sub" becomes "Bass/Sub.nmsv", while one without a
        // folder becomes "Sub.nmsv" with no leading slash.
        const auto path = (e.folder.isEmpty() ? juce::String() : e.folder + "/") + e.name + ".nmsv";
        // The builder owns the stream and reads it in writeToStream. The true gives the stream its
        // own copy of the data, and 6 is the compression level.
        builder.addEntry (new juce::MemoryInputStream (e.data, true), 6, path, entryTime());
    }
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// The bytes of a file of the user's, or nothing.
juce::MemoryBlock readSmallFile (const juce::File& file)
{
    juce::MemoryBlock bytes;
    // readRegularFile reports a failure as a non-empty text. The reset then drops whatever was
    // read, so callers need one test: size 0 means there is nothing to use.
    if (file == juce::File() || readRegularFile (file, bytes, maxSoundFileBytes).isNotEmpty())
        bytes.reset();
    return bytes;
}
} // namespace

bool StormholdProcessor::isSoundBundle (const juce::MemoryBlock& bytes)
{
    // The size is tested first because memcmp reads four bytes. A zip without entries starts with
    // another signature and is turned away here.
    if (bytes.getSize() < 4 || std::memcmp (bytes.getData(), "PK\x03\x04", 4) != 0)
        return false;
    // The stream reads the caller's block without copying it, which is enough because the zip does
    // not outlive this call.
    juce::MemoryInputStream stream (bytes, false);
    juce::ZipFile zip (stream);
    bool sound = false;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zipEntryPath (*zip.getEntry (i));
        if (name == "stormhold.xml")
            return false;
        // The loop goes on after the first sound is found, because a later "stormhold.xml" still
        // turns the answer to false, whatever the order of the entries.
        sound = sound || name.endsWithIgnoreCase (".nmsv");
    }
    return sound;
}

// Works on its argument and locals and touches no state of the processor, so
// loadBundleInBackground can run it on the worker. takeBundle later moves the result into the
// members.
StormholdProcessor::PreparedBundle StormholdProcessor::prepareBundle (const juce::MemoryBlock& zipBytes)
{
    PreparedBundle prepared;
    if (! readBundleEntries (zipBytes, prepared.entries, &prepared.leftOut))
        return prepared;
    prepared.hasSounds = true;
    prepared.bytes = rebuildBundle (prepared.entries);

    std::int64_t budget = bundleDecodeBudget;
    // One budget is handed to try after try, so the tries share it. If entries 0 and 1 fail and
    // entry 2 reads, firstSound becomes 2 and the rest are not decoded. When the budget runs out
    // first, the entries are still returned, just without a first sound.
    for (size_t i = 0; i < prepared.entries.size() && budget > 0; ++i)
    {
        std::string reason;
        if (nmsv::readNmsvSound (toBytes (prepared.entries[i].data), prepared.sound, &reason, &budget))
        {
            prepared.sound.name = prepared.entries[i].name.toStdString();
            prepared.firstSound = (int) i;
            break;
        }
    }
    return prepared;
}

// Returns the number of entries in the bundle, not the number that can be read as sounds; 0 comes
// with a text in error. With takeSound false the bundle is replaced but the current sound stays.
int StormholdProcessor::takeBundle (PreparedBundle prepared, const juce::String& name, bool takeSound,
                                    juce::String& error)
{
    // Tested before any member is written, so a zip without sounds leaves the previous bundle in
    // place.
    if (! prepared.hasSounds)
    {
        error = "There are no .nmsv sounds in this zip.";
        return 0;
    }
    lastBundleLeftSoundsOut = prepared.leftOut;
    bundleBytes = std::move (prepared.bytes);
    bundleEntries = std::move (prepared.entries);
    bundleName = name;
    bundleIndex = -1;
    markStateChanged();

    // A bundle none of whose sounds reads is still the bundle; nothing is said.
    if (prepared.firstSound >= 0 && takeSound)
    {
        takeImportedSound (prepared.sound, bundleEntries[(size_t) prepared.firstSound].data, {});
        // Must follow takeImportedSound, which sets bundleIndex to -1.
        bundleIndex = prepared.firstSound;
    }
    return (int) bundleEntries.size();
}

int StormholdProcessor::loadBundle (const juce::MemoryBlock& zipBytes, const juce::String& name, juce::String& error)
{
    return takeBundle (prepareBundle (zipBytes), name, true, error);
}

bool StormholdProcessor::loadBundleSound (int index, juce::String& error)
{
    if (index < 0 || index >= (int) bundleEntries.size())
    {
        error = "No such sound in the bundle.";
        return false;
    }
    if (! loadSoundBytes (bundleEntries[(size_t) index].data, bundleEntries[(size_t) index].name, {}, error))
        return false;
    // Set after the load for two reasons: loading resets the index to -1, and a failed load must
    // leave the old index with the old sound.
    bundleIndex = index;
    return true;
}

bool StormholdProcessor::loadSoundBytes (const juce::MemoryBlock& bytes, const juce::String& name,
                                         const juce::String& path, juce::String& error)
{
    return loadSoundBytesWithin (bytes, name, path, error, nullptr);
}

// Decodes into a local Patch first, so a file that can't be read changes neither the current sound
// nor the kept bytes. The budget may be null, as loadSoundBytes passes it.
bool StormholdProcessor::loadSoundBytesWithin (const juce::MemoryBlock& bytes, const juce::String& name,
                                               const juce::String& path, juce::String& error, std::int64_t* budget)
{
    Patch sound;
    std::string reason;
    if (! nmsv::readNmsvSound (toBytes (bytes), sound, &reason, budget))
    {
        error = "This file could not be read as a sound (" + juce::String (reason) + ").";
        return false;
    }
    sound.name = name.toStdString();
    takeImportedSound (sound, bytes, path);
    return true;
}

// The one place here that marks a sound as imported. It keeps the original bytes because
// exportNmsvSound writes over them. An empty path means that the sound has no file of its own, as
// with those from a bundle.
void StormholdProcessor::takeImportedSound (const Patch& sound, const juce::MemoryBlock& bytes, const juce::String& path)
{
    resetUserWavetables();
    setSound (sound);
    importedSoundBytes = bytes;
    fromImport = true;
    presetFile = path;
    factoryIndex = -1;
    // Cleared for every import; callers that load from the bundle set their index afterwards.
    bundleIndex = -1;
}

bool StormholdProcessor::loadSoundFile (const juce::File& file, juce::String& error)
{
    // A file opened (in the editor, in the main program, by a step of the
    // editor's arrows through its folder): its folder is one the user chose.
    rememberChosenFolder (file.getParentDirectory());
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxSoundFileBytes).isNotEmpty())
    {
        error = "Can't read the file.";
        return false;
    }
    if (file.hasFileExtension (".nmsv"))
        return loadSoundBytes (bytes, file.getFileNameWithoutExtension(), file.getFullPathName(), error);
    // Any other extension is treated as a preset. presetFile is written only after this succeeds,
    // so a failed load does not leave the path of a file that was not taken.
    if (! loadPresetFromBytes (bytes, file.getFileNameWithoutExtension(), error))
        return false;
    presetFile = file.getFullPathName();
    return true;
}

bool StormholdProcessor::mayReadPresetFile() const
{
    // The path is tested as absolute before a juce::File is made from it, since that constructor
    // expects a full path. An empty path is refused first.
    return presetFile.isNotEmpty() && juce::File::isAbsolutePath (presetFile)
           && mayReadStoredPath (juce::File (presetFile), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
}

// Looks only at the kept bytes and at whether files exist. The reading is left to exportNmsvSound,
// which reports its own failures.
bool StormholdProcessor::canExportSound() const
{
    if (importedSoundBytes.getSize() > 0 || getExportTemplateFile().existsAsFile())
        return true;
    return fromImport && mayReadPresetFile() && juce::File (presetFile).existsAsFile();
}

// The written sound needs an existing file as its layout. The order is: the bytes the current
// sound was imported from, its file on disk, the export template, and last the bytes of an earlier
// import. out is replaced only when writing succeeded.
bool StormholdProcessor::exportNmsvSound (juce::MemoryBlock& out, juce::String& error, const juce::String& name)
{
    juce::MemoryBlock layout;
    if (fromImport)
    {
        if (importedSoundBytes.getSize() > 0)
            layout = importedSoundBytes;
        else if (mayReadPresetFile() && juce::File (presetFile).hasFileExtension (".nmsv"))
            layout = readSmallFile (juce::File (presetFile));
    }
    if (layout.getSize() == 0)
        layout = readSmallFile (getExportTemplateFile());
    // Matters when the current sound is not an import: loadFactorySound and takeGeneratedSound
    // clear fromImport but do not themselves clear importedSoundBytes, so an earlier import can
    // still serve as the layout.
    if (layout.getSize() == 0)
        layout = importedSoundBytes;
    if (layout.getSize() == 0)
    {
        error = "Stormhold writes .nmsv files over one of yours: import any .nmsv sound once (an init sound is best), "
                "or choose an export template.";
        return false;
    }

    // A copy, so the new name and the replaced tables below go into the file and not into the
    // playing sound.
    auto sound = captureSound();
    if (name.isNotEmpty())
        sound.name = name.toStdString();
    {
        // Only tables the outside synthesizer has: a generated or loaded one is
        // written as the default.
        const Patch defaults;
        for (size_t i = 0; i < 3; ++i)
        {
            const int slot = sound.oscWavetable[i];
            // The range is checked before getSlotSummary is asked; a number outside the slots is
            // passed on unchanged.
            if (slot >= 0 && slot < numWavetableSlots)
                if (const int source = getSlotSummary (slot).source; source == 2 || source == 3)
                    sound.oscWavetable[i] = defaults.oscWavetable[i];
        }
    }
    nmsv::Bytes written;
    std::string reason;
    if (! nmsv::writeNmsvSound (sound, toBytes (layout), written, &reason))
    {
        error = "The sound could not be written (" + juce::String (reason) + ").";
        return false;
    }
    out.replaceAll (written.data(), written.size());
    return true;
}

// The decoded Patch is thrown away: reading it only proves that the bytes are a sound. The file is
// stored byte for byte as it came.
bool StormholdProcessor::keepExportTemplate (const juce::MemoryBlock& fileBytes, juce::String& error)
{
    Patch scratch;
    std::string reason;
    if (! nmsv::readNmsvSound (toBytes (fileBytes), scratch, &reason))
    {
        error = "This file could not be read as a sound (" + juce::String (reason) + ").";
        return false;
    }
    const auto target = getExportTemplateFile();
    // The tests run left to right, so nothing is written without a target and its folder.
    // createDirectory also succeeds when the folder is already there.
    if (target == juce::File() || ! target.getParentDirectory().createDirectory()
        || writeFileBytes (juce::URL (target), fileBytes.getData(), fileBytes.getSize()).isNotEmpty())
    {
        error = "The template could not be kept.";
        return false;
    }
    return true;
}

//==============================================================================
void StormholdProcessor::loadFactorySound (int index)
{
    const auto& sounds = getFactorySounds();
    // An index outside the list is ignored and the current sound stays.
    if (index < 0 || index >= (int) sounds.size())
        return;
    Patch sound;
    for (int o = 0; o < 3; ++o)
        sound.knobs[(size_t) (knob::oscBase + knob::oscStride * o + knob::oscRouting)] = 1.0f;
    // Runs after the routing knobs are set to 1, so a sound's own build can still change them.
    sounds[(size_t) index].build (sound);
    sound.name = sounds[(size_t) index].name;
    resetUserWavetables();
    setSound (sound);
    factoryIndex = index;
    presetFile.clear();
    fromImport = false;
    bundleIndex = -1;
}

std::uint32_t StormholdProcessor::newGeneratorSeed()
{
    // The system generator is only ever used on the message thread.
    return (std::uint32_t) juce::Random::getSystemRandom().nextInt() ^ (std::uint32_t) juce::Time::getHighResolutionTicks();
}

// Before the host has given a rate this is 44100. Lower rates are raised, so 16000 gives 22050,
// while 48000 stays as it is.
float StormholdProcessor::generatorRate() const
{
    const double rate = getSampleRate() > 0.0 ? getSampleRate() : 44100.0;
    return (float) std::max (22050.0, rate);
}

// Changes no member. Seed, rate and the source of tables come in as arguments, which lets
// generateSound and the background job share it while each decides how a slot's table is found. A
// negative type asks for the wild generator.
Patch StormholdProcessor::makeGeneratedSound (int type, int genre, std::uint32_t seed, float rate,
                                              const TableProvider& tables) const
{
    Patch sound;
    if (type < 0)
        generateWildSound (sound, seed);
    else
        generateTypedSound (sound, type, genre, seed);
    finishGeneratedSound (sound, type < 0 ? 35 : type, tables, rate);
    return sound;
}

// Does not reset the old sound's own tables; both callers do that beforehand. A negative type
// leaves genType and genGenre at the last typed choice.
void StormholdProcessor::takeGeneratedSound (const Patch& sound, int type, int genre)
{
    if (type >= 0)
    {
        genType = type;
        genGenre = genre;
    }
    setSound (sound);
    factoryIndex = -1;
    presetFile.clear();
    fromImport = false;
    bundleIndex = -1;
}

juce::String StormholdProcessor::generateSound (int type, int genre)
{
    // The old sound's own tables go first: the level is matched on the
    // tables the new sound will play, not on those it replaces.
    resetUserWavetables();
    const auto sound = makeGeneratedSound (type, genre, newGeneratorSeed(), generatorRate(),
                                           [this] (int slot)
                                           {
                                               auto table = getSlotTableOrBuiltin (slot);
                                               if (onGeneratorTableForTests)
                                                   onGeneratorTableForTests (slot, table);
                                               return table;
                                           });
    takeGeneratedSound (sound, type, genre);
    return juce::String::fromUTF8 (sound.name.c_str());
}

//==============================================================================
void StormholdProcessor::runOnSoundWorker (std::function<void()> job) { soundWorker.addJob (std::move (job)); }

// Called at the end of a job on the worker. The result is queued before the counter rises and the
// update is triggered, so whoever reacts to either finds it in the list. JUCE delivers the update
// on the message thread.
void StormholdProcessor::finishSoundJob (std::function<void()> apply)
{
    {
        const std::lock_guard<std::mutex> guard (soundWorkMutex);
        finishedSoundWork.push_back (std::move (apply));
    }
    soundWorkFinished.fetch_add (1);
    triggerAsyncUpdate();
}

void StormholdProcessor::applyFinishedSoundWork()
{
    std::vector<std::function<void()>> results;
    {
        const std::lock_guard<std::mutex> guard (soundWorkMutex);
        // The list is swapped out under the lock and run without it, so a slow result does not
        // hold up the worker, and a result may itself queue work.
        results.swap (finishedSoundWork);
    }
    for (auto& apply : results)
    {
        // Done before the result is taken, so that what it tells sees the work ended.
        if (! soundWorkTexts.isEmpty())
            soundWorkTexts.remove (0);
        soundWorkInFlight.fetch_sub (1);
        apply();
    }
}

juce::String StormholdProcessor::describeSoundWork() const
{
    return isSoundWorkPending() && ! soundWorkTexts.isEmpty() ? soundWorkTexts[soundWorkTexts.size() - 1]
                                                              : juce::String();
}

// Returns a copy taken under the table lock, so the worker may call it. Slots out of range are
// clamped: -1 reads slot 0.
int StormholdProcessor::slotSource (int slot) const
{
    SpinFlagGuard guard (tableLock);
    return slots[(size_t) std::clamp (slot, 0, numWavetableSlots - 1)].source;
}

void StormholdProcessor::loadBundleInBackground (juce::MemoryBlock zipBytes, const juce::String& name,
                                                 BundleLoaded whenLoaded)
{
    // Its first sound is taken unless the sound changes meanwhile.
    const auto ticket = soundTicket.fetch_add (1) + 1;
    soundWorkInFlight.fetch_add (1);
    soundWorkTexts.add ("Loading " + name + " ...");
    runOnSoundWorker (
        [this, bytes = std::move (zipBytes), name, ticket, whenLoaded = std::move (whenLoaded)]
        {
            // Shared because std::function needs a callable that can be copied; the result then
            // moves the bundle out once.
            auto prepared = std::make_shared<PreparedBundle> (prepareBundle (bytes));
            // Builds the tables of the first sound here on the worker, ahead of the sound being
            // taken.
            if (prepared->firstSound >= 0)
                for (int slot : prepared->sound.oscWavetable)
                    if (slotSource (slot) < 2)
                        buildSlotTable (slot);
            finishSoundJob (
                [this, prepared, name, ticket, whenLoaded]
                {
                    juce::String error;
                    // An outdated ticket only keeps the sound from being taken; the bundle itself
                    // is still replaced and whenLoaded is still told.
                    const int n = takeBundle (std::move (*prepared), name, soundTicket.load() == ticket, error);
                    if (whenLoaded)
                        whenLoaded (n, error);
                });
        });
}

void StormholdProcessor::generateSoundInBackground (int type, int genre)
{
    // A newer request, like any other change of the sound, replaces this one.
    const auto ticket = soundTicket.fetch_add (1) + 1;
    soundWorkInFlight.fetch_add (1);
    soundWorkTexts.add ("Generating a sound ...");
    // Seed and rate are read before the job starts, since the system generator belongs to the
    // message thread. The job gets them by value.
    const auto seed = newGeneratorSeed();
    const float rate = generatorRate();
    runOnSoundWorker (
        [this, type, genre, seed, rate, ticket]
        {
            // The tables as they will be once the generated sound has reset
            // the sound's own ones.
            const auto sound = std::make_shared<Patch> (makeGeneratedSound (
                type, genre, seed, rate,
                [this] (int slot)
                { return slotSource (slot) >= 2 ? makeBuiltinWavetable (slot) : getSlotTableOrBuiltin (slot); }));
            for (int slot : sound->oscWavetable)
                if (slotSource (slot) < 2)
                    buildSlotTable (slot);
            finishSoundJob (
                [this, sound, type, genre, ticket]
                {
                    // Tested before the tables are reset, so an outdated result leaves the newer
                    // sound and its own tables untouched. applyFinishedSoundWork has already
                    // counted the job as ended.
                    if (soundTicket.load() != ticket)
                        return;
                    resetUserWavetables();
                    takeGeneratedSound (*sound, type, genre);
                });
        });
}
} // namespace brvl_stormhold
