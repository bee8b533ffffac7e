#pragma once

// The theme panel over the patch area: the style switches of the Theme, a
// view reset and a close button. Every change is saved to the settings file.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class ThemePanel : public juce::Component
{
public:
    // `onChange` runs after every change of a colour or a switch.
    explicit ThemePanel (std::function<void()> onChange);
    ~ThemePanel() override;

    std::function<void()> onResetView;
    std::function<void()> onClose;

    // Sets the switches from the Theme without notification.
    void refreshFromTheme();

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void switchChanged();

    std::function<void()> onChange;
    juce::ToggleButton grid { "Grid" }, wires { "Straight cables" }, leaves { "Leaves" },
        skeuomorphic { "Skeuomorphic style" }, glass { "Glass style" };
    juce::TextButton resetViewButton { "Reset View" }, closeButton { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThemePanel)
};
