/*
 * Turns durations into short labels and sample vectors into one trace on a plot. The trace takes
 * one of two routes, picked by how many samples fall on a pixel: a stroked curve through the
 * samples, or a filled min/max band. Both share one value-to-height mapping, and no state is kept
 * between calls.
 */
#include "engine/ScopeDrawing.h"
#include "engine/DecimalText.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
juce::String timeText (double t)
{
    // Precision falls as the value grows: 1500 is passed on as 1.5 with two decimals, 12500 as
    // 12.5 with none.
    if (t >= 1000.0)
        return decimalText (t / 1000.0, t >= 10000.0 ? 0 : 2) + " s";
    if (t >= 10.0)
        return decimalText (t, 0) + " ms";
    return juce::String (t, 2) + " ms";
}

void drawTrace (juce::Graphics& g, juce::Rectangle<float> plot, const std::vector<float>& x, double start, double window,
                float zoom, juce::Colour colour, float thickness)
{
    const int n = (int) x.size();
    if (n <= 1 || window <= 0.0 || plot.getWidth() <= 0.0f)
        return;
    const float y0 = plot.getY() + plot.getHeight() / 2.0f;
    // Y grows downwards, so larger values give smaller y; the envelope below relies on this.
    auto yOf = [&] (float v) { return y0 - v * zoom * plot.getHeight() / 2.0f; };
    const double perPixel = window / plot.getWidth();
    g.setColour (colour);
    juce::Path path;

    // A 200 pixel plot strokes windows of up to 1200 samples and fills an envelope beyond that.
    if (perPixel <= 6.0)
    {
        // Rounding outwards carries the curve to both plot edges: start 2.5 and window 4 take
        // samples 2 to 7, the outer ones slightly outside the plot.
        const int first = std::max ((int) std::floor (start), 0), last = std::min ((int) std::ceil (start + window), n - 1);
        for (int i = first; i <= last; ++i)
        {
            const float px = plot.getX() + (float) ((i - start) / window) * plot.getWidth();
            if (i == first)
                path.startNewSubPath (px, yOf (x[(size_t) i]));
            else
                path.lineTo (px, yOf (x[(size_t) i]));
        }
        g.strokePath (path, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        return;
    }

    // Dense windows: a min/max envelope per pixel column keeps the path as wide as the plot.
    const int columns = std::max ((int) plot.getWidth(), 1);
    std::vector<float> tops ((size_t) columns), bottoms ((size_t) columns);
    float previousY = yOf (x[(size_t) juce::jlimit (0, n - 1, (int) std::floor (start))]);
    for (int j = 0; j < columns; ++j)
    {
        const int from = juce::jlimit (0, n - 1, (int) std::floor (j * perPixel + start));
        // The span is half-open and holds at least one sample, so a column past the data repeats
        // the last value.
        const int to = std::max (std::min ((int) std::floor ((j + 1) * perPixel + start), n), from + 1);
        float lo = x[(size_t) from], hi = lo;
        for (int i = from; i < to && i < n; ++i)
        {
            lo = std::min (lo, x[(size_t) i]);
            hi = std::max (hi, x[(size_t) i]);
        }
        // Including the previous column's final height joins neighbouring columns across a jump,
        // and the half thickness keeps a flat signal visible.
        tops[(size_t) j] = std::min (yOf (hi), previousY) - thickness / 2.0f;
        bottoms[(size_t) j] = std::max (yOf (lo), previousY) + thickness / 2.0f;
        previousY = yOf (x[(size_t) std::min (to, n) - 1]);
    }
    path.startNewSubPath (plot.getX(), tops[0]);
    for (int j = 0; j < columns; ++j)
        path.lineTo (plot.getX() + (float) j + 0.5f, tops[(size_t) j]);
    // Returning along the bottoms closes the band into one fillable outline.
    for (int j = columns - 1; j >= 0; --j)
        path.lineTo (plot.getX() + (float) j + 0.5f, bottoms[(size_t) j]);
    path.closeSubPath();
    g.fillPath (path);
}
} // namespace brimvale
