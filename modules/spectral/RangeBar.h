#pragma once

// Small widgets of the spectral cards. Message thread only.
//
// RangeBar picks a sub-range lo..hi of 0..1: drag either end, or the middle
// to move it whole; a press outside the range recentres it there; a double
// click restores 0..1. Vertical bars have 1 at the top.
// AmountSlider is a compact number box with increment buttons.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace brimvale::spectral
{
class RangeBar : public juce::Component
{
public:
    // Smallest hi - lo a user change can make; the owner may set it.
    float minimumWidth = 0.01f;

    explicit RangeBar (bool vertical = false);

    // Pushed inside 0..1 keeping the width (at least minimumWidth); reported.
    void setRange (float lo, float hi);
    // Stored as given, not reported (for a card mirroring stored values).
    void setRangeSilently (float lo, float hi);
    float getLo() const noexcept { return lo; }
    float getHi() const noexcept { return hi; }
    bool isVertical() const noexcept { return vertical; }
    bool isPressed() const noexcept { return pressed; }

    float pixelOf (float value) const noexcept;
    float valueAt (float pixel) const noexcept;
    juce::Rectangle<float> getRangeBounds() const noexcept;

    std::function<void (float lo, float hi)> onRangeChanged;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    // The same, by position along the bar (tests and keyboard-free use).
    void pressAt (float position);
    void dragTo (float position);
    void release();

private:
    enum DragMode
    {
        none,
        moveRange,
        moveLo,
        moveHi
    };

    float length() const noexcept;
    float along (const juce::MouseEvent& e) const noexcept { return vertical ? e.position.y : e.position.x; }

    const bool vertical;
    float lo = 0.0f, hi = 1.0f;
    int dragMode = none;
    bool pressed = false;
    float pressLo = 0.0f, pressHi = 1.0f, pressPosition = 0.0f;
};

class AmountSlider : public juce::Slider
{
public:
    AmountSlider (double minimum, double maximum, double step, double initial, const juce::String& suffix);
};
} // namespace brimvale::spectral
