/*
 * Draws the recorder's status line and builds its save chooser. A timer repaints the component,
 * and each paint reads the module's flag and length afresh, so the recorder never has to notify
 * the display. The module is held weakly because it may go away before the panel does.
 */
#include "modules/envutil/RecordStatusDisplay.h"

RecordStatusDisplay::RecordStatusDisplay (RecordModule& m) : module (&m)
{
    // Clicks go to the card underneath.
    setInterceptsMouseClicks (false, false);
    // Every 125 ms, so eight repaints a second.
    startTimer (125);
}

RecordStatusDisplay::~RecordStatusDisplay() { stopTimer(); }

juce::String RecordStatusDisplay::statusText (bool recording, int recordedLength, double rate)
{
    // A rate of zero or less counts as no time, which avoids the division. With 2866500 frames at
    // 44100 Hz this is 65 seconds, shown as "1:05".
    const double seconds = rate > 0.0 ? recordedLength / rate : 0.0;
    const int whole = (int) seconds;
    const juce::String time = juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    if (recording)
        return "REC  " + time + " / 2:00";
    if (seconds > 0.0)
        return "Stopped - " + time + " recorded";
    // One decimal place: 44100 gives "44.1 kHz".
    return "Idle - " + juce::String (rate / 1000.0, 1) + " kHz";
}

juce::Colour RecordStatusDisplay::statusColour (bool recording)
{
    return recording ? juce::Colours::red.brighter (0.2f) : juce::Colours::white.withAlpha (0.75f);
}

void RecordStatusDisplay::paint (juce::Graphics& g)
{
    // A panel whose recorder is gone shows nothing at all, not even its ground.
    auto* m = dynamic_cast<RecordModule*> (module.get());
    // Also taken if the referenced module is not a RecordModule.
    if (m == nullptr)
        return;
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    const bool recording = m->isRecording();
    g.setColour (statusColour (recording));
    g.setFont (11.0f);
    g.drawText (statusText (recording, m->getRecordedLength(), m->sampleRate),
                juce::Rectangle<int> (8, 0, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight(), 0)),
                juce::Justification::centredLeft, true);
}

std::unique_ptr<juce::FileChooser> makeRecordingSaveChooser (const juce::File& initial, const juce::String& pattern)
{
    return std::make_unique<juce::FileChooser> ("Save Recording", initial, pattern.isEmpty() ? juce::String ("*") : pattern,
                                                true);
}
