#pragma once

// The paths of one display trace: stroke polylines and fill polygons closed
// on a base line, built run by run.

#include <juce_graphics/juce_graphics.h>

namespace brvl_binwise
{
// Builds a trace's stroke polylines and fill polygons run by run: every
// point added is a vertex of both; endRun closes the current fill polygon
// on the base line under the last point.
struct TraceBuilder
{
    explicit TraceBuilder (float baseY) : base (baseY) {}

    void add (float x, float y)
    {
        ++points;
        if (! started)
        {
            stroke.startNewSubPath (x, y);
            fill.startNewSubPath (x, base);
            fill.lineTo (x, y);
            started = true;
        }
        else
        {
            stroke.lineTo (x, y);
            fill.lineTo (x, y);
        }
        lastX = x;
    }

    void endRun()
    {
        if (started)
        {
            fill.lineTo (lastX, base);
            fill.closeSubPath();
        }
        started = false;
    }

    juce::Path stroke, fill;
    int points = 0;

private:
    float base;
    bool started = false;
    float lastX = 0.0f;
};
} // namespace brvl_binwise
