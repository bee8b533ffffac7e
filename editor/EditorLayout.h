#pragma once

// The formulas of the editor's layout, as plain functions of sizes. The window
// is designed for 1200 x 700; one scale fits that design to the window and the
// children are placed in logical units.

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace brimvale::layout
{
constexpr int designWidth = 1200, designHeight = 700;
constexpr int browserWidth = 220, headerHeight = 80, toolbarHeight = 38, mutatorHeight = 34;
constexpr int buttonHeight = 22, buttonY = 8, buttonGap = 5;

// max(0.1, min(h / 700, w / 1200)).
float scaleFor (int width, int height);
// A pixel size in logical units: size / scale, to the nearest integer (ties to even).
int logical (int pixels, float scale);

// The keyboard strip's height for a logical height H and a stored height k
// (0 or below: automatic, one sixth of H within 90 .. 140).
int keyboardStripHeight (int H, int storedHeight);
// The same while the full view is open, in real pixels of a window t high.
int fullViewKeyboardStripHeight (int t, int storedHeight);

struct ToolbarPlacement
{
    std::vector<juce::Rectangle<int>> buttons;
    juce::Rectangle<int> zoomOut, zoomIn;
    int contentWidth = 0;
    int stretch = 0;
};

// Places buttons of the given natural widths in a strip `available` wide,
// with "-" and "+" at the right end of the content.
ToolbarPlacement placeToolbar (const std::vector<int>& naturalWidths, int available);

juce::Rectangle<int> themePanelBounds (int browserColumn, int patchWidth, int patchHeight);
juce::Rectangle<int> renderPanelBounds (int browserColumn, int patchWidth, int patchHeight);

// "125%" for 1.25; halves round to even.
juce::String zoomLabel (float zoom);
} // namespace brimvale::layout
