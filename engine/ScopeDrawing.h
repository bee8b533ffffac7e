#pragma once

// Drawing shared by the scopes on cards (the waveform viewer and the tap
// graphs): one trace of samples across a plot, and durations as text.
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace brimvale
{
// "1.50 s", "20 ms", "2.50 ms": a duration given in milliseconds.
juce::String timeText (double milliseconds);

// Samples [start, start + window) of x across the plot; a value v sits at the
// plot's vertical centre minus v x zoom x half its height. Dense windows are
// drawn as a min/max envelope per pixel column.
void drawTrace (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<float>& x, double start, double window,
                float zoom, juce::Colour colour, float thickness);
} // namespace brimvale
