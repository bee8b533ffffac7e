#pragma once

// Dholari's editor: a title strip with Slide Mode, twenty knobs, and the pad,
// a drawing of both drums played with the mouse. A click strikes the drum
// under it (height sets the velocity, distance from the centre the strike
// point); with Slide Mode on a drag bends that drum up like a sliding palm.
// Every stroke, from the mouse or from MIDI, shows as a ring on its drum.
//
// Threads: message thread only; the pad reaches the audio thread through the
// processor's pad FIFO, its slides and its hit levels.

#include "hosted/dholari/DholariProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_dholari
{
class DholariPad : public juce::Component, private juce::Timer
{
public:
    explicit DholariPad (DholariAudioProcessor& p);

    void setSlideMode (bool on) noexcept { slideMode = on; }
    bool getSlideMode() const noexcept { return slideMode; }
    int getTouchedDrum() const noexcept { return touchedDrum; }

    juce::Rectangle<float> bayanBounds() const noexcept;
    juce::Rectangle<float> dayanBounds() const noexcept;

    // The mouse handlers' work, reachable without a mouse event.
    void pressAt (juce::Point<float> p);
    void dragTo (juce::Point<float> p);
    void release();

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent& e) override { pressAt (e.position); }
    void mouseDrag (const juce::MouseEvent& e) override { dragTo (e.position); }
    void mouseUp (const juce::MouseEvent&) override { release(); }

private:
    void timerCallback() override { repaint(); }
    void hitAt (juce::Point<float> p);
    bool tryDrum (juce::Rectangle<float> square, int drum, juce::Point<float> p, float velocity);
    void drawDrum (juce::Graphics& g, juce::Rectangle<float> square, float syahiRatio, const juce::String& label,
                   float hitLevel) const;

    DholariAudioProcessor& processor;
    bool slideMode = false;
    bool pressed = false;
    int touchedDrum = -1;
    juce::Point<float> pressPosition;
};

class DholariAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit DholariAudioProcessorEditor (DholariAudioProcessor& p);
    ~DholariAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    struct Knob
    {
        juce::Slider slider;
        juce::Label nameLabel, valueLabel;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
        ~Knob() { attachment.reset(); }
    };

    DholariPad& getPad() noexcept { return pad; }
    juce::ToggleButton& getSlideModeButton() noexcept { return slideModeButton; }
    int getNumKnobs() const noexcept { return knobs.size(); }
    Knob& getKnob (int i) noexcept { return *knobs[i]; }

private:
    void addKnob (const juce::String& parameterId, const juce::String& label);

    DholariPad pad;
    juce::OwnedArray<Knob> knobs;
    juce::Label title;
    juce::ToggleButton slideModeButton { "Slide Mode" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DholariAudioProcessorEditor)
};
} // namespace brvl_dholari
