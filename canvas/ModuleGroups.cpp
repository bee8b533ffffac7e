/*
 * Sorts module types into browser groups and finds which hosted plug-in a module belongs to.
 * moduleGroupName takes the first source that answers: the plug-in name, the fixed table of the
 * category, an id prefix, a keyword in the id, then a catch-all, so it has a name for modules no
 * table lists. pluginModuleKey matches by id first and by displayed name second.
 */
#include "canvas/ModuleGroups.h"

namespace
{
struct KeywordGroup
{
    const char* keyword;
    const char* group;
};

// Order matters because the first keyword found anywhere in the id wins: "seq" must precede "eq",
// which it contains. Keywords must be lower case, as they are compared with a lower-cased id.
constexpr KeywordGroup keywordGroups[] = {
    { "env", "Envelopes" },
    { "lfo", "LFOs" },
    { "midi", "MIDI" },
    { "arp", "MIDI" },
    { "seq", "Sequencers & Clocks" },
    { "delay", "Delays" },
    { "echo", "Delays" },
    { "verb", "Reverbs" },
    { "hall", "Reverbs" },
    { "comp", "Dynamics" },
    { "eq", "EQ" },
    { "piano", "Piano" },
    { "drum", "Drums" },
    { "wavetable", "Wavetables" },
    { "chorus", "Modulation" },
    { "phaser", "Modulation" },
};

juce::String nameBeforeDash (const juce::String& name)
{
    // "Synth - Filter" gives "Synth"; a hyphen without spaces around it does not split the name.
    const int dash = name.indexOf (" - ");
    return dash >= 0 ? name.substring (0, dash) : name;
}
} // namespace

juce::String moduleCategoryName (int category) { return getModuleCategoryName (category); }

bool isPluginModule (const ModuleInfo& info) { return info.id.startsWith ("plugin.") || info.ownerId.isNotEmpty(); }

juce::String moduleGroupName (const ModuleInfo& info)
{
    if (isPluginModule (info))
        return nameBeforeDash (info.name);

    for (auto& group : moduleGroupTable (info.category))
        if (group.ids.contains (info.id, false))
            return group.name;

    if (info.id.startsWith ("fx.spec"))
        return "Spectral";

    const auto lowerId = info.id.toLowerCase();
    for (auto& k : keywordGroups)
        if (lowerId.contains (k.keyword))
            return k.group;

    return "More";
}

juce::String pluginModuleKey (const ModuleInfo& info, const std::vector<brimvale::plugins::HostedPluginEntry>& plugins)
{
    const juce::String* longest = nullptr;
    // The added dot stops "plugin.ab" from claiming "plugin.abc.osc". If one type id extends
    // another at a dot, the longest match wins whatever the list order.
    for (auto& p : plugins)
        if (info.id.startsWith (p.typeId + ".") && (longest == nullptr || p.typeId.length() > longest->length()))
            longest = &p.typeId;
    if (longest != nullptr)
        return *longest;

    const auto owner = nameBeforeDash (info.name).trim();
    for (auto& p : plugins)
        if (p.name.equalsIgnoreCase (owner))
            return p.typeId;

    return {};
}

juce::String pluginModuleKey (const ModuleInfo& info)
{
    return pluginModuleKey (info, brimvale::plugins::getPluginEntries());
}

juce::StringArray groupNamesOfCategory (int category)
{
    juce::StringArray names;
    for (auto& group : moduleGroupTable (category))
        names.add (group.name);
    return names;
}
