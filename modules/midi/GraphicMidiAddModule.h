#pragma once

// "util.graphicmidiadd": every note that reaches it sounds as a chord, the
// note plus up to seven fixed offsets. A note-off releases exactly the notes
// its note-on started.

#include "engine/SynthModule.h"
#include "modules/midi/ChordMemory.h"

#include <array>

class GraphicMidiAddModule : public brimvale::SynthModule
{
public:
    static constexpr int numOffsets = 7;
    static constexpr int maxChordNotes = 8;
    using Offsets = std::array<int, numOffsets>;

    static int buildChord (int root, const Offsets& offsets, int* notes, int& dropped) noexcept
    {
        return brimvale::midi::buildChord (root, offsets.data(), numOffsets, notes, maxChordNotes, dropped);
    }

    // The "visual" knob's text forms: "C4" for 60; "c#4", "Bb3" or "61" back.
    static juce::String noteToText (double value);
    static double textToNote (const juce::String& text);

    void reset() override;
    bool transformsMidi() const override { return true; }
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    void allNotesOff() override { reset(); }
    void setParameter (const juce::String& id, float value) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 96; }

private:
    brimvale::midi::ChordMemory<maxChordNotes> chordNotes;
    bool applyingPreset = false;
};

// A small keyboard showing the chord built on the reference note, with the
// note names above and the offsets below.
class ChordKeyboard : public juce::Component, public brimvale::ExtraContentParamListener, private juce::Timer
{
public:
    explicit ChordKeyboard (GraphicMidiAddModule& module);

    void paint (juce::Graphics&) override;

    // Reads the module's knobs; true when what is shown changed.
    bool refresh();
    juce::String getOffsetLine() const;
    juce::String getNoteLine() const;

private:
    void timerCallback() override { refresh(); }

    juce::WeakReference<brimvale::SynthModule> module;
    int shownReference = -1;
    GraphicMidiAddModule::Offsets shownOffsets {};
};
