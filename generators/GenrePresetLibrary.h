#pragma once

// The genre preset library: 265 synthesizer presets in four genres and twelve
// roles, carried in the program as one JSON text (written by
// tools/genrepresets from seeded rules, trims calibrated by render). Parsed
// once on first use and read-only afterwards.
//
// Threads: any (the one-time parse is thread-safe); callers run on the
// message thread.

#include <juce_core/juce_core.h>

#include <vector>

namespace brimvale::presets
{
// "Ambient", "DnB", "Dub Techno", "Psychill": a preset's "genre" indexes this.
const juce::StringArray& getGenreNames();
// "Bass", "Pad", "Lead", ... "FX": the order listings are sorted in.
const juce::StringArray& getGenreRoleOrder();

// The parsed library: empty when the stored text is not a JSON array.
const juce::Array<juce::var>& getGenrePresetLibrary();

struct GenrePresetEntry
{
    int index = -1; // position in getGenrePresetLibrary()
    juce::String name, cat;
};

// Every preset of the genre, by role order and then by name in natural
// order; empty for a genre that no preset has.
std::vector<GenrePresetEntry> listGenrePresets (int genre);

// Sorts entries as listGenrePresets does (roles not in the order come first).
void sortGenrePresetEntries (std::vector<GenrePresetEntry>& entries);
} // namespace brimvale::presets
