#pragma once

// The editor's overlay for one lane's own sample and its volume curve: a
// title and status line, the curve editor over the waveform, LOAD, CLEAR,
// five ready-made curve shapes, PLAY and CLOSE. It lies over the step grid
// and is hidden until a lane's EDIT button (or choosing "Sample") opens it.
//
// Threads: message thread only.

#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "hosted/bayrhythm/modules/BayrhythmCurveEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace brvl_bayrhythm
{
// "0.50 s  mono  44.1 kHz": length, channels and rate of a lane sample.
juce::String sampleInfoText (const SampleData& sample);

// The lane row's small button that opens the panel, drawn as a decaying
// zig-zag in the lane's tint instead of its text.
class SampleEditButton : public juce::TextButton
{
public:
    SampleEditButton() : juce::TextButton ("EDIT") {}
    juce::Colour tint { 0xff1ad6ec };
    // The zig-zag's ten points at the button's current size.
    juce::Path waveform (bool down) const;
    void paintButton (juce::Graphics& g, bool over, bool down) override;
};

class SamplePanel : public juce::Component, private juce::Timer
{
public:
    explicit SamplePanel (BayrhythmProcessor& processor);
    ~SamplePanel() override;

    int getLane() const noexcept { return lane; }
    const juce::String& getStatusText() const noexcept { return statusText; }

    void showForLane (int index);
    void refresh();

    // The sound-file dialog's completion: nothing once the panel is gone or
    // for no file, a folder or a missing path.
    static void sampleFileChosen (juce::Component::SafePointer<SamplePanel> panel, const juce::File& file);

    CurveEditor curveEditor;
    juce::TextButton loadButton { "LOAD" }, clearButton { "CLEAR" }, playButton { "PLAY" }, closeButton { "CLOSE" };
    juce::TextButton shapeButtons[5];

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;
    void chooseSampleFile();
    int currentSound() const;

    BayrhythmProcessor& processor;
    int lane = 0, lastSampleVersion = -1, lastSoundIndex = -1;
    juce::String statusText;
    std::shared_ptr<juce::FileChooser> fileChooser;
};
} // namespace brvl_bayrhythm
