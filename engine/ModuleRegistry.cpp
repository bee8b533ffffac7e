#include "engine/ModuleRegistry.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace
{
struct RegistryHolder
{
    ModuleRegistry entries;
    std::vector<bool*> flags;
    std::once_flag sorted;
};

RegistryHolder& holder()
{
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

    std::stable_sort (registry.begin(), registry.end(), [&rank, &order] (const ModuleTypeEntry& a, const ModuleTypeEntry& b) {
        auto ra = rank.find (a.info.id.toStdString()), rb = rank.find (b.info.id.toStdString());
        const size_t ia = ra != rank.end() ? ra->second : order.size();
        const size_t ib = rb != rank.end() ? rb->second : order.size();
        return ia < ib;
    });
}

bool isLowerCamel (const juce::String& s)
{
    if (s.isEmpty() || ! juce::CharacterFunctions::isLowerCase (s[0]))
        return false;
    // An underscore may separate an index (the partial levels "a16_0"...).
    return s.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
}
} // namespace

ModuleRegistry& getModuleRegistry()
{
    auto& h = holder();
    // Registrations run during static initialisation, which has no other thread,
    // and go through registerModuleType; everyone else sees the sorted catalogue.
    std::call_once (h.sorted, [&h] { putInCatalogueOrder (h.entries); });
    return h.entries;
}

bool addModuleType (ModuleRegistry& registry, ModuleInfo&& info, ModuleFactory&& factory)
{
    registry.push_back ({ std::move (info), std::move (factory) });
    return true;
}

const ModuleTypeEntry* findModuleType (const ModuleRegistry& registry, const juce::String& typeId)
{
    for (auto& e : registry)
        if (e.info.id == typeId)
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
    module->info = &info;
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
    volatile bool accumulator = false;
    for (auto* flag : holder().flags)
        accumulator = accumulator ^ *flag;
    return accumulator;
}

int& factoryNestingLevel()
{
    thread_local int level = 0;
    return level;
}

juce::String validateModuleInfo (const ModuleInfo& info)
{
    static const char* const prefixes[] = { "io.", "osc.", "filter.", "fx.", "util.", "effect.", "pomerill.", "plugin." };

    const auto& id = info.id;
    if (id.isEmpty() || id != id.toLowerCase() || ! id.containsChar ('.') || id.endsWithChar ('.')
        || id.containsAnyOf (" \t"))
        return "type id \"" + id + "\" is not lower-case and dotted";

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
        if (! (p.min <= p.max))
            return id + ": parameter \"" + p.id + "\" has min above max";
        if (! (p.defaultValue >= p.min && p.defaultValue <= p.max))
            return id + ": parameter \"" + p.id + "\" has its default outside its range";
        if ((p.type == ParamInfo::stepped || p.type == ParamInfo::choice) && p.options.isEmpty())
            return id + ": parameter \"" + p.id + "\" lists no options";
    }
    return {};
}

namespace brimvale::detail
{
bool registerModuleType (bool& flag, ModuleInfo (*builder)(), ModuleFactory factory)
{
    auto& h = holder();
    flag = addModuleType (h.entries, builder(), std::move (factory));
    h.flags.push_back (&flag);
    return flag;
}
} // namespace brimvale::detail
