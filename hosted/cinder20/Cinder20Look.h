#pragma once

// Cinder20's panel parts: the dark look, titled sections that lay their
// controls out in rows, knobs with their value text and choice menus. Knobs
// and menus are bound to the processor's parameters, so they follow host
// automation and program changes. Message thread.

#include "hosted/cinder20/Cinder20Params.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace brvl_cinder20
{
class Cinder20Processor;

namespace palette
{
constexpr juce::uint32 background = 0xff1d1f22, panel = 0xff2a2d31, dimText = 0xff9aa3ab, text = 0xffeceff1,
                       value = 0xff53c7d8, outline = 0xff3a3e44, accent = 0xffff8a3d;
constexpr juce::uint32 orange = 0xffff8a3d, yellow = 0xffe5d24c, cyan = 0xff53c7d8, magenta = 0xffd06bd8,
                       green = 0xff7fd36b;
} // namespace palette

// The parameters whose knobs grow from the middle.
bool isBipolarParameter (int index) noexcept;

class Cinder20Look : public juce::LookAndFeel_V4
{
public:
    Cinder20Look();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool over, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getPopupMenuFont() override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

class CnSection : public juce::Component
{
public:
    CnSection (const juce::String& title, juce::uint32 colour);

    void addItem (juce::Component& item, int row);
    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::String title;
    const juce::uint32 colour;

private:
    struct Item
    {
        juce::Component* component;
        int row;
    };
    std::vector<Item> items;
};

class CnKnob : public juce::Component
{
public:
    CnKnob (Cinder20Processor& processor, int parameterIndex, const juce::String& label);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider slider;
    const int parameterIndex;
    const juce::String label;

private:
    std::unique_ptr<juce::SliderParameterAttachment> attachment;
};

class CnChoice : public juce::Component
{
public:
    CnChoice (Cinder20Processor& processor, int parameterIndex, const juce::String& label);

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::ComboBox menu;
    const int parameterIndex;
    const juce::String label;

private:
    int steps = 0;
    std::unique_ptr<juce::ParameterAttachment> attachment;
};
} // namespace brvl_cinder20
