#pragma once

// "util.arp": holds the notes that reach it and plays them one per step, in
// time with the patch tempo, as a MIDI generator. What reaches its Midi Out is
// only the arpeggio.

#include "engine/SynthModule.h"

#include <cstdint>

class ArpModule : public brimvale::SynthModule
{
public:
    enum Mode
    {
        up,
        down,
        upDown,
        randomOrder,
        asPlayed
    };

    void reset() override;
    bool producesMidi() const override { return true; }
    bool isMidiGenerator() const override { return true; }
    void getNotes (double sr, int& noteOn, int& noteOff) override;
    bool transformsMidi() const override { return true; }
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override { heldCount = 0; }
    int addHeldNote (int note) override;
    int removeHeldNote (int note) override;
    void clearHeldNotes() override { heldCount = 0; }

    int getHeldCount() const noexcept { return heldCount; }
    // Makes the random order and the chance draws repeatable.
    void seedRandom (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    // The step pattern: the held notes (sorted, or in arrival order) repeated
    // over the octaves, leaving out anything above note 127.
    int buildPattern (int* pattern) const noexcept;
    int chooseIndex (int length, int mode) noexcept;

    int heldNotes[128] = {};
    int heldCount = 0;
    int currentNote = -1;
    int stepIndex = 0;
    std::uint64_t stepCounter = 0;
    double phase = 0.0;
    bool goingUp = true;
    bool released = true;
    int hits = 1;
    int hitIndex = 0;
    juce::Random random;
};
