#pragma once

// Two generators standing in for the sub-instruments that roll presets, over
// the hosted test processor: "coilhall" with every list and a save, and
// "nolists" with neither lists nor save. Registered once per test binary.

#include "HostedTestSupport.h"
#include "hosting/RandomPresetRegistry.h"

namespace brimvale::test
{
inline int& standInListCalls()
{
    static int calls = 0;
    return calls;
}

inline bool registerTestPresetGenerators()
{
    using namespace plugins::randompreset;
    static const bool done = [] {
        Generator tug;
        tug.id = "coilhall";
        tug.displayName = "Rollstand";
        tug.extension = "tug";
        tug.lists = [] {
            ++standInListCalls();
            Lists l;
            l.kinds = { "Soft", "Nameless", "Any" };
            l.kindHeadings = { "Gentle" };
            l.defaultKind = 2;
            l.genres = { "Any Genre", "Dub" };
            l.engines = { "Native", "Original" };
            return l;
        };
        // Writes what it was asked into the test processor's state; kind 1
        // rolls a preset without a name.
        tug.roll = [] (juce::AudioProcessor& p, int kind, int genre, int engine, unsigned int seed) -> juce::String {
            auto* t = dynamic_cast<TestHostedProcessor*> (&p);
            if (t == nullptr)
                return {};
            t->state = "k" + juce::String (kind) + "g" + juce::String (genre) + "e" + juce::String (engine) + "s"
                       + juce::String ((juce::int64) seed);
            return kind == 1 ? juce::String() : "Roll " + juce::String (kind);
        };
        tug.save = [] (juce::AudioProcessor& p, const juce::String& name, juce::MemoryBlock& out) {
            auto* t = dynamic_cast<TestHostedProcessor*> (&p);
            if (t == nullptr || t->state == "nosave")
                return false;
            if (t->state == "empty")
                return true; // says it wrote, hands back nothing
            const auto text = name + ":" + t->state;
            out.replaceAll (text.toRawUTF8(), text.getNumBytesAsUTF8());
            return true;
        };
        registerGenerator (std::move (tug));

        Generator frost;
        frost.id = "nolists";
        frost.displayName = "nolists";
        frost.extension = "frost";
        frost.roll = [] (juce::AudioProcessor&, int, int, int, unsigned int) { return juce::String(); };
        registerGenerator (std::move (frost));
        return true;
    }();
    return done;
}
} // namespace brimvale::test
