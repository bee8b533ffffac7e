#pragma once

// The complete patches the program carries as patch archives, the stock of the
// "Presets" engine of the Chord and FX categories. A row whose archive is not
// carried in this build (its hosted cards are not here yet) counts as absent.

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

// Rows of that category (exact comparison) whose archive is carried.
int countStockPresets (const juce::String& category);
// Table index of the n-th such row, or -1.
int findStockPreset (const juce::String& category, int n);
// Replaces the patch with the row's archive; its name, or empty on failure.
juce::String loadStockPreset (BrimvaleZuzaderAudioProcessor& processor, int index);
juce::String loadStockPresetRecord (BrimvaleZuzaderAudioProcessor& processor, const StockPresetRecord& record);
} // namespace brimvale::presets
