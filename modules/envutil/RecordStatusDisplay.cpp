#include "modules/envutil/RecordStatusDisplay.h"

RecordStatusDisplay::RecordStatusDisplay (RecordModule& m) : module (&m)
{
    // Clicks go to the card underneath.
    setInterceptsMouseClicks (false, false);
    startTimer (125);
}

RecordStatusDisplay::~RecordStatusDisplay() { stopTimer(); }

juce::String RecordStatusDisplay::statusText (bool recording, int recordedLength, double rate)
{
    const int seconds = rate > 0.0 ? (int) (recordedLength / rate) : 0;
    const juce::String time = juce::String (seconds / 60) + ":" + juce::String (seconds % 60).paddedLeft ('0', 2);
    if (recording)
        return "REC  " + time + " / 2:00";
    if (seconds > 0)
        return "Stopped - " + time + " recorded";
    return "Idle - " + juce::String (rate / 1000.0, 1) + " kHz";
}

void RecordStatusDisplay::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 140));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    auto* m = dynamic_cast<RecordModule*> (module.get());
    if (m == nullptr)
        return;
    const bool recording = m->isRecording();
    const auto base = juce::Colour (0xffe04848);
    g.setColour (recording ? base.interpolatedWith (juce::Colours::white, 1.0f / 6.0f)
                           : juce::Colours::white.withAlpha ((juce::uint8) 191));
    g.setFont (11.0f);
    g.drawText (statusText (recording, m->getRecordedLength(), m->sampleRate), getLocalBounds().withTrimmedLeft (8),
                juce::Justification::centredLeft);
}
