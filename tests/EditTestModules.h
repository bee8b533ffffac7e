#pragma once

// Module types for the tests of the edit operations and the undo history:
// "util.testedit" (every port kind, several parameter kinds, a state, a linked
// group and an embedded sample), "util.testroll" (a piano roll), and
// stand-ins for catalogue types that a test needs while the real type is not
// registered in this build.

#include "TestModules.h"
#include "engine/ModuleRegistry.h"
#include "engine/PianoRollHooks.h"

#include <functional>

namespace brimvale::test
{
struct EditProbe : Counted
{
    juce::String state, group;
    int bus = -1;
    // Called from restoreExtraState, so a test can see what was published then.
    static inline std::function<void (EditProbe&)> onRestore;

    juce::String saveExtraState() const override
    {
        if (state.isEmpty() && group.isEmpty())
            return {};
        return group + "|" + state;
    }
    void restoreExtraState (const juce::String& text) override
    {
        group = text.upToFirstOccurrenceOf ("|", false, false);
        state = text.fromFirstOccurrenceOf ("|", false, false);
        if (onRestore)
            onRestore (*this);
    }
    juce::String getLinkedGroup() const override { return group; }
    bool hasEmbeddedSample() const override { return true; }
    int getBusNumber() const override { return bus; }
};

struct TestRoll : Counted, PianoRollHooks
{
    bool isPianoRoll() const override { return true; }
    bool isMidiGenerator() const override { return true; }
};

// A type that only offers its descriptor; used for stand-ins.
struct Plain : Counted
{
};

inline ModuleInfo makeEditProbeInfo()
{
    ModuleInfo info;
    info.id = "util.testedit";
    info.name = "Test Edit Probe";
    info.listed = false;
    auto uni = PortInfo::controlOut ("uniOut", "Unipolar Out");
    uni.unipolar = true;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"),   PortInfo::controlIn ("cvIn", "CV In"),
                   PortInfo::midiIn ("midiIn", "Midi In"),      PortInfo::audioOut ("audioOut", "Audio Out"),
                   PortInfo::controlOut ("cvOut", "CV Out"),    uni,
                   PortInfo::midiOut() };

    ParamInfo secret ("secret", "Secret", 0.0f, 1.0f, 0.0f);
    secret.hidden = true;
    ParamInfo fixed ("fixed", "Fixed", 0.0f, 1.0f, 0.0f);
    fixed.modulatable = false;
    ParamInfo routing = ParamInfo::makeChoice ("routing", "Routing", { "One", "Two", "Three" }, 0);
    routing.rebuildsGraph = true;
    info.params = { ParamInfo ("level", "Level", 0.0f, 1.0f, 0.5f),
                    ParamInfo::makeChoice ("mode", "Mode", { "A", "B", "C" }, 0),
                    ParamInfo::makeStepped ("steps", "Steps", { "1", "2", "3", "4" }, 1),
                    secret,
                    fixed,
                    ParamInfo::makeButton ("push", "Push"),
                    routing,
                    addOutputTrimParam (-6.0f) };
    return info;
}

inline ModuleInfo makeTestRollInfo()
{
    ModuleInfo info;
    info.id = "util.testroll";
    info.name = "Test Roll";
    info.listed = false;
    info.ports = { PortInfo::midiOut() };
    info.params = { ParamInfo ("playing", "Playing", 0.0f, 1.0f, 0.0f) };
    return info;
}

// Registers stand-ins for the duration of a test, each only when no type of
// that id exists. The registry is otherwise fixed after start-up; this is
// sound here because no module is alive while the list grows or shrinks
// (construct it before any processor and let it go after them).
class StandInTypes
{
public:
    StandInTypes() { firstAdded = getModuleRegistry().size(); }

    ~StandInTypes()
    {
        auto& registry = getModuleRegistry();
        jassert (registry.size() == firstAdded + added);
        registry.resize (firstAdded);
    }

    // Returns true when the stand-in was registered, false when the real type exists.
    bool add (const juce::String& id, std::vector<PortInfo> ports, std::vector<ParamInfo> params = {},
              int category = utilities)
    {
        auto& registry = getModuleRegistry();
        if (findModuleType (registry, id) != nullptr)
            return false;
        ModuleInfo info;
        info.id = id;
        info.name = "Stand-in " + id;
        info.category = category;
        info.listed = false;
        info.ports = std::move (ports);
        info.params = std::move (params);
        addModuleType (registry, std::move (info), [] { return std::make_unique<Plain>(); });
        ++added;
        return true;
    }

    // The three types of the default patch and the effect variant's input.
    void addDefaultPatchTypes()
    {
        add ("osc.basic", { PortInfo::audioOut ("audioOut", "Audio Out") }, {}, soundGeneration);
        add ("util.polysum",
             { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") });
        add ("io.audioOut", { PortInfo::audioIn ("audioIn", "Audio In") }, {}, inputOutput);
        add ("io.audioIn", { PortInfo::audioOut ("audioOut", "Audio Out") }, {}, inputOutput);
    }

private:
    size_t firstAdded = 0;
    size_t added = 0;
};
} // namespace brimvale::test
