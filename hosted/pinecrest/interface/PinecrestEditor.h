#pragma once

// Pinecrest's fixed 1140 x 586 editor: a dark header with the file, engine,
// transfer and random actions, the native engine's controls on a grid of ten
// columns and six rows, its matrix screen (also the status line) and three
// LFO boxes; while the modelled engine plays, its panel covers everything
// below the header. Every control is attached to a processor parameter, so
// the editor keeps no sound data of its own.
//
// Threads: message thread.

#include "hosted/pinecrest/interface/PinecrestCommands.h"
#include "hosted/pinecrest/interface/PinecrestMatrixView.h"
#include "hosted/pinecrest/interface/PinecrestOrigPanel.h"
#include "hosted/pinecrest/interface/PinecrestTheme.h"
#include "hosted/pinecrest/interface/PinecrestThemePicker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

namespace brvl_pinecrest
{
class PinecrestAudioProcessor;

// NATIVE | ORIGINAL, bound to the "engine" parameter; a click only asks for
// the change, the index follows the parameter.
class EngineSwitch : public juce::Component, public juce::SettableTooltipClient
{
public:
    EngineSwitch (juce::RangedAudioParameter& engine, std::function<void (int)> onChange);
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    int getIndex() const noexcept { return index; }

private:
    std::function<void (int)> onChange;
    int index = 0;
    juce::ParameterAttachment attachment;
};


class PinecrestAudioProcessorEditor : public juce::AudioProcessorEditor, private EditorView
{
public:
    explicit PinecrestAudioProcessorEditor (PinecrestAudioProcessor& processor);
    ~PinecrestAudioProcessorEditor() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // The title area, which opens the theme picker.
    static juce::Rectangle<int> titleArea() noexcept { return { 6, 0, 108, 34 }; }
    // A picker on the processor's theme colours; its changes reach this
    // editor only while it exists.
    std::unique_ptr<ThemePicker> createThemePicker();

    juce::Rectangle<int> cellBounds (int column, int row) const noexcept;
    void setEngineMode (bool showOriginal);
    void applyTheme();
    EditorView& asView() noexcept { return *this; }

    // The file actions' completions, which the dialogs call with the chosen
    // file (tests call them directly).
    void loadPresetFile (const juce::File& file);
    void savePresetFile (const juce::File& file) { writePinecrestPresetFile (*this, file); }
    void importFile (const juce::File& file) { importRidgelineFile (*this, file); }
    // The first blend dialog's completion: the second dialog, for a first
    // choice that is an existing file.
    void chooseSecondBlendPreset (const juce::File& first);
    // RANDOM with the kind box's item, as the button runs it.
    void runRandom (unsigned seed);
    void rebuildRandomKinds();
    int getRandomBaseCount() const noexcept { return randomBaseCount; }
    void refreshControls() override;

    juce::ComboBox* findBox (const juce::String& paramId);
    LKnob* findKnob (const juce::String& paramId);

    struct BoundKnob
    {
        juce::String paramId;
        std::unique_ptr<LKnob> knob;
        int column, row;
    };
    struct BoundBox
    {
        juce::String paramId;
        std::unique_ptr<juce::ComboBox> box;
        int column, row;
        bool oscillator;
    };

    PinecrestAudioProcessor& pinecrest;
    PineLAF laf;
    std::vector<BoundKnob> knobs;
    std::vector<BoundBox> boxes;
    juce::TooltipWindow tooltips { this, 700 };
    std::array<std::unique_ptr<WtSlot>, 4> slots;
    CrtMatrix matrix;
    std::array<LfoControls, 3> lfos;
    std::array<juce::Rectangle<int>, 3> lfoFrames;
    juce::TextButton importButton { "IMPORT" }, exportButton { "EXPORT" }, transferButton { "TRANSFER" };
    int randomBaseCount = 0;
    std::unique_ptr<EngineSwitch> engineSwitch;
    std::unique_ptr<OrigPanel> origPanel;
    std::vector<juce::Component*> nativeOnly;
    juce::TextButton randomButton, saveButton { "SAVE" }, loadButton { "LOAD" };
    juce::ComboBox kindBox;

private:
    PinecrestAudioProcessor& getProcessor() override { return pinecrest; }
    void showStatus (const juce::String& text) override { matrix.showStatusMessage (text); }
    bool hasOriginalPanel() const override { return origPanel != nullptr; }
    void showOriginalStatus (const juce::String& text) override;
    int getFactorySelection() const override;
    void setFactorySelection (int id, bool notify) override;
    void applyThemeColours() override { applyTheme(); }

    void launchChooser (const DialogSetup& setup,
                        std::function<void (PinecrestAudioProcessorEditor&, const juce::File&)> completion);
    void showExportMenu();
    void blendTwoFiles();

    // Every dialog still open: starting an action twice opens two.
    std::vector<std::unique_ptr<juce::FileChooser>> choosers;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ComboBoxParameterAttachment>> boxAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PinecrestAudioProcessorEditor)
};
} // namespace brvl_pinecrest
