#pragma once

// The chord unit: every played note becomes a chord of up to six more notes
// at fixed intervals (0 switches a slot off), with the played note's channel
// and velocity, started and ended with it. The chord sustain filter holds
// note-offs back while it is on and sends them when it is switched off.
//
// Both keep fixed tables, so no number of notes makes them grow. The held
// chords are kept in the order they were struck. A key struck again while
// its chord still sounds adds a second chord beside it; a note-off of the
// key ends every chord on it. The held-back note-offs are kept in the order
// they arrived, each one as often as it came.
//
// Threads: audio thread, in the owner's MIDI pass; nothing allocates as long
// as the output buffers have room (a message that would not fit is dropped).

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace brvl_opaltone
{
// The room every MIDI buffer written on the audio thread has reserved
// (ensureSize) before the first block: a block's MIDI with its chord notes.
constexpr int reservedMidiBytes = 16384;

// Adds a message only while it fits in the reserved room, so the audio thread
// never makes a MIDI buffer grow. False when it was dropped.
bool addMidiWithinRoom (juce::MidiBuffer& buffer, const juce::uint8* data, int length, int samplePosition) noexcept;

struct HeldChordNote
{
    int channel = 1; // 1..16
    int note = 0;
    juce::uint8 velocity = 0;
    std::array<int, 6> sounding { -1, -1, -1, -1, -1, -1 };
};

class ChordUnit
{
public:
    static constexpr int slots = 6;

    void setEnabled (bool on, juce::MidiBuffer& out) noexcept;
    void setIntervals (const std::array<int, slots>& values, juce::MidiBuffer& out) noexcept;
    void refreshSlot (HeldChordNote& held, int slot, juce::MidiBuffer& out, int samplePosition) noexcept;

    // The bookkeeping for one played note-on (velocity above 0) or note-off.
    // A note-on finding every record taken passes without a chord.
    void noteOn (int channel, int note, juce::uint8 velocity, juce::MidiBuffer& out, int samplePosition) noexcept;
    void noteOff (int channel, int note, juce::MidiBuffer& out, int samplePosition) noexcept;

    // Forgets every held note, sending nothing.
    void clear() noexcept;

    bool isEnabled() const noexcept { return enabled; }
    const std::array<int, slots>& getIntervals() const noexcept { return intervals; }
    int heldCount() const noexcept { return count; }
    // The held notes in the order they were struck.
    const HeldChordNote& held (int i) const noexcept { return records[(size_t) i]; }

    // Room for every key of every channel twice over: far more chords than
    // any playing keeps sounding at once.
    static constexpr int maxHeld = 2 * 16 * 128;

private:
    void endSlot (HeldChordNote& held, int slot, juce::MidiBuffer& out, int samplePosition) noexcept;
    void startSlot (HeldChordNote& held, int slot, juce::MidiBuffer& out, int samplePosition) noexcept;

    bool enabled = false;
    std::array<int, slots> intervals {};
    std::array<HeldChordNote, maxHeld> records {};
    int count = 0;
};

class ChordSustainFilter
{
public:
    // Switching it off writes a note-off at sample 0 for every held-back one.
    void setEnabled (bool on, juce::MidiBuffer& out) noexcept;
    // Whether a message passes: with the filter on, note-offs are held back,
    // and a note-on forgets every held-back note-off of its own key.
    bool filter (const juce::uint8* data, int length) noexcept;
    void clear() noexcept;

    bool isEnabled() const noexcept { return enabled; }
    int pendingCount() const noexcept { return pending; }

    // Room for every key of every channel released twice over. A note-off
    // that finds it full passes at once, so none is ever lost.
    static constexpr int maxPending = 2 * 16 * 128;

private:
    struct Key
    {
        juce::uint8 channel = 0; // 0..15
        juce::uint8 note = 0;
    };
    bool enabled = false;
    std::array<Key, maxPending> held {};
    int pending = 0;
};
} // namespace brvl_opaltone
