#pragma once

// A text shown whole in the room it has: the font it is drawn in steps down
// until the text fits on one line, squeezed as JUCE squeezes it, never below
// a smallest size. The card styles and the lent editors of the hosted
// instruments use it for lists and value boxes, the cards for their captions
// and titles.
//
// Threads: message thread.

#include <juce_graphics/juce_graphics.h>

namespace brimvale
{
namespace textfit
{
// Texts are not drawn smaller than this.
constexpr float smallestFont = 7.0f;

// `font`, or the tallest smaller one (down to smallestFont) at which `text`
// fits on one line of `width` px when squeezed to `minimumScale` (JUCE's
// default squeeze when that is 0).
juce::Font fontToFit (juce::Font font, const juce::String& text, float width, float minimumScale);
} // namespace textfit
} // namespace brimvale
