#pragma once

// The complete patches the program carries as patch archives, the stock of the
// "Presets" engine of the Chord and FX categories. The archives are made at
// build time by tools/stockpresets (brimvale-stock-presets) from the system's
// own cards and embedded as stockPresetArchives, one per row of the table.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <cstdint>

namespace brimvale::presets
{
struct StockPresetRecord
{
    const char* name;
    const void* data;
    std::uint32_t size;
    const char* category;
};

// The rows in table order: the name (the patch name and the generator's
// label) and the category each serves.
struct StockPresetRow
{
    const char* name;
    const char* category;
};

inline constexpr StockPresetRow stockPresetRows[] = {
    { "DnB Pad (Bells)", "Chord" },
    { "Metallic Waters Chord (Pine)", "Chord" },
    { "Warmth", "Chord" },
    { "Spinning Springs (Pine)", "FX" },
};

inline constexpr int stockPresetCount = (int) (sizeof (stockPresetRows) / sizeof (stockPresetRows[0]));

// One embedded archive, row by row (generated at build time).
struct StockPresetArchive
{
    const unsigned char* data;
    std::uint32_t size;
};

extern const StockPresetArchive stockPresetArchives[stockPresetCount];

// The row with its archive; the index must lie in 0 .. stockPresetCount - 1.
StockPresetRecord getStockPresetRecord (int index);

// Rows of that category (exact comparison) whose archive is carried.
int countStockPresets (const juce::String& category);
// Table index of the n-th such row, or -1.
int findStockPreset (const juce::String& category, int n);
// Replaces the patch with the row's archive; its name, or empty on failure
// (also for an index outside the table, which changes nothing).
juce::String loadStockPreset (BrimvaleZuzaderAudioProcessor& processor, int index);
juce::String loadStockPresetRecord (BrimvaleZuzaderAudioProcessor& processor, const StockPresetRecord& record);
} // namespace brimvale::presets
