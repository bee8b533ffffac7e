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
};
} // namespace brvl_lumaro
