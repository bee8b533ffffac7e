#pragma once

// Kestrel's look-and-feel: its two palettes (0 light green, 1 dark green) and
// the colour ids the editor's standard controls draw with.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_kestrel
{
class KestrelLook : public juce::LookAndFeel_V4
{
public:
    KestrelLook();

    // Theme 1 for 1, theme 0 for anything else. Does not repaint.
    void setTheme (int newTheme);
    int getTheme() const noexcept { return theme; }

    // The preferred face only when the system has it: naming a face that is
    // missing makes every default font draw nothing.
    static bool adoptPreferredTypeface (juce::LookAndFeel& look);

    juce::Font getTextButtonFont (juce::TextButton&, int) override { return { 14.0f, juce::Font::bold }; }
    juce::Font getComboBoxFont (juce::ComboBox&) override { return { 13.5f }; }
    juce::Font getPopupMenuFont() override { return { 14.0f }; }

    juce::Colour background, panelTop, panelBottom, controlText, text, accent, accentDim, lcd, lcdText, pillTop,
        pillBottom, outline;

private:
    int theme = 0;
};
} // namespace brvl_kestrel
