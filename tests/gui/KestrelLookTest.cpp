// Kestrel's look: its themes, the seeded panel and backdrop images, and the
// knob drawing read back from the pixels it leaves.

#include "GuiTestSupport.h"
#include "hosted/kestrel/KestrelProcessor.h"
#include "hosted/kestrel/editor/KestrelEditor.h"
#include "hosted/kestrel/editor/KestrelLook.h"
#include "hosted/kestrel/editor/KestrelWidgets.h"

#include <cmath>

using brvl_kestrel::Canvas;
using brvl_kestrel::KestrelLook;

namespace
{
// Equal pictures give equal lossless encodings.
juce::MemoryBlock encoded (const juce::Image& image)
{
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

bool sameImage (const juce::Image& a, const juce::Image& b) { return encoded (a) == encoded (b); }

// A knob of 86 x 63 drawn on plain grey, as the editor's cells draw it.
juce::Image knobImage (KestrelLook& look, float position, bool bipolar)
{
    juce::Slider slider;
    slider.getProperties().set ("bipolar", bipolar);
    juce::Image image (juce::Image::ARGB, 86, 63, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFF808080));
    const float pi = juce::MathConstants<float>::pi;
    look.drawRotarySlider (g, 0, 0, 86, 63, position, 1.25f * pi, 2.75f * pi, slider);
    return image;
}

// The pixel under the centre of the i-th of the 25 dots of a theme-1 knob.
juce::Colour dotPixel (const juce::Image& image, int i)
{
    const float pi = juce::MathConstants<float>::pi;
    const float t = 1.25f * pi + 1.5f * pi * (float) i / 24.0f, r = 63.0f * 0.5f - 3.0f;
    return image.getPixelAt (juce::roundToInt (43.0f + r * std::sin (t) - 0.5f), juce::roundToInt (31.5f - r * std::cos (t) - 0.5f));
}

std::vector<int> litDots (const juce::Image& image, const KestrelLook& look)
{
    std::vector<int> lit;
    for (int i = 0; i <= 24; ++i)
    {
        const auto c = dotPixel (image, i);
        // Lit dots are the bright accent; unlit ones darken the grey.
        if (c.getGreen() > 200 && std::abs ((int) c.getGreen() - (int) look.accent.getGreen()) < 40)
            lit.push_back (i);
    }
    return lit;
}
} // namespace

TEST (KestrelLook, ThemeOneOnlyForOne)
{
    KestrelLook look;
    EXPECT_EQ (look.getTheme(), 0);
    for (const auto& [asked, theme, background] : { std::tuple { 1, 1, 0xFF236F3Eu }, { 2, 0, 0xFF2E9E4Au },
                                                    { -1, 0, 0xFF2E9E4Au }, { 0, 0, 0xFF2E9E4Au } })
    {
        look.setTheme (asked);
        EXPECT_EQ (look.getTheme(), theme) << asked;
        EXPECT_EQ (look.background.getARGB(), background) << asked;
        EXPECT_EQ (look.findColour (juce::ComboBox::backgroundColourId), look.lcd) << asked;
    }
}

TEST (KestrelLook, PanelsAndBackdropsRepeatForTheirSeed)
{
    const juce::Colour top (0xFF62C27D), bottom (0xFF2B8048);
    const auto a = KestrelLook::renderPanelDark (120, 60, 10.0f, top, bottom, 42);
    EXPECT_TRUE (sameImage (a, KestrelLook::renderPanelDark (120, 60, 10.0f, top, bottom, 42)));
    EXPECT_FALSE (sameImage (a, KestrelLook::renderPanelDark (120, 60, 10.0f, top, bottom, 43))) << "the texture follows the seed";

    const auto empty = KestrelLook::renderPanelDark (0, 0, 10.0f, top, bottom, 1);
    EXPECT_EQ (empty.getWidth(), 1);
    EXPECT_EQ (empty.getHeight(), 1);
    EXPECT_EQ (KestrelLook::renderPanelLight (-5, 0, 18.0f, top, bottom, bottom).getWidth(), 1);

    EXPECT_TRUE (sameImage (Canvas::renderLightBackground (300, 200), Canvas::renderLightBackground (300, 200)));
    EXPECT_TRUE (sameImage (Canvas::renderDarkBackground (300, 200, top), Canvas::renderDarkBackground (300, 200, top)));

    // A light panel is opaque inside its rounded body and clear at its corner.
    const auto light = KestrelLook::renderPanelLight (200, 120, 18.0f, juce::Colour (0xFFF2FFF6), juce::Colour (0xFFC6EFD4),
                                                      juce::Colour (0xFF6FBF8A));
    EXPECT_GT (light.getPixelAt (100, 60).getAlpha(), 200);
    EXPECT_EQ (light.getPixelAt (0, 119).getAlpha(), 0);
}

TEST (KestrelLook, DarkKnobLightsTheDotsBetweenZeroAndValue)
{
    KestrelLook look;
    look.setTheme (1);
    // position, bipolar, lit dots
    struct Case
    {
        float position;
        bool bipolar;
        std::vector<int> lit;
    };
    for (const auto& c : { Case { 0.0f, false, { 0 } }, Case { 0.5f, true, { 12 } }, Case { 1.0f, false, {} },
                           Case { 0.25f, true, { 6, 7, 8, 9, 10, 11, 12 } } })
    {
        auto expected = c.lit;
        if (c.position == 1.0f)
            for (int i = 0; i <= 24; ++i)
                expected.push_back (i);
        EXPECT_EQ (litDots (knobImage (look, c.position, c.bipolar), look), expected) << c.position << " " << c.bipolar;
    }
}

TEST (KestrelLook, LightKnobDrawsAValueArcOnlyAwayFromZero)
{
    KestrelLook look;
    // The top of the arc, the middle of the range: white track at zero, the
    // blue-green value arc once the knob is turned past it.
    const auto atTop = [] (const juce::Image& image) { return image.getPixelAt (43, juce::roundToInt (31.5f - (31.5f - 5.0f))); };
    const auto zero = atTop (knobImage (look, 0.0f, false));
    const auto full = atTop (knobImage (look, 1.0f, false));
    const auto centred = atTop (knobImage (look, 0.5f, true));
    EXPECT_GT (zero.getRed(), 200) << "the bare track is white";
    EXPECT_LT (full.getRed(), 150) << "the value arc covers the track";
    EXPECT_GT (full.getGreen(), full.getRed());
    EXPECT_GT (centred.getRed(), 200) << "a centred bipolar knob draws no arc";
}

TEST (KestrelLook, WidgetsFindTheEditorsLookElseASharedOne)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_kestrel::KestrelProcessor processor;
    brvl_kestrel::KestrelEditor editor (processor);
    EXPECT_EQ (&KestrelLook::of (editor.getCanvas()), &editor.getLook());
    juce::Component loose;
    auto& shared = KestrelLook::of (loose);
    EXPECT_NE (&shared, &editor.getLook());
    EXPECT_EQ (&KestrelLook::of (loose), &shared);
}


TEST (KestrelLook, PanelsRenderOncePerSizeAndTheme)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    brvl_kestrel::KestrelProcessor processor;
    brvl_kestrel::KestrelEditor editor (processor);
    brvl_kestrel::Section section ("Filter");
    editor.getCanvas().addAndMakeVisible (section);
    section.setBounds (0, 0, 200, 120);
    auto& canvas = editor.getCanvas();
    const auto paint = [] (juce::Component& c) {
        juce::Image into (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (into);
        c.paint (g);
    };
    paint (section);
    paint (canvas);
    const auto panel = section.getPanelImage(), backdrop = canvas.getBackgroundImage();
    ASSERT_TRUE (panel.isValid());
    paint (section);
    paint (canvas);
    EXPECT_TRUE (section.getPanelImage() == panel) << "a second paint draws the same image";
    EXPECT_TRUE (canvas.getBackgroundImage() == backdrop);

    editor.setTheme (1);
    paint (section);
    paint (canvas);
    EXPECT_FALSE (section.getPanelImage() == panel) << "a theme change renders anew";
    EXPECT_FALSE (canvas.getBackgroundImage() == backdrop);
    const auto dark = section.getPanelImage();
    section.setSize (220, 120);
    paint (section);
    EXPECT_EQ (section.getPanelImage().getWidth(), 220) << "so does a new size";
    EXPECT_FALSE (section.getPanelImage() == dark);
}

TEST (KestrelLook, LightSliderThumbStaysTenFromTheEnds)
{
    KestrelLook look;
    juce::Slider slider;
    // slider position, a pixel inside the thumb above the track, one beside it
    for (const auto& [position, inside, beside] : { std::tuple { 0.0f, 10, 1 }, { 170.0f, 160, 169 }, { 85.0f, 85, 72 } })
    {
        juce::Image image (juce::Image::ARGB, 170, 28, true);
        {
            juce::Graphics g (image);
            look.drawLinearSlider (g, 0, 0, 170, 28, position, 0.0f, 170.0f, juce::Slider::LinearHorizontal, slider);
        }
        const auto thumb = image.getPixelAt (inside, 5);
        EXPECT_EQ (thumb.getAlpha(), 255) << position;
        EXPECT_GT (thumb.getBrightness(), 0.8f) << position;
        EXPECT_LT (image.getPixelAt (beside, 5).getAlpha(), 128) << "only the shadow beside the thumb at " << position;
    }
}

namespace
{
// A toggle or text button drawn by `look` alone into a clear image of its size.
juce::Image drawnToggle (KestrelLook& look, int w, int h, bool on)
{
    juce::ToggleButton toggle ("Arp");
    toggle.setSize (w, h);
    toggle.setToggleState (on, juce::dontSendNotification);
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    look.drawToggleButton (g, toggle, false, false);
    return image;
}

juce::Image drawnButton (KestrelLook& look, bool hot)
{
    juce::TextButton button ("RANDOM");
    button.setSize (80, 24);
    button.getProperties().set ("hot", hot);
    juce::Image image (juce::Image::ARGB, 80, 24, true);
    juce::Graphics g (image);
    look.drawButtonBackground (g, button, juce::Colours::grey, false, false);
    return image;
}

bool rowsEmpty (const juce::Image& image, int from, int to)
{
    for (int y = from; y < to; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (KestrelLook, TogglesAndButtonsShowTheirState)
{
    KestrelLook look;
    // Light theme: the thumb sits left when off, right on a green track when on.
    const auto off = drawnToggle (look, 80, 60, false), on = drawnToggle (look, 80, 60, true);
    EXPECT_GT (on.getPixelAt (29, 15).getSaturation(), 0.4f) << "the lit track left of the thumb";
    EXPECT_LT (on.getPixelAt (51, 15).getSaturation(), 0.2f) << "the pale thumb on the right";
    EXPECT_LT (off.getPixelAt (29, 15).getSaturation(), 0.2f);
    EXPECT_LT (off.getPixelAt (51, 15).getSaturation(), 0.2f);

    // The label goes below the switch, in at most 16 rows from 29 on; a
    // toggle too short for it shows none.
    look.setTheme (1);
    const auto tall = drawnToggle (look, 80, 60, true), shortOne = drawnToggle (look, 80, 28, true);
    EXPECT_FALSE (rowsEmpty (tall, 29, 46)) << "the label";
    EXPECT_TRUE (rowsEmpty (tall, 48, 60));
    EXPECT_TRUE (rowsEmpty (shortOne, 24, 28));
    EXPECT_EQ (KestrelLook::toggleTextArea (80, 28).getHeight(), 0.0f);
    EXPECT_EQ (KestrelLook::toggleTextArea (80, 60).getHeight(), 16.0f);

    // An emphasised ("hot") button is a green pill, a plain one a pale one.
    look.setTheme (0);
    EXPECT_GT (drawnButton (look, true).getPixelAt (40, 14).getSaturation(), 0.4f);
    EXPECT_LT (drawnButton (look, false).getPixelAt (40, 14).getSaturation(), 0.2f);
}
