/*
 * Converts parameter values to display text and back, and resamples a shape to 160 points.
 * valueToText scales, offsets, inverts and multiplies in that order, and textToValue undoes these
 * steps from last to first, so a change to one needs its counterpart in the other. Notes and
 * frequencies have their own pair of conversions.
 */
#include "hosted/lumaro/modules/CardCallbacks.h"
#include "engine/DecimalText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace lumaropatch
{
using brvl_lumaro::ValueDetails;

namespace
{
// A number with a fixed count of decimals, 0 included, whatever the
// process's C locale.
juce::String withDecimals (double x, int decimals) { return ::brimvale::decimalText (x, decimals); }
} // namespace

bool resampleShape160 (const float* values, int count, std::vector<float>& points)
{
    constexpr int kPoints = 160;
    bool changed = points.size() != (size_t) kPoints;
    points.resize ((size_t) kPoints, 0.0f);
    // The first and last points hit the first and last values exactly; with 80 values, point 100
    // reads index 49. Without values each point becomes 0.
    for (int j = 0; j < kPoints; ++j)
    {
        float v = 0.0f;
        if (values != nullptr && count > 0)
        {
            // The sample at the truncated index, no blend of neighbours.
            const int i = (int) std::min ((int64_t) j * (int64_t) (count - 1) / (kPoints - 1), (int64_t) count - 1);
            v = values[i];
        }
        if (points[(size_t) j] != v)
        {
            points[(size_t) j] = v;
            changed = true;
        }
    }
    return changed;
}

juce::String unitTextFor (const ValueDetails& d)
{
    // The table writes most units with a leading blank (" secs").
    const juce::String u = juce::String (d.displayUnits).trim();
    if (u.isEmpty())
        return {};
    if (u == "secs")
        return " s";
    if (u == "semitones")
        return " st";
    if (u == "cents")
        return " ct";
    if (u == "%")
        return "%";
    return " " + u;
}

bool showsFrequency (const ValueDetails& d)
{
    return d.valueScale == ValueDetails::kLinear && d.displayUnits.empty() && d.maximum >= 128.0f
           && (d.id.find ("cutoff") != std::string::npos || d.id.find ("center") != std::string::npos);
}

juce::String valueToText (const ValueDetails& d, const juce::String& unit, double value)
{
    const double v = applyDisplayScale (d.valueScale, value);
    double c = (double) d.postOffset + v;
    // A reciprocal of 0 is shown as 0 instead of infinity.
    if (d.displayReciprocal)
        c = c == 0.0 ? 0.0 : 1.0 / c;
    const double x = (double) d.displayMultiplier * c;
    // Keeps about three digits: 123, 12.3 or 1.23.
    const int decimals = std::abs (x) >= 100.0 ? 0 : (std::abs (x) >= 10.0 ? 1 : 2);
    return withDecimals (x, decimals) + unit;
}

double textToValue (const ValueDetails& d, const juce::String& text)
{
    const double t = text.trim().getDoubleValue();
    // A multiplier of 0 cannot be undone, so it counts as 1.
    const double m = d.displayMultiplier == 0.0f ? 1.0 : (double) d.displayMultiplier;
    double v = t / m;
    if (d.displayReciprocal)
        v = v == 0.0 ? 0.0 : 1.0 / v;
    v -= (double) d.postOffset;
    // The even roots have no result below 0, so negative input is raised to 0 for them.
    const double c = std::max (v, 0.0);
    switch (d.valueScale)
    {
        case ValueDetails::kQuadratic: return std::sqrt (c);
        case ValueDetails::kCubic: return std::cbrt (c);
        case ValueDetails::kQuartic: return std::sqrt (std::sqrt (c));
        case ValueDetails::kSquareRoot: return v * v;
        // A logarithm needs a positive number; anything else gives the parameter's minimum.
        case ValueDetails::kExponential: return v > 0.0 ? std::log2 (v) : (double) d.minimum;
        default: return v;
    }
}

juce::String noteToFrequencyText (double note)
{
    // Note 69 is 440 Hz and 12 notes double it. Note 81 reads "880 Hz" and note 100 "2.64k".
    const double f = 440.0 * std::exp2 ((note - 69.0) / 12.0);
    if (f >= 1000.0)
        return withDecimals (f / 1000.0, f >= 10000.0 ? 1 : 2) + "k";
    return withDecimals (f, f < 10.0 ? 2 : (f < 100.0 ? 1 : 0)) + " Hz";
}

double frequencyTextToNote (const juce::String& text)
{
    const juce::String t = text.trim().toLowerCase();
    const double factor = t.contains ("k") ? 1000.0 : 1.0;
    // Only the leading number is read, so "2.64k" gives 2640. Text without a positive number ends
    // as note 0.
    const double f = t.getDoubleValue() * factor;
    return f > 0.0 ? 12.0 * std::log2 (f / 440.0) + 69.0 : 0.0;
}
} // namespace lumaropatch
