#pragma once

// The toolkit of the functions that take a hosted sub-instrument's sound apart
// into stage modules: PatchPlacer adds, wires, modulates and sets modules at
// an origin through the patch's own edit operations, and the helpers copy a
// hosted processor's parameter values and state into them. Message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosting/KitInstanceModule.h"

#include <functional>

namespace brimvale::plugins
{
using kit::findPluginParameter;

class PatchPlacer
{
public:
    PatchPlacer (BrimvaleZuzaderAudioProcessor& p, juce::Point<int> o) : processor (p), origin (o) {}

    // New module id at origin + (dx, dy), or -1 when the type is unknown or refused.
    int add (const juce::String& typeId, int dx, int dy);
    bool connect (int fromModule, const juce::String& fromPort, int toModule, const juce::String& toPort);
    // The depth is clamped to -1..1.
    bool modulate (int fromModule, const juce::String& fromPort, int toModule, const juce::String& paramId, float depth);
    // Clamped to the parameter's range when the descriptor lists it; the graph
    // is not rebuilt.
    void setParam (int moduleId, const juce::String& paramId, float value);
    void setExtraState (int moduleId, const juce::String& text);
    // Sets every module parameter whose hosted id (the renaming's answer, or
    // the parameter's own id) the processor has; returns how many.
    int copyParamsFromPlugin (int moduleId, juce::AudioProcessor& hosted,
                              const std::function<juce::String (const ParamInfo&)>& renaming = {});
    SynthModule* getModule (int moduleId) const;

    BrimvaleZuzaderAudioProcessor& processor;
    juce::Point<int> origin;
};

// "<display name> - <part>", the name of a stage module.
juce::String pluginPartDisplayName (const juce::String& pluginId, const juce::String& partName);

// A choice's index, a switch's 0 or 1, an integer's value, any other ranged
// parameter's real value; `fallback` when the processor has no such parameter.
float getPluginParamValue (juce::AudioProcessor& hosted, const juce::String& paramId, float fallback);

// Hands the processor's whole state to the module's restoreExtraState, in the
// text form stage modules built on kit::InstanceModule read.
void adoptPluginState (SynthModule& module, juce::AudioProcessor& hosted);

// A two-way "Off"/"On" choice.
ParamInfo makeOffOnParam (const juce::String& id, const juce::String& name, int defaultIndex, int column);
} // namespace brimvale::plugins
