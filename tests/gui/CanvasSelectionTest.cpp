// Selection, deletion, the marquee and the two modes.

#include "CanvasTestSupport.h"

using namespace brimvale::test;

namespace
{
const juce::KeyPress deleteKey (juce::KeyPress::deleteKey);

// A small patch with every kind of connection. Cable 0 runs from oscillator to filter and cable 1
// from filter to output; link 0 goes from the LFO to the filter's cutoff and link 1 from the LFO
// to the oscillator's volume. The tests use these indices, so the order of the calls matters.
struct CanvasSelection : ::testing::Test
{
    CanvasRig rig;
    int osc = 0, out = 0, lfo = 0, filter = 0;

    void SetUp() override
    {
        osc = rig.add ("osc.basic", 40, 40);
        out = rig.add ("io.audioOut", 900, 40);
        lfo = rig.add ("util.lfo", 40, 400);
        filter = rig.add ("filter.lowpass", 450, 40);
        ASSERT_TRUE (rig.processor.addCable (osc, "audioOut", filter, "audioIn"));
        ASSERT_TRUE (rig.processor.addCable (filter, "audioOut", out, "audioIn"));
        ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", 0.3f));
        ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", osc, "volume", 0.2f));
        rig.canvas.rebuildCards();
    }

    // A point in the middle of the card's width and 40 patch units below its top, where a press
    // selects or drags the card.
    juce::Point<float> titleOf (int id)
    {
        auto& c = rig.card (id);
        return rig.onCanvas (c.getPosition() + juce::Point<int> (c.getWidth() / 2, 40));
    }

    // Finds a canvas position where a click reaches this cable. It walks the drawn path from a
    // tenth of its length onwards and takes the first point that no card covers and where the hit
    // test names this very cable. If there is none, the test fails with a message and gets the
    // origin.
    juce::Point<float> pointOnCable (int index)
    {
        juce::Point<float> from, to;
        rig.canvas.cableEndpoints (rig.processor.cables[(size_t) index], from, to);
        auto path = PatchCanvas::makeCablePath (from, to);
        for (float f = 0.1f; f < 0.95f; f += 0.05f)
        {
            const auto p = path.getPointAlongPath (path.getLength() * f);
            if (rig.canvas.getComponentAt (rig.canvas.patchToView (p)) == &rig.canvas
                && rig.canvas.cableAt (p, 9.0f) == index)
                return rig.canvas.patchToView (p);
        }
        ADD_FAILURE() << "no free point on cable " << index;
        return {};
    }

    // Works like pointOnCable, but in finer steps and with one more condition: no cable may be
    // within 9 units. A click near both could otherwise pick the cable instead of the link.
    juce::Point<float> pointOnLink (int index)
    {
        juce::Point<float> from, to;
        rig.canvas.linkEndpoints (rig.processor.paramCables[(size_t) index], from, to);
        auto path = PatchCanvas::makeCablePath (from, to);
        for (float f = 0.1f; f < 0.95f; f += 0.02f)
        {
            const auto p = path.getPointAlongPath (path.getLength() * f);
            if (rig.canvas.getComponentAt (rig.canvas.patchToView (p)) == &rig.canvas
                && rig.canvas.cableAt (p, 9.0f) < 0 && rig.canvas.linkAt (p, 6.0f) == index)
                return rig.canvas.patchToView (p);
        }
        ADD_FAILURE() << "no free point on link " << index;
        return {};
    }
};

TEST_F (CanvasSelection, DeletingACardRemovesItsCablesAndLinks)
{
    rig.pointer.down (titleOf (filter));
    rig.pointer.up (titleOf (filter));
    ASSERT_EQ (rig.canvas.selectedModule, filter);

    EXPECT_TRUE (rig.canvas.keyPressed (deleteKey));
    EXPECT_EQ (rig.processor.findModule (filter), nullptr);
    EXPECT_EQ (rig.canvas.findCard (filter), nullptr);
    EXPECT_TRUE (rig.processor.cables.empty());
    // The link from the LFO to the oscillator has neither end on the filter, so it is the one that
    // survives and moves down to index 0.
    ASSERT_EQ (rig.processor.paramCables.size(), 1u);
    EXPECT_EQ (rig.processor.paramCables[0].toModule, osc);
    EXPECT_EQ (rig.canvas.selectedModule, -1);
    EXPECT_EQ (rig.canvas.cards.size(), 3u);
}

TEST_F (CanvasSelection, DeleteWithASelectedCableRemovesOnlyTheCable)
{
    rig.canvas.setSelection ({ osc, lfo });
    const auto at = pointOnCable (1);
    rig.pointer.down (at);
    rig.pointer.up (at);
    ASSERT_EQ (rig.canvas.getSelectedCable(), 1);
    // Written directly after the click, so that a cable and modules are selected together when the
    // key arrives. The cable has to win: the two modules stay, and of the cables only number 1
    // goes.
    rig.canvas.regionSelection = { osc, lfo }; // modules selected as well

    EXPECT_TRUE (rig.canvas.keyPressed (deleteKey));
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (osc, "audioOut", filter, "audioIn"));
    EXPECT_NE (rig.processor.findModule (osc), nullptr);
    EXPECT_NE (rig.processor.findModule (lfo), nullptr);
}

TEST_F (CanvasSelection, SelectedLinkIsKeptByWhatItConnects)
{
    const auto at = pointOnLink (1);
    rig.pointer.down (at);
    rig.pointer.up (at);
    ASSERT_EQ (rig.canvas.getSelectedLink(), 1);

    // Another link goes (from a card's link menu, say), shifting the list.
    rig.processor.removeParamCable (0);
    // Removing link 0 moves the selected one from index 1 to 0. The getter has to find it again by
    // its ends, as a remembered index of 1 would now point past the end of the list.
    ASSERT_EQ (rig.canvas.getSelectedLink(), 0);

    EXPECT_TRUE (rig.canvas.keyPressed (deleteKey));
    EXPECT_TRUE (rig.processor.paramCables.empty());
}

TEST_F (CanvasSelection, SelectedLinkThatIsGoneSelectsNothing)
{
    const auto at = pointOnLink (0);
    rig.pointer.down (at);
    rig.pointer.up (at);
    ASSERT_EQ (rig.canvas.getSelectedLink(), 0);
    rig.processor.removeParamCable (0);

    // Index 0 is still valid but now belongs to the link to the oscillator's volume. A selection
    // kept as a bare index would make the delete key remove that one.
    EXPECT_EQ (rig.canvas.getSelectedLink(), -1);
    EXPECT_FALSE (rig.canvas.keyPressed (deleteKey));
    ASSERT_EQ (rig.processor.paramCables.size(), 1u); // the other link is untouched
}

TEST_F (CanvasSelection, ModifiedDeleteKeysAreLeftToOthers)
{
    rig.canvas.selectModule (osc);
    // False tells the caller that the key was not used, so it can be handled elsewhere. The module
    // is selected, so a plain delete would have removed it.
    EXPECT_FALSE (
        rig.canvas.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey, juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (
        rig.canvas.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE (rig.processor.findModule (osc), nullptr);

    bool asked = false;
    // The hook is asked before the canvas acts on the key itself. Its lambda sets the flag and
    // returns true, which counts as handled, so the selected oscillator survives even a plain
    // delete.
    rig.canvas.onKey = [&] (const juce::KeyPress&) { return asked = true; };
    EXPECT_TRUE (rig.canvas.keyPressed (deleteKey));
    EXPECT_TRUE (asked);
    EXPECT_NE (rig.processor.findModule (osc), nullptr);
}

TEST_F (CanvasSelection, DoubleClickOnACableRemovesIt)
{
    const auto at = pointOnCable (0);
    // The last argument is the number of clicks. The event goes straight to the handler, without
    // the two presses that would come before it in real use.
    rig.canvas.mouseDoubleClick (
        makeMouseEvent (rig.canvas, at, juce::ModifierKeys::leftButtonModifier, juce::Time (5), at, juce::Time (5), 2));
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (filter, "audioOut", out, "audioIn"));

    // No card, cable or link is near this point, so the same gesture has to leave everything in
    // place.
    const juce::Point<float> empty (1100.0f, 650.0f);
    rig.canvas.mouseDoubleClick (makeMouseEvent (rig.canvas, empty, juce::ModifierKeys::leftButtonModifier,
                                                 juce::Time (9), empty, juce::Time (9), 2));
    EXPECT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_EQ (rig.processor.paramCables.size(), 2u);
}

TEST_F (CanvasSelection, MarqueeSelectsInPatchCoordinatesAtAnyZoom)
{
    rig.canvas.setRegionSelect (true);
    rig.canvas.setZoom (0.5f, { 0.0f, 0.0f });
    rig.canvas.setPan ({ 100, 50 });
    rig.canvas.applyViewTransform();

    // Around the oscillator and the LFO only, in canvas pixels of this view.
    const auto a = rig.onCanvas ({ 20, 20 });
    const auto b = rig.onCanvas ({ 320, 700 });
    ASSERT_LT (b.x, rig.onCanvas ({ 450, 0 }).x); // the filter's card lies right of it
    rig.pointer.down (a);
    EXPECT_TRUE (rig.canvas.marqueeActive);
    // A stop halfway, so the rectangle has to grow with the pointer; only the corner at release
    // decides what is selected.
    rig.pointer.drag ((a + b) * 0.5f);
    rig.pointer.drag (b);
    rig.pointer.up (b);

    EXPECT_EQ (rig.canvas.getSelection(), (std::vector<int> { osc, lfo }));
    EXPECT_TRUE (rig.canvas.isSelected (osc));
    EXPECT_FALSE (rig.canvas.isSelected (filter));
}

TEST_F (CanvasSelection, TinyMarqueeSelectsNothing)
{
    rig.canvas.setRegionSelect (true);
    const juce::Point<float> a (1100.0f, 600.0f);
    rig.pointer.down (a);
    // A movement of 3 by 2 pixels is too small to count as a marquee and is treated as an empty
    // selection.
    rig.pointer.drag (a + juce::Point<float> (3.0f, 2.0f));
    rig.pointer.up (a + juce::Point<float> (3.0f, 2.0f));
    EXPECT_TRUE (rig.canvas.regionSelection.empty());
    EXPECT_EQ (rig.canvas.selectedModule, -1);
}

TEST_F (CanvasSelection, MiddleButtonInRegionSelectPansInstead)
{
    rig.canvas.setRegionSelect (true);
    const juce::Point<float> a (1100.0f, 600.0f);
    // Region select claims the left button for the marquee, so the middle button remains as a way
    // to move the view in this mode.
    rig.pointer.down (a, juce::ModifierKeys::middleButtonModifier);
    EXPECT_FALSE (rig.canvas.marqueeActive);
    EXPECT_TRUE (rig.canvas.panning);
    rig.pointer.drag (a + juce::Point<float> (-30.0f, 10.0f));
    rig.pointer.up (a + juce::Point<float> (-30.0f, 10.0f));
    // The pan equals the pointer's whole movement, counted from where the button went down.
    EXPECT_EQ (rig.canvas.getPan(), juce::Point<int> (-30, 10));
}

TEST_F (CanvasSelection, DraggingASelectedCardMovesTheWholeSelection)
{
    rig.canvas.setRegionSelect (true);
    rig.canvas.setSelection ({ osc, lfo });
    // The drag grips one card, yet both selected ones move by the same offset. At zoom 1 that is
    // (30, 15) in patch units: the oscillator goes from x = 40 to 70 and the LFO from (40, 400) to
    // (70, 415).
    const auto grip = titleOf (osc);
    rig.pointer.dragFromTo (grip, grip + juce::Point<float> (30.0f, 15.0f));

    EXPECT_EQ (rig.processor.findModule (osc)->x, 70);
    EXPECT_EQ (rig.processor.findModule (lfo)->x, 70);
    EXPECT_EQ (rig.processor.findModule (lfo)->y, 415);
    // The module's stored position and the card on screen are separate, so both are checked.
    EXPECT_EQ (rig.card (lfo).getPosition(), juce::Point<int> (70, 415));
    EXPECT_EQ (rig.processor.findModule (filter)->x, 450);
    EXPECT_EQ (rig.canvas.getSelection(), (std::vector<int> { osc, lfo }));
}

TEST_F (CanvasSelection, SwitchingRegionSelectOffKeepsOnlyTheSelectedModule)
{
    rig.canvas.setRegionSelect (true);
    // The LFO comes first in the list, and it is the one that remains. It was not added first, so
    // the result follows the order of the selection and not that of the modules.
    rig.canvas.setSelection ({ lfo, osc, filter });
    rig.canvas.setRegionSelect (false);
    EXPECT_EQ (rig.canvas.getSelection(), std::vector<int> { lfo });
}

// Rebuilding the cards clears the selection: the selected module, the
// region, the selected cable and the selected link.
TEST_F (CanvasSelection, RebuildClearsTheSelection)
{
    rig.canvas.setSelection ({ filter, lfo });
    // The fields are set directly, because selecting a module the usual way clears the selected
    // cable and the region, and then they could not all be set at once.
    rig.canvas.selectedModule = filter;
    rig.canvas.selectedCable = 0;
    rig.canvas.selectedParamCable = 0;
    rig.canvas.rebuildCards();
    EXPECT_EQ (rig.canvas.selectedModule, -1);
    EXPECT_TRUE (rig.canvas.regionSelection.empty());
    EXPECT_TRUE (rig.canvas.getSelection().empty());
    EXPECT_EQ (rig.canvas.selectedCable, -1);
    EXPECT_EQ (rig.canvas.selectedParamCable, -1);
}

TEST_F (CanvasSelection, MoveOnlyPansEvenOverACard)
{
    rig.canvas.setMoveOnly (true);
    // The shield is a component that lies above the cards and takes the mouse. The drag begins on
    // the oscillator's title, yet the view pans and the module keeps its x of 40.
    ASSERT_NE (rig.canvas.getMoveShield(), nullptr);
    const auto grip = titleOf (osc);
    rig.pointer.dragFromTo (grip, grip + juce::Point<float> (25.0f, -5.0f));
    EXPECT_EQ (rig.canvas.getPan(), juce::Point<int> (25, -5));
    EXPECT_EQ (rig.processor.findModule (osc)->x, 40);

    // Cards rebuilt later stay under the shield.
    rig.canvas.rebuildCards();
    // New cards are added after the shield, so without care they would end up in front of it and
    // could be dragged again.
    EXPECT_EQ (rig.canvas.getComponentAt (titleOf (osc)), rig.canvas.getMoveShield());
    rig.canvas.setMoveOnly (false);
    EXPECT_EQ (rig.canvas.getMoveShield(), nullptr);
}

} // namespace
