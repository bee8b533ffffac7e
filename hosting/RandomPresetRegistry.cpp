#include "hosting/RandomPresetRegistry.h"

#include <map>

namespace brimvale::plugins::randompreset
{
namespace
{
std::vector<Generator>& registry()
{
    static std::vector<Generator> generators;
    return generators;
}
} // namespace

bool registerGenerator (Generator&& generator)
{
    registry().push_back (std::move (generator));
    return true;
}

const std::vector<Generator>& getRegistry() { return registry(); }

const Generator* findPresetGenerator (const juce::String& id)
{
    for (const auto& g : registry())
        if (g.id == id)
            return &g;
    return nullptr;
}

const Lists& getPresetLists (const Generator& generator)
{
    static std::map<juce::String, Lists> cache;
    auto found = cache.find (generator.id);
    if (found == cache.end())
        found = cache.emplace (generator.id, generator.lists ? generator.lists() : Lists()).first;
    return found->second;
}

std::vector<const Generator*> getSortedGenerators()
{
    std::vector<const Generator*> sorted;
    for (const auto& g : registry())
        sorted.push_back (&g);
    std::stable_sort (sorted.begin(), sorted.end(), [] (const Generator* a, const Generator* b) {
        return a->displayName.compareIgnoreCase (b->displayName) < 0;
    });
    return sorted;
}

bool saveViaTemporaryFile (const juce::String& extension, const std::function<bool (const juce::File&)>& writer,
                           juce::MemoryBlock& out)
{
    const auto temp = juce::File::createTempFile ("." + extension);
    bool ok = writer (temp);
    if (ok)
    {
        juce::MemoryBlock bytes;
        ok = temp.loadFileAsData (bytes) && bytes.getSize() > 0;
        if (ok)
            out = std::move (bytes);
    }
    temp.deleteFile();
    return ok;
}
} // namespace brimvale::plugins::randompreset
