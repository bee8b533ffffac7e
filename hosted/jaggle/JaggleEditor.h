#pragma once

// Jaggle's editor: nine knobs, the transpose and glide sliders, the mode
// list, LOAD SAMPLE and the Fold and S&H switches on a cyan gradient.
//
// Threads: message thread only.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_jaggle
{
class JaggleAudioProcessor;

class JaggleAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit JaggleAudioProcessorEditor (JaggleAudioProcessor& processor);
    ~JaggleAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // For the tests: the controls by parameter id (null for none).
    juce::Slider* findSlider (const juce::String& paramId);
    juce::ComboBox& getModeBox() noexcept { return modeBox; }
    juce::TextButton& getLoadButton() noexcept { return loadSampleButton; }
    juce::ToggleButton& getFoldButton() noexcept { return foldButton; }
    juce::ToggleButton& getSampleAndHoldButton() noexcept { return srModeButton; }

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setUpKnob (juce::Slider& knob, const char* paramId);
    void setUpVertical (juce::Slider& slider, const char* paramId);
    void attachSlider (juce::Slider& slider, const char* paramId);

    JaggleAudioProcessor& jaggle;
    juce::Slider attackKnob, decayKnob, sustainKnob, releaseKnob, fmAmountKnob, fmRatioKnob, nyquistKnob,
        bitDepthKnob, volumeKnob;
    juce::ComboBox modeBox;
    juce::TextButton loadSampleButton { "LOAD SAMPLE" };
    juce::ToggleButton foldButton { "Fold" }, srModeButton { "S&H" };
    juce::Slider transposeSlider, glideSlider;

    std::vector<std::pair<juce::String, juce::Slider*>> slidersById;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::unique_ptr<ComboBoxAttachment> modeAttachment;
    std::unique_ptr<ButtonAttachment> foldAttachment, srModeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JaggleAudioProcessorEditor)
};
} // namespace brvl_jaggle
