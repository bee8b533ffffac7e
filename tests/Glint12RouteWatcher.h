/*
 * Registers one listener on each route parameter found in the processor's tree and tallies its
 * callbacks in a slot numbered m * 12 + t. Callbacks carry only a parameter index, so the map
 * built at construction leads back to the slot.
 */
#pragma once

// Watches the 132 route parameters of a Glint12 processor as a host does:
// per route, the gestures begun and ended and the values written, and
// whether any value arrived outside a gesture.

#include "hosted/glint12/Glint12Processor.h"
#include "hosted/glint12/Glint12Voice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <map>

namespace glint12test
{
struct RouteWatcher : juce::AudioProcessorParameter::Listener
{
    struct Route
    {
        int begun = 0, ended = 0, writes = 0, writesOutsideGesture = 0;
        bool open = false;
    };

    explicit RouteWatcher (brvl_glint12::Glint12SynthAudioProcessor& p)
    {
        for (int m = 0; m < 12; ++m)
            for (int t = 0; t < 12; ++t)
                if (m != t)
                    if (auto* parameter = p.getParameterTree().getParameter (brvl_glint12::makeRouteParamId (m, t)))
                    {
                        parameter->addListener (this);
                        // Route 3 to 7 gets slot 43; diagonal slots such as 39 (3 to 3) stay
                        // unused.
                        watched[parameter] = m * 12 + t;
                    }
    }
    // Dereferences the stored pointers, so the processor must outlive the watcher.
    ~RouteWatcher() override
    {
        for (auto& [parameter, index] : watched)
            parameter->removeListener (this);
    }

    void parameterValueChanged (int index, float) override
    {
        auto& r = routeAtIndex (index);
        ++r.writes;
        // Begin, write, end, write gives two writes, one of them outside.
        r.writesOutsideGesture += r.open ? 0 : 1;
    }
    void parameterGestureChanged (int index, bool starting) override
    {
        auto& r = routeAtIndex (index);
        (starting ? r.begun : r.ended) += 1;
        r.open = starting;
    }

    Route& routeAtIndex (int parameterIndex)
    {
        for (auto& [parameter, index] : watched)
            if (parameter->getParameterIndex() == parameterIndex)
                return routes[(size_t) index];
        // Slot 0 is on the diagonal, so an unknown index touches no real route's counts.
        return routes[0];
    }

    // Also resets open: after a clear in mid-gesture, that gesture's remaining writes count as
    // outside.
    void clear() { routes = {}; }

    std::map<juce::AudioProcessorParameter*, int> watched;
    std::array<Route, 144> routes {};
};
} // namespace glint12test
