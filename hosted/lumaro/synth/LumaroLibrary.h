#pragma once

// The in-patch library of one Lumaro instance: the presets, wavetables,
// LFO shapes and samples the user opened or imported, each list in
// insertion order, and which preset entry the current sound came from.
// Used on the message thread (and by the plug-in state, under the synth's
// state lock); it has no lock of its own.

#include <juce_core/juce_core.h>
#include <nlohmann/json.hpp>

#include <array>
#include <vector>

namespace brvl_lumaro
{
class LumaroLibrary
{
public:
    enum Kind
    {
        kPresets,
        kWavetables,
        kLfos,
        kSamples,
        kNumKinds
    };

    // Files larger than this (2 GiB) are refused: a bound against hostile
    // or broken files only, far beyond any recording a user loads.
    static constexpr juce::int64 kMaxFileBytes = (juce::int64) 2 << 30;

    struct Entry
    {
        juce::String name, bank, folder, extension;
        nlohmann::json data;
        juce::MemoryBlock audio;
        bool edited = false;

        juce::String displayName() const { return bank.isNotEmpty() ? bank + " / " + name : name; }
    };

    static const char* kindFolder (int kind);
    static const char* defaultExtension (int kind);

    int addEntry (Kind kind, Entry entry);
    int findEntry (Kind kind, const juce::String& text) const;
    int stepEntry (Kind kind, const juce::String& currentName, int step) const;
    void removePreset (int index);
    // Removes entry `index` of the kind (a preset as removePreset does).
    void removeEntry (Kind kind, int index);
    void clear();
    bool isEmpty() const;
    juce::int64 estimateStoredSize() const;

    // The entry a caller changes in place; counted as a change of the library.
    Entry& editEntry (Kind kind, size_t index)
    {
        ++changes;
        return lists[(size_t) kind][index];
    }
    // Adds the entry at the end, beside any of the same name (a restored list
    // keeps its entries as they stand).
    void appendEntry (Kind kind, Entry entry)
    {
        ++changes;
        lists[(size_t) kind].push_back (std::move (entry));
    }
    const std::vector<Entry>& entries (Kind kind) const { return lists[(size_t) kind]; }
    bool isValidPresetIndex (int index) const { return index >= 0 && index < (int) lists[kPresets].size(); }

    // Raised by every change of the entries, so that a saved state built from
    // the library is known to be out of date.
    uint64_t getChangeCount() const noexcept { return changes; }

    int currentPresetIndex = -1;
    bool keepInPatch = true;

private:
    std::array<std::vector<Entry>, kNumKinds> lists;
    uint64_t changes = 0;
};

bool libraryEntryTypeFromExtension (const juce::String& extension, LumaroLibrary::Kind& kind);
bool isAudioFileExtension (const juce::String& extension);

// Parses without exceptions; ok is false for text that is not JSON, that
// nests deeper than kMaxJsonDepth (copying and writing such a document
// would recurse once per level) or that holds more values than this
// computer can hold parsed (maxJsonValues; `fit` then says which). Both are
// counted on the text before parsing, and the parse takes no callback
// (nlohmann's callback parser rescans a parent at every object it closes).
constexpr int kMaxJsonDepth = 64;
enum class JsonTextFit
{
    fits,
    tooDeep,
    tooManyValues
};
// A parsed value takes up to about 96 bytes (an object member with its
// key), so a text of "{}," unpacks to some 30 times its size: a text is
// parsed only while its values fit half the memory a load may take. A
// preset holds about 1,300 values, so the bound lies past 60,000 presets on
// a computer of 16 GB, and beyond any library a user gathers.
juce::int64 maxJsonValues();
// "The state holds more than N JSON values (about M presets), more than
// this computer's memory can open", `what` naming the text.
juce::String tooManyJsonValuesText (const juce::String& what);
// The entries of one kind that a state's library may hold (a hundred
// thousand, far beyond any library a user gathers; a state that holds more
// is refused and says so), and of any list in its settings (modulations,
// LFO shapes, wavetables, seeds, warps): far more than any version of the
// instrument writes, so a longer one marks a damaged state, refused before
// its lists are copied and upgraded.
constexpr int kMaxLibraryEntries = 100'000;
constexpr int kMaxSettingsListEntries = 1024;
nlohmann::json tryParseJson (const std::string& text, bool& ok, JsonTextFit* fit = nullptr);
// The same check for a document that was built or read elsewhere.
bool isJsonWithinDepth (const nlohmann::json& data, int maxDepth = kMaxJsonDepth);

bool importFileIntoLibrary (LumaroLibrary& library, const juce::File& file, int& index, LumaroLibrary::Kind& kind);
} // namespace brvl_lumaro
