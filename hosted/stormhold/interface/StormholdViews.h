#pragma once

// The display-style views of Stormhold's page area and oscillator rows: the
// curve of an envelope or modulator, the sixteen-step editor of a stepper or
// performer page, and the view of the wavetable an oscillator plays.
//
// Threads: message thread. The views read the processor's current sound and
// its display values and built tables; the step editor writes the patterns in place and tells
// its host.

#include "hosted/stormhold/engine/Wavetable.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include <vector>

namespace brvl_stormhold
{
class KnobHost;

class CurveView : public juce::Component, private juce::Timer
{
public:
    explicit CurveView (KnobHost& host);
    int generatorIndex = 0; // 0..3 envelopes, 4..7 modulators

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { repaint(); }
    KnobHost& host;
};

class StepEditor : public juce::Component
{
public:
    explicit StepEditor (KnobHost& host);
    int modulatorIndex = 3; // modulator 5 + index

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent& e) override { handleMouse (e, true); }
    void mouseDrag (const juce::MouseEvent& e) override { handleMouse (e, false); }
    // A press or drag at a point; `secondary` is Shift or the right button.
    void handlePoint (int x, int y, bool isPress, bool secondary, bool rightButton);

private:
    void handleMouse (const juce::MouseEvent& e, bool isPress);
    bool stepperMode() const;

    KnobHost& host;
    int pressRow = -1;
    bool pressInCurveArea = false;
};

// The table an oscillator plays, as the engine has it built (its fullest
// band-limited level). An oscillator's view draws one frame at the position
// the processor publishes for it, blended between the two frames around it;
// the generator's preview (`stacked`) draws up to 12 frames receding from
// the front left, with the table's name and frame count. Until the slot's
// table is built it shows "...". The timer (83 ms) repaints only when the
// slot, the position (by more than 0.002) or the built table changed.
class WaveView : public juce::Component, private juce::Timer
{
public:
    WaveView (KnobHost& host, int oscillator, bool stacked);
    ~WaveView() override;
    int oscillator;
    const bool stacked;

    // Draws again at the next paint whatever it showed (the slot was written).
    void invalidate();
    // What the timer does: true when what the view shows changed, and it repaints.
    bool refresh();
    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { refresh(); }
    int currentSlot() const;
    float currentPosition() const;
    void drawFrame (juce::Graphics& g, const stormhold::Wavetable& table, float position, juce::Rectangle<float> area,
                    float alpha, float strokeWidth) const;

    KnobHost& host;
    float lastPosition = -1.0f;
    int lastSlot = -1;
    // An owner, not an address: a new table may reuse a freed one's memory.
    std::weak_ptr<const stormhold::Wavetable> lastTable;
};
} // namespace brvl_stormhold
