// Moving the preset state between the synth and where it is kept: preset
// files, the current library entry and the initial sound; and the hash of
// the state last stored, by which edits since are noticed.

#include "hosted/lumaro/state/FileKinds.h"
#include "engine/FileBytes.h"
#include "hosted/lumaro/synth/SynthBase.h"

#include <optional>

namespace brvl_lumaro
{
using json = nlohmann::json;

uint64_t hashStateJson (const json& state)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char byte : dumpCompact (state))
    {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string dumpCompact (const json& data) { return data.dump (-1, ' ', false, json::error_handler_t::replace); }

bool writeBytesFileSafely (const juce::File& target, const void* data, size_t size)
{
    // JUCE 7's replaceWithText ignores whether the write succeeded: write,
    // flush and check here, and only then move the file over the target.
    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out (temporary.getFile(), 16384);
        if (! out.openedOk())
            return false;
        if (size > 0 && ! out.write (data, size))
            return false;
        out.flush();
        if (! out.getStatus().wasOk())
            return false;
    }
    if (temporary.getFile().getSize() != (juce::int64) size)
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

bool writeTextFileSafely (const juce::File& target, const std::string& text)
{
    std::string crlf;
    crlf.reserve (text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            crlf += '\r';
        crlf += text[i];
    }
    return writeBytesFileSafely (target, crlf.data(), crlf.size());
}

void SynthBase::refreshStateHash()
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    stateHash = hashStateJson (saveToJson());
}

void SynthBase::syncCurrentLibraryEntry()
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (! library.isValidPresetIndex (library.currentPresetIndex))
        return;
    json state = saveToJson();
    const uint64_t hash = hashStateJson (state);
    if (hash == stateHash)
        return;
    auto& entry = library.editEntry (LumaroLibrary::kPresets, (size_t) library.currentPresetIndex);
    entry.data = std::move (state);
    entry.edited = true;
    stateHash = hash;
    markStateChanged();
}

bool SynthBase::loadStateJson (const json& state)
{
    pauseProcessing (true);
    engine->allSoundsOff();
    try
    {
        const bool ok = jsonToState (state);
        pauseProcessing (false);
        return ok;
    }
    catch (...)
    {
        pauseProcessing (false);
        throw;
    }
}

bool SynthBase::loadFromFile (const juce::File& file, std::string& error)
{
    // Only an empty path or nothing at all there is no preset file to speak
    // of; anything else (a folder too) is read, and fails as a damaged one.
    if (file.getFullPathName().isEmpty() || ! file.exists())
        return false;
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (file.getSize() > LumaroLibrary::kMaxFileBytes)
    {
        error = "The preset file is larger than 2 GB; it was not opened.";
        return false;
    }
    try
    {
        juce::MemoryBlock bytes;
        bool ok = isRegularFile (file) && file.loadFileAsData (bytes);
        JsonTextFit fit = JsonTextFit::fits;
        const json state =
            ok ? tryParseJson (std::string ((const char*) bytes.getData(), bytes.getSize()), ok, &fit) : json();
        if (fit == JsonTextFit::tooManyValues)
        {
            error = tooManyJsonValuesText ("The preset file").toStdString();
            return false;
        }
        if (! ok)
        {
            error = "Preset file is corrupted.";
            return false;
        }
        if (! loadStateJson (state))
        {
            error = "Preset was created with a newer version.";
            return false;
        }
        activeFile = file;
    }
    catch (const std::exception&)
    {
        error = "Preset file is corrupted.";
        return false;
    }
    setPresetName (file.getFileNameWithoutExtension());
    refreshGuiForNewSound();
    return true;
}

bool SynthBase::savePresetFile (const juce::File& chosen)
{
    const juce::File file = chosen.withFileExtension (presetFileKind);
    const juce::File folder = file.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return false;
    if (! folder.hasWriteAccess())
        return false;
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    const juce::String previousName = getPresetName();
    setPresetName (file.getFileNameWithoutExtension());
    if (! writeTextFileSafely (file, dumpCompact (saveToJson())))
    {
        // The name stays what it was, so nothing claims a save that failed.
        setPresetName (previousName);
        return false;
    }
    activeFile = file;
    if (SynthGuiInterface* gui = getGuiInterface())
        gui->markPresetFresh();
    return true;
}

void SynthBase::storeCurrentStateInLibrary (const juce::String& path)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    LumaroLibrary::Entry entry;
    entry.name = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
    entry.extension = presetFileKind;
    entry.data = saveToJson();
    if (library.isValidPresetIndex (library.currentPresetIndex))
    {
        auto& current = library.editEntry (LumaroLibrary::kPresets, (size_t) library.currentPresetIndex);
        current.name = entry.name;
        current.data = std::move (entry.data);
        current.edited = false;
    }
    else
        library.currentPresetIndex = library.addEntry (LumaroLibrary::kPresets, std::move (entry));
    refreshStateHash();
    markStateChanged();
}

bool SynthBase::loadLibraryEntry (int index, std::string& error)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    if (! library.isValidPresetIndex (index))
        return false;
    syncCurrentLibraryEntry();
    const json data = library.entries (LumaroLibrary::kPresets)[(size_t) index].data;
    try
    {
        if (! loadStateJson (data))
        {
            error = "Preset was created with a newer version.";
            return false;
        }
    }
    catch (const std::exception&)
    {
        error = "Preset is corrupted.";
        return false;
    }
    library.currentPresetIndex = index;
    activeFile = juce::File();
    setPresetName (library.entries (LumaroLibrary::kPresets)[(size_t) index].name);
    refreshStateHash();
    refreshGuiForNewSound();
    return true;
}

bool SynthBase::loadPresetFileThroughLibrary (const juce::File& file, std::string& error)
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    syncCurrentLibraryEntry();
    // An import replaces an entry of the same name: when the file then fails
    // to load, the entry it replaced is put back, so a good sound is not lost
    // to one that cannot play. A new entry stays in the library.
    const auto& presets = library.entries (LumaroLibrary::kPresets);
    std::optional<std::pair<size_t, LumaroLibrary::Entry>> replaced;
    for (size_t i = 0; i < presets.size() && ! replaced.has_value(); ++i)
        if (presets[i].name == file.getFileNameWithoutExtension() && presets[i].bank.isEmpty()
            && presets[i].folder.isEmpty())
            replaced.emplace (i, presets[i]);
    library.currentPresetIndex = -1;
    int index = -1;
    LumaroLibrary::Kind kind = LumaroLibrary::kPresets;
    if (! importFileIntoLibrary (library, file, index, kind) || kind != LumaroLibrary::kPresets)
    {
        if (index >= 0)
            markStateChanged();
        error = "Preset file is corrupted.";
        return false;
    }
    markStateChanged();
    if (! loadLibraryEntry (index, error))
    {
        if (replaced.has_value() && (size_t) index == replaced->first)
            library.editEntry (LumaroLibrary::kPresets, replaced->first) = std::move (replaced->second);
        return false;
    }
    return true;
}

void SynthBase::resetToInitPreset()
{
    std::lock_guard<std::recursive_mutex> guard (stateLock);
    pauseProcessing (true);
    engine->allSoundsOff();
    resetEngine();
    initSaveInfo();
    pauseProcessing (false);
}
} // namespace brvl_lumaro
