/*
 * Keeps the entry lists of each kind, and turns files and JSON text into entries under fixed
 * limits. Changes to the lists raise the change counter, and removals also keep the current preset
 * index pointing at the same preset. A file comes in through importFileIntoLibrary, which picks
 * the kind from the extension, loads audio as raw bytes or sends text through tryParseJson, and
 * adds the entry only once all of that succeeded. Text is measured before it is parsed, so
 * oversized JSON is refused before memory is spent on it.
 */
#include "hosted/lumaro/synth/LumaroLibrary.h"
#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"

#include "hosted/lumaro/state/FileKinds.h"

namespace brvl_lumaro
{
const char* LumaroLibrary::kindFolder (int kind)
{
    // In the order of Kind, as are the extensions below; a new kind needs a place in both and in
    // the clamp.
    static const char* const folders[] = { "Presets", "Wavetables", "LFOs", "Samples" };
    return folders[std::clamp (kind, 0, 3)];
}

const char* LumaroLibrary::defaultExtension (int kind)
{
    static const char* const extensions[] = { presetFileKind, wavetableFileKind, lfoFileKind, "wav" };
    return extensions[std::clamp (kind, 0, 3)];
}

int LumaroLibrary::addEntry (Kind kind, Entry entry)
{
    ++changes;
    auto& list = lists[(size_t) kind];
    // An entry with the same name, bank and folder is replaced in place, so the indices of the
    // others, and the current preset index, stay valid. The extension takes no part in the match.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == entry.name && list[i].bank == entry.bank && list[i].folder == entry.folder)
        {
            list[i] = std::move (entry);
            return (int) i;
        }
    list.push_back (std::move (entry));
    return (int) list.size() - 1;
}

int LumaroLibrary::findEntry (Kind kind, const juce::String& text) const
{
    const auto& list = lists[(size_t) kind];
    // Matches the bare name or the "bank / name" form; when several entries fit, the first in the
    // list wins.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].name == text || list[i].displayName() == text)
            return (int) i;
    return -1;
}

int LumaroLibrary::stepEntry (Kind kind, const juce::String& currentName, int step) const
{
    const int n = (int) lists[(size_t) kind].size();
    if (n == 0)
        return -1;
    const int i = findEntry (kind, currentName);
    // An unknown name steps in from the end: backwards lands on the last entry, forwards on the
    // first.
    if (i < 0)
        return step <= 0 ? n - 1 : 0;
    // The remainder of a negative number is negative in C++, hence the second round. With n 5, i 0
    // and step -7, the first remainder is -2, and adding 5 gives 3.
    return ((n + i + step) % n + n) % n;
}

void LumaroLibrary::removePreset (int index)
{
    auto& list = lists[kPresets];
    if (index < 0 || index >= (int) list.size())
        return;
    ++changes;
    list.erase (list.begin() + index);
    // Later presets move down one place: with preset 4 current, removing 2 makes it 3. Removing
    // the current one leaves none current.
    if (currentPresetIndex == index)
        currentPresetIndex = -1;
    else if (currentPresetIndex > index)
        --currentPresetIndex;
}

void LumaroLibrary::removeEntry (Kind kind, int index)
{
    // Only presets have a current index to keep in step, so they go through removePreset.
    if (kind == kPresets)
    {
        removePreset (index);
        return;
    }
    auto& list = lists[(size_t) kind];
    if (index < 0 || index >= (int) list.size())
        return;
    ++changes;
    list.erase (list.begin() + index);
}

void LumaroLibrary::clear()
{
    ++changes;
    for (auto& list : lists)
        list.clear();
    currentPresetIndex = -1;
}

bool LumaroLibrary::isEmpty() const
{
    for (const auto& list : lists)
        if (! list.empty())
            return false;
    return true;
}

juce::int64 LumaroLibrary::estimateStoredSize() const
{
    // Audio is counted at four thirds of its size, the ratio of base64 text, so 3,000 bytes count
    // as 4,000. JSON is written out just to measure it, which costs time on a large library; the
    // replace handler keeps invalid UTF-8 from throwing.
    juce::int64 total = 0;
    for (const auto& list : lists)
        for (const auto& e : list)
            total += e.audio.getSize() > 0
                         ? (juce::int64) e.audio.getSize() * 4 / 3
                         : (juce::int64) e.data.dump (-1, ' ', false, nlohmann::json::error_handler_t::replace).size();
    return total;
}

static juce::String cleanExtension (const juce::String& extension)
{
    // Callers pass both ".WAV", as File gives it, and "wav", as cut from a member's name.
    return extension.trimCharactersAtStart (".").toLowerCase();
}

// Leaves kind untouched when it answers false. Audio is reported as kSamples, and callers that
// want a wavetable change it afterwards.
bool libraryEntryTypeFromExtension (const juce::String& extension, LumaroLibrary::Kind& kind)
{
    const juce::String e = cleanExtension (extension);
    if (e == presetFileKind)
        kind = LumaroLibrary::kPresets;
    else if (e == wavetableFileKind)
        kind = LumaroLibrary::kWavetables;
    else if (e == lfoFileKind)
        kind = LumaroLibrary::kLfos;
    else if (isAudioFileExtension (e))
        kind = LumaroLibrary::kSamples;
    else
        return false;
    return true;
}

bool isAudioFileExtension (const juce::String& extension)
{
    const juce::String e = cleanExtension (extension);
    for (const char* audio : { "wav", "flac", "aif", "aiff", "ogg", "mp3" })
        if (e == audio)
            return true;
    return false;
}

juce::int64 maxJsonValues()
{
    constexpr juce::int64 bytesPerParsedValue = 96;
    // With a load limit of 9,600,000 bytes, half is 4,800,000, which gives 50,000 values. The
    // lower bound of 1 still lets a lone scalar through.
    return juce::jmax<juce::int64> (1, getPatchLimits().maxLoadBytes / 2 / bytesPerParsedValue);
}

juce::String tooManyJsonValuesText (const juce::String& what)
{
    constexpr juce::int64 valuesPerPreset = 1300;
    const juce::int64 values = maxJsonValues();
    return what + " holds more than " + juce::String (values) + " JSON values (about "
           + juce::String (values / valuesPerPreset) + " presets), more than this computer's memory can open.";
}

// Whether the text stays within the depth and value limits: brackets and
// separators outside strings, in one pass.
static JsonTextFit jsonTextFit (const std::string& text)
{
    const juce::int64 maxValues = maxJsonValues();
    // Starts at 1 for the root value. An opening bracket then adds one for a first child and each
    // comma one for the next, so "[1,2]" counts 3; an empty container counts one too many.
    juce::int64 values = 1;
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            // Skips the escaped character, so that an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c)
        {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth)
                    return JsonTextFit::tooDeep;
                [[fallthrough]];
            case ',':
                if (++values > maxValues)
                    return JsonTextFit::tooManyValues;
                break;
            case ']':
            // Balance is not checked here; the parser rejects mismatched brackets.
            case '}': --depth; break;
            default: break;
        }
    }
    return JsonTextFit::fits;
}

nlohmann::json tryParseJson (const std::string& text, bool& ok, JsonTextFit* fit)
{
    ok = false;
    const auto found = jsonTextFit (text);
    if (fit != nullptr)
        *fit = found;
    if (found != JsonTextFit::fits)
        return nullptr;
    nlohmann::json result = nlohmann::json::parse (text, nullptr, false);
    // With exceptions off, a syntax error yields a discarded value, which is swapped for null
    // before it is returned. A caller that sees `fits` with ok false has malformed text.
    ok = ! result.is_discarded();
    if (! ok)
        result = nullptr;
    return result;
}

bool isJsonWithinDepth (const nlohmann::json& data, int maxDepth)
{
    // Iterative, so a deep document cannot exhaust the stack here.
    std::vector<std::pair<const nlohmann::json*, int>> stack { { &data, 0 } };
    while (! stack.empty())
    {
        // Taken by copy, since the pop and the pushes below would invalidate a reference into the
        // stack. The root has depth 0, so a number inside 64 nested arrays sits at 64 and passes
        // the default limit.
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (depth > maxDepth)
            return false;
        if (node->is_structured())
            for (const auto& child : *node)
                stack.emplace_back (&child, depth + 1);
    }
    return true;
}

bool importFileIntoLibrary (LumaroLibrary& library, const juce::File& file, int& index, LumaroLibrary::Kind& kind)
{
    const juce::String extension = file.getFileExtension();
    LumaroLibrary::Kind found;
    if (extension.isEmpty() || ! libraryEntryTypeFromExtension (extension, found))
        return false;
    // On entry, kind is the caller's wish and matters only for audio: a recording becomes a
    // wavetable if one was asked for. Both kind and index are written only on success.
    if (found == LumaroLibrary::kSamples && kind == LumaroLibrary::kWavetables)
        found = LumaroLibrary::kWavetables;
    if (! isRegularFile (file) || file.getSize() > LumaroLibrary::kMaxFileBytes)
        return false;

    LumaroLibrary::Entry entry;
    // Bank and folder stay empty, so importing a second file of the same name and kind replaces
    // the first.
    entry.name = file.getFileNameWithoutExtension();
    entry.extension = cleanExtension (extension);
    if (isAudioFileExtension (extension))
    {
        if (! file.loadFileAsData (entry.audio) || entry.audio.getSize() == 0)
            return false;
    }
    else
    {
        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes))
            return false;
        bool ok = false;
        entry.data = tryParseJson (std::string ((const char*) bytes.getData(), bytes.getSize()), ok);
        if (! ok)
            return false;
    }
    kind = found;
    index = library.addEntry (found, std::move (entry));
    return true;
}
} // namespace brvl_lumaro
