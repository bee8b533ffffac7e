// What a card paints, read back from its pixels: the body in each of the
// three styles, the selection border, the socket shapes, and the range a
// modulation link spans drawn as a ring over the knob it moves.

#include "CanvasTestSupport.h"
#include "canvas/CardLooks.h"

using namespace brimvale::test;

namespace
{
constexpr juce::uint32 cardArgb = 0xff3070c0;

int channelDistance (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
           + std::abs (a.getBlue() - b.getBlue());
}

struct CardPainting : ::testing::Test
{
    CanvasRig rig;
    Theme saved = Theme::get();

    ~CardPainting() override { Theme::get() = saved; }

    void useStyle (brimvale::cardlooks::Style style)
    {
        auto& theme = Theme::get();
        theme.glass = style == brimvale::cardlooks::Style::glass;
        theme.skeuomorphic = style == brimvale::cardlooks::Style::skeuomorphic;
        rig.canvas.rebuildCards();
    }

    int addColoured (const juce::String& type, int x, int y)
    {
        const int id = rig.add (type, x, y);
        rig.processor.findModule (id)->colour = cardArgb;
        rig.canvas.rebuildCards();
        return id;
    }

    juce::Image snapshot (int id)
    {
        auto& card = rig.card (id);
        return card.createComponentSnapshot (card.getLocalBounds(), true, 1.0f);
    }
};

juce::Colour brighter (juce::Colour c, float k)
{
    auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - v) / (1.0f + k)); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

juce::Colour darker (juce::Colour c, float factor)
{
    auto ch = [factor] (juce::uint8 v) { return (juce::uint8) (v * factor); };
    return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
}

juce::Colour alpha (juce::Colour c, float fraction) { return c.withAlpha ((juce::uint8) juce::roundToInt (fraction * 255.0f)); }

//==============================================================================
// The body pixels read in the left margin of a card of knobs, below the port
// area's gloss and above the bottom band: nothing but the body is drawn there.
TEST_F (CardPainting, EachStylePaintsItsOwnBodyCornersAndBorder)
{
    using Style = brimvale::cardlooks::Style;
    const juce::Colour c (cardArgb);
    const int id = addColoured ("util.testcanvas.seven", 0, 0);
    auto bodyRows = [&] (int h) {
        const int S = rig.card (id).portAreaHeight + 19;
        const int N = h - 2;
        const int band = juce::jmin ((int) (0.2f * (float) N), 22);
        return std::pair<int, int> (S + 4, N + 1 - band - 3);
    };

    // Plain: the card colour, corners of radius 8, a dark 1.2 px border.
    useStyle (Style::plain);
    {
        const auto image = snapshot (id);
        const int h = image.getHeight();
        const auto [y1, y2] = bodyRows (h);
        ASSERT_LT (y1, y2);
        for (int y : { y1, y2 })
            EXPECT_LE (channelDistance (image.getPixelAt (5, y), c), 3) << image.getPixelAt (5, y).toDisplayString (true);
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
        EXPECT_GT (image.getPixelAt (4, 4).getAlpha(), 250); // inside the radius-8 corner
        const auto border = image.getPixelAt (1, (y1 + y2) / 2);
        EXPECT_LT (border.getBrightness(), c.getBrightness() * 0.7f);
    }

    // Skeuomorphic: a vertical gradient from brighter(C, 0.16) at 0.93 at the
    // top to C darkened by 25/27 at 0.9 at the bottom, and screws in the corners.
    useStyle (Style::skeuomorphic);
    {
        const auto image = snapshot (id);
        const int h = image.getHeight(), w = image.getWidth();
        const auto [y1, y2] = bodyRows (h);
        const auto top = alpha (brighter (c, 0.16f), 0.93f), bottom = alpha (darker (c, 25.0f / 27.0f), 0.9f);
        for (int y : { y1, y2 })
        {
            const auto expected = top.interpolatedWith (bottom, ((float) y + 0.5f - 1.0f) / (float) (h - 2));
            const auto pixel = image.getPixelAt (5, y);
            EXPECT_LE (channelDistance (pixel, expected), 9) << y << ": " << pixel.toDisplayString (true) << " for "
                                                             << expected.toDisplayString (true);
            EXPECT_NEAR (pixel.getAlpha(), expected.getAlpha(), 4) << y;
        }
        EXPECT_GT (image.getPixelAt (4, 4).getAlpha(), 200);
        // A screw head in each corner stands out from the body beside it.
        for (auto [x, y] : { std::pair<int, int> { 8, h - 8 }, { w - 8, h - 8 } })
        {
            const auto beside = image.getPixelAt (x + (x < w / 2 ? 12 : -12), y);
            int most = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    most = std::max (most, channelDistance (image.getPixelAt (x + dx, y + dy), beside));
            EXPECT_GT (most, 25) << x << "," << y;
        }
    }

    // Glass: the shadow, the glass tint (the "Gradient Bottom" glass colour
    // darkened by 10/11, 18 % toward C, at 0.66), the sheen and its gradient;
    // corners of radius 12.
    useStyle (Style::glass);
    {
        const auto image = snapshot (id);
        const int h = image.getHeight();
        const auto [y1, y2] = bodyRows (h);
        EXPECT_LT (image.getPixelAt (3, 3).getAlpha(), 40); // outside the radius-12 corner
        const auto& theme = Theme::get();
        const auto tint = alpha (darker (theme.glassColours[1], 10.0f / 11.0f).interpolatedWith (c, 0.18f), 0.66f);
        const auto sheen = theme.glassColours[12];
        for (int y : { y1, y2 })
        {
            const float t = ((float) y + 0.5f - 1.0f) / (float) (h - 2);
            const auto expected = juce::Colours::transparentBlack.overlaidWith (alpha (juce::Colours::black, 0.16f))
                                      .overlaidWith (tint)
                                      .overlaidWith (alpha (sheen, 0.1f))
                                      .overlaidWith (alpha (sheen, 0.16f + (0.02f - 0.16f) * t));
            const auto pixel = image.getPixelAt (5, y);
            EXPECT_LE (channelDistance (pixel, expected), 12) << y << ": " << pixel.toDisplayString (true) << " for "
                                                              << expected.toDisplayString (true);
            EXPECT_NEAR (pixel.getAlpha(), expected.getAlpha(), 6) << y;
        }
    }

    // Selected: a white border in every style (the new cards start
    // unselected).
    for (auto style : { Style::plain, Style::skeuomorphic, Style::glass })
    {
        useStyle (style);
        rig.canvas.selectOnly (id);
        const auto image = snapshot (id);
        const auto border = image.getPixelAt (1, image.getHeight() / 2);
        EXPECT_GT (border.getBrightness(), 0.8f) << (int) style;
        EXPECT_LT (border.getSaturation(), 0.2f) << (int) style;
    }
}

TEST_F (CardPainting, SocketsTakeTheShapeOfTheirKind)
{
    using Style = brimvale::cardlooks::Style;
    useStyle (Style::plain);
    const int id = addColoured ("util.testcanvas.conditional", 0, 0);
    auto& card = rig.card (id);
    const auto image = snapshot (id);
    const auto audio = card.getSocketPosition ("audioIn", true);
    const auto control = card.getSocketPosition ("modIn", true);

    // Both are black inside a white rim; the control socket is a square,
    // so its corner is black where the audio circle leaves the card colour.
    for (auto p : { audio, control })
    {
        EXPECT_LT (image.getPixelAt (p.x, p.y).getBrightness(), 0.05f);
        EXPECT_GT (image.getPixelAt (p.x - 8, p.y).getBrightness(), 0.6f); // the rim at the left edge
    }
    EXPECT_LT (image.getPixelAt (control.x + 5, control.y + 5).getBrightness(), 0.1f);
    EXPECT_LE (channelDistance (image.getPixelAt (audio.x + 6, audio.y + 6), juce::Colour (cardArgb)), 12);

    // The port name sits to the right of an input: text pixels differ from the card colour there.
    int textPixels = 0;
    for (int x = audio.x + 10; x < audio.x + 75; ++x)
        for (int y = audio.y - 7; y < audio.y + 7; ++y)
            textPixels += channelDistance (image.getPixelAt (x, y), juce::Colour (cardArgb)) > 60 ? 1 : 0;
    EXPECT_GT (textPixels, 20);
}

TEST_F (CardPainting, ALinkDrawsTheRangeItSpansAsARingOverTheKnob)
{
    using Style = brimvale::cardlooks::Style;
    struct Case
    {
        const char* name;
        float knob;           // the target knob's value (0..1)
        bool absoluteSource;  // the source sets its target absolutely
        bool bipolar;
        float depth;
        float from, to;       // the expected ring, as proportions of the knob's travel
    };
    const Case cases[] = {
        { "bipolar -0.5 at the minimum: minimum to middle", 0.0f, false, true, -0.5f, 0.0f, 0.5f },
        { "absolute depth 1: the whole range", 0.3f, true, false, 1.0f, 0.0f, 1.0f },
        { "unipolar +0.25 from the middle", 0.5f, false, false, 0.25f, 0.5f, 0.75f },
        { "unipolar -0.25 from the middle", 0.5f, false, false, -0.25f, 0.25f, 0.5f },
        { "bipolar 0.2 around 0.4", 0.4f, false, true, 0.2f, 0.2f, 0.6f },
    };

    for (auto style : { Style::plain, Style::skeuomorphic, Style::glass })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + ", style " + juce::String ((int) style));
            for (int id : rig.processor.getModuleIds())
                rig.processor.removeModule (id);
            const int target = addColoured ("util.testcanvas.seven", 0, 0);
            const int source = rig.add (c.absoluteSource ? "util.testcanvas.absolute" : "util.testcanvas.three", 600, 0);
            rig.processor.findModule (target)->module->setParameter ("k3", c.knob);
            useStyle (style);
            const auto without = snapshot (target);

            rig.processor.addParamCable (source, c.absoluteSource ? "modOut" : "audioOut", target, "k3", c.depth);
            ASSERT_EQ (rig.processor.paramCables.size(), 1u);
            rig.processor.setParamCableBipolar (0, c.bipolar);
            rig.canvas.rebuildCards();
            const auto with = snapshot (target);

            // The knob's ring geometry, in card coordinates.
            auto& card = rig.card (target);
            auto* slider = card.findControl ("k3")->slider.get();
            ASSERT_NE (slider, nullptr);
            const float inset = style == Style::glass ? 6.5f : style == Style::skeuomorphic ? 5.0f : 10.0f;
            const auto area = (slider->getLookAndFeel().getSliderLayout (*slider).sliderBounds.toFloat()
                               + slider->getPosition().toFloat())
                                  .reduced (inset);
            const float r = juce::jmin (area.getWidth(), area.getHeight()) * 0.5f;
            const float outer = r + (style == Style::plain ? 5.5f : 4.0f);
            const auto centre = area.getCentre();
            const auto rotary = slider->getRotaryParameters();
            auto changedAt = [&] (float proportion, float radius) {
                const float a = rotary.startAngleRadians
                                + proportion * (rotary.endAngleRadians - rotary.startAngleRadians);
                const auto p = centre + juce::Point<float> (std::sin (a), -std::cos (a)) * radius;
                const int x = juce::roundToInt (p.x - 0.5f), y = juce::roundToInt (p.y - 0.5f);
                return channelDistance (with.getPixelAt (x, y), without.getPixelAt (x, y));
            };

            const float mid = (0.55f * r + outer) * 0.5f;
            for (float p = 0.05f; p < 1.0f; p += 0.1f)
            {
                const bool inside = p > c.from + 0.03f && p < c.to - 0.03f;
                const bool outside = p < c.from - 0.03f || p > c.to + 0.03f;
                if (inside)
                {
                    EXPECT_GT (changedAt (p, mid), 30) << "no ring at " << p;
                    EXPECT_LE (changedAt (p, outer + 2.5f), 6) << "ring wider than its outer radius at " << p;
                    EXPECT_LE (changedAt (p, 0.55f * r - 2.5f), 6) << "ring inside its hole at " << p;
                }
                else if (outside)
                {
                    EXPECT_LE (changedAt (p, mid), 6) << "ring beyond its range at " << p;
                }
            }

            // A folded card draws no range.
            card.toggleCollapsed();
            rig.canvas.rebuildCards();
            auto& folded = rig.card (target);
            const auto foldedImage = folded.createComponentSnapshot (folded.getLocalBounds(), true, 1.0f);
            folded.toggleCollapsed();
            int pink = 0;
            for (int y = 0; y < foldedImage.getHeight(); ++y)
                for (int x = 0; x < foldedImage.getWidth(); ++x)
                    pink += channelDistance (foldedImage.getPixelAt (x, y), juce::Colour (0xffd970b0)) < 40 ? 1 : 0;
            EXPECT_EQ (pink, 0);
        }
}

} // namespace
