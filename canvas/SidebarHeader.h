#pragma once

// The header above the module browser: the title area (a click asks for the
// theme panel), the search box, the MPE switch, the patch name and the zoom
// label (a click asks for a view reset).
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SidebarHeader : public juce::Component
{
public:
    SidebarHeader();
    ~SidebarHeader() override;

    std::function<void (const juce::String&)> onSearchChanged;
    std::function<void()> onThemeRequest;
    std::function<void (bool)> onMpeChanged;
    std::function<juce::String()> patchNameProvider;
    std::function<void()> onResetView;

    // Its state is set by the editor without notification.
    juce::ToggleButton mpeSwitch { "MPE" };
    juce::TextEditor searchBox;

    // The zoom label's text and the row that shows it; the editor replaces the
    // text and repaints that row.
    juce::String zoomLabelText { "100%" };
    juce::Rectangle<int> zoomLabelRow;

    // Search box colours and the like, from the Theme.
    void applyTheme();

    juce::Rectangle<int> getTitleArea() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarHeader)
};
