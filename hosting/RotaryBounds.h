#pragma once

// The square a knob is drawn in: the largest one centred in the bounds a
// look-and-feel is handed, so a knob in a wide or tall cell stays round.
//
// Threads: pure function, message thread (drawing).

#include <juce_graphics/juce_graphics.h>

namespace brimvale::plugins
{
inline juce::Rectangle<int> rotarySquare (int x, int y, int width, int height)
{
    const int side = juce::jmax (0, juce::jmin (width, height));
    return { x + (width - side) / 2, y + (height - side) / 2, side, side };
}

// Replaces x, y, width and height by the centred square of them.
inline void squareRotaryBounds (int& x, int& y, int& width, int& height)
{
    const auto r = rotarySquare (x, y, width, height);
    x = r.getX();
    y = r.getY();
    width = r.getWidth();
    height = r.getHeight();
}
} // namespace brimvale::plugins
