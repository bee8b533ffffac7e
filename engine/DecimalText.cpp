/*
 * Writes numbers as text with a chosen or size-dependent count of decimals.
 */
#include "engine/DecimalText.h"

#include <cmath>
#include <cstdio>

namespace brimvale
{
juce::String decimalText (double value, int places)
{
    if (places > 0 || ! std::isfinite (value))
        return juce::String (value, places);
    const double whole = std::nearbyint (value) + 0.0; // + 0.0 turns -0 into 0
    if (std::abs (whole) < 9.0e18)
        return juce::String ((juce::int64) whole);
    // The largest double has 309 digits, so sign and terminator fit too.
    char text[320];
    std::snprintf (text, sizeof (text), "%.0f", whole);
    return text;
}

juce::String plainValueText (float value, int maximumLength)
{
    const double a = std::abs ((double) value);
    // Zero is kept out of the three-decimal case and reads "0.00".
    const int places = a >= 100.0 ? 0 : a >= 10.0 ? 1 : (a > 0.0 && a < 0.1) ? 3 : 2;
    const auto text = decimalText ((double) value, places);
    return maximumLength > 0 ? text.substring (0, maximumLength) : text;
}
} // namespace brimvale
