#pragma once

// The pill switch above the on-screen keyboard that turns the two-finger
// pinch zoom of the keys on and off. It keeps no editor state of its own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KeyZoomToggle : public juce::Component, public juce::SettableTooltipClient
{
public:
    KeyZoomToggle();
    ~KeyZoomToggle() override;

    std::function<bool()> isOn;
    std::function<void()> onToggle;

    // The pill for a toggle of w x h pixels; its corner size is half its height.
    static juce::Rectangle<float> pillBounds (float w, float h);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyZoomToggle)
};
