/*
 * Builds small module and plugin entries for browser tests and picks apart the rows that come
 * back. Entries made here go into a Tables object, whose sources() hands its four tables to the
 * browser code. The two row helpers then read the resulting SidebarRow list, so a test can compare
 * the order of items or look at one row.
 */
#pragma once

#include "canvas/SidebarRows.h"

#include <vector>

namespace brimvale::test
{
inline ModuleTypeEntry makeEntry (const juce::String& id, const juce::String& name, int category,
                                  const juce::String& description = {}, const juce::String& keywords = {},
                                  bool listed = true, const juce::String& owner = {})
{
    ModuleTypeEntry e;
    e.info.id = id;
    e.info.name = name;
    e.info.category = category;
    e.info.description = description;
    e.info.keywords = keywords;
    e.info.listed = listed;
    e.info.ownerId = owner;
    return e;
}

inline brimvale::plugins::HostedPluginEntry makePlugin (const juce::String& id, const juce::String& name,
                                                        bool patchVersion)
{
    brimvale::plugins::HostedPluginEntry p;
    p.id = id;
    p.name = name;
    p.typeId = "plugin." + id;
    // The two callbacks are set for a patch version and otherwise left unset. Both are stubs: the
    // converter returns empty ports and the loader reports false.
    if (patchVersion)
    {
        p.patchConverter = [] (BrimvaleZuzaderAudioProcessor&, juce::AudioProcessor&, juce::Point<int>) {
            return brimvale::plugins::PatchPorts {};
        };
        p.presetLoader = [] (juce::AudioProcessor&, const juce::File&) { return false; };
    }
    return p;
}

// Tables of our own for the browser to read.
struct Tables
{
    ModuleRegistry registry;
    std::vector<brimvale::plugins::HostedPluginEntry> plugins;
    std::vector<brimvale::presets::PatchGenerator> generators;
    std::vector<brimvale::presets::PatchTool> tools;

    BrowserSources sources() const { return { registry, plugins, generators, tools }; }
};

inline std::vector<juce::String> itemIds (const std::vector<SidebarRow>& rows)
{
    std::vector<juce::String> ids;
    for (auto& r : rows)
        if (r.itemId.isNotEmpty())
            ids.push_back (r.itemId);
    return ids;
}

// An item row answers to its item id; the section key counts only for rows without one. The first
// match wins, and the pointer goes stale once the vector changes or dies.
inline const SidebarRow* findRow (const std::vector<SidebarRow>& rows, const juce::String& itemOrKey)
{
    for (auto& r : rows)
        if (r.itemId == itemOrKey || (r.itemId.isEmpty() && r.sectionKey == itemOrKey))
            return &r;
    return nullptr;
}
} // namespace brimvale::test
