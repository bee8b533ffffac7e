#pragma once

// A Pinecrest sound rebuilt as a patch of part modules wired the way the
// modelled engine's voice is: two oscillators, balance and drive, filter,
// amp, two envelopes, LFO, the matrix when a route is used, chorus, output.
// The sound is always described through the modelled engine; a processor on
// the native engine is transferred first.
//
// The layout is written against a small builder so that it can be checked
// without the part modules; `PatchPlacerBuilder` puts it into a real patch.
//
// Threads: message thread (the patch's edit operations).

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"
#include "hosting/PatchPlacer.h"

namespace brvl_pinecrest
{
namespace parts
{
inline const juce::String osc { "plugin.pinecrest.osc" }, drive { "plugin.pinecrest.drive" },
    filter { "plugin.pinecrest.filter" }, amp { "plugin.pinecrest.amp" }, env { "plugin.pinecrest.env" },
    lfo { "plugin.pinecrest.lfo" }, matrix { "plugin.pinecrest.matrix" }, chorus { "plugin.pinecrest.chorus" },
    output { "plugin.pinecrest.output" };
} // namespace parts

// Where the split puts its modules, values and cables; ids are the
// builder's, -1 when a module could not be added.
struct PinecrestPatchBuilder
{
    virtual ~PinecrestPatchBuilder() = default;
    virtual int add (const juce::String& typeId, int dx, int dy) = 0;
    virtual void setParam (int moduleId, const juce::String& paramId, float value) = 0;
    virtual bool connect (int fromModule, const juce::String& fromPort, int toModule, const juce::String& toPort) = 0;
};

struct PatchPlacerBuilder : PinecrestPatchBuilder
{
    explicit PatchPlacerBuilder (brimvale::plugins::PatchPlacer& p) : placer (p) {}
    int add (const juce::String& typeId, int dx, int dy) override { return placer.add (typeId, dx, dy); }
    void setParam (int moduleId, const juce::String& paramId, float value) override
    {
        placer.setParam (moduleId, paramId, value);
    }
    bool connect (int fromModule, const juce::String& fromPort, int toModule, const juce::String& toPort) override
    {
        return placer.connect (fromModule, fromPort, toModule, toPort);
    }
    brimvale::plugins::PatchPlacer& placer;
};

// The sound in the modelled engine's terms; the default patch for a
// processor that is not Pinecrest's. A native one is transferred first.
OriginalPatch originalPatchOf (juce::AudioProcessor& processor);

// Lays `patch` out; the output module's "audioOut" is the group's output.
brimvale::plugins::PatchPorts buildPinecrestParts (PinecrestPatchBuilder& builder, const OriginalPatch& patch);

// The converter of the importer registry.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& engine,
                                                              juce::AudioProcessor& processor,
                                                              juce::Point<int> origin);

// The oscillator part's "voices" choices: "mono", "2" ... "24".
juce::StringArray pinecrestVoiceChoices();
inline juce::StringArray getVoiceOptions() { return pinecrestVoiceChoices(); }

// A part card's descriptor of the hosted card `hostedId`: "plugin.<id>." +
// suffix, "<display name> - " + part name, the card's colour, order 400 + n.
ModuleInfo hostedPartInfo (const juce::String& hostedId, const juce::String& suffix, const juce::String& partName,
                           int category, int order);
// Pinecrest's: "plugin.pinecrest." + suffix, "Pinecrest - " + part name.
ModuleInfo pinecrestModuleInfo (const juce::String& suffix, const juce::String& partName, int category, int order);
} // namespace brvl_pinecrest
