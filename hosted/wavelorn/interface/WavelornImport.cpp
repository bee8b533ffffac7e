/*
 * Turns a file or folder path into a numbered list of patches, loads one of them at a time, and
 * writes the present patch out as a preset. A bank is read whole into bankPrograms; otherwise the
 * folder's JSON presets are listed in presetFiles, and importNames follows the same indices.
 * loadImportEntry serves both lists and asks bankPrograms first, so the old lists must be cleared
 * before a new one is filled. Loading releases the sounding notes, then sets the parameters and
 * note layers, then the waves and the trim.
 */
#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"
#include "hosted/wavelorn/model/BankImport.h"
#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"
#include "hosted/wavelorn/model/PresetFormat.h"

namespace brvl_wavelorn::wavelorn
{
namespace
{
// Bounds no bank file or preset folder comes near. A folder is listed
// whole; only a count no preset library comes near stops the listing, and
// the sentence below then says so.
constexpr juce::int64 maxBankFileBytes = (juce::int64) 1 << 30;
constexpr int maxPresetFilesListed = 1000000;

// The extension alone settles it for the five listed kinds, without opening the file. Other names
// are judged by their first four bytes, so a file called sounds.dat still counts if it begins with
// "MThd". One that is shorter than four bytes or will not open does not.
bool isBankFile (const juce::File& file)
{
    for (auto* ext : { ".mid", ".midi", ".syx", ".bin", ".fxb" })
        if (file.getFileExtension().equalsIgnoreCase (ext))
            return true;
    if (! isRegularFile (file))
        return false;
    juce::FileInputStream in (file);
    char head[4];
    if (! in.openedOk() || in.read (head, 4) != 4)
        return false;
    // The cast matters where char is signed: the byte 0xf0 would then read as -16 and never equal
    // 240.
    return std::memcmp (head, "CcnK", 4) == 0 || std::memcmp (head, "MThd", 4) == 0 || (std::uint8_t) head[0] == 0xf0;
}

// Each entry carries its own oscillator index because waves under 16 samples are left out: with
// only the third wave set, the list has one element, and its "osc" of 2 is what puts it back in
// place on loading.
juce::var customWavesToVar (const std::array<CustomWave, 3>& waves)
{
    juce::Array<juce::var> list;
    for (int i = 0; i < 3; ++i)
    {
        const auto& w = waves[(size_t) i];
        if (w.samples.size() < 16)
            continue;
        auto* o = new juce::DynamicObject();
        o->setProperty ("osc", i);
        o->setProperty ("wavetable", w.isWavetable);
        o->setProperty ("slot", w.waveNumber);
        o->setProperty ("name", w.name);
        o->setProperty ("audio", encodeWaveText (w.samples.data(), (int) w.samples.size()));
        list.add (juce::var (o));
    }
    return list;
}

// Oscillators the list does not name keep an empty wave, and a value that is no array gives three
// empty ones. If two elements share an "osc", the later one overwrites the earlier.
std::array<CustomWave, 3> customWavesFromVar (const juce::var& value)
{
    std::array<CustomWave, 3> waves;
    if (const auto* list = value.getArray())
        for (const auto& element : *list)
        {
            // Members read as their types read any value; a missing "osc"
            // skips the element, a missing "slot" is 2, any other missing
            // member false or empty.
            const int osc = (int) element.getProperty ("osc", -1);
            if (osc < 0 || osc > 2)
                continue;
            auto& w = waves[(size_t) osc];
            w.isWavetable = (bool) element.getProperty ("wavetable", {});
            w.waveNumber = (int) element.getProperty ("slot", 2);
            w.name = element.getProperty ("name", {}).toString();
            w.samples = decodeWaveText (element.getProperty ("audio", {}).toString(), maxWavetableSamples);
        }
    return waves;
}
} // namespace

//==============================================================================
int WavelornProcessor::importPresetOrBank (const juce::File& path)
{
    presetFiles.clear();
    importNames.clear();
    bankPrograms.clear();
    selectedImport = -1;
    importMessage.clear();
    importLeftOut.clear();
    importBytesRead = 0;

    if (path != juce::File() && path.existsAsFile() && isBankFile (path))
    {
        juce::MemoryBlock data;
        if (const auto error = readRegularFile (path, data, maxBankFileBytes); error.isNotEmpty())
            importMessage = importLeftOut = path.getFileName() + " could not be read: " + error + ".";
        importBytesRead += (juce::int64) data.getSize();
        if (importMessage.isEmpty())
        {
            const auto* bytes = static_cast<const std::uint8_t*> (data.getData());
            const auto [chunk, chunkSize] = bankChunkOf (bytes, data.getSize());
            BankChunk parsed;
            // A chunk that does not parse sends the whole file, not just the chunk, to the SysEx
            // reader.
            bankPrograms = parseBankChunk (chunk, chunkSize, parsed) ? readChunkBank (parsed)
                                                                      : readSysExBank (bytes, data.getSize());
        }
        {
            const juce::ScopedLock sl (pathLock);
            importedBankPath = path.getFullPathName();
        }
        for (const auto& program : bankPrograms)
            importNames.add (recordDisplayName (program));
        // The first program loads at once. A read error set above is kept, since the general
        // sentence is used only when no message is there yet.
        if (! bankPrograms.empty())
            loadImportEntry (0);
        else if (importMessage.isEmpty())
            importMessage = "No program could be read from " + path.getFileName() + ".";
        return (int) bankPrograms.size();
    }

    // A file that is not a bank stands for its folder, and so does a missing file whose folder
    // exists.
    const auto folder = path.isDirectory() ? path : path.getParentDirectory();
    if (path == juce::File() || ! folder.isDirectory())
    {
        importMessage = "There is no file or folder at " + path.getFullPathName() + ".";
        return 0;
    }
    juce::Array<juce::File> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
        if (entry.getFile().getFileExtension().equalsIgnoreCase (".json"))
            files.add (entry.getFile());
    // Sorted because directory iteration promises no order, while the position in this list
    // decides the entry's index.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    int chosen = -1;
    bool cut = false;
    juce::StringArray tooLarge;
    for (const auto& file : files)
    {
        // Counts accepted presets, not files looked at: JSON files that turn out to be something
        // else use up none of the limit.
        if ((int) presetFiles.size() >= maxPresetFilesListed)
        {
            cut = true;
            break;
        }
        juce::MemoryBlock bytes;
        if (file.getSize() > maxPresetFileBytes)
        {
            tooLarge.add (file.getFileName());
            continue;
        }
        if (readRegularFile (file, bytes, maxPresetFileBytes).isNotEmpty())
            continue;
        importBytesRead += (juce::int64) bytes.getSize();
        const auto text = textFromUntrustedBytes (bytes.getData(), bytes.getSize());
        juce::var preset;
        if (! parseJsonBounded (text, preset) || ! isWavelornPreset (preset))
            continue;
        // Taken before the push_back below, so the present size is the index this file is about to
        // get: after four accepted presets it is 4.
        if (! path.isDirectory() && file.getFullPathName().equalsIgnoreCase (path.getFullPathName()))
            chosen = (int) presetFiles.size();
        importNames.add (readPresetName (text, file));
        presetFiles.push_back (file);
    }
    if (! presetFiles.empty())
    {
        // With a folder, or a file that did not pass as a preset, chosen is still -1 and the first
        // entry loads instead.
        loadImportEntry (std::max (chosen, 0));
        if (cut)
            importMessage = importLeftOut = "Only the first " + juce::String (maxPresetFilesListed) + " presets of "
                                            + folder.getFileName() + " are listed.";
    }
    else
        importMessage = "No Wavelorn preset was found in " + folder.getFileName() + ".";
    if (! tooLarge.isEmpty())
    {
        constexpr int namesShown = 3;
        juce::StringArray shown (tooLarge);
        shown.removeRange (namesShown, shown.size());
        const auto names = shown.joinIntoString (", ") + (tooLarge.size() > namesShown ? ", ..." : "");
        const auto text = presetFilesTooLargeText (names, tooLarge.size());
        importMessage << (importMessage.isEmpty() ? "" : " ") << text;
        importLeftOut << (importLeftOut.isEmpty() ? "" : " ") << text;
    }
    return (int) presetFiles.size();
}

void WavelornProcessor::applyRecord (const SingleRecord& record)
{
    for (const auto& row : getPatchParameterDefs())
    {
        auto* parameter = parameters.getParameter (row.id);
        if (parameter == nullptr)
            continue;
        // Rows without a byte in the record (pages 114 and 115: the
        // granulator, the part's detune and volume, the soft knobs' values)
        // read 0.
        const int offset = recordOffset (row);
        const int b = offset >= 0 ? record.data[(size_t) offset] : 0;
        // The value is clamped to the row's range and scaled to 0..1: in a range of 1 to 5, 3
        // gives (3 - 1) / 4 = 0.5, while 9 counts as 5 and gives 1. The divisor of at least 1
        // keeps a row with a single legal value from dividing by zero.
        const float v = (float) (juce::jlimit (row.minValue, row.maxValue, b) - row.minValue)
                        / (float) std::max (1, row.maxValue - row.minValue);
        setAsHostEdit (*parameter, v);
    }
}

bool WavelornProcessor::loadPresetEntry (const juce::File& file)
{
    juce::MemoryBlock bytes;
    juce::String text;
    if (readRegularFile (file, bytes, maxPresetFileBytes).isEmpty())
        text = textFromUntrustedBytes (bytes.getData(), bytes.getSize());
    juce::var doc;
    parseJsonBounded (text, doc);
    // A file that no longer reads as a preset changes nothing: the layer
    // step of a load would still replace the note layers and forget the
    // steps back.
    if (! isWavelornPreset (doc))
        return false;
    bool applied = false;
    const bool forLockedNotes = noteLayers.isNoteLockOn();
    // applied is set inside the callback and read right after, so this relies on loadPatch running
    // the callback before it returns.
    noteLayers.loadPatch ([&] { applied = applyPresetJson (doc, parameters, forLockedNotes); },
                          doc.getProperty ("noteLayers", {}));
    if (! applied)
        return false;
    missingWaveforms.clear();
    // A preset without these members still sets both: empty waves and a trim of 0 dB replace what
    // the last patch left behind.
    setCustomWaves (customWavesFromVar (doc.getProperty ("customWaves", {})));
    const double trim = doc.getProperty ("trimDb", 0.0);
    setTrimDb ((float) trim);
    return true;
}

void WavelornProcessor::releaseNotesOfBothEngines() noexcept
{
    // Both engines release at the start of their next block (the audio
    // thread owns the voices): the notes fade out through their envelopes.
    nativeEngine.requestAllNotesOff();
    originalEngine.requestAllNotesOff();
}

void WavelornProcessor::loadImportEntry (int index)
{
    if (index < 0)
        return;
    if (! bankPrograms.empty())
    {
        if (index >= (int) bankPrograms.size())
            return;
        // Released before any value changes, but only once the index has been checked, so a
        // refused index leaves the sound alone.
        releaseNotesOfBothEngines();
        const auto& record = bankPrograms[(size_t) index];
        noteLayers.loadPatch ([&] { applyRecord (record); }, juce::var());
        loadPatchWaveforms (record);
        setTrimDb (record.trimDb);
        selectedImport = index;
        return;
    }
    if (index >= (int) presetFiles.size())
        return;
    releaseNotesOfBothEngines();
    // The selection moves only when the preset was applied; after a failure it keeps its earlier
    // value, which is -1 right after an import.
    if (loadPresetEntry (presetFiles[(size_t) index]))
        selectedImport = index;
}

bool WavelornProcessor::createPresetJson (const juce::File& target, const juce::String& name)
{
    const auto base = noteLayers.copyBaseValues();
    auto text = writePresetJson (parameters, name, noteLayers.layersToVar(), &base);
    std::array<CustomWave, 3> waves;
    bool anyWave = false;
    if (auto* store = originalEngine.getWaveStore())
        for (int i = 0; i < 3; ++i)
        {
            waves[(size_t) i] = store->getCustomWave (i);
            // The same floor of 16 samples as in customWavesToVar; the two must agree, or the
            // member could be written with an empty list.
            anyWave = anyWave || waves[(size_t) i].samples.size() >= 16;
        }
    const float trim = trimDb.load();
    // The finished text is parsed again only when there is something to add. A trim within 0.001
    // dB of zero is left out and loads back as 0.
    if (anyWave || std::abs (trim) > 0.001f)
    {
        juce::var preset;
        if (parseJsonBounded (text, preset))
            if (auto* object = preset.getDynamicObject())
            {
                if (anyWave)
                    object->setProperty ("customWaves", customWavesToVar (waves));
                if (std::abs (trim) > 0.001f)
                    object->setProperty ("trimDb", trim);
                text = juce::JSON::toString (preset, false, 15);
            }
    }
    const auto bytes = withCrLf (text).toStdString();
    return writeFileBytes (juce::URL (target), bytes.data(), bytes.size()).isEmpty();
}

} // namespace brvl_wavelorn::wavelorn
