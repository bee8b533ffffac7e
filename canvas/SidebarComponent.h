#pragma once

// The module browser beside the patch canvas: the listed module types in
// collapsible category sections and groups, the hosted plug-ins and their
// modules, the patch generators and patch tools, or the search results while
// the header's search box holds text. A chosen row goes to the owner as one
// item text (a module type id, "plugingui:" / "pluginpatch:" + a plug-in id,
// a generator or patch-tool id) and a menu flag; the browser itself never
// changes the patch. A row acts only on a second click on the same part
// within 450 ms, so a stray click never adds a module.
//
// Threads: message thread only.

#include "canvas/SidebarRows.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The description shown after the pointer rests on a row.
class SidebarTooltip : public juce::Component
{
public:
    SidebarTooltip();

    // Lays out the title and text at `width` and sizes the tooltip to them.
    void setContent (const juce::String& title, const juce::String& text, int width);

    void paint (juce::Graphics&) override;

private:
    juce::TextLayout layout;
};

class SidebarComponent : public juce::Component, private juce::Timer
{
public:
    using ItemCallback = std::function<void (const juce::String& item, bool menuRequested)>;

    explicit SidebarComponent (ItemCallback onItemChosen);
    ~SidebarComponent() override;

    // Rebuilds the rows, places the footer and sets the browser's own size.
    // Does not repaint.
    void rebuildList();

    // The component shown under the last section (the modulation table); owned
    // by the caller, added here as a child and placed by rebuildList.
    void setFooter (juce::Component* newFooter);
    juce::Component* getFooter() const noexcept { return footer.getComponent(); }

    // Width of the list: the enclosing viewport's width less its scroll bar.
    int availableListWidth() const;

    void closeTooltip();

    // What mouseUp, mouseMove and mouseExit do, at a point in the browser.
    void handleClick (juce::Point<int> p, bool rightButton, bool dragged);
    void handleHover (juce::Point<int> p);
    void handleExit();
    // One step of the tooltip timer.
    void updateTooltip();

    // Reads other tables than the process-wide ones (tests).
    void useSources (const BrowserSources& custom);

    //==========================================================================
    std::vector<SidebarRow> rows;
    // Keys of the open sections and groups; absent means closed.
    juce::StringArray openSections;
    bool withMutation = false;
    // Non-empty: the list shows search results.
    juce::String searchText;

    int footerLineY = -1;
    int footerLineWidth = 0;

    juce::String hoveredItemId;
    juce::Point<int> hoverPoint;
    juce::uint32 hoverTime = 0;
    juce::String armedKey;
    juce::uint32 armedTime = 0;
    std::unique_ptr<SidebarTooltip> tooltip;

    ItemCallback onItemChosen;
    std::function<void (const juce::StringArray&)> onOpenSectionsChanged;
    std::function<void (bool)> onWithMutationChanged;

    // The millisecond clock and the pointer test; replaceable so that timing
    // and hovering can be checked without waiting or a real pointer.
    std::function<juce::uint32()> clock;
    std::function<bool()> pointerIsOver;

    static constexpr juce::uint32 secondClickWindowMs = 450;
    static constexpr int tooltipDelayMs = 1500;

    //==========================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void timerCallback() override;
    BrowserSources sources() const;
    const SidebarRow* itemRowAt (juce::Point<int> p) const;
    void paintRow (juce::Graphics&, const SidebarRow&, bool decorated) const;
    void paintGroupHeader (juce::Graphics&, const SidebarRow&, bool decorated) const;
    void paintActionRow (juce::Graphics&, const SidebarRow&, bool decorated) const;
    void paintPluginRow (juce::Graphics&, const SidebarRow&) const;
    void paintPlainRow (juce::Graphics&, const SidebarRow&, bool decorated) const;

    // The footer may be destroyed before the browser.
    juce::Component::SafePointer<juce::Component> footer;
    std::optional<BrowserSources> customSources;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarComponent)
};

// The glass panel of the decorated looks (browser section headers and action
// rows): shadow, body, glow, sheen and outlines, alphas scaled by strength.
void drawGlassPanel (juce::Graphics&, juce::Rectangle<float> r, juce::Colour tint, float corner, float strength);
