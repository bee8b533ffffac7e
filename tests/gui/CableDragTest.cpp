// Rubber-band cables dragged from a card's sockets.

#include "CanvasTestSupport.h"
#include "modules/filter/BellEQModule.h"

using namespace brimvale::test;

namespace
{
// Four unconnected modules, so each test can count the cables and links it makes itself. Some
// tests drop at fixed coordinates that rely on these positions.
struct CableDrag : ::testing::Test
{
    CanvasRig rig;
    int osc = 0, out = 0, lfo = 0, filter = 0;

    void SetUp() override
    {
        osc = rig.add ("osc.basic", 40, 40);
        out = rig.add ("io.audioOut", 500, 60);
        lfo = rig.add ("util.lfo", 40, 400);
        filter = rig.add ("filter.lowpass", 500, 320);
        // Adding a module changes the processor; the cards that the tests drag from are built
        // here, so this has to come last.
        rig.canvas.rebuildCards();
    }
};

TEST_F (CableDrag, OutputToInputAddsExactlyOneCableAndRecompiles)
{
    // Read before the drag, because the check is that the generation rises, not that it reaches a
    // set number.
    const auto before = rig.graphGeneration();
    rig.pointer.dragFromTo (rig.socketOnCanvas (osc, "audioOut", false), rig.socketOnCanvas (out, "audioIn", true));

    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
    EXPECT_GT (rig.graphGeneration(), before); // the edit went through the processor and its compile
    EXPECT_FALSE (rig.canvas.cableDrag.active);
    EXPECT_FALSE (rig.card (osc).draggingCable);
    // The card that started the band did not move.
    EXPECT_EQ (rig.card (osc).getPosition(), juce::Point<int> (40, 40));
}

TEST_F (CableDrag, ZoomedAndPannedViewStillConnectsTheSocketsUnderThePointer)
{
    rig.canvas.setZoom (0.6f, { 300.0f, 200.0f });
    rig.canvas.setPan (rig.canvas.getPan() + juce::Point<int> (37, -21));
    rig.canvas.applyViewTransform();

    // The socket positions are asked for after the view has changed, so they give where the
    // sockets appear now. With zoom and pan both altered, hit testing that forgot either one would
    // miss.
    rig.pointer.dragFromTo (rig.socketOnCanvas (osc, "audioOut", false), rig.socketOnCanvas (out, "audioIn", true));
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
}

TEST_F (CableDrag, InputToOutputMakesTheCableTheOtherWayRound)
{
    rig.pointer.dragFromTo (rig.socketOnCanvas (out, "audioIn", true), rig.socketOnCanvas (osc, "audioOut", false));
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    // A cable is stored from output to input, whichever end the drag began at.
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
}

TEST_F (CableDrag, OutputOntoAnotherOutputMakesNothing)
{
    rig.pointer.dragFromTo (rig.socketOnCanvas (osc, "audioOut", false),
                            rig.socketOnCanvas (filter, "audioOut", false));
    // Both lists are checked, since a drop can make either an audio cable or a parameter link.
    EXPECT_TRUE (rig.processor.cables.empty());
    EXPECT_TRUE (rig.processor.paramCables.empty());
}

TEST_F (CableDrag, ReleaseOnEmptySpaceMakesNothing)
{
    // This point is clear of all four cards. The active flag has to drop after a failed release
    // too, or the canvas would still count a drag as running.
    rig.pointer.dragFromTo (rig.socketOnCanvas (osc, "audioOut", false), { 1000.0f, 650.0f });
    EXPECT_TRUE (rig.processor.cables.empty());
    EXPECT_FALSE (rig.canvas.cableDrag.active);
}

TEST_F (CableDrag, ReleaseInTheMarginOfATopCardReachesTheSocketBeneath)
{
    // A card on top whose 12-pixel margin covers the output card's input.
    const auto socket = rig.card (out).getSocketPosition ("audioIn", true);
    // The new card's left edge is 8 pixels to the right of the socket and its top 100 above it.
    // The socket is therefore outside the card but within the 12-pixel margin, which the
    // assertions below confirm, along with the card being last in the list.
    const int top = rig.add ("util.testcanvas.seven", socket.x + 8, socket.y - 100);
    rig.canvas.rebuildCards();
    ASSERT_EQ (rig.canvas.cards.back()->moduleId, top);
    ASSERT_TRUE (rig.card (top).getBounds().expanded (12).contains (socket));
    ASSERT_FALSE (rig.card (top).getBounds().contains (socket));

    rig.pointer.dragFromTo (rig.socketOnCanvas (osc, "audioOut", false), rig.onCanvas (socket));
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", out, "audioIn"));
}

TEST_F (CableDrag, OutputOntoAKnobMakesALinkAtAQuarterDepth)
{
    // A drop on a knob adds to paramCables, while a drop on a socket adds to cables.
    rig.pointer.dragFromTo (rig.socketOnCanvas (lfo, "modOut", false), rig.controlCentreOnCanvas (filter, "cutoff"));
    EXPECT_TRUE (rig.processor.cables.empty());
    auto* link = rig.findLink (lfo, "modOut", filter, "cutoff");
    ASSERT_NE (link, nullptr);
    EXPECT_FLOAT_EQ (link->depth, 0.25f);
}

TEST_F (CableDrag, SourceWithAbsoluteOutputsLinksAtFullDepth)
{
    const int absolute = rig.add ("util.testcanvas.absolute", 900, 400);
    rig.canvas.rebuildCards();
    // The same target as in the LFO test, which gives 0.25. Only the source differs, so the depth
    // of 1 follows from its absolute outputs.
    rig.pointer.dragFromTo (rig.socketOnCanvas (absolute, "modOut", false),
                            rig.controlCentreOnCanvas (filter, "cutoff"));
    auto* link = rig.findLink (absolute, "modOut", filter, "cutoff");
    ASSERT_NE (link, nullptr);
    EXPECT_FLOAT_EQ (link->depth, 1.0f);
}

// A modulation output dropped onto a bell's dot in the 3-Bell EQ's display
// links that bell's frequency, which asks for full depth.
TEST_F (CableDrag, OutputOntoABellDotLinksThatBellsFrequency)
{
    const int eq = rig.add ("filter.belleq", 860, 40);
    rig.canvas.rebuildCards();
    for (int n = 0; n < 3; ++n)
    {
        // Card and content are looked up again in each pass, so no pointer is carried over from
        // before the previous drop.
        auto& card = rig.card (eq);
        auto* dots = dynamic_cast<brimvale::CustomParamCableTargets*> (card.extraContent.get());
        ASSERT_NE (dots, nullptr);
        const auto id = brimvale::freqParamId (n);
        // Each position is relative to its parent: the card in the patch, the content in the card,
        // the dot in the content. The sum is a patch position, which onCanvas turns into a canvas
        // one.
        const auto dot = card.getPosition() + card.extraContent->getPosition() + dots->positionOf (id);
        rig.pointer.dragFromTo (rig.socketOnCanvas (lfo, "modOut", false), rig.onCanvas (dot));
        auto* link = rig.findLink (lfo, "modOut", eq, id);
        ASSERT_NE (link, nullptr) << "bell " << n;
        EXPECT_FLOAT_EQ (link->depth, 1.0f) << "bell " << n;
    }
    // One LFO output feeds all three bells; a later link does not replace an earlier one.
    EXPECT_EQ (rig.processor.paramCables.size(), 3u);
    EXPECT_TRUE (rig.processor.cables.empty());
}

TEST_F (CableDrag, FromAnInputOntoAKnobMakesNoLink)
{
    // The drag starts at an input, and a link needs an output as its source, so neither list gains
    // an entry.
    rig.pointer.dragFromTo (rig.socketOnCanvas (filter, "modIn", true), rig.controlCentreOnCanvas (osc, "volume"));
    EXPECT_TRUE (rig.processor.paramCables.empty());
    EXPECT_TRUE (rig.processor.cables.empty());
}

TEST_F (CableDrag, BandFollowsThePointerInPatchCoordinates)
{
    // At half zoom, view and patch coordinates differ, so a missing conversion cannot pass
    // unnoticed.
    rig.canvas.setZoom (0.5f, { 0.0f, 0.0f });
    rig.pointer.down (rig.socketOnCanvas (osc, "audioOut", false));
    ASSERT_TRUE (rig.canvas.cableDrag.active);
    rig.pointer.drag ({ 300.0f, 200.0f });
    // The band's end is held in whole patch units, hence the rounding before an exact comparison.
    const auto expected = rig.canvas.viewToPatch ({ 300.0f, 200.0f }).roundToInt();
    EXPECT_EQ (rig.canvas.cableDrag.end, expected);
    rig.pointer.up ({ 300.0f, 200.0f });
}

} // namespace
