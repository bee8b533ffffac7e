// The card-editing models (curve CV points, drawn LFO table) and the small
// per-voice pieces of the LFO, ADSR, slew, follower and logic types.

#include "modules/envutil/CurveCVPoints.h"
#include "modules/envutil/DrawLFOTable.h"
#include "modules/envutil/EnvUtilBlocks.h"

#include <gtest/gtest.h>

using namespace brimvale::envutil;

namespace
{
constexpr float w = 216.0f, h = 150.0f; // plot 200 x 134 inside an inset of 8

TEST (CurvePoints, NormaliseAndValue)
{
    EXPECT_EQ (normaliseCurvePoints ({}), getDefaultCurvePoints());
    const auto single = normaliseCurvePoints ({ { 0.4f, 0.3f, 0.0f } });
    ASSERT_EQ (single.size(), 2u);
    EXPECT_EQ (single[0].x, 0.0f);
    EXPECT_EQ (single[1].x, 1.0f);
    EXPECT_EQ (single[1].y, 0.3f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto messy = normaliseCurvePoints ({ { 0.9f, 2.0f, 5.0f }, { nan, 0.5f, 0.0f }, { 0.2f, -1.0f, 0.0f }, { 0.5f, 0.5f, -3.0f } });
    ASSERT_EQ (messy.size(), 3u);
    EXPECT_EQ (messy[0].x, 0.0f);
    EXPECT_EQ (messy[0].y, 0.0f);
    EXPECT_EQ (messy[1].bend, -1.0f);
    EXPECT_EQ (messy[2].x, 1.0f);
    EXPECT_EQ (messy[2].y, 1.0f);

    CurvePointList many;
    for (int i = 0; i < 100; ++i)
        many.push_back ({ (float) i / 99.0f, 0.5f, 0.0f });
    EXPECT_EQ (normaliseCurvePoints (many).size(), 64u);

    const auto line = getDefaultCurvePoints();
    EXPECT_FLOAT_EQ (curveValueAt (line, 0.25f, 0), 0.25f);
    EXPECT_FLOAT_EQ (curveValueAt (line, 0.25f, 1), 0.25f * 0.25f * (3.0f - 0.5f));
    EXPECT_FLOAT_EQ (curveValueAt (line, 0.25f, 2), 0.0f);
    EXPECT_FLOAT_EQ (curveValueAt ({ { 0, 0, 1.0f }, { 1, 1, 0 } }, 0.5f, 0), std::pow (0.5f, 8.0f));
    EXPECT_FLOAT_EQ (curveValueAt (line, -1.0f, 0), 0.0f);
    EXPECT_FLOAT_EQ (curveValueAt (line, 2.0f, 0), 1.0f);
}

TEST (CurvePoints, StepHoldsAndASharedPositionJumps)
{
    // Two points at 0.5: below it the curve heads for the first (0.2), from it on
    // it starts from the second (0.8).
    const CurvePointList jump { { 0.0f, 0.0f, 0.0f }, { 0.5f, 0.2f, 0.0f }, { 0.5f, 0.8f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    struct Case
    {
        float x;
        int interp;
        float expected;
    };
    const Case cases[] = {
        { 0.4999f, 0, 0.2f * 0.4999f / 0.5f }, { 0.5f, 0, 0.8f }, { 0.75f, 0, 0.9f },
        { 0.25f, 2, 0.0f }, { 0.4999f, 2, 0.0f }, { 0.5f, 2, 0.8f }, { 0.99f, 2, 0.8f },
        { 0.75f, 1, 0.9f } // smooth is symmetric about the segment's middle
    };
    for (const auto& c : cases)
        EXPECT_NEAR (curveValueAt (jump, c.x, c.interp), c.expected, 1.0e-5f) << "x " << c.x << " interp " << c.interp;

    // A bend below zero starts fast: 2^(3 x -1) = 1/8 as the exponent.
    EXPECT_FLOAT_EQ (curveValueAt ({ { 0, 0, -1.0f }, { 1, 1, 0 } }, 0.5f, 0), std::pow (0.5f, 0.125f));
}

TEST (CurveEditGesture, TapAddsMoveClampsDeleteSparesTheEnds)
{
    CurveEditGesture g;
    CurvePointList points = getDefaultCurvePoints(), edited;

    // A tap on empty space adds a point with bend 0 where it was tapped.
    const auto tap = CurveEditGesture::toPixels ({ 0.5f, 0.25f, 0.0f }, w, h);
    EXPECT_FALSE (g.press (points, tap.x, tap.y, false, 1, w, h, edited));
    EXPECT_EQ (g.getPressCount(), 1);
    ASSERT_TRUE (g.release (points, tap.x, tap.y, w, h, edited));
    points = normaliseCurvePoints (edited);
    ASSERT_EQ (points.size(), 3u);
    EXPECT_NEAR (points[1].x, 0.5f, 1.0e-6f);
    EXPECT_NEAR (points[1].y, 0.25f, 1.0e-6f);

    // Dragged past its neighbour, the inner point stops 0.001 inside it.
    const auto inner = CurveEditGesture::toPixels (points[1], w, h);
    g.press (points, inner.x, inner.y, false, 1, w, h, edited);
    EXPECT_EQ (g.getDrag(), CurveEditGesture::Drag::movingPoint);
    ASSERT_TRUE (g.drag (points, w + 50.0f, inner.y, w, h, edited));
    EXPECT_NEAR (edited[1].x, 0.999f, 1.0e-6f);
    ASSERT_TRUE (g.drag (points, -50.0f, inner.y, w, h, edited));
    EXPECT_NEAR (edited[1].x, 0.001f, 1.0e-6f);
    g.release (points, -50.0f, inner.y, w, h, edited);

    // Double-click or right-click on an end point deletes nothing; on the inner point it deletes.
    const auto first = CurveEditGesture::toPixels (points[0], w, h);
    EXPECT_FALSE (g.press (points, first.x, first.y, true, 1, w, h, edited));
    EXPECT_FALSE (g.press (points, first.x, first.y, false, 2, w, h, edited));
    ASSERT_TRUE (g.press (points, inner.x, inner.y, false, 2, w, h, edited));
    EXPECT_EQ (edited.size(), 2u);

    // Taps at the very ends, or with 64 points already, add nothing.
    CurveEditGesture ends;
    const auto left = CurveEditGesture::toPixels ({ 0.0f, 0.9f, 0.0f }, w, h);
    ends.press (points, left.x, left.y, false, 1, w, h, edited);
    EXPECT_FALSE (ends.release (points, left.x, left.y, w, h, edited));
    CurvePointList full;
    for (int i = 0; i < 64; ++i)
        full.push_back ({ (float) i / 63.0f, 1.0f, 0.0f });
    const auto low = CurveEditGesture::toPixels ({ 0.5f, 0.1f, 0.0f }, w, h);
    ends.press (full, low.x, low.y, false, 1, w, h, edited);
    EXPECT_FALSE (ends.release (full, low.x, low.y, w, h, edited));
}

TEST (CurveEditGesture, DragOnEmptySpaceBendsTheSegment)
{
    // A falling segment: dragging upwards makes the bend positive.
    const CurvePointList falling { { 0.0f, 1.0f, 0.0f }, { 1.0f, 0.0f, 0.0f } };
    CurvePointList edited;
    CurveEditGesture g;
    const auto start = CurveEditGesture::toPixels ({ 0.5f, 0.9f, 0.0f }, w, h);
    g.press (falling, start.x, start.y, false, 1, w, h, edited);
    EXPECT_FALSE (g.drag (falling, start.x, start.y - 3.0f, w, h, edited)); // within 4 pixels: still a tap
    ASSERT_TRUE (g.drag (falling, start.x, start.y - 30.0f, w, h, edited));
    EXPECT_EQ (g.getDrag(), CurveEditGesture::Drag::bending);
    EXPECT_NEAR (edited[0].bend, 30.0f / 134.0f * 2.0f, 1.0e-5f);
    EXPECT_FALSE (g.release (falling, start.x, start.y - 30.0f, w, h, edited)); // a bend adds no point

    const CurvePointList rising = getDefaultCurvePoints();
    g.press (rising, start.x, start.y, false, 1, w, h, edited);
    ASSERT_TRUE (g.drag (rising, start.x, start.y - 1000.0f, w, h, edited));
    EXPECT_EQ (edited[0].bend, -1.0f);
}

TEST (DrawLFOTable, SmoothStrokeAndMapping)
{
    DrawLFOTable table;
    EXPECT_NEAR (table.get (256), 1.0f, 1.0e-6f); // a fresh table is one sine cycle
    for (int i = 0; i < DrawLFOTable::size; ++i)
        table.set (i, 0.0f);
    table.set (0, 1.0f);
    table.smooth();
    for (int i : { 1022, 1023, 0, 1, 2 }) // the spike spreads around the wrap
        EXPECT_FLOAT_EQ (table.get (i), 0.2f) << i;
    EXPECT_EQ (table.get (3), 0.0f);

    table.stroke (0, -1.0f, 1023, 1.0f);
    for (int i = 0; i < DrawLFOTable::size; ++i)
        ASSERT_NEAR (table.get (i), -1.0f + 2.0f * (float) i / 1023.0f, 1.0e-5f);

    table.set (5, std::numeric_limits<float>::infinity());
    EXPECT_NEAR (table.get (5), -1.0f + 10.0f / 1023.0f, 1.0e-5f);
    table.set (6, 7.0f);
    EXPECT_EQ (table.get (6), 1.0f);

    EXPECT_EQ (DrawLFODisplay::indexAt (-10.0f, 300.0f), 0);
    EXPECT_EQ (DrawLFODisplay::indexAt (1e6f, 300.0f), 1023);
    EXPECT_EQ (DrawLFODisplay::indexAt (150.0f, 300.0f), 512);
    EXPECT_EQ (DrawLFODisplay::valueAt (0.0f, 96.0f), 1.0f);
    EXPECT_EQ (DrawLFODisplay::valueAt (96.0f, 96.0f), -1.0f);
    EXPECT_EQ (DrawLFODisplay::valueAt (-40.0f, 96.0f), 1.0f);

    EXPECT_EQ (table.read (std::numeric_limits<double>::quiet_NaN(), true), 0.0f);
    EXPECT_FLOAT_EQ (table.read (0.5, false), table.get (512));
}

TEST (EnvUtilBlocks, SlewFollowerLogicAndHistory)
{
    // Rise 0.05 ms at 48 kHz: 2.4 samples per unit, so a step from 0 to 1 takes 3 samples.
    SlewVoice slew;
    StereoFrame out;
    int steps = 0;
    do
    {
        out = slew.next ({ 1.0f, -1.0f }, 0.01f, 0.05f, 48000.0);
        ++steps;
    } while (out.left < 1.0f && steps < 10);
    EXPECT_EQ (steps, 3);
    EXPECT_FLOAT_EQ (out.right, -1.0f); // channels are limited independently

    FollowerVoice follower;
    for (int i = 0; i < 48000; ++i)
        follower.next ({ 1.0f, 1.0f }, 5.0f, 150.0f, 8.0f, 48000.0);
    EXPECT_FLOAT_EQ (follower.next ({ 1.0f, 1.0f }, 5.0f, 150.0f, 8.0f, 48000.0), 1.0f); // never above 1
    float released = 0.0f;
    for (int i = 0; i < 7200; ++i) // one release time constant
        released = follower.next ({}, 5.0f, 150.0f, 1.0f, 48000.0);
    EXPECT_NEAR (released, std::exp (-1.0f), 0.01f);

    LogicVoice logic;
    EXPECT_FLOAT_EQ (logic.next (true, 48000.0), 1.0f / 24.0f); // a full swing takes 0.5 ms
    logic.reset();
    EXPECT_EQ (logic.ramp, 0.0f);

    juce::Random random (1);
    LfoVoice lfo;
    lfo.phase = 0.7;
    lfo.noteOn (random);
    EXPECT_EQ (lfo.phase, 0.0);
    EXPECT_NE (lfo.held, 0.0f);
    EXPECT_DOUBLE_EQ (AdsrVoice::releaseSeconds (250.0f), 0.25);

    // The history keeps the newest value at the right end.
    RandomLfoHistory history;
    for (int i = 0; i < RandomLfoHistory::interval * 130; ++i)
        history.push ((float) (i / RandomLfoHistory::interval));
    EXPECT_EQ (history.oldestFirst (RandomLfoHistory::size - 1), 129.0f);
    EXPECT_EQ (history.oldestFirst (0), 10.0f);
}
} // namespace
