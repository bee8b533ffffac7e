// The view transform: zoom about a point, pan, fit, wheel and pinch.

#include "CanvasTestSupport.h"

#include <cmath>

using namespace brimvale::test;

namespace
{
struct View : ::testing::Test
{
    CanvasRig rig;

    void wheel (juce::Point<float> at, float dy, bool reversed = false)
    {
        juce::MouseWheelDetails details {};
        details.deltaY = dy;
        details.isReversed = reversed;
        rig.canvas.mouseWheelMove (makeMouseEvent (rig.canvas, at, {}, juce::Time (1), at, juce::Time (1)), details);
    }
};

// The patch point under a canvas point must stay under it to within the
// rounding of the integer pan (half a pixel on screen).
void expectFixed (const PatchCanvas& canvas, juce::Point<float> anchor, juce::Point<float> patchBefore)
{
    const auto after = canvas.patchToView (patchBefore);
    EXPECT_NEAR (after.x, anchor.x, 0.5f + 1.0e-3f);
    EXPECT_NEAR (after.y, anchor.y, 0.5f + 1.0e-3f);
}

TEST_F (View, ZoomKeepsThePointUnderTheAnchor)
{
    struct Case
    {
        float zoom;
        juce::Point<float> anchor;
    };
    for (auto c : { Case { 1.7f, { 300.0f, 200.0f } }, Case { 0.35f, { 1111.0f, 13.0f } },
                    Case { 0.9f, { 0.0f, 699.0f } }, Case { 2.0f, { 641.5f, 333.25f } } })
    {
        const auto patchPoint = rig.canvas.viewToPatch (c.anchor);
        rig.canvas.setZoom (c.zoom, c.anchor);
        EXPECT_FLOAT_EQ (rig.canvas.zoom, c.zoom);
        expectFixed (rig.canvas, c.anchor, patchPoint);
    }
}

TEST_F (View, ZoomIsClampedAndTinyChangesAreIgnored)
{
    rig.canvas.setZoom (5.0f, { 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 2.0f);
    const auto pan = rig.canvas.getPan();
    rig.canvas.setZoom (2.0f + 0.00005f, { 400.0f, 300.0f });
    EXPECT_EQ (rig.canvas.getPan(), pan);
    rig.canvas.setZoom (0.01f, { 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 0.1f);
    rig.canvas.setZoom (std::nanf (""), { 10.0f, 10.0f });
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 0.1f);
}

TEST_F (View, CardsCarryTheViewTransform)
{
    const int osc = rig.add ("osc.basic", 120, 80);
    rig.canvas.rebuildCards();
    rig.canvas.setZoom (0.5f, { 200.0f, 100.0f });
    auto& card = rig.card (osc);
    EXPECT_EQ (card.getBounds().getPosition(), juce::Point<int> (120, 80)); // patch rectangle
    const auto onScreen = rig.canvas.getLocalPoint (&card, juce::Point<float> (0.0f, 0.0f));
    EXPECT_NEAR (onScreen.x, 120.0f * 0.5f + (float) rig.canvas.panX, 1.0e-3f);
    EXPECT_NEAR (onScreen.y, 80.0f * 0.5f + (float) rig.canvas.panY, 1.0e-3f);
}

TEST_F (View, WheelZoomsAboutThePointerAndNeverPans)
{
    const juce::Point<float> at (700.0f, 222.0f);
    const auto patchPoint = rig.canvas.viewToPatch (at);
    wheel (at, 0.1f);
    EXPECT_NEAR (rig.canvas.zoom, std::exp (0.12f), 1.0e-5f);
    expectFixed (rig.canvas, at, patchPoint);

    wheel (at, 0.1f, true);
    EXPECT_NEAR (rig.canvas.zoom, 1.0f, 1.0e-5f);
    expectFixed (rig.canvas, at, patchPoint);

    const auto zoom = rig.canvas.zoom;
    wheel (at, 0.0f);
    EXPECT_EQ (rig.canvas.zoom, zoom);
}

TEST_F (View, DragOnEmptySpacePansAndKeepsThePointUnderThePointer)
{
    const juce::Point<float> from (900.0f, 500.0f), to (760.0f, 560.0f);
    rig.canvas.setZoom (0.7f, { 100.0f, 100.0f });
    const auto patchPoint = rig.canvas.viewToPatch (from);
    rig.pointer.dragFromTo (from, to);
    expectFixed (rig.canvas, to, patchPoint);
    EXPECT_FALSE (rig.canvas.panning);
}

TEST_F (View, MagnifyZoomsAboutThePointer)
{
    const juce::Point<float> at (321.0f, 123.0f);
    const auto patchPoint = rig.canvas.viewToPatch (at);
    rig.canvas.mouseMagnify (makeMouseEvent (rig.canvas, at, {}, juce::Time (1), at, juce::Time (1)), 1.5f);
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 1.5f);
    expectFixed (rig.canvas, at, patchPoint);
    rig.canvas.mouseMagnify (makeMouseEvent (rig.canvas, at, {}, juce::Time (1), at, juce::Time (1)), -2.0f);
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 1.5f);
}

TEST_F (View, ZoomToFitOneCard)
{
    const int id = rig.add ("util.testcanvas.three", 100, 40);
    rig.canvas.rebuildCards();
    rig.card (id).setSize (250, 300);
    rig.canvas.zoomToFit();
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 1.0f);
    EXPECT_EQ (rig.canvas.getPan(), juce::Point<int> (375, 6));
}

TEST_F (View, ZoomToFitShrinksAWidePatch)
{
    rig.add ("osc.basic", 0, 0);
    rig.add ("io.audioOut", 4000, 0);
    rig.canvas.rebuildCards();
    rig.canvas.zoomToFit();
    EXPECT_GE (rig.canvas.zoom, 0.2f);
    EXPECT_LT (rig.canvas.zoom, 0.35f);
    for (auto& card : rig.canvas.cards)
    {
        const auto r = rig.canvas.getLocalArea (card.get(), card->getLocalBounds());
        EXPECT_TRUE (rig.canvas.getLocalBounds().contains (r)) << r.toString();
    }
}

TEST_F (View, ZoomToFitWithNoCardsResetsTheView)
{
    rig.canvas.setZoom (1.6f, { 10.0f, 20.0f });
    rig.canvas.zoomToFit();
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 1.0f);
    EXPECT_EQ (rig.canvas.getPan(), juce::Point<int>());
}

TEST_F (View, ViewChangesAskTheParentToLayOut)
{
    struct Parent : juce::Component
    {
        int layouts = 0;
        void resized() override { ++layouts; }
    } parent;
    parent.addAndMakeVisible (rig.canvas);
    const int before = parent.layouts;
    rig.canvas.zoomBy (1.25f);
    EXPECT_FLOAT_EQ (rig.canvas.zoom, 1.25f);
    EXPECT_EQ (parent.layouts, before + 1);
    rig.canvas.resetView();
    EXPECT_EQ (parent.layouts, before + 2);
    parent.removeChildComponent (&rig.canvas);
}

//==============================================================================
// JUCE 7's Linux peer reports no touches (it makes no touch sources), so the
// fingers are given to the canvas the way its touch handler receives them.
TEST_F (View, PinchZoomsAboutAndPansWithTheFingersMidpoint)
{
    auto& canvas = rig.canvas;
    const juce::Point<float> a (400.0f, 300.0f), b (600.0f, 300.0f);
    const auto patchMid = canvas.viewToPatch ((a + b) * 0.5f);

    EXPECT_FALSE (canvas.handleTouchPoint (0, a, true, false)); // one finger is an ordinary press
    canvas.mouseDown (
        makeMouseEvent (canvas, a, juce::ModifierKeys::leftButtonModifier, juce::Time (1), a, juce::Time (1)));
    ASSERT_TRUE (canvas.panning);
    EXPECT_TRUE (canvas.handleTouchPoint (1, b, true, false));
    EXPECT_TRUE (canvas.pinching);
    EXPECT_FALSE (canvas.panning); // the second finger turns the press into a pinch

    // Fingers apart to twice the distance, and the pair moved by (30, 40).
    const juce::Point<float> shift (30.0f, 40.0f);
    EXPECT_TRUE (canvas.handleTouchPoint (0, a - juce::Point<float> (100.0f, 0.0f) + shift, false, false));
    EXPECT_TRUE (canvas.handleTouchPoint (1, b + juce::Point<float> (100.0f, 0.0f) + shift, false, false));
    EXPECT_NEAR (canvas.zoom, 2.0f, 1.0e-4f);
    expectFixed (canvas, (a + b) * 0.5f + shift, patchMid);

    // Further apart is clamped at the largest zoom.
    EXPECT_TRUE (canvas.handleTouchPoint (1, b + juce::Point<float> (900.0f, 0.0f), false, false));
    EXPECT_FLOAT_EQ (canvas.zoom, 2.0f);

    EXPECT_TRUE (canvas.handleTouchPoint (1, b, false, true)); // the release still belongs to the pinch
    EXPECT_FALSE (canvas.pinching);
    EXPECT_FALSE (canvas.handleTouchPoint (0, a, false, true));
    EXPECT_TRUE (canvas.touches.empty());
}

TEST_F (View, PinchingFingersThatMeetDoNotDivideByZero)
{
    auto& canvas = rig.canvas;
    canvas.handleTouchPoint (4, { 500.0f, 500.0f }, true, false);
    canvas.handleTouchPoint (7, { 500.0f, 500.0f }, true, false);
    canvas.handleTouchPoint (7, { 900.0f, 500.0f }, false, false);
    EXPECT_FLOAT_EQ (canvas.zoom, 2.0f);
    canvas.handleTouchPoint (7, { 500.0f, 500.0f }, false, false);
    EXPECT_FLOAT_EQ (canvas.zoom, 1.0f);
    EXPECT_TRUE (std::isfinite ((float) canvas.panX));
}

TEST_F (View, MouseEventsAreNotTouches)
{
    const juce::Point<float> at (10.0f, 10.0f);
    EXPECT_FALSE (
        rig.canvas.handleTouch (makeMouseEvent (rig.canvas, at, {}, juce::Time (1), at, juce::Time (1)), true, false));
    EXPECT_TRUE (rig.canvas.touches.empty());
}

} // namespace
