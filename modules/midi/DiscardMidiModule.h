#pragma once

// "util.discardmidi": drops the note-ons of the note classes switched on (or
// of every note with All); note-offs always pass, so nothing hangs.

#include "engine/SynthModule.h"

class DiscardMidiModule : public brimvale::SynthModule
{
public:
    static constexpr int allBox = 12;

    bool producesMidi() const override { return true; }
    bool transformsMidi() const override { return true; }
    int transformMidi (const MidiNoteEvent& in, MidiNoteEvent* out, int capacity) override;
    std::unique_ptr<juce::Component> createExtraContentComponent() override;
    int getExtraContentHeight() const override { return 102; }
};

// Twelve note-class boxes and ALL; a click toggles a box, and modulation
// cables can land on single boxes.
class DiscardMidiGrid : public juce::Component, public brimvale::CustomParamCableTargets, private juce::Timer
{
public:
    explicit DiscardMidiGrid (DiscardMidiModule& module);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    juce::String paramAt (juce::Point<int> position) override;
    juce::Point<int> positionOf (const juce::String& paramId) override;

    juce::Rectangle<int> boxBounds (int box) const noexcept;

private:
    void timerCallback() override { repaint(); }
    int boxAt (juce::Point<int> position) const noexcept;

    juce::WeakReference<brimvale::SynthModule> module;
};
