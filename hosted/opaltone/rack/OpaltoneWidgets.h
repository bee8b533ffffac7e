#pragma once

// The small building blocks of Opaltone's editor: the captioned knob of one
// voice byte, the card frame behind a group of controls, the chevron and
// menu buttons (the latter tells one click from two), a listener that puts a
// parameter back to its default on a double click, the design surface, and
// the set-ups that give knobs and toggles their standard behaviour.
//
// Threads: message thread only.

#include "hosted/opaltone/rack/OpaltoneLooks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace brvl_opaltone::opltui
{
class ParamSlider : public juce::Component
{
public:
    ParamSlider (const juce::String& caption, const juce::String& tooltip, int minimum, int maximum, int paramIndex);
    void paint (juce::Graphics&) override;
    void resized() override;

    const int paramIndex; // the voice byte it edits
    juce::Slider slider;
    const juce::String caption;
    // Called with the value, as a whole number, whenever it changes.
    std::function<void (int)> onChange;
};

void configureKnob (juce::Slider& slider, const juce::String& tooltip, int maximum, juce::LookAndFeel& lookAndFeel);
void configureToggle (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                      juce::LookAndFeel& lookAndFeel);

class CardFrame : public juce::Component
{
public:
    explicit CardFrame (const juce::String& caption);
    void paint (juce::Graphics&) override;
    const juce::String caption;
};

// Opaltone's card look, for panels that paint their own card.
void paintCardFrame (juce::Graphics& g, int width, int height, const juce::String& caption);

class ChevronButton : public juce::TextButton
{
public:
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

// A click acts 400 ms late; a second click within them is a double click,
// and then the single-click action never comes.
class MenuButton : public juce::TextButton, public juce::Timer
{
public:
    void clicked() override;
    void timerCallback() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    std::function<void()> onSingleClick, onDoubleClick;
    bool isLit = true; // the owner repaints after changing it
};

// Added as a mouse listener of a button: the release after a double click
// sets the parameter to its default, as one gesture.
class ResetOnDoubleClick : public juce::MouseListener
{
public:
    explicit ResetOnDoubleClick (juce::RangedAudioParameter& p) : parameter (p) {}
    void mouseDoubleClick (const juce::MouseEvent&) override { armed = true; }
    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::RangedAudioParameter& parameter;
    bool armed = false;
};

class ContentPanel : public juce::Component
{
public:
    void paint (juce::Graphics&) override;
};
} // namespace brvl_opaltone::opltui
