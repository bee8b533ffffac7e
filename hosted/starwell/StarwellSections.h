#pragma once

// The cards of the Starwell editor: eight sections that hold every parameter
// as a knob or a choice box (grouped under headings, some with a column
// chooser), and the keyboard card. Message thread.

#include "hosted/starwell/StarwellParameters.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>
#include <memory>
#include <vector>

namespace brvl_starwell::starwell
{
// The knob's caption: the display name without its section's prefix and with
// the long words shortened.
juce::String shortParamLabel (const juce::String& displayName);
// "<name>  (<min> to <max>)", "-64 to +63" for a signed row.
juce::String paramTooltip (const StarwellParamDef& row);

// One parameter's cell: a rotary knob or, for a choice, a box.
class ParamControl : public juce::Component
{
public:
    ParamControl (juce::AudioProcessorValueTreeState& apvts, const StarwellParamDef& row);
    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getLabel() const noexcept { return label; }
    juce::Slider* getSlider() const noexcept { return slider.get(); }
    juce::ComboBox* getBox() const noexcept { return box.get(); }

private:
    juce::String label;
    std::unique_ptr<juce::Slider> slider;
    std::unique_ptr<juce::ComboBox> box;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> boxAttachment;
};

// The rounded card with its tinted title band.
void paintStarwellCard (juce::Graphics& g, juce::Rectangle<int> size, juce::Colour accent, const juce::String& title,
                        int titleRightInset);

class Section : public juce::Component
{
public:
    Section (juce::String title, juce::Colour accent, const juce::StringArray& columnNames);

    void addControl (juce::AudioProcessorValueTreeState& apvts, const StarwellParamDef& row, int column,
                     const juce::String& groupName);
    // Places every cell and sets the preferred size (528 x the tallest column + 48).
    void layoutSection();
    void selectColumn (int index);

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String& getTitle() const noexcept { return title; }
    int getCurrentColumn() const noexcept { return currentColumn; }
    int getPreferredHeight() const noexcept { return preferredHeight; }
    int getNumControls() const noexcept { return (int) cells.size(); }
    ParamControl& getControl (int i) const noexcept { return *cells[(size_t) i].control; }
    const juce::StringArray& getGroupNames() const noexcept { return groupNames; }
    juce::ComboBox* getColumnChooser() const noexcept { return chooser.get(); }
    // The headings shown in a column, top to bottom, and its separator count.
    juce::StringArray headingsOf (int column) const;
    int separatorsOf (int column) const;

private:
    struct Cell
    {
        std::unique_ptr<ParamControl> control;
        int column = 0, group = 0, x = 0, y = 0;
    };
    struct Mark
    {
        int column, group, y;
    };

    juce::String title;
    juce::Colour accent;
    std::vector<Cell> cells;
    juce::StringArray groupNames;
    std::unique_ptr<juce::ComboBox> chooser;
    int currentColumn = 0, preferredHeight = 100;
    std::vector<Mark> separators, headings;
};

class KeyboardCard : public juce::Component
{
public:
    KeyboardCard (juce::String title, juce::MidiKeyboardState& state, juce::Colour accent);
    void paint (juce::Graphics& g) override;
    void resized() override;
    juce::MidiKeyboardComponent& getKeyboard() noexcept { return keyboard; }

private:
    juce::String title;
    juce::Colour accent;
    juce::MidiKeyboardComponent keyboard;
};

// The eight sections with every parameter of the table distributed over them.
std::vector<std::unique_ptr<Section>> buildStarwellSections (juce::AudioProcessorValueTreeState& apvts);
} // namespace brvl_starwell::starwell
