// The generator's look-and-feel, its labelled knob with a help tooltip and the
// titled glass panel every part of the editor sits on.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_fernhollow::fernui
{
// The help sentence for a knob label (exact, case-sensitive), or empty.
juce::String helpTextFor (const juce::String& label);

// The tooltip a knob with this label shows: the label, " — " and its help
// sentence, or the label alone when there is none.
juce::String tooltipForLabel (const juce::String& label);

// Each RGB channel c becomes 255 - (255 - c) * f; alpha unchanged.
juce::Colour lightened (juce::Colour c, float f);

extern const juce::uint32 classColours[3];

// The editor's colours are a half-lightness forest under white texts: on the
// bright mint the texts read under 3:1. The dimmer texts are white at this
// alpha (not 158), and a class's description its colour lightened by this
// factor (not by 0.57).
constexpr float backgroundLightness = 0.5f;
constexpr int dimTextAlpha = 190;
constexpr float descriptionLightening = 0.3f;

class FhLookAndFeel : public juce::LookAndFeel_V4
{
public:
    FhLookAndFeel();

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos,
                           float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float pos, float startAngle,
                           float endAngle, juce::Slider&) override;

    juce::Colour accent { 0xff2fd17a };
};

class FhKnob : public juce::Component, public juce::SettableTooltipClient
{
public:
    FhKnob();

    void setLabel (const juce::String& text);
    const juce::String& getLabel() const noexcept { return label; }
    // Switches between the horizontal bar and the rotary form.
    void setLinear (bool shouldBeLinear);
    bool isLinear() const noexcept { return linear; }

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Slider slider;

private:
    int labelWidth() const noexcept;

    juce::String label;
    bool linear = false;
};

class GlassPanel : public juce::Component
{
public:
    explicit GlassPanel (juce::String panelTitle);

    void setAccent (juce::Colour c);
    void paint (juce::Graphics&) override;

    const juce::String title;
    juce::Colour accent { 0xff2fd17a };
};
} // namespace brvl_fernhollow::fernui
