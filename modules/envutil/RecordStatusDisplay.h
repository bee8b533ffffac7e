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
    static juce::Colour statusColour (bool recording);

private:
    void timerCallback() override { repaint(); }

    juce::WeakReference<brimvale::SynthModule> module;
};

// The recorder's "Save Recording" chooser (native dialog), starting at
// `initial` and filtered by `pattern` ("*" when empty). Owned by the caller.
std::unique_ptr<juce::FileChooser> makeRecordingSaveChooser (const juce::File& initial, const juce::String& pattern);
