#pragma once

// Kestrel's look-and-feel: its two palettes (0 light green, 1 dark green),
// the colour ids the standard controls take from them, the glossy drawing of
// buttons, toggles, boxes, menus and sliders, and the pills, gloss bands,
// captions and panel images Kestrel's own widgets are drawn with.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_kestrel
{
namespace paint
{
// Literal values: the library's named colours live in another unit, whose
// statics may not be set up yet when these are.
inline const juce::Colour white { 0xFFFFFFFFu };
inline const juce::Colour black { 0xFF000000u };

// `c` with its alpha byte replaced.
inline juce::Colour alpha (juce::Colour c, int byte) { return c.withAlpha ((juce::uint8) juce::jlimit (0, 255, byte)); }
} // namespace paint

class KestrelLook : public juce::LookAndFeel_V4
{
public:
    KestrelLook();

    // The editor's look for a component inside the editor, otherwise one
    // shared instance (message thread).
    static KestrelLook& of (juce::Component& component);

    // Theme 1 for 1, theme 0 for anything else. Does not repaint.
    void setTheme (int newTheme);
    int getTheme() const noexcept { return theme; }

    // The preferred face only when the system has it: naming a face that is
    // missing makes every default font draw nothing.
    static bool adoptPreferredTypeface (juce::LookAndFeel& look);
    static juce::Font makeFont (float height, int styleFlags) { return { height, styleFlags }; }

    static void fillGlossyPill (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour base,
                                juce::Colour edge);
    static void drawGloss (juce::Graphics& g, juce::Rectangle<float> r, float corner, float alpha, float fraction);
    // A caption with its shadow one pixel lower, in the current font.
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                      juce::Justification justification) const;

    static juce::Image renderPanelLight (int w, int h, float corner, juce::Colour top, juce::Colour bottom,
                                         juce::Colour border);
    static juce::Image renderPanelDark (int w, int h, float corner, juce::Colour top, juce::Colour bottom, int seed);
    juce::Image renderPanel (int w, int h, int seed) const;

    juce::Font getTextButtonFont (juce::TextButton&, int) override { return makeFont (14.0f, juce::Font::bold); }
    juce::Font getComboBoxFont (juce::ComboBox&) override { return makeFont (13.5f, juce::Font::plain); }
    juce::Font getPopupMenuFont() override { return makeFont (14.0f, juce::Font::plain); }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position, float startAngle,
                           float endAngle, juce::Slider&) override;

    // The text area of a toggle: below its track, at most 16 high.
    static juce::Rectangle<float> toggleTextArea (int w, int h);

    juce::Colour background, panelTop, panelBottom, controlText, text, accent, accentDim, lcd, lcdText, pillTop,
        pillBottom, outline;

private:
    int theme = 0;
};
} // namespace brvl_kestrel
