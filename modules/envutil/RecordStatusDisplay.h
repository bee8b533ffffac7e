#pragma once

#include "modules/envutil/RecordModule.h"

// The recorder's one-line status: recording time, take length or sample rate.
class RecordStatusDisplay : public juce::Component, private juce::Timer
{
public:
    explicit RecordStatusDisplay (RecordModule& module);
    ~RecordStatusDisplay() override;

    void paint (juce::Graphics&) override;
    static juce::String statusText (bool recording, int recordedLength, double sampleRate);

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<brimvale::SynthModule> module;
};
