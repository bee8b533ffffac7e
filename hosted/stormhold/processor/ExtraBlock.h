#pragma once

// The "Extra" element of a Stormhold preset or state: every part of a sound
// that is not a host parameter, as short texts with their own separators.
//
// The reader starts from the sound it is given and changes only what it can
// read: a missing or malformed attribute leaves its fields as they are, and a
// number that is not finite ("nan", "inf", "1e999") counts as malformed.
// Beyond the LFO curves (0..34) and the sync values (at least 1) numbers are
// stored as written; the engine keeps what it plays within its own limits.
//
// Threads: pure functions, any thread but the audio thread.

#include "hosted/stormhold/engine/Patch.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace brvl_stormhold
{
juce::ValueTree writeExtraBlock (const stormhold::Patch& sound);
// An invalid tree changes nothing.
void readExtraBlock (const juce::ValueTree& extra, stormhold::Patch& sound);

// The text split at every "," (an empty text gives no items), each item a
// number; items that are not finite numbers are NaN. No list of the block
// has more than a few items, so at most `maxItems` are read.
std::vector<double> parseFloatList (const juce::String& text, int maxItems = 64);
void parseCurvePoints (const juce::String& text, stormhold::KeyCurve& curve);
juce::String formatCurvePoints (const stormhold::KeyCurve& curve);

// A finite number, or NaN (JUCE's parse accepts "nan" and "inf").
double readFiniteNumber (const juce::String& text);
// The C library's atoi, saturated to the int range instead of overflowing.
int readLeadingInt (const juce::String& text);
// A number truncated toward zero into the int range; NaN gives `fallback`.
int truncatedInt (double value, int fallback) noexcept;
// `value` with exactly `digits` places after the point.
juce::String fixedNumber (double value, int digits);
} // namespace brvl_stormhold
