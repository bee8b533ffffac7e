#pragma once

// The base of stage modules that each run one private instance of a hosted
// sub-instrument's processor: the module's own parameters (knobs and cables)
// drive the processor's parameters of the same id, and the processor renders
// in blocks of 32 samples, one block behind the module's input. It shows no
// editor and reports no latency of its own, that block included.
//
// Threads: construction, preparation and state on the message thread; the
// per-sample processing, the block run, MIDI and reset on the audio thread,
// which only tries the processor's callback lock. Parameter listeners of the
// processor hear about changed values on the message thread, which looks for
// them on a timer (the audio thread only raises flags). A processor that reads
// the raw values of its juce::AudioProcessorValueTreeState sees a value sent
// before a block in that block: the audio thread writes the raw value beside
// the parameter (a plain JUCE parameter's raw value would otherwise follow
// only when its listeners hear of it).

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosting/BlockMidi.h"
#include "hosting/StoredPlayHead.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace brimvale::plugins::kit
{
// The first ranged parameter of `processor` whose id is `id`, or null.
juce::RangedAudioParameter* findPluginParameter (juce::AudioProcessor& processor, const juce::String& id);

class InstanceModule : public SynthModule, private juce::Timer
{
public:
    static constexpr int blockSize = 32;
    // The room of one block's MIDI (hosting/BlockMidi.h).
    static constexpr int midiBufferBytes = blockMidiRoomBytes;
    // Room beyond that which only note-offs and all-notes-off may use, so a
    // full buffer never leaves a note hanging.
    static constexpr int noteOffReserveBytes = 512;
    static constexpr int listenerPollMs = 30;

    using PlayHead = StoredPlayHead;

    // `pluginId` is the sub-instrument's id ("pinecrest"); without a
    // processor factory for it the module passes silence.
    explicit InstanceModule (const juce::String& pluginId);
    ~InstanceModule() override;

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }
    // The value-tree state that holds the processor's parameters, if any: the
    // raw value of each parameter sent is written there with it.
    virtual juce::AudioProcessorValueTreeState* parameterTree() const { return nullptr; }

    // SynthModule
    void prepare (double newSampleRate) override;
    void reset() override;
    void allNotesOff() override;
    bool acceptsMidi() const override { return acceptsMidiInput; }
    void handleMidi (const juce::MidiMessage& message) override;
    void handleLongMidi (const juce::uint8* data, int numBytes) override { if (acceptsMidiInput) addMidiIfRoom (data, numBytes, positionInBlock); }
    void process (const StereoFrame* in, StereoFrame* out) override;
    // Empty unless MIDI was left out, which the card's title then says.
    juce::String getSubtitle() const override;
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    // MIDI messages that never reached the processor (hosting/BlockMidi.h).
    int getMidiLeftOut() const noexcept { return midiLeftOut.load(); }

protected:
    // The processor parameter a module parameter drives; empty maps nothing.
    virtual juce::String hostedParamId (const ParamInfo& param) const { return param.id; }
    // Renders one block of 32 samples.
    virtual void renderInstance (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    // Before each block, after the mapped parameters were sent.
    virtual void beforeBlock() {}
    // Every sample, after the "audioOut" frame was written.
    virtual void afterSample (StereoFrame* out, int position) {}
    // After a restored state reached the processor (message thread).
    virtual void afterStateRestored() {}
    // The module's knob values, cables left out, onto the mapped parameters
    // whose value differs from the one last sent, each then the value last
    // sent, so a cable holding a parameter steady sends its value again at
    // the next block (message thread, under the processor's callback lock).
    // Before the first prepare nothing is mapped: each parameter a knob
    // names that differs from its knob takes it.
    void sendKnobValues();

    std::unique_ptr<juce::AudioProcessor> processor;
    bool acceptsMidiInput = true;

private:
    struct MappedParam
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int moduleIndex = -1;
        float lastSent = -1.0f;
        // The raw value of the tree's parameter when the audio thread
        // writes it, and the value the tree last heard (message thread).
        std::atomic<float>* raw = nullptr;
        float heardRaw = 0.0f;
    };

    void runBlock();
    void applyMappedParams();
    void addMidiIfRoom (const juce::uint8* data, int numBytes, int position) noexcept;
    void timerCallback() override;

    std::vector<MappedParam> mapped;
    // One flag per mapped entry: its listeners still have to hear the change.
    std::unique_ptr<std::atomic<bool>[]> unannounced;
    size_t unannouncedSize = 0;
    juce::AudioBuffer<float> blockBuffer;
    bool blockClear = true;
    juce::MidiBuffer midiBuffer, heldMidi;
    std::array<float, blockSize> inputLeft {}, inputRight {}, outputLeft {}, outputRight {};
    int positionInBlock = 0;
    int audioInIndex = -1, audioOutIndex = -1;
    juce::int64 sampleCounter = 0;
    std::atomic<int> midiLeftOut { 0 };
    PlayHead kitPlayHead;
};
} // namespace brimvale::plugins::kit
