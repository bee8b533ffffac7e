#pragma once

// Process-wide tables of the hosted sub-instruments: the fixed table of their
// records, the registries that their start-up code fills (processor factories,
// preset importers, sample exchanges) and the list of entries that the browser
// and the editor read.
//
// Threads: registration runs during static initialisation, before any
// processor exists; afterwards everything here is read-only and read on the
// message thread. The tables are function-local statics, so the first use
// builds them whatever the order of static initialisation.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class BrimvaleZuzaderAudioProcessor;

namespace brimvale::plugins
{
// One sub-instrument of the fixed table.
struct HostedPluginRecord
{
    const char* id;
    const char* name;
    const char* description;
    std::uint32_t colour;
    int category;
    bool midiIn;
    bool midiOut;
    bool audioIn;
    bool sideIn;
    int width;
    int height;
    const char* presetPatterns; // ";"-separated, empty for none
    const char* sideInLabel;    // nullptr: "Mod In"
};

// What a hosted card is made from.
struct HostedPluginInfo
{
    juce::String id;
    juce::String typeId;
    juce::String name;
    juce::String description;
    std::uint32_t colour = 0;
    int category = 1;
    bool midiIn = false;
    bool midiOut = false;
    bool audioIn = false;
    bool sideIn = false;
    juce::String sideInLabel { "Mod In" };
    int width = 800;
    int height = 500;
    // Returns a new processor owned by the caller.
    std::function<juce::AudioProcessor*()> createProcessor;
};

// A port of a stage module: module id and port id.
struct PortRef
{
    int moduleId = 0;
    juce::String portId;
};

// What a patch converter made: the converted patch's name and the stage-module
// ports that stand for the card's "audioOut", "audioIn", "sideIn", "midiIn"
// and "midiOut".
struct PatchPorts
{
    juce::String name;
    std::vector<PortRef> audioOuts, audioIns, sideIns, midiIns, midiOuts;
};

using ProcessorFactory = std::function<juce::AudioProcessor*()>;
using PatchConverter =
    std::function<PatchPorts (BrimvaleZuzaderAudioProcessor&, juce::AudioProcessor&, juce::Point<int>)>;
using PresetLoader = std::function<bool (juce::AudioProcessor&, const juce::File&)>;

struct HostedImporter
{
    PatchConverter patchConverter;
    PresetLoader presetLoader;
};

// The browser's and editor's view of one sub-instrument.
struct HostedPluginEntry
{
    juce::String id;
    juce::String name;
    juce::String typeId;
    juce::String presetPatterns;
    PatchConverter patchConverter;
    PresetLoader presetLoader;
};

// Reads and replaces the audio a sub-instrument holds, so that a patch can
// carry it as an embedded sample.
struct SampleExchange
{
    std::function<std::shared_ptr<const juce::AudioBuffer<float>> (juce::AudioProcessor&, double& sampleRate)> get;
    std::function<void (juce::AudioProcessor&, std::shared_ptr<juce::AudioBuffer<float>>, double sampleRate)> set;
};

//==============================================================================
const std::vector<HostedPluginRecord>& getHostedPluginTable();
const HostedPluginRecord* findHostedPluginRecord (const juce::String& id);
// The defaults of HostedPluginInfo, then every field of the record when one
// has the id.
HostedPluginInfo makeHostedPluginInfo (const juce::String& id);

bool registerProcessorFactory (const juce::String& id, ProcessorFactory factory);
const std::map<juce::String, ProcessorFactory>& getHostedProcessorFactoryMap();
// A new processor prepared for `sampleRate` and 512-sample blocks, or null
// when no factory gives one.
std::unique_ptr<juce::AudioProcessor> createHostedProcessor (const juce::String& id, double sampleRate);

bool registerHostedImporter (const juce::String& id, PresetLoader presetLoader, PatchConverter patchConverter);
const std::map<juce::String, HostedImporter>& getHostedImporterMap();

bool registerSampleExchange (const juce::String& id, SampleExchange exchange);
const std::map<juce::String, SampleExchange>& getSampleExchangeMap();
const SampleExchange* findSampleExchange (const juce::String& id);
// The audio `processor` holds, through the exchange registered for `id`, and
// its rate in `rate` (when given); null when it holds none or `id` has no
// exchange. The buffer is the sub-instrument's own, never edited in place.
std::shared_ptr<juce::AudioBuffer<float>> getExchangedSample (const juce::String& id, juce::AudioProcessor& processor,
                                                              double* rate);
// Hands `sample` to `processor` through the exchange for `id`; false when
// there is no exchange or no sample.
bool setExchangedSample (const juce::String& id, juce::AudioProcessor& processor,
                         std::shared_ptr<juce::AudioBuffer<float>> sample, double rate);

// One entry per record, in table order, with the importers joined in. Built
// once; its addresses stay valid for the life of the process.
const std::vector<HostedPluginEntry>& getPluginEntries();
const HostedPluginEntry* findPluginEntry (const juce::String& id);

//==============================================================================
// Implemented by a hosted processor whose cards belong together: they are
// removed together and never duplicated.
struct LinkedGroupPlugin
{
    virtual ~LinkedGroupPlugin() = default;
    virtual juce::String getLinkedGroup() const = 0;
};

// Implemented by a hosted processor that keeps what its last state restore
// could not apply (empty after a good one), so that a patch's load report
// can say so.
struct StateRestoreReporter
{
    virtual ~StateRestoreReporter() = default;
    virtual juce::String getLastStateError() const = 0;
};

// Implemented by a hosted processor whose last state restore kept only part
// of what the state held (a bound on clips, notes...): one sentence for each
// thing left out, empty after a restore that kept everything.
struct StateRestoreNotes
{
    virtual ~StateRestoreNotes() = default;
    virtual juce::StringArray getLastStateNotes() const = 0;
};

// The engine's view of a hosted card (HostedPluginModule): which sub-instrument
// it carries and its processor.
struct HostedCard
{
    virtual ~HostedCard() = default;
    virtual juce::String getPluginId() const = 0;
    virtual std::shared_ptr<juce::AudioProcessor> getHostedProcessor() const = 0;
};

// Implemented by a hosted processor whose host parameter order changed once:
// the id of the parameter that stood at `index` in files written before the
// change (a song's automation names a hosted parameter by its index), empty
// for an index that did not move.
struct FormerParameterOrder
{
    virtual ~FormerParameterOrder() = default;
    virtual juce::String formerParameterId (int index) const = 0;
};

namespace randompreset
{
// The random-preset module: which sub-instrument it plays now and that
// sub-instrument's processor.
struct PluginPresetHolder
{
    virtual ~PluginPresetHolder() = default;
    virtual juce::String getPlayingPluginId() const = 0;          // empty when none
    virtual juce::AudioProcessor* getPluginProcessor() const = 0; // null when none
};
} // namespace randompreset
} // namespace brimvale::plugins
