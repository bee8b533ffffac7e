#pragma once

// Stormhold's look: a palette of sixteen colours and one flag derived from the
// two user colours (metal for plates, panels and knob bodies, glow for
// displays, arcs and highlights), the look-and-feel every widget of the editor
// draws with, and the two drawing routines of the lit displays.
//
// Each look holds its own palette, so two editors of two processors with
// different colours never fight over one shared set (widgets read the palette
// of the look they are drawn with).
//
// Threads: message thread.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_stormhold::stui
{
// The design values were drawn for these two colours.
constexpr juce::uint32 referenceMetal = 0xffa4b5be;
constexpr juce::uint32 referenceGlow = 0xff3fe0f5;
constexpr juce::uint32 defaultMetal = 0xffb8bdc8;
constexpr juce::uint32 defaultGlow = 0xff3fe0f5;

// Moves a design colour's hue by the current colour's offset from the
// reference, pulls its saturation the same way, and (unless kept) scales its
// brightness by the current colour's brightness relative to the reference.
juce::Colour deriveColour (juce::Colour design, juce::Colour reference, juce::Colour current, bool keepBrightness);

struct Palette
{
    juce::Colour metalColour { defaultMetal }, glowColour { defaultGlow };
    juce::Colour backgroundTop, backgroundBottom, panelTop, panelBottom, well, edge, buttonText, buttonTextOn,
        labelText, panelText, accent, accentDeep, screenGlow, screen, screenText, screenShadow;
    bool darkTheme = false;

    // Every entry again from the two colours (each taken opaque).
    void recompute (juce::Colour metal, juce::Colour glow);

    // A design value tinted with the metal colour, its brightness scaled or kept; and with the glow colour.
    juce::Colour metalScaled (juce::uint32 design) const;
    juce::Colour metalKept (juce::uint32 design) const;
    juce::Colour glowScaled (juce::uint32 design) const;

    Palette() { recompute (metalColour, glowColour); }
};

class Look : public juce::LookAndFeel_V4
{
public:
    Look();

    Palette palette;

    // Takes the two colours into the palette and the palette into the colour table.
    void setThemeColours (juce::Colour metal, juce::Colour glow);
    void applyPaletteColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool highlighted,
                               bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getLabelFont (juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// The palette a component is drawn with: its look's, or the default one.
const Palette& paletteOf (juce::Component& component);

void drawScreenPanel (juce::Graphics& g, const Palette& palette, juce::Rectangle<float> area, float cornerSize);
void drawGlowText (juce::Graphics& g, const Palette& palette, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float fontHeight, bool bold);
} // namespace brvl_stormhold::stui
