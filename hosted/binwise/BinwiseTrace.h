#pragma once

// The paths of one display trace: stroke polylines and fill polygons closed
// on a base line, built run by run.

#include <juce_graphics/juce_graphics.h>

#include <climits>

namespace brvl_binwise
{
// Builds a trace's stroke polylines and fill polygons run by run. Where
// several bins fall into one pixel column only the highest and lowest of
// them are kept, in their order, so a path holds at most two points per
// column whatever the bin count.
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
            low = high = { x, y };
            lowIndex = highIndex = count = 0;
        }
        if (y < low.y)
        {
            low = { x, y };
            lowIndex = count;
        }
        if (y > high.y)
        {
            high = { x, y };
            highIndex = count;
        }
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
        if (lowIndex == highIndex)
            emit (low);
        else
        {
            emit (lowIndex < highIndex ? low : high);
            emit (lowIndex < highIndex ? high : low);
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
    int currentColumn = INT_MIN, count = 0, lowIndex = 0, highIndex = 0;
    juce::Point<float> low, high;
    float lastX = 0.0f;
};
} // namespace brvl_binwise
