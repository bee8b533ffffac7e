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
    char text[320];
    std::snprintf (text, sizeof (text), "%.0f", whole);
    return text;
}
} // namespace brimvale
