#pragma once

// The two views of an oscillator's wave material on Quillon's panel: the
// wave display (the frame the voices read, taking dropped audio) and the
// evolution curve editor (32 points with the voices' scan markers). Both
// read the processor directly, keep no copy of its data and draw again on
// their own 33 ms timers.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/interface/QuillonControls.h"

#include <functional>
#include <vector>

namespace brvl_quillon
{
class WavetableDisplay : public juce::Component, public juce::Timer, public juce::FileDragAndDropTarget
{
public:
    WavetableDisplay (QuillonAudioProcessor& processor, int slotIndex, const juce::String& caption);
    ~WavetableDisplay() override;
    void paint (juce::Graphics&) override;
    void timerCallback() override;

    // The oscillator that dominates the A/B mix draws in front.
    bool isInFront() const;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    // The first existing file of the drop that fits: a WAV loads as frames,
    // other audio turns into a transwave. Nothing is reported.
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    int slotIndex;
    juce::String caption;
    std::function<int()> cycleSizeSource;
    bool dragHover = false;

private:
    QuillonAudioProcessor& processor;
};

// The 32 points that map an oscillator's scan position to a frame position.
class EvoCurveEditor : public juce::Component, public juce::Timer
{
public:
    EvoCurveEditor (QuillonAudioProcessor& processor, int curveIndex, const juce::String& title);
    ~EvoCurveEditor() override;
    void paint (juce::Graphics&) override;
    // The mode button's text, then a repaint.
    void timerCallback() override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // The point nearest the position takes its height; a plot with no area
    // takes nothing.
    void setPointFromMouse (juce::Point<int> position);
    void setFlat();
    void setRamp();
    void toggleStepped();
    void cycleMode();
    void updateModeButtonText();

    juce::Rectangle<float> plotArea() const;
    // The positions (0..1 and beyond, before wrapping) of the markers drawn
    // now, and the alpha they are drawn at.
    std::vector<float> markerPositions (float* alpha = nullptr) const;
    float curveAt (float position) const;

    const int curveIndex;
    juce::String title;
    int dragIndex = -1;
    QlButton flatButton { "FLAT" }, rampButton { "RAMP" }, stepButton { "STEP" }, modeButton { "EVO: NORM" };

private:
    float rawOr (const juce::String& id, float fallback) const;
    juce::String id (const char* a, const char* b) const { return curveIndex == 0 ? a : b; }

    QuillonAudioProcessor& processor;
};
} // namespace brvl_quillon
