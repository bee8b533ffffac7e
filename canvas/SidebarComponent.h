#pragma once

// The module browser: the registered module types by category, filtered by
// the search text, with collapsible sections, the modulation table among its
// rows and the "With Mutation" switch. A chosen row goes to the item callback.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class ModulationTable;

// The tooltip window the browser owns: it shows a row's description and the
// tooltips of every other control of the window.
class SidebarTooltip : public juce::TooltipWindow
{
public:
    SidebarTooltip() : juce::TooltipWindow (nullptr, 700) {}
};

class SidebarComponent : public juce::Component, public juce::TooltipClient
{
public:
    // item: a module type id, "plugingui:" / "pluginpatch:" + a plug-in id, or a
    // generator or patch tool id; options: the click was in the row's menu zone
    // or used the right button.
    using ItemCallback = std::function<void (const juce::String& item, bool options)>;

    explicit SidebarComponent (ItemCallback itemCallback);
    ~SidebarComponent() override;

    juce::String searchText;
    std::unique_ptr<SidebarTooltip> tooltipWindow;

    bool withMutation = false;
    std::function<void (bool)> onWithMutationChanged;

    // Names of the collapsed sections.
    juce::StringArray sectionState;
    std::function<void (const juce::StringArray&)> onSectionStateChanged;

    // The browser adds the table as a hidden child and places it among its rows.
    void setModulationTable (ModulationTable* table);

    // Rebuilds the rows from the registry, the search text, the section state
    // and the modulation table, and sizes the browser.
    void rebuildList();

    struct Row
    {
        enum class Kind
        {
            section,
            item,
            plugin,
            toggle,
            table
        };
        Kind kind = Kind::item;
        juce::String id, text, description;
        juce::Colour colour;
        int y = 0, height = 22;
        bool hasMenuZone = false;
        bool hasPatchVersion = false;
    };
    const std::vector<Row>& getRows() const noexcept { return rows; }
    const Row* rowAt (int y) const;

    // What a click at x on a row sends (nothing when `item` comes back empty).
    void clickRow (const Row& row, float x, bool rightButton);

    static constexpr int rowHeight = 22, sectionHeight = 24;
    static constexpr int menuZoneWidth = 30, patchZoneWidth = 46;

    juce::String getTooltip() override;
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    int layoutWidth() const;

    ItemCallback itemCallback;
    juce::Component::SafePointer<ModulationTable> table;
    std::vector<Row> rows;
    int hoveredRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarComponent)
};
