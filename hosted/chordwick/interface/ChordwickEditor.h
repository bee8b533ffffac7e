#pragma once

#include "hosted/chordwick/ChordwickFiles.h"
#include "hosted/chordwick/ChordwickProcessor.h"
#include "hosted/chordwick/interface/ChordwickAnimationPanel.h"
#include "hosted/chordwick/interface/ChordwickEditorLayout.h"
#include "hosted/chordwick/interface/ChordwickKeyboard.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace brvl_chordwick
{
class ChordwickEditor;

// The folder the preset choosers open in: the user's documents, or none
// (the chooser's own default place) when there is no such folder.
juce::File presetChooserFolder();
// The dialog modes of the editor's choosers: a file to save (asking before an
// existing one is replaced) or a file to open.
int chooserFlags (bool save);

// The colour selector of one pitch class, in a call-out box on the desktop.
// It reaches its editor (and through it the processor) only while the
// editor lives.
class NoteColourPopup : public juce::Component, public juce::ChangeListener
{
public:
    NoteColourPopup (ChordwickEditor& editor, int pitchClass, juce::Colour current);
    ~NoteColourPopup() override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    juce::ColourSelector selector;

private:
    juce::Component::SafePointer<ChordwickEditor> editor;
    int pitchClass;
};

// Chordwick's window: the keyboard strip, the top bar, the global sliders,
// the panel of the current mode and the recorder switch.
class ChordwickEditor : public juce::AudioProcessorEditor, private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit ChordwickEditor (ChordwickProcessor&);
    ~ChordwickEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    juce::MouseCursor getMouseCursor() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    EditorMetrics metrics() const noexcept { return computeEditorMetrics (getWidth(), getHeight()); }

    // Brings every panel in line with the parameters.
    void refreshModePanels();
    void rebuildInversionPicker();
    void refreshPickerVisibility();
    void refreshScaleInfo();
    void refreshManualRow (int row);
    void refreshCustomRow (int pitchClass);
    // Runs a refresh that a change of "mode" asked for, if one is waiting.
    void runPendingRefresh();

    void setMode (int newMode);
    void randomizeAllRows();
    void setNoteColour (int pitchClass, juce::uint32 rgb);
    void openColourPopup (int pitchClass);

    // The ends of the choosers (also what tests call with a file).
    void savePresetChosen (const juce::File& file);
    void loadPresetChosen (const juce::File& file);
    void recordingFileChosen (const juce::File& file, const juce::MemoryBlock& bytes);
    void startRecording();
    void stopRecordingAndExport();
    void commitCustomOffsets (int pitchClass);

    // How a message box is shown (a test replaces it): icon, title, text.
    std::function<void (juce::MessageBoxIconType, const juce::String&, const juce::String&)> showMessage;
    // What the recording's save dialog proposes: "Chordwick_recording.mid" on
    // the desktop (in the start folder when there is no desktop).
    static juce::File proposedRecordingFile();

    struct OffsetRow
    {
        juce::ToggleButton enabledToggle;
        juce::Label nameLabel;
        juce::ComboBox semitoneBox, octaveBox;
    };
    struct CustomRow
    {
        juce::Label noteLabel;
        juce::ComboBox chordBox;
        juce::Label offsetsLabel;
        juce::TextEditor offsets;
    };
    struct Captioned
    {
        juce::Label caption;
        juce::Slider slider;
    };
    struct OptionToggle
    {
        juce::ToggleButton toggle;
        juce::Label caption;
        juce::Colour tick;
    };

    ChordwickProcessor& processor;
    PianoRollDisplay keyboard;
    juce::TextButton previewButton { "AUD" }, recordButton { "REC" };
    juce::Label titleLabel;
    juce::TextButton manualButton { "MANUAL" }, scaleButton { "SCALE" }, customButton { "CUSTOM" };
    juce::TextButton randomButton { "RND" }, saveButton { "SAVE" }, loadButton { "LOAD" };
    Captioned humanizeTime, humanizeVel, transpose, scaleTranspose, decayLength;

    // Manual panel.
    juce::Label semitonesHeader, octavesHeader;
    OffsetRow rows[manualRows];
    juce::TextButton resetRowsButton { "RST" }, randomActiveButton { "RND Act" }, randomSemiButton { "RND Sem" },
        randomOctButton { "RND Oct" };

    // Scale panel.
    juce::Label rootCaption, scaleCaption, addCaption, harmonyCaption, andCaption, inversionCaption, pickCaption,
        scaleInfo;
    juce::ComboBox rootBox, scaleBox, countBox, harmonyBox, harmony2Box, discardBox, invModeBox, pickerBox;
    OptionToggle dropInput, skipNotes, lockBass, transposeRoot;
    juce::TextButton resetColoursButton { "RST CLR" }, blackWhiteButton { "BW CLR" };

    // Custom panel.
    CustomRow customRows[pitchClasses];
    juce::TextButton customRandomButton { "RND" }, customResetButton { "RST" };
    juce::Label customHelp;

    // Animation panels, by mode, and the switch they share.
    AnimationPanel manualAnimation { processor, AnimationPanel::manualSetup() },
        scaleAnimation { processor, AnimationPanel::scaleSetup() },
        customAnimation { processor, AnimationPanel::customSetup() };
    juce::ToggleButton muteToggle;
    juce::Label muteCaption;
    AnimationPanel& currentAnimation();
    void refreshAnimation();

    juce::Component::SafePointer<juce::CallOutBox> colourBox;
    juce::Component::SafePointer<NoteColourPopup> colourPopup;

    // While a take runs its waiting events are collected this often: a
    // dense cluster fills the processor's queue in well under 250 ms. The
    // REC button still blinks every 250 ms.
    static constexpr int recorderDrainMs = 50;
    const juce::Timer& getRecorderTimer() const noexcept { return recorderTimer; }

private:
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void setIntParameter (const juce::String& id, int value);
    void setBoolParameter (const juce::String& id, bool value);
    void buildTopBar();
    void buildManualRows();
    void buildScalePanel();
    void buildCustomRows();
    void buildAnimationPanel (AnimationPanel&);
    void attachParameters();
    void launchChooser (const juce::String& title, const juce::String& pattern, bool save,
                        std::function<void (const juce::File&)> done, const juce::File& proposed = {});
    void paintColourStrip (juce::Graphics&, const EditorMetrics&);
    void layoutAnimation (const EditorMetrics&);
    void onRecorderTick();

    std::vector<std::unique_ptr<SliderBinding>> sliderAttachments;
    std::vector<std::unique_ptr<ComboBoxBinding>> boxAttachments;
    std::vector<std::unique_ptr<ButtonBinding>> buttonAttachments;

    RecordingTake take;
    struct RecorderTimer : juce::Timer
    {
        std::function<void()> tick;
        void timerCallback() override { tick(); }
    } recorderTimer;
    std::atomic<bool> modeChanged { false };
    std::shared_ptr<juce::FileChooser> chooser;
    // Where this editor's own mouse events last put the pointer (off the
    // editor: -1, -1); the colour strip lights the key under it.
    juce::Point<int> hoverPosition { -1, -1 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordwickEditor)
};
} // namespace brvl_chordwick
