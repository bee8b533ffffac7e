#include "hosted/kestrel/editor/KestrelLook.h"

namespace brvl_kestrel
{
KestrelLook::KestrelLook()
{
    adoptPreferredTypeface (*this);
    setTheme (0);
}

bool KestrelLook::adoptPreferredTypeface (juce::LookAndFeel& look)
{
    static const bool available = juce::Font::findAllTypefaceNames().contains ("Segoe UI");
    if (available)
        look.setDefaultSansSerifTypefaceName ("Segoe UI");
    return available;
}

void KestrelLook::setTheme (int newTheme)
{
    theme = newTheme == 1 ? 1 : 0;
    const bool dark = theme == 1;
    auto pick = [dark] (juce::uint32 d, juce::uint32 l) { return juce::Colour (dark ? d : l); };
    background = pick (0xFF236F3E, 0xFF2E9E4A);
    panelTop = pick (0xFF62C27D, 0xFFF2FFF6);
    panelBottom = pick (0xFF2B8048, 0xFFC6EFD4);
    controlText = pick (0xFFF3FFF2, 0xFF0F4D2B);
    text = pick (0xFFE6FBE6, 0xFF1D5E3A);
    accent = pick (0xFFBDF07E, 0xFF3FD45F);
    accentDim = pick (0xFF35603A, 0xFFA9D8B8);
    lcd = pick (0xFF0A2213, 0xFFF7FFFA);
    lcdText = pick (0xFFC6F5A4, 0xFF0F4D2B);
    pillTop = pick (0xFFDCF5A8, 0xFF9DF27A);
    pillBottom = pick (0xFF6F9F42, 0xFF17923F);
    outline = pick (0xFF10301C, 0xFF6FBF8A);
    const auto menu = pick (0xFF0A2213, 0xFFF6FFF9);

    setColour (juce::ComboBox::backgroundColourId, lcd);
    setColour (juce::ComboBox::textColourId, dark ? lcdText : controlText);
    setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
    setColour (juce::ComboBox::arrowColourId, dark ? accent : juce::Colours::white);
    setColour (juce::PopupMenu::backgroundColourId, menu);
    setColour (juce::PopupMenu::textColourId, controlText);
    setColour (juce::PopupMenu::headerTextColourId, dark ? accent : juce::Colour (0xFF1C8A45));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, dark ? juce::Colour (0xFF3A9A58) : accent);
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colours::white);
    setColour (juce::TextButton::buttonColourId, panelBottom);
    setColour (juce::TextButton::textColourOffId, controlText);
    setColour (juce::TextButton::textColourOnId, controlText);
    setColour (juce::Label::textColourId, controlText);
    setColour (juce::ToggleButton::textColourId, controlText);
    setColour (juce::TooltipWindow::backgroundColourId, menu);
    setColour (juce::TooltipWindow::textColourId, dark ? lcdText : controlText);
    setColour (juce::TooltipWindow::outlineColourId, dark ? panelTop : outline);
    setColour (juce::Slider::rotarySliderFillColourId, accent);
    setColour (juce::Slider::rotarySliderOutlineColourId, accentDim);
    setColour (juce::Slider::thumbColourId, pillTop);
    setColour (juce::GroupComponent::textColourId, text);
    setColour (juce::GroupComponent::outlineColourId, outline);
}
} // namespace brvl_kestrel
