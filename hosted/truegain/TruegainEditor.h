#pragma once

// Truegain's editor: six vertical sliders in columns, with a typed entry for
// the delay in milliseconds. Message thread.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

namespace brvl_truegain
{
class TruegainAudioProcessor;

class TruegainAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit TruegainAudioProcessorEditor (TruegainAudioProcessor&);
    ~TruegainAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The typed delay, as Return commits it: a number clamped to 0..10000
    // ("inf" too), text without a number as 0; "nan" keeps the current value.
    void commitDelayText();

    juce::Slider delaySlider;
    juce::Label delayLabel;
    juce::TextEditor delayText;
    std::array<juce::Slider, 5> sliders;
    std::array<juce::Label, 5> labels;

private:
    TruegainAudioProcessor& processor;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 6> attachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TruegainAudioProcessorEditor)
};
} // namespace brvl_truegain
