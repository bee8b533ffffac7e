#include "generators/StockPresets.h"

namespace brimvale::presets
{
namespace
{
// Every row plays hosted cards that this build does not have yet; their
// archives join the table with them.
const StockPresetRecord stockPresets[] = {
    { "DnB Pad (Bells)", nullptr, 0, "Chord" },
    { "Metallic Waters Chord (Pine)", nullptr, 0, "Chord" },
    { "Warmth", nullptr, 0, "Chord" },
    { "Spinning Springs (Pine)", nullptr, 0, "FX" },
};

constexpr int stockPresetCount = (int) (sizeof (stockPresets) / sizeof (stockPresets[0]));

bool carried (const StockPresetRecord& r) { return r.data != nullptr && r.size > 0; }
} // namespace

int countStockPresets (const juce::String& category)
{
    int n = 0;
    for (auto& r : stockPresets)
        n += carried (r) && category == r.category ? 1 : 0;
    return n;
}

int findStockPreset (const juce::String& category, int n)
{
    for (int i = 0; i < stockPresetCount; ++i)
        if (carried (stockPresets[i]) && category == stockPresets[i].category && n-- == 0)
            return i;
    return -1;
}

juce::String loadStockPreset (BrimvaleZuzaderAudioProcessor& processor, int index)
{
    if (index < 0 || index >= stockPresetCount)
        return {};
    return loadStockPresetRecord (processor, stockPresets[index]);
}

juce::String loadStockPresetRecord (BrimvaleZuzaderAudioProcessor& processor, const StockPresetRecord& record)
{
    if (! carried (record))
        return {};
    juce::MemoryInputStream in (record.data, record.size, false);
    const juce::String name (record.name != nullptr ? record.name : "");
    if (! processor.loadPatchFromStream (in, name))
        return {};
    // The patch came whole from a file: the generated-patch finish leaves its trims alone.
    processor.keepTrimsAfterGenerate = true;
    return name;
}
} // namespace brimvale::presets
