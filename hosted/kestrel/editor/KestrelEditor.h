#pragma once

// Kestrel's own editor: one fixed layout of 1390 x 1062 on a canvas that is
// scaled as a whole, a header with the preset list, file actions, random and
// mutate, and twelve sections of controls bound to the processor's
// parameters.

#include "hosted/kestrel/editor/KestrelLook.h"
#include "hosted/kestrel/editor/KestrelWidgets.h"
#include "hosting/PresetFileChoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

namespace brvl_kestrel
{
class KestrelProcessor;

class KestrelEditor : public juce::AudioProcessorEditor
{
public:
    static constexpr int layoutWidth = 1390, layoutHeight = 1062;

    explicit KestrelEditor (KestrelProcessor& processor);
    ~KestrelEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void setScale (float scale);
    void setTheme (int theme);
    void refreshPresetBox();
    // The "<" and ">" buttons: wrap around the bank, nothing when it is empty.
    void previousProgram() { stepProgram (-1); }
    void nextProgram() { stepProgram (1); }

    KestrelLook& getLook() noexcept { return look; }
    juce::ComboBox& getSizeBox() noexcept { return sizeBox; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::ComboBox& getKindBox() noexcept { return kindBox; }
    Canvas& getCanvas() noexcept { return canvas; }
    juce::Button& getRandomButton() noexcept { return randomButton; }
    juce::Button& getMutateButton() noexcept { return mutateButton; }
    juce::Slider& getStrengthSlider() noexcept { return strengthSlider; }
    juce::Label& getStrengthLabel() noexcept { return strengthLabel; }
    int getNumControls() const noexcept { return (int) controls.size(); }

    // The file actions; their dialogs and menus end harmlessly when the
    // editor is gone before they answer. Each dialog ends in the handler
    // after it, which takes the chosen file (File() when cancelled).
    void showLoadDialog();
    void loadChosenFile (const juce::File& file);
    void showSaveMenu (bool wholeBank);
    void showSaveDialog (int menuResult, bool wholeBank);
    void writeChosenFile (const juce::File& chosen, bool wholeBank, bool vst2,
                          const brimvale::plugins::OverwriteQuestion& ask = {});
    static juce::String saveExtension (bool wholeBank, bool vst2);

    // Where load and save failures go: an alert titled "Kestrel" unless set.
    std::function<void (const juce::String&)> onWarning;

private:
    void addControl (const juce::String& section, std::unique_ptr<juce::Component> control);
    void addKnob (const juce::String& section, int index, const juce::String& label);
    void addChoice (const juce::String& section, int index, const juce::String& label, const juce::StringArray& options,
                    int steps);
    void addSwitch (const juce::String& section, int index, const juce::String& label);
    void layoutControls();
    void placeSection (const juce::String& title, juce::Rectangle<int> r, int columns);
    void stepProgram (int delta);
    void writeFile (const juce::File& target, bool wholeBank, bool vst2);
    void warn (const juce::String& message);

    KestrelProcessor& kestrel;
    KestrelLook look;
    Canvas canvas;
    std::vector<std::unique_ptr<Section>> sections;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::map<juce::String, std::vector<juce::Component*>> controlsBySection;
    juce::ComboBox presetBox, kindBox, sizeBox;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, loadButton { "Load..." }, savePresetButton { "Save Preset" },
        saveBankButton { "Save Bank" }, randomButton { "RANDOM" }, mutateButton { "MUTATE" };
    juce::Slider strengthSlider;
    juce::Label strengthLabel, randomLabel;
    int mutateKindIndex = -1;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelEditor)
};

} // namespace brvl_kestrel
