#pragma once

// The paths of one display trace: stroke polylines and fill polygons closed
// on a base line, built run by run.

#include <juce_graphics/juce_graphics.h>

#include <climits>
#include <cmath>

namespace brvl_binwise
{
// Builds a trace's stroke polylines and fill polygons run by run. A pixel
// column that holds one or two bins keeps them; one that holds more keeps
// only its point furthest from the base line (the loudest bin of a
// spectrum), so a path holds at most two points per column whatever the bin
// count, and a paint at 4097 bins costs what one at a few hundred does.
struct TraceBuilder
{
    explicit TraceBuilder (float baseY) : base (baseY) {}

    void add (float x, float y)
    {
        const int column = (int) x;
        if (column != currentColumn || count == 0)
        {
            flush();
            currentColumn = column;
            first = furthest = { x, y };
            count = 1;
            return;
        }
        if (count == 1)
            second = { x, y };
        if (std::abs (y - base) > std::abs (furthest.y - base))
            furthest = { x, y };
        ++count;
    }

    void endRun()
    {
        flush();
        if (started)
        {
            fill.lineTo (lastX, base);
            fill.closeSubPath();
        }
        started = false;
        currentColumn = INT_MIN;
    }

    juce::Path stroke, fill;
    int points = 0;

private:
    void flush()
    {
        if (count == 0)
            return;
        if (count > 2)
            emit (furthest);
        else
        {
            emit (first);
            if (count == 2)
                emit (second);
        }
        count = 0;
    }

    void emit (juce::Point<float> p)
    {
        ++points;
        if (! started)
        {
            stroke.startNewSubPath (p);
            fill.startNewSubPath (p.x, base);
            fill.lineTo (p);
            started = true;
        }
        else
        {
            stroke.lineTo (p);
            fill.lineTo (p);
        }
        lastX = p.x;
    }

    float base;
    bool started = false;
    int currentColumn = INT_MIN, count = 0;
    juce::Point<float> first, second, furthest;
    float lastX = 0.0f;
};
} // namespace brvl_binwise
