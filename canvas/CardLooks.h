#pragma once

// The card style the Theme asks for, and what the canvas paints of it: the
// controls' look-and-feel and the glass backdrop.
//
// Threads: message thread only.

#include "engine/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale::cardlooks
{
enum class Style
{
    plain,
    skeuomorphic,
    glass
};

// Glass wins when both switches are on.
Style currentStyle();

// The process-wide look of the current style's card controls (the plain
// style's is JUCE's standard look with lists and value boxes that keep their
// text whole).
juce::LookAndFeel* forCurrentStyle();

// Paints the editor-wide glass backdrop for `area` (in g's coordinates).
void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area);
} // namespace brimvale::cardlooks
