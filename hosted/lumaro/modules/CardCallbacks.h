#pragma once

// What Lumaro's stage cards share: the resampling of a wave frame or an
// LFO shape to the points of a card's shape view, and the text conversions
// of parameters built from Lumaro's value descriptions.

#include "hosted/lumaro/state/ParameterDetails.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace lumaropatch
{
// A curve of `count` values resampled to the 160 points of a shape view;
// true when a point changed.
bool resampleShape160 (const float* values, int count, std::vector<float>& points);

// Texts of a value: the general pair of a description (with the unit text
// the parameter builder picks), and the note-to-frequency pair of cutoffs
// and centres.
juce::String unitTextFor (const brvl_lumaro::ValueDetails& details);
bool showsFrequency (const brvl_lumaro::ValueDetails& details);
juce::String valueToText (const brvl_lumaro::ValueDetails& details, const juce::String& unit, double value);
double textToValue (const brvl_lumaro::ValueDetails& details, const juce::String& text);
juce::String noteToFrequencyText (double note);
double frequencyTextToNote (const juce::String& text);
} // namespace lumaropatch
