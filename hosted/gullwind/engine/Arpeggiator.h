#pragma once

// Gullwind's arpeggiator: the held keys become a timed stream of note-ons and
// note-offs (channel 1) written into a MidiBuffer at sample offsets. Six
// orderings of the held notes, a chord repeat and five eight-step rhythms.
//
// Threads: the thread that processes audio for its owner. Nothing allocates
// after construction: the note lists have fixed capacities (keys beyond them
// are ignored) and events are written only while the buffer has room (the
// owner reserves it in prepare).

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace brvl_gullwind::gwnd
{
struct ArpSettings
{
    int pattern = 0;    // index of getArpPatternNames (above 11: "Echo Steps")
    int resolution = 2; // index of getArpRateNames, clamped to 0..6
    int octaves = 1;    // clamped to 1..4
    int gate = 60;      // percent
    int velocity = 0;   // 1..127, or 0 for the key's velocity
    int swing = 0;      // percent
    bool latch = false;
};

class Arpeggiator
{
public:
    static constexpr int maxHeld = 128;
    static constexpr int maxSounding = 512;

    Arpeggiator();

    // With the latch setting last processed.
    void keyDown (int note, float velocity) noexcept { keyDown (note, velocity, latch); }
    void keyUp (int note) noexcept { keyUp (note, latch); }
    // With the latch setting of the block the key belongs to.
    void keyDown (int note, float velocity, bool latchOn) noexcept;
    void keyUp (int note, bool latchOn) noexcept;
    void allNotesOff (juce::MidiBuffer& midi) noexcept;
    // The fresh state without a note-off: no keys, nothing sounding or due,
    // the step, the timing and the random sequence from their start. Keeps
    // the reserved lists, so it allocates nothing.
    void resetState() noexcept;
    // Advances `count` samples at `tempo` BPM (below 20, or not a number,
    // counts as 20) and writes what they play.
    void process (const ArpSettings& settings, double tempo, double sampleRate, int count, juce::MidiBuffer& midi) noexcept;

    // The step length in samples.
    static double stepSamples (const ArpSettings& settings, double tempo, double sampleRate) noexcept;

    bool isRunning() const noexcept { return running; }
    int getNumHeld() const noexcept { return (int) held.size(); }
    int getNumSounding() const noexcept { return (int) sounding.size(); }
    int getStep() const noexcept { return step; }

    // The bytes the owner reserved in the output buffer; events that would
    // go past them are dropped rather than grow it.
    static constexpr int defaultOutputBytes = 4096;
    void setOutputCapacity (int bytes) noexcept { outputCapacity = bytes; }
    // Adds a short event when `midi` stays within `capacity` bytes.
    static void addIfRoom (juce::MidiBuffer& midi, int capacity, const juce::uint8* bytes, int numBytes,
                           int position) noexcept;

private:
    struct PendingOff
    {
        int note = 0;
        int remaining = 0;
    };

    void playStep (const ArpSettings& settings, double stepLength, int offset, juce::MidiBuffer& midi) noexcept;
    void emitNote (int note, float velocity, int length, int offset, juce::MidiBuffer& midi) noexcept;
    void sendOff (int note, int offset, juce::MidiBuffer& midi) noexcept;

    std::vector<int> held, playedOrder, sounding;
    std::vector<PendingOff> pendingOffs;
    int keysDown = 0;
    int step = 0;
    bool running = false;
    bool latch = false;
    double untilNextStep = 0.0;
    float lastVelocity = 0.8f;
    static constexpr juce::uint32 randomSeed = 2463534242u;
    juce::uint32 randomState = randomSeed;
    int outputCapacity = defaultOutputBytes;
};
} // namespace brvl_gullwind::gwnd
