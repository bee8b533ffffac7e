#pragma once

// Kestrel's own editor: one fixed layout of 1390 x 1062 on a canvas that is
// scaled as a whole, a header with the preset list, file actions, random and
// mutate, and twelve sections of controls bound to the processor's
// parameters.

#include "hosted/kestrel/editor/KestrelLook.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <set>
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

    KestrelLook& getLook() noexcept { return look; }
    juce::ComboBox& getSizeBox() noexcept { return sizeBox; }
    juce::ComboBox& getPresetBox() noexcept { return presetBox; }
    juce::ComboBox& getKindBox() noexcept { return kindBox; }
    juce::Component& getCanvas() noexcept { return canvas; }
    int getNumControls() const noexcept { return (int) controls.size(); }

    // The file actions; their dialogs and menus end harmlessly when the
    // editor is gone before they answer.
    void showLoadDialog();
    void showSaveMenu (bool wholeBank);
    void saveTo (const juce::File& file, bool wholeBank, bool vst2);
    void loadFrom (const juce::File& file);

private:
    void addControl (const juce::String& section, std::unique_ptr<juce::Component> control);
    void addKnob (const juce::String& section, int index, const juce::String& label);
    void addChoice (const juce::String& section, int index, const juce::String& label, const juce::StringArray& options,
                    int steps);
    void addSwitch (const juce::String& section, int index, const juce::String& label);
    void layoutControls();
    void placeSection (const juce::String& title, juce::Rectangle<int> r, int columns);
    void stepProgram (int delta);

    KestrelProcessor& kestrel;
    KestrelLook look;
    juce::Component canvas;
    std::vector<std::unique_ptr<juce::GroupComponent>> sections;
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::map<juce::String, std::vector<juce::Component*>> controlsBySection;
    juce::ComboBox presetBox, kindBox, sizeBox;
    juce::TextButton prevButton { "<" }, nextButton { ">" }, loadButton { "Load..." }, savePresetButton { "Save Preset" },
        saveBankButton { "Save Bank" }, randomButton { "RANDOM" }, mutateButton { "MUTATE" }, themeButton { "KESTREL" };
    juce::Slider strengthSlider;
    juce::Label strengthLabel, randomLabel;
    int mutateKindIndex = -1;
    std::unique_ptr<juce::FileChooser> chooser;
    juce::TooltipWindow tooltips { this, 600 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestrelEditor)
};

// The parameter value a choice of `numOptions` entries over `steps` steps
// stores for entry `index`, and the entry a stored value selects.
float choiceValueForIndex (int index, int numOptions, int steps);
int choiceIndexForValue (float value, int numOptions, int steps);
} // namespace brvl_kestrel
