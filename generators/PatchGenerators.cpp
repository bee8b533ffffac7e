#include "generators/PatchGenerators.h"

namespace brimvale::presets
{
std::vector<Generator>& getGenerators()
{
    static std::vector<Generator> generators;
    return generators;
}

std::vector<PatchTool>& getPatchTools()
{
    static std::vector<PatchTool> tools;
    return tools;
}

bool registerGenerator (Generator generator)
{
    if (generator.id.isEmpty() || findGenerator (generator.id) != nullptr)
        return false;
    getGenerators().push_back (std::move (generator));
    return true;
}

bool registerPatchTool (PatchTool tool)
{
    if (tool.id.isEmpty() || findPatchTool (tool.id) != nullptr)
        return false;
    getPatchTools().push_back (std::move (tool));
    return true;
}

const Generator* findGenerator (const juce::String& id)
{
    for (auto& g : getGenerators())
        if (g.id == id)
            return &g;
    return nullptr;
}

const PatchTool* findPatchTool (const juce::String& id)
{
    for (auto& t : getPatchTools())
        if (t.id == id)
            return &t;
    return nullptr;
}
} // namespace brimvale::presets
