#pragma once

// Records of a patch: module instances, cables and modulation links. The lists
// belong to the message thread; the audio thread only sees them through the
// nodes of a published process graph.

#include "engine/SynthModule.h"

#include <memory>
#include <vector>

struct ModuleInstance
{
    int id = 0;
    const ModuleInfo* info = nullptr;
    std::unique_ptr<brimvale::SynthModule> module;
    int x = 0, y = 0;
    bool collapsed = false;
    bool showGraph = false;
    int graphView = 1;
    std::uint32_t colour = 0;
    bool perVoice = false;
    int numInputs = 1, numOutputs = 1;
    std::vector<int> midiSourceIds;
    bool fedByMidiProducer = false;
    bool voiceMember[maxVoices] = {};
    int inputActivity[maxVoices] = {};
    std::vector<StereoFrame> inputs;
    std::vector<StereoFrame> outputs;
    std::vector<StereoFrame> prevOutputs;
    std::vector<StereoFrame> voiceOutputs;
    std::vector<StereoFrame> prevVoiceOutputs;

    StereoFrame* voiceRow (int voice) noexcept { return voiceOutputs.data() + (size_t) voice * (size_t) numOutputs; }
    StereoFrame* prevVoiceRow (int voice) noexcept
    {
        return prevVoiceOutputs.data() + (size_t) voice * (size_t) numOutputs;
    }
};

// Sizes the instance's port buffers once, when it is created.
void allocatePortBuffers (ModuleInstance& instance);

struct Cable
{
    int fromModule = 0;
    juce::String fromSocket;
    int toModule = 0;
    juce::String toSocket;

    bool operator== (const Cable& o) const
    {
        return fromModule == o.fromModule && fromSocket == o.fromSocket && toModule == o.toModule
               && toSocket == o.toSocket;
    }
};

struct ParamCable
{
    int fromModule = 0;
    juce::String fromSocket;
    int toModule = 0;
    juce::String param;
    float depth = 0.25f;
    bool bipolar = true;
};

// Nesting of whole instances of the system ("plugin.brimvale" cards). The
// depth limit alone lets a patch with k such cards per level grow as k^4, so
// the total below one top-level processor, all levels counted, is capped too.
// The processor refuses a card over either limit with the message below.
constexpr int maxNestingLevel = 4;

// The load report when memory ran out while a patch was read; the patch that
// was playing stays.
constexpr const char* notEnoughMemoryToLoadText =
    "There was not enough memory to read the patch; the patch that was there is unchanged.";

// Far past a heavy layered patch (five nested cards on each of the four
// levels make 780), and a bound on the time and memory a hand-made file can
// ask for: each nested instance is a whole processor.
constexpr int maxNestedInstancesTotal = 1024;
constexpr const char* nestedInstancesLimitMessage =
    "A patch can hold at most 1024 nested instances of Brimvale Duzozud, counting every level.";

static_assert (maxNestingLevel >= 1 && maxNestedInstancesTotal >= maxNestingLevel,
               "a single chain down to the deepest level must fit under the total");
