#pragma once

// Swayband's window: fifteen knobs, the Note Lock, note and Midi In toggles,
// the seed box and a graph of the range, the lock notes and the live band as
// a glowing bell with its frequency, note and pan. Everything it shows lives
// in the processor, so it may be rebuilt at any time.
//
// Threads: message thread; it reads the processor's display atomics and the
// parameters' raw values on a 33 ms timer and never locks.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

namespace brvl_swayband
{
class SwaybandAudioProcessor;

// "440 Hz  A4   pan 35 L": the readout of a band at `centreHz` panned `pan`.
juce::String bandReadout (float centreHz, float pan);

class SwaybandAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit SwaybandAudioProcessorEditor (SwaybandAudioProcessor&);
    ~SwaybandAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    juce::Slider* findKnob (const juce::String& id) const;
    juce::ToggleButton& noteToggle (int i) noexcept { return notes[(size_t) juce::jlimit (0, 11, i)]; }

    static float xForFrequency (float hz) noexcept;

    struct LNF : juce::LookAndFeel_V4
    {
        void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                               float endAngle, juce::Slider&) override;
    };

private:
    struct KnobEntry
    {
        juce::Slider slider;
        juce::String label;
        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    };

    void drawSectionHeading (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& text);

    SwaybandAudioProcessor& processor;
    LNF lnf;
    std::map<juce::String, std::unique_ptr<KnobEntry>> knobs;
    juce::ToggleButton noteLock { "Note Lock" }, midiIn { "Midi In" };
    std::array<juce::ToggleButton, 12> notes;
    juce::Slider seedBox;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> noteLockAttachment, midiInAttachment;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 12> noteAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> seedAttachment;
    float glowPhase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwaybandAudioProcessorEditor)
};
} // namespace brvl_swayband
