#pragma once

// What the two reroute types share: the bus list and the parameter pair.

#include "engine/ModuleInfo.h"

namespace brimvale::envutil
{
inline juce::StringArray getRerouteBusNames()
{
    juce::StringArray names;
    for (int i = 1; i <= 8; ++i)
        names.add ("Bus " + juce::String (i));
    return names;
}

inline void addRerouteParams (ModuleInfo& info)
{
    auto bus = ParamInfo::makeChoice ("bus", "Bus", getRerouteBusNames(), 0, 0, 3);
    bus.modulatable = false;
    bus.rebuildsGraph = true; // the engine wires buses when it compiles
    bus.noMutation = true;
    info.params.push_back (bus);
    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 2.0f, 1.0f, 0, "x"));
}

// The raw knob, truncated: the wiring follows the card, never modulation.
inline int rerouteBusNumber (const std::vector<float>& knobs) noexcept
{
    return knobs.empty() ? 0 : juce::jlimit (0, 7, (int) knobs[0]);
}
} // namespace brimvale::envutil
