// The groove box's card views: the volume-curve editor's mouse table and
// geometry, the sequencer card's step gestures, bar follow and GENERATE, and
// the drum card's layout, buttons and chooser completion, also once their
// module is gone.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/bayrhythm/modules/BayrhythmCardViews.h"

#include <algorithm>
#include <cmath>

using namespace brvl_bayrhythm;
using brimvale::test::mouseEvent;

namespace
{
// Makes a module through the registry and narrows it to T. A null result or another type gives
// nullptr; on success the module is prepared at 48 kHz, so the tests can use it at once.
template <typename T>
std::unique_ptr<T> makeModule (const juce::String& typeId)
{
    auto made = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<T*> (made.get());
    if (typed == nullptr)
        return nullptr;
    // Ownership moves only after the cast has succeeded; on the early return above, `made` still
    // owns the module and deletes it.
    made.release();
    std::unique_ptr<T> module (typed);
    module->prepare (48000.0);
    return module;
}

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);

// Stores the points in the order given, without sorting, so callers list them by ascending x.
Curve curveOf (std::initializer_list<std::pair<float, float>> points)
{
    // A default Curve already holds two points, hence the count goes back to zero before the loop
    // appends.
    Curve c;
    c.count = 0;
    for (auto [x, y] : points)
    {
        c.x[c.count] = x;
        c.y[c.count] = y;
        ++c.count;
    }
    return c;
}

// A 200 x 100 editor: margin 9, inner 182 x 82.
struct EditorRig
{
    // The constructor's callback captures `this`, so a rig has to stay where it was built. The
    // start curve is assigned directly and before the callback, so `changes` counts only what the
    // mouse does.
    CurveEditor editor;
    int changes = 0;
    Curve last;

    explicit EditorRig (const Curve& start)
    {
        editor.setSize (200, 100);
        editor.curve = start;
        editor.onChange = [this] (const Curve& c) {
            ++changes;
            last = c;
        };
    }
    // Maps curve values to pixels with y pointing up: (0.5, 1) is 9 + 0.5 x 182 = 100 across and 9
    // down, while y 0 lies at 91.
    juce::Point<float> at (float x, float y) const { return editor.pointPosition (x, y); }
    void press (juce::Point<float> p, juce::ModifierKeys mods = left) { editor.mouseDown (mouseEvent (editor, p, p, mods)); }
    // The current position comes first and the press position second, so `from` should be the
    // point given to press().
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        editor.mouseDrag (mouseEvent (editor, to, from, left, juce::MouseInputSource::defaultPressure, true));
    }
    void release (juce::Point<float> p) { editor.mouseUp (mouseEvent (editor, p, p)); }
};

// Fills only the left channel, which makes the sample mono. One cycle of the sine takes about 126
// frames, so at 48000 frames over 182 columns (some 264 frames each) every column spans two full
// cycles and sees a peak near 0.8.
SamplePtr sineSample (int frames)
{
    auto s = std::make_shared<SampleData>();
    s->left.resize ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        s->left[(size_t) i] = 0.8f * std::sin (0.05f * (float) i);
    s->sampleRate = 48000.0;
    return s;
}
} // namespace

//==============================================================================
TEST (BayrhythmCurveEditor, MarginAndHandlesFollowTheHeight)
{
    CurveEditor editor;
    // Neither value is proportional to the height: from 40 to 200 pixels, five times as high, the
    // margin only goes from 7 to 10. That is why three heights are checked.
    struct Case
    {
        int height;
        float margin, handle;
    } cases[] = { { 100, 9.0f, 10.8f }, { 40, 7.0f, 7.2f }, { 200, 10.0f, 12.6f } };
    for (const auto& c : cases)
    {
        editor.setSize (200, c.height);
        EXPECT_FLOAT_EQ (editor.margin(), c.margin) << c.height;
        EXPECT_NEAR (editor.handleSize(), c.handle, 1.0e-5f) << c.height;
    }
    // The loop leaves the editor 200 high; at 100 the margin is 9 again, which puts x 1 at 200 - 9
    // = 191 and y 0 at 100 - 9 = 91.
    editor.setSize (200, 100);
    EXPECT_EQ (editor.pointPosition (0.0f, 1.0f), juce::Point<float> (9.0f, 9.0f));
    EXPECT_EQ (editor.pointPosition (1.0f, 0.0f), juce::Point<float> (191.0f, 91.0f));
}

// Every row presses once on a fresh editor and never releases, because a release would clear the
// selection that is being checked. Selecting a point is not an edit and must not call onChange.
TEST (BayrhythmCurveEditor, ClicksAddSelectAndRemovePoints)
{
    const Curve flat;
    const Curve inner = curveOf ({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 1.0f, 0.0f } });
    // The gap of 0.0008 is smaller than the 0.001 clearance a new point normally keeps from a
    // neighbour, so that clearance cannot be kept on both sides.
    const Curve tight = curveOf ({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.5008f, 0.2f }, { 1.0f, 0.0f } });
    // Sixteen points is the limit: a click that hits none of them neither adds nor selects. The
    // click at y 0.3 is 0.7 x 82 = 57 pixels below the row of points, well clear of each handle.
    Curve full;
    full.count = 16;
    for (int i = 0; i < 16; ++i)
    {
        full.x[i] = (float) i / 15.0f;
        full.y[i] = 1.0f;
    }

    // `selected` is -1 for no selection, and `checkIndex` counts in the curve as it is after the
    // press. Once the inner point has been removed, for example, index 1 is the former end point
    // (1, 0).
    struct Case
    {
        const char* name;
        Curve start;
        float x, y;
        bool rightButton;
        int count, changes, selected;
        int checkIndex;
        float checkX, checkY;
    } cases[] = {
        { "between the two points of a flat curve", flat, 0.25f, 0.5f, false, 3, 1, 1, 1, 0.25f, 0.5f },
        { "at an inner point's x, far below it", inner, 0.5f, 0.0f, false, 4, 1, 1, 1, 0.499f, 0.0f },
        { "on an inner point selects it", inner, 0.5f, 1.0f, false, 3, 0, 1, 1, 0.5f, 1.0f },
        { "with sixteen points and no hit", full, 0.5f, 0.3f, false, 16, 0, -1, 7, 7.0f / 15.0f, 1.0f },
        { "right click on an inner point", inner, 0.5f, 1.0f, true, 2, 1, -1, 1, 1.0f, 0.0f },
        { "right click on an end point", inner, 0.0f, 1.0f, true, 3, 0, -1, 0, 0.0f, 1.0f },
        { "right click on nothing", inner, 0.25f, 0.3f, true, 3, 0, -1, 1, 0.5f, 1.0f },
        // Neighbours closer than 0.002: the new point sits in their middle,
        // so x stays strictly ascending.
        { "between neighbours 0.0008 apart", tight, 0.5004f, 0.6f, false, 5, 1, 2, 2, 0.5004f, 0.6f },
    };
    for (const auto& c : cases)
    {
        EditorRig rig (c.start);
        rig.press (rig.at (c.x, c.y), c.rightButton ? right : left);
        const auto& curve = rig.editor.curve;
        EXPECT_EQ (curve.count, c.count) << c.name;
        EXPECT_EQ (rig.changes, c.changes) << c.name;
        EXPECT_EQ (rig.editor.selectedPoint, c.selected) << c.name;
        // The x tolerance of 0.002 is about a third of a pixel, yet it cannot tell 0.499 from 0.5;
        // the exact check after the loop does that.
        EXPECT_NEAR (curve.x[c.checkIndex], c.checkX, 2.0e-3f) << c.name;
        EXPECT_NEAR (curve.y[c.checkIndex], c.checkY, 2.0e-2f) << c.name;
        // Strictly ascending x is the curve's invariant, so it is checked after every case,
        // including those that change nothing.
        for (int k = 1; k < curve.count; ++k)
            EXPECT_LT (curve.x[k - 1], curve.x[k]) << c.name << " point " << k;
        // The callback has to hand over the finished curve. Without a change `last` was never
        // assigned, so there is nothing to compare.
        if (c.changes > 0)
            EXPECT_EQ (rig.last, curve) << c.name;
    }

    // The x just left of the existing point, exactly.
    EditorRig rig (inner);
    // The press is 82 pixels below the existing point, too far to select it. As two points may not
    // share an x, the new one goes 0.001 to the left and the old one moves to index 2.
    rig.press (rig.at (0.5f, 0.0f));
    EXPECT_FLOAT_EQ (rig.editor.curve.x[1], 0.5f - 0.001f);
    EXPECT_FLOAT_EQ (rig.editor.curve.x[2], 0.5f);
}

TEST (BayrhythmCurveEditor, DragsMoveOnlyPastFivePixelsAndStopShortOfNeighbours)
{
    const Curve start = curveOf ({ { 0.0f, 1.0f }, { 0.4f, 0.8f }, { 0.6f, 0.5f }, { 1.0f, 0.0f } });
    {
        EditorRig rig (start);
        const auto from = rig.at (0.0f, 1.0f);
        rig.press (from);
        // 41 pixels down is half of the 82-pixel inner height, so y falls from 1.0 to 0.5, while
        // the 60 pixels across are ignored for an end point.
        rig.drag (from, from + juce::Point<float> (60.0f, 41.0f));
        EXPECT_EQ (rig.editor.curve.x[0], 0.0f) << "the first point keeps its x";
        EXPECT_NEAR (rig.editor.curve.y[0], 0.5f, 1.0e-4f);
        EXPECT_EQ (rig.changes, 1);
    }
    {
        EditorRig rig (start);
        const auto from = rig.at (0.4f, 0.8f);
        rig.press (from);
        // The target 0.95 lies beyond the neighbour at 0.6, so the point stops at 0.599 and the
        // order of the points holds.
        rig.drag (from, rig.at (0.95f, 0.8f));
        EXPECT_FLOAT_EQ (rig.editor.curve.x[1], 0.6f - 0.001f) << "stops short of its right neighbour";
        // No release in between: this is the same press going the other way, now limited by the
        // first point at x 0.
        rig.drag (from, rig.at (0.0f, 0.8f));
        EXPECT_FLOAT_EQ (rig.editor.curve.x[1], 0.001f) << "and of its left one";
    }
    {
        EditorRig rig (start);
        const auto from = rig.at (0.4f, 0.8f);
        rig.press (from);
        // The distance is the root of 9 + 16, exactly 5, so this pins the limit as exclusive: a
        // drag must be longer than 5 pixels to move a point.
        rig.drag (from, from + juce::Point<float> (3.0f, 4.0f)); // 5 pixels exactly
        EXPECT_EQ (rig.editor.curve, start);
        EXPECT_EQ (rig.changes, 0);
        // The press had selected the point; the release lets go of it even though nothing moved.
        rig.release (from);
        EXPECT_EQ (rig.editor.selectedPoint, -1);
    }
}

// Removal by hold or by double click spares the two end points, so a curve always keeps its start
// and end.
TEST (BayrhythmCurveEditor, HoldAndDoubleClickRemoveOnlyInnerPoints)
{
    const Curve start = curveOf ({ { 0.0f, 1.0f }, { 0.5f, 0.5f }, { 1.0f, 0.0f } });
    struct Case
    {
        const char* name;
        float x, y;
        juce::uint32 heldMs;
        bool moveFirst;
        int count;
    } cases[] = {
        { "inner point held 490 ms", 0.5f, 0.5f, 490, false, 2 },
        { "inner point held 300 ms", 0.5f, 0.5f, 300, false, 3 },
        { "inner point moved, then held", 0.5f, 0.5f, 900, true, 3 },
        { "end point held", 0.0f, 1.0f, 900, false, 3 },
    };
    for (const auto& c : cases)
    {
        EditorRig rig (start);
        const auto p = rig.at (c.x, c.y);
        rig.press (p);
        // Ten pixels is past the drag limit, so the press counts as a move and no length of hold
        // may remove the point afterwards.
        if (c.moveFirst)
            rig.drag (p, p + juce::Point<float> (0.0f, 10.0f));
        // The time is passed in relative to the recorded press, so the test needs no sleep and
        // does not depend on the machine's speed.
        rig.editor.holdCheck (rig.editor.pressTimeMs() + c.heldMs);
        EXPECT_EQ (rig.editor.curve.count, c.count) << c.name;
    }

    for (float x : { 0.0f, 0.5f, 1.0f })
    {
        // evaluate() gives the curve's own y at this x, which puts the double click exactly on a
        // point.
        EditorRig rig (start);
        const auto p = rig.at (x, start.evaluate (x));
        rig.editor.mouseDoubleClick (mouseEvent (rig.editor, p, p));
        EXPECT_EQ (rig.editor.curve.count, x == 0.5f ? 2 : 3) << x;
    }
}

TEST (BayrhythmCurveEditor, WaveformIsShapedByTheCurve)
{
    // The test is skipped only where no display was promised; a machine that promised one runs it
    // regardless.
    if (! brimvale::test::haveDisplay() && ! brimvale::test::displayPromised())
        GTEST_SKIP() << "no display";
    CurveEditor editor;
    editor.setSize (200, 100);
    // The peak columns are read after a snapshot each time, since taking it makes the editor
    // paint.
    auto paint = [&editor] { return editor.createComponentSnapshot (editor.getLocalBounds()); };

    paint();
    EXPECT_TRUE (editor.peakColumns().empty()) << "no sample: the message instead of a waveform";

    editor.setSample (sineSample (48000));
    // The curve works as a gate here: fully open up to x 0.5 and closed from 0.5001 on.
    editor.curve = curveOf ({ { 0.0f, 1.0f }, { 0.5f, 1.0f }, { 0.5001f, 0.0f }, { 1.0f, 0.0f } });
    const auto image = paint();
    // One column per inner pixel, 200 - 2 x 9 = 182. The sample's peak of 0.8 appears as 0.96,
    // which is 1.2 times as high.
    ASSERT_EQ ((int) editor.peakColumns().size(), 182);
    EXPECT_NEAR (*std::max_element (editor.peakColumns().begin(), editor.peakColumns().end()), 0.96f, 1.0e-5f);

    // A point above the centre line, away from grid and curve: accent while the
    // curve is open, the plain waveform's tint where it has closed.
    const auto accent = juce::Colour (0xff1ad6ec);
    // Samples 15 pixels above the centre line. Pixel 40 is at curve x (40 - 9) / 182 = 0.17, in
    // the open half, and pixel 160 at 0.83, in the closed half.
    auto nearAccent = [&] (int x) {
        const auto c = image.getPixelAt (x, 50 - 15);
        return std::abs (c.getGreen() - accent.getGreen()) < 50 && std::abs (c.getBlue() - accent.getBlue()) < 50;
    };
    EXPECT_TRUE (nearAccent (40));
    EXPECT_FALSE (nearAccent (160));

    // One pixel is narrower than the two margins, so no inner width is left; the 182 columns of
    // the earlier paint must not linger.
    editor.setSize (1, 100);
    paint();
    EXPECT_TRUE (editor.peakColumns().empty()) << "no columns at one pixel";
}

//==============================================================================
namespace
{
// A 430 x 150 view: grid 426 x 120, columns of 26.625, rows of 15.
struct SequencerRig
{
    // The view works on this module. Being declared after it, the view is destroyed first unless a
    // test resets the module itself.
    std::unique_ptr<BayrhythmSequencerModule> module = makeModule<BayrhythmSequencerModule> ("plugin.bayrhythm.sequencer");
    std::unique_ptr<SequencerView> view;

    SequencerRig()
    {
        // Starts from an empty pattern, so each test sees only the steps it has set.
        Pattern empty;
        empty.clear();
        module->setPattern (empty);
        // The parameter is the index of a choice, not a number of bars: 0 is one bar and 2 is
        // four. The pattern takes it over at a view tick, hence the tick at the end of this
        // constructor.
        module->setParameter ("bars", 0.0f); // one bar: 16 columns
        view = std::make_unique<SequencerView> (*module);
        view->setSize (module->getExtraContentWidth(), module->getExtraContentHeight());
        view->tick (juce::Time::getMillisecondCounter());
    }
    // The middle of a column behind the 2-pixel border: step 5 is 2 + (int) 146.4 = 148. It holds
    // for one bar only, because more bars make narrower columns.
    static int xOf (int step) { return 2 + (int) (26.625f * ((float) step + 0.5f)); }
    // Rows start at y 2 and are 15 high, so +9 is close to a row's middle: lane 7 gives 114.
    static int yOf (int lane) { return 15 * lane + 9; }
    Step step (int lane, int s) const { return module->getPattern().steps[lane][s]; }
    void press (int x, int y, juce::ModifierKeys mods = left)
    {
        const juce::Point<float> p ((float) x, (float) y);
        view->mouseDown (mouseEvent (*view, p, p, mods));
    }
    // The event names the drag point as its press position too, so the view has to remember from
    // mouseDown where the gesture began.
    void drag (int x, int y)
    {
        const juce::Point<float> p ((float) x, (float) y);
        view->mouseDrag (mouseEvent (*view, p, p, left, juce::MouseInputSource::defaultPressure, true));
    }
    void release()
    {
        // The release arrives at (0, 0), so what it does must follow from the press and the drags
        // before it, not from where it happens.
        view->mouseUp (mouseEvent (*view, {}, {}));
    }
    // Changes a copy of the whole pattern and sets it back, which goes round the view and its
    // gestures.
    void setStep (int lane, int s, int level, int second = 0)
    {
        auto p = module->getPattern();
        p.steps[lane][s] = { (std::uint8_t) level, (std::uint8_t) second };
        module->setPattern (p);
    }
};
} // namespace

TEST (BayrhythmSequencerView, GeometryOfTheGrid)
{
    SequencerRig rig;
    ASSERT_NE (rig.module, nullptr);
    EXPECT_EQ (rig.view->getWidth(), 430);
    EXPECT_EQ (rig.view->getHeight(), 150);
    EXPECT_EQ (rig.view->generateButton.getBounds(), juce::Rectangle<int> (320, 128, 110, 22));
    EXPECT_EQ (rig.view->generateButton.getButtonText(), "GENERATE");

    // The cell is inset within its column and row: lane 2 begins at 2 + 30 = 32, so one pixel off
    // the top and one off the bottom give y 33 and height 13.
    const auto cell = rig.view->cellBounds (2, 3);
    EXPECT_FLOAT_EQ (cell.getX(), 3.0f * 26.625f + 2.6f);
    EXPECT_FLOAT_EQ (cell.getY(), 33.0f);
    EXPECT_FLOAT_EQ (cell.getHeight(), 13.0f);

    int lane = -1, step = -1;
    EXPECT_TRUE (rig.view->cellAt (SequencerRig::xOf (15), SequencerRig::yOf (7), lane, step));
    EXPECT_EQ (lane, 7);
    EXPECT_EQ (step, 15);
    // One point past each side. The grid covers x 2 to 428 and y 2 to 122 with the far edges
    // excluded, so 428 and 122 are already outside.
    for (auto [x, y] : { std::pair { 1, 50 }, { 50, 1 }, { 428, 50 }, { 50, 122 } })
        EXPECT_FALSE (rig.view->cellAt (x, y, lane, step)) << x << ", " << y;

    // The lowest level is 20 and not 0, because a velocity of 0 means an unlit step and a tap at
    // the bottom of a row must still light it.
    EXPECT_EQ (rig.view->levelForY (0, 16), 20) << "the bottom of a row";
    EXPECT_EQ (rig.view->levelForY (0, 3), 127) << "its top";
    EXPECT_EQ (rig.view->levelForY (0, 40), 20) << "below the row clamps";
}

// Lane 1's row is lane 0's moved down by 15, so y 31 and 18 match y 16 and 3 there and give 20 and
// 127. A right click only toggles the second note of a lit step, but lights an empty one at 100.
TEST (BayrhythmSequencerView, TapsAndRightClicks)
{
    struct Case
    {
        const char* name;
        int startLevel, startSecond;
        int y; // within lane 1's row
        bool rightButton;
        int level, second;
    } cases[] = {
        { "tap an empty step at the bottom of its row", 0, 0, 31, false, 20, 0 },
        { "tap an empty step at the top of its row", 0, 0, 18, false, 127, 0 },
        { "tap a lit step", 90, 1, 24, false, 0, 0 },
        { "right click an empty step", 0, 0, 24, true, 100, 1 },
        { "right click a lit step", 60, 0, 24, true, 60, 1 },
        { "right click a lit second note", 60, 1, 24, true, 60, 0 },
    };
    for (const auto& c : cases)
    {
        SequencerRig rig;
        rig.setStep (1, 5, c.startLevel, c.startSecond);
        rig.press (SequencerRig::xOf (5), c.y, c.rightButton ? right : left);
        rig.release();
        EXPECT_EQ (rig.step (1, 5).velocity, c.level) << c.name;
        EXPECT_EQ (rig.step (1, 5).second, c.second) << c.name;
        EXPECT_EQ (rig.step (1, 4).velocity, 0) << c.name << ": its neighbour";
    }
}

TEST (BayrhythmSequencerView, LongPressTogglesTheSecondNoteAndKeepsTheStep)
{
    SequencerRig rig;
    rig.setStep (3, 2, 90);
    rig.press (SequencerRig::xOf (2), SequencerRig::yOf (3));
    // The view's clock is passed in, so a hold of 300 or 500 ms takes no real time.
    rig.view->tick (rig.view->pressTimeMs() + 300);
    EXPECT_EQ (rig.step (3, 2).second, 0) << "not yet";
    rig.view->tick (rig.view->pressTimeMs() + 500);
    // The step was lit, so a plain tap would clear it here; once the hold has toggled the second
    // note, the release must leave it alone.
    rig.release();
    EXPECT_EQ (rig.step (3, 2).velocity, 90);
    EXPECT_EQ (rig.step (3, 2).second, 1);
}

TEST (BayrhythmSequencerView, DragsPaintEraseOrSetTheLevel)
{
    {
        SequencerRig rig;
        rig.press (SequencerRig::xOf (2), 15 * 4 + 10); // lane 4, part way up
        // Read before any drag: the press itself already lights an empty step, and that level is
        // the one painted along the lane.
        const int level = rig.step (4, 2).velocity;
        // A single event jumps from step 2 to step 6, so the steps between must be filled in as
        // well. The y of 140 is below the grid, yet the gesture stays in lane 4.
        rig.drag (SequencerRig::xOf (6), 140); // across, the y far off the row
        rig.release();
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (rig.step (4, s).velocity, s >= 2 && s <= 6 ? level : 0) << "painted step " << s;
        EXPECT_EQ (rig.step (5, 4).velocity, 0) << "only the pressed lane";
    }
    {
        SequencerRig rig;
        for (int s = 0; s < 16; ++s)
            rig.setStep (0, s, 110);
        // The step under the press decides the mode: starting on a lit step erases, and dragging
        // to the left has to work just like dragging to the right.
        rig.press (SequencerRig::xOf (9), SequencerRig::yOf (0));
        rig.drag (SequencerRig::xOf (4), SequencerRig::yOf (0));
        rig.release();
        for (int s = 0; s < 16; ++s)
            EXPECT_EQ (rig.step (0, s).velocity, s >= 4 && s <= 9 ? 0 : 110) << "erased step " << s;
    }
    {
        SequencerRig rig;
        rig.setStep (2, 7, 50, 1);
        rig.press (SequencerRig::xOf (7), 15 * 2 + 14);
        // 11 pixels up against 2 across makes this a level drag. The y of 33 is 3 pixels into the
        // lane's 15-pixel step, the same place that gives 127 in lane 0.
        rig.drag (SequencerRig::xOf (7) + 2, 15 * 2 + 3); // mostly up: to the top of the row
        rig.release();
        EXPECT_EQ (rig.step (2, 7).velocity, 127);
        EXPECT_EQ (rig.step (2, 7).second, 1) << "the level drag keeps the second note";
        EXPECT_EQ (rig.step (2, 8).velocity, 0);
    }
}

TEST (BayrhythmSequencerView, BarsFollowTheChoiceAndTheGridShowsThem)
{
    SequencerRig rig;
    // Each lit step gets its own velocity, 40 to 55, so a copy shifted by a step would show.
    for (int s = 0; s < 16; s += 3)
        rig.setStep (6, s, 40 + s);
    auto tick = [&rig] { rig.view->tick (juce::Time::getMillisecondCounter()); };

    rig.module->setParameter ("bars", 2.0f); // 4 bars
    EXPECT_EQ (rig.module->getPattern().bars, 1) << "the view's tick brings the choice to the pattern";
    tick();
    auto grown = rig.module->getPattern();
    EXPECT_EQ (grown.bars, 4);
    for (int s = 16; s < 64; ++s)
        EXPECT_EQ (grown.steps[6][s].velocity, grown.steps[6][s % 16].velocity) << s;
    EXPECT_EQ (rig.view->stepCount(), 64) << "the grid shows what the module plays";

    // Step 40 matches step 8 of bar 1, which is unlit as 8 is no multiple of 3. The 7 can
    // therefore only be this edit, and growing again must turn it back into 0.
    rig.setStep (6, 40, 7);
    rig.module->setParameter ("bars", 0.0f);
    tick();
    auto shrunk = rig.module->getPattern();
    EXPECT_EQ (shrunk.bars, 1);
    EXPECT_EQ (shrunk.steps[6][40].velocity, 7) << "shrinking keeps the later bars' data";

    rig.module->setParameter ("bars", 2.0f);
    tick();
    EXPECT_EQ (rig.module->getPattern().steps[6][40].velocity, grown.steps[6][40 % 16].velocity)
        << "growing again overwrites it with bar 1";
}

TEST (BayrhythmSequencerView, GenerateWithinOneMillisecondStillDiffers)
{
    SequencerRig rig;
    rig.module->setParameter ("density", 80.0f);
    const auto now = juce::Time::getMillisecondCounter();
    const int count = rig.module->generateCount;
    // Both calls get the same time, so the clock alone cannot make the two patterns differ.
    rig.view->generate (now);
    const auto first = rig.module->getPattern();
    rig.view->generate (now);
    const auto second = rig.module->getPattern();
    EXPECT_EQ (rig.module->generateCount, count + 2);
    EXPECT_FALSE (first == second);
    int hits = 0;
    for (int lane = 0; lane < Pattern::lanes; ++lane)
        for (int s = 0; s < 16; ++s)
            hits += first.steps[lane][s].velocity > 0;
    EXPECT_GT (hits, 8);
}

TEST (BayrhythmSequencerView, DrawsTheLitStepsAndNothingOnceItsModuleIsGone)
{
    if (! brimvale::test::haveDisplay() && ! brimvale::test::displayPromised())
        GTEST_SKIP() << "no display";
    SequencerRig rig;
    rig.setStep (0, 0, 127);
    rig.view->tick (juce::Time::getMillisecondCounter());
    auto image = rig.view->createComponentSnapshot (rig.view->getLocalBounds());
    // Cell (0, 0) covers y 3 to 16, so y 14 is near its foot, where a lit bar is always drawn; 15
    // pixels lower is the same spot in lane 1.
    EXPECT_EQ (image.getPixelAt (10, 14), laneColour (0)) << "a full bar in the Kick's colour";
    EXPECT_EQ (image.getPixelAt (10, 14 + 15), juce::Colour (0xff3b3028)) << "an empty downbeat cell";
    // The dark ground covers the grid and its 2-pixel border, (0, 0, 430, 124);
    // the help line's band below it stays the card's own.
    for (const auto& at : { juce::Point<int> (0, 0), juce::Point<int> (1, 60), juce::Point<int> (429, 123) })
        EXPECT_EQ (image.getPixelAt (at.x, at.y), juce::Colour (0xff1b1511)) << at.toString();
    for (const auto& at : { juce::Point<int> (0, 124), juce::Point<int> (200, 126), juce::Point<int> (2, 149) })
        EXPECT_EQ (image.getPixelAt (at.x, at.y).getAlpha(), 0) << at.toString();

    // The view outlives its module from here on: gestures, ticks and GENERATE must all do nothing,
    // and painting must leave even the dark ground out, hence the alpha of 0.
    rig.module.reset();
    rig.press (SequencerRig::xOf (1), SequencerRig::yOf (0));
    rig.drag (SequencerRig::xOf (5), SequencerRig::yOf (0));
    rig.release();
    rig.view->tick (juce::Time::getMillisecondCounter() + 1000);
    rig.view->generate (0);
    image = rig.view->createComponentSnapshot ({ 0, 0, 430, 120 });
    EXPECT_EQ (image.getPixelAt (10, 14).getAlpha(), 0);
}

//==============================================================================
namespace
{
// The module builds its own card view, and the cast back to the concrete type gives the tests its
// buttons and its curve editor.
struct DrumRig
{
    std::unique_ptr<BayrhythmDrumBase> module = makeModule<BayrhythmDrumBase> ("plugin.bayrhythm.clap");
    std::unique_ptr<DrumSampleView> view;

    DrumRig()
    {
        auto content = module->createExtraContentComponent();
        view.reset (dynamic_cast<DrumSampleView*> (content.release()));
        view->setSize (200, module->getExtraContentHeight());
    }
};

juce::File writeSine (const juce::File& file)
{
    juce::AudioBuffer<float> audio (1, 4800);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, 0.5f * std::sin (0.06f * (float) i));
    juce::WavAudioFormat wav;
    // The writer owns the stream. Both are destroyed when the function returns, which completes
    // the WAV file before a caller opens it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), 48000.0, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}
} // namespace

TEST (BayrhythmDrumSampleView, LayoutMessageAndClearFollowTheSample)
{
    DrumRig rig;
    ASSERT_NE (rig.view, nullptr);
    EXPECT_EQ (rig.view->curveEditor.getBounds(), juce::Rectangle<int> (2, 2, 196, 66));
    // Four buttons of 46 with gaps of 3, so each starts 49 pixels after the last one.
    const juce::Rectangle<int> buttons[] = { { 2, 72, 46, 22 }, { 51, 72, 46, 22 }, { 100, 72, 46, 22 }, { 149, 72, 46, 22 } };
    const juce::TextButton* views[] = { &rig.view->loadButton, &rig.view->clearButton, &rig.view->shapeButton,
                                        &rig.view->playButton };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (views[i]->getBounds(), buttons[i]) << views[i]->getButtonText();

    EXPECT_EQ (rig.view->curveEditor.emptyMessage, "Sound: Sample - LOAD a file");
    EXPECT_FALSE (rig.view->clearButton.isEnabled());

    int refreshed = 0;
    rig.view->refreshControlsExceptHeld = [&refreshed] { ++refreshed; };
    rig.module->setSample (sineSample (4800), "tone");
    rig.view->refreshFromModule();
    EXPECT_TRUE (rig.view->clearButton.isEnabled());
    EXPECT_EQ (refreshed, 1);

    // triggerClick() only posts the click; the handler runs when the messages are drained.
    rig.view->clearButton.triggerClick();
    brimvale::test::drainMessages();
    EXPECT_EQ (rig.module->getSample(), nullptr);
    // CLEAR acts on the module at once, while the button's enabled state follows at the next
    // refresh.
    rig.view->refreshFromModule();
    EXPECT_FALSE (rig.view->clearButton.isEnabled());
}

TEST (BayrhythmDrumSampleView, EditsShapesAndPlayReachTheModule)
{
    DrumRig rig;
    auto& editor = rig.view->curveEditor;
    const auto p = editor.pointPosition (0.3f, 0.4f);
    // Adds a point to the two-point default curve and keeps holding it: there is no mouseUp until
    // the module's curve has been replaced below.
    editor.mouseDown (mouseEvent (editor, p, p));
    EXPECT_EQ (rig.module->getCurve().count, 3) << "a point added in the editor is the module's";

    rig.module->setCurve (Curve::makePreset (1));
    rig.view->refreshFromModule();
    EXPECT_EQ (editor.curve.count, 3) << "not overwritten while the user holds a point";
    editor.mouseUp (mouseEvent (editor, p, p));
    rig.view->refreshFromModule();
    EXPECT_EQ (editor.curve, Curve::makePreset (1));

    // Menu results count from 1, as 0 stands for a dismissed menu, so result 3 picks preset 2.
    rig.view->shapeChosen (3);
    EXPECT_EQ (rig.module->getCurve(), Curve::makePreset (2));
    rig.view->shapeChosen (0);
    EXPECT_EQ (rig.module->getCurve(), Curve::makePreset (2)) << "a dismissed menu changes nothing";

    rig.view->playButton.triggerClick();
    // The click only raises a flag on the module. No audio block runs in this test, so the flag is
    // still set when it is read.
    brimvale::test::drainMessages();
    EXPECT_TRUE (rig.module->auditionRequested.load());
}

// LOAD's dialog starts in the user's music folder; a system without one
// (the folder it names does not exist) gives no start location.
TEST (BayrhythmDrumSampleView, LoadStartsInTheMusicFolderOrNowhere)
{
    // TemporaryFile only reserves a name and creates nothing, so the path is missing until
    // createDirectory() below.
    juce::TemporaryFile holder;
    const auto music = holder.getFile();
    EXPECT_EQ (DrumSampleView::sampleDialogFolder (music), juce::File());
    ASSERT_TRUE (music.createDirectory());
    EXPECT_EQ (DrumSampleView::sampleDialogFolder (music), music);
    music.deleteRecursively();
}

TEST (BayrhythmDrumSampleView, ChosenFilesAreLoadedOnlyWhileTheModuleLives)
{
    juce::TemporaryFile folderHolder;
    const auto folder = folderHolder.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto kick = writeSine (folder.getChildFile ("kick.wav"));
    // A file with nothing before its extension; its sample name falls back to ".wav" instead of
    // being empty.
    const auto bare = writeSine (folder.getChildFile (".wav"));

    DrumRig rig;
    juce::WeakReference<brimvale::SynthModule> weak (rig.module.get());
    // A folder, a missing file and the empty File of a cancelled chooser must each leave the
    // module without a sample.
    for (const auto& file : { folder, folder.getChildFile ("missing.wav"), juce::File() })
    {
        DrumSampleView::fileChosen (weak, file);
        EXPECT_EQ (rig.module->getSample(), nullptr) << file.getFullPathName();
    }

    DrumSampleView::fileChosen (weak, kick);
    ASSERT_NE (rig.module->getSample(), nullptr);
    EXPECT_EQ (rig.module->getSampleName(), "kick");
    // Loading a file also switches the lane's sound to Sample, which is value 10 of "model", so
    // the file is heard without a further choice.
    EXPECT_EQ (rig.module->getKnobValue ("model"), 10.0f);
    DrumSampleView::fileChosen (weak, bare);
    EXPECT_EQ (rig.module->getSampleName(), ".wav");

    // A chooser that returns after its card and its module are gone.
    rig.module.reset();
    DrumSampleView::fileChosen (weak, kick);
    rig.view->shapeChosen (2);
    rig.view->playButton.triggerClick();
    rig.view->loadButton.triggerClick();
    // Both clicks are still queued at this point, so their handlers run with the module already
    // gone.
    brimvale::test::drainMessages();
    rig.view->refreshFromModule();
    // There is no value left to compare: getting here without a crash is the result.
    SUCCEED();
    folder.deleteRecursively();
}
