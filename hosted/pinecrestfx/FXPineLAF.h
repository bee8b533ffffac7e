#pragma once

// The look of PinecrestFX's editor: shaded knob bodies with an outer value
// arc, pill switches with a lamp, light-grey boxes with dark-blue menus.
// The editor owns one and sets it on itself, so every child draws through
// it. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_pinecrestfx
{
// The editor's palette, shared by its own painting and its look.
namespace fxpalette
{
inline const juce::Colour accent { 0xff3ab0ffu };
inline const juce::Colour accentDeep { 0xff1a70ccu };
inline const juce::Colour accentLight { 0xffaaeaffu };
inline const juce::Colour envGreen { 0xff4ddba2u };
inline const juce::Colour dimText { 0xff8daabbu };
inline const juce::Colour white { 0xffffffffu };
inline const juce::Colour accentGlow { 0x443ab0ffu };
inline const juce::Colour greenGlow { 0x334ddba2u };
} // namespace fxpalette

// The default sans-serif face at `height`.
juce::Font fxFont (float height, bool bold = false);

class FXPineLAF : public juce::LookAndFeel_V4
{
public:
    FXPineLAF();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    // The bottom 13 pixels of the area stay free for the knob's caption.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
};
} // namespace brvl_pinecrestfx
