#pragma once

// A number written with a given count of decimal places, the one way every
// value text, label and report of the tree writes one. juce::String (x, 0)
// is not that: a count of 0 asks JUCE for its default form, up to six
// significant digits ("523.251", "1.23457e+06"), so a "0 decimals" text
// comes out with decimals.
//
// Threads: pure function, any thread but the audio thread (it makes a
// juce::String).

#include <juce_core/juce_core.h>

namespace brimvale
{
// `value` with exactly `places` decimals, as juce::String (value, places)
// writes it; 0 or fewer places write the nearest whole number, an exact half
// going to the even neighbour as the decimals do ("523", "1234567", "-3",
// never "-0"). Infinity and NaN are written as JUCE writes them.
juce::String decimalText (double value, int places);

// The text of a continuous value that has no text of its own, in as many
// decimals as a reader needs at its size: none from 100 up, one from 10, two
// below ("500", "22.5", "0.65"), three for a small fraction ("0.040"). The
// signature is that of a parameter's value-to-text function; a maximum
// length above 0 cuts the text to it.
juce::String plainValueText (float value, int maximumLength);
} // namespace brimvale
