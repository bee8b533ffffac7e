#pragma once

// Coilhall's editor: twelve knobs in two rows, the Pitch and Dispersion
// sliders at the top right, a scale knob per coil along the bottom, the
// random all-pass button and the Wet Only toggle. Message thread.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_coilhall
{
class CoilhallAudioProcessor;

class CoilhallAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit CoilhallAudioProcessorEditor (CoilhallAudioProcessor&);
    ~CoilhallAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    CoilhallAudioProcessor& processor;
    juce::Slider sizeKnob, feedbackKnob, coupleKnob, dampingKnob, spreadKnob, coilsKnob, chirpKnob, modRateKnob,
        modDepthKnob, mixKnob, preDiffuseKnob, tankDiffuseKnob, stagesSlider, pitchSlider;
    std::array<juce::Slider, 7> coilKnobs;
    juce::TextButton randomButton, wetOnlyButton;

private:
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> wetOnlyAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CoilhallAudioProcessorEditor)
};
} // namespace brvl_coilhall
