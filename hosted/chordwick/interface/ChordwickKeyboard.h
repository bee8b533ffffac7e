#pragma once

#include "hosted/chordwick/ChordwickProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brvl_chordwick
{
// The upright keyboard on the editor's left edge, notes 36 (bottom) to 96
// (top): it lights the notes sounding in the output in their colours and
// plays the key under the mouse through the processor's editor keys.
class PianoRollDisplay : public juce::Component, private juce::Timer
{
public:
    static constexpr int lowestNote = 36, highestNote = 96;

    explicit PianoRollDisplay (ChordwickProcessor& processor);
    ~PianoRollDisplay() override;

    juce::Rectangle<float> keyBounds (int note) const noexcept;
    int noteAt (int x, int y) const noexcept;
    void pressKey (int note) noexcept;
    void releaseKey (int note) noexcept;
    int heldNote() const noexcept { return pressedNote; }

    // Runs with every redraw tick, after the repaint is asked for.
    std::function<void()> onTick;
    void tick();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    // The key level with the pointer (-1 when none), read from the pointer
    // itself: the redraw tick follows it over the whole screen. A keyboard
    // that is not on the screen has no pointer level with it.
    int hoveredNote() const;
    // Where the pointer is on the screen; empty reads the desktop's own
    // (tests give one of their own, so that nothing moves the real one).
    std::function<juce::Point<int>()> pointerOnScreen;

private:
    void timerCallback() override { tick(); }
    void releaseHeld() noexcept;

    ChordwickProcessor& processor;
    int pressedNote = -1;
};

// The note colour of a pitch class: its parameter read as 0xRRGGBB, opaque.
juce::Colour noteColourOf (ChordwickProcessor& processor, int pitchClass);
// A parameter of the processor as the nearest whole number.
int intValueOf (ChordwickProcessor& processor, const juce::String& id);
} // namespace brvl_chordwick
