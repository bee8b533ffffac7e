#pragma once

// The overlay of an audio file source: which audio it cuts frames from
// (dropped on the waveform strip or loaded through the file dialog), the
// window length, blend and phase styles and normalisation of the source,
// and per keyframe where the window starts and how its edges fade. The
// strip begins with the audio itself, where a horizontal drag moves the
// focused keyframe's window.
//
// Message thread only. A file that cannot be read leaves the source, its
// audio and its keyframes as they were.

#include "hosted/lumaro/interface/wavetable/AudioFileViewer.h"
#include "hosted/lumaro/interface/wavetable/WavetableComponentOverlay.h"
#include "hosted/lumaro/wavetable/FileSource.h"

#include <memory>

namespace brvl_lumaro
{
class OpenGlTextEditor;
class OpenGlToggleButton;
class SynthSlider;
class TextSelector;
class WavetableKeyframe;

class FileSourceOverlay : public WavetableComponentOverlay,
                          public juce::TextEditor::Listener,
                          public AudioFileDropSource::Listener,
                          public AudioFileViewer::DragListener
{
public:
    // The period search's longest period when a file is loaded.
    static constexpr int kMaxDetectedPeriod = 2048;

    FileSourceOverlay();
    ~FileSourceOverlay() override;

    // Edits `source` from now on, with no keyframe until one is focused; the
    // viewer shows the new source's audio and the start text is clamped to it.
    void bindComponent (FileSource* source);
    void keyframeFocused (WavetableKeyframe* keyframe) override;

    // Reads the file into the edited source. False, with the source as it
    // was, for a missing, unreadable or refused file; `error` says why.
    bool loadFile (const juce::File& file, juce::String* error = nullptr);
    void openFile (const juce::File& file) override { loadFile (file); }
    void startPositionEntered();
    void windowSizeEntered();
    // Pulls the start text into 0 .. sample count - window size.
    void clampStartText();

    void setEditBounds (juce::Rectangle<int> bounds) override;

    void sliderValueChanged (juce::Slider* slider) override;
    void sliderDragEnded (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;
    void textEditorReturnKeyPressed (juce::TextEditor& editor) override;
    void textEditorFocusLost (juce::TextEditor& editor) override;
    void audioFileLoaded (const juce::File& file) override { loadFile (file); }
    void positionMovedByDrag (float deltaFraction, bool finished) override;

    FileSource* getEditedSource() const { return source; }
    FileSource::FileSourceKeyframe* getCurrentKeyframe() const { return currentKeyframe; }
    AudioFileViewer& getViewer() { return viewer; }
    OpenGlTextEditor& getStartBox() { return *startBox; }
    OpenGlTextEditor& getWindowBox() { return *windowBox; }
    SynthSlider& getFadeKnob() { return *fadeKnob; }
    TextSelector& getFadeStyle() { return *fadeStyle; }
    TextSelector& getPhaseStyle() { return *phaseStyle; }
    OpenGlToggleButton& getNormalizeButton() { return *normalize; }
    juce::TextButton& getLoadButton() { return *loadButton; }

protected:
    void bindEditedComponent (WavetableComponent* component) override;

private:
    void styleTextEditor (OpenGlTextEditor& box, int height);
    int sampleCount() const;
    void showNumber (OpenGlTextEditor& box, double value, bool notify);

    FileSource* source = nullptr;
    FileSource::FileSourceKeyframe* currentKeyframe = nullptr;
    std::unique_ptr<OpenGlTextEditor> startBox, windowBox;
    std::unique_ptr<SynthSlider> fadeKnob;
    std::unique_ptr<juce::TextButton> loadButton;
    std::unique_ptr<TextSelector> fadeStyle, phaseStyle;
    std::unique_ptr<OpenGlToggleButton> normalize;
    AudioFileViewer viewer;
};
} // namespace brvl_lumaro
