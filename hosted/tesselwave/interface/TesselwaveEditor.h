#pragma once

// Tesselwave's window: sixty knobs in fifteen framed sections, four switches,
// the two slots (curve editor, wave display, load menu, cycle box, edge
// smoothing) and the preset controls, laid out on a 1190 x 804 design canvas
// that stretches with the window in each direction. Everything shown comes
// from the processor, so the window may be closed and built again at any time.

#include "hosted/tesselwave/interface/TesselwaveWidgets.h"

#include <array>
#include <functional>
#include <memory>

namespace brvl_tesselwave
{
class TranswaveAudioProcessor;

class TranswaveAudioProcessorEditor : public juce::AudioProcessorEditor,
                                      private juce::Timer,
                                      public juce::FileDragAndDropTarget
{
public:
    explicit TranswaveAudioProcessorEditor (TranswaveAudioProcessor&);
    ~TranswaveAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // The design rectangle in pixels at the current size.
    juce::Rectangle<int> scaled (float x, float y, float w, float h) const;

    // Slots: the menu, its result, and the ends of its dialogs (called with
    // the chosen file, so they work without a native dialog).
    juce::PopupMenu makeSlotMenu (int slot) const;
    void showSlotMenu (int slot);
    void handleSlotMenuResult (int resultId, int slot);
    void importWavetableDialog (int slot);
    void exportWaveDialog (int slot);
    // The file the export dialog proposes: the slot's name + ".wav" in the
    // sample folder.
    juce::File exportProposal (int slot) const;
    void importChosenWavetable (int slot, const juce::File&);
    void transwavifyChosenFile (int slot, const juce::File&, int frames, int cycleSize, bool slice);
    void exportChosenFile (int slot, const juce::File&);
    void refreshSlotLabel (int slot);

    int getCycleSizeFromBox (int slot) const;
    void commitCycleBox (int slot);
    void revertCycleBox (int slot);

    // Presets and the working folder.
    void chooseFolder();
    void openPresetDialog();
    void savePresetDialog();
    void folderChosen (const juce::File&);
    void loadPresetFile (const juce::File&);
    void savePresetChosen (const juce::File&);
    void refreshFromProcessor();
    juce::File sampleFolder() const;
    juce::File presetFolder() const;

    // Asks before a save whose extension the editor changed would replace a
    // file the user never confirmed; calls `proceed` on OK. Tests replace it.
    std::function<void (const juce::File&, std::function<void()> proceed)> confirmReplace;

    // One timer tick: the size, the cycle boxes and the preset name follow
    // the processor.
    void followProcessor();

    TranswaveAudioProcessor& processor;
    TesselwaveLookAndFeel lookAndFeel;
    std::vector<std::unique_ptr<TesselwaveKnob>> knobs;
    std::array<juce::Label, 15> sectionCaptions;
    EvoCurveEditor curveEditorA, curveEditorB;
    WavetableDisplay displayA, displayB;
    juce::TextButton loadButtonA { "LOAD A" }, loadButtonB { "LOAD B" };
    juce::Label fileLabelA, fileLabelB, cycleLabelA, cycleLabelB;
    juce::TextEditor cycleBoxA, cycleBoxB;
    juce::Slider smoothKnobA, smoothKnobB;
    juce::Label smoothLabelA, smoothLabelB;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> smoothAttachmentA, smoothAttachmentB;
    juce::TextButton saveButton { "SAVE" }, loadButton { "LOAD" };
    juce::Label presetNameLabel, subtitleLabel;
    juce::TextButton interpButton { "INTERP" }, perVoiceFilterButton { "PV FILT" }, velToFrameButton { "VEL>FRM" },
        evoCarryButton { "EVO CARRY" }, setDirButton { "SET DIR" };
    std::unique_ptr<juce::FileChooser> fileChooser;
    bool constructed = false;

private:
    void timerCallback() override { followProcessor(); }
    void setupSwitch (juce::TextButton&, const juce::String& parameterId);
    void launchChooser (const juce::String& title, const juce::File& start, const juce::String& filter, int flags,
                        std::function<void (const juce::File&)> onChosen);
    juce::TextEditor& cycleBox (int slot) { return slot != 0 ? cycleBoxB : cycleBoxA; }
    const juce::TextEditor& cycleBox (int slot) const { return slot != 0 ? cycleBoxB : cycleBoxA; }
    juce::Label& fileLabel (int slot) { return slot != 0 ? fileLabelB : fileLabelA; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TranswaveAudioProcessorEditor)
};
} // namespace brvl_tesselwave
