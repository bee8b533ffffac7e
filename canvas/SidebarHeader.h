#pragma once

// The fixed strip above the module browser: the program's name with the
// category dots (a click asks for the appearance panel), a status line with
// the patch name, the microtuning status and the canvas zoom (a click on the
// zoom asks for a view reset), and the search box with the "MPE" switch.
// Every effect goes out through the callbacks the editor sets.
//
// Threads: message thread only. The microtuning flag it reads is written by
// the processors (atomic, engine/Microtuning.h).

#include "hosting/TapToTypeEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class SidebarHeader : public juce::Component, private juce::Timer
{
public:
    SidebarHeader();
    ~SidebarHeader() override;

    std::function<void()> onLogoClicked;
    std::function<void()> onZoomClicked;
    std::function<void (const juce::String&)> onSearchChanged;
    std::function<juce::String()> getStatusText;
    std::function<void (bool)> onMpeToggled;

    // Recolours the search box and the MPE switch from the Theme; repaints.
    void applyTheme();

    // One step of the 250 ms status timer: rebuilds the status line and
    // repaints its area when it changed.
    void refreshStatus();

    juce::Rectangle<int> getLogoArea() const noexcept { return logoArea; }
    juce::Rectangle<int> getStatusArea() const noexcept { return statusArea; }
    juce::Rectangle<int> getZoomArea() const noexcept { return zoomArea; }

    // The status line as last built; the zoom text the editor sets ("100%").
    juce::String statusText;
    juce::String zoomText { "100%" };

    brimvale::TapToTypeEditor searchBox;
    juce::TextButton mpeButton { "MPE" };

    // The search box's colour for a sidebar colour.
    static juce::Colour searchBoxColourFor (juce::Colour sidebar);
    // The title's font size for the current title box.
    float titleFontSize() const;
    juce::Rectangle<int> getTitleBox() const;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void handleClick (juce::Point<int> p);

private:
    void timerCallback() override { refreshStatus(); }
    void paintTitle (juce::Graphics&, juce::Rectangle<int> titleBox) const;
    float titleWidthAt (float size) const;

    juce::Rectangle<int> logoArea, statusArea, zoomArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarHeader)
};

// The leaf of the glass look (header and module cards), filling `area`.
void drawLeafIcon (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);
