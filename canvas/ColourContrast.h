#pragma once

// Colour measures the browser, its header and the cards use to keep text
// readable on the user's own palette (the contrast itself is the engine's).

#include "engine/ReadableColour.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>

namespace brimvale
{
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
