#pragma once

// The number texts of the effect rack's knobs and displays, written by one
// helper: fixed decimals rounded half away from zero, whatever the C library
// does with a tie (JUCE's String (double, places) goes through the stream,
// which rounds an exact tie to even, and writes 1e6 with no places as
// "1e+06"). Whole numbers ("35 %", "250 ms") round halves to even.
//
// Threads: pure functions, any thread.

#include <juce_core/juce_core.h>

namespace brvl_opaltone::opltui
{
// v with exactly `decimals` places (0 gives an integer), an ASCII minus sign
// only when the rounded value is not zero.
juce::String formatFixed (double v, int decimals);
// The nearest integer, halves to even, as text.
juce::String formatNearest (double v);

// "0.50 Hz", "100.0 Hz", "1000 Hz", "1.00 kHz", "10.0 kHz".
juce::String formatHertz (float hz);
// "250 ms", "1000 ms", "1.00 s", "12.3 s".
juce::String formatSeconds (float seconds);
// A continuous knob's value: "35 %", "7.00 ms", "1.00 s", "1.50 kHz", "0.30";
// the step limits the places.
juce::String formatKnobValue (float v, const juce::String& unit, float step);
// A chord interval: "off", "+7 st", "-12 st".
juce::String formatChordStep (float semitones);
} // namespace brvl_opaltone::opltui
