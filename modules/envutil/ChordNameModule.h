#pragma once

#include "engine/SynthModule.h"

#include <array>
#include <atomic>
#include <vector>

// Remembers the note of every voice so its card can name the chord. Silent.
class ChordNameModule : public brimvale::SynthModule
{
public:
    ChordNameModule();

    void reset() override;
    void allNotesOff() override { reset(); }
    int getVoiceMode() const override { return 1; }
    void processVoice (int, const StereoFrame*, StereoFrame*) override {}
    void noteOn (int voice, int note, bool retrigger) override;
    void noteOff (int voice) override;
    void resetVoice (int voice) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentWidth() const override { return 260; }
    int getExtraContentHeight() const override { return 96; }

    // The held notes in voice order (message thread; each entry read atomically).
    std::vector<int> heldNotes() const;

private:
    std::array<std::atomic<int>, maxVoices> voiceNotes;
};

namespace brimvale::envutil
{
struct ChordReading
{
    juce::String name, detail;
};

// Names a set of MIDI notes (any order, repeats allowed): "Cmaj7", "Gsus4/D",
// "C + D" with its interval, "?" for no known shape; empty for no notes.
ChordReading nameChord (std::vector<int> notes);
} // namespace brimvale::envutil

// The chord name on the card, polled 20 times a second; the last chord stays,
// dimmed, after the keys are released.
class ChordNamePanel : public juce::Component, private juce::Timer
{
public:
    explicit ChordNamePanel (ChordNameModule& module);
    ~ChordNamePanel() override;

    void paint (juce::Graphics&) override;
    void poll();

    juce::String getChordName() const { return chordName; }
    juce::String getPreviousName() const { return previousName; }

private:
    void timerCallback() override { poll(); }

    juce::WeakReference<brimvale::SynthModule> module;
    std::vector<int> lastNotes;
    juce::String chordName, chordDetail, previousName, previousDetail;
};
