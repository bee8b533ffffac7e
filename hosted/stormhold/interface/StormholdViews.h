#pragma once

// The display-style views of Stormhold's page area and oscillator rows: the
// curve of an envelope or modulator, the sixteen-step editor of a stepper or
// performer page, and the view of the wavetable an oscillator plays.
//
// Threads: message thread. The views read the processor's current sound and
// its display values; the step editor writes the patterns in place and tells
// its host.

#include <juce_gui_basics/juce_gui_basics.h>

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

class WaveView : public juce::Component
{
public:
    WaveView (KnobHost& host, int oscillator, bool stacked);
    int oscillator;
    const bool stacked;

    // Drops the cached frames (after a table of the slot was written).
    void invalidate();
    void paint (juce::Graphics&) override;

private:
    KnobHost& host;
    int shownSlot = -1, shownSource = -1, shownFrames = -1;
    std::vector<float> frames;
};
} // namespace brvl_stormhold
