#pragma once

// Single stages of the note generator as MIDI modules of the canvas. Each
// module runs a private ChordwickProcessor in blocks of 32 samples: notes
// arriving on "midiIn" go into the next block, the module's knobs drive the
// processor parameters of the same id, a fixed set of parameters is pinned so
// that only this stage acts, and the block's note output leaves on "midiOut"
// 32 samples after it came in.
//
// Threads: construction, prepare, state and the custom chord texts on the
// message thread; transformMidi, generateMidi, reset and allNotesOff on the
// audio thread, which only tries the processor's callback lock and never
// grows a buffer.

#include "engine/SynthModule.h"
#include "hosting/StoredPlayHead.h"

#include <array>
#include <memory>
#include <vector>

namespace brvl_chordwick
{
class ChordwickProcessor;

enum ChordwickStageKind
{
    filterStage = 0,
    chordStage = 1,
    manualStage = 2,
    scaleStage = 3,
    perNoteStage = 4,
    transposeStage = 5
};

class ChordwickStage : public brimvale::SynthModule
{
public:
    static constexpr int blockSize = 32;
    static constexpr int queueCapacity = 1024;
    // Room for the notes arriving in one block; what does not fit is dropped.
    static constexpr int inputBytes = 2048;

    explicit ChordwickStage (int stageKind);
    ~ChordwickStage() override;

    int getStageKind() const noexcept { return stage; }
    ChordwickProcessor* getProcessor() const noexcept { return processor.get(); }

    void prepare (double newSampleRate) override;
    void reset() override;
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    bool transformsMidi() const override { return true; }
    int generateMidi (double sr, MidiNoteEvent* out, int capacity) override;
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override;

    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override;

    // The twelve custom chord texts joined with "|". Only when a text holds
    // a "|" is every "|" or "\" inside a text written with a "\" before it.
    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    void setCustomChordText (int pitchClass, const juce::String& text);
    juce::String getCustomChordText (int pitchClass) const;

    // Output events waiting for their time.
    int getQueuedEventCount() const noexcept { return queueCount; }

private:
    struct Binding
    {
        juce::RangedAudioParameter* parameter = nullptr;
        int paramIndex = -1;
        float lastNormalised = -1.0f;
        float lastValue = 0.0f;
        bool seen = false;
    };
    struct Pinned
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float normalisedValue = 0.0f;
    };
    struct QueuedEvent
    {
        juce::int64 time = 0;
        int note = 0;
        float velocity = 0.0f;
        bool on = false;
    };

    void runBlock();
    void addInputIfRoom (const juce::uint8* data, int numBytes) noexcept;
    void enqueue (const QueuedEvent& e) noexcept;

    const int stage;
    std::unique_ptr<ChordwickProcessor> processor;
    brimvale::plugins::StoredPlayHead stagePlayHead;
    std::vector<Binding> bindings;
    std::vector<Pinned> pinnedParams;
    juce::AudioBuffer<float> audioBuffer;
    juce::MidiBuffer midiBuffer;
    std::array<QueuedEvent, queueCapacity> queue {};
    int queueHead = 0, queueCount = 0;
    juce::int64 sampleCounter = 0;
    int blockPosition = 0;
};

template <int N>
class ChordwickStageModule : public ChordwickStage
{
public:
    ChordwickStageModule() : ChordwickStage (N) {}
};

// Texts without a "|" are joined as they stand; when one holds a "|", every
// "|" and "\" inside the texts gets a "\" before it. A joined text of more
// than twelve fields is read that way back; an empty text gives no field.
juce::String joinStageTexts (const juce::StringArray& texts);
juce::StringArray splitStageTexts (const juce::String& text);
} // namespace brvl_chordwick
