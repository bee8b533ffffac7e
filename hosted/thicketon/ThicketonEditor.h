#pragma once

// Thicketon's editor: the title, a GLOW toggle, the response display and
// twelve labelled knobs in two rows, over a green background that drifts
// while glow is on. It keeps nothing of its own. Message thread.

#include "hosted/thicketon/ThicketonProcessor.h"
#include "hosted/thicketon/VibrantLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_thicketon
{
// The processor's response as a glowing curve over a log frequency grid and
// a dB grid. It computes nothing: it draws what copyDisplayData gives.
class EQCurveComponent : public juce::Component, private juce::Timer
{
public:
    explicit EQCurveComponent (ThicketonAudioProcessor&);
    ~EQCurveComponent() override;
    void paint (juce::Graphics&) override;

    bool glow = true;

    struct Plot
    {
        float left, top, width, height, bottom;
        float xOf (float frequency) const noexcept;
        float yOf (float db) const noexcept;
    };
    static Plot plotFor (int width, int height) noexcept;

private:
    void timerCallback() override { repaint(); }
    ThicketonAudioProcessor& processor;
};

// One knob for one parameter: name above, value below; the value text can
// be typed over.
class CustomRotarySlider : public juce::Component
{
public:
    CustomRotarySlider (const juce::String& label, const juce::String& parameterId, juce::AudioProcessorValueTreeState&);
    void paint (juce::Graphics&) override;
    void resized() override;

    // "1500.000000" -> "1500", "0.250000" -> "0.25".
    static juce::String formatValueText (double value, int decimals);
    // The value the text gives for this knob's parameter; `current` when the
    // text names no finite number.
    static double typedValue (const juce::String& parameterId, const juce::String& text, double current);
    static juce::String valueText (const juce::String& parameterId, double value);

    void applyTypedValue();
    void updateValueLabel();

    juce::Slider slider;
    juce::Label nameLabel, valueLabel;
    const juce::String parameterId;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

class ThicketonAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::AudioProcessorValueTreeState::Listener,
                                      private juce::Timer
{
public:
    explicit ThicketonAudioProcessorEditor (ThicketonAudioProcessor&);
    ~ThicketonAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    CustomRotarySlider* findKnob (const juce::String& parameterId);
    EQCurveComponent& getCurve() noexcept { return curve; }
    juce::TextButton& getGlowButton() noexcept { return glowButton; }
    bool isGlowOn() const noexcept { return glow; }
    bool isAnimating() const noexcept { return isTimerRunning(); }

private:
    void parameterChanged (const juce::String& parameterId, float newValue) override;
    void timerCallback() override;
    void showPosition (int shape);
    void setGlow (bool on);

    ThicketonAudioProcessor& processor;
    VibrantLookAndFeel lookAndFeel;
    juce::OwnedArray<CustomRotarySlider> knobs;
    EQCurveComponent curve;
    juce::TextButton glowButton { "GLOW" };
    bool glow = true;
    float phases[3] = { 0.0f, 1.1f, 2.4f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThicketonAudioProcessorEditor)
};
} // namespace brvl_thicketon
