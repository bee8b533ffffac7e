#pragma once

// The editor's bindings of sliders, choice boxes and buttons to parameters.
// They do what JUCE's tree attachments do, except that a change made on
// another thread (a host automating on its audio thread) posts nothing from
// there: such a change is found on the message thread, which looks at the
// value 30 times a second. A change made on the message thread shows at once.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_chordwick
{
class ParameterBinding : private juce::Timer, private juce::AudioProcessorParameter::Listener
{
public:
    static constexpr int pollMs = 33;
    ~ParameterBinding() override;

    // Shows the parameter's value now, without waiting for the next look.
    void refresh();

protected:
    explicit ParameterBinding (juce::RangedAudioParameter& parameter);
    // Shows a plain value on the control; its own callbacks run (as the
    // editor expects), its change is not written back.
    virtual void show (float plainValue) = 0;
    void startPolling();
    void setAsCompleteGesture (float plainValue);

    juce::RangedAudioParameter& parameter;
    float shown = -1.0f; // the normalised value on the control
    bool updating = false;

private:
    void timerCallback() override { refresh(); }
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
};

class SliderBinding : private ParameterBinding, private juce::Slider::Listener
{
public:
    SliderBinding (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Slider& slider);
    ~SliderBinding() override;
    using ParameterBinding::refresh;

private:
    void show (float plainValue) override;
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    bool dragging = false;
};

class ComboBoxBinding : private ParameterBinding, private juce::ComboBox::Listener
{
public:
    ComboBoxBinding (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::ComboBox& box);
    ~ComboBoxBinding() override;
    using ParameterBinding::refresh;

private:
    void show (float plainValue) override;
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& box;
};

class ButtonBinding : private ParameterBinding, private juce::Button::Listener
{
public:
    ButtonBinding (juce::AudioProcessorValueTreeState& state, const juce::String& id, juce::Button& button);
    ~ButtonBinding() override;
    using ParameterBinding::refresh;

private:
    void show (float plainValue) override;
    void buttonClicked (juce::Button*) override;

    juce::Button& button;
};
} // namespace brvl_chordwick
