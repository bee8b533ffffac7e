#pragma once

// A modulation link named by what it connects, so a selection, a menu item or
// a table row keeps meaning the same link while the list around it changes.

#include "engine/PatchModel.h"

#include <vector>

struct LinkKey
{
    int fromModule = 0;
    juce::String fromSocket;
    int toModule = 0;
    juce::String param;

    static LinkKey of (const ParamCable& link)
    {
        return { link.fromModule, link.fromSocket, link.toModule, link.param };
    }
    bool matches (const ParamCable& link) const
    {
        return link.fromModule == fromModule && link.toModule == toModule && link.fromSocket == fromSocket
               && link.param == param;
    }
    // Current index of the first link it names, or -1.
    int findIn (const std::vector<ParamCable>& links) const
    {
        for (size_t i = 0; i < links.size(); ++i)
            if (matches (links[i]))
                return (int) i;
        return -1;
    }
};
