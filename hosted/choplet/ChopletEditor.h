#pragma once

// Choplet's window: title and hint, the waveform, Load / Re-Analyze / Export
// Slices, the status line, the speed slider, five knobs, the two choice
// boxes and the Rev / Loop / Mono toggles, all bound to the processor's
// parameters.
//
// Threads: message thread only; a 33 ms timer repaints and runs a
// re-analysis the strength knob asked for at the end of a drag.

#include "hosted/choplet/ChopletDisplay.h"

namespace brvl_choplet
{
// "16 slices detected (C2-D#3)" and its kin; "No sample loaded" without a loop.
juce::String statusText (int numFrames, int numSlices);

struct ExportMessage
{
    bool success = false;
    juce::String title, text;
};
// The box that reports an export: `ok` and the files written, as
// exportSlices gives them.
ExportMessage exportMessage (bool ok, int written, const juce::File& folder);

class ChopletAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit ChopletAudioProcessorEditor (ChopletAudioProcessor&);
    ~ChopletAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void updateStatusLabel();
    // What Export Slices does once a folder was chosen.
    ExportMessage exportInto (const juce::File& folder);

    ChopletAudioProcessor& processor;
    WaveformDisplay waveform;
    juce::TextButton loadButton { "Load Sample" }, analyzeButton { "Re-Analyze" }, exportButton { "Export Slices" };

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ComboAttachment>> comboAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;

public:
    std::array<juce::Slider, 5> knobs;
    juce::Slider speedSlider;
    juce::ComboBox endModeBox, interactionBox;
    juce::ToggleButton reverseToggle { "Rev" }, loopToggle { "Loop" }, monoToggle { "Mono" };
    std::array<juce::Label, 5> knobLabels;
    juce::Label speedLabel, statusLabel;
    bool reanalyzeRequested = false;

private:
    // The width a toggle of `height` needs to show its text whole, `width` at
    // least.
    static int toggleWidth (juce::ToggleButton&, int width, int height);
    void chooseAndLoad();
    void chooseAndExport();

    std::unique_ptr<juce::FileChooser> loadChooser, exportChooser;
    CustomKnobLookAndFeel knobLook;
};
} // namespace brvl_choplet
