// Thicketon's look: its knobs with and without glow, enabled and disabled,
// its buttons (whose own background colour plays no part), their texts, and
// labels and text boxes as the editor's children see them.

#include "GuiTestSupport.h"
#include "hosted/thicketon/VibrantLookAndFeel.h"

#include <cmath>
#include <set>

namespace thicketonlook
{
using brvl_thicketon::VibrantLookAndFeel;

// A 100 x 100 knob: bounds (10, 10, 80, 80), radius 40, line 8, arc radius
// 36 about (50, 50). The arc's top is at (50, 14); at mid travel the pointer
// covers (50, 26..46).
juce::Image drawKnob (VibrantLookAndFeel& look, bool glow, bool enabled, float position)
{
    look.glow = glow;
    juce::Slider slider;
    slider.setEnabled (enabled);
    juce::Image image (juce::Image::ARGB, 100, 100, true);
    juce::Graphics g (image);
    look.drawRotarySlider (g, 0, 0, 100, 100, position, -2.5f, 2.5f, slider);
    return image;
}

juce::Image drawButton (VibrantLookAndFeel& look, bool on, bool highlighted, juce::Colour background)
{
    juce::TextButton button ("GLOW");
    button.setSize (60, 30);
    button.setToggleState (on, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, 60, 30, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, background, highlighted, false);
    look.drawButtonText (g, button, highlighted, false);
    return image;
}

std::set<juce::uint32> opaqueColours (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() == 255)
                colours.insert (image.getPixelAt (x, y).getARGB());
    return colours;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

TEST (ThicketonLook, KnobsDrawTheirArcAndPointerByGlowAndEnabled)
{
    VibrantLookAndFeel look;
    // The value arc at full travel passes the top: lime with glow, a plain
    // green without, and a disabled knob shows only its dark track there.
    const auto glowing = drawKnob (look, true, true, 1.0f).getPixelAt (50, 14);
    const auto plain = drawKnob (look, false, true, 1.0f).getPixelAt (50, 14);
    const auto disabled = drawKnob (look, true, false, 1.0f).getPixelAt (50, 14);
    EXPECT_GT (glowing.getGreen(), 0xd0) << glowing.toDisplayString (true);
    EXPECT_LT (glowing.getRed(), 0x40);
    EXPECT_NEAR (plain.getGreen(), 0x91, 0x10) << plain.toDisplayString (true);
    EXPECT_EQ (disabled.getARGB(), VibrantLookAndFeel::knobRing) << "the track, no value arc";
    // The track reads on the editor's panels (their lightest, 0xff163e1e),
    // where the darker 0xff143a1c it was given is lost (1.05:1).
    auto luminance = [] (juce::Colour c) {
        auto channel = [] (juce::uint8 v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow ((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel (c.getRed()) + 0.7152 * channel (c.getGreen()) + 0.0722 * channel (c.getBlue());
    };
    const double ring = luminance (disabled), panel = luminance (juce::Colour (0xff163e1e));
    EXPECT_GE ((std::max (ring, panel) + 0.05) / (std::min (ring, panel) + 0.05), 1.5);

    // The pointer is drawn enabled or not: mint with glow, a muted green
    // over the body without.
    const auto mintPointer = drawKnob (look, true, false, 0.5f).getPixelAt (50, 36);
    EXPECT_EQ (mintPointer.getARGB(), 0xff98ff98u);
    const auto plainPointer = drawKnob (look, false, true, 0.5f).getPixelAt (50, 36);
    EXPECT_NEAR (plainPointer.getGreen(), 0x8d, 0x08) << plainPointer.toDisplayString (true);
    EXPECT_NEAR (plainPointer.getRed(), 0x4e, 0x08);

    // A knob of 20 pixels has no radius left: only the glow rings show.
    look.glow = true;
    juce::Slider slider;
    juce::Image tiny (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (tiny);
        look.drawRotarySlider (g, 0, 0, 20, 20, 0.5f, -2.5f, 2.5f, slider);
    }
    EXPECT_FALSE (tiny.getPixelAt (10, 4).isTransparent()) << "the outermost glow ring, 6 px out";
    EXPECT_TRUE (tiny.getPixelAt (1, 1).isTransparent());
    // Narrower than 20: the bounds still start 10 px in, at (10, 10), so the
    // outermost ring passes (16, 10), not a ring about the area's centre.
    juce::Image narrow (juce::Image::ARGB, 20, 20, true);
    {
        juce::Graphics g (narrow);
        look.drawRotarySlider (g, 0, 0, 14, 20, 0.5f, -2.5f, 2.5f, slider);
    }
    EXPECT_FALSE (narrow.getPixelAt (16, 10).isTransparent());
    EXPECT_TRUE (narrow.getPixelAt (0, 10).isTransparent()) << "9 px left of (10, 10): past every ring";
}

TEST (ThicketonLook, ButtonsIgnoreTheirOwnColourAndLightUpWhenOn)
{
    VibrantLookAndFeel look;
    // Off: the same drawing whatever colour the button holds.
    EXPECT_TRUE (sameImage (drawButton (look, false, false, juce::Colours::red),
                            drawButton (look, false, false, juce::Colours::blue)));
    EXPECT_TRUE (sameImage (drawButton (look, true, true, juce::Colours::red),
                            drawButton (look, true, true, juce::Colours::blue)));

    // Off: a dark green face at alpha 0.7 (0.9 under the mouse).
    const auto off = drawButton (look, false, false, juce::Colours::red).getPixelAt (4, 15);
    EXPECT_NEAR (off.getAlpha(), 178, 1);
    EXPECT_NEAR (drawButton (look, false, true, juce::Colours::red).getPixelAt (4, 15).getAlpha(), 229, 1);
    // On: opaque, from 0xff003c14 at the top to 0xff001e0c at the bottom.
    const auto on = drawButton (look, true, false, juce::Colours::red);
    EXPECT_EQ (on.getPixelAt (4, 15).getAlpha(), 255);
    EXPECT_EQ (on.getPixelAt (4, 15).getRed(), 0);
    EXPECT_GT (on.getPixelAt (4, 4).getGreen(), on.getPixelAt (4, 26).getGreen());

    // The text: lime when on, pale when on under the mouse, grey-green off.
    const std::pair<std::pair<bool, bool>, juce::uint32> texts[] = {
        { { true, false }, 0xff32ff32u }, { { true, true }, 0xffc8ffc8u }, { { false, false }, 0xff5a9b64u } };
    for (const auto& [state, colour] : texts)
        EXPECT_EQ (opaqueColours (drawButton (look, state.first, state.second, juce::Colours::red)).count (colour), 1u)
            << "on " << state.first << " highlighted " << state.second;
}

TEST (ThicketonLook, LabelsHaveNoOutlineAndFadeWhenDisabled)
{
    VibrantLookAndFeel look;
    juce::Label label ({}, "CANCEL");
    label.setSize (70, 20);
    label.setLookAndFeel (&look);
    label.setColour (juce::Label::outlineColourId, juce::Colours::red);
    label.setFont (juce::Font (16.0f, juce::Font::bold));
    const auto draw = [&] {
        juce::Image image (juce::Image::ARGB, 70, 20, true);
        juce::Graphics g (image);
        look.drawLabel (g, label);
        int strongest = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 70; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                EXPECT_FALSE (c.getRed() > 0xc0 && c.getGreen() < 0x40) << "no red outline at " << x << "," << y;
                strongest = std::max (strongest, (int) c.getAlpha());
            }
        return strongest;
    };
    EXPECT_EQ (draw(), 255) << "mint text at full strength";
    label.setEnabled (false);
    EXPECT_NEAR (draw(), 128, 2) << "half strength while disabled";
    label.setLookAndFeel (nullptr);

    juce::Slider slider;
    std::unique_ptr<juce::Label> box (look.createSliderTextBox (slider));
    EXPECT_EQ (box->getJustificationType(), juce::Justification::centred);
    EXPECT_EQ (box->findColour (juce::Label::textColourId).getARGB(), 0xff7fffd4u);
    EXPECT_TRUE (box->findColour (juce::Label::outlineColourId).isTransparent());
    EXPECT_FLOAT_EQ (box->getFont().getHeight(), 12.0f);
    EXPECT_TRUE (box->getFont().isBold());
}
} // namespace thicketonlook
