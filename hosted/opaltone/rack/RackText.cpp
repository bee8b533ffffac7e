/*
 * Turns parameter values into display text, with formatFixed doing the digit work that the other
 * functions reach directly or through formatNearest. The unit formatters choose unit and places
 * from the value before rounding. Nothing is kept between calls.
 */
#include "hosted/opaltone/rack/RackText.h"

#include <cmath>

namespace brvl_opaltone::opltui
{
juce::String formatFixed (double v, int decimals)
{
    if (! std::isfinite (v))
        return "0";
    decimals = juce::jlimit (0, 9, decimals);
    double scale = 1.0;
    for (int i = 0; i < decimals; ++i)
        scale *= 10.0;
    // Works in whole units of the last place so carries come out right: 1.999 at two places is 200
    // units, giving "2.00".
    const double scaled = std::abs (v) * scale;
    if (scaled >= 9.0e18)
        return juce::String::formatted ("%.*f", decimals, v); // beyond any tie
    const long long units = std::llround (scaled);
    const long long whole = units / (long long) scale;
    juce::String text = units != 0 && v < 0.0 ? "-" : "";
    text << juce::String (whole);
    if (decimals > 0)
    {
        const auto fraction = juce::String (units - whole * (long long) scale);
        // Puts back zeros the integer lost: 1.05 at two places leaves fraction 5, padded to "05".
        text << "." << juce::String::repeatedString ("0", decimals - fraction.length()) << fraction;
    }
    return text;
}

juce::String formatNearest (double v)
{
    if (! std::isfinite (v))
        return "0";
    const double n = std::nearbyint (v);
    return formatFixed (n == 0.0 ? 0.0 : n, 0);
}

juce::String formatHertz (float hz)
{
    if (hz >= 1000.0f)
        return formatFixed (hz * 0.001, hz < 10000.0f ? 2 : 1) + " kHz";
    if (hz < 10.0f)
        return formatFixed (hz, 2) + " Hz";
    if (hz < 100.0f)
        return formatFixed (hz, 1) + " Hz";
    return formatNearest (hz) + " Hz";
}

juce::String formatSeconds (float seconds)
{
    if (seconds < 1.0f)
        return formatNearest (seconds * 1000.0) + " ms";
    return formatFixed (seconds, seconds < 10.0f ? 2 : 1) + " s";
}

juce::String formatKnobValue (float v, const juce::String& unit, float step)
{
    if (unit == "%")
        return formatNearest (v) + " %";
    // From 999.5 the number would round to 1000, so it moves up a unit, and the step is scaled
    // with it.
    if (unit == "Hz" && v >= 999.5f)
        return formatKnobValue (v * 0.001f, "kHz", step * 0.001f);
    if (unit == "ms" && v >= 999.5f)
        return formatKnobValue (v * 0.001f, "s", step * 0.001f);
    const float magnitude = std::abs (v);
    // The limits sit half a place below 10 and 100, so 9.996 reads "10.0", not "10.00".
    int decimals = magnitude >= 99.95f ? 0 : (magnitude >= 9.995f ? 1 : 2);
    // A step of 0.5 gives ceil(0.301) = 1 place; the 0.0001 keeps float error in a step of 0.01
    // from asking for three.
    if (step > 0.0f)
        decimals = juce::jmin (decimals, juce::jmax (0, (int) std::ceil (-std::log10 (step) - 0.0001)));
    auto text = decimals > 0 ? formatFixed (v, decimals) : formatNearest (v);
    if (unit.isNotEmpty())
        text << " " << unit;
    return text;
}

juce::String formatChordStep (float semitones)
{
    const double n = std::isfinite (semitones) ? std::nearbyint (semitones) : 0.0;
    if (n == 0.0)
        return "off";
    return (n > 0.0 ? "+" : "") + formatFixed (n, 0) + " st";
}
} // namespace brvl_opaltone::opltui
