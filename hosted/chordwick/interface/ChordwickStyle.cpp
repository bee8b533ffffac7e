#include "hosted/chordwick/interface/ChordwickStyle.h"

namespace brvl_chordwick
{
using juce::Colour;

void styleSlider (juce::Slider& s, juce::uint32 accent)
{
    s.setSliderStyle (juce::Slider::LinearHorizontal);
    s.setTextBoxStyle (juce::Slider::TextBoxRight, false, 52, 20);
    s.setColour (juce::Slider::backgroundColourId, Colour (palette::band));
    s.setColour (juce::Slider::trackColourId, Colour (accent).withAlpha ((juce::uint8) 0x8C));
    s.setColour (juce::Slider::thumbColourId, Colour (accent));
    s.setColour (juce::Slider::textBoxTextColourId, Colour (palette::text));
    s.setColour (juce::Slider::textBoxBackgroundColourId, Colour (palette::band));
    s.setColour (juce::Slider::textBoxOutlineColourId, Colour (palette::separator));
}

void styleToggle (juce::ToggleButton& t, juce::uint32 accent)
{
    t.setColour (juce::ToggleButton::tickColourId, Colour (accent));
    t.setColour (juce::ToggleButton::tickDisabledColourId, Colour (palette::dim));
}

void styleComboBox (juce::ComboBox& b, juce::uint32 arrow)
{
    b.setColour (juce::ComboBox::backgroundColourId, Colour (palette::band));
    b.setColour (juce::ComboBox::textColourId, Colour (palette::text));
    b.setColour (juce::ComboBox::outlineColourId, Colour (palette::separator));
    b.setColour (juce::ComboBox::arrowColourId, Colour (arrow));
}

void styleCaption (juce::Label& l, const juce::String& words, juce::uint32 colour, bool bold, juce::Justification j)
{
    l.setText (words, juce::dontSendNotification);
    l.setFont (juce::Font (12.0f, bold ? juce::Font::bold : juce::Font::plain));
    l.setColour (juce::Label::textColourId, Colour (colour));
    l.setJustificationType (j);
}
} // namespace brvl_chordwick
