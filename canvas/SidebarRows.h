#pragma once

// The row list of the module browser as plain values: what the browser shows
// for a given state and width, worked out without any component, so that the
// list and its search can be checked without a display.
//
// Threads: message thread (reads the registry, the hosted plug-in entries and
// the generator tables, all fixed after start-up).

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "generators/PatchGenerators.h"

#include <cstdint>
#include <vector>

struct SidebarRow
{
    juce::Rectangle<int> bounds;
    juce::String label;
    // What the row chooses; empty for headers and the search summary.
    juce::String itemId;
    // White means the row has no colour of its own.
    std::uint32_t colour = 0xffffffff;
    bool isAction = false;
    bool hasMenu = false;
    bool wideText = false;
    bool isToggle = false;
    bool isPlugin = false;
    bool hasPatchVersion = false;
    // Key of a section or group header; empty on every other row.
    juce::String sectionKey;
    int isGroupHeader = 0;
    juce::String hint;
};

// Everything the list is built from.
struct BrowserSources
{
    const ModuleRegistry& registry;
    const std::vector<brimvale::plugins::HostedPluginEntry>& plugins;
    const std::vector<brimvale::presets::PatchGenerator>& generators;
    const std::vector<brimvale::presets::PatchTool>& tools;

    // The process-wide tables.
    static BrowserSources global();
};

struct BrowserListState
{
    juce::StringArray openSections;
    juce::String searchText;
    // The list width W.
    int width = 208;
    // Height of the footer, or below 0 when there is none.
    int footerHeight = -1;
    // Width of "Random Preset" in the section title's font; sizes the mutation switch.
    float randomPresetTitleWidth = 0.0f;
};

struct BrowserListLayout
{
    std::vector<SidebarRow> rows;
    int footerLineY = -1;
    int footerLineWidth = 0;
    bool footerVisible = false;
    juce::Rectangle<int> footerBounds;
    // The browser's own height.
    int height = 0;
};

// The rows of the sections, or of the search results when the state holds a
// search text.
BrowserListLayout buildBrowserList (const BrowserListState& state, const BrowserSources& sources);

// Natural order ("Osc 2" before "Osc 10"), ignoring case.
bool naturalLess (const juce::String& a, const juce::String& b);

//==============================================================================
// Which part of a row a click at p hits: "patch" or "gui" on a plug-in row,
// "menu" or "row" on an action row with a menu, else "row".
bool isInPatchZone (const SidebarRow& row, juce::Point<int> p);
bool isInMenuZone (const SidebarRow& row, juce::Point<int> p);
juce::String rowPartKey (const SidebarRow& row, juce::Point<int> p);

// Text after the first "plugin." of a plug-in row's id; empty without one.
juce::String pluginSuffix (const juce::String& itemId);

// The item text and menu flag a chosen row hands to the editor; an empty item
// means the click does nothing (a Patch zone without a patch version).
struct ChosenItem
{
    juce::String item;
    bool menuRequested = false;
};
ChosenItem chosenItemFor (const SidebarRow& row, juce::Point<int> p, bool rightButton);

constexpr const char* withMutationItemId = "toggle.withMutation";
