#pragma once

// "util.pianoroll": a looping note sequencer. The note list belongs to the
// message thread; the audio thread plays an immutable copy published under a
// spin lock held for one pointer exchange, and replaced copies wait in a
// retired list until only that list holds them, so the audio thread never
// frees one.
//
// The player starts from the beginning when the processor's transport starts
// (a change of the transport counter seen at a block start carries the
// running flag as its command) and stops, releasing its notes, when it stops.

#include "engine/PianoRollHooks.h"
#include "engine/SynthModule.h"

#include <memory>
#include <vector>

struct PianoRollNote
{
    double start = 0.0;  // beats from the loop start
    double length = 1.0; // beats
    int note = 60;
    float velocity = 0.8f; // MIDI velocity / 127
};

class PianoRollModule : public brimvale::SynthModule, public brimvale::PianoRollHooks
{
public:
    using NoteList = std::vector<PianoRollNote>;

    static constexpr double longestLoopBeats = 1024.0;
    static constexpr size_t maxNotes = 8192;

    PianoRollModule();
    ~PianoRollModule() override;

    //==========================================================================
    // Message thread.
    NoteList notes;
    std::atomic<int> editCounter { 0 };

    // Replaces the whole list, bringing every note inside the limits and into
    // order (by start, then note number, otherwise as given).
    void setNotes (NoteList list);

    int loopBars() const;   // "bars" rounded, 1..256
    bool isPlaying() const; // stored "playing" above 0.5
    void setPlaying (bool on);
    bool isHostSynced() const; // stored "sync" above 0.5

    juce::String saveExtraState() const override;
    void restoreExtraState (const juce::String& text) override;

    //==========================================================================
    // Audio thread.
    void prepare (double newSampleRate) override;
    void reset() override;
    void beginBlock() override;
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    bool isPianoRoll() const override { return true; }
    bool takesUnwiredMidi (const ModuleInfo&) const override { return true; }
    int generateMidi (double rate, MidiNoteEvent* out, int capacity) override;

    // Published for a card; plain values, one block old at worst.
    double playheadBeats = 0.0;
    double shownTempo = 120.0;
    bool hostTempoAvailable = false;

    enum Param
    {
        tempoParam,
        barsParam,
        syncParam,
        loopParam,
        playingParam,
        gridParam,
        newVelParam,
        viewWParam,
        viewHParam,
        swingParam
    };

private:
    using SharedList = std::shared_ptr<const NoteList>;

    void publish();
    size_t firstNoteFrom (double beats) const noexcept;

    juce::SpinLock publishedLock;
    SharedList published;
    std::vector<SharedList> retired;

    // Player (audio thread).
    SharedList audioList;
    bool notesChanged = false;
    double position = 0.0;
    size_t cursor = 0;
    bool running = false;
    double soundingEnd[128];
    int soundingStack[128] = {};
    int soundingCount = 0;
    int lastTransportCount = 0;
    bool transportSeen = false;
    bool commandPending = false;
    bool commandStart = false;
};
