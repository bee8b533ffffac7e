/*
 * Gathers the module types that static initialisers register, hands them out as one sorted vector
 * and builds modules from its entries. registerModuleType appends to a holder shared by the whole
 * process; the first getModuleRegistry call sorts that vector and seals it, after which a
 * registration is counted as refused instead of stored. createModule finds an entry by type id,
 * runs its factory and fills the module's parameter tables from the descriptor. Registrations
 * therefore have to come before the first getModuleRegistry call. validateModuleInfo stands apart
 * and checks one descriptor without touching the shared state.
 */
#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <unordered_map>

namespace
{
struct RegistryHolder
{
    ModuleRegistry entries;
    // The flags live in the registering units; the pointers are kept so that forceLinkModuleTypes
    // and everyModuleTypeRegistered can read them later.
    std::vector<bool*> flags;
    std::once_flag sorted;
    std::atomic<bool> sealed { false };
    int refused = 0;
};

RegistryHolder& holder()
{
    // Built on first use, so a registration from another unit's static initialiser finds it ready
    // whatever order the units start in.
    static RegistryHolder h;
    return h;
}

// Sorting happens once, before any descriptor address is handed out.
void putInCatalogueOrder (ModuleRegistry& registry)
{
    std::unordered_map<std::string, size_t> rank;
    const auto& order = getCatalogueOrder();
    for (size_t i = 0; i < order.size(); ++i)
        rank.emplace (order[i], i);

    // An id missing from the catalogue ranks as order.size(): with 40 listed ids it compares as 40
    // and lands after them. The stable sort keeps such entries in registration order.
    std::stable_sort (registry.begin(), registry.end(), [&rank, &order] (const ModuleTypeEntry& a, const ModuleTypeEntry& b) {
        auto ra = rank.find (a.info.id.toStdString()), rb = rank.find (b.info.id.toStdString());
        const size_t ia = ra != rank.end() ? ra->second : order.size();
        const size_t ib = rb != rank.end() ? rb->second : order.size();
        return ia < ib;
    });
}

bool isLowerCamel (const juce::String& s)
{
    if (s.isEmpty() || ! (s[0] >= 'a' && s[0] <= 'z'))
        return false;
    // An underscore may separate an index (the partial levels "a16_0"...).
    return s.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}

// Dotted segments of ASCII letters and digits, the first one lower-case
// ("io.audioOut" keeps the camel case its patches have always used).
bool isWellFormedTypeId (const juce::String& id)
{
    if (! id.containsChar ('.') || ! id.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789."))
        return false;
    // Refuses empty segments, as in ".osc", "osc." or "osc..basic".
    if (id.startsWithChar ('.') || id.endsWithChar ('.') || id.contains (".."))
        return false;
    const auto prefix = id.upToFirstOccurrenceOf (".", false, false);
    return prefix == prefix.toLowerCase();
}
} // namespace

ModuleRegistry& getModuleRegistry()
{
    auto& h = holder();
    // Registrations run during static initialisation, which has no other thread,
    // and go through registerModuleType; everyone else sees the sorted catalogue.
    std::call_once (h.sorted, [&h] {
        putInCatalogueOrder (h.entries);
        // Set after the sort; from here on registerModuleType refuses new entries.
        h.sealed = true;
    });
    return h.entries;
}

// push_back may move the entries, so pointers taken from this registry earlier must not be used
// after a call. A duplicate id is accepted, and findModuleType then returns the first one.
bool addModuleType (ModuleRegistry& registry, ModuleInfo&& info, ModuleFactory&& factory)
{
    registry.push_back ({ std::move (info), std::move (factory) });
    return true;
}

const ModuleTypeEntry* findModuleType (const ModuleRegistry& registry, const juce::String& typeId)
{
    // Copies of a juce::String share their text, so an id copied from the descriptor matches on
    // the pointer without comparing characters.
    for (auto& e : registry)
        if (e.info.id.getCharPointer() == typeId.getCharPointer() || e.info.id == typeId)
            return &e;
    return nullptr;
}

std::unique_ptr<brimvale::SynthModule> createModule (const ModuleRegistry& registry, const juce::String& typeId)
{
    auto* entry = findModuleType (registry, typeId);
    if (entry == nullptr)
        return {};

    auto module = entry->factory();
    if (module == nullptr)
        return {};

    const auto& info = entry->info;
    // The module points into the registry entry and holds no copy, so the entry must stay where it
    // is while the module lives.
    module->info = &info;
    // The tables below share one index with info.params: knobs[i], paramMin[i] and stepped[i]
    // belong to params[i].
    const size_t n = info.params.size();
    module->knobs.resize (n);
    module->modulation.assign (n, 0.0f);
    module->paramMin.resize (n);
    module->paramMax.resize (n);
    module->stepped.resize (n);
    module->paramIndexById.clear();
    for (size_t i = 0; i < n; ++i)
    {
        const auto& p = info.params[i];
        module->knobs[i] = p.defaultValue;
        module->paramMin[i] = p.min;
        module->paramMax[i] = p.max;
        module->stepped[i] = p.isSteppedType() ? 1 : 0;
        module->paramIndexById.emplace (p.id.toStdString(), (int) i);
    }
    module->voicesParamIndex = info.findParamIndex ("voices");
    module->glideParamIndex = info.findParamIndex ("glide");
    module->outTrimParamIndex = info.findParamIndex ("outTrim");
    for (auto& c : module->inputConnected)
        c = false;
    return module;
}

bool forceLinkModuleTypes()
{
    // The volatile accumulator keeps the flag reads from being optimised away. The result only
    // tells whether an odd number of flags is set: three give true, four give false.
    volatile bool accumulator = false;
    for (auto* flag : holder().flags)
        accumulator = accumulator ^ *flag;
    return accumulator;
}

bool everyModuleTypeRegistered()
{
    auto& h = holder();
    if (h.refused > 0)
        return false;
    for (auto* flag : h.flags)
        if (! *flag)
            return false;
    return true;
}

int& factoryNestingLevel()
{
    // The reference leads to the calling thread's own counter; a change made through it is not
    // seen by other threads.
    thread_local int level = 0;
    return level;
}

juce::String validateModuleInfo (const ModuleInfo& info)
{
    static const char* const prefixes[] = { "io.", "osc.", "filter.", "fx.", "util.", "effect.", "pomerill.", "plugin." };

    const auto& id = info.id;
    if (! isWellFormedTypeId (id))
        return "type id \"" + id + "\" is not a dotted id of letters and digits";

    bool knownPrefix = false;
    for (auto* p : prefixes)
        knownPrefix = knownPrefix || id.startsWith (p);
    if (! knownPrefix)
        return "type id \"" + id + "\" has no known family prefix";

    if (info.name.isEmpty())
        return id + ": no display name";

    juce::StringArray seenPorts;
    for (auto& p : info.ports)
    {
        if (! isLowerCamel (p.id) || p.name.isEmpty())
            return id + ": port \"" + p.id + "\" is not lowerCamelCase or has no name";
        // The key is the direction followed by the id, so one id may appear once per direction:
        // "0audio" and "1audio" do not clash.
        const juce::String key = juce::String (p.direction) + p.id;
        if (seenPorts.contains (key))
            return id + ": port \"" + p.id + "\" appears twice";
        seenPorts.add (key);
        if (p.kind < 0 || p.kind > 2 || p.direction < 0 || p.direction > 1)
            return id + ": port \"" + p.id + "\" has a bad kind or direction";
    }

    juce::StringArray seenParams;
    for (auto& p : info.params)
    {
        if (! isLowerCamel (p.id) || p.name.isEmpty())
            return id + ": parameter \"" + p.id + "\" is not lowerCamelCase or has no name";
        if (seenParams.contains (p.id))
            return id + ": parameter \"" + p.id + "\" appears twice";
        seenParams.add (p.id);
        if (p.type < ParamInfo::continuous || p.type > ParamInfo::rangeEnd)
            return id + ": parameter \"" + p.id + "\" has an unknown type";
        if (! std::isfinite (p.min) || ! std::isfinite (p.max) || ! (p.min <= p.max))
            return id + ": parameter \"" + p.id + "\" has no finite range with min below max";
        if (! std::isfinite (p.interval) || p.interval < 0.0f)
            return id + ": parameter \"" + p.id + "\" has a bad step";
        if (p.isSteppedType() && (p.min != std::round (p.min) || p.max != std::round (p.max)))
            return id + ": parameter \"" + p.id + "\" is stepped but its range ends between steps";
        // Written as a negated test so that a NaN default, for which both comparisons are false,
        // is refused too.
        if (! (p.defaultValue >= p.min && p.defaultValue <= p.max))
            return id + ": parameter \"" + p.id + "\" has its default outside its range";
        if ((p.type == ParamInfo::stepped || p.type == ParamInfo::choice) && p.options.isEmpty())
            return id + ": parameter \"" + p.id + "\" lists no options";
        // Options are counted from 0, so four options allow a max of 3.
        if ((p.type == ParamInfo::stepped || p.type == ParamInfo::choice) && p.max > (float) (p.options.size() - 1))
            return id + ": parameter \"" + p.id + "\" reaches past its last option";
    }
    return {};
}

namespace brimvale::detail
{
bool registerModuleType (bool& flag, ModuleInfo (*builder)(), ModuleFactory factory)
{
    auto& h = holder();
    // Recorded before the refusal test, so a refused registration is also seen as a false flag.
    h.flags.push_back (&flag);

    // Once the catalogue has been handed out its entries' addresses are held by
    // modules: growing the vector then would leave them dangling.
    if (h.sealed || factory == nullptr)
    {
        ++h.refused;
        flag = false;
        return false;
    }

    auto info = builder();
    // Checked in debug builds only; jassert does not stop the entry from being added.
    jassert (validateModuleInfo (info).isEmpty());
    flag = addModuleType (h.entries, std::move (info), std::move (factory));
    return flag;
}
} // namespace brimvale::detail
