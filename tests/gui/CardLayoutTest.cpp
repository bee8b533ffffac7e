// Card size, layout, sockets and the geometric queries the canvas asks.

#include "CanvasTestSupport.h"

using namespace brimvale::test;

namespace
{
struct Layout : ::testing::Test
{
    CanvasRig rig;

    ModuleComponent& cardOf (const juce::String& type)
    {
        const int id = rig.add (type, 100, 100);
        rig.canvas.rebuildCards();
        return rig.card (id);
    }
};

TEST_F (Layout, ThreeInputsAndOneOutput)
{
    auto& card = cardOf ("util.testcanvas.three");
    EXPECT_EQ (card.portAreaHeight, 100);
    ASSERT_EQ (card.sockets.size(), 4u);
    EXPECT_EQ (card.sockets[0].centre, juce::Point<int> (19, 38));
    EXPECT_EQ (card.sockets[1].centre.y, 68);
    EXPECT_EQ (card.sockets[2].centre.y, 98);
    EXPECT_EQ (card.sockets[3].centre, juce::Point<int> (card.getWidth() - 19, 68));
    EXPECT_FALSE (card.sockets[3].isInput);
    // No parameters: header, port area, gap and bottom margin.
    EXPECT_EQ (card.getHeight(), 18 + 100 + 2 + 8);

    card.toggleCollapsed();
    EXPECT_EQ (card.getHeight(), 126);
    EXPECT_TRUE (card.isCollapsed());
    EXPECT_TRUE (rig.processor.findModule (card.moduleId)->collapsed);
}

TEST_F (Layout, ModuleWithoutPortsHasTheMinimumPortArea)
{
    auto& card = cardOf ("util.testcanvas.seven");
    EXPECT_EQ (card.portAreaHeight, 52);
    EXPECT_TRUE (card.sockets.empty());
}

TEST_F (Layout, WidthFollowsTheBusiestRowOrTheExtraContent)
{
    auto& seven = cardOf ("util.testcanvas.seven");
    EXPECT_EQ (seven.getWidth(), 7 * 46 + 20);
    EXPECT_EQ (seven.gridColumns(), 7);
    EXPECT_EQ (ModuleComponent::estimateWidth (*rig.processor.findModule (seven.moduleId)->info, nullptr), 342);
    EXPECT_EQ (cardOf ("util.testcanvas.wide").getWidth(), 600);
    EXPECT_EQ (cardOf ("util.testcanvas.three").getWidth(), 250);
}

TEST_F (Layout, HiddenRowTakesNoSpaceAndNoTitle)
{
    auto& card = cardOf ("util.testcanvas.conditional");
    auto* depth = card.findControl ("depth");
    ASSERT_NE (depth, nullptr);
    EXPECT_FALSE (depth->visible);
    EXPECT_FALSE (depth->component()->isVisible());
    for (auto& label : card.sectionLabels)
        EXPECT_NE (label.text, "Modulation");
    const int heightWithout = card.getHeight();
    const int width = card.getWidth();

    // "shape" to Saw shows the knob at once, under its section title.
    auto* shape = card.findControl ("shape")->slider.get();
    ASSERT_NE (shape, nullptr);
    shape->setValue (1.0, juce::sendNotificationSync);
    EXPECT_TRUE (card.findControl ("depth")->visible);
    EXPECT_EQ (card.getHeight(), heightWithout + 20 + 82 + 2);
    EXPECT_EQ (card.getWidth(), width);
    ASSERT_FALSE (card.sectionLabels.empty());
    EXPECT_EQ (card.sectionLabels[0].text, "Modulation");
}

TEST_F (Layout, RowsPlaceCaptionsAndControls)
{
    auto& card = cardOf ("util.testcanvas.seven");
    const int y = 18 + 52 + 2;
    ASSERT_EQ ((card.getWidth() - 20) / 7, 46);
    for (int i = 0; i < 7; ++i)
    {
        auto* c = card.findControl ("k" + juce::String (i));
        ASSERT_NE (c, nullptr);
        EXPECT_EQ (c->captionBounds, juce::Rectangle<int> (10 + 46 * i, y, 46, 14));
        // Each knob stays inside its own column, a pixel in from each side,
        // so its neighbours' link targets are theirs.
        EXPECT_EQ (c->component()->getBounds(), juce::Rectangle<int> (11 + 46 * i, y + 15, 44, 66)) << i;
    }
    EXPECT_EQ (card.getHeight(), y + 82 + 2 + 8);
}

TEST_F (Layout, ExtraContentAndItsTitleComeAfterTheRows)
{
    auto& card = cardOf ("util.testcanvas.wide");
    ASSERT_NE (card.extraContent, nullptr);
    const int rowsEnd = 18 + 52 + 2 + 82 + 2;
    EXPECT_EQ (card.extraContent->getBounds(), juce::Rectangle<int> (10, rowsEnd + 20, 580, 60));
    EXPECT_EQ (card.getHeight(), rowsEnd + 20 + 60 + 4 + 8);
}

TEST_F (Layout, SocketHitIsWithinFifteenPixels)
{
    auto& card = cardOf ("util.testcanvas.three");
    const auto centre = card.sockets[0].centre;
    EXPECT_EQ (card.socketAt (centre + juce::Point<int> (14, 0)), &card.sockets[0]);
    EXPECT_EQ (card.socketAt (centre + juce::Point<int> (15, 0)), nullptr);
    EXPECT_EQ (card.socketAt (centre + juce::Point<int> (9, 11)), &card.sockets[0]); // 14.2 truncates to 14
    EXPECT_EQ (card.getSocketPosition ("inB", true), card.getPosition() + card.sockets[1].centre);
    EXPECT_EQ (card.getSocketPosition ("nothing", true), card.getBounds().getCentre());
}

TEST_F (Layout, ParamAtFindsModulatableKnobsAndContentTargets)
{
    auto& card = cardOf ("util.testcanvas.wide");
    auto* level = card.findControl ("level");
    ASSERT_NE (level, nullptr);
    EXPECT_EQ (card.paramAt (level->component()->getBounds().getCentre()), level->param);
    EXPECT_EQ (card.paramAt (level->component()->getBounds().getTopLeft() - juce::Point<int> (2, 2)), level->param);

    // The pad's own target for the hidden "pos", and where links to it are drawn.
    const auto pad = card.extraContent->getBounds();
    auto* pos = card.paramAt (pad.getTopLeft() + juce::Point<int> (20, 10));
    ASSERT_NE (pos, nullptr);
    EXPECT_EQ (pos->id, "pos");
    EXPECT_EQ (card.paramAt (pad.getTopLeft() + juce::Point<int> (300, 10)), nullptr);
    EXPECT_EQ (card.getParamAnchor ("pos"), card.getPosition() + pad.getTopLeft() + juce::Point<int> (50, 20));
    EXPECT_EQ (card.getParamAnchor ("unknown"), card.getPosition() + juce::Point<int> (300, card.portAreaHeight / 2));
}

TEST_F (Layout, FoldedCardHidesItsLinksTargets)
{
    const int lfo = rig.add ("util.lfo", 0, 0);
    const int filter = rig.add ("filter.lowpass", 400, 0);
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", 0.5f));
    rig.canvas.rebuildCards();
    auto& card = rig.card (filter);
    juce::Point<float> from, to;
    ASSERT_TRUE (rig.canvas.linkEndpoints (rig.processor.paramCables[0], from, to));
    const auto path = PatchCanvas::makeCablePath (from, to);
    const auto mid = path.getPointAlongPath (path.getLength() * 0.5f);
    ASSERT_EQ (rig.canvas.linkAt (mid, 6.0f), 0);

    card.toggleCollapsed();
    EXPECT_FALSE (card.isParamShown ("cutoff"));
    EXPECT_EQ (rig.canvas.linkAt (mid, 6.0f), -1);
    // Folding survives a rebuild: it lives in the patch.
    rig.canvas.rebuildCards();
    EXPECT_TRUE (rig.card (filter).isCollapsed());
}

TEST_F (Layout, CardOfAModuleThatIsGoneAnswersItsFallbacks)
{
    auto& card = cardOf ("util.testcanvas.three");
    const int id = card.moduleId;
    rig.processor.removeModule (id);
    EXPECT_EQ (card.layoutContent (false), 40);
    EXPECT_EQ (card.cardWidth(), 250);
    EXPECT_FALSE (card.isCollapsed());
    card.toggleCollapsed();
    card.toggleGraph();
    card.refreshControlsFromModule();
    juce::Image image (juce::Image::ARGB, 300, 200, true);
    {
        juce::Graphics g (image);
        card.paintEntireComponent (g, false);
    }
    // A card whose module is gone paints nothing of its own.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F (Layout, AudioCablesAreDrawnInTheSourceCardsColourAndHangDown)
{
    const int osc = rig.add ("osc.basic", 0, 0);
    const int out = rig.add ("io.audioOut", 700, 0);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", out, "audioIn"));
    rig.canvas.rebuildCards();
    Theme::get().grid = false;

    for (bool straight : { false, true })
    {
        Theme::get().wires = straight;
        juce::Point<float> from, to;
        ASSERT_TRUE (rig.canvas.cableEndpoints (rig.processor.cables[0], from, to));
        const auto path = PatchCanvas::makeCablePath (from, to);
        const auto mid = path.getPointAlongPath (path.getLength() * 0.5f);
        if (straight)
            EXPECT_NEAR (mid.y, (from.y + to.y) * 0.5f, 0.5f);
        else
            EXPECT_GT (mid.y, juce::jmax (from.y, to.y) + 30.0f); // it sags below both ends

        auto image = rig.canvas.createComponentSnapshot (rig.canvas.getLocalBounds());
        const auto pixel = image.getPixelAt (juce::roundToInt (mid.x), juce::roundToInt (mid.y));
        const auto expected = Theme::get().colours[0].overlaidWith (
            PatchCanvas::cardColour (*rig.processor.findModule (osc)).withAlpha ((juce::uint8) 0xeb));
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 24) << straight;
        EXPECT_NEAR (pixel.getGreen(), expected.getGreen(), 24) << straight;
        EXPECT_NEAR (pixel.getBlue(), expected.getBlue(), 24) << straight;
    }
    Theme::get().wires = false;
    Theme::get().grid = true;
}

// Along its middle an audio cable is one unbroken stroke; a control cable is
// dashes with the canvas showing between them.
TEST_F (Layout, ControlCablesAreDashedAndAudioCablesSolid)
{
    const struct
    {
        const char *source, *output, *target, *input;
        int y;
        bool dashed;
    } cases[] = { { "osc.basic", "audioOut", "io.audioOut", "audioIn", 0, false },
                  { "util.testcanvas.absolute", "modOut", "util.testcanvas.conditional", "modIn", 350, true } };
    for (const auto& c : cases)
    {
        const int from = rig.add (c.source, 0, c.y);
        const int to = rig.add (c.target, 700, c.y);
        ASSERT_TRUE (rig.processor.addCable (from, c.output, to, c.input)) << c.source;
    }
    rig.canvas.rebuildCards();
    Theme::get().grid = false;
    const auto image = rig.canvas.createComponentSnapshot (rig.canvas.getLocalBounds());
    const auto background = Theme::get().colours[0];

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        juce::Point<float> from, to;
        ASSERT_TRUE (rig.canvas.cableEndpoints (rig.processor.cables[i], from, to));
        const auto path = PatchCanvas::makeCablePath (from, to);
        const float length = path.getLength();
        int samples = 0, showingCanvas = 0;
        for (float along = 0.3f * length; along <= 0.7f * length; along += 0.5f, ++samples)
        {
            const auto p = path.getPointAlongPath (along);
            const auto pixel = image.getPixelAt (juce::roundToInt (p.x), juce::roundToInt (p.y));
            if (std::abs (pixel.getRed() - background.getRed()) <= 6
                && std::abs (pixel.getGreen() - background.getGreen()) <= 6
                && std::abs (pixel.getBlue() - background.getBlue()) <= 6)
                ++showingCanvas;
        }
        if (cases[i].dashed)
        {
            EXPECT_GT (showingCanvas, samples / 5) << "gaps between the dashes";
            EXPECT_LT (showingCanvas, samples * 7 / 10) << "dashes";
        }
        else
            EXPECT_EQ (showingCanvas, 0) << "one stroke";
    }
    Theme::get().grid = true;
}

// The selected cable turns white at the cables' alpha; the selected link
// turns opaque white, down to the dot at its end.
TEST_F (Layout, SelectedCableAndLinkTurnWhite)
{
    const int osc = rig.add ("osc.basic", 0, 0);
    const int out = rig.add ("io.audioOut", 700, 0);
    ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", out, "audioIn"));
    const int lfo = rig.add ("util.lfo", 0, 350);
    const int filter = rig.add ("filter.lowpass", 700, 350);
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", 0.5f));
    rig.canvas.rebuildCards();
    Theme::get().grid = false;

    juce::Point<float> from, to, linkFrom, linkEnd;
    ASSERT_TRUE (rig.canvas.cableEndpoints (rig.processor.cables[0], from, to));
    ASSERT_TRUE (rig.canvas.linkEndpoints (rig.processor.paramCables[0], linkFrom, linkEnd));
    const auto cable = PatchCanvas::makeCablePath (from, to);
    const auto mid = cable.getPointAlongPath (cable.getLength() * 0.5f);
    const auto background = Theme::get().colours[0];
    const auto white = juce::Colour (0xffffffff);

    for (bool selected : { false, true })
    {
        rig.canvas.setSelectedCable (selected ? 0 : -1);
        rig.canvas.setSelectedLink (selected ? 0 : -1);
        const auto image = rig.canvas.createComponentSnapshot (rig.canvas.getLocalBounds());
        const auto onCable = image.getPixelAt (juce::roundToInt (mid.x), juce::roundToInt (mid.y));
        const auto base =
            selected ? white : PatchCanvas::cardColour (*rig.processor.findModule (osc));
        const auto expected = background.overlaidWith (base.withAlpha ((juce::uint8) 0xeb));
        EXPECT_NEAR (onCable.getRed(), expected.getRed(), 24) << selected;
        EXPECT_NEAR (onCable.getGreen(), expected.getGreen(), 24) << selected;
        EXPECT_NEAR (onCable.getBlue(), expected.getBlue(), 24) << selected;

        const auto dot = image.getPixelAt (juce::roundToInt (linkEnd.x), juce::roundToInt (linkEnd.y));
        if (selected)
            EXPECT_EQ (dot.getARGB(), white.getARGB());
        else
            EXPECT_NE (dot.getARGB(), white.getARGB());
    }
    Theme::get().grid = true;
}

} // namespace
