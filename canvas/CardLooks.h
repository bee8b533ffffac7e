#pragma once

// The look-and-feels of the card controls and the glass backdrop, as the
// canvas sees them. The editor's style library provides them; without it the
// controls keep JUCE's standard look and the backdrop is a plain gradient.
//
// Threads: message thread only.

#include "engine/Theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brimvale::cardlooks
{
struct Provider
{
    std::function<juce::LookAndFeel*()> skeuomorphic;
    std::function<juce::LookAndFeel*()> glass;
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> backdrop;
};

Provider& provider();

// The look of the current style: the glass one wins when both switches are on;
// null for the plain style.
juce::LookAndFeel* forCurrentStyle();

// Paints the editor-wide glass backdrop for `area` (given in g's coordinates).
void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area);

enum class Style
{
    plain,
    skeuomorphic,
    glass
};

Style currentStyle();
} // namespace brimvale::cardlooks
