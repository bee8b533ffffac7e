#pragma once

// The grip above the on-screen keyboard: dragging it up makes the keyboard
// taller; a double-click asks for the automatic height (0). It keeps no
// editor state of its own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class KeyboardHeightHandle : public juce::Component
{
public:
    KeyboardHeightHandle();
    ~KeyboardHeightHandle() override;

    std::function<int()> getHeight;
    std::function<void (int)> setHeight;

    // Height asked for after a vertical drag of `dragged` pixels (down positive).
    static int heightAfterDrag (int startHeight, float dragged);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    int dragStartHeight = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardHeightHandle)
};
