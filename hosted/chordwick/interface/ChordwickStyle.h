#pragma once

// The look every control of Chordwick's editor shares.

#include <juce_gui_basics/juce_gui_basics.h>

namespace brvl_chordwick
{
namespace palette
{
// The dim text is a shade lighter than 0xFF565F89, hue kept: at that
// lightness it reads under 3:1 on the bands and buttons.
constexpr juce::uint32 background = 0xFF1A1B26, band = 0xFF24283A, separator = 0xFF414868, dim = 0xFF6972A1,
                       text = 0xFFC0CAF5, manual = 0xFF7AA2F7, scale = 0xFF9ECE6A, custom = 0xFFBB9AF7,
                       animation = 0xFF73DACA, preview = 0xFFFF9E64, record = 0xFFF7768E;
}

void styleSlider (juce::Slider&, juce::uint32 accent);
void styleToggle (juce::ToggleButton&, juce::uint32 accent);
void styleComboBox (juce::ComboBox&, juce::uint32 arrow = palette::manual);
// A caption: its text, a 12-point font, its colour and placement.
void styleCaption (juce::Label&, const juce::String& words, juce::uint32 colour, bool bold = true,
                   juce::Justification = juce::Justification::centredRight);
} // namespace brvl_chordwick
