/*
 * Serves two constant tables, both empty here, and finds entries by scanning for an exact id, so
 * both lookups currently return null.
 */
#include "engine/PatchGenerators.h"

namespace brimvale::presets
{
const std::vector<PatchGenerator>& getGenerators()
{
    // No generator ships yet: the browser's Random Preset section stays empty.
    static const std::vector<PatchGenerator> generators;
    return generators;
}

const PatchGenerator* findGenerator (const juce::String& id)
{
    for (auto& g : getGenerators())
        if (g.id == id)
            return &g;
    return nullptr;
}

const std::vector<PatchTool>& getPatchTools()
{
    static const std::vector<PatchTool> tools;
    return tools;
}

const PatchTool* findPatchTool (const juce::String& id)
{
    // With duplicate ids the earliest entry wins.
    for (auto& t : getPatchTools())
        if (t.id == id)
            return &t;
    return nullptr;
}
} // namespace brimvale::presets
