#pragma once

// The small picker the title of Pinecrest's editor opens: one colour
// selector for the background grey and one for the highlight blue, applied
// live on every change, and RESET back to the designed pair.
//
// Threads: message thread.

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>

namespace brvl_pinecrest
{
class ThemePicker : public juce::Component, private juce::ChangeListener
{
public:
    ThemePicker (juce::Colour background, juce::Colour highlight);
    ~ThemePicker() override;

    void resized() override;
    void reset();

    std::function<void (juce::Colour background, juce::Colour highlight)> onChange;
    juce::Label backgroundLabel { {}, "Background" }, highlightLabel { {}, "Highlights" };
    juce::ColourSelector background, highlight;
    juce::TextButton resetButton { "RESET" };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
};
} // namespace brvl_pinecrest
