#pragma once

// The look-and-feel of Lumaro's editor as a whole: dark popup menus,
// bubbles and tooltips, and the plain JUCE widgets it shows (buttons, tick
// boxes, text editors, call-out boxes) drawn in the skin's colours. One
// shared object, made on first use and gone at shutdown. It is set on
// Lumaro's editor and on its popup menus only, never as JUCE's default, so
// the rest of the system keeps its own look.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_lumaro
{
class DefaultLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static DefaultLookAndFeel& instance();

    DefaultLookAndFeel();

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool enabled, bool over, bool down) override;
    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawPopupMenuBackground (juce::Graphics& g, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    int getMenuWindowFlags() override { return 0; }
    int getPopupMenuBorderSize() override { return 4; }
    juce::Font getSliderPopupFont (juce::Slider&) override;
    int getSliderPopupPlacement (juce::Slider& slider) override;
    void drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path,
                                   juce::Image&) override;
    void drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width, int height, bool vertical,
                        int thumbStart, int thumbSize, bool mouseOver, bool mouseDown) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
};

// Knobs drawn as the power curve they set (curve-shape controls).
class CurveLookAndFeel : public DefaultLookAndFeel
{
public:
    static CurveLookAndFeel& instance();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float start,
                           float end, juce::Slider& slider) override;
    void drawCurve (juce::Graphics& g, juce::Slider& slider, int x, int y, int width, int height, bool active,
                    bool bipolar);
    // (e^(p t) - 1) / (e^p - 1), the straight line for |p| < 0.01.
    static float powerScale (float t, float power);
};

// Sliders shown as their value text, and text-style toggles, labels, tick
// boxes and combo boxes.
class TextLookAndFeel : public DefaultLookAndFeel
{
public:
    static TextLookAndFeel& instance();

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position, float start,
                           float end, juce::Slider& slider) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool highlighted, bool down) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h, bool ticked,
                      bool enabled, bool over, bool down) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    void drawComboBox (juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox& box) override;
};

// A scroll bar whose thumb hugs its left edge.
class LeftAlignedScrollBar : public juce::ScrollBar
{
public:
    explicit LeftAlignedScrollBar (bool vertical) : juce::ScrollBar (vertical) {}
};
} // namespace brvl_lumaro
