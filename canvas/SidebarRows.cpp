/*
 * Turns the module registry, plug-ins, generators and patch tools into a flat list of placed rows,
 * and a point on a row into the item it stands for. buildBrowserList() runs one ListBuilder whose
 * functions append rows and mostly move a shared y cursor down, so call order decides the order on
 * screen. A closed section or group keeps its header but gets no item rows. Category sections must
 * be built first, because they also collect the plug-in modules for a later section. The functions
 * at the end hold no state and work from a row's bounds and flags.
 */
#include "canvas/SidebarRows.h"

#include "canvas/BrowserSearch.h"
#include "canvas/ModuleGroups.h"
#include "engine/Theme.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
using brimvale::plugins::HostedPluginEntry;

std::uint32_t argb (juce::Colour c) { return c.getARGB(); }

std::uint32_t paletteColour (ThemeColour c) { return argb (Theme::get().activeColour (c)); }

// The running state of one rebuild.
struct ListBuilder
{
    // Held by reference: state and sources must outlive the builder, and the entry pointers used
    // below point into the source tables.
    const BrowserListState& state;
    const BrowserSources& sources;
    const int W;
    std::vector<SidebarRow> rows;
    int y = 10;

    bool isOpen (const juce::String& key) const { return state.openSections.contains (key, false); }

    // Adds the header in either case and returns whether the section is open, which tells the
    // caller whether to add its contents.
    bool addSectionHeader (const juce::String& key, const juce::String& title, std::uint32_t colour)
    {
        SidebarRow row;
        row.bounds = { 10, y, W - 20, 22 };
        row.label = title;
        row.colour = colour;
        row.sectionKey = key;
        rows.push_back (std::move (row));
        y += 26;
        return isOpen (key);
    }

    void addSectionItems (const std::vector<const ModuleTypeEntry*>& entries, std::uint32_t colour,
                          const juce::String& sectionKey)
    {
        juce::StringArray groups;
        std::vector<juce::String> groupOf;
        groupOf.reserve (entries.size());
        for (auto* e : entries)
        {
            groupOf.push_back (moduleGroupName (e->info));
            groups.addIfNotAlreadyThere (groupOf.back(), false);
        }

        juce::String currentGroup;
        bool open = true;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            // Headers need at least two distinct groups. One is added when the name differs from
            // the previous entry's, so a group's entries must be adjacent or its header repeats.
            // From y = 36, an open group of two and a closed group give a header at 39, rows at 57
            // and 77, a header at 100, and y = 118.
            if (groups.size() >= 2 && groupOf[i] != currentGroup)
            {
                SidebarRow header;
                header.bounds = { 16, y + 3, W - 26, 16 };
                header.label = groupOf[i];
                header.colour = colour;
                // The section's key as prefix lets groups of the same name open separately, such
                // as "section.1.More" and "section.2.More".
                header.sectionKey = sectionKey + "." + groupOf[i];
                header.isGroupHeader = 1;
                open = isOpen (header.sectionKey);
                rows.push_back (std::move (header));
                y += 21;
                currentGroup = groupOf[i];
            }
            if (open)
            {
                SidebarRow row;
                row.bounds = { 22, y, W - 32, 18 };
                row.label = entries[i]->info.name;
                row.itemId = entries[i]->info.id;
                rows.push_back (std::move (row));
                y += 20;
            }
        }
    }

    // "More" sorts after the other groups. Two equal groups give 0, which lets the caller go on to
    // compare names.
    static int compareGroups (const juce::String& a, const juce::String& b)
    {
        const bool aMore = a == "More", bMore = b == "More";
        if (aMore || bMore)
            return aMore == bMore ? 0 : (aMore ? 1 : -1);
        return a.compareNatural (b);
    }

    void addCategorySections (std::map<juce::String, std::vector<const ModuleTypeEntry*>>& pluginModules)
    {
        for (int c = 0; c < 5; ++c)
        {
            struct Item
            {
                const ModuleTypeEntry* entry;
                juce::String group;
            };
            std::vector<Item> items;
            for (auto& entry : sources.registry)
            {
                if (entry.info.category != c || ! entry.info.listed)
                    continue;
                // Plug-in modules are filed under their plug-in's key even if this category is
                // closed, so addPluginModulesSection() gets the full set.
                if (isPluginModule (entry.info))
                    pluginModules[pluginModuleKey (entry.info, sources.plugins)].push_back (&entry);
                else
                    items.push_back ({ &entry, moduleGroupName (entry.info) });
            }
            // Group comes before name because addSectionItems() needs each group's entries
            // together. Entries that compare equal keep registry order.
            std::stable_sort (items.begin(), items.end(), [] (const Item& a, const Item& b) {
                if (const int g = compareGroups (a.group, b.group); g != 0)
                    return g < 0;
                return naturalLess (a.entry->info.name, b.entry->info.name);
            });

            const auto key = "section." + juce::String (c);
            const auto colour = argb (getCategoryColour (c));
            if (addSectionHeader (key, moduleCategoryName (c), colour))
            {
                std::vector<const ModuleTypeEntry*> entries;
                for (auto& item : items)
                    entries.push_back (item.entry);
                addSectionItems (entries, colour, key);
                y += 8;
            }
        }
    }

    std::vector<const HostedPluginEntry*> pluginsByName() const
    {
        std::vector<const HostedPluginEntry*> sorted;
        for (auto& p : sources.plugins)
            sorted.push_back (&p);
        std::stable_sort (sorted.begin(), sorted.end(),
                          [] (auto* a, auto* b) { return naturalLess (a->name, b->name); });
        return sorted;
    }

    void addPluginsSection()
    {
        const auto colour = paletteColour (ThemeColour::plugins);
        if (! addSectionHeader ("plugins", "Plugins", colour))
            return;
        for (auto* p : pluginsByName())
        {
            auto* type = findModuleType (sources.registry, p->typeId);
            // A plug-in whose type is not in the registry gets no row.
            if (type == nullptr)
                continue;
            SidebarRow row;
            row.bounds = { 14, y, W - 24, 22 };
            row.label = p->name;
            row.itemId = p->typeId;
            row.colour = argb (type->info.getEffectiveColour());
            row.isPlugin = true;
            row.hasPatchVersion = p->patchConverter != nullptr;
            rows.push_back (std::move (row));
            y += 25;
        }
        y += 8;
    }

    // Categories 1 to 4 keep their order and the rest go last: 0, 2, 1 is sorted as 1, 2, 0.
    static int categoryRank (int category) { return category >= 1 && category <= 4 ? category : 5; }

    void addPluginModulesSection (std::map<juce::String, std::vector<const ModuleTypeEntry*>>& byPlugin)
    {
        // Unlike the other sections, this one leaves out its header when it has nothing to show.
        if (byPlugin.empty())
            return;

        std::vector<std::vector<const ModuleTypeEntry*>> ordered;
        // Plug-ins in the table come first, by name. Each list is moved out before its node is
        // erased, so the next loop sees just the modules with no matching plug-in. This uses up
        // the caller's map.
        for (auto* p : pluginsByName())
            if (auto it = byPlugin.find (p->typeId); it != byPlugin.end())
            {
                ordered.push_back (std::move (it->second));
                byPlugin.erase (it);
            }
        for (auto& [key, modules] : byPlugin) // std::map: plain String order of the keys
            ordered.push_back (std::move (modules));

        std::vector<const ModuleTypeEntry*> entries;
        for (auto& modules : ordered)
        {
            std::stable_sort (modules.begin(), modules.end(), [] (auto* a, auto* b) {
                const int ra = categoryRank (a->info.category), rb = categoryRank (b->info.category);
                if (ra != rb)
                    return ra < rb;
                return naturalLess (a->info.name, b->info.name);
            });
            entries.insert (entries.end(), modules.begin(), modules.end());
        }

        const auto colour = paletteColour (ThemeColour::plugins);
        if (addSectionHeader ("plugins.modules", "Plugin Modules", colour))
        {
            addSectionItems (entries, colour, "plugins.modules");
            y += 8;
        }
    }

    void addMutationSwitch()
    {
        // Uses the width left beside the title, held between 44 and 76 px. With a title 100.2 px
        // wide, W = 240 gives t = 91, s = 76 and the long label; W = 200 gives s = 51 and the
        // short one.
        const int t = W - (int) std::ceil (state.randomPresetTitleWidth) - 48;
        const int s = juce::jlimit (44, 76, t);
        SidebarRow row;
        row.bounds = { W - s - 14, y + 2, s, 18 };
        row.label = s > 69 ? "With Mutation" : "Mutate";
        row.itemId = withMutationItemId;
        row.colour = paletteColour (ThemeColour::presets);
        row.isToggle = true;
        // y does not move: the switch lies on the same line as the "Random Preset" header, so
        // addPresetSections() must follow directly.
        rows.push_back (std::move (row));
    }

    void addActionRow (const juce::String& label, const juce::String& id, bool hasMenu, bool wideText)
    {
        SidebarRow row;
        row.bounds = { 14, y, W - 28, 24 };
        row.label = label;
        row.itemId = id;
        row.colour = paletteColour (ThemeColour::presets);
        row.isAction = true;
        row.hasMenu = hasMenu;
        row.wideText = wideText;
        rows.push_back (std::move (row));
        y += 29;
    }

    void addPresetSections()
    {
        const auto colour = paletteColour (ThemeColour::presets);
        auto& generators = sources.generators;
        // The header call stands first in the condition, so the section appears even without
        // generators, and back() is not called on an empty table.
        if (addSectionHeader ("presets", "Random Preset", colour) && ! generators.empty())
        {
            // The table keeps "gen.random" last; it leads the section.
            auto& last = generators.back();
            addActionRow (last.name, last.id, last.buildMenu != nullptr, true);
            // Stops before the last entry, which is already placed: a, b, gen.random is listed as
            // gen.random, a, b.
            for (size_t i = 0; i + 1 < generators.size(); ++i)
                addActionRow (generators[i].name, generators[i].id, generators[i].buildMenu != nullptr, false);
            y += 4;
        }

        if (addSectionHeader ("addEffect", "Quick-Add Effects", colour))
        {
            std::vector<const brimvale::presets::PatchTool*> tools;
            for (auto& t : sources.tools)
                tools.push_back (&t);
            std::stable_sort (tools.begin(), tools.end(),
                              [] (auto* a, auto* b) { return naturalLess (a->name, b->name); });
            for (auto* t : tools)
                addActionRow (t->name, t->id, false, true);
        }
    }
};
} // namespace

BrowserSources BrowserSources::global()
{
    return { getModuleRegistry(), brimvale::plugins::getPluginEntries(), brimvale::presets::getGenerators(),
             brimvale::presets::getPatchTools() };
}

// Digits compare by value, so "Osc 2" comes before "Osc 10".
bool naturalLess (const juce::String& a, const juce::String& b) { return a.compareNatural (b) < 0; }

BrowserListLayout buildBrowserList (const BrowserListState& state, const BrowserSources& sources)
{
    BrowserListLayout layout;
    ListBuilder b { state, sources, state.width, {}, 10 };

    // Search results replace all sections. This branch returns before the footer is placed, so the
    // footer fields keep their initial values.
    if (state.searchText.isNotEmpty())
    {
        const auto hits = findSearchHits (state.searchText, sources);
        const int y = layoutSearchRows (b.rows, hits, 10, state.width);
        layout.rows = std::move (b.rows);
        layout.height = y + 20;
        return layout;
    }

    std::map<juce::String, std::vector<const ModuleTypeEntry*>> pluginModules;
    b.addCategorySections (pluginModules);
    b.addPluginsSection();
    b.addPluginModulesSection (pluginModules);
    b.y += 6;
    b.addMutationSwitch();
    b.addPresetSections();

    b.y += 10;
    // A negative height means no footer; zero still gets the line. From y = 510 with a height of
    // 100, the line is at 514, the footer at 524 and the list ends at 654.
    if (state.footerHeight >= 0)
    {
        layout.footerLineY = b.y + 4;
        layout.footerLineWidth = b.W - 20;
        b.y += 14;
        layout.footerBounds = { 10, b.y, b.W - 20, state.footerHeight };
        layout.footerVisible = true;
        b.y += state.footerHeight + 30;
    }
    layout.rows = std::move (b.rows);
    layout.height = b.y;
    return layout;
}

//==============================================================================
bool isInPatchZone (const SidebarRow& row, juce::Point<int> p)
{
    const auto& r = row.bounds;
    // The right and bottom edges are excluded: a row at y = 100, 22 high, with its right edge at
    // 226 has the zone x 180 to 225, y 102 to 119. A row under 5 px high has an empty zone.
    const int bottom = r.getHeight() < 5 ? r.getY() + 2 : r.getY() + r.getHeight() - 2;
    return p.x >= r.getRight() - 46 && p.x < r.getRight() && p.y >= r.getY() + 2 && p.y < bottom;
}

// Tests neither y nor the right edge, so p must already lie within the row.
bool isInMenuZone (const SidebarRow& row, juce::Point<int> p) { return p.x >= row.bounds.getRight() - 30; }

// Points on the same part of the same item give equal keys, while "gen.random|menu" and
// "gen.random|row" differ. The patch zone gives "patch" even on a plug-in without a patch version.
juce::String rowPartKey (const SidebarRow& row, juce::Point<int> p)
{
    juce::String part = "row";
    if (row.isPlugin)
        part = isInPatchZone (row, p) ? "patch" : "gui";
    else if (row.isAction && row.hasMenu && isInMenuZone (row, p))
        part = "menu";
    return row.itemId + "|" + part;
}

juce::String pluginSuffix (const juce::String& itemId)
{
    // The first match counts, and 7 is the length of "plugin.": "plugin.abc" gives "abc", and an
    // id without that text gives an empty string.
    const int at = itemId.indexOf ("plugin.");
    return at >= 0 ? itemId.substring (at + 7) : juce::String();
}

ChosenItem chosenItemFor (const SidebarRow& row, juce::Point<int> p, bool rightButton)
{
    if (row.isPlugin)
    {
        // A right click anywhere on a plug-in row counts as a patch click. For "plugin.abc" a
        // patch click gives "pluginpatch:abc" with the menu flag set, other clicks "plugingui:abc"
        // without it.
        const bool patch = isInPatchZone (row, p) || rightButton;
        // With no patch version nothing is chosen; the click does not fall back to the plug-in's
        // GUI.
        if (patch && ! row.hasPatchVersion)
            return {};
        return { (patch ? "pluginpatch:" : "plugingui:") + pluginSuffix (row.itemId), patch };
    }
    // On rows without a menu the button makes no difference: a right click returns the same item
    // as a left click, with the flag off.
    const bool menu = row.isAction && row.hasMenu && (isInMenuZone (row, p) || rightButton);
    return { row.itemId, menu };
}
