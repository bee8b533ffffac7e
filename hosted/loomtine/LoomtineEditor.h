#pragma once

// Loomtine's panel: the partials of both banks for the last note played, and
// for each bank eight knobs, two switches and three choices.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace brvl_loomtine
{
class LoomtineAudioProcessor;

class LoomtineAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit LoomtineAudioProcessorEditor (LoomtineAudioProcessor&);
    ~LoomtineAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    // The controls of one bank (0 OSC 1, 1 OSC 2).
    struct Block
    {
        juce::Label section;
        juce::Slider harmonics, hpCutoff, spread, volume;
        juce::Label harmonicsCaption, hpCutoffCaption, spreadCaption, volumeCaption;
        juce::Slider attack, release, rolloff, tune;
        juce::Label attackCaption, releaseCaption, rolloffCaption, tuneCaption;
        // Buttons that stay down while on: navy off, mint with black text on.
        juce::TextButton direction, noteLock;
        juce::ComboBox spreadMode, freqMode, harmonicFilter;
        juce::Label spreadModeCaption, freqModeCaption, harmonicFilterCaption;

        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> harmonicsAttachment, hpAttachment,
            spreadHzAttachment, spreadRatioAttachment, volumeAttachment, attackAttachment, releaseAttachment,
            rolloffAttachment, tuneAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> directionAttachment, noteLockAttachment;
        std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> spreadModeAttachment,
            freqModeAttachment, harmonicFilterAttachment;

        int lastSpreadMode = -1;
        bool lastBidirectional = false;
    };
    Block& block (int bank) noexcept { return blocks[(size_t) (bank == 0 ? 0 : 1)]; }
    juce::Rectangle<int> displayArea() const;

    void bindSpreadKnob (int bank, int mode);

private:
    void buildBlock (int bank);
    void layoutOscillatorBlock (Block& b, int x, int y, int w, int h);
    void drawPartialLines (juce::Graphics& g, int bank, juce::Colour fundamental, juce::Colour partial, float glow,
                           juce::Rectangle<int> area);
    int xOf (float hz, juce::Rectangle<int> area) const;

    LoomtineAudioProcessor& processor;
    std::array<Block, 2> blocks;
    juce::Label title, subtitle;
    int separatorOneY = 0, separatorTwoY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoomtineAudioProcessorEditor)
};
} // namespace brvl_loomtine
