/*
 * Holds the generator records in one list that fills during static initialisation and is then read
 * by lookups, menus and saving. Records go in by a fixed rank, so the list does not depend on the
 * order in which units start. Lookups hand out pointers into the list, so registering must be over
 * before the first one is made.
 */
#include "hosting/RandomPresetRegistry.h"

#include <algorithm>
#include <iterator>
#include <map>

namespace brimvale::plugins::randompreset
{
namespace
{
// A local static is built on first call, so a registration from another unit's initialiser finds a
// finished vector.
std::vector<Generator>& registry()
{
    static std::vector<Generator> generators;
    return generators;
}
} // namespace

namespace
{
// The delivered generators stand in this order whatever order their units
// are initialised in; any other comes after them, in registration order.
int rankOf (const juce::String& id)
{
    static const char* const order[] = { "gullwind", "kestrel",  "stormhold", "pinecrest",
                                         "starwell", "quillon", "wavelorn",  "opaltone" };
    for (int i = 0; i < (int) std::size (order); ++i)
        if (id == order[i])
            return i;
    return (int) std::size (order);
}
} // namespace

bool registerGenerator (Generator&& generator)
{
    // Registrations run during static initialisation, before anyone holds a
    // record, so inserting in place moves nothing that is in use.
    auto& list = registry();
    const int rank = rankOf (generator.id);
    // Stops at the first record of higher rank, so equal ranks keep their order. With gullwind (0)
    // and stormhold (2) present, kestrel (1) lands between them; an unlisted id has rank 8 and
    // goes to the end.
    auto at = std::find_if (list.begin(), list.end(), [rank] (const Generator& g) { return rankOf (g.id) > rank; });
    list.insert (at, std::move (generator));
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
    // A generator without a lists function gets empty lists. Map entries stay put when others are
    // added, so returned references remain valid.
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
        // The caller's block is replaced on success and left untouched on failure.
        if (ok)
            out = std::move (bytes);
    }
    temp.deleteFile();
    return ok;
}
} // namespace brimvale::plugins::randompreset
