#pragma once

// Where an axis label of a drawn curve can sit: the first of its places that
// the curve's line and points leave clear, so that a curve running through a
// corner does not lie over the number written there.
//
// Threads: pure functions, message thread (drawing).

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace brimvale::plugins
{
// A curve as drawn: the corners of its line, the line's thickness and the
// round points on it with the radius they are drawn with.
struct CurveAsDrawn
{
    std::vector<juce::Point<float>> line, points;
    float thickness = 2.0f, pointRadius = 3.5f;

    // Whether any of it comes within `margin` pixels of `area`.
    bool touches (juce::Rectangle<float> area, float margin = 1.0f) const
    {
        const auto nearLine = area.expanded (margin + thickness / 2.0f);
        for (size_t i = 0; i + 1 < line.size(); ++i)
        {
            const juce::Line<float> segment (line[i], line[i + 1]);
            const int steps = juce::jmax (1, (int) std::ceil (segment.getLength()));
            for (int k = 0; k <= steps; ++k)
                if (nearLine.contains (segment.getPointAlongLineProportionally ((float) k / (float) steps)))
                    return true;
        }
        if (line.size() == 1 && nearLine.contains (line.front()))
            return true;
        for (const auto& p : points)
        {
            const auto nearest = juce::Point<float> (juce::jlimit (area.getX(), area.getRight(), p.x),
                                                     juce::jlimit (area.getY(), area.getBottom(), p.y));
            if (nearest.getDistanceFrom (p) < pointRadius + margin)
                return true;
        }
        return false;
    }
};

// The first of `places` that the curve leaves clear and that lies in none
// of `taken`; the first place when none does.
inline juce::Rectangle<float> firstClearPlace (const std::vector<juce::Rectangle<float>>& places,
                                               const CurveAsDrawn& curve,
                                               const std::vector<juce::Rectangle<float>>& taken = {})
{
    for (const auto& place : places)
    {
        bool clear = ! curve.touches (place);
        for (const auto& t : taken)
            clear = clear && ! t.intersects (place);
        if (clear)
            return place;
    }
    return places.empty() ? juce::Rectangle<float>() : places.front();
}
} // namespace brimvale::plugins
