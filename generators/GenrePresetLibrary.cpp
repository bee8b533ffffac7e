/*
 * Parses the embedded JSON text into one shared array on first use and answers genre listings from
 * it. A listing walks that array in order, keeps the presets whose genre number matches, and
 * stores each one's array position with its name and role, so a caller can go back from a sorted
 * entry to the full preset. The sort ranks roles by their place in the role list, so reordering
 * that list reorders the listings.
 */
#include "generators/GenrePresetLibrary.h"

#include <algorithm>
#include <cmath>

namespace brimvale::presets
{
extern const char* const genrePresetText;

const juce::StringArray& getGenreNames()
{
    static const juce::StringArray names { "Ambient", "DnB", "Dub Techno", "Psychill" };
    return names;
}

const juce::StringArray& getGenreRoleOrder()
{
    static const juce::StringArray roles { "Bass", "Pad",   "Lead",  "Pluck", "Chord", "Keys",
                                           "Bell", "Arp",   "Synth", "Kick",  "Perc",  "FX" };
    return roles;
}

const juce::Array<juce::var>& getGenrePresetLibrary()
{
    static const juce::Array<juce::var> library = [] {
        juce::Array<juce::var> presets;
        const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (genrePresetText));
        if (auto* array = parsed.getArray())
            presets = *array;
        return presets;
    }();
    return library;
}

namespace
{
// A number property as an integer; 0 when missing, not a number or not finite.
int readGenre (const juce::var& preset)
{
    const auto& v = preset.getProperty ("genre", {});
    if (! (v.isInt() || v.isInt64() || v.isDouble()))
        return 0;
    const double d = (double) v;
    // Limiting before the cast keeps the conversion to int defined for huge values; fractions are
    // cut towards zero, so 1.9 reads as 1.
    return std::isfinite (d) ? (int) juce::jlimit (-1.0e6, 1.0e6, d) : 0;
}
} // namespace

void sortGenrePresetEntries (std::vector<GenrePresetEntry>& entries)
{
    const auto& roles = getGenreRoleOrder();
    std::stable_sort (entries.begin(), entries.end(), [&roles] (const GenrePresetEntry& a, const GenrePresetEntry& b) {
        const int ra = roles.indexOf (a.cat), rb = roles.indexOf (b.cat);
        if (ra != rb)
            return ra < rb;
        // Natural order compares digit runs as numbers, so "Pad 2" comes before "Pad 10".
        return a.name.compareNatural (b.name) < 0;
    });
}

std::vector<GenrePresetEntry> listGenrePresets (int genre)
{
    std::vector<GenrePresetEntry> entries;
    const auto& library = getGenrePresetLibrary();
    for (int i = 0; i < library.size(); ++i)
    {
        const auto& preset = library.getReference (i);
        if (readGenre (preset) == genre)
            entries.push_back ({ i, preset.getProperty ("name", {}).toString(), preset.getProperty ("cat", {}).toString() });
    }
    sortGenrePresetEntries (entries);
    return entries;
}
} // namespace brimvale::presets
