#pragma once

// Stormhold's window: every section of the sound at once (three wavetable
// oscillators, the modulation oscillator, noise, feedback, two filters with
// their routing, two inserts, two effects, the equaliser, amplifier, bypass
// and master), a header for sounds, presets and wavetables, the macro strip
// with the modulation sources and a page area of eleven tabs.
//
// The editor keeps no sound of its own: host parameters go through
// attachments, everything else is written into the processor's current sound,
// after which `soundEdited` hands the sound on so the engine hears it at its
// next timer tick. Every file action ends in a handler that takes the chosen
// file, so the dialogs only pick a file.
//
// Threads: message thread.

#include "hosted/stormhold/interface/StormholdKnobs.h"
#include "hosted/stormhold/interface/StormholdLook.h"
#include "hosted/stormhold/interface/StormholdViews.h"
#include "hosting/PresetFileChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace brvl_stormhold
{
class StormholdProcessor;

// The title of a bundle folder's submenu given the prefix all folders share.
juce::String soundFolderLabel (const juce::String& commonPrefix, const juce::String& folder);
// The 14 segments of the level meter lit for a level (linear).
int litMeterSegments (float level);

class StormholdEditor : public juce::AudioProcessorEditor,
                        public juce::DragAndDropContainer,
                        public KnobHost,
                        public juce::Timer
{
public:
    explicit StormholdEditor (StormholdProcessor& processor);
    ~StormholdEditor() override;

    static constexpr int designWidth = 1260, designHeight = 740;
    static juce::String knobParamId (int index);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    StormholdProcessor& stormholdProcessor() override { return processor; }
    void modulationChanged() override;
    // A field of the sound that is no host parameter was written.
    void soundEdited();

    juce::Rectangle<int> scaled (float x, float y, float w, float h) const;
    juce::Rectangle<int> logoBounds() const { return scaled (1040, 2, 214, 34); }
    void applyTheme();
    void setPage (int page);
    void layoutPage();
    void refreshLabels();
    void refreshAll();
    void renderBackground();
    // The cached background and the level meter over it, each drawn on its
    // own into any context.
    void paintBackground (juce::Graphics&);
    void paintMeter (juce::Graphics&);
    // Where the level meter stands in the output panel.
    juce::Rectangle<float> meterStrip() const;
    const juce::Image& getBackgroundImage() const noexcept { return backgroundImage; }
    int getRenderCount() const noexcept { return renderCount; }
    int getThemeApplications() const noexcept { return themeApplications; }
    int getCurrentPage() const noexcept { return currentPage; }

    // Actions of the header and the pages.
    void stepSound (int direction);
    void stepWavetable (int oscillator, int direction); // oscillator 1..3
    void storeMacroName (int macro);
    void storeEnvelopeSettings();
    void storeModulatorSettings();
    // Generates a sound of the chosen kind and genre and refreshes the whole
    // editor for it.
    void generate();
    void generateTable();
    void restoreTargetTable();
    void diceGenerator();
    void updateGeneratorLabels();
    void showSoundMenu();
    void handleSoundMenuResult (int id);
    void showWavetableMenu();
    juce::PopupMenu buildWavetableMenu() const;
    void handleWavetableMenuResult (int id);
    juce::PopupMenu buildSoundMenu() const;

    // The dialogs, and what happens to the file chosen in them.
    void loadPreset();
    void savePreset();
    void importSound();
    void exportSound();
    void chooseExportTemplate (std::function<void()> followUp);
    void chooseWavetableFile (int oscillator); // 0..2
    void chooseWavetableFolder();
    void chooseWavetableZip();
    void exportTargetTable();

    void loadPresetFile (const juce::File& file);
    void savePresetTo (const juce::File& chosen);
    void importSoundFile (const juce::File& file);
    void exportSoundTo (const juce::File& chosen);
    void keepExportTemplateFrom (const juce::File& file, std::function<void()> followUp);
    void loadWavetableFileFor (int oscillator, const juce::File& file);
    void loadWavetableFolderFrom (const juce::File& folder);
    void loadWavetableZipFrom (const juce::File& file);
    void exportTableTo (int slot, const juce::File& chosen);
    void loadSoundZip (const juce::MemoryBlock& data, const juce::String& fileName);

    // Where the questions and reports go (message boxes; the tests answer them).
    brimvale::plugins::OverwriteQuestion overwriteQuestion = brimvale::plugins::askBeforeReplacing();
    std::function<void (const juce::String& text, bool warning)> report;
    // The question the editor holds open, null when none is.
    juce::AlertWindow* openQuestion() const
    {
        return messageBox != nullptr && messageBox->isCurrentlyModal() ? messageBox.get() : nullptr;
    }

    // The controls, found again by the layout, the pages and the tests.
    std::map<juce::String, juce::Component*> choiceControls;
    std::map<int, MKnob*> knobs;
    std::map<int, juce::Slider*> sliders;
    juce::OwnedArray<SourceHandle> sourceHandles;
    juce::OwnedArray<juce::TextButton> pageTabs;
    juce::TextButton loadButton { "Load" }, saveButton { "Save" }, importButton { "Import" }, exportButton { "Export" },
        previousButton { "<" }, nextButton { ">" }, initButton { "Init" }, wavetablesButton { "Wavetables" };
    juce::TextButton soundButton;
    juce::ComboBox genreBox, kindBox;
    juce::TextButton generateButton { "Generate" };
    juce::OwnedArray<juce::TextButton> tableStepButtons, tableLoadButtons;
    juce::OwnedArray<juce::Label> tableStatusLabels, macroNameLabels, amountLabels;
    juce::ComboBox envModeBox, envLoopBox, envShapeABox, envShapeBBox, curveABox, curveBBox, syncNumeratorBox,
        syncDenominatorBox;
    juce::ToggleButton linearDecayToggle { "Linear decay" }, retriggerToggle { "Retrigger" }, monoToggle { "Mono" };
    juce::Slider bendUpSlider, bendDownSlider, chordSpreadSlider, tuneSlider, tempoSlider;
    juce::ToggleButton glideIntervalToggle { "Glide by interval" }, chordSpreadToggle { "Chord spread" },
        restartPhaseToggle { "Restart phase" };
    juce::Label helpLabel, voicesLabel;
    juce::ComboBox targetBox, recipeBox, framesBox;
    juce::OwnedArray<juce::Slider> amountSliders;
    juce::Slider seedSlider;
    juce::TextButton diceButton { "Dice" }, generateTableButton { "Generate" }, restoreButton { "Restore" },
        exportTableButton { "Export .wav" };
    std::unique_ptr<StepEditor> stepEditor;
    std::unique_ptr<CurveView> curveView;
    juce::OwnedArray<WaveView> waveViews;
    std::unique_ptr<WaveView> previewView;
    float meterLevel = 0.0f;

private:
    MKnob* makeKnob (int index, const juce::String& caption, int kind);
    juce::Slider* makeParamSlider (int index, bool vertical);
    juce::ToggleButton* makeToggle (const juce::String& id, const juce::String& title);
    juce::ComboBox* makeChoiceBox (const juce::String& id);
    juce::Slider* makeIntSlider (const juce::String& id);
    void place (juce::Component* c, float x, float y, float w, float h);
    void placeKnob (int index, float x, float y, float w, float h);
    void placeSlider (int index, float x, float y, float w, float h);
    void placeChoice (const juce::String& id, float x, float y, float w, float h);
    // The title, when there is one, is right-aligned to `titleRight`, or to
    // the panel's own margin when that is negative.
    void paintPanel (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, juce::Random& random,
                     int titleRight = -1);
    void drawSliderEnds (juce::Graphics& g, int index, const juce::String& left, const juce::String& right);
    void setOption (const juce::String& id, int value);
    int choiceValue (const juce::String& id) const;
    void warn (const juce::String& text) { if (report) report (text, true); }
    void tell (const juce::String& text) { if (report) report (text, false); }
    void openChooser (const juce::String& title, const juce::File& start, const juce::String& patterns, int flags,
                      std::function<void (const juce::File&)> handler);
    juce::File startFolder() const;
    // The user's documents folder, or the home folder where there is none.
    static juce::File documentsFolder();
    // Reads a chosen file (1 GiB at most, one byte at least); false when it cannot.
    bool readChosenFile (const juce::File& file, juce::MemoryBlock& bytes);
    void openThemePicker();

    StormholdProcessor& processor;
    int tickCount = 0;
    int shownModulatorKind = -1;
    int currentPage = 0;
    stui::Look look;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::OwnedArray<juce::Component> ownedControls;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment>> boxAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>> sliderAttachments;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> messageBox;
    std::map<juce::String, juce::Rectangle<int>> panelBounds;
    juce::Image backgroundImage;
    juce::uint32 appliedMetal = 0, appliedGlow = 0;
    int renderCount = 0, themeApplications = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StormholdEditor)
};
} // namespace brvl_stormhold
