// The piano roll's note grid, driven by synthetic mouse and key events.

#include "GuiTestSupport.h"
#include "modules/midi/PianoRollPanel.h"

using namespace brimvale::test;

namespace
{
// A roll on its own with its grid, 600 x 400 pixels, the view set so that
// beat b sits at x = 46 + 40 b and pitch p's row top at y = 22 + 10 (80 - p).
struct GridRig
{
    // Member order matters here: roll refers into the module that owned holds, and grid is built
    // on roll. Destruction runs in reverse, so the grid goes before its module.
    std::unique_ptr<brimvale::SynthModule> owned = createModule (getModuleRegistry(), "util.pianoroll");
    PianoRollModule& roll = *dynamic_cast<PianoRollModule*> (owned.get());
    std::unique_ptr<PianoRollGrid> grid = std::make_unique<PianoRollGrid> (roll);
    // Each value passed to onNoteVelocity, in call order. Tests read back() for the latest one, so
    // something must have been reported first.
    std::vector<float> reported;

    GridRig()
    {
        roll.prepare (48000.0);
        grid->setSize (600, 400);
        // xOf() and yOf() hold only for these four view values. A test that changes one has to
        // allow for it: with scrollBeat at 1023, xOf (1.5) points at beat 1024.5.
        grid->pixelsPerBeat = 40.0;
        grid->rowHeight = 10.0;
        grid->scrollBeat = 0.0;
        grid->topRow = 80.0;
        // The callback captures this, so a rig has to stay where it was constructed.
        grid->onNoteVelocity = [this] (float v) { reported.push_back (v); };
    }

    static float xOf (double beat) { return 46.0f + 40.0f * (float) beat; }
    // The added 5 is half a row, which keeps rounding away from row borders. Pitch 60 gives 22 +
    // 200 + 5 = 227.
    static float yOf (int pitch) { return 22.0f + 10.0f * (float) (80 - pitch) + 5.0f; } // row middle

    // Builds an event to hand straight to a grid handler, bypassing JUCE's own dispatch. The press
    // position comes from downAt, so gesture() must set that first. The last argument stays false
    // even for drags, so the event's own dragged flag tells the grid nothing.
    juce::MouseEvent event (juce::Point<float> at, juce::ModifierKeys mods, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, grid.get(), grid.get(), now, downAt, now, clicks,
                                 false);
    }

    // A press, drags through `path`, and a release at its last point.
    void gesture (juce::Point<float> from, std::vector<juce::Point<float>> path = {},
                  juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), int clicks = 1)
    {
        downAt = from;
        grid->mouseDown (event (from, mods, clicks));
        for (auto& p : path)
            grid->mouseDrag (event (p, mods, clicks));
        // As in a real release, the button flags are gone while Shift and the like remain. The
        // grid therefore has to remember from the press which button began the gesture.
        grid->mouseUp (event (path.empty() ? from : path.back(), mods.withoutMouseButtons(), clicks));
    }

    void tap (double beat, int pitch, juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
              int clicks = 1)
    {
        // The empty path means no mouseDrag at all, with the release on the press point.
        gesture ({ xOf (beat), yOf (pitch) }, {}, mods, clicks);
    }

    // Notes the player was asked to preview, by running one block.
    std::vector<int> previews()
    {
        // Running the block uses the pending previews up, so each call returns just those asked
        // for since the call before. Note-offs are dropped from the result.
        roll.beginBlock();
        MidiNoteEvent out[160];
        const int n = roll.generateMidi (48000.0, out, 160);
        std::vector<int> heard;
        for (int i = 0; i < n; ++i)
            if (out[i].on)
                heard.push_back (out[i].note);
        return heard;
    }

    juce::Point<float> downAt;
};

const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys shiftLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys rightClick (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST (PianoRollGrid, TapsAddOnTheCellDragsLandOnTheNearestLine)
{
    GridRig rig;
    rig.roll.setParameter ("grid", 3.0f); // 1/8
    // Beat 1.9 tells the two roundings apart: its half-beat cell starts at 1.5, while the nearest
    // line is 2.0.
    rig.tap (1.9, 60);
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 1.5);
    EXPECT_EQ (rig.roll.notes[0].note, 60);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].length, 0.5); // the grid step, at least 0.25
    EXPECT_NEAR (rig.roll.notes[0].velocity, 100.0f / 127.0f, 1.0e-6f);
    EXPECT_EQ (rig.grid->focused, 0);
    EXPECT_EQ (rig.previews(), std::vector<int> { 60 });

    // Grabbed at its start, dragged by 0.4 beat and two rows up.
    rig.gesture ({ GridRig::xOf (1.5) + 1.0f, GridRig::yOf (60) }, { { GridRig::xOf (1.9) + 1.0f, GridRig::yOf (62) } });
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    // The drag gives 1.5 + 0.4 = 1.9, which goes to the nearest line, 2.0. Rounding down as the
    // tap does would have left the note at 1.5.
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 2.0);
    EXPECT_EQ (rig.roll.notes[0].note, 62);
    // 60 sounds when the note is grabbed and 62 when the drag reaches its new row. The tap's own
    // 60 was used up by the earlier previews() call.
    EXPECT_EQ (rig.previews(), (std::vector<int> { 60, 62 }));

    // The tap and the move are one undo step each.
    EXPECT_TRUE (rig.roll.undo());
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 1.5);
    EXPECT_TRUE (rig.roll.undo());
    EXPECT_TRUE (rig.roll.notes.empty());
    EXPECT_FALSE (rig.roll.undo());

    // A tap at or after beat 1024 adds nothing.
    rig.grid->scrollBeat = 1023.0;
    // With the scroll at 1023 this x is beat 1024.5.
    rig.gesture ({ GridRig::xOf (1.5), GridRig::yOf (60) });
    EXPECT_TRUE (rig.roll.notes.empty());
}

TEST (PianoRollGrid, ResizingNeverGoesBelowAQuarterOrTheGridStep)
{
    struct Case
    {
        float grid;
        // The smaller of a quarter beat and the grid step. A 1/4T step is 2/3 beat, so 0.25 wins;
        // a 1/32 step is 0.125 and wins itself.
        double shortest;
    };
    for (auto c : { Case { 6.0f, 0.25 }, Case { 5.0f, 0.125 } }) // 1/4T, 1/32
    {
        SCOPED_TRACE (c.grid);
        GridRig rig;
        rig.roll.setParameter ("grid", c.grid);
        // The note runs from beat 1 to beat 3, so its right edge is at x = 166. The press at 164
        // is just inside it, which makes the drag a resize and not a move.
        rig.roll.setNotes ({ { 1.0, 2.0, 60, 0.5f } });
        // Grabbed by its right edge and pulled left past its start.
        rig.gesture ({ GridRig::xOf (3.0) - 2.0f, GridRig::yOf (60) }, { { GridRig::xOf (0.2), GridRig::yOf (60) } });
        ASSERT_EQ (rig.roll.notes.size(), 1u);
        EXPECT_NEAR (rig.roll.notes[0].length, c.shortest, 1.0e-9);
        EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 1.0);
        // The grid keeps the resized length too, after the same limit has been applied.
        EXPECT_NEAR (rig.grid->newNoteLength, c.shortest, 1.0e-9);
    }
}

TEST (PianoRollGrid, GroupMovesKeepSpacingAndStayInsideTheRange)
{
    GridRig rig;
    rig.roll.setParameter ("grid", 2.0f); // 1/4
    rig.roll.setNotes ({ { 0.0, 1.0, 70, 0.5f }, { 2.0, 1.0, 77, 0.5f }, { 5.0, 1.0, 79, 0.5f } });
    // Puts the top of the pitch range in view, so yOf() no longer applies and yAt() takes its
    // place. Pitch 77 then lies at y = 527, below the 400 pixel grid, which works because the
    // handlers are called directly.
    rig.grid->topRow = 127.0;
    rig.grid->selectAll();
    ASSERT_EQ (rig.grid->selection.size(), 3u);
    auto yAt = [&] (int pitch) { return 22.0f + 10.0f * (float) (127 - pitch) + 5.0f; };

    // Up by 60 rows and left by 3 beats: clamped to 48 up (79 -> 127) and 0 left.
    rig.gesture ({ GridRig::xOf (2.5), yAt (77) }, { { GridRig::xOf (-0.5), yAt (77) - 600.0f } });
    ASSERT_EQ (rig.roll.notes.size(), 3u);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 0.0);
    // One shift is clamped for the whole group: 127 - 79 = 48, so 70 becomes 118 and 77 becomes
    // 125. Clamping each note by itself after adding 60 would pile all three up on 127.
    EXPECT_EQ (rig.roll.notes[0].note, 118);
    EXPECT_DOUBLE_EQ (rig.roll.notes[1].start, 2.0);
    EXPECT_EQ (rig.roll.notes[1].note, 125);
    EXPECT_DOUBLE_EQ (rig.roll.notes[2].start, 5.0);
    EXPECT_EQ (rig.roll.notes[2].note, 127);
    // The selection has to follow the notes to their new places, since the next gesture moves the
    // whole group by dragging one member.
    EXPECT_EQ (rig.grid->selection.size(), 3u);

    // Right by one beat, then Escape drops the selection; one undo per move.
    rig.gesture ({ GridRig::xOf (2.5), yAt (125) }, { { GridRig::xOf (3.5), yAt (125) } });
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ (rig.roll.notes[2].start, 6.0);
    EXPECT_TRUE (rig.grid->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (rig.grid->selection.empty());
    EXPECT_TRUE (rig.roll.undo());
    EXPECT_TRUE (rig.roll.undo());
    EXPECT_EQ (rig.roll.notes[2].note, 79);
    // Two moves gave two steps, so selecting all, pressing Escape and the initial setNotes() left
    // nothing to undo.
    EXPECT_FALSE (rig.roll.undo());
}

TEST (PianoRollGrid, DoubleAndRightClicksDeleteSelectModeToggles)
{
    GridRig rig;
    // The last note's velocity differs from the others, so a reported value shows which note it
    // came from.
    const PianoRollModule::NoteList three { { 0.0, 1.0, 60, 0.5f }, { 1.0, 1.0, 62, 0.5f }, { 2.0, 1.0, 64, 0.25f } };
    rig.roll.setNotes (three);

    // This is one press carrying a click count of 2, not two presses in a row. The first note goes
    // and 62 moves down to index 0.
    rig.tap (0.5, 60, left, 2);
    ASSERT_EQ (rig.roll.notes.size(), 2u);
    EXPECT_EQ (rig.roll.notes[0].note, 62);

    rig.tap (2.5, 64, rightClick);
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    EXPECT_EQ (rig.roll.notes[0].note, 62);

    // Only the left button picks a note up: any other single click on one
    // deletes it, the middle button's included.
    rig.tap (1.5, 62, juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier));
    EXPECT_TRUE (rig.roll.notes.empty());

    // A right click on a selected note deletes the whole selection.
    rig.roll.setNotes (three);
    // In this mode a plain left click toggles a note in the selection without needing Shift.
    rig.grid->selectMode = true;
    rig.tap (0.5, 60);
    rig.tap (2.5, 64);
    ASSERT_EQ (rig.grid->selection.size(), 2u);
    // 0.25 belongs to 64, the note clicked last; 60 would have reported 0.5.
    EXPECT_EQ (rig.reported.back(), 0.25f);
    // Clicking a selected note and letting go removes it from the selection.
    rig.tap (2.5, 64);
    ASSERT_EQ (rig.grid->selection.size(), 1u);
    EXPECT_EQ (rig.grid->selection[0].note, 60);
    // Selects 64 again, so that the right click on 60 has two selected notes to delete and leaves
    // only 62.
    rig.tap (2.5, 64);
    rig.tap (0.5, 60, rightClick);
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    EXPECT_EQ (rig.roll.notes[0].note, 62);
    EXPECT_TRUE (rig.grid->selection.empty());
}

TEST (PianoRollGrid, MarqueeRulerKeysAndKeyboard)
{
    GridRig rig;
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.5f }, { 1.0, 1.0, 62, 0.7f }, { 4.0, 1.0, 64, 0.5f } });

    // Shift-drag a box around the first two.
    rig.gesture ({ GridRig::xOf (0.2), GridRig::yOf (63) }, { { GridRig::xOf (1.5), GridRig::yOf (59) } }, shiftLeft);
    // Touching the box is enough. The first note starts at beat 0, left of the box's 0.2, and the
    // second ends at 2, right of its 1.5.
    ASSERT_EQ (rig.grid->selection.size(), 2u);
    EXPECT_EQ (rig.grid->selectedIndices(), (std::vector<int> { 0, 1 }));
    EXPECT_EQ (rig.reported.back(), 0.5f);
    EXPECT_TRUE (rig.grid->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    EXPECT_TRUE (rig.grid->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    // Deleting the two notes was a single undo step, so one Ctrl+Z brings both back.
    EXPECT_EQ (rig.roll.notes.size(), 3u);
    EXPECT_TRUE (rig.grid->keyPressed (juce::KeyPress ('a', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_EQ (rig.grid->selection.size(), 3u);
    // Returning false for a key the grid does not use lets JUCE offer it to other components.
    EXPECT_FALSE (rig.grid->keyPressed (juce::KeyPress ('q')));

    // The ruler jumps to the nearest grid line; the key strip plays its pitch.
    rig.gesture ({ GridRig::xOf (2.3), 10.0f });
    // The press at y = 10 is above the rows, which begin at 22. Beat 2.3 is 0.2 from 2.5 and 0.3
    // from 2.0.
    EXPECT_DOUBLE_EQ (rig.roll.seekRequest.load(), 2.5);
    // Clears the requested beat before previews() runs a block, where 2.5 would otherwise still be
    // waiting.
    rig.roll.seekRequest.store (-1.0);
    rig.gesture ({ 20.0f, GridRig::yOf (67) }, { { 20.0f, GridRig::yOf (69) } });
    // x = 20 is inside the 46 pixel key column. The drag jumps from 67 to 69 in one event, so 68
    // is not played.
    EXPECT_EQ (rig.previews(), (std::vector<int> { 67, 69 }));

    EXPECT_TRUE (rig.grid->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (rig.roll.isPlaying());
    EXPECT_TRUE (rig.grid->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_FALSE (rig.roll.isPlaying());
}

TEST (PianoRollGrid, ZoomKeepsTheBeatUnderTheMouseAndFitCentres)
{
    GridRig rig;
    rig.roll.setParameter ("bars", 64.0f);
    rig.grid->scrollBeat = 10.0;
    const float x = 300.0f;
    // 10 + (300 - 46) / 40 = 16.35.
    const double under = rig.grid->beatAtX (x);
    // Eighteen steps of 1.15 take 40 past the limit of 480, and the rest push against it. The
    // scroll must be worked out from the limited zoom, or the beat would drift during those later
    // steps.
    for (int i = 0; i < 40; ++i)
    {
        rig.grid->zoomTime (1.15, x);
        EXPECT_NEAR (rig.grid->beatAtX (x), under, 1.0e-9) << i;
    }
    EXPECT_DOUBLE_EQ (rig.grid->pixelsPerBeat, 480.0);
    rig.grid->zoomRows (100.0);
    EXPECT_DOUBLE_EQ (rig.grid->rowHeight, 40.0);

    rig.roll.setParameter ("bars", 4.0f);
    rig.grid->fitToLoop();
    // 546 pixels over 4 bars of 4 beats is 34.125 per beat. The 54 left out covers the 46 pixel
    // key column and 8 more.
    EXPECT_DOUBLE_EQ (rig.grid->pixelsPerBeat, (600.0 - 54.0) / 16.0);
    EXPECT_DOUBLE_EQ (rig.grid->scrollBeat, 0.0);
    // Rows are still 40 high from the zoom above, so 378 / 40 = 9.45 fit. Half of that above 60
    // gives 64.725, which centres the empty roll on pitch 60.
    EXPECT_DOUBLE_EQ (rig.grid->topRow, (400.0 - 22.0) / 40.0 / 2.0 + 60.0);

    // Painting an empty roll (hint) and a full one runs without a module check failing.
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    juce::Graphics g (image);
    rig.grid->paint (g);
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.5f } });
    rig.grid->paint (g);
    // The image starts out transparent, which is what Colour() is, so any other value shows that
    // the key column was painted.
    EXPECT_NE (image.getPixelAt (5, 200), juce::Colour());
}

TEST (PianoRollGrid, DoesNothingOnceItsModuleIsGone)
{
    // GridRig is not used because it keeps the module alive for as long as the grid. After the
    // reset below, roll dangles and must not be touched.
    auto owned = createModule (getModuleRegistry(), "util.pianoroll");
    auto& roll = dynamic_cast<PianoRollModule&> (*owned);
    roll.setNotes ({ { 0.0, 1.0, 60, 0.5f } });
    PianoRollGrid grid (roll);
    grid.setSize (600, 400);
    owned.reset();

    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { 100.0f, 100.0f }, left, 1.0f, 0.0f,
                              0.0f, 0.0f, 0.0f, &grid, &grid, now, { 100.0f, 100.0f }, now, 1, false);
    grid.mouseDown (e);
    grid.mouseDrag (e);
    grid.mouseUp (e);
    // With a live module the space key is handled and returns true.
    EXPECT_FALSE (grid.keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    grid.selectAll();
    grid.deleteSelection();
    grid.fitToLoop();
    EXPECT_EQ (grid.focusedNote().note, 60); // the default note
    juce::Image image (juce::Image::ARGB, 600, 400, true);
    juce::Graphics g (image);
    grid.paint (g);
    // Without its module the grid still fills its background, so the pixel is opaque and not left
    // transparent.
    EXPECT_EQ (image.getPixelAt (300, 200), juce::Colour (0xff141414));
}

TEST (PianoRollGrid, TheRulersBarNumbersAreDrawnWholeInsideItAndThosePastTheLoopFainterButReadable)
{
    // A one-bar loop, bar 2's tick at x 206: the grid ends where its number
    // has room, where it would be cut, and right at the tick; and a wide
    // grid with many bars past the loop.
    struct NumberRecorder : juce::LowLevelGraphicsSoftwareRenderer
    {
        using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;
        // Records each glyph's box and colour and draws nothing, so text never reaches the image.
        void drawGlyph (int glyph, const juce::AffineTransform& t) override
        {
            juce::Path outline;
            stack->font.getTypefacePtr()->getOutlineForGlyph (glyph, outline);
            // The outline is in units of the font height. It is scaled to size first, then placed
            // by the glyph's transform, then by the context's, which gives image pixels; another
            // order would scale the offsets too.
            const auto own = juce::AffineTransform::scale (stack->font.getHeight() * stack->font.getHorizontalScale(),
                                                           stack->font.getHeight())
                                 .followedBy (t)
                                 .followedBy (stack->transform.getTransformWith ({}));
            // Blank glyphs such as spaces have no outline and would only add empty boxes.
            if (! outline.isEmpty())
                glyphs.push_back ({ outline.getBoundsTransformed (own), stack->fillType.colour });
        }
        std::vector<std::pair<juce::Rectangle<float>, juce::Colour>> glyphs;
    };
    // The WCAG contrast ratio, written for text lighter than the ruler. Opaque white gives about
    // 19.
    auto contrastOnRuler = [] (juce::Colour c) {
        auto lum = [] (juce::Colour k) {
            auto linear = [] (float v) { return v <= 0.03928f ? v / 12.92f : std::pow ((v + 0.055f) / 1.055f, 2.4f); };
            return 0.2126f * linear (k.getFloatRed()) + 0.7152f * linear (k.getFloatGreen())
                   + 0.0722f * linear (k.getFloatBlue());
        };
        const auto ruler = juce::Colour (0xff0e0e0e);
        // A translucent colour is blended onto the ruler first, because its contrast depends on
        // what shows through.
        return (lum (ruler.overlaidWith (c)) + 0.05f) / (lum (ruler) + 0.05f);
    };
    // The tick at 206 has 24, 5 and 1 pixels to its right in the first three widths. The last
    // reaches beat 13.85, so bars 2 to 4 are past the loop.
    for (const int width : { 230, 211, 207, 600 })
    {
        GridRig rig;
        rig.roll.setParameter ("bars", 1.0f);
        rig.grid->setSize (width, 400);
        juce::Image image (juce::Image::ARGB, width, 400, true);
        NumberRecorder recorder (image);
        {
            juce::Graphics g (recorder);
            rig.grid->paint (g);
        }
        std::vector<std::pair<juce::Rectangle<float>, juce::Colour>> numbers;
        // Leaves out the other text, such as any in the key column or the rows.
        for (const auto& [box, colour] : recorder.glyphs)
            if (box.getBottom() <= 22.0f && box.getX() >= 46.0f) // the ruler right of the key column
                numbers.emplace_back (box, colour);
        ASSERT_FALSE (numbers.empty()) << width;
        float right = 0.0f;
        for (const auto& [box, colour] : numbers)
        {
            EXPECT_LE (box.getRight(), (float) width - 0.5f) << width << ": a number cut by the ruler's end";
            // Relies on the numbers being painted from left to right.
            EXPECT_GE (box.getX(), right) << width << ": a number on the one before";
            right = box.getRight();
        }
        EXPECT_NEAR (numbers.front().second.getFloatAlpha(), 0.75f, 0.01f) << width << ": bar 1, in the loop";
        // No bar here goes beyond 4, so each box is one whole number and every box after the first
        // is past the loop.
        for (size_t k = 1; k < numbers.size(); ++k)
        {
            EXPECT_LT (numbers[k].second.getFloatAlpha(), 0.75f) << width << ": past the loop, fainter";
            EXPECT_GE (contrastOnRuler (numbers[k].second), 4.5f) << width << ": past the loop, readable";
        }
        // Leaving out a number that does not fit is not enough: at 207 the 2 must still appear,
        // ending by 206.5 and so reaching left of its own tick.
        if (width != 600)
            EXPECT_EQ (numbers.size(), 2u) << width << ": 1 and 2";
    }
}
