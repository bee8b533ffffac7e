#pragma once

// The Starwell editor's blue look: colours, knobs with a value arc (from the
// middle for signed amounts), flat combo boxes and font sizes that follow the
// widget's height.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_starwell::starwell
{
class StarwellLookAndFeel : public juce::LookAndFeel_V4
{
public:
    StarwellLookAndFeel();

    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    juce::Font getLabelFont (juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                           float startAngle, float endAngle, juce::Slider& slider) override;

    // The knob's geometry in a cell, for drawing and for tests.
    struct KnobGeometry
    {
        float radius, lineWidth, arcRadius, centreX, centreY;
    };
    static KnobGeometry knobGeometry (int x, int y, int width, int height) noexcept;
    // The angles the value arc spans: from the start (or the middle for a
    // signed knob) to the value, smaller first.
    static juce::Range<float> valueArc (float startAngle, float endAngle, float sliderPos, bool bipolar) noexcept;
    static juce::Colour valueArcColour (bool isVolume, bool hot) noexcept;
};
} // namespace brvl_starwell::starwell
