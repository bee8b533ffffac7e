// What the three styles and the glass backdrop draw: pixels of buttons,
// switches, combo boxes, menus, value boxes, sliders and knobs, each checked
// against the colours and the geometry of its drawing rule. Everything is
// drawn onto an opaque grey surface; a probe sits where the rule puts a known
// stack of fills (clear of anti-aliased edges), and the expected colour is
// that stack composited with JUCE's own colour operations.

#include "GuiTestSupport.h"
#include "lookandfeel/LookAndFeels.h"

#include <cmath>

// One named namespace for the helpers and the tests alike, so that a unity
// batch that holds other test files never sees two of one name.
namespace lookdrawing
{
using brimvale::styleColours::glassGreen, brimvale::styleColours::screenCyan, brimvale::styleColours::screenIce,
    brimvale::styleColours::slate, brimvale::styleColours::satinTop, brimvale::styleColours::satinMid,
    brimvale::styleColours::satinLow, brimvale::styleColours::satinBottom;

constexpr juce::uint32 surfaceColour = 0xff404040;

// The Theme as it was, and its defaults while the test runs.
struct DefaultTheme : brimvale::test::ThemeGuard
{
    DefaultTheme() { Theme::get().resetToDefaults(); }
};

struct Surface
{
    Surface (int w, int h, juce::Colour under = juce::Colour (surfaceColour)) : image (juce::Image::ARGB, w, h, true)
    {
        image.clear (image.getBounds(), under);
    }
    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }

    juce::Image image;
};

juce::Colour a (juce::Colour c, int alpha) { return c.withAlpha ((juce::uint8) alpha); }
juce::Colour white (int alpha) { return a (juce::Colours::white, alpha); }
juce::Colour black (int alpha) { return a (juce::Colours::black, alpha); }
juce::Colour under() { return juce::Colour (surfaceColour); }

// Colours stacked bottom to top.
juce::Colour stack (std::initializer_list<juce::Colour> layers)
{
    juce::Colour result;
    bool first = true;
    for (auto c : layers)
    {
        result = first ? c : result.overlaidWith (c);
        first = false;
    }
    return result;
}

// A two-colour gradient from `p0` to `p1` read at `p`. A pixel reads its
// centre: row y at y + 0.5 (see `row`).
juce::Colour along (juce::Colour c0, float p0, juce::Colour c1, float p1, float p)
{
    return c0.interpolatedWith (c1, juce::jlimit (0.0f, 1.0f, (p - p0) / (p1 - p0)));
}

float row (int y) { return (float) y + 0.5f; }

// A gradient of stops (position, colour) read at t.
juce::Colour stops (std::initializer_list<std::pair<float, juce::Colour>> list, float t)
{
    auto previous = *list.begin();
    for (auto& s : list)
    {
        if (t <= s.first)
            return s.first <= previous.first ? s.second
                                             : previous.second.interpolatedWith (
                                                 s.second, (t - previous.first) / (s.first - previous.first));
        previous = s;
    }
    return previous.second;
}

::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const int d = juce::jmax (std::abs (actual.getRed() - expected.getRed()),
                              std::abs (actual.getGreen() - expected.getGreen()),
                              std::abs (actual.getBlue() - expected.getBlue()));
    if (d <= tolerance && actual.getAlpha() == 0xff)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn 0x" << actual.toDisplayString (true) << ", the rule gives 0x"
                                         << expected.toDisplayString (true);
}

// The brightest pixel of an area, by the sum of its channels.
juce::Colour brightestIn (const Surface& s, juce::Rectangle<int> area)
{
    juce::Colour best = s.at (area.getX(), area.getY());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = s.at (x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() > best.getRed() + best.getGreen() + best.getBlue())
                best = c;
        }
    return best;
}

bool sameImages (const juce::Image& one, const juce::Image& other)
{
    for (int y = 0; y < one.getHeight(); ++y)
        for (int x = 0; x < one.getWidth(); ++x)
            if (one.getPixelAt (x, y) != other.getPixelAt (x, y))
                return false;
    return true;
}

// A label of 60 x 20 showing "8" inside `parent`.
juce::Label& labelIn (juce::Component& parent, juce::Label& label)
{
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 60, 20);
    label.setText ("8", juce::dontSendNotification);
    return label;
}

template <typename Draw>
Surface drawn (int w, int h, Draw&& draw)
{
    Surface s (w, h);
    juce::Graphics g (s.image);
    draw (g);
    return s;
}

struct ButtonState
{
    const char* name;
    bool highlighted, down, enabled, on;
};

const ButtonState buttonStates[] = {
    { "plain", false, false, true, false },    { "highlighted", true, false, true, false },
    { "pressed", false, true, true, false },   { "disabled", false, false, false, false },
    { "toggled on", false, false, true, true },
};

juce::TextButton& setUp (juce::TextButton& b, const ButtonState& state, int w = 100, int h = 30)
{
    b.setSize (w, h);
    b.setEnabled (state.enabled);
    b.setToggleState (state.on, juce::dontSendNotification);
    return b;
}

//==============================================================================
// Raised buttons: the shadow, the body lit from above, the lower glow, the
// top sheen unless pressed and the dark outline (button 100 x 30: body 98 x 27
// at (1, 1.5), corner 6).
TEST (LookAndFeelDrawing, AeroButtonsAreLitFromAboveAndOutlined)
{
    auto& look = brimvale::shutdownSafe<AeroButtonLookAndFeel>();
    const juce::Colour given (0x802a60b0); // made opaque by the rule
    for (const auto& state : buttonStates)
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button;
        setUp (button, state);
        const auto s = drawn (100, 30, [&] (juce::Graphics& g) {
            look.drawButtonBackground (g, button, given, state.highlighted, state.down);
        });

        auto b = given.withAlpha (1.0f);
        if (! state.enabled)
            b = b.withMultipliedSaturation (0.4f);
        if (state.highlighted)
            b = b.brighter (0.12f);
        if (state.down)
            b = b.darker (0.18f);
        const float o = state.enabled ? 0.92f : 0.55f;
        const float h = 27.0f;
        auto body = [&] (int y) { return along (b.brighter (0.3f).withAlpha (o), 1.5f, b.darker (0.3f).withAlpha (o), h + 1.5f, row (y)); };
        auto glow = [&] (int y) { return along (b.withAlpha ((juce::uint8) 0), 0.5f * h + 1.5f, a (b.brighter (0.7f), 0x73), h + 1.5f, row (y)); };
        auto sheen = [&] (int y) { return along (white (0x8c), 2.5f, white (0x14), 0.48f * h + 2.5f, row (y)); };

        const auto upper = state.down ? stack ({ under(), black (0x47), body (5) })
                                      : stack ({ under(), black (0x47), body (5), sheen (5) });
        EXPECT_TRUE (near (s.at (50, 5), upper)) << "upper body";
        EXPECT_TRUE (near (s.at (50, 25), stack ({ under(), black (0x47), body (25), glow (25) }))) << "lower glow";
        EXPECT_TRUE (near (s.at (1, 15), stack ({ under(), black (0x47), body (15), a (b.darker (0.7f), 0xd9) })))
            << "left outline";
        EXPECT_TRUE (near (s.at (0, 15), under())) << "nothing left of the outline";
    }
}

//==============================================================================
// Glass buttons: a translucent fill (the on colour when toggled on), a sheen
// on the upper half unless pressed, a darkening when pressed and a white
// outline (button 100 x 30: shape 98 x 27 at (1, 1.5), corner 8).
TEST (LookAndFeelDrawing, GlassButtonsAreTranslucentWithASheen)
{
    DefaultTheme guard;
    auto& look = brimvale::shutdownSafe<GlassLookAndFeel>();
    const juce::Colour onColour (0xff20c060);
    for (const auto& state : buttonStates)
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button;
        setUp (button, state);
        button.setColour (juce::TextButton::buttonOnColourId, onColour);
        const auto s = drawn (100, 30, [&] (juce::Graphics& g) {
            look.drawButtonBackground (g, button, juce::Colours::red, state.highlighted, state.down);
        });

        const auto fill = state.on ? a (onColour, 0x9e) : white (state.highlighted ? 0x33 : 0x21);
        auto sheen = [] (int y) { return along (white (0x2e), 1.5f, white (0), 15.0f, row (y)); };
        const auto pressed = black (0x26);
        const auto outline =
            juce::Colours::white.withAlpha ((state.highlighted ? 0.45f : 0.28f) * (state.enabled ? 1.0f : 0.5f));

        EXPECT_TRUE (near (s.at (50, 20), state.down ? stack ({ under(), fill, pressed }) : stack ({ under(), fill })))
            << "lower half";
        EXPECT_TRUE (near (s.at (50, 5), state.down ? stack ({ under(), fill, pressed })
                                                    : stack ({ under(), fill, sheen (5) })))
            << "upper half";
        EXPECT_TRUE (near (s.at (1, 15), stack ({ under(), fill, state.down ? pressed : sheen (15), outline })))
            << "left outline";
    }
}

// The text: white at alpha 0xf0 (0.45 of that while disabled) in the button's
// font, fitted into the button less 4 px at the sides and 2 at top and bottom.
TEST (LookAndFeelDrawing, GlassAndSkeuoButtonTextColours)
{
    DefaultTheme guard;
    struct Case
    {
        const char* name;
        juce::LookAndFeel_V4* look;
        bool enabled;
        juce::Colour text;
    };
    const Case cases[] = {
        { "glass", &brimvale::shutdownSafe<GlassLookAndFeel>(), true, white (0xf0) },
        { "glass disabled", &brimvale::shutdownSafe<GlassLookAndFeel>(), false, white (0xf0).withMultipliedAlpha (0.45f) },
        { "skeuomorphic", &brimvale::shutdownSafe<SkeuoLookAndFeel>(), true, juce::Colour (0xff1e2230) },
        { "skeuomorphic disabled", &brimvale::shutdownSafe<SkeuoLookAndFeel>(), false, a (juce::Colour (0xff1e2230), 0x73) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TextButton button ("MIX");
        button.setSize (120, 30);
        button.setEnabled (c.enabled);
        const auto s = drawn (120, 30, [&] (juce::Graphics& g) { c.look->drawButtonText (g, button, false, false); });
        const auto reference = drawn (120, 30, [&] (juce::Graphics& g) {
            g.setFont (c.look->getTextButtonFont (button, 30));
            g.setColour (c.text);
            g.drawFittedText ("MIX", { 4, 2, 112, 26 }, juce::Justification::centred, 2);
        });
        EXPECT_TRUE (sameImages (s.image, reference.image));
        EXPECT_NE (s.at (60, 15), under()) << "the text sits in the middle";
    }
}

//==============================================================================
// The glass switch: a 30 x 16 track in the glass palette's Sound Generation
// colour when on (white at 0x29 when off), a 13 px knob 8.5 px inside the
// end it is switched to, and the text to the right of the 34 px switch area.
TEST (LookAndFeelDrawing, GlassSwitchShowsItsStateByTrackAndKnob)
{
    DefaultTheme guard;
    auto& look = brimvale::shutdownSafe<GlassLookAndFeel>();
    Theme::get().glassColours[(size_t) ThemeColour::oscillator] = juce::Colour (0xffd04020);
    const auto onTrack = a (juce::Colour (0xffd04020), 0xbf), offTrack = white (0x29), knob = white (0xeb);

    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        juce::ToggleButton button ("Grid");
        button.setSize (120, 30);
        button.setToggleState (on, juce::dontSendNotification);
        const auto s = drawn (120, 30, [&] (juce::Graphics& g) { look.drawToggleButton (g, button, false, false); });

        // Track (2, 7, 30, 16); knob centred at x 10.5 (off) or 23.5 (on), y 15.
        const auto track = on ? onTrack : offTrack;
        EXPECT_TRUE (near (s.at (on ? 23 : 10, 15), stack ({ under(), track, knob }))) << "knob";
        EXPECT_TRUE (near (s.at (on ? 8 : 26, 15), stack ({ under(), track }))) << "track beside the knob";
        EXPECT_TRUE (near (s.at (35, 15), under())) << "between switch and text";

        const auto reference = drawn (120, 30, [&] (juce::Graphics& g) {
            g.setColour (white (0xa8));
            g.setFont (juce::Font (12.0f, juce::Font::plain));
            g.drawText ("Grid", juce::Rectangle<float> (38.0f, 0.0f, 86.0f, 30.0f), juce::Justification::centredLeft,
                        false);
        });
        for (int y = 0; y < 30; ++y)
            for (int x = 38; x < 120; ++x)
                ASSERT_EQ (s.at (x, y), reference.at (x, y)) << "text at " << x << ", " << y;
    }
}

//==============================================================================
// Combo boxes. Glass: a translucent rounded box and a white chevron near the
// right end (dimmer while disabled). Skeuomorphic: a value screen (dark
// bezel, blue glass) with a cyan triangle. Both place the text label the
// same way, the skeuomorphic one in its bold font.
TEST (LookAndFeelDrawing, ComboBoxesOfBothStyles)
{
    DefaultTheme guard;
    auto& glassLook = brimvale::shutdownSafe<GlassLookAndFeel>();
    auto& skeuoLook = brimvale::shutdownSafe<SkeuoLookAndFeel>();

    for (const bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        juce::ComboBox box;
        box.setSize (120, 24);
        box.setEnabled (enabled);

        const auto glassBox = drawn (120, 24, [&] (juce::Graphics& g) {
            glassLook.drawComboBox (g, 120, 24, false, 0, 0, 120, 24, box);
        });
        const auto fill = stack ({ under(), white (0x21) });
        EXPECT_TRUE (near (glassBox.at (60, 12), fill)) << "box";
        // The chevron (106.5, 10.2) - (110, 14.5) - (113.5, 10.2), 1.6 px.
        const auto chevron = brightestIn (glassBox, { 104, 8, 12, 9 });
        const int arrowAlpha = enabled ? 0xa8 : 0x54;
        EXPECT_LE (chevron.getRed(), stack ({ fill, white (arrowAlpha) }).getRed() + 2);
        EXPECT_GE (chevron.getRed(), stack ({ fill, white (arrowAlpha * 7 / 10) }).getRed());

        box.setSize (120, 30);
        const auto screen = drawn (120, 30, [&] (juce::Graphics& g) {
            skeuoLook.drawComboBox (g, 120, 30, false, 0, 0, 120, 30, box);
        });
        // The screen on (1, 1.5, 118, 27): bezel 1.2 px, then the glass, a
        // radial gradient from (60, 10.08) out to (2.2, 27.3), radius 60.31.
        auto glassAt = [] (float x, float y) {
            const float t = std::hypot (x - 60.0f, y - 10.08f) / 60.31f;
            return juce::Colour (0xff12304a).interpolatedWith (juce::Colour (0xff050f1a), juce::jmin (1.0f, t));
        };
        EXPECT_TRUE (near (screen.at (1, 15), juce::Colour (0xff05080d))) << "bezel";
        EXPECT_TRUE (near (screen.at (60, 21), glassAt (60, 21))) << "glass between two scan lines";
        EXPECT_TRUE (near (screen.at (110, 15), stack ({ glassAt (110, 15), a (juce::Colour (screenCyan), enabled ? 0xe6 : 0x66) })))
            << "triangle";
        EXPECT_TRUE (near (screen.at (60, 0), under())) << "above the screen";
    }

    juce::ComboBox box;
    box.setSize (120, 30);
    juce::Label label;
    glassLook.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (3, 1, 102, 28));
    skeuoLook.positionComboBoxText (box, label);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (2, 1, 102, 28));

    struct FontCase
    {
        int height;
        float font;
    };
    for (auto c : { FontCase { 30, 13.5f }, FontCase { 20, 11.0f }, FontCase { 10, 10.0f } })
    {
        box.setSize (80, c.height);
        const auto f = skeuoLook.getComboBoxFont (box);
        EXPECT_FLOAT_EQ (f.getHeight(), c.font) << c.height;
        EXPECT_TRUE (f.isBold());
    }
    box.setSize (10, 4);
    glassLook.positionComboBoxText (box, label);
    EXPECT_EQ (label.getWidth(), 8) << "never narrower than 8";
}

//==============================================================================
// Menus in the glass style: the dark green panel and the green highlight of
// the item under the mouse.
TEST (LookAndFeelDrawing, GlassMenusAreDarkGreenWithAGreenHighlight)
{
    auto& look = brimvale::shutdownSafe<GlassLookAndFeel>();
    const auto panel = drawn (100, 80, [&] (juce::Graphics& g) { look.drawPopupMenuBackground (g, 100, 80); });
    EXPECT_TRUE (near (panel.at (50, 40), stack ({ under(), juce::Colour (0xf0123a30) })));

    const auto item = drawn (200, 24, [&] (juce::Graphics& g) {
        look.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, true, false, false, "Item", {}, nullptr, nullptr);
    });
    EXPECT_TRUE (near (item.at (3, 12), stack ({ under(), a (juce::Colour (glassGreen), 0x8c) })));
    const auto text = brightestIn (item, { 20, 0, 100, 24 });
    EXPECT_TRUE (near (text, juce::Colours::white, 40)) << "the highlighted text is white";
}

//==============================================================================
// Value boxes: a label inside a slider. Glass: a dark translucent box with
// white text; skeuomorphic: a value screen with ice-blue text. A label
// elsewhere gets JUCE's standard drawing; inside a skeuomorphic combo box it
// gets the text but no screen.
TEST (LookAndFeelDrawing, ValueBoxesOfBothStyles)
{
    DefaultTheme guard;
    auto& glassLook = brimvale::shutdownSafe<GlassLookAndFeel>();
    auto& skeuoLook = brimvale::shutdownSafe<SkeuoLookAndFeel>();
    juce::LookAndFeel_V4 standard;

    juce::Slider slider;
    juce::Label inSlider;
    labelIn (slider, inSlider);

    // Glass: box (1, 0.5, 58, 19) in black at 0x33; text in a 12.5 px font
    // (0.68 x 20 clamped to 9.5 .. 12.5) in white at 0xf0.
    const auto glassBox = drawn (60, 20, [&] (juce::Graphics& g) { glassLook.drawLabel (g, inSlider); });
    const auto boxFill = stack ({ under(), black (0x33) });
    EXPECT_TRUE (near (glassBox.at (6, 10), boxFill)) << "glass box";
    const auto glassText = drawn (60, 20, [&] (juce::Graphics& g) {
        g.setColour (white (0xf0));
        g.setFont (juce::Font (12.5f, juce::Font::plain));
        g.drawFittedText ("8", { 2, 0, 56, 20 }, juce::Justification::centred, 1, 0.6f);
    });
    for (int y = 3; y < 17; ++y)
        for (int x = 24; x < 36; ++x)
        {
            const auto t = glassText.at (x, y);
            // The text's coverage here, laid over the box instead of the surface.
            const float cover = (t.getRed() - (float) under().getRed()) / (0xf0 / 255.0f * (255.0f - under().getRed()));
            const auto expected = boxFill.interpolatedWith (stack ({ boxFill, white (0xf0) }), juce::jlimit (0.0f, 1.0f, cover));
            ASSERT_TRUE (near (glassBox.at (x, y), expected, 6)) << x << ", " << y;
        }

    // Skeuomorphic: the screen's bezel at the left edge, bright ice text.
    const auto screen = drawn (60, 20, [&] (juce::Graphics& g) { skeuoLook.drawLabel (g, inSlider); });
    EXPECT_TRUE (near (screen.at (1, 10), juce::Colour (0xff05080d))) << "bezel";
    EXPECT_TRUE (near (brightestIn (screen, { 20, 2, 20, 16 }), juce::Colour (screenIce), 12)) << "ice text";
    inSlider.setEnabled (false);
    const auto dim = drawn (60, 20, [&] (juce::Graphics& g) { skeuoLook.drawLabel (g, inSlider); });
    EXPECT_LT (brightestIn (dim, { 20, 2, 20, 16 }).getGreen(), 0xef * 3 / 4) << "half the alpha while disabled";

    // Inside a combo box: the text, no screen.
    juce::ComboBox box;
    juce::Label inBox;
    labelIn (box, inBox);
    const auto boxLabel = drawn (60, 20, [&] (juce::Graphics& g) { skeuoLook.drawLabel (g, inBox); });
    EXPECT_TRUE (near (boxLabel.at (1, 10), under())) << "no screen in a combo box";
    EXPECT_TRUE (near (brightestIn (boxLabel, { 0, 2, 20, 16 }), juce::Colour (screenIce), 12)) << "left-aligned text";

    // Any other label: the standard drawing, the same in every style.
    juce::Component parent;
    juce::Label plain;
    labelIn (parent, plain);
    plain.setColour (juce::Label::backgroundColourId, juce::Colour (0xff903020));
    plain.setColour (juce::Label::textColourId, juce::Colours::white);
    const auto reference = drawn (60, 20, [&] (juce::Graphics& g) { standard.drawLabel (g, plain); });
    EXPECT_TRUE (near (reference.at (2, 2), juce::Colour (0xff903020)));
    for (auto* look : std::initializer_list<juce::LookAndFeel_V4*> { &glassLook, &skeuoLook })
        EXPECT_TRUE (sameImages (drawn (60, 20, [&] (juce::Graphics& g) { look->drawLabel (g, plain); }).image,
                                 reference.image));
}

//==============================================================================
// Horizontal sliders (200 x 20 glass, 200 x 30 skeuomorphic, thumb at 100).
// Glass: a dark track 7 px high, the value in the slider's fill colour made
// brighter (grey while disabled) and a white 4 px thumb held 4 px inside the
// ends. Skeuomorphic: a slate track, the value line in the knob colours'
// gradient with its glow (none while disabled), a satin fader cap with a grip
// line. Other slider styles keep the standard drawing.
TEST (LookAndFeelDrawing, HorizontalSlidersOfBothStyles)
{
    DefaultTheme guard;
    auto& glassLook = brimvale::shutdownSafe<GlassLookAndFeel>();
    auto& skeuoLook = brimvale::shutdownSafe<SkeuoLookAndFeel>();
    const juce::Colour fill (0xff2050a0);
    const auto start = Theme::get().activeColour (ThemeColour::knobStart);
    const auto end = Theme::get().activeColour (ThemeColour::knobEnd);

    for (const bool enabled : { true, false })
    {
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::rotarySliderFillColourId, fill);
        slider.setEnabled (enabled);

        const auto glassSlider = drawn (200, 20, [&] (juce::Graphics& g) {
            glassLook.drawLinearSlider (g, 0, 0, 200, 20, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        });
        const auto track = stack ({ under(), black (0x42) });
        const auto value = enabled ? a (fill.brighter (0.3f), 0xeb) : juce::Colour (0xeb808080);
        EXPECT_TRUE (near (glassSlider.at (50, 10), stack ({ track, value }))) << "glass value";
        EXPECT_TRUE (near (glassSlider.at (150, 10), track)) << "glass track";
        EXPECT_TRUE (near (glassSlider.at (100, 3), stack ({ under(), white (0xf0) }))) << "glass thumb";
        EXPECT_TRUE (near (glassSlider.at (100, 0), under())) << "the thumb is 16.4 px high";

        const auto skeuoSlider = drawn (200, 30, [&] (juce::Graphics& g) {
            skeuoLook.drawLinearSlider (g, 0, 0, 200, 30, 100.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, slider);
        });
        const auto slateTrack = stack ({ under(), a (juce::Colour (slate), 0xd9) });
        EXPECT_TRUE (near (skeuoSlider.at (150, 15), slateTrack)) << "skeuomorphic track";
        // Value line from x 3 to 100 at y 15, 3.2 px: gradient knobStart (x 0)
        // - their mix (x 100) - knobEnd (x 200), read at x 50.
        EXPECT_TRUE (near (skeuoSlider.at (50, 15),
                           enabled ? stops ({ { 0.0f, start }, { 0.5f, start.interpolatedWith (end, 0.5f) }, { 1.0f, end } }, 0.25f)
                                   : slateTrack))
            << "skeuomorphic value";
        // Cap (95, 7, 10, 16): satin top - mid (0.5) - bottom; grip (99.25, 11, 1.5, 8).
        const auto satin = [] (int y) {
            return stops ({ { 0.0f, juce::Colour (satinTop) }, { 0.5f, juce::Colour (satinMid) }, { 1.0f, juce::Colour (satinBottom) } },
                          (row (y) - 7.0f) / 16.0f);
        };
        EXPECT_TRUE (near (skeuoSlider.at (97, 12), satin (12))) << "cap";
        EXPECT_TRUE (near (skeuoSlider.at (100, 15), stack ({ satin (15), white (0xe6 * 3 / 4) }))) << "grip";
    }

    juce::Slider clamped (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    const auto atStart = drawn (200, 20, [&] (juce::Graphics& g) {
        glassLook.drawLinearSlider (g, 0, 0, 200, 20, 0.0f, 0.0f, 200.0f, juce::Slider::LinearHorizontal, clamped);
    });
    EXPECT_TRUE (near (atStart.at (4, 3), stack ({ under(), white (0xf0) }))) << "thumb held 4 px inside";

    juce::LookAndFeel_V4 standard;
    for (auto style : { juce::Slider::LinearVertical, juce::Slider::LinearBar })
    {
        juce::Slider other (style, juce::Slider::NoTextBox);
        other.setSize (40, 120);
        auto draw = [&] (juce::LookAndFeel_V4& look) {
            return drawn (40, 120, [&] (juce::Graphics& g) {
                look.drawLinearSlider (g, 0, 0, 40, 120, 60.0f, 0.0f, 120.0f, style, other);
            });
        };
        const auto reference = draw (standard);
        EXPECT_TRUE (sameImages (draw (glassLook).image, reference.image)) << "glass, style " << (int) style;
        EXPECT_TRUE (sameImages (draw (skeuoLook).image, reference.image)) << "skeuomorphic, style " << (int) style;
    }
}

//==============================================================================
// The glass knob (60 x 60, from -2.5 to 2.5 rad): a dark track arc, the value
// arc (a wide faint stroke and a bright thin one) only above position 0.002,
// a knob shaded from light at the top to dark at the bottom and a white
// pointer (half as opaque while disabled).
TEST (LookAndFeelDrawing, GlassKnobs)
{
    DefaultTheme guard;
    auto& look = brimvale::shutdownSafe<GlassLookAndFeel>();
    const juce::Colour fill (0xff2050a0);
    auto draw = [&] (float position, bool enabled) {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setColour (juce::Slider::rotarySliderFillColourId, fill);
        knob.setEnabled (enabled);
        return drawn (60, 60, [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 60, 60, position, -2.5f, 2.5f, knob); });
    };

    const auto track = stack ({ under(), black (0x42) });
    // The top of the arc (radius 23.5 around (30, 30)).
    EXPECT_TRUE (near (draw (0.0f, true).at (30, 6), track)) << "position 0: the track alone";
    for (const bool enabled : { true, false })
    {
        const auto f = enabled ? fill.brighter (0.35f) : juce::Colour (0xff808080);
        EXPECT_TRUE (near (draw (1.0f, enabled).at (30, 6), stack ({ track, a (f, 0x38), a (f, 0xf2) })))
            << (enabled ? "value arc" : "value arc, disabled");
    }

    // Near the start of the arc a tiny value shows only above 0.002.
    const auto startPixel = [&] (float position) { return draw (position, true).at (15, 48); };
    EXPECT_EQ (startPixel (0.001f), startPixel (0.0f));
    EXPECT_NE (startPixel (0.003f), startPixel (0.0f));

    // Knob: circle inset 6, from y 11 to 49, white at 0x4c to black at 0x4c.
    const auto knobAt = [] (int y) { return stack ({ under(), along (white (0x4c), 11.0f, black (0x4c), 49.0f, row (y)) }); };
    EXPECT_TRUE (near (draw (0.5f, true).at (20, 40), knobAt (40))) << "knob";
    // Pointer at position 0.5 (angle 0): x 29 .. 31, y 12 .. 22.5.
    EXPECT_TRUE (near (draw (0.5f, true).at (30, 16), stack ({ knobAt (16), white (0xeb) }))) << "pointer";
    EXPECT_TRUE (near (draw (0.5f, false).at (30, 16), stack ({ knobAt (16), white (0x80) }))) << "pointer, disabled";
}

//==============================================================================
// The satin knob (70 x 70, from -2.5 to 2.5 rad): a slate ring, the value ring
// in the knob colours' gradient with a bright dot at its end (neither while
// disabled), a satin body, a white pointer and a centre cap in the knob
// colours (satin low while disabled).
TEST (LookAndFeelDrawing, SkeuoKnobs)
{
    DefaultTheme guard;
    auto& look = brimvale::shutdownSafe<SkeuoLookAndFeel>();
    const auto start = Theme::get().activeColour (ThemeColour::knobStart);
    const auto end = Theme::get().activeColour (ThemeColour::knobEnd);
    auto draw = [&] (float position, bool enabled) {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setEnabled (enabled);
        return drawn (70, 70, [&] (juce::Graphics& g) { look.drawRotarySlider (g, 0, 0, 70, 70, position, -2.5f, 2.5f, knob); });
    };

    const auto ring = stack ({ under(), a (juce::Colour (slate), 0xd9) });
    // Top of the ring (radius 28 around (35, 35)); the value ring's gradient
    // runs from x 7 to 63 with stops at 0.4 and 0.75, so x 35 reads the mix at 0.5.
    EXPECT_TRUE (near (draw (0.0f, true).at (35, 7), ring)) << "position 0: the ring alone";
    const auto valueAtTop = stops ({ { 0.0f, start }, { 0.4f, start.interpolatedWith (end, 0.4f) },
                                     { 0.75f, start.interpolatedWith (end, 0.75f) }, { 1.0f, end } },
                                   0.5f);
    EXPECT_TRUE (near (draw (1.0f, true).at (35, 7), valueAtTop)) << "value ring";
    EXPECT_TRUE (near (draw (1.0f, false).at (35, 7), ring)) << "no value ring while disabled";

    // The end dot at (51.76, 57.43), 4.8 px.
    EXPECT_TRUE (near (draw (1.0f, true).at (51, 57), end.brighter (0.25f))) << "end dot";
    EXPECT_FALSE (near (draw (1.0f, false).at (51, 57), end.brighter (0.25f), 40)) << "no end dot while disabled";

    // The body (radius 23.5), from satin top through mid (0.45) and low (0.7)
    // to bottom along (25.6, 23.25) - (46.75, 49.1); a slanted gradient is
    // read at the pixel's centre: (25.5, 45.5) lies at 0.5137.
    const auto body = stops ({ { 0.0f, juce::Colour (satinTop) }, { 0.45f, juce::Colour (satinMid) },
                               { 0.7f, juce::Colour (satinLow) }, { 1.0f, juce::Colour (satinBottom) } },
                             0.5137f);
    EXPECT_TRUE (near (draw (0.5f, true).at (25, 45), body)) << "satin body";

    // Centre cap, 4.4 px.
    EXPECT_TRUE (near (draw (0.5f, true).at (35, 35), start.interpolatedWith (end, 0.35f))) << "centre cap";
    EXPECT_TRUE (near (draw (0.5f, false).at (35, 35), juce::Colour (satinLow))) << "centre cap, disabled";

    // Pointer up (angle 0) from 0.25 k to 0.8 k, 2 px: over the body and its
    // highlight ellipse, nearly white; half as opaque while disabled.
    const auto bodyUnderPointer = stack ({ stops ({ { 0.0f, juce::Colour (satinTop) }, { 0.45f, juce::Colour (satinMid) } }, 0.170f),
                                           white (0x33) });
    EXPECT_TRUE (near (draw (0.5f, true).at (35, 22), stack ({ bodyUnderPointer, white (0xeb) }))) << "pointer";
    EXPECT_TRUE (near (draw (0.5f, false).at (35, 22), stack ({ bodyUnderPointer, white (0x80) }))) << "pointer, disabled";
}

//==============================================================================
// The key cap of the skeuomorphic cards (100 x 30: body 98 x 27 at (1, 1.5),
// corner 4): light grey off, ice to blue when on, a little brighter when
// highlighted, the two ends swapped when pressed; a white top edge and a
// slate outline (fainter while disabled).
TEST (LookAndFeelDrawing, SkeuoKeyCaps)
{
    auto& look = brimvale::shutdownSafe<SkeuoLookAndFeel>();
    for (const auto& state : buttonStates)
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button;
        setUp (button, state);
        const auto s = drawn (100, 30, [&] (juce::Graphics& g) {
            look.drawButtonBackground (g, button, juce::Colours::red, state.highlighted, state.down);
        });

        auto top = juce::Colour (state.on ? 0xffbaf0ff : 0xffe1e5ec);
        auto bottom = juce::Colour (state.on ? 0xff2ab8f5 : 0xffb9bfca);
        if (state.highlighted)
        {
            top = top.brighter (0.05f);
            bottom = bottom.brighter (0.05f);
        }
        if (state.down)
            std::swap (top, bottom);
        auto body = [&] (int y) { return along (top, 1.5f, bottom, 28.5f, row (y)); };

        EXPECT_TRUE (near (s.at (50, 15), body (15))) << "body";
        EXPECT_TRUE (near (s.at (50, 25), body (25))) << "body, low";
        EXPECT_TRUE (near (s.at (50, 2), stack ({ body (2), white (0x99) }))) << "top edge";
        // The outline's left edge (line 1 at x = 1) covers half of column 0.
        const auto outline = a (juce::Colour (0xff5a6372), (state.enabled ? 0xe6 : 0x80) / 2);
        EXPECT_TRUE (near (s.at (0, 15), stack ({ under(), outline }), 6)) << "outline";
    }
}

//==============================================================================
// The glass backdrop (400 x 300): the gradient from the glass background
// colour (top left) to the sidebar colour (bottom right) with four soft glows;
// here the four glow colours are one colour, X.
TEST (LookAndFeelDrawing, TheBackdropRunsFromBackgroundToSidebarUnderItsGlows)
{
    DefaultTheme guard;
    auto& theme = Theme::get();
    const juce::Colour background (0xff204060), sidebar (0xff603020), x (0xff40a080);
    theme.glassColours[(size_t) ThemeColour::background] = background;
    theme.glassColours[(size_t) ThemeColour::sidebar] = sidebar;
    for (auto c : { ThemeColour::effect, ThemeColour::io, ThemeColour::oscillator, ThemeColour::filter })
        theme.glassColours[(size_t) c] = x;

    glass::Backdrop backdrop;
    Surface s (400, 300);
    {
        juce::Graphics g (s.image);
        backdrop.draw (g, { 0, 0, 400, 300 });
    }

    // Top left: the background, under the edge of the effect glow (centre
    // (80, 36), radius 136, 87.7 away: 0.16 at the centre, 0.355 of it here).
    EXPECT_TRUE (near (s.at (0, 0), stack ({ background, along (x.withAlpha (0.16f), 0.0f, x.withAlpha (0.0f), 1.0f, 87.7f / 136.0f) })))
        << "top left";
    // Bottom right: past the gradient's end and every glow.
    EXPECT_TRUE (near (s.at (399, 299), sidebar)) << "bottom right";

    // The centre of the oscillator glow (220, 276) reads the gradient at
    // 0.7577, between the stops at 0.52 and 0.78, with the glow's 0.2 on top.
    const auto third = x.darker (0.52f);
    const auto fourth = third.interpolatedWith (sidebar, 0.6f);
    EXPECT_TRUE (near (s.at (220, 276), stack ({ third.interpolatedWith (fourth, (0.7577f - 0.52f) / 0.26f), x.withAlpha (0.2f) })))
        << "oscillator glow";
}
} // namespace lookdrawing
