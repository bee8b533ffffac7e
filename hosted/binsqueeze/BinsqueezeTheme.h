#pragma once

// Binsqueeze's eleven theme colours, one dark and one light set. The
// processor holds the palette beside its light-mode flag, so a new editor
// opens in the theme last chosen.

#include <juce_graphics/juce_graphics.h>

namespace brvl_binsqueeze
{
struct ThemePalette
{
    juce::Colour backgroundColour, panelColour, gridColour, textColour, accentColour, inputColour, outputColour,
        sideChainColour, curveColour, downColour, upColour;

    static ThemePalette dark() noexcept
    {
        return { juce::Colour (0xFF141618), juce::Colour (0xFF1B1E21), juce::Colour (0xFF3A4046),
                 juce::Colour (0xFFC8D0D6), juce::Colour (0xFF55EEDD), juce::Colour (0xFF2F7F74),
                 juce::Colour (0xFF8FD6FF), juce::Colour (0xFFDD55BB), juce::Colour (0xFFFFCC33),
                 juce::Colour (0xFFFF6B5C), juce::Colour (0xFF7DFF8F) };
    }
    static ThemePalette light() noexcept
    {
        return { juce::Colour (0xFFFBFCFD), juce::Colour (0xFFECEFF2), juce::Colour (0xFFB4BCC4),
                 juce::Colour (0xFF1E2429), juce::Colour (0xFF2F86D6), juce::Colour (0xFF5F7D8C),
                 juce::Colour (0xFF2F86D6), juce::Colour (0xFFB03A95), juce::Colour (0xFFD08A00),
                 juce::Colour (0xFFD2402F), juce::Colour (0xFF1F9E46) };
    }
};
} // namespace brvl_binsqueeze
