/*
 * Declares a panel whose controls reach the processor's parameters through JUCE attachments, with
 * a timer for periodic work. The spread knob is the one control with two attachments, one for the
 * spacing in Hz and one for the ratio. The processor is held by reference, so it has to outlive
 * the editor.
 */
#pragma once

// Midtine's panel: the response of the tine cascade over 10 Hz to 20 kHz, six
// knobs, the switches, the fold mode and the glide time.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_midtine
{
class MidtineAudioProcessor;

class MidtineAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit MidtineAudioProcessorEditor (MidtineAudioProcessor&);
    ~MidtineAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The x of `hz` across the display box (logarithmic unless "Linear View").
    float frequencyToX (float hz) const;
    juce::Rectangle<float> displayBox() const;

    juce::Slider& spreadKnob() noexcept { return spread; }
    juce::TextButton& multiplicativeToggle() noexcept { return multiplicative; }
    // Public although the Timer base is private, so a caller can run one tick without waiting for
    // the timer.
    void timerCallback() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void setupKnob (juce::Slider& knob, juce::Label& caption, const juce::String& text);
    void bindSpreadKnob();
    void drawResponse (juce::Graphics& g, juce::Rectangle<float> box);

    // Hides the base editor's member of the same name, giving the concrete type without a cast.
    MidtineAudioProcessor& processor;

    juce::Slider gain, centre, tines, spread, resonance, dampening, smoothing;
    juce::Label gainCaption, centreCaption, tinesCaption, spreadCaption, resonanceCaption, dampeningCaption,
        smoothingCaption;
    juce::TextButton linearView { "Linear View Mode" };
    juce::Label title, warning;
    juce::TextButton multiplicative { "Multiplicative Spread" }, wet { "Wet Only" }, limiter { "Hard Limiter" };
    juce::ComboBox mode;

    // Declared after the controls on purpose: members are destroyed in reverse order, and an
    // attachment's destructor still unregisters itself from its slider, button or box.
    std::unique_ptr<SliderAttachment> gainAttachment, centreAttachment, tinesAttachment, resonanceAttachment,
        dampeningAttachment, smoothingAttachment, spreadHzAttachment, spreadRatioAttachment;
    std::unique_ptr<juce::ButtonParameterAttachment> linearAttachment;
    std::unique_ptr<ButtonAttachment> multiplicativeAttachment, wetAttachment, limiterAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidtineAudioProcessorEditor)
};
} // namespace brvl_midtine
