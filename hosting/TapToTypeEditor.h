#pragma once

// A text box that takes the keyboard focus only when clicked, so keys typed
// while the canvas has the focus never land in it.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brimvale
{
class TapToTypeEditor : public juce::TextEditor
{
public:
    TapToTypeEditor() : juce::TextEditor ({}, 0) { setWantsKeyboardFocus (false); }

    void mouseDown (const juce::MouseEvent& e) override
    {
        setWantsKeyboardFocus (true);
        grabKeyboardFocus();
        juce::TextEditor::mouseDown (e);
    }

    void focusLost (FocusChangeType cause) override
    {
        juce::TextEditor::focusLost (cause);
        setWantsKeyboardFocus (false);
    }
};
} // namespace brimvale
