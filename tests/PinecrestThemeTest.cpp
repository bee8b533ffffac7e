// The Pinecrest editor's theme and small widgets: the re-tint of the design
// colours, the palette, the wavetable slot's layout, name and menu, the
// captioned knob's layout, and the look-and-feel's colours. No painting is
// pinned to pixels (font widths differ between systems).

#include "hosted/pinecrest/interface/PinecrestTheme.h"

#include <gtest/gtest.h>

using namespace brvl_pinecrest;

namespace
{
// The theme and palette are shared by all tests in the process. The destructor puts the design
// colours back however a test ends, a failed ASSERT included, so later tests don't inherit a
// turned colour.
struct ThemeReset
{
    ~ThemeReset()
    {
        getTheme().currentThemeGrey = juce::Colour (designGrey);
        getTheme().currentThemeBlue = juce::Colour (designBlue);
        // The palette is derived from the two theme colours, so it has to be rebuilt after they
        // are restored.
        rebuildThemePalette();
    }
};
} // namespace

TEST (PinecrestTheme, DesignColoursLeaveThePaletteAsDrawnAndATurnedBlueTurnsTheBlueFamily)
{
    ThemeReset reset;
    // Built anew here, so the figures below don't depend on whether anything filled the palette
    // before.
    rebuildThemePalette();
    EXPECT_EQ (getPalette().face.getARGB(), 0xffcdd2dau);
    EXPECT_EQ (getPalette().accentGlow.getARGB(), 0x443ab0ffu);
    EXPECT_EQ (getPalette().caption.getARGB(), 0xff606a7au);

    // Read after the first rebuild, so that the next one must raise it by exactly one.
    const int generation = getTheme().paletteGeneration;
    const juce::Colour blue (designBlue);
    // The hue is a fraction of a full turn, and fmod wraps it: 0.95 + 0.1 becomes 0.05. Saturation
    // and brightness stay, so only the turn can move the derived colours.
    getTheme().currentThemeBlue = juce::Colour::fromHSV (std::fmod (blue.getHue() + 0.1f, 1.0f),
                                                         blue.getSaturation(), blue.getBrightness(), 1.0f);
    rebuildThemePalette();
    EXPECT_EQ (getTheme().paletteGeneration, generation + 1);
    // The design value of accentDeep. It must turn by the same 0.1 as the theme blue; the
    // tolerance covers rounding to eight bits per channel.
    const juce::Colour deep (0xff1a70cc);
    EXPECT_NEAR (getPalette().accentDeep.getHue(), std::fmod (deep.getHue() + 0.1f, 1.0f), 0.01f);
    EXPECT_EQ (getPalette().face.getARGB(), 0xffcdd2dau) << "the grey family stays";
    EXPECT_EQ (getPalette().accentGlow.getAlpha(), 0x44);

    // A darker grey darkens what does not keep its brightness.
    getTheme().currentThemeGrey = juce::Colour (0xff60646a);
    rebuildThemePalette();
    EXPECT_LT (getPalette().face.getBrightness(), juce::Colour (0xffcdd2da).getBrightness() - 0.1f);
    EXPECT_NEAR (getPalette().ink.getBrightness(), juce::Colour (0xff1e2230).getBrightness(), 0.01f);
}

TEST (PinecrestTheme, MapThemeRatioMovesProportionallyAndNeverDividesByNearlyZero)
{
    struct Case
    {
        float v, from, to, expected;
    };
    // Downwards the value scales with the colour: 0.5 * 0.4 / 0.8 is 0.25. Upwards the distance to
    // 1 scales instead, so 1.0 stays 1.0 where a plain ratio would give 3. With from almost 0 or
    // almost 1 the divisor would vanish, and the value comes back unchanged.
    const Case cases[] = { { 0.5f, 0.8f, 0.4f, 0.25f }, { 0.5f, 0.00005f, 0.0f, 0.5f }, { 0.5f, 0.5f, 0.75f, 0.75f },
                           { 0.3f, 0.99995f, 1.0f, 0.3f }, { 1.0f, 0.2f, 0.6f, 1.0f } };
    for (const auto& c : cases)
        EXPECT_NEAR (mapThemeRatio (c.v, c.from, c.to), c.expected, 1e-6f) << c.v << " " << c.from << " " << c.to;
}

TEST (PinecrestTheme, TheWavetableSlotLaysOutReadsItsNameAndRoutesItsMenu)
{
    // Eight pixels of the width are a gap and the rest is halved. At 101 the button keeps 46 and
    // the slider takes the odd pixel, so 54 + 47 still reaches the right edge.
    for (const auto& [width, slider] : { std::pair { 100, 46 }, std::pair { 101, 47 } })
    {
        WtSlot slot ("A");
        slot.setSize (width, 20);
        EXPECT_EQ (slot.getButtonArea().getWidth(), 46);
        EXPECT_EQ (slot.position.getX(), 54);
        EXPECT_EQ (slot.position.getWidth(), slider);
    }
    WtSlot slot ("B");
    juce::String loaded;
    std::vector<int> loads;
    int clears = 0;
    // The slot asks for the name through this callback, so a change of the variable shows once
    // refreshName is called.
    slot.getLoadedName = [&loaded] { return loaded; };
    slot.onLoad = [&loads] (int n) { loads.push_back (n); };
    slot.onClear = [&clears] { ++clears; };
    // Loading must be possible while no table is loaded.
    EXPECT_TRUE (slot.makeMenu().containsAnyActiveItems());
    loaded = "mywave";
    slot.refreshName();
    EXPECT_EQ (slot.getShownName(), "mywave");
    // Result 1 loads with 0, 2048 is handed on as it is, 2 clears, and 0, which JUCE returns for a
    // dismissed menu, does nothing.
    for (const int result : { 1, 2048, 2, 0 })
        slot.handleMenuResult (result);
    EXPECT_EQ (loads, (std::vector<int> { 0, 2048 }));
    EXPECT_EQ (clears, 1);

    // "Clear wavetable" is offered only with a table loaded.
    const auto itemEnabled = [] (const juce::PopupMenu& menu, int id) {
        // next() has to be called before each getItem(). Submenus are not searched.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().itemID == id)
                return it.getItem().isEnabled;
        // An absent item counts as disabled, so the check for false below holds either way.
        return false;
    };
    EXPECT_TRUE (itemEnabled (slot.makeMenu(), 2));
    loaded = {};
    slot.refreshName();
    EXPECT_FALSE (itemEnabled (slot.makeMenu(), 2));

    WtSlot bare ("A"); // no callbacks set: nothing happens
    bare.handleMenuResult (1);
    bare.handleMenuResult (2);
    bare.refreshName();
    EXPECT_EQ (bare.getShownName(), "");
}

TEST (PinecrestTheme, TheKnobIsAtMost66PixelsWithItsCaptionBelow)
{
    LKnob knob ("Rate");
    knob.setSize (80, 100);
    EXPECT_EQ (knob.getSlider().getWidth(), 66);
    // The knob's 66 pixels and 12 for the caption make a block of 78, centred in the height of 100
    // at y 11.
    EXPECT_EQ (knob.getSlider().getY(), (100 - 78) / 2);
    EXPECT_EQ (LKnob::getKnobArea ({ 0, 0, 80, 100 }), juce::Rectangle<int> (0, 11, 80, 78));
    knob.setSize (40, 40);
    // Here the height is the limit: 40 less the 12 for the caption leaves 28.
    EXPECT_EQ (knob.getSlider().getWidth(), 28);
}

TEST (PinecrestTheme, TheLookAndFeelTakesItsColoursFromThePalette)
{
    ThemeReset reset;
    PineLAF laf;
    // The constructor alone must have taken the colours, as applyThemeColours has not been called
    // yet.
    EXPECT_EQ (laf.findColour (juce::ComboBox::backgroundColourId), getPalette().face);
    EXPECT_EQ (laf.findColour (juce::PopupMenu::highlightedBackgroundColourId), getPalette().accentDeep);
    getTheme().currentThemeBlue = juce::Colour (0xffff6030);
    // The order matters: the palette is derived from the theme first, and the look-and-feel then
    // takes its colours from the palette.
    rebuildThemePalette();
    laf.applyThemeColours();
    EXPECT_EQ (laf.findColour (juce::ComboBox::arrowColourId), getPalette().accent);
    // Shows that the accent really moved; otherwise the comparison above could hold with nothing
    // changed.
    EXPECT_NE (getPalette().accent.getARGB(), designBlue);

    // The knob draws at every size down to nothing.
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    juce::Slider slider;
    for (const int size : { 64, 16, 8 })
        for (const float pos : { 0.0f, 0.5f, 1.0f })
            laf.drawRotarySlider (g, 0, 0, size, size, pos, -2.4f, 2.4f, slider);
    // The centre of the 64 pixel knob. The image starts out transparent, so any other value means
    // something was drawn.
    EXPECT_NE (image.getPixelAt (32, 32).getARGB(), 0u);
}

// Menu items: a highlighted item is filled only while it is active, a
// separator is one line of the track colour across the middle, a ticked item
// shows its dot at x 4.
TEST (PinecrestTheme, MenuItemsFillOnlyWhenActiveAndHighlighted)
{
    ThemeReset reset;
    PineLAF laf;
    const auto& p = getPalette();
    const juce::Rectangle<int> area (0, 0, 200, 24);
    struct Case
    {
        bool separator, active, highlighted, ticked;
        juce::Point<int> probe;
        juce::Colour expected; // transparent: nothing drawn there
    };
    // The fill is probed at x 1, close to the left edge. The separator is probed on the middle
    // row, 12 of 24, and at row 6, where it must leave nothing.
    const Case cases[] = {
        { false, false, true, false, { 100, 12 }, juce::Colours::transparentBlack },
        { false, true, false, false, { 100, 12 }, juce::Colours::transparentBlack },
        { false, true, true, false, { 1, 12 }, p.accentDeep },
        { true, true, false, false, { 100, 12 }, p.track },
        { true, true, false, false, { 100, 6 }, juce::Colours::transparentBlack },
        { false, true, false, true, { 7, 12 }, p.accent },
    };
    for (const auto& c : cases)
    {
        // A new transparent image for each case, so that alpha 0 at the probe means nothing was
        // drawn there.
        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        // The text is empty, so no letter can cover the probe point.
        laf.drawPopupMenuItem (g, area, c.separator, c.active, c.highlighted, c.ticked, false, {}, {}, nullptr, nullptr);
        const auto got = image.getPixelAt (c.probe.x, c.probe.y);
        SCOPED_TRACE (juce::String (c.separator ? "separator" : "item") + (c.active ? " active" : "")
                      + (c.highlighted ? " highlighted" : "") + (c.ticked ? " ticked" : ""));
        EXPECT_EQ (got.getAlpha(), c.expected.getAlpha());
        // A fully transparent pixel carries no colour worth comparing, so the channels are checked
        // only where paint is expected.
        if (c.expected.getAlpha() == 255)
        {
            EXPECT_NEAR (got.getRed(), c.expected.getRed(), 3);
            EXPECT_NEAR (got.getGreen(), c.expected.getGreen(), 3);
            EXPECT_NEAR (got.getBlue(), c.expected.getBlue(), 3);
        }
    }
}

// A knob at its minimum has no value dot at the arc's start: only the dark
// track lies there. A little above it, the pale dot is drawn.
TEST (PinecrestTheme, TheKnobShowsItsValueDotOnlyAboveTheMinimum)
{
    ThemeReset reset;
    PineLAF laf;
    juce::Slider slider;
    // JUCE measures rotary angles clockwise from the top, hence the sine for x and the negated
    // cosine for y. The point comes out at (13, 53).
    const auto startPoint = [] {
        // 64 x 64: centre (32, 32), arc radius 24 + 4, start angle -2.4.
        return juce::Point<int> (juce::roundToInt (32.0 + 28.0 * std::sin (-2.4)),
                                 juce::roundToInt (32.0 - 28.0 * std::cos (-2.4)));
    }();
    // Position 0.001 still counts as the minimum and 0.002 does not. At 0.002 the dot has moved
    // about 0.27 pixels along the arc, so the same point still hits it.
    for (const auto& [position, lit] : { std::pair { 0.0f, false }, std::pair { 0.001f, false }, std::pair { 0.002f, true } })
    {
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        laf.drawRotarySlider (g, 0, 0, 64, 64, position, -2.4f, 2.4f, slider);
        const float brightness = image.getPixelAt (startPoint.x, startPoint.y).getBrightness();
        if (lit)
            EXPECT_GT (brightness, 0.8f) << position;
        else
            EXPECT_LT (brightness, 0.5f) << position;
    }
}
