#pragma once

// The four stock patches the program carries, made here from the system's own
// cards: every note, value, wave and impulse response comes from a fixed seed
// and the code below, so every run writes the same archives byte for byte.
// The build runs brimvale-stock-presets to turn them into the source that the
// generators embed; its --write option puts them beside as patch files.
//
// Threads: message thread (it builds patches on a processor).

#include <juce_core/juce_core.h>

namespace brimvale::stockpresets
{
// The number of stock patches, in the order of the program's table.
int getNumStockPatches();

// The patch of row `index` in the zip form of the patch format, its entries
// stamped with one fixed time; empty for an index outside the table.
juce::MemoryBlock makeStockPatchArchive (int index);

// The C++ source that defines the carried archives (stockPresetArchives).
juce::String makeStockPresetSource();
} // namespace brimvale::stockpresets
