#pragma once

// Opaltone's window: the bank's voices to choose from, the bank's name and
// the voice playing. Polls the processor's state version.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_opaltone
{
class OPLTAudioProcessor;

class OpaltoneEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit OpaltoneEditor (OPLTAudioProcessor& processor);
    ~OpaltoneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void refresh();

    OPLTAudioProcessor& opaltone;
    juce::ComboBox voices;
    juce::Label bankLabel, voiceLabel;
    int shownVersion = -1;
};
} // namespace brvl_opaltone
