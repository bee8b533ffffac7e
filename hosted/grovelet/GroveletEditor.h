#pragma once

// Grovelet's own panel: Load and Unload for the pool with its counter, the
// eleven knobs in three sections and the two tempo-lock buttons, all drawn
// through its own look-and-feel.
//
// Threads: message thread only; it polls the pool count four times a second.

#include "hosted/grovelet/GroveletProcessor.h"

namespace brvl_grovelet
{
class GroveletLookAndFeel : public juce::LookAndFeel_V4
{
public:
    GroveletLookAndFeel();
    juce::Font getLabelFont (juce::Label&) override { return juce::Font ("Arial", 10.0f, juce::Font::plain); }
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float proportion, float a0, float a1,
                           juce::Slider&) override;
};

class LabelledKnob : public juce::Component, private juce::Slider::Listener
{
public:
    LabelledKnob (const juce::String& caption, const juce::String& parameterId, juce::LookAndFeel& lookAndFeel);
    ~LabelledKnob() override;
    void resized() override;
    void paint (juce::Graphics&) override;

    juce::Label caption, value;
    juce::Slider slider;
    const juce::String parameterId;

private:
    void sliderValueChanged (juce::Slider*) override;
};

class TempoLockButton : public juce::Component
{
public:
    void setSteps (int n);
    int getSteps() const noexcept { return steps; }
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override { advance(); }
    // One click: Off, 1/8 ... 8/8, Off.
    void advance();
    std::function<void (int)> onChange;

private:
    int steps = 0;
};

class SectionHeader : public juce::Component
{
public:
    explicit SectionHeader (const juce::String& t) : title (t) {}
    void paint (juce::Graphics&) override;

private:
    juce::String title;
};

class GroveletAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit GroveletAudioProcessorEditor (GroveletAudioProcessor&);
    ~GroveletAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void updateCountLabel();

    juce::TextButton loadButton { "LOAD SAMPLES" }, unloadButton { "UNLOAD ALL" };
    juce::Label countLabel;
    TempoLockButton timeLockButton, delayLockButton;
    std::vector<std::unique_ptr<LabelledKnob>> knobs; // in the order of the knob table

private:
    void timerCallback() override { updateCountLabel(); }

    GroveletAudioProcessor& processor;
    GroveletLookAndFeel lookAndFeel;
    SectionHeader globalHeader { "GLOBAL" }, randomHeader { "RANDOM" }, delayHeader { "DELAY" };
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> attachments;
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace brvl_grovelet
