#pragma once

// Gullwind's editor: a fixed 1100 x 620 window in the style of a hardware
// instrument. The metal header carries the logo, four macro knobs, the cyan
// program screen, the program and preset buttons and the voice controls;
// below it the page tabs and the lower screen with the layer column and the
// current page.
//
// Threads: message thread only, except the processor's program-change
// callback, which only posts a rebuild. Pages are never edited in place:
// every page, layer or envelope change, a new page-structure signature seen
// by the 66 ms timer, and every program change build the whole page again.

#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/interface/GullwindLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace brvl_gullwind
{
// The component of one editor page, rebuilt whole for every change.
class PageComp : public juce::Component
{
public:
    explicit PageComp (int page) : pageIndex (page) {}
    void repaintGraphs();
    int pageIndex;
    juce::OwnedArray<juce::Component> owned; // the page's controls, deleted with it
};

class GullwindAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit GullwindAudioProcessorEditor (GullwindAudioProcessor&);
    ~GullwindAudioProcessorEditor() override;

    void showPage (int page);
    void selectLayer (int layer);
    void selectEnvelope (int tab);
    void buildPage();

    // Program and preset actions.
    void stepFactoryProgram (int delta);
    void showRandomPresetMenu();
    void showFactoryProgramMenu();
    void openPresetLoadDialog();
    void openPresetSaveDialog();
    // The save dialog's answer: written under ".gullwind", asking first when
    // that turns it into a file which exists.
    void completePresetSave (const juce::File& chosen);
    void requestPageRefresh();
    void applyRandomMenuResult (int result);
    void applyFactoryMenuResult (int result);

    // The WAVES page's actions.
    void rollWave();
    void chooseWaveFile (int slot);
    // Loads the chosen file into the slot (-1: the bank picks one); the
    // reason when it cannot be loaded (the dialog shows it), else empty.
    juce::String loadWaveFile (const juce::File& file, int slot);
    void auditionC4();
    void useSelectedWave (bool highZone);
    void clearUserSlot (int slot);
    int getSelectedWave() const noexcept { return selectedWave; }
    void selectWave (int index);

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback() override;

    int getCurrentPage() const noexcept { return currentPage; }
    int getCurrentLayer() const noexcept { return currentLayer; }
    int getEnvelopeTab() const noexcept { return envelopeTab; }
    int getPageBuilds() const noexcept { return pageBuilds; }
    PageComp* getPage() const noexcept { return pageComp.get(); }

    juce::TextButton prevButton { "<" }, nextButton { ">" }, rollButton { "ROLL" }, loadButton { "LOAD" },
        saveButton { "SAVE" };
    std::array<juce::TextButton, 7> selectorButtons;

    static constexpr int width = 1100, height = 620;

private:
    GullwindAudioProcessor& gullwindProcessor;
    gwndui::LookAndFeel lookAndFeel;
    juce::Image glassImages[2];
    std::vector<std::unique_ptr<juce::Component>> ownedControls;
    std::vector<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>> buttonAttachments;
    int currentPage = 0, currentLayer = 0, envelopeTab = 0;
    int selectedWave = 0, rollArchetype = 0; // the WAVES page's, kept across rebuilds
    std::unique_ptr<PageComp> pageComp;
    std::unique_ptr<juce::FileChooser> fileChooser;
    int structureSignature = -1;
    // Made once here: a program change on another thread only copies it.
    juce::Component::SafePointer<GullwindAudioProcessorEditor> safeThis { this };
    int pageBuilds = 0;

    void drawScreenContents (juce::Graphics&);
    void drawLayerColumn (juce::Graphics&);
    int layerCount() const;
    void repaintLayerColumn() { repaint (16, 196, 168, 410); }
    void writePreset (const juce::File& chosen);
    void buildWavesPage (PageComp& page);
    void rebuildLater();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GullwindAudioProcessorEditor)
};

namespace gwndui
{
// "FACTORY #07" for program index 6, "ROLLED" for a rolled program (index < 0).
juce::String programBadgeText (int programIndex);
// Segments of the 24-segment, 48 dB meter lit by an output level.
int litMeterSegments (float level);
// Changes whenever an effect type or the layer mode changes.
int pageStructureSignature (const juce::AudioProcessorValueTreeState& state);
// The factory program "<" (-1) and ">" (+1) apply.
int steppedProgram (int current, int delta, int count);
// The category a random-preset menu result asks for; none for a dismissed menu.
std::optional<int> randomMenuCategory (int result);
juce::PopupMenu makeRandomPresetMenu();
juce::PopupMenu makeFactoryProgramMenu (int currentProgram);
// A preset is always written with the ".gullwind" extension.
juce::File presetSaveTarget (const juce::File& chosen);
bool loadPresetFile (GullwindAudioProcessor& processor, const juce::File& file);
enum class SaveResult
{
    saved,
    nothingToSave, // an empty state is never written (it would delete the file)
    failed
};
SaveResult savePresetFile (GullwindAudioProcessor& processor, const juce::File& chosen);
} // namespace gwndui
} // namespace brvl_gullwind
