#pragma once

// ShiftwellEQ's editor: a title bar with RANDOMIZE and WET ONLY, the moving
// response of the seven bells, and one row of controls per band, all bound
// to the processor's parameters. It keeps nothing of its own, so it may be
// rebuilt at any time. Message thread.

#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_shiftwelleq
{
class ResponseCurveComponent : public juce::Component, private juce::Timer
{
public:
    explicit ResponseCurveComponent (ShiftwellEQAudioProcessor&);
    ~ResponseCurveComponent() override;
    void paint (juce::Graphics&) override;

    // The level of band j's present bell at `frequency`, as drawn: designed
    // at 44100 Hz whatever the processor's rate.
    float bandMagnitude (int band, float frequency) const;
    // The combined level in dB at each column of a curve `width` wide.
    std::vector<float> curveDb (int width) const;

private:
    void timerCallback() override { repaint(); }
    brimvale::filtermath::BiquadCoefficients<float> bandDesign (int band) const;
    ShiftwellEQAudioProcessor& processor;
};

class FilterRowComponent : public juce::Component
{
public:
    explicit FilterRowComponent (int bandIndex);
    void resized() override;

    juce::Slider sliders[7];
    juce::ComboBox shape;
    const int band;

private:
    void setupSlider (juce::Slider&, const juce::String& label, const juce::String& suffix);
    juce::OwnedArray<juce::Label> labels;
};

class ShiftwellEQAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ShiftwellEQAudioProcessorEditor (ShiftwellEQAudioProcessor&);
    ~ShiftwellEQAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    ResponseCurveComponent& getCurve() noexcept { return curve; }
    FilterRowComponent& getRow (int band) noexcept { return *rows[band]; }
    juce::ToggleButton& getWetOnlyButton() noexcept { return wetOnly; }
    juce::TextButton& getRandomizeButton() noexcept { return randomize; }

private:
    ShiftwellEQAudioProcessor& processor;
    ResponseCurveComponent curve;
    juce::OwnedArray<FilterRowComponent> rows;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ComboBoxAttachment> comboAttachments;
    juce::ToggleButton wetOnly { "WET ONLY" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> wetOnlyAttachment;
    juce::TextButton randomize { "RANDOMIZE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShiftwellEQAudioProcessorEditor)
};
} // namespace brvl_shiftwelleq
