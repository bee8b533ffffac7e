#pragma once

// The groove box's own 1100 x 620 window: a header (logo, presets, save and
// load, kits, randomize, transport, tempo, groove and GENERATE), eight lane
// rows around the step grid with the sample panel laid over it, and the
// effects panel. Every sound control is bound to the parameter tree, so the
// editor holds no sound state and can be destroyed and rebuilt at any time.
//
// Threads: message thread only.

#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "hosted/bayrhythm/interface/BayrhythmLook.h"
#include "hosted/bayrhythm/interface/BayrhythmSamplePanel.h"
#include "hosted/bayrhythm/interface/BayrhythmStepGrid.h"

#include <array>
#include <memory>

namespace brvl_bayrhythm
{
class BayrhythmEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit BayrhythmEditor (BayrhythmProcessor& processor);
    ~BayrhythmEditor() override;

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    struct LaneStrip
    {
        juce::TextButton muteButton { "M" }, topButton { "TOP" };
        SampleEditButton editButton;
        juce::TextButton rndButton { "RND" };
        juce::Label nameLabel;
        juce::ComboBox soundBox;
        std::array<std::unique_ptr<Knob>, 6> knobs;
        std::unique_ptr<ButtonAttachment> muteAttachment, topAttachment;
        std::unique_ptr<ComboAttachment> soundAttachment;
        int lastHitCount = 0, lastSoundIndex = -1;
        float flash = 0.0f;
    };

    juce::ComboBox presetBox, kitBox, clockBox, styleBox, barsBox;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, saveButton { "SAVE" }, loadButton { "LOAD" },
        runButton { "RUN" }, generateButton { "GENERATE" }, randomButton { "RANDOM" };
    std::unique_ptr<Knob> tempoKnob, densityKnob, variationKnob, swingKnob;
    std::array<LaneStrip, numLanes> lanes;
    StepGrid stepGrid;
    SamplePanel samplePanel;
    juce::ComboBox fxPresetBox;
    std::array<std::unique_ptr<Knob>, 13> effectKnobs;
    juce::ComboBox filterRateBox, filterShapeBox, delayTimeBox, driveModeBox;
    juce::TextButton pingButton { "PING" };
    std::array<juce::Label, 5> sectionLabels;

    void stepProgram (int delta);
    // The lane EDIT button: hides the panel when it shows this lane, else
    // opens it there.
    void toggleSamplePanel (int lane);

    // The preset save dialog picks one file to save; it asks nothing about
    // replacing it (a different existing file it would be renamed to is asked
    // about once chosen).
    static constexpr int saveDialogFlags =
        juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    // Dialog and menu completions, callable without a dialog: each does
    // nothing once its editor is gone.
    static void presetSaveChosen (juce::Component::SafePointer<BayrhythmEditor> editor, const juce::File& file);
    static void presetLoadChosen (juce::Component::SafePointer<BayrhythmEditor> editor, const juce::File& file);
    static void randomizeChosen (juce::Component::SafePointer<BayrhythmEditor> editor, int menuResult);
    // Writes the state as a preset file; a failure shows "Could not save ...".
    bool writePreset (const juce::File& target);
    const juce::String& getStatusMessage() const noexcept { return statusMessage; }

    // The seeded backdrop and grain of the current size, made at the first
    // paint after a resize.
    const juce::Image& getBackgroundImage();
    const juce::Image& getGrainTile();
    juce::Rectangle<int> getLedArea (int lane) const { return ledAreas[(size_t) juce::jlimit (0, 7, lane)]; }

    // The 33 ms timer's work.
    void tick();

    void resized() override;
    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { tick(); }
    void refreshPresetList();
    void rebuildBackground();
    void drawPanel (juce::Graphics& g, juce::Rectangle<int> area) const;
    void layoutHeader();
    void layoutLanes();
    void layoutEffects();
    void choosePresetToSave();
    void choosePresetToLoad();
    void showRandomizeMenu();

    BayrhythmProcessor& processor;
    ByLookAndFeel lookAndFeel;
    std::unique_ptr<ComboAttachment> clockAttachment, styleAttachment, barsAttachment, filterRateAttachment,
        filterShapeAttachment, delayTimeAttachment, driveModeAttachment;
    std::unique_ptr<ButtonAttachment> runAttachment, pingAttachment;
    std::shared_ptr<juce::FileChooser> fileChooser;
    juce::Rectangle<int> headerArea, lanesArea, fxArea, logoArea, lanesTitleArea, fxTitleArea;
    std::array<juce::Rectangle<int>, numLanes> laneRowAreas, ledAreas;
    juce::Image backgroundImage, grainTile;
    bool backgroundStale = true;
    int lastProgram = -2;
    juce::String statusMessage;
};
} // namespace brvl_bayrhythm
