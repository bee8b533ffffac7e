/*
 * Declares an editor that keeps a reference to its StarwellProcessor, so the processor must
 * outlive it. Two attachments tie the DC block button and the speed slider to parameters, while
 * the patch name, character and mod wheel controls have no attachment member here. File choosing
 * goes through launchChooser, which takes a completion callback that receives the editor and the
 * file. The accessors hand out the live child components, not copies.
 */
#pragma once

// Starwell's own editor: a header with the patch name, the patch file
// buttons, the random sound generator, the on-screen mod wheel, the output DC
// blocker and the hints switch, above a scrolling board of section cards and
// the keyboard. Message thread.

#include "hosted/starwell/StarwellLookAndFeel.h"
#include "hosted/starwell/StarwellProcessor.h"
#include "hosted/starwell/StarwellSections.h"
#include "hosting/PresetFileChoice.h"

namespace brvl_starwell::starwell
{
class StarwellEditor : public juce::AudioProcessorEditor
{
public:
    explicit StarwellEditor (StarwellProcessor& p);
    ~StarwellEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void refreshPatchName();
    void updateHintWindow();

    // The file actions' last steps, as the choosers call them.
    void loadChosenFile (const juce::File& file);
    // The overwrite question is a parameter, so a caller can supply its own answer in place of
    // askBeforeReplacing().
    void saveChosenFile (const juce::File& file,
                         const brimvale::plugins::OverwriteQuestion& ask = brimvale::plugins::askBeforeReplacing());
    void randomise();

    juce::Component& getHeader() noexcept { return header; }
    juce::Component& getBoard() noexcept { return board; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::ComboBox& getCharacterBox() noexcept { return characterBox; }
    juce::Slider& getModSlider() noexcept { return modSlider; }
    const std::vector<std::unique_ptr<Section>>& getSections() const noexcept { return sections; }
    // The window itself is the state, so no separate flag can disagree with it.
    bool hintsShown() const noexcept { return hintWindow != nullptr; }
    int getBoardHeight() const noexcept { return boardHeight; }

private:
    void buildHeader();
    void layoutBoard();
    void commitName();
    void launchChooser (const juce::String& title, int flags,
                        std::function<void (StarwellEditor&, const juce::File&)> completion);

    StarwellProcessor& processor;
    // Declared ahead of the components, so it is destroyed after them; members go in reverse
    // order.
    StarwellLookAndFeel lookAndFeel;
    juce::Viewport viewport;
    juce::Component content, board;
    std::vector<std::unique_ptr<Section>> sections;
    std::unique_ptr<KeyboardCard> keyboardCard;
    juce::Component header;
    juce::Label titleLabel;
    juce::TextEditor nameEditor;
    juce::ComboBox characterBox;
    juce::TextButton loadButton { "Load" }, saveButton { "Save" }, randomiseButton { "Randomise" };
    juce::ToggleButton hintsButton { "Hints" }, dcBlockButton { "DC Block" };
    // An attachment listens to its control, so it is declared after the button and destroyed
    // before it; the slider pair below keeps the same order.
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> dcBlockAttachment;
    juce::Label dcSpeedLabel;
    juce::Slider dcSpeedSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> dcSpeedAttachment;
    juce::Label modLabel;
    juce::Slider modSlider;
    std::unique_ptr<juce::TooltipWindow> hintWindow;
    // A juce::FileChooser has to stay alive while an asynchronous dialog is open, so a member
    // holds it.
    std::unique_ptr<juce::FileChooser> chooser;
    juce::Random random;
    int boardHeight = 900;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StarwellEditor)
};
} // namespace brvl_starwell::starwell
