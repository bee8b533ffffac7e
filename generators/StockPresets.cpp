/*
 * Looks up embedded patch archives by category and loads one into the processor. Names and
 * archives sit in two parallel tables joined by index, and a row counts only when its archive
 * holds data. Counting and finding apply the same test, so each n from 0 to the count minus one
 * leads to an index the loader accepts.
 */
#include "generators/StockPresets.h"

namespace brimvale::presets
{
namespace
{
bool carried (const StockPresetRecord& r) { return r.data != nullptr && r.size > 0; }
} // namespace

StockPresetRecord getStockPresetRecord (int index)
{
    const auto& row = stockPresetRows[index];
    const auto& archive = stockPresetArchives[index];
    return { row.name, archive.data, archive.size, row.category };
}

int countStockPresets (const juce::String& category)
{
    int n = 0;
    for (int i = 0; i < stockPresetCount; ++i)
        n += carried (getStockPresetRecord (i)) && category == stockPresetRows[i].category ? 1 : 0;
    return n;
}

int findStockPreset (const juce::String& category, int n)
{
    // n drops only on rows that pass both tests, because && stops before it otherwise. With every
    // archive present, "Chord" and n = 1 pass row 0, leaving n at 0, and return row 1.
    for (int i = 0; i < stockPresetCount; ++i)
        if (carried (getStockPresetRecord (i)) && category == stockPresetRows[i].category && n-- == 0)
            return i;
    return -1;
}

juce::String loadStockPreset (BrimvaleZuzaderAudioProcessor& processor, int index)
{
    if (index < 0 || index >= stockPresetCount)
        return {};
    return loadStockPresetRecord (processor, getStockPresetRecord (index));
}

juce::String loadStockPresetRecord (BrimvaleZuzaderAudioProcessor& processor, const StockPresetRecord& record)
{
    if (! carried (record))
        return {};
    // The false makes the stream read the archive in place, so record.data has to stay valid until
    // the load returns.
    juce::MemoryInputStream in (record.data, record.size, false);
    const juce::String name (record.name != nullptr ? record.name : "");
    if (! processor.loadPatchFromStream (in, name))
        return {};
    // The patch came whole from a file: the generated-patch finish leaves its trims alone.
    processor.keepTrimsAfterGenerate = true;
    return name;
}
} // namespace brimvale::presets
