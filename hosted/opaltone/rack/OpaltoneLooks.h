#pragma once

// Opaltone's hardware look, dark brown, amber and cream: the palette, the
// large knob every rack and panel shares, the three looks of its editor
// (the default, compact knobs with their value inside, the header strip's
// bars, pills and boxes), the component properties that steer them, and the
// green readout screens.
//
// Threads: message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_opaltone::opltui
{
namespace palette
{
constexpr juce::uint32 panel = 0xff2f2a22, body = 0xff3a342a, nearBlack = 0xff100d0a, cream = 0xffe8dcc8,
                       amber = 0xffe0912f, darkAmber = 0xff7a5320, dim = 0xff9a8f7c, field = 0xff211d18,
                       focusBody = 0xff4a453e, mint = 0xff7dffae, screenCentre = 0xff23583a, screenEdge = 0xff1a462d;
}

// Component properties: a label's own font kept; a header slider's caption;
// a bar or arc from the middle of the range; a compact knob's text lit at 0.
const juce::Identifier& keepFontProperty();
const juce::Identifier& captionProperty();
const juce::Identifier& bipolarProperty();
const juce::Identifier& litAtZeroProperty();

// A fraction as the alpha byte the system uses: 0 at or below 0, 255 at or
// above 1, else the nearest of fraction x 255.
juce::uint8 alphaByte (float fraction) noexcept;

// The width of `text` laid out on one line in `font` (0 for empty text).
float measureTextWidth (const juce::Font& font, const juce::String& text);
// The widths the editor's header lays a bar slider and a captioned knob out with.
int headerBarPreferredWidth (juce::Slider& slider, const juce::String& caption);
int headerKnobPreferredWidth (juce::Slider& slider, int rowHeight);

// The large knob: a ring, an amber value arc and a cream pointer, with 6 px
// at the sides and 14 px above and below left for caption and value.
class RackKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float pos, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// Opaltone's editor's default look: JUCE's stock widgets in the palette.
class DXLookAndFeel : public RackKnobLookAndFeel
{
public:
    DXLookAndFeel();
    juce::Font getLabelFont (juce::Label&) override;
};

// Small knobs with their value inside, and a smaller button font.
class CompactLookAndFeel : public DXLookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float pos, float startAngle,
                           float endAngle, juce::Slider&) override;
};

// The header strip: bar sliders with caption and value, captioned pill
// knobs, compact buttons and combo boxes with an amber chevron.
class HeaderLookAndFeel : public CompactLookAndFeel
{
public:
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    juce::Font getPopupMenuFont() override { return juce::Font (13.0f); }
    void drawComboBox (juce::Graphics&, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override { return juce::Font (11.0f, juce::Font::bold); }
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minPos,
                           float maxPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float pos, float startAngle,
                           float endAngle, juce::Slider&) override;
    // A captioned knob's dial is the square at the right end of its bounds;
    // the caption takes the rest.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};

// The radial green fill of every readout screen.
void fillScreenGradient (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);
// The inset green screen of every display; returns the area under its caption.
juce::Rectangle<float> drawScopeScreen (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& caption);
void drawScopeReadout (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text);
} // namespace brvl_opaltone::opltui
