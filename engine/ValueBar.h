#pragma once

// A slider drawn as a bar with its value text inside, filled as the
// framework fills one, except that where the fill's end falls among the
// text's letters the text's line is left unfilled across the text: the end
// then runs above and below the letters rather than through one of them.
//
// Threads: message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale
{
// Where the letters of the text a slider shows in its own box lie, in the
// slider's pixels, as its label lays them out; empty without a box.
juce::Rectangle<float> valueTextInk (const juce::Slider& slider);

// Fills `fill` (in the slider's pixels), the value part of a horizontal bar,
// in the slider's track colour, leaving the line of its value text clear
// across the text when the fill ends among its letters.
void fillBarClearOfText (juce::Graphics& g, const juce::Slider& slider, juce::Rectangle<float> fill);

class ValueBar : public juce::Slider
{
public:
    using juce::Slider::Slider;
    void paint (juce::Graphics& g) override;
};
} // namespace brimvale
