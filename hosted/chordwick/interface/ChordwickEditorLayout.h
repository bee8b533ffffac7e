#pragma once

// The geometry and the texts of Chordwick's editor: everything that follows
// from the window size alone, and the labels its lists share.

#include <juce_graphics/juce_graphics.h>

namespace brvl_chordwick
{
struct EditorMetrics
{
    int contentWidth = 0, height = 0;
    float heightScale = 1.0f, uiScale = 1.0f;
    int headerHeight = 0, rowHeight = 0, humanizeRowY = 0, humanizeRowHeight = 0, transposeRowY = 0;
    int panelTop = 0, panelHeight = 0, animationTop = 0, controlHeight = 22, animRowHeight = 0;
    int animationRowY[4] {};
    int spacing = 4, manualHeaderHeight = 0, manualRowHeight = 0, manualRowsTop = 0;
    int scaleRowY[7] {};

    // k scaled to the window, rounded.
    int u (float k) const noexcept { return juce::roundToInt (k * uiScale); }
    // A caption height that never goes below 8 points.
    float fontHeight (float k) const noexcept { return juce::jmax (k * uiScale, 8.0f); }
};

constexpr int editorWidth = 560, editorHeight = 592;
constexpr int editorMinWidth = 420, editorMinHeight = 451, editorMaxWidth = 1680, editorMaxHeight = 1706;
constexpr int keyboardWidth = 50;

EditorMetrics computeEditorMetrics (int width, int height) noexcept;

// The SCALE COLOURS strip above the animation section.
struct ColourStrip
{
    int top = 0;
    float keyHeight = 0.0f, keyWidth = 0.0f;
    float left (int pitchClass) const noexcept { return (keyWidth + 2.0f) * (float) pitchClass + 62.0f; }
};
ColourStrip colourStripOf (const EditorMetrics& m) noexcept;
// The pitch class of the strip key under editor point (x, y), or -1.
int scaleKeyAt (const EditorMetrics& m, int x, int y) noexcept;

// Where the ANIMATION heading and the mode title are drawn: their widths
// follow the window, their heights stay.
juce::Rectangle<float> animationHeadingArea (const EditorMetrics& m) noexcept;
juce::Rectangle<float> modeTitleArea (const EditorMetrics& m, int mode) noexcept;

// A white key shows its note colour lightened.
juce::Colour lightenedKeyColour (juce::Colour c) noexcept;
bool isBlackPitchClass (int pitchClass) noexcept;
// The colour of a mode's button and panel tint.
juce::uint32 modeAccent (int mode) noexcept;

juce::String inversionLabel (int n);
juce::String octaveLabel (int n);
juce::String intervalLabel (int n);

// The intervals the manual randomisers choose from.
constexpr int randomSemitones[13] = { -12, -7, -5, -4, -3, 0, 3, 4, 5, 7, 8, 9, 12 };
} // namespace brvl_chordwick
