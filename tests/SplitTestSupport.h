#pragma once

// A patch a hosted card was split into, and the questions split tests ask
// of it: which modules the split added (by the part of their type id), what
// a module's knob holds, which cables run and where a module sits.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

#include <algorithm>
#include <vector>

namespace brimvale::test
{
struct SplitPatch
{
    BrimvaleZuzaderAudioProcessor patch;
    std::vector<int> added;
    brimvale::plugins::PatchPorts ports;
    juce::String typePrefix; // "plugin.<instrument>."
    juce::Point<int> origin;

    // `build (patch, origin)` splits the card into the patch and returns its ports.
    template <typename Build>
    SplitPatch (juce::String prefix, juce::Point<int> at, Build&& build) : typePrefix (std::move (prefix)), origin (at)
    {
        const auto before = patch.getModuleIds();
        ports = build (patch, origin);
        for (int id : patch.getModuleIds())
            if (std::find (before.begin(), before.end(), id) == before.end())
                added.push_back (id);
    }

    // The ids of the added modules of one part, in creation order.
    std::vector<int> of (const juce::String& part) const
    {
        std::vector<int> ids;
        for (int id : added)
            if (auto* m = patch.findModule (id); m != nullptr && m->info != nullptr && m->info->id == typePrefix + part)
                ids.push_back (id);
        return ids;
    }
    // The one added module of a part, or -1 when there is none or more than one.
    int one (const juce::String& part) const
    {
        const auto ids = of (part);
        return ids.size() == 1 ? ids.front() : -1;
    }
    brimvale::SynthModule* module (int id) const
    {
        auto* m = patch.findModule (id);
        return m != nullptr ? m->module.get() : nullptr;
    }
    // A knob's value, or -1000 when the module or the knob is missing.
    float value (int id, const juce::String& param) const
    {
        auto* m = module (id);
        const int index = m != nullptr ? m->findParamIndex (param) : -1;
        return index >= 0 ? m->knobs[(size_t) index] : -1000.0f;
    }
    bool cable (int from, const char* fromPort, int to, const char* toPort) const
    {
        for (const auto& c : patch.cables)
            if (c.fromModule == from && c.fromSocket == fromPort && c.toModule == to && c.toSocket == toPort)
                return true;
        return false;
    }
    int cablesInto (int to, const char* toPort) const
    {
        int n = 0;
        for (const auto& c : patch.cables)
            n += c.toModule == to && c.toSocket == toPort ? 1 : 0;
        return n;
    }
    // Where a module sits against the split's origin.
    juce::Point<int> at (int id) const
    {
        auto* m = patch.findModule (id);
        return m != nullptr ? juce::Point<int> (m->x, m->y) - origin : juce::Point<int> (-1, -1);
    }
};
} // namespace brimvale::test
