#pragma once

// The controls and panels of the Wavelorn editor: one control per patch
// parameter (knob, choice box or On/Off button), a panel per section and a
// group panel that shows one of its sections at a time.
//
// Threads: message thread only.

#include "hosted/wavelorn/editor/WavelornSections.h"
#include "hosted/wavelorn/model/NoteLayerManager.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace brvl_wavelorn::wavelorn
{

class WavelornLookAndFeel : public juce::LookAndFeel_V4
{
public:
    WavelornLookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;
    // A label with the "caption" property is drawn as captionLayout places it.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos,
                           float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    // A "bipolar" slider property draws the value ring from the centre.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float pos, float start, float end,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};

// A control's caption: its text on one line where it fits (squashed as far
// as `minimumScale` allows), else on two, broken after a blank or a "/"
// where both halves fit; a text that fits neither way stays on one line.
juce::StringArray captionLines (const juce::String& text, const juce::Font& font, float width, float minimumScale);
// Where those lines go in `area`: each into its share of it, where it is
// fitted as its own line (two lines only where the area holds two).
std::vector<std::pair<juce::String, juce::Rectangle<int>>> captionLayout (const juce::String& text, const juce::Font& font,
                                                                          juce::Rectangle<int> area, float minimumScale);

// A framed panel; a title gets a header band in the accent colour.
void drawPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title, juce::Colour accent);

// Binds a choice box to a choice parameter by value: item id i + 1 is choice
// i, whatever number of items the box holds.
class ChoiceBoxAttachment : private juce::ComboBox::Listener
{
public:
    ChoiceBoxAttachment (juce::RangedAudioParameter& parameter, juce::ComboBox& box);
    ~ChoiceBoxAttachment() override;

private:
    void comboBoxChanged (juce::ComboBox*) override;
    void show (float plainValue);

    juce::ComboBox& box;
    [[maybe_unused]] juce::RangedAudioParameter& parameter;
    juce::ParameterAttachment attachment;
    bool updating = false;
};

class ParamControl : public juce::Component
{
public:
    ParamControl (juce::AudioProcessorValueTreeState& state, const PatchParameterDef& def, juce::Colour accent,
                  NoteLayerManager* layers);
    ~ParamControl() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The caption is the row's whole name, on the lines captionLines gives
    // at a width. A panel row that holds a two-line caption is
    // `extraCaptionHeight` taller, and every caption of it gets that room.
    int captionLinesAt (int width) const;
    void setCaptionRoom (int lines);
    static constexpr int extraCaptionHeight = 11;

    const PatchParameterDef& def;
    NoteLayerManager* const layers;
    const int paramIndex;
    const bool isGlobal;
    bool highlighted = false, locked = false;
    juce::String inactiveReason { "?" };

    juce::Label caption;
    std::unique_ptr<juce::Slider> knob;
    std::unique_ptr<juce::ComboBox> choice;
    std::unique_ptr<juce::TextButton> toggle;
    juce::Component* getWidget() const noexcept;

private:
    int captionRoom = 1;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachment;
    std::unique_ptr<ChoiceBoxAttachment> choiceAttachment;
};

// The arpeggiator's user pattern: 32 steps, each on or off with a velocity
// (height) and a length (width). A drag that began on an off step switches
// on every step it crosses; shift sets lengths. Steps are written as plain
// host edits, without change gestures.
class StepGrid : public juce::Component, public juce::SettableTooltipClient, private juce::Timer
{
public:
    StepGrid (juce::AudioProcessorValueTreeState& state, NoteLayerManager* layers);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    int stepAt (float x) const noexcept;
    int valueAt (float y) const noexcept;

private:
    void timerCallback() override { repaint(); }
    int read (const juce::String& id, int fallback) const;
    void write (const juce::String& id, int value);
    void edit (const juce::MouseEvent&);
    bool stillForNoteLock() const { return layers != nullptr && layers->isNoteLockOn(); }

    juce::AudioProcessorValueTreeState& state;
    NoteLayerManager* layers;
    bool paintOn = true;
};

// One section: its choice boxes two to a row, then its knobs and buttons in
// rows of `columns`, and for the arpeggiator the step grid. It keeps its
// controls in step with Note Lock: global parameters locked, edited ones
// outlined, those without effect in this patch dimmed with the reason.
class RegionPanel : public juce::Component, private juce::Timer, private juce::ChangeListener
{
public:
    RegionPanel (juce::AudioProcessorValueTreeState& state, const SectionDef& section, bool showHeader,
                 NoteLayerManager* layers);
    ~RegionPanel() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override { layout ({ 4, 4, getWidth() - 8, getHeight() - 8 }, true); }

    // Lays the controls out in `area` (with `apply` false only measures it)
    // and returns the height the panel wants.
    int layout (juce::Rectangle<int> area, bool apply);
    void refreshNoteLockState();

    static constexpr const char* lockedReason
        = "global - it always follows the whole patch, so it is locked while notes are selected";

    const juce::String key, name;
    const int columns;
    const juce::Colour accent;
    juce::AudioProcessorValueTreeState& state;
    std::vector<std::unique_ptr<ParamControl>> controls;
    std::unique_ptr<StepGrid> stepGrid; // the arpeggiator's section only
    int preferredHeight = 60;

private:
    void timerCallback() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshNoteLockState(); }

    const bool showHeader;
    NoteLayerManager* const manager;
};

// Several sections in one frame; a choice box shows one of them at a time.
class GroupPanel : public juce::Component
{
public:
    GroupPanel (juce::AudioProcessorValueTreeState& state, const juce::String& title,
                const std::vector<const SectionDef*>& sections, bool showSelector, NoteLayerManager* layers);

    void paint (juce::Graphics&) override;
    void resized() override;
    void showSection (int index);

    const juce::String title;
    const juce::Colour accent;
    const bool showSelector;
    juce::ComboBox selector;
    std::vector<std::unique_ptr<RegionPanel>> regions;
};

} // namespace brvl_wavelorn::wavelorn
