#pragma once

// Opaltone's window: the bank's voices to choose from, the bank's name and
// the voice playing, brought up to date by the processor's change messages.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_opaltone
{
class OPLTAudioProcessor;

class OpaltoneEditor : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    explicit OpaltoneEditor (OPLTAudioProcessor& processor);
    ~OpaltoneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void refresh();

    OPLTAudioProcessor& opaltone;
    juce::ComboBox voices;
    juce::Label bankLabel, voiceLabel;
};
} // namespace brvl_opaltone
