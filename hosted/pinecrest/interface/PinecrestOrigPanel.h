#pragma once

// The modelled engine's face: its oscillators, filter, envelopes, voicing,
// chorus and LFO on the editor's ten-column grid, its matrix screen (also the
// status line of its own actions) and the row of its 56 factory programs.
// Every control is bound to an "a3_" parameter; the panel keeps no sound
// data of its own.
//
// Threads: message thread.

#include "hosted/pinecrest/interface/PinecrestMatrixView.h"
#include "hosted/pinecrest/interface/PinecrestTheme.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace brvl_pinecrest
{
class PinecrestAudioProcessor;

CrtMatrix::Setup makeOriginalMatrixSetup();

// A control set from its parameter's current plain value, the change
// announced asynchronously: a knob to the value, a box to the item whose
// index is its integer part (nothing selected when there is none).
void showParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::Slider& slider);
void showParameterValue (juce::AudioProcessorValueTreeState& state, const juce::String& paramId, juce::ComboBox& box);

class OrigPanel : public juce::Component
{
public:
    // `columnWidths` are the editor's grid columns, so both grids line up;
    // the matrix and LFO box sit right of `rightX`.
    OrigPanel (PinecrestAudioProcessor& processor, int rightX, std::vector<int> columnWidths);
    ~OrigPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Every control re-read from its parameter.
    void refreshControls();
    // The factory box on the program the state names, when the patch still
    // carries that program's name; otherwise on none.
    void showStoredPreset();

    juce::Rectangle<int> cellRect (int column, int row) const noexcept;
    juce::Slider* findSlider (const juce::String& paramId);
    juce::ComboBox* findBox (const juce::String& paramId);
    juce::Rectangle<int> getLfoBox() const noexcept { return lfoBox; }
    juce::Rectangle<int> getPresetArea() const noexcept { return presetArea; }

    struct Knob
    {
        juce::String paramId;
        std::unique_ptr<LKnob> knob;
        int column = -1, row = -1; // -1: placed in the LFO box
    };
    struct Box
    {
        juce::String paramId;
        std::unique_ptr<juce::ComboBox> box;
    };

    PinecrestAudioProcessor& processor;
    const int rightX;
    const std::vector<int> widths;
    CrtMatrix matrix;
    std::vector<Box> boxes; // waves 1A 1B 2A 2B, ranges, filter, glide, voices, LFO wave, LFO sync
    std::vector<Knob> knobs;
    juce::ComboBox presetBox;
    juce::TextButton previous { "<" }, next { ">" };
    std::function<void()> onPresetChosen;

private:
    void attachKnob (Knob& knob);
    void attachChoice (juce::ComboBox& box, const juce::String& paramId, const char* const* names, int count);
    void placeCombo (juce::ComboBox& box, int column, int row);
    void drawComboCaption (juce::Graphics& g, const juce::ComboBox& box, const juce::String& text) const;

    juce::Rectangle<int> lfoBox, presetArea, presetBoxArea, textArea;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> boxAttachments;
};
} // namespace brvl_pinecrest
