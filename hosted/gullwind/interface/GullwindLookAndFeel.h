#pragma once

// The look shared by every Gullwind component: dark translucent teal plates
// with thin cyan outlines and glowing near-white text on the cyan screens,
// and (component property "frame" = true) a light framed style with dark ink
// for the metal header. Property "small" = true picks the smaller caption of
// unframed text buttons.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_gullwind::gwndui
{
juce::Font monoFont (float height, bool bold);

// Draws `text` in g's current font with a four-way halo; `glow` scales the
// halo and the text's own opacity (0 draws nothing visible).
void drawGlowText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                   juce::Justification justification, juce::Colour colour, float glow);

class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    LookAndFeel();

    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted,
                               bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::Font getPopupMenuFont() override;
};

bool isFramed (const juce::Component& c);
} // namespace brvl_gullwind::gwndui
