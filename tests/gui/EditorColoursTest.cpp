// The toolbar's colours and look-and-feel from the Theme, the editor's
// background, and the shared look-and-feels and glass backdrop.

#include "GuiTestSupport.h"
#include "engine/AppSettings.h"
#include "lookandfeel/LookAndFeels.h"

using namespace brimvale::test;

namespace
{
juce::Colour expectedButtonColour (juce::Colour base, juce::Colour accent)
{
    const auto mixed = base.interpolatedWith (accent, 0.35f);
    auto lift = [] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255.0 - c) * 0.86956525); };
    return juce::Colour (lift (mixed.getRed()), lift (mixed.getGreen()), lift (mixed.getBlue()), mixed.getAlpha());
}
} // namespace

TEST (EditorColours, TheDefaultThemeLeavesTheButtonsToTheirLook)
{
    ThemeGuard guard;
    EditorRig rig;
    auto& e = rig.e();
    Theme::get().resetToDefaults();
    e.applyTheme();
    for (auto* b : e.getStyledButtons())
    {
        EXPECT_FALSE (b->isColourSpecified (juce::TextButton::buttonColourId)) << b->getButtonText();
        EXPECT_EQ (&b->getLookAndFeel(), &e.getLookAndFeel());
    }

    Theme::get().skeuomorphic = true;
    e.applyTheme();
    for (auto* b : e.getStyledButtons())
    {
        EXPECT_EQ (&b->getLookAndFeel(), &brimvale::shutdownSafe<AeroButtonLookAndFeel>());
        EXPECT_FALSE (b->isColourSpecified (juce::TextButton::buttonColourId));
    }

    Theme::get().skeuomorphic = false;
    e.applyTheme();
    EXPECT_EQ (&e.undoButton.getLookAndFeel(), &e.getLookAndFeel());
}

TEST (EditorColours, AnyOtherSidebarColourGivesTheComputedColours)
{
    ThemeGuard guard;
    EditorRig rig; // the first editor of the process loads the Theme
    auto& e = rig.e();
    auto& theme = Theme::get();
    theme.resetToDefaults();
    theme.colours[(size_t) ThemeColour::sidebar] = juce::Colour (0xff000001);
    e.applyTheme();
    const auto accent = theme.activeColour (ThemeColour::oscillator);
    const auto button = expectedButtonColour (juce::Colour (0xff000001), accent);
    for (auto* b : e.getStyledButtons())
    {
        EXPECT_EQ (b->findColour (juce::TextButton::buttonColourId), button) << b->getButtonText();
        EXPECT_EQ (b->findColour (juce::TextButton::buttonOnColourId), accent);
        EXPECT_EQ (b->findColour (juce::TextButton::textColourOffId), theme.textColourOn (button, 0.55f));
    }

    // The glass style colours them from its own palette, with its look-and-feel.
    theme.colours[(size_t) ThemeColour::sidebar] = juce::Colour (0xff000000);
    theme.glass = true;
    e.applyTheme();
    const auto glassButton = expectedButtonColour (theme.glassColours[(size_t) ThemeColour::sidebar],
                                                   theme.glassColours[(size_t) ThemeColour::oscillator]);
    EXPECT_EQ (e.renderButton.findColour (juce::TextButton::buttonColourId), glassButton);
    EXPECT_EQ (&e.renderButton.getLookAndFeel(), &brimvale::shutdownSafe<GlassLookAndFeel>());

    // Back to the default: every colour set before is removed again.
    theme.glass = false;
    e.applyTheme();
    EXPECT_FALSE (e.renderButton.isColourSpecified (juce::TextButton::buttonColourId));
}

TEST (EditorColours, TheBackgroundIsOneFlatFillUntilTheGlassStyle)
{
    ThemeGuard guard;
    EditorRig rig;
    auto& e = rig.e();
    auto& theme = Theme::get();
    theme.resetToDefaults();
    theme.colours[(size_t) ThemeColour::sidebar] = juce::Colour (0xff203040);
    juce::Image image (juce::Image::ARGB, 1200, 700, true);
    {
        juce::Graphics g (image);
        e.paint (g);
    }
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xff203040));
    EXPECT_EQ (image.getPixelAt (1100, 600), juce::Colour (0xff203040));

    theme.glass = true;
    juce::Image glassImage (juce::Image::ARGB, 1200, 700, true);
    {
        juce::Graphics g (glassImage);
        e.paint (g);
    }
    EXPECT_NE (glassImage.getPixelAt (5, 300), glassImage.getPixelAt (1100, 300)) << "a gradient, not a fill";
}

// The settings file gives the Theme once per process, through the first
// editor: a later editor (the window reopened, another plug-in instance)
// keeps the Theme as the running program has it, patch colours included.
TEST (EditorColours, OnlyTheFirstEditorOfTheProcessReadsTheThemeSettings)
{
    ThemeGuard guard;
    auto& theme = Theme::get();
    const bool wires = theme.wires;
    {
        EditorRig first; // this or an earlier editor of the run has read them
    }
    theme.wires = false;
    {
        EditorRig later (false, false); // its own settings folder, the editor not open yet
        brimvale::writeSettingsValue ("ui.wireLines", "1");
        ASSERT_TRUE (brimvale::readSettingsBool ("ui.wireLines", false));
        later.open();
        EXPECT_FALSE (theme.wires) << "the stored switch is not read again";
    }
    theme.wires = wires;
}

TEST (LookAndFeels, OneOfEachPerProcess)
{
    EXPECT_EQ (&brimvale::shutdownSafe<GlassLookAndFeel>(), &brimvale::shutdownSafe<GlassLookAndFeel>());
    EXPECT_NE ((void*) &brimvale::shutdownSafe<GlassLookAndFeel>(),
               (void*) &brimvale::shutdownSafe<SkeuoLookAndFeel>());
    EXPECT_EQ (brimvale::shutdownSafe<GlassLookAndFeel>().findColour (juce::Label::textColourId),
               juce::Colours::white.withAlpha ((juce::uint8) 0xf0));
}

TEST (LookAndFeels, TheBackdropRendersOncePerSizeAndGlassPalette)
{
    ThemeGuard guard;
    Theme::get().resetToDefaults();
    glass::Backdrop backdrop;
    juce::Image target (juce::Image::ARGB, 300, 200, true);
    juce::Graphics g (target);

    backdrop.draw (g, { 0, 0, 300, 200 });
    backdrop.draw (g, { 0, 0, 300, 200 });
    EXPECT_EQ (backdrop.getRenderCount(), 1) << "a repaint only blits";

    Theme::get().glassColours[(size_t) ThemeColour::effect] = juce::Colour (0xff102030);
    backdrop.draw (g, { 0, 0, 300, 200 });
    EXPECT_EQ (backdrop.getRenderCount(), 2) << "one glass colour changed";

    backdrop.draw (g, { 0, 0, 320, 200 });
    EXPECT_EQ (backdrop.getRenderCount(), 3) << "resized";

    backdrop.draw (g, {});
    EXPECT_EQ (backdrop.getRenderCount(), 3) << "an empty area paints nothing";
    backdrop.draw (g, { 0, 0, 320, 200 });
    EXPECT_EQ (backdrop.getRenderCount(), 3) << "and keeps the cached image";

    // Changing a colour of the normal palette does not touch the backdrop.
    Theme::get().colours[(size_t) ThemeColour::effect] = juce::Colour (0xff405060);
    backdrop.draw (g, { 0, 0, 320, 200 });
    EXPECT_EQ (backdrop.getRenderCount(), 3);
}

TEST (LookAndFeels, TinyButtonsAndKnobsDrawWithoutFailing)
{
    // Zero- and near-zero-size shapes must not reach a gradient with equal ends
    // or a negative corner.
    juce::Image image (juce::Image::ARGB, 40, 40, true);
    juce::Graphics g (image);
    juce::TextButton button ("B");
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    for (auto* look : std::initializer_list<juce::LookAndFeel_V4*> { &brimvale::shutdownSafe<AeroButtonLookAndFeel>(),
                                                                     &brimvale::shutdownSafe<GlassLookAndFeel>(),
                                                                     &brimvale::shutdownSafe<SkeuoLookAndFeel>() })
        for (int size : { 0, 1, 3, 4, 12 })
        {
            button.setSize (size, size);
            look->drawButtonBackground (g, button, juce::Colours::red, true, false);
            look->drawButtonBackground (g, button, juce::Colours::red, false, true);
            knob.setSize (size, size);
            look->drawRotarySlider (g, 0, 0, size, size, 0.5f, -2.0f, 2.0f, knob);
            look->drawLinearSlider (g, 0, 0, size, size, 2.0f, 0.0f, (float) size, juce::Slider::LinearHorizontal,
                                    knob);
        }
    // What fails here is a crash or, in the sanitizer build, undefined
    // arithmetic or a write outside the image.
}
