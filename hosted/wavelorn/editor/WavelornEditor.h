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
// Random characters draw from `random` (the strip's), or from a generator of
// their own when it is null.
bool applyDifferentPatch (WavelornProcessor& processor, int result, const juce::String& presetText = {},
                          juce::Random* random = nullptr);

// The colour of note layer `number` (1 and up), shared by the strip and the panels.
juce::Colour layerColour (int number);

// 128 keys: click to lock or unlock a key, drag to paint locks, shift-click
// for a range, alt-click to return a key to the base patch; a layer's number
// badge above its keys locks the whole layer.
class NoteLockKeyboard : public juce::Component, public juce::TooltipClient
{
public:
    explicit NoteLockKeyboard (NoteLayerManager& manager) : manager (manager) {}

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    juce::String getTooltip() override;

    // The context menu of a key and what its items do (`layer` is the key's
    // layer when the menu opened).
    juce::PopupMenu createKeyMenu (int note) const;
    void keyMenuChosen (int note, int layer, int item);
    // The key under the mouse, -1 for none.
    void setHoverNote (int note) noexcept { hoverNote = note; }

    juce::Rectangle<float> keyArea (int note) const;
    juce::Rectangle<float> badgeArea (int note) const;
    int noteAtPosition (juce::Point<float> p) const;

private:
    NoteLayerManager& manager;
    int hoverNote = -1, anchorNote = -1, lastDragNote = -1;
    bool dragLocks = true;
};

// The playing keyboard: all 128 keys, each marked at its foot with its
// layer's colour (or the locked set's accent while Note Lock holds it).
class KeyboardPanel : public juce::Component, private juce::ChangeListener
{
public:
    KeyboardPanel (juce::MidiKeyboardState& state, NoteLayerManager& manager);
    ~KeyboardPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    class LayerKeyboard : public juce::MidiKeyboardComponent
    {
    public:
        LayerKeyboard (juce::MidiKeyboardState& state, NoteLayerManager& m)
            : juce::MidiKeyboardComponent (state, horizontalKeyboard), manager (m)
        {
        }

        // The colour of `note`'s mark, transparent for a base-patch key.
        juce::Colour markColour (int note) const;

    private:
        void drawWhiteNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                            juce::Colour lineColour, juce::Colour textColour) override;
        void drawBlackNote (int note, juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isOver,
                            juce::Colour noteFillColour) override;

        NoteLayerManager& manager;
    };

    LayerKeyboard keyboard;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { keyboard.repaint(); }
    NoteLayerManager& manager;
};

// The strip under the header while Note Lock is shown: the keyboard, a
// status line and the actions on the locked notes.
class NoteLockStrip : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    NoteLockStrip (WavelornProcessor& processor, std::function<int()> mutationLevel);
    ~NoteLockStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void refresh();
    // The "Different patch" button's menu: random characters, the factory
    // templates by category, a preset file.
    juce::PopupMenu createDifferentPatchMenu() const;
    // The file the "Load preset file..." dialog chose, for the locked notes.
    void presetFileChosen (const juce::File& file);
    // Where messages go: an asynchronous box titled "Wavelorn" unless replaced.
    std::function<void (juce::MessageBoxIconType, const juce::String&)> showMessage;

    NoteLockKeyboard keyboard;
    juce::Label status;
    juce::TextButton selectButton { "Select notes" }, differentButton { "Different patch" },
        randomButton { "Random assign" }, resetButton { "Reset to base" }, cancelButton { "Cancel" },
        clearButton { "Clear all" };

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
    void timerCallback() override;
    void showDifferentPatchMenu();

    WavelornProcessor& processor;
    std::function<int()> mutationLevel;
    std::unique_ptr<juce::FileChooser> presetChooser;
    juce::Random random;
};

class WavelornEditor : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    explicit WavelornEditor (WavelornProcessor& processor);
    ~WavelornEditor() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void updateMutationControls();

    // The file actions behind Load, Save and Waves once their dialog chose.
    // Loading says so when nothing was recognised, or names the first own
    // waveform of the bank's patches that was not found.
    void loadPresetFile (const juce::File& file);
    // Writes the current patch as a preset and lists its folder; on failure
    // says so ("Could not save the preset.") and imports nothing.
    bool savePresetTo (const juce::File& file);
    // The Save dialog picks a file to write; it asks no question of its own
    // about a file that is there already.
    static constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    // Takes the sampled waveforms of a folder and looks for the current bank
    // patch's own waveforms again.
    void useWavesFolder (const juce::File& folder);
    // Where messages go: an asynchronous box titled "Wavelorn" unless replaced.
    std::function<void (juce::MessageBoxIconType, const juce::String&)> showMessage;

    void refreshBankList();
    void updateEngineButton();
    void updateWavesButton();
    // "<" and ">": the entry before or after the selected one (no wrap-around).
    void previousPreset();
    void nextPreset();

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
    // A generated patch of the character at `index` of the list (33: Super Random), with its name.
    void randomise (int index);
    juce::ArrowButton backButton { "back", 0.5f, juce::Colour (0xff54efa0) },
        forwardButton { "forward", 0.0f, juce::Colour (0xff54efa0) };
    juce::Slider masterSlider { juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::TextBoxRight };
    std::unique_ptr<NoteLockStrip> noteLockStrip;

    // The header band; thin separators stand between its groups of controls.
    struct HeaderStrip : juce::Component
    {
        std::vector<int> separators;
        void paint (juce::Graphics&) override;
    };

    KeyboardPanel& getKeyboardPanel() noexcept { return *keyboardPanel; }
    const HeaderStrip& getHeaderStrip() const noexcept { return headerStrip; }
    const juce::Viewport& getPanelViewport() const noexcept { return panelViewport; }

private:
    struct PanelSlot
    {
        std::unique_ptr<juce::Component> panel;
        int columns = 3;
        std::function<int (int)> heightForWidth;
    };

    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void layoutPanels();
    void launchLoadChooser();
    void launchSaveChooser();
    void launchWaveFolderChooser();
    void bankEntryChosen();
    void factoryTemplateChosen();
    void tell (juce::MessageBoxIconType icon, const juce::String& text);
    juce::String currentPatchName() const;
    int mutationStrength() const;

    WavelornProcessor& processor;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> engineAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterAttachment;
    std::vector<PanelSlot> panels;
    std::unique_ptr<KeyboardPanel> keyboardPanel;
    juce::Viewport panelViewport;
    HeaderStrip headerStrip;
    juce::Component panelHolder, panelContent;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::ComponentBoundsConstrainer constrainer;
};

} // namespace brvl_wavelorn::wavelorn
