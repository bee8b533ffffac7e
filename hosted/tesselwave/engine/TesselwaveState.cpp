/*
 * Saves and restores the instrument's whole sound as a zip archive: a state.xml entry with the
 * parameters and slot attributes, plus the audio bytes of each loaded slot under "A/" or "B/".
 * Host state and preset files share writeArchive and restoreFromArchive, with a flag that leaves
 * the folders and generator settings out of presets. Data in which no zip entries are found is
 * read as the older XML form, which names its audio by path. settingsLock guards the folder and
 * name strings, archiveLock the cached archive, and each slot's own lock its info.
 */
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include "engine/ChosenPaths.h"
#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"
#include "hosting/ParameterTreeGuard.h"

namespace brvl_tesselwave
{
namespace
{
// Entries of an archive get one fixed time: a time stamp would make every
// save of an unchanged sound differ, and the patch's undo history compares
// saves several times a second.
juce::Time archiveEntryTime()
{
    // Months count from 0 here, so this is 1 January 2001. The last argument selects UTC, which
    // keeps the value the same in each time zone.
    return juce::Time (2001, 0, 1, 0, 0, 0, 0, false);
}

const char* const slotLetters[] = { "A", "B" };

// A loaded slot never gets an empty name: without a file name, slot 0 becomes "WavetableA.wav".
// restoreFromArchive skips entries with nothing after the "A/" or "B/" prefix, so an empty name
// would lose the audio.
juce::String storedFileName (const SlotInfo& info, int slot)
{
    if (! info.loaded)
        return {};
    return info.fileName.isNotEmpty() ? info.fileName : juce::String ("Wavetable") + slotLetters[slot] + ".wav";
}

// The attribute names end in the slot letter, as in "originA", and must match the ones
// restoreFromArchive reads. The seed is written as text and read back without clampedInt, so it is
// not cut to the range of an int.
void writeSlotAttributes (juce::XmlElement& root, const SlotInfo& info, int slot)
{
    const juce::String l (slotLetters[slot]);
    root.setAttribute ("origin" + l, info.origin);
    root.setAttribute ("genSeed" + l, juce::String (info.genSeed));
    root.setAttribute ("genFrames" + l, info.genFrames);
    root.setAttribute ("genArch" + l, info.genArch);
    root.setAttribute ("genUnpitched" + l, info.genUnpitched ? 1 : 0);
    root.setAttribute ("genStatus" + l, info.genStatus);
}

// A missing attribute gives the fallback as it is, without limiting it to lo..hi. A present one is
// limited in 64 bits before the cast, so 3000000000 with the full int range ends at 2147483647
// instead of wrapping to a negative number.
int clampedInt (const juce::XmlElement& e, const char* name, int fallback, int lo, int hi)
{
    if (! e.hasAttribute (name))
        return fallback;
    return (int) juce::jlimit ((juce::int64) lo, (juce::int64) hi, readLeadingInteger (e.getStringAttribute (name)));
}
} // namespace

std::unique_ptr<juce::XmlElement> TranswaveAudioProcessor::createStateXml (int slotIndex, const juce::String& fileNameA,
                                                                          int cycleA, const juce::String& fileNameB,
                                                                          int cycleB)
{
    auto root = std::make_unique<juce::XmlElement> ("TesselwaveState");
    // The parameter tree has to be the first child element, because applyParameterChild looks at
    // no other. The root takes over ownership of the released element.
    if (auto params = parameters.copyState().createXml())
        root->addChildElement (params.release());
    root->setAttribute ("activeSlot", slotIndex);
    root->setAttribute ("fileNameA", fileNameA);
    root->setAttribute ("cycleSizeA", cycleA);
    root->setAttribute ("fileNameB", fileNameB);
    root->setAttribute ("cycleSizeB", cycleB);
    return root;
}

juce::MemoryBlock TranswaveAudioProcessor::writeArchive (bool forPreset)
{
    // Both slots are copied out once, so the attributes and the audio picked further down describe
    // the same moment.
    const SlotInfo a = getSlotInfo (0), b = getSlotInfo (1);
    const auto nameA = storedFileName (a, 0), nameB = storedFileName (b, 1);
    // The attributes name each slot as it is shown and where its file was;
    // its audio travels under the file's own name.
    auto root = createStateXml (activeSlot.load(), a.loaded ? a.displayName : juce::String(),
                                a.loaded ? a.cycleSize : 2048, b.loaded ? b.displayName : juce::String(),
                                b.loaded ? b.cycleSize : 2048);
    root->setAttribute ("pathA", a.loaded ? a.path : juce::String());
    root->setAttribute ("pathB", b.loaded ? b.path : juce::String());
    // restoreFromArchive skips the same fields for a preset, so loading one leaves the user's
    // folders and generator settings alone.
    if (! forPreset)
    {
        // Held for this block only and released before archiveLock is taken, so the two locks are
        // never nested here.
        const juce::ScopedLock sl (settingsLock);
        root->setAttribute ("sampleFolder", sampleFolder);
        root->setAttribute ("presetFolder", presetFolder);
        root->setAttribute ("presetName", presetName);
        root->setAttribute ("genFramesSetting", genFramesSetting.load());
        root->setAttribute ("genArchetypeSetting", genArchetypeSetting.load());
        root->setAttribute ("genSliceSetting", genSliceSetting.load() ? 1 : 0);
    }
    writeSlotAttributes (*root, a, 0);
    writeSlotAttributes (*root, b, 1);
    const auto text = root->toString();

    // A loaded slot without bytes still gets its attributes but no audio entry.
    auto dataA = a.loaded && a.wavData != nullptr && ! a.wavData->isEmpty() ? a.wavData : nullptr;
    auto dataB = b.loaded && b.wavData != nullptr && ! b.wavData->isEmpty() ? b.wavData : nullptr;

    const juce::ScopedLock sl (archiveLock);
    // The audio blocks are compared by pointer, not by content, which keeps the check cheap for
    // large files. State and preset saves share this one cache, and their texts differ, so
    // changing from one kind to the other builds the archive again.
    if (text == cachedXmlText && dataA == cachedDataA && dataB == cachedDataB && ! cachedArchive.isEmpty())
        return cachedArchive;

    const auto utf8 = text.toRawUTF8();
    juce::ZipFile::Builder builder;
    // This stream copies the text, and the builder takes ownership of it.
    builder.addEntry (new juce::MemoryInputStream (utf8, std::strlen (utf8), true), 9, "state.xml", archiveEntryTime());
    // The audio is not copied into the stream, so dataA and dataB must stay alive until
    // writeToStream has run.
    if (dataA != nullptr)
        builder.addEntry (new juce::MemoryInputStream (*dataA, false), 9, "A/" + nameA, archiveEntryTime());
    if (dataB != nullptr)
        builder.addEntry (new juce::MemoryInputStream (*dataB, false), 9, "B/" + nameB, archiveEntryTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    out.flush();
    cachedArchive = out.getMemoryBlock();
    // The key is stored together with the archive it belongs to, still under archiveLock; an
    // archive kept with an older key would be returned for the wrong sound.
    cachedXmlText = text;
    cachedDataA = dataA;
    cachedDataB = dataB;
    return cachedArchive;
}

void TranswaveAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData = writeArchive (false);
}

void TranswaveAudioProcessor::applyParameterChild (const juce::XmlElement& root)
{
    // Only a parameter tree of this instrument: any other first child (a
    // foreign document's, a damaged state's) would give every parameter its
    // default, and the sound that was there would be lost. The tree replaces
    // the parameters whole, so a parameter it leaves out takes its default;
    // a value that is no finite number keeps what was playing.
    auto* first = root.getFirstChildElement();
    if (first == nullptr || ! first->hasTagName (parameters.state.getType().toString()))
        return;
    // Works on a copy, since settling the attributes changes the element and the caller's document
    // is const.
    juce::XmlElement params (*first);
    settleAttributesForValueTree (params);
    parameters.replaceState (brimvale::plugins::withParameterValuesFor (juce::ValueTree::fromXml (params), *this,
                                                                        brimvale::plugins::LeftOutParameters::takeDefault));
    // Has to follow replaceState, because the curve points are taken from the parameters just put
    // in place.
    syncEvoPointsFromParameters();
}

// Returns false when state.xml is absent, unreadable or has another root tag, and in those cases
// nothing of the sound has changed. An audio entry that cannot be read or decoded does not make
// the restore fail.
bool TranswaveAudioProcessor::restoreFromArchive (juce::ZipFile& zip, bool forPreset)
{
    int xmlIndex = -1;
    // Only the exact name counts, and the first match ends the search.
    for (int i = 0; i < zip.getNumEntries() && xmlIndex < 0; ++i)
        if (zip.getEntry (i)->filename == "state.xml")
            xmlIndex = i;
    if (xmlIndex < 0)
        return false;
    // The XML has a budget of its own, apart from the one the audio entries share below.
    juce::int64 xmlBudget = maxStateXmlBytes;
    juce::MemoryBlock xmlBytes;
    if (! readZipEntryBounded (zip, xmlIndex, xmlBytes, xmlBudget))
        return false;
    lastRestoreWork.archiveBytes += (juce::int64) xmlBytes.getSize();
    auto root = parseXmlSafely (textFromUntrustedBytes (xmlBytes.getData(), xmlBytes.getSize()));
    if (root == nullptr || ! root->hasTagName ("TesselwaveState"))
        return false;

    // Decode every table before anything changes, so a damaged entry leaves
    // its slot (and the voices) as they were.
    const int cycles[2] = { clampedInt (*root, "cycleSizeA", 2048, -1, 1 << 30),
                            clampedInt (*root, "cycleSizeB", 2048, -1, 1 << 30) };
    // Keeps a table with the file name and bytes it came from, so the three reach installTable
    // together.
    struct Decoded
    {
        WavetablePtr table;
        juce::String fileName;
        std::shared_ptr<const juce::MemoryBlock> bytes;
    };
    Decoded decoded[2];
    juce::int64 budget = maxWavetableBytes();
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto name = zip.getEntry (i)->filename;
        const int slot = name.startsWith ("A/") ? 0 : (name.startsWith ("B/") ? 1 : -1);
        // Skips state.xml, entries with other prefixes and a bare "A/" or "B/" with no file name.
        if (slot < 0 || name.length() <= 2)
            continue;
        auto bytes = std::make_shared<juce::MemoryBlock>();
        if (! readZipEntryBounded (zip, i, *bytes, budget))
            continue;
        lastRestoreWork.archiveBytes += (juce::int64) bytes->getSize();
        // A stated cycle size below 16, down to the -1 allowed above, yields 16-sample frames. If
        // two entries share a prefix, the later one that decodes wins. The substring drops the two
        // prefix characters.
        if (auto table = decodeTable (*bytes, cycles[slot]))
            decoded[slot] = { std::move (table), name.substring (2), std::move (bytes) };
    }

    // From here on the processor changes; each check that can return false lies above.
    applyParameterChild (*root);
    activeSlot = clampedInt (*root, "activeSlot", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (! forPreset)
    {
        const juce::ScopedLock sl (settingsLock);
        sampleFolder = root->getStringAttribute ("sampleFolder");
        presetFolder = root->getStringAttribute ("presetFolder");
        presetName = root->getStringAttribute ("presetName");
    }
    for (int slot = 0; slot < 2; ++slot)
        if (decoded[slot].table != nullptr)
            installTable (slot, std::move (decoded[slot].table), decoded[slot].fileName, {},
                          std::move (decoded[slot].bytes));
    // Older archives may lack these attributes and then get 32 frames, archetype 0 and slice mode
    // off. Any slice value other than 0 counts as on.
    if (! forPreset)
    {
        genFramesSetting = clampedInt (*root, "genFramesSetting", 32, 4, 256);
        genArchetypeSetting = clampedInt (*root, "genArchetypeSetting", 0, 0, std::numeric_limits<int>::max());
        genSliceSetting = clampedInt (*root, "genSliceSetting", 0, std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max())
                          != 0;
    }
    // Runs after the tables are installed, so the archive's origin and generator values are the
    // ones the slot ends up with.
    for (int slot = 0; slot < 2; ++slot)
    {
        const juce::String l (slotLetters[slot]);
        auto& s = slots[(size_t) slot];
        const juce::ScopedLock sl (s.lock);
        const int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
        // The joined name is a temporary that lives until the end of the statement, long enough
        // for the pointer handed to clampedInt.
        s.info.origin = clampedInt (*root, ("origin" + l).toRawUTF8(), 0, lo, hi);
        s.info.genSeed = root->hasAttribute ("genSeed" + l) ? readLeadingInteger (root->getStringAttribute ("genSeed" + l)) : 0;
        s.info.genFrames = clampedInt (*root, ("genFrames" + l).toRawUTF8(), 0, lo, hi);
        s.info.genArch = clampedInt (*root, ("genArch" + l).toRawUTF8(), -1, lo, hi);
        s.info.genUnpitched = clampedInt (*root, ("genUnpitched" + l).toRawUTF8(), 0, lo, hi) != 0;
        s.info.genStatus = root->getStringAttribute ("genStatus" + l);
    }
    return true;
}

namespace
{
// Remembering a path and looking it up must use the same key, or paths picked by the user would
// not be found again.
constexpr const char* chosenFilesKey = "tesselwaveChosenFiles";
} // namespace

// The path is remembered before the load and whatever its result, so an older sound that names
// this file can open it later.
void TranswaveAudioProcessor::importWavetable (const juce::File& file, int cycleSize, int slot)
{
    brimvale::rememberChosenPath (chosenFilesKey, file.getFullPathName());
    loadWavetableFromFile (file, cycleSize, slot);
}

void TranswaveAudioProcessor::loadLegacyPath (const juce::String& pathText, int cycle, int slot)
{
    // Older sounds name their audio files by path, perhaps on another
    // computer: only a file the user chose here is read, and only a regular
    // one (never a device, a pipe or a folder), bounded; any other leaves the
    // slot as a missing file does.
    if (pathText.isEmpty())
        return;
    // Tested before the juce::File is built, because that class expects an absolute path. The
    // lookup uses the path text exactly as the sound gives it.
    if (! juce::File::isAbsolutePath (pathText) || ! brimvale::wasChosenHere (chosenFilesKey, pathText))
    {
        brimvale::noteNotChosenHere ("an audio file", pathText);
        return;
    }
    const juce::File file (pathText);
    if (! isRegularFile (file))
        return;
    // Counts the file before loading, so a file that then fails to decode is counted too.
    ++lastRestoreWork.filesOpened;
    loadWavetableFromFile (file, cycle, slot);
}

// Restores a sound that carries no audio of its own, only paths. The result is always true: a
// missing or refused audio file leaves its slot alone but the rest of the sound still counts as
// restored.
bool TranswaveAudioProcessor::restoreLegacy (const juce::XmlElement& root, bool withEditorFields)
{
    applyParameterChild (root);
    activeSlot = clampedInt (root, "activeSlot", 0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (withEditorFields)
    {
        const juce::ScopedLock sl (settingsLock);
        sampleFolder = root.getStringAttribute ("sampleFolder");
        presetFolder = root.getStringAttribute ("presetFolder");
        presetName = root.getStringAttribute ("presetName");
    }
    loadLegacyPath (root.getStringAttribute ("pathA"), clampedInt (root, "cycleSizeA", 2048, -1, 1 << 30), 0);
    loadLegacyPath (root.getStringAttribute ("pathB"), clampedInt (root, "cycleSizeB", 2048, -1, 1 << 30), 1);
    return true;
}

// Once the data shows zip entries it is treated as an archive for good: a failed restore does not
// fall through to the XML reader.
void TranswaveAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    lastRestoreWork = {};
    if (data == nullptr || sizeInBytes <= 0)
        return;
    {
        // The stream reads the host's memory without copying it, and the zip owns the stream; both
        // are gone at the end of this block, before data is parsed as XML.
        juce::ZipFile zip (new juce::MemoryInputStream (data, (size_t) sizeInBytes, false), true);
        if (zip.getNumEntries() > 0)
        {
            restoreFromArchive (zip, false);
            return;
        }
    }
    if (auto root = parseBinaryXmlSafely (data, (size_t) sizeInBytes))
        restoreLegacy (*root, true);
}

bool TranswaveAudioProcessor::savePresetFile (const juce::File& file)
{
    const auto bytes = writeArchive (true);
    // writeFileBytes returns an error text, so an empty one means success.
    return writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isEmpty();
}

bool TranswaveAudioProcessor::loadPresetFile (const juce::File& file)
{
    lastRestoreWork = {};
    juce::MemoryBlock bytes;
    // A non-empty result is an error text. The size limit is the same one that bounds the audio
    // entries.
    if (readRegularFile (file, bytes, maxWavetableBytes()).isNotEmpty() || bytes.isEmpty())
        return false;
    {
        // The stream refers to bytes without copying, so bytes is declared outside this block and
        // outlives the zip.
        juce::ZipFile zip (new juce::MemoryInputStream (bytes, false), true);
        if (zip.getNumEntries() > 0)
            return restoreFromArchive (zip, true);
    }
    auto root = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    if (root == nullptr || ! root->hasTagName ("TesselwaveState"))
        return false;
    return restoreLegacy (*root, false);
}

// The preset folder is used only if it already exists and is not created here. Without a documents
// folder the result is an empty File.
juce::File TranswaveAudioProcessor::getDefaultPresetFolder()
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    if (documents == juce::File())
        return {};
    const auto presets = documents.getChildFile ("Tesselwave Presets");
    return presets.isDirectory() ? presets : documents;
}

juce::File TranswaveAudioProcessor::folderNamedBy (const juce::String& text)
{
    if (text.startsWithChar ('/') || text.startsWithChar ('~'))
        return juce::File (text);
    // getChildFile returns an absolute path unchanged, so a drive-letter path on Windows does not
    // end up below the working directory.
    return juce::File::getCurrentWorkingDirectory().getChildFile (text);
}

juce::File TranswaveAudioProcessor::getPresetFolder() const
{
    const auto folder = getPresetFolderSetting();
    // A folder that has since vanished falls back to the default while the stored setting stays,
    // so it is used again once the folder returns.
    if (folder.isNotEmpty() && folderNamedBy (folder).isDirectory())
        return folderNamedBy (folder);
    return getDefaultPresetFolder();
}

#define TESSELWAVE_SETTING(getter, setter, member)                 \
    juce::String TranswaveAudioProcessor::getter() const          \
    {                                                              \
        const juce::ScopedLock sl (settingsLock);                  \
        return member;                                             \
    }                                                              \
    void TranswaveAudioProcessor::setter (const juce::String& t)  \
    {                                                              \
        const juce::ScopedLock sl (settingsLock);                  \
        member = t;                                                \
    }
// The three strings share settingsLock with the save and restore code, and the getters hand out a
// String by value made while the lock is held.
TESSELWAVE_SETTING (getSampleFolder, setSampleFolder, sampleFolder)
TESSELWAVE_SETTING (getPresetFolderSetting, setPresetFolderSetting, presetFolder)
TESSELWAVE_SETTING (getPresetName, setPresetName, presetName)
#undef TESSELWAVE_SETTING
} // namespace brvl_tesselwave
