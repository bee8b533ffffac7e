#pragma once

// Opaltone's window, drawn at 1180 x 594 and scaled to fit: the header
// (bank and program boxes, previous and next, INIT, the FILE and ROM menus,
// the effects page switch and the two-line display), the function strip,
// and either the voice page (algorithm card, the selected operator's panel,
// the output levels with the operator buttons, the envelopes, the global
// values) or the effect rack, above the keyboard. Everything it shows comes
// from the processor and follows its change messages; every change goes
// through the processor's operations.
//
// Threads: message thread.

#include "hosted/opaltone/interface/VoiceWidgets.h"
#include "hosted/opaltone/rack/RackPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_opaltone
{
class OPLTAudioProcessor;

class OpaltoneEditor : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    static constexpr int designWidth = 1180, designHeight = 594;
    static constexpr int userBankId = 100;

    explicit OpaltoneEditor (OPLTAudioProcessor& processor);
    ~OpaltoneEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The status and the display as the editor shows them now.
    void refreshStatus();
    const juce::String& shownStatus() const noexcept { return status; }

    // Bank and program selection.
    void rebuildBankMenu();
    void refreshVoiceList (bool apply);
    void syncBankSelection();
    void stepProgram (int step);

    void selectOperator (int index);
    void showEffectsPage (bool on);
    void updateRomIndicator();

    // The function row's menus as they open now: a controller's assignments
    // (0 mod wheel, 1 foot, 2 breath, 3 aftertouch) and MORE.
    juce::PopupMenu controllerMenu (int controller);
    juce::PopupMenu moreMenu();

    // The FILE menu, and the ROM menu as it opens now.
    juce::PopupMenu fileMenu();
    juce::PopupMenu romMenu();
    // The FILE and ROM menus' items, as their menus run them.
    void handleFileMenuResult (int id);
    void handleRomMenuResult (int id);
    // Item 4 of the FILE menu once the file is chosen: the slot menu, the name, the write.
    void saveVoiceIntoBankFile (const juce::File& file);
    void saveVoiceIntoSlot (const juce::File& file, int slot, const juce::String& typedName);
    // The dialogs' ends, apart from the dialogs (the tests call them directly).
    void importBankFile (const juce::File& file);
    // The voice or bank as it is now, written to the file (the dialog takes
    // the bytes when it opens, so later edits do not change what it writes).
    void exportTo (const juce::File& file, bool wholeBank);
    std::shared_ptr<const juce::MemoryBlock> exportBytes (bool wholeBank) const;
    void writeExport (const juce::File& file, const juce::MemoryBlock& bytes);
    // The export dialog's flags: a save dialog for files that asks nothing
    // of its own about a file it would replace.
    static int exportDialogFlags() noexcept
    {
        return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;
    }
    void loadRomOrVoicesFile (const juce::File& file, bool firmware);

    // The function row's controls, left to right: VOL, TUNE, POLY, RETAIN,
    // PORTA, PitchB, each controller's range bar and assignment button, MORE,
    // DC Block.
    juce::Component& functionControl (int index) const { return *functionControls[(size_t) index]; }
    int functionControlCount() const noexcept { return (int) functionControls.size(); }

    // The text of the last alert this editor showed ("title: message").
    const juce::String& lastAlert() const noexcept { return alertShown; }
    // Where the ROM menu's dialog for the firmware (or the voices) opens: at
    // the file the patch names when that was not read here, else JUCE's default.
    juce::File romChooserStart (bool firmware) const;

    // The widgets, open to the tests and the snapshot.
    juce::Label title;
    juce::ComboBox bankBox, programBox;
    juce::TextButton previousButton { "<" }, nextButton { ">" }, initButton { "INIT" }, fileButton { "FILE" },
        fxButton { "FX" };
    opltui::ChevronButton romButton;
    opltui::LcdComponent display;
    opltui::AlgorithmCard algorithmCard;
    std::vector<std::unique_ptr<opltui::OperatorPanel>> operatorPanels;
    std::unique_ptr<opltui::GlobalPanel> globalPanel;
    std::unique_ptr<opltui::FxPanel> effectsPanel;
    opltui::CardFrame outputCard { "OPERATORS  |  VOLUME" };
    std::array<juce::TextButton, 6> operatorButtons;
    std::array<std::unique_ptr<opltui::ParamSlider>, 6> outputKnobs;
    opltui::EnvelopeView envelopeView;
    std::unique_ptr<opltui::SoundingKeyboard> keyboard;
    int selectedOperator = 0;
    bool effectsPage = false;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { syncBankSelection(); }
    std::unique_ptr<opltui::ParamSlider> makeParamSlider (const juce::String& caption, const juce::String& longName,
                                                         int minimum, int maximum, int index);
    // Binds a knob to a voice byte: it shows the byte, edits it, and a double
    // click returns it to the blank voice's value. An index without a voice
    // parameter leaves the knob unbound.
    juce::RangedAudioParameter* voiceParameter (int index);
    void bindVoiceSlider (juce::Slider& slider, int index);
    void bindVoiceButton (juce::Button& button, int index);
    void syncVoiceControls();
    void buildFunctionPanel();
    void updateFunctionTexts();
    void layOutFunctionStrip (juce::Rectangle<int> area);
    void showFileMenu();
    void showRomMenu();
    // The one open file dialog (for one existing file), opening at `start`
    // when it is given.
    void chooseFile (const juce::String& dialogTitle, const juce::String& patterns,
                     std::function<void (const juce::File&)> chosen, const juce::File& start = {});
    void alert (bool warning, const juce::String& alertTitle, const juce::String& message);

    OPLTAudioProcessor& opaltone;
    opltui::DXLookAndFeel look;
    opltui::CompactLookAndFeel compactLook;
    opltui::HeaderLookAndFeel headerLook;
    juce::TooltipWindow tooltips { this, 600 };
    opltui::ContentPanel content;
    bool updating = false;

    int shownVersion = -1;

    // The function strip.
    std::vector<std::unique_ptr<juce::Component>> functionControls;
    std::vector<std::unique_ptr<juce::SliderParameterAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<juce::ButtonParameterAttachment>> buttonAttachments;
    std::vector<std::unique_ptr<opltui::ResetOnDoubleClick>> resetListeners;
    std::vector<std::unique_ptr<juce::ParameterAttachment>> plainAttachments;
    juce::Slider* dcBlockKnob = nullptr;
    juce::Slider* volumeKnob = nullptr;
    juce::Slider* tuneBar = nullptr;
    std::array<juce::Slider*, 4> rangeBars {};
    juce::TextButton* polyButton = nullptr;
    juce::TextButton* portaModeButton = nullptr;
    juce::Slider* portaBar = nullptr;
    juce::Slider* bendBar = nullptr;
    std::array<opltui::MenuButton*, 4> assignButtons {};
    opltui::MenuButton* moreButton = nullptr;

    std::unique_ptr<juce::FileChooser> chooser;
    juce::String status, alertShown;
};
} // namespace brvl_opaltone
