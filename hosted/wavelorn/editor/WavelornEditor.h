#pragma once

// The Wavelorn editor: a header band (title, engine switch, waves folder,
// preset name and bank, load and save, Note Lock, master volume), the
// note-lock strip while Note Lock is shown, and a scrolling area with one
// panel per section or section group above the playing keyboard.
//
// Threads: message thread only.

#include "hosted/wavelorn/editor/WavelornControls.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace brvl_wavelorn::wavelorn
{

class WavelornProcessor;

// A patch a factory entry writes: every row to its default, then these values.
struct FactoryTemplate
{
    const char* category;
    const char* name;
    std::vector<std::pair<const char*, int>> values;
};
const std::vector<FactoryTemplate>& getFactoryTemplates();
// With `skipGlobals` (a patch for locked notes) the global rows stay as they are.
void applyFactoryTemplate (const FactoryTemplate& t, juce::AudioProcessorValueTreeState& state, bool skipGlobals = false);

// A "Different patch" menu result (item id) for the locked notes: 2000 + i a
// factory template, 3000 the preset file's text. A result that arrives after
// Note Lock ended changes nothing (false).
bool applyDifferentPatch (WavelornProcessor& processor, int result, const juce::String& presetText = {});

// The strip under the header while Note Lock is shown: a keyboard whose keys
// lock and unlock notes, and the actions on the locked notes.
class NoteLockStrip : public juce::Component, private juce::ChangeListener
{
public:
    NoteLockStrip (WavelornProcessor& processor);
    ~NoteLockStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    int noteAt (juce::Point<int> position) const;

    juce::TextButton selectButton { "Select notes" }, cancelButton { "Cancel" }, resetButton { "Reset to base" },
        clearButton { "Clear all" }, differentButton { "Different patch" }, randomButton { "Random assign" };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { repaint(); }
    void showDifferentPatchMenu();
    juce::Rectangle<int> keysArea() const;

    WavelornProcessor& processor;
    std::unique_ptr<juce::FileChooser> presetChooser;
};

class WavelornEditor : public juce::AudioProcessorEditor, private juce::ChangeListener, private juce::Timer
{
public:
    explicit WavelornEditor (WavelornProcessor& processor);
    ~WavelornEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Writes the current patch as a preset and lists its folder; on failure
    // says so ("Could not save the preset.") and imports nothing.
    bool savePresetTo (const juce::File& file);
    // Where messages go: an asynchronous box titled "Wavelorn" unless replaced.
    std::function<void (const juce::String&)> showMessage;

    void refreshBankList();
    void updateEngineButton();
    void updateWavesButton();
    void setNoteLockShown (bool shown);

    int getNumPanels() const noexcept { return (int) panels.size(); }
    juce::Component& getPanel (int i) { return *panels[(size_t) i].panel; }
    // Every control of every panel, in panel order.
    std::vector<ParamControl*> getControls() const;

    WavelornLookAndFeel lookAndFeel;
    juce::Label titleLabel, presetNameLabel, masterLabel;
    juce::ComboBox bankPresetBox, factoryPresetBox;
    juce::TextButton engineButton, wavesButton { "Waves" }, loadButton { "Load" }, saveButton { "Save" },
        previousPresetButton { "<" }, nextPresetButton { ">" }, noteLockButton { "Note Lock" }, mutateButton { "Mutate" },
        randomiseButton { "Randomise" };
    juce::ComboBox strengthBox, characterBox;
    juce::Random random;
    // A generated patch of `kind` (33 and above: Super Random), with its name.
    void randomise (int kind);
    juce::ArrowButton backButton { "back", 0.5f, juce::Colour (0xff54efa0) },
        forwardButton { "forward", 0.0f, juce::Colour (0xff54efa0) };
    juce::Slider masterSlider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxRight };
    std::unique_ptr<NoteLockStrip> noteLockStrip;

private:
    struct PanelSlot
    {
        std::unique_ptr<juce::Component> panel;
        int columns = 3;
        std::function<int (int)> heightForWidth;
        std::function<void()> refresh;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;
    void layoutPanels();
    void chooseFile (bool save);
    void chooseWavesFolder();
    void stepPreset (int delta);
    void refreshPanels();

    WavelornProcessor& processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> engineAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterAttachment;
    std::vector<PanelSlot> panels;
    juce::MidiKeyboardComponent keyboard;
    juce::Viewport panelViewport;
    juce::Component panelHolder, panelContent;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::ComponentBoundsConstrainer constrainer;
};

} // namespace brvl_wavelorn::wavelorn
