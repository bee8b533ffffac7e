#pragma once

// A control's part (a knob's dot, a list's arrow, a check box's outline)
// reads when it stands at 3:1 against what it is drawn on: a colour that does
// is kept, one that does not takes the nearest lightness of its own hue that
// does. A text reads likewise, at 4.5:1.
//
// Threads: any; pure functions.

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

// `colour` where, laid on the opaque `ground`, it reads at `ratio`; else the
// nearest colour that does. A see-through colour is first made stronger,
// as far as it must and `mayRaiseAlpha` lets it (a look that draws it at an
// alpha of its own does not); then its hue takes the lightness, away from the
// ground's, just far enough to read: lighter than the ground where white
// reaches the ratio there, darker where black does. As far as it goes where
// nothing reads.
inline juce::Colour readableOn (juce::Colour colour, juce::Colour ground, float ratio = 3.0f, bool mayRaiseAlpha = true)
{
    ground = ground.withAlpha (1.0f);
    auto reads = [&] (juce::Colour c) { return contrastRatio (ground.overlaidWith (c), ground) >= ratio; };
    if (reads (colour))
        return colour;
    for (; mayRaiseAlpha && colour.getAlpha() < 255;)
    {
        colour = colour.withAlpha (juce::jmin (1.0f, colour.getFloatAlpha() + 0.05f));
        if (reads (colour))
            return colour;
    }
    auto whiteReads = reads (juce::Colours::white.withAlpha (colour.getAlpha()));
    auto blackReads = reads (juce::Colours::black.withAlpha (colour.getAlpha()));
    const bool isLighter = relativeLuminance (colour) > relativeLuminance (ground);
    const bool lighter = isLighter ? whiteReads || ! blackReads : ! blackReads && whiteReads;
    auto c = colour;
    for (float l = colour.getLightness(); ! reads (c) && (lighter ? l < 1.0f : l > 0.0f);)
    {
        l = juce::jlimit (0.0f, 1.0f, l + (lighter ? 0.01f : -0.01f));
        // JUCE 7.0.5's withLightness drops the alpha.
        c = colour.withLightness (l).withAlpha (colour.getAlpha());
    }
    return c;
}
// A text's colour where its letters read on `ground`: letters are strokes a
// pixel or so wide that cover their pixels only in part and show fainter
// than a fill of their colour, and take 4.5:1 of it.
inline juce::Colour readableTextOn (juce::Colour colour, juce::Colour ground, bool mayRaiseAlpha = true)
{
    return readableOn (colour, ground, 4.5f, mayRaiseAlpha);
}
} // namespace brimvale
