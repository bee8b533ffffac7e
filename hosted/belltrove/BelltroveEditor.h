#pragma once

// Belltrove's editor: the bells, the level and tuning bar editors, the twelve
// knobs, the envelope switch, square wave, tuning reset, a snapping ratio for
// selected bells, the acoustic shapes and the wavetable import. The content
// is laid out at 900 x 500 and drawn scaled to the editor's size.
//
// Threads: message thread only. Everything shown lives in the processor, so
// the editor may be destroyed and rebuilt at any time.

#include "hosted/belltrove/BelltroveViews.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace brvl_belltrove
{
class SnappingSlider : public juce::Slider
{
public:
    explicit SnappingSlider (std::vector<double> points) : snapPoints (std::move (points)) {}
    // The nearest point; on a tie the earlier one.
    double snapValue (double attemptedValue, DragMode) override;

    const std::vector<double> snapPoints;
};

class BelltroveEditorContent : public juce::Component
{
public:
    explicit BelltroveEditorContent (BelltroveAudioProcessor& p);
    ~BelltroveEditorContent() override;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // The ratio slider's action: the factor onto every selected bell, then
    // the slider back at 1.
    void applyRatio (float ratio);
    void setSelectMode (bool on);
    void importWavetable (const juce::File& file);

    BelltroveAudioProcessor& processor;
    BellVisualizer visualizer;
    BellBarEditor volumeEditor, frequencyEditor;
    juce::TextButton squareButton { "Square Wave (mute even harmonics)" }, resetButton { "Reset Freq" },
        selectButton { "Select" };
    SnappingSlider ratioSlider { { 0.5, 0.75, 1.0, 1.5, 2.0 } };
    juce::ComboBox shapeBox;
    juce::TextButton applyButton { "Apply" };
    juce::Label shapeLabel { {}, "Acoustic Shape" };
    juce::Rectangle<int> volumeCaptionArea, frequencyCaptionArea;
    juce::Slider knobs[12];
    juce::Label knobLabels[12];
    juce::ToggleButton adsrButton { "ADSR" };
    juce::TextButton importButton { "WAVETABLE IMPORT" };
    juce::ComboBox modeBox;

private:
    void setUpKnob (int index, const juce::String& text);
    juce::ColourGradient backgroundGradient() const;

    std::unique_ptr<juce::FileChooser> chooser;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> adsrAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> modeAttachment;
};

class BelltroveAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit BelltroveAudioProcessorEditor (BelltroveAudioProcessor& p);
    void resized() override;

    BelltroveEditorContent content;

private:
    juce::ComponentBoundsConstrainer constrainer;
};
} // namespace brvl_belltrove
