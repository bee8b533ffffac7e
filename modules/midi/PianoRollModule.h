#pragma once

// "util.pianoroll": a looping note sequencer. The note list belongs to the
// message thread; the audio thread plays an immutable copy published under a
// spin lock held for one pointer exchange, and replaced copies wait in a
// retired list until only that list holds them, so the audio thread never
// frees one. Previews go to the player and recorded notes come back through
// fixed single-producer single-consumer rings.
//
// The processor's transport counter is the play-all command: a change seen
// at a block start starts every roll from the beginning (running) or stops
// it and takes it back to the start.

#include "engine/PianoRollHooks.h"
#include "engine/SynthModule.h"

#include <array>
#include <cmath>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct PianoRollNote
{
    double start = 0.0;  // beats from the loop start
    double length = 1.0; // beats
    int note = 60;
    float velocity = 0.8f; // MIDI velocity / 127
};

namespace brimvale::midi
{
// Whole numbers the roll takes from its knobs and times round halves away from zero.
inline double roundHalfAway (double v) noexcept { return v < 0.0 ? std::ceil (v - 0.5) : std::floor (v + 0.5); }

// One producer thread and one consumer thread; one slot stays free.
template <typename T, int slots>
class SpscRing
{
public:
    bool push (const T& item) noexcept
    {
        const int w = writeIndex.load (std::memory_order_relaxed);
        const int next = (w + 1) % slots;
        if (next == readIndex.load (std::memory_order_acquire))
            return false;
        items[w] = item;
        writeIndex.store (next, std::memory_order_release);
        return true;
    }

    bool pop (T& item) noexcept
    {
        const int r = readIndex.load (std::memory_order_relaxed);
        if (r == writeIndex.load (std::memory_order_acquire))
            return false;
        item = items[r];
        readIndex.store ((r + 1) % slots, std::memory_order_release);
        return true;
    }

    int size() const noexcept
    {
        return (writeIndex.load (std::memory_order_acquire) - readIndex.load (std::memory_order_acquire) + slots)
               % slots;
    }

private:
    T items[slots] {};
    std::atomic<int> writeIndex { 0 }, readIndex { 0 };
};
} // namespace brimvale::midi

class PianoRollModule : public brimvale::SynthModule, public brimvale::PianoRollHooks
{
public:
    using NoteList = std::vector<PianoRollNote>;

    static constexpr double longestLoopBeats = 1024.0;
    static constexpr size_t maxNotes = 8192;
    static constexpr size_t maxUndoSteps = 64;

    PianoRollModule();
    ~PianoRollModule() override;

    //==========================================================================
    // Message thread.
    NoteList notes;
    std::atomic<int> editCounter { 0 };

    // Replaces the whole list, bringing every note inside the limits and into
    // order (by start, then note number, otherwise as given).
    void setNotes (NoteList list);
    void pushUndo();
    bool undo();
    bool canUndo() const noexcept { return ! undoStack.empty(); }

    void setRecording (bool on);
    bool isRecording() const noexcept { return recording.load(); }
    // Moves what the player recorded into the list, on the grid.
    void takeRecordedNotes();
    void previewNote (int note, float velocity);

    int loopBars() const;   // "bars" rounded, 1..256
    double getGridBeats() const;
    static const juce::StringArray& getGridDivisionNames();
    bool isPlaying() const; // stored "playing" above 0.5
    void setPlaying (bool on);
    bool isHostSynced() const; // stored "sync" above 0.5
    static juce::String barBeatText (double beats);
    juce::String tempoStatusText() const;

    // MIDI files. readMidiFile replaces the notes (one undo step) only when
    // the file holds notes; otherwise it leaves everything as it was and, when
    // `problem` is given, says why in a sentence for the user.
    bool readMidiFile (juce::InputStream& in, juce::String* problem = nullptr);
    bool writeMidiFile (juce::OutputStream& out) const;
    void importMidiFile();
    void exportMidiFile();
    // What the choosers' answers run: read a chosen file, write to a chosen
    // place; every failure goes to showPianoRollMessage.
    void importMidiFrom (const juce::File& file);
    void exportMidiTo (const juce::URL& target) const;
    // Where an export starts: "Piano Roll.mid" in the documents folder.
    static juce::File defaultExportFile();
    // Every message of the roll goes here; tests catch them.
    static void showPianoRollMessage (const juce::String& text);
    static std::function<void (const juce::String&)>& messageInterceptor();

    void buttonPressed (const juce::String& action) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override;
    int getExtraContentHeight() const override;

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
    bool acceptsMidi() const override { return true; }
    void handleMidi (const juce::MidiMessage& message) override;
    int generateMidi (double rate, MidiNoteEvent* out, int capacity) override;

    // Shared with the card: the ruler's jump (-1: none), the recording switch,
    // and what the player last used, one block old at worst.
    std::atomic<double> seekRequest { -1.0 };
    std::atomic<double> playheadBeats { 0.0 };
    std::atomic<double> shownTempo { 120.0 };
    std::atomic<bool> hostTempoAvailable { false };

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

protected:
    // Held by the message thread for one pointer exchange; the audio thread
    // only ever tries it once.
    juce::SpinLock publishedLock;

private:
    using SharedList = std::shared_ptr<const NoteList>;

    struct Preview
    {
        int note = 60;
        float velocity = 0.8f;
    };
    struct InputEvent
    {
        int note;
        float velocity;
        bool on;
    };

    void publish();
    size_t firstNoteFrom (double beats) const noexcept;
    double swingAmount() const noexcept;

    std::vector<NoteList> undoStack;
    SharedList published;
    std::vector<SharedList> retired;
    std::atomic<bool> recording { false };
    brimvale::midi::SpscRing<Preview, 32> previewQueue;
    brimvale::midi::SpscRing<PianoRollNote, 512> recordedQueue;

    // Player (audio thread).
    SharedList audioList;
    bool notesChanged = false;
    double position = 0.0;
    size_t cursor = 0;
    bool running = false;
    double loopLength = 16.0;
    double soundingEnd[128];
    int soundingStack[128] = {};
    int soundingCount = 0;
    InputEvent inputEvents[64] = {};
    int inputCount = 0;
    bool keyHeld[128] = {};
    int heldCount = 0;
    double recordStart[128];
    float recordVelocity[128] = {};
    int previewCountdown[128] = {};
    Preview blockPreviews[32] = {};
    int blockPreviewCount = 0;
    int lastTransportCount = 0;
    bool transportSeen = false;
    bool commandPending = false;
    bool commandStart = false;
};
