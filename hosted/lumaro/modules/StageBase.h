#pragma once

// The bridge between the canvas, which runs a module one sample at a time
// (once per sounding voice for a polyphonic one), and Lumaro's engine, which
// runs processors over blocks of four-lane values. A stage module owns one
// complete engine piece per voice it plays (a lane), feeds it the canvas
// inputs, notes, tempo and knob values, runs it in 32-sample blocks and
// hands its output back sample by sample: audio through a stage is 32
// samples late (not reported as latency), and note-offs, knob changes and
// modulation act at the lane's block boundaries; a fresh note renders its
// block at the very sample it comes.
//
// Threads: lanes are built on the message thread (construction, "lanes",
// the call that prepare posts) and only published once complete; the audio
// thread renders them under a try-lock and never waits. Whatever a type
// shares between its lanes (wavetable, sample, seed, shapes) changes only
// under the same lock.

#include "engine/SynthModule.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/Value.h"

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace brvl_lumaro::stages
{
namespace rz = brvl_lumaro::rozoz;

constexpr int kStageBlock = 32;
constexpr int kMaxLanes = maxVoices;

// Takes a 0/1 spin flag from the message thread: up to 21 immediate tries,
// then a yield between tries. The audio thread only ever tries once.
void spinLock (std::atomic<int>& flag) noexcept;

// The Lumaro control a canvas parameter drives.
struct ParamBinding
{
    std::string lumaroName; // empty: the parameter drives nothing in the engine
    float offset = 0.0f;    // added to the canvas value before it is sent
    bool integerValued = false;
};

// A stage type's descriptor: the canvas descriptor and one binding per parameter.
struct StageInfo
{
    ModuleInfo info;
    std::vector<ParamBinding> bindings;

    int findParam (const juce::String& id) const { return info.findParamIndex (id); }
};

// Lays parameters out on rows of five grid units while a descriptor is built.
class StageInfoBuilder
{
public:
    explicit StageInfoBuilder (StageInfo& t) : target (t) {}

    void add (ParamInfo param, ParamBinding binding);
    void rowBreak();

    StageInfo& target;
    int row = 0, used = 0;
};

// "plugin.lumaro.<partId>", "Lumaro - <partName>", sort order 400 + order,
// the colour of the hosted Lumaro card.
ModuleInfo makeStageInfo (const juce::String& partId, const juce::String& partName, int category, int order,
                          const juce::String& description);

// One parameter from Lumaro's own description of `lumaroName`: range,
// default, choices and the way Lumaro shows values. Nothing when the name
// is not one of Lumaro's controls.
void addLumaroParam (StageInfoBuilder& b, const juce::String& canvasId, const std::string& lumaroName,
                     const std::string& labelKey, bool hidden = false, const juce::String& displayName = {});
void addLumaroParams (StageInfoBuilder& b, const std::string& prefix, std::initializer_list<const char*> names);
void addPlainParam (StageInfoBuilder& b, ParamInfo param);
// The hidden "number" (card subtitle) and "lanes" (engine copies) parameters.
void addNumberAndLanes (StageInfoBuilder& b);

// The two text converters a continuous parameter gets from its description.
void attachValueTexts (ParamInfo& param, const std::string& labelKey, const std::string& lumaroName);

//==============================================================================
class StageModuleBase : public brimvale::SynthModule
{
public:
    enum Mode
    {
        Poly = 0,  // one lane per sounding canvas voice
        Mono = 1,  // one lane following the newest note at its own MIDI input
        Global = 2 // one lane, no notes
    };

    // A parameter's way into the engine: its knob goes to the control; its
    // modulation, where the control has a modulation input, goes through a
    // feed into that input, whose switches turn on the first time the
    // modulation moves the value.
    struct ControlLink
    {
        rz::Value* control = nullptr;
        rz::Output* modulationFeed = nullptr;
        rz::ValueSwitch* monoSwitch = nullptr;
        rz::ValueSwitch* polySwitch = nullptr;
        bool engaged = false;
        float lastValue = 0.0f;
        bool sent = false;
    };

    struct Lane
    {
        std::unique_ptr<rz::Processor> engine;
        std::vector<ControlLink> links;
        rz::Output resetTrigger { 1, 1 }, voiceEvent { 1, 1 }, noteFeed { 1, 1 }, noteFromCenter { 1, 1 },
            noteCount { 1, 1 }, activeMask { 1, 1 };
        std::vector<std::unique_ptr<rz::Output>> audioFeeds;
        std::vector<std::unique_ptr<rz::Output>> modulationFeeds;
        std::vector<std::array<StereoFrame, kStageBlock>> collect;
        int position = 0;
        bool rendered = false, noteOnPending = false, noteOffPending = false, freshStart = false, idle = true;
        juce::uint64 stamp = 0;
        float note = 60.0f;
        rz::Value* spare[2] = {};
    };

    StageModuleBase (const StageInfo& descriptor, int mode, std::vector<int> audioInputs, int pitchInput);
    ~StageModuleBase() override;

    // Builds lanes up to `wanted` (at most 24 in Poly, 1 otherwise); lanes are
    // never removed. Returns the lanes there are then. Message thread.
    int ensureLanes (int wanted);
    int desiredLaneCount() const;
    int getLaneCount() const noexcept { return laneCount.load (std::memory_order_acquire); }
    const StageInfo& getStageInfo() const noexcept { return descriptor; }
    int getMode() const noexcept { return mode; }
    Lane* getLane (int index) const noexcept
    {
        return index >= 0 && index < getLaneCount() ? lanes[(size_t) index].get() : nullptr;
    }

    // Message-thread writers of what lanes share: up to 21 immediate tries,
    // then a yield between tries.
    void lockSpinning() noexcept;
    void unlock() noexcept { busy.store (0, std::memory_order_release); }
    // One attempt, for readers that skip their update when the lock is busy.
    bool tryLock() noexcept
    {
        int expected = 0;
        return busy.compare_exchange_strong (expected, 1, std::memory_order_acquire);
    }
    bool isLockHeld() const noexcept { return busy.load (std::memory_order_acquire) != 0; }

    void prepare (double newSampleRate) override;
    void reset() override;
    void setTempo (double bpm) override;
    juce::String getSubtitle() const override;
    void allNotesOff() override;
    bool acceptsMidi() const override { return mode == Mono; }
    void handleMidi (const juce::MidiMessage& message) override;
    int getVoiceMode() const override { return mode == Poly ? 1 : 0; }
    void process (const StereoFrame* in, StereoFrame* out) override;
    void processVoice (int voice, const StereoFrame* in, StereoFrame* out) override;
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    void setParameter (const juce::String& id, float value) override;

protected:
    virtual rz::Processor* createEngine (Lane& lane) = 0;
    virtual void renderLane (Lane& lane) { lane.engine->process (kStageBlock); }
    virtual void readOutputs (Lane& lane, int position, StereoFrame* out) = 0;
    virtual void beforeRender (Lane&, const StereoFrame*) {}

    // Sets a control of the engine (or any sub-module) by name, all four lanes.
    static void setEngineControl (rz::Processor& engine, const std::string& name, float value);
    // Sample `position` of an engine output (its only value when it holds
    // one per block): lane 0 to the left, lane 1 to the right.
    static StereoFrame frameOf (const rz::Output* output, int position) noexcept;
    bool isInputConnected (int port) const noexcept { return port >= 0 && port < maxConnectedInputs && inputConnected[port]; }

    const StageInfo& descriptor;
    const int mode;
    rz::Output tempoFeed { 1, 1 }; // beats per second for every lane's tempo-synced parts

private:
    void processLaneSample (Lane& lane, const StereoFrame* in, StereoFrame* out);
    void renderLaneBlock (Lane& lane, const StereoFrame* in);
    void applyControlLinks (Lane& lane);
    void buildLane();
    int numOutputPorts() const noexcept { return numOutputs; }

    std::atomic<int> busy { 0 };
    juce::uint64 noteCounter = 0;
    std::array<std::unique_ptr<Lane>, kMaxLanes> lanes;
    std::atomic<int> laneCount { 0 };
    int voiceToLane[kMaxLanes];
    int laneToVoice[kMaxLanes];
    int sampleRateInt = 0;
    const std::vector<int> audioInputs;
    const int pitchInput;
    const int numOutputs;
    // Held notes of the Mono mode, oldest first; fixed room for every note.
    int heldNotes[128] = {};
    int heldCount = 0;
    juce::WeakReference<brimvale::SynthModule> selfReference;
};

// Which input-port number (among inputs) a port id has, -1 when none.
int inputPortIndex (const ModuleInfo& info, const juce::String& portId);
} // namespace brvl_lumaro::stages
