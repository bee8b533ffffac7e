#pragma once

// The editor's pattern grid: eight lanes of 16 to 64 steps drawn as velocity
// bars. A tap switches a step on at the tap height (or off again), a vertical
// drag sets its level, a horizontal drag paints along the lane, and a long
// press, right-click or Alt-click toggles the second note. Every edit goes to
// the processor at once; what is drawn is the processor's pattern read back.
//
// Threads: message thread only.

#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_bayrhythm
{
class StepGrid : public juce::Component, private juce::Timer
{
public:
    explicit StepGrid (BayrhythmProcessor& processor);
    ~StepGrid() override;

    struct Cell
    {
        int lane = 0, step = 0;
        bool inside = false;
    };
    int stepCount() const noexcept { return 16 * shownPattern.barCount(); }
    Cell cellAt (juce::Point<int> p) const noexcept;
    juce::Rectangle<float> cellBounds (int lane, int step) const noexcept;
    int levelForY (int lane, int y) const noexcept;

    // The timer's work at a given millisecond-counter time.
    void tick (juce::uint32 nowMs);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    void handBack() { processor.setPattern (editPattern); }

    BayrhythmProcessor& processor;
    Pattern shownPattern, editPattern;
    int lastPlayStep = -2, lastPatternVersion = -1;
    enum Mode { idle, pressed, levelDrag, paintDrag };
    int mode = idle, pressLane = -1, pressStep = -1;
    bool wasOn = false, paintOn = false, longPressDone = false;
    std::uint8_t pressLevel = 100;
    int pressX = 0, pressY = 0;
    juce::uint32 pressTime = 0;
    int bubbleLane = -1, bubbleStep = -1;
};
} // namespace brvl_bayrhythm
