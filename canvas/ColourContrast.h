#pragma once

// Colour measures the browser, its header and the cards use to keep text
// readable on the user's own palette.

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace brimvale
{
// WCAG relative luminance of the colour's RGB (alpha ignored).
inline float relativeLuminance (juce::Colour c)
{
    auto linear = [] (juce::uint8 byte) {
        const float v = byte / 255.0f;
        return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * linear (c.getRed()) + 0.7152f * linear (c.getGreen()) + 0.0722f * linear (c.getBlue());
}

inline float contrastRatio (juce::Colour a, juce::Colour b)
{
    const float la = relativeLuminance (a), lb = relativeLuminance (b);
    return (juce::jmax (la, lb) + 0.05f) / (juce::jmin (la, lb) + 0.05f);
}

// sqrt (0.241 R^2 + 0.691 G^2 + 0.068 B^2), channels 0..1.
inline float perceivedBrightness (juce::Colour c)
{
    const float r = c.getFloatRed(), g = c.getFloatGreen(), b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

// Each channel moved toward white: 255 - (255 - c) / divisor (alpha kept).
inline juce::Colour lightenedToward (juce::Colour c, float divisor)
{
    auto ch = [divisor] (juce::uint8 v) { return (juce::uint8) juce::roundToInt (255.0f - (255.0f - v) / divisor); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

// Each channel times the factor (alpha kept).
inline juce::Colour scaledChannels (juce::Colour c, float factor)
{
    auto ch = [factor] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt (v * factor)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}
} // namespace brimvale
