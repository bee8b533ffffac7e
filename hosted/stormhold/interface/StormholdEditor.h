#pragma once

// Stormhold's window: the sound's name, the voices playing and the output
// level, read from the processor's display values.
//
// Threads: message thread.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_stormhold
{
class StormholdProcessor;

class StormholdEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit StormholdEditor (StormholdProcessor& processor);
    ~StormholdEditor() override;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { repaint(); }

    StormholdProcessor& stormhold;
};
} // namespace brvl_stormhold
