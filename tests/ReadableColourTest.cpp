// A control's part keeps its colour where it reads at 3:1 on its ground, and
// otherwise takes the nearest colour that does: stronger where it is
// see-through, else its own hue lighter or darker, away from the ground.

#include "engine/ReadableColour.h"

#include <gtest/gtest.h>

namespace
{
// Lays the part over its ground before measuring. A see-through part is seen as this mixture, so
// its own colour alone would give the wrong ratio.
float readsAt (juce::Colour c, juce::Colour ground)
{
    return brimvale::contrastRatio (ground.overlaidWith (c), ground);
}
} // namespace

TEST (ReadableColour, APartTakesTheNearestColourThatReadsOnItsGround)
{
    struct Case
    {
        const char* what;
        juce::uint32 colour, ground;
        // False where the see-through look is deliberate: the colour must then change its
        // lightness and keep its alpha.
        bool mayRaiseAlpha;
        enum
        {
            kept,
            stronger,
            darker,
            lighter
        } change;
    };
    // The alphas in hex are 0x4c for about 0.3, 0xe5 for about 0.9 and 0x66 for 0.4.
    const Case cases[] = {
        { "white on black reads", 0xffffffff, 0xff000000, true, Case::kept },
        { "a blue dot on nearly its own blue card", 0xff42a2c8, 0xff4fb3d9, true, Case::darker },
        { "a blue thumb on a dark teal", 0xff42a2c8, 0xff008c8c, true, Case::lighter },
        { "white at 0.3 on a dark green", 0x4cffffff, 0xff105b2b, true, Case::stronger },
        { "white at 0.9, drawn so by its look, on yellow", 0xe5ffffff, 0xffffff00, false, Case::darker },
        { "black at 0.4, drawn so by its look, on a dark field", 0x66000000, 0xff211d18, false, Case::lighter },
    };
    for (const auto& c : cases)
    {
        const juce::Colour colour (c.colour), ground (c.ground);
        const auto shown = brimvale::readableOn (colour, ground, 3.0f, c.mayRaiseAlpha);
        EXPECT_GE (readsAt (shown, ground), 3.0f) << c.what;
        switch (c.change)
        {
            case Case::kept: EXPECT_EQ (shown, colour) << c.what; break;
            case Case::stronger:
                EXPECT_GT (shown.getAlpha(), colour.getAlpha()) << c.what;
                // Both are compared at full alpha, so nothing but the alpha may have changed.
                EXPECT_EQ (shown.withAlpha ((juce::uint8) 255), colour.withAlpha ((juce::uint8) 255)) << c.what;
                break;
            case Case::darker:
            case Case::lighter:
                EXPECT_EQ (shown.getAlpha(), colour.getAlpha()) << c.what << ": its alpha is kept";
                // One comparison serves both cases: it has to be true for darker and false for
                // lighter.
                EXPECT_EQ (shown.getLightness() < colour.getLightness(), c.change == Case::darker) << c.what;
                // White, black and greys have no meaningful hue, so only clearly coloured parts
                // are held to theirs.
                if (colour.getSaturation() > 0.1f)
                    EXPECT_NEAR (shown.getHue(), colour.getHue(), 0.02f) << c.what << ": its hue is kept";
                break;
        }
    }
}
