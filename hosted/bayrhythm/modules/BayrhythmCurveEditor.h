#pragma once

// The volume curve of a drum lane drawn over its sample's waveform: the peak
// envelope as it is and as the curve shapes it, the curve with square
// handles, and points added, moved and removed with the mouse. It owns no
// lane; its owner hands it the sample and the curve and hears every edit
// through `onChange`.
//
// Threads: message thread only.

#include "hosted/bayrhythm/engine/SampleData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace brvl_bayrhythm
{
class CurveEditor : public juce::Component, private juce::Timer
{
public:
    CurveEditor();
    ~CurveEditor() override;

    std::function<void (const Curve&)> onChange;
    juce::Colour accentColour { 0xff1ad6ec }, backgroundColour { 0xff1b1511 }, waveformColour { 0xffb2a189 };
    juce::String emptyMessage { "No sample loaded" };

    // Owners write it directly (and repaint) to show a curve from elsewhere,
    // but not while a point is selected: the user is editing it then.
    Curve curve;
    int selectedPoint = -1;

    void setSample (SamplePtr sample);
    const std::vector<float>& peakColumns() const noexcept { return peaks; }

    // Geometry of the current size: margin, handle side, and the mapping of
    // curve points (0..1, y upwards) to pixels and back.
    float margin() const noexcept;
    float handleSize() const noexcept;
    juce::Point<float> pointPosition (float x, float y) const noexcept;
    juce::Point<float> curveValueAt (juce::Point<float> pixel) const noexcept;
    // The point within 14 pixels nearest to `pixel` (lowest index among
    // equals), or -1.
    int pointAt (juce::Point<float> pixel) const noexcept;

    // A press held still on an inner point for more than 480 ms removes it;
    // the timer asks this with the millisecond counter's time.
    void holdCheck (juce::uint32 nowMs);
    // The millisecond-counter time of the last press.
    juce::uint32 pressTimeMs() const noexcept { return downTime; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    void timerCallback() override;
    void removePoint (int k);
    void buildPeaks (int columns);
    bool isInner (int k) const noexcept { return k > 0 && k < curve.count - 1; }
    // An x for a point between points `below` and `above`, strictly between
    // them (their midpoint when they are closer than 0.002).
    float xBetween (float x, int below, int above) const noexcept;

    SamplePtr sample;
    std::vector<float> peaks;
    juce::Point<float> downAt;
    juce::uint32 downTime = 0;
    bool moved = false, holdPending = false;
};
} // namespace brvl_bayrhythm
