#pragma once

// Penstroke's editor: one row of controls over the drawing canvas. A 33 ms
// timer keeps controls and canvas in step with the processor (state loads,
// playhead, rendering); exports run on the processor's export thread, so
// the interface stays live while a file is written.

#include "hosted/penstroke/PenstrokeCanvas.h"
#include "hosted/penstroke/PenstrokeProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_penstroke
{
// The file an export writes for a chosen name (".flac" in place of any
// other extension), and whether writing it would replace a file the user
// did not choose (an existing file the user chose is replaced as chosen).
juce::File exportTargetFor (const juce::File& chosen);
bool exportNeedsQuestion (const juce::File& chosen);
juce::String exportResultText (bool ok, const juce::File& file);

std::unique_ptr<juce::FileChooser> launchExportChooser (const juce::File& initialLocation);
// Save mode for files, without the dialog's own overwrite question.
constexpr int exportChooserFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

class PenstrokeAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit PenstrokeAudioProcessorEditor (PenstrokeAudioProcessor& p);
    ~PenstrokeAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The export of a name picked in the save dialog: asks before replacing
    // another file, then writes on the export thread and reports in a box.
    void exportChosenFile (const juce::File& chosen);

    // For tests.
    DrawingCanvas& getCanvas() { return canvas; }
    void pollProcessor() { timerCallback(); }
    juce::String getLastExportMessage() const { return lastExportMessage; }

    juce::TextButton playheadButton { "Playhead" }, drawButton { "Draw" }, interpButton { "Interp" };
    juce::TextButton playButton { "> Play" }, pauseButton { "|| Pause" }, clearButton { "Clear" }, exportButton { "Export FLAC" };
    juce::Label harmLabel { {}, "Harm" }, blurLabel { {}, "Blur (s)" }, scaleLabel { {}, "Scale" }, engineLabel { {}, "Engine" };
    juce::Slider harmSlider, blurSlider;
    juce::ComboBox scaleBox, engineBox;

private:
    void timerCallback() override;
    // The blur time as the controls show it: a restored one that is no
    // number blurs nothing, so it shows as 0.
    float shownBlurSeconds() const;
    void beginExport (const juce::File& target);
    void exportFinished (const juce::File& target, bool ok);

    int seenStateVersion = -1;
    PenstrokeAudioProcessor& processor;
    DrawingCanvas canvas;
    double lastPlayheadSecs = -1.0;
    bool lastRendering = false;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::String lastExportMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PenstrokeAudioProcessorEditor)
};
} // namespace brvl_penstroke
