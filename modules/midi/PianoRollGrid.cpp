/*
 * Draws a piano roll and turns mouse, wheel and key input into edits of the module's note list.
 * mouseDown picks a drag mode and records the view and the grabbed note; mouseDrag works out each
 * step from those records; mouseUp finishes the clicks that did not become drags and goes back to
 * idle. An edit pushes an undo state, changes a copy of the list and hands it to setNotes. The
 * selection holds copies of notes, matched by value, while the focus is an index that must be
 * found again after the list changes.
 */
#include "modules/midi/PianoRollGrid.h"

#include "engine/NoteNames.h"
#include "engine/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour accent (0xffd970b0);
const juce::Colour playheadColour (0xff00ffff);

using brimvale::midi::roundHalfAway;

bool isBlackKey (int pitch)
{
    // The remainder is right only for pitches from 0 up, which the visible range guarantees.
    switch (pitch % 12)
    {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10: return true;
        default: return false;
    }
}

bool noModifier (const juce::ModifierKeys& m) { return ! m.isShiftDown() && ! m.isCtrlDown() && ! m.isAltDown(); }
// Command counts as Ctrl, so the shortcuts work on a Mac too.
bool ctrlHeld (const juce::ModifierKeys& m) { return m.isCtrlDown() || m.isCommandDown(); }
} // namespace

PianoRollGrid::PianoRollGrid (PianoRollModule& m) : module (&m)
{
    setWantsKeyboardFocus (true);
    // A grid finer than a quarter beat still starts with quarter-beat notes: 0.125 becomes 0.25.
    newNoteLength = std::max (m.getGridBeats(), 0.25);
}

// Can give null, so the methods that need the module check first.
PianoRollModule* PianoRollGrid::roll() const { return dynamic_cast<PianoRollModule*> (module.get()); }

//==============================================================================
int PianoRollGrid::pitchAtY (double y) const noexcept
{
    // topRow is the pitch coordinate at the ruler's lower edge, and a row reaches downwards from
    // its pitch. With topRow 72 and rows of 16 pixels, 8 pixels below the ruler is 71.5, which
    // rounds up to 72. The clamp keeps drags beyond the keyboard on a valid pitch.
    const double p = std::ceil (topRow - (y - rulerHeight) / rowHeight);
    return (int) juce::jlimit (0.0, 127.0, p);
}

double PianoRollGrid::snapToGrid (double beat) const
{
    auto* r = roll();
    const double g = r != nullptr ? r->getGridBeats() : 0.25;
    // With a grid of 0.25, beat 1.3 is 5.2 steps and becomes 1.25.
    return roundHalfAway (beat / g) * g;
}

float PianoRollGrid::newNoteVelocity() const
{
    auto* r = roll();
    // The knob is held to 1 to 127 and notes store a fraction: 100 becomes about 0.79.
    return r != nullptr ? juce::jlimit (1.0f, 127.0f, r->getKnobValue ("newVel")) / 127.0f : 0.8f;
}

bool PianoRollGrid::sameNote (const PianoRollNote& a, const PianoRollNote& b) noexcept
{
    // Velocity is left out, so a note still matches when only its loudness differs. The tolerance
    // absorbs rounding from beat arithmetic. Two notes with equal pitch, start and length cannot
    // be told apart here.
    return a.note == b.note && std::abs (a.start - b.start) < 1.0e-6 && std::abs (a.length - b.length) < 1.0e-6;
}

bool PianoRollGrid::isSelected (const PianoRollNote& n) const
{
    return std::any_of (selection.begin(), selection.end(), [&] (const PianoRollNote& s) { return sameNote (s, n); });
}

juce::Rectangle<float> PianoRollGrid::noteBox (const PianoRollNote& n) const
{
    // A pixel is left free above and below to part neighbouring rows. The width of at least 3
    // keeps very short notes visible: 0.25 beats at 4 pixels per beat would otherwise be 0 wide.
    return { (float) xOfBeat (n.start), (float) (yOfRow (n.note) + 1.0),
             (float) std::max (3.0, pixelsPerBeat * n.length - 1.0), (float) (rowHeight - 2.0) };
}

int PianoRollGrid::lowestVisiblePitch() const
{
    // Errs on the low side, so a row cut by the lower edge is still painted.
    return std::max (0, (int) std::floor (topRow - (getHeight() - rulerHeight) / rowHeight) - 1);
}

int PianoRollGrid::highestVisiblePitch() const { return std::min (127, (int) std::ceil (topRow)); }

//==============================================================================
void PianoRollGrid::zoomTime (double factor, double x)
{
    const double old = pixelsPerBeat;
    pixelsPerBeat = juce::jlimit (4.0, 480.0, old * factor);
    // Keeps the beat under x in place. 100 pixels right of the keys, at 50 pixels per beat and
    // scroll 0, is beat 2; at 100 pixels per beat the scroll becomes 1 and the same spot is beat 2
    // again. Using the clamped scale means the view does not creep at the zoom limits.
    scrollBeat = (x - keyWidth) / old + scrollBeat - (x - keyWidth) / pixelsPerBeat;
    clampView();
    repaint();
}

void PianoRollGrid::zoomRows (double factor)
{
    const double old = rowHeight;
    const double visible = getHeight() - rulerHeight;
    rowHeight = juce::jlimit (6.0, 40.0, old * factor);
    // Keeps the middle of the view in place: 320 visible pixels hold 20 rows at 16 and 10 rows at
    // 32, so topRow drops by 10 and rises by 5.
    topRow = topRow - visible / old / 2.0 + visible / rowHeight / 2.0;
    clampView();
    repaint();
}

void PianoRollGrid::fitToLoop()
{
    auto* r = roll();
    const int bars = r != nullptr ? r->loopBars() : 4;
    // A width of 854 and 4 bars give 800 / 16 = 50 pixels per beat.
    pixelsPerBeat = juce::jlimit (4.0, 480.0, (getWidth() - 54.0) / (4.0 * bars));
    scrollBeat = 0.0;
    double centre = 60.0;
    if (r != nullptr && ! r->notes.empty())
    {
        const auto [lo, hi] = std::minmax_element (r->notes.begin(), r->notes.end(),
                                                   [] (const PianoRollNote& a, const PianoRollNote& b) {
                                                       return a.note < b.note;
                                                   });
        // Halfway between the lowest and highest note: 48 and 72 centre on 60, the same as an
        // empty roll.
        centre = (lo->note + hi->note) / 2.0;
    }
    topRow = (getHeight() - rulerHeight) / rowHeight / 2.0 + centre;
    clampView();
    repaint();
}

void PianoRollGrid::clampView()
{
    auto* r = roll();
    const double loop = r != nullptr ? 4.0 * r->loopBars() : 16.0;
    // The middle of the view may go at most 4 beats past the loop: with a 16-beat loop and 8 beats
    // visible, the scroll ends at 16 + 4 - 4 = 16. The visible span counts as at least 1 beat,
    // which covers a component that has no width yet.
    if (scrollBeat < 0.0)
        scrollBeat = 0.0;
    else
        scrollBeat = std::min (scrollBeat,
                               std::max (0.0, loop + 4.0 - std::max (1.0, (getWidth() - keyWidth) / pixelsPerBeat) / 2.0));
    // The lower limit puts pitch 0 on the bottom row. It is capped at 127 because a tall view can
    // fit more rows than there are pitches, and jlimit needs its bounds in order.
    topRow = juce::jlimit (std::min (127.0, (getHeight() - rulerHeight) / rowHeight - 1.0), 127.0, topRow);
}

void PianoRollGrid::selectAll()
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // A copy, so it does not depend on the module's list staying the same.
    selection = r->notes;
    focused = r->notes.empty() ? -1 : 0;
    if (! r->notes.empty() && onNoteVelocity)
        onNoteVelocity (r->notes.front().velocity);
    repaint();
}

void PianoRollGrid::clearSelection()
{
    selection.clear();
    focused = -1;
    repaint();
}

std::vector<int> PianoRollGrid::selectedIndices() const
{
    std::vector<int> indices;
    auto* r = roll();
    if (r == nullptr)
        return indices;
    // With no selection the focused note stands in, so a single clicked note can be deleted.
    if (selection.empty())
    {
        if (focused >= 0 && focused < (int) r->notes.size())
            indices.push_back (focused);
        return indices;
    }
    // deleteSelection relies on this ascending order.
    for (int i = 0; i < (int) r->notes.size(); ++i)
        if (isSelected (r->notes[(size_t) i]))
            indices.push_back (i);
    return indices;
}

void PianoRollGrid::deleteSelection()
{
    auto* r = roll();
    if (r == nullptr)
        return;
    const auto indices = selectedIndices();
    if (indices.empty())
        return;
    r->pushUndo();
    auto list = r->notes;
    // Back to front, so an erase does not move the entries still to go: for 1 and 3, 3 goes first.
    for (auto it = indices.rbegin(); it != indices.rend(); ++it)
        list.erase (list.begin() + *it);
    // The old index could point at some other note once the list shrinks.
    focused = -1;
    selection.clear();
    r->setNotes (std::move (list));
    repaint();
}

void PianoRollGrid::setFocusedIndex (int index, bool report)
{
    // Stored unchecked; code that looks up a note with it compares it with the list size first.
    focused = index;
    auto* r = roll();
    if (report && r != nullptr && index >= 0 && index < (int) r->notes.size() && onNoteVelocity)
        onNoteVelocity (r->notes[(size_t) index].velocity);
}

void PianoRollGrid::focusNote (const PianoRollNote& n)
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // Looks the note up by value, so it does not matter where setNotes placed it. The first match
    // wins, and with no match the focus stays as it was.
    for (int i = 0; i < (int) r->notes.size(); ++i)
        if (sameNote (r->notes[(size_t) i], n))
        {
            setFocusedIndex (i, true);
            return;
        }
}

PianoRollNote PianoRollGrid::focusedNote() const
{
    auto* r = roll();
    if (r == nullptr || focused < 0 || focused >= (int) r->notes.size())
        return {};
    return r->notes[(size_t) focused];
}

void PianoRollGrid::replaceFocusedNote (const PianoRollNote& n)
{
    auto* r = roll();
    if (r == nullptr || focused < 0 || focused >= (int) r->notes.size())
        return;
    // One undo state per press: mouseDown clears the flag, and the later steps of the same drag
    // rely on the state pushed by the first.
    if (! undoPushed)
    {
        r->pushUndo();
        undoPushed = true;
    }
    auto list = r->notes;
    list[(size_t) focused] = n;
    r->setNotes (std::move (list));
    // The next drag step writes through the index, so it has to follow the note.
    focusNote (n);
    repaint();
}

void PianoRollGrid::beginGroupMove (const juce::MouseEvent& e, int index)
{
    auto* r = roll();
    if (r == nullptr || index < 0 || index >= (int) r->notes.size())
        return;
    const auto note = r->notes[(size_t) index];
    if (selection.empty())
        selection.push_back (note);
    // Later steps shift this snapshot by the whole distance, so rounding does not build up and a
    // group held back at an edge comes away from it when the pointer returns.
    groupAtStart = selection;
    groupAnchorStart = note.start;
    anchorBeat = beatAtX (e.position.x);
    anchorPitch = pitchAtY (e.position.y);
    groupDeltaBeats = 0.0;
    groupDeltaPitch = 0;
    mode = DragMode::moveGroup;
    if (onNoteVelocity)
        onNoteVelocity (note.velocity);
}

//==============================================================================
void PianoRollGrid::drawGridLines (juce::Graphics& g, double step, float alpha)
{
    // Lines closer than 5 pixels are dropped: a 0.25 grid at 16 pixels per beat would put them 4
    // apart.
    if (step * pixelsPerBeat < 5.0)
        return;
    g.setColour (juce::Colours::white.withAlpha (alpha));
    const double rightBeat = beatAtX (getWidth());
    // Starts on the multiple of the step at or before the left edge, so the lines keep to the grid
    // at any scroll.
    for (double b = std::floor (scrollBeat / step) * step; b <= rightBeat; b += step)
    {
        const int x = (int) xOfBeat (b);
        if (x < keyWidth)
            continue;
        g.fillRect (x, rulerHeight, 1, getHeight() - rulerHeight);
    }
}

void PianoRollGrid::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff141414));
    auto* r = roll();
    if (r == nullptr)
        return;

    const float W = (float) getWidth(), H = (float) getHeight();
    const int lo = lowestVisiblePitch(), hi = highestVisiblePitch();

    for (int p = lo; p <= hi; ++p)
    {
        const double top = yOfRow (p);
        g.setColour (juce::Colour (isBlackKey (p) ? 0xff181818 : 0xff1f1f1f));
        g.fillRect (juce::Rectangle<double> (keyWidth, top, W - keyWidth, rowHeight).toFloat());
        g.setColour (juce::Colours::white.withAlpha (p % 12 == 0 ? 0.14f : 0.04f));
        g.fillRect (keyWidth, (int) (top + rowHeight), (int) W - keyWidth, 1);
    }

    // Fine to coarse: a bar line is drawn over the beat line in the same spot and ends up the
    // brightest.
    drawGridLines (g, r->getGridBeats(), 9.0f / 255.0f);
    drawGridLines (g, 1.0, 20.0f / 255.0f);
    drawGridLines (g, 4.0, 56.0f / 255.0f);

    const double loopBeats = 4.0 * r->loopBars();
    const float loopX = (float) xOfBeat (loopBeats);
    if (loopX < W)
    {
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        // The loop may end left of the view, and then all of the grid right of the keys is shaded.
        const float left = std::max ((float) keyWidth, loopX);
        g.fillRect (left, (float) rulerHeight, W - left, H - rulerHeight);
    }
    if (loopX >= keyWidth)
    {
        g.setColour (playheadColour.withAlpha (0.5f));
        g.fillRect (loopX, 0.0f, 1.0f, H);
    }

    for (int i = 0; i < (int) r->notes.size(); ++i)
    {
        const auto& n = r->notes[(size_t) i];
        const auto box = noteBox (n);
        if (box.getX() > W || box.getRight() < keyWidth || box.getBottom() < rulerHeight || box.getY() > H)
            continue;
        // Velocity 0 keeps 0.7075 of the accent's brightness and velocity 1 keeps all of it, so
        // quiet notes stay visible.
        g.setColour (accent.withMultipliedBrightness (0.55f + 0.45f * (0.35f + 0.65f * n.velocity)));
        g.fillRoundedRectangle (box, 2.0f);
        const bool marked = i == focused || isSelected (n);
        g.setColour (marked ? juce::Colours::white : juce::Colours::black.withAlpha (0.6f));
        g.drawRoundedRectangle (box, 2.0f, marked ? 1.6f : 1.0f);
        if (box.getWidth() > 28.0f && rowHeight >= 10.0)
        {
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.setFont (juce::Font ((float) std::min (rowHeight - 2.0, 11.0)));
            g.drawText (getMidiNoteName (n.note), box.withTrimmedLeft (3.0f).withTrimmedRight (3.0f),
                        juce::Justification::centredLeft, false);
        }
    }

    if (mode == DragMode::marquee && moved)
    {
        const auto area = juce::Rectangle<float> (downPos, marqueePos);
        g.setColour (juce::Colours::white.withAlpha (31.0f / 255.0f));
        g.fillRect (area);
        g.setColour (juce::Colours::white.withAlpha (178.0f / 255.0f));
        g.drawRect (area, 1.0f);
    }

    // From here the order hides what scrolls too far: the ruler covers notes, the keys cover notes
    // and the playhead line, and the corner comes last over both.
    g.setColour (juce::Colour (0xff0e0e0e));
    g.fillRect (0.0f, 0.0f, W, (float) rulerHeight);
    g.setFont (juce::Font (11.0f));
    // Numbers stay at least 36 pixels apart: at 4 pixels per beat a bar is 16 wide, 36 / 16 rounds
    // up to 3, and bars 1, 4 and 7 are named.
    const int every = std::max (1, (int) std::ceil (36.0 / (4.0 * pixelsPerBeat)));
    float numbersEnd = -1.0e9f;
    for (int bar = (int) (scrollBeat / 4.0); xOfBeat (bar * 4.0) <= W; ++bar)
    {
        const int x = (int) xOfBeat (bar * 4.0);
        if (x < keyWidth || bar % every != 0)
            continue;
        const bool inLoop = bar * 4.0 < loopBeats;
        g.setColour (juce::Colours::white.withAlpha (inLoop ? 0.75f : 0.3f));
        g.fillRect (x, 15, 1, 7);
        // A bar past the loop is named fainter than one inside it, but no
        // fainter than its number still reads on the ruler.
        if (! inLoop)
            g.setColour (brimvale::readableTextOn (juce::Colours::white.withAlpha (0.3f), juce::Colour (0xff0e0e0e)));
        // A number with no room right of its tick before the ruler's end
        // moves left until it ends a pixel inside it, whole, instead of cut
        // by that end; where that would put it on the number before, it is
        // left out.
        const auto number = juce::String (bar + 1);
        const float width = std::ceil (g.getCurrentFont().getStringWidthFloat (number));
        const float left = std::min ((float) (x + 3), W - 1.0f - width);
        if (left < numbersEnd + 3.0f)
            continue;
        // left is the smaller of this same value and the limit, so the exact comparison holds when
        // the number was not moved.
        if (left == (float) (x + 3))
            g.drawText (number, x + 3, 0, 40, rulerHeight, juce::Justification::centredLeft, false);
        else
            g.drawText (number, juce::Rectangle<float> (left, 0.0f, width + 1.0f, (float) rulerHeight),
                        juce::Justification::centredLeft, false);
        numbersEnd = left + width;
    }

    // Read once, so the marker and the position text in the corner agree even if the value changes
    // while painting.
    const double playhead = r->playheadBeats.load();
    const float px = (float) xOfBeat (playhead);
    if (px >= keyWidth && px <= W)
    {
        g.setColour (playheadColour.withAlpha (230.0f / 255.0f));
        g.fillRect (px - 0.75f, 0.0f, 1.5f, H);
        juce::Path triangle;
        triangle.addTriangle (px - 5.0f, 0.0f, px + 5.0f, 0.0f, px, 7.0f);
        g.fillPath (triangle);
    }

    for (int p = lo; p <= hi; ++p)
    {
        const double top = yOfRow (p);
        g.setColour (juce::Colour (isBlackKey (p) ? 0xff2a2a2a : 0xffdedad2));
        g.fillRect (juce::Rectangle<double> (0.0, top + 0.5, keyWidth, std::max (0.0, rowHeight - 1.0)).toFloat());
        if (p % 12 == 0 && rowHeight >= 9.0)
        {
            g.setColour (juce::Colours::black);
            g.setFont (juce::Font ((float) std::min (rowHeight, 11.0)));
            g.drawText (getMidiNoteName (p), juce::Rectangle<double> (3.0, top, 40.0, rowHeight).toFloat(),
                        juce::Justification::centredRight, false);
        }
    }

    g.setColour (juce::Colour (0xff0e0e0e));
    g.fillRect (0, 0, keyWidth, rulerHeight);
    g.setColour (juce::Colours::white.withAlpha (128.0f / 255.0f));
    g.setFont (juce::Font (11.0f));
    g.drawText (PianoRollModule::barBeatText (playhead), 0, 0, keyWidth, rulerHeight, juce::Justification::centred,
                false);

    if (r->notes.empty())
    {
        g.setColour (juce::Colours::white.withAlpha (115.0f / 255.0f));
        g.setFont (juce::Font (14.0f));
        g.drawFittedText ("Tap to add a note  -  drag empty space to slide around\n"
                          "drag a note to move it, its right edge to stretch it\n"
                          "tap twice (or right-click) a note to delete it  -  click the ruler to jump",
                          juce::Rectangle<int> (keyWidth, rulerHeight, getWidth() - keyWidth, getHeight() - rulerHeight)
                              .reduced (20),
                          juce::Justification::centred, 4);
    }
}

//==============================================================================
void PianoRollGrid::mouseDown (const juce::MouseEvent& e)
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // JUCE expects a component to be on screen when it takes the focus.
    if (isShowing())
        grabKeyboardFocus();
    downPos = e.position;
    downScroll = scrollBeat;
    downTop = topRow;
    moved = false;
    undoPushed = false;

    const float x = e.position.x, y = e.position.y;
    if (y < rulerHeight && x >= keyWidth)
    {
        mode = DragMode::seek;
        r->seekRequest.store (std::max (0.0, snapToGrid (std::max (0.0, beatAtX (x)))));
        return;
    }
    if (x < keyWidth)
    {
        mode = DragMode::audition;
        auditionPitch = pitchAtY (y);
        r->previewNote (auditionPitch, newNoteVelocity());
        return;
    }

    const bool adding = selectMode || e.mods.isShiftDown();
    const bool right = e.mods.isPopupMenu();
    const bool single = e.getNumberOfClicks() < 2;
    int hit = -1;
    // Searched from the end because paint draws later notes on top, so the one in view is hit. The
    // full row height counts, including the gaps noteBox leaves.
    for (int i = (int) r->notes.size(); --i >= 0;)
    {
        const auto& n = r->notes[(size_t) i];
        const auto box = noteBox (n);
        const juce::Rectangle<float> row (box.getX(), (float) yOfRow (n.note), box.getWidth(), (float) rowHeight);
        if (row.contains (e.position))
        {
            hit = i;
            break;
        }
    }

    if (hit >= 0)
    {
        const auto note = r->notes[(size_t) hit];
        if (adding && ! right)
        {
            // A press on a selected note may be the start of a drag, so taking it out of the
            // selection waits for mouseUp.
            toggleOff = isSelected (note) && single;
            if (! toggleOff)
            {
                // The focused note joins first, so clicking one note and then Shift-clicking
                // another selects both.
                if (selection.empty() && focused >= 0 && focused < (int) r->notes.size())
                    selection.push_back (r->notes[(size_t) focused]);
                if (! isSelected (note))
                    selection.push_back (note);
            }
            focused = hit;
            beginGroupMove (e, hit);
        }
        else if (! adding && e.mods.isLeftButtonDown() && ! right && single)
        {
            // Pressing a member of a larger selection keeps it whole, so the group can be dragged.
            if (selection.size() >= 2 && isSelected (note))
            {
                focused = hit;
                toggleOff = false;
                beginGroupMove (e, hit);
            }
            else
            {
                selection.clear();
                setFocusedIndex (hit, true);
                dragStartNote = note;
                const auto box = noteBox (note);
                const float w = box.getWidth();
                // The stretch zone is 35% of the width but at most 10 pixels: 7 on a 20-pixel
                // note, 10 on a 100-pixel one. A short note so keeps most of its width for moving.
                mode = x >= box.getX() + w - std::min (0.35f * w, 10.0f) ? DragMode::resizeNote : DragMode::moveNote;
                anchorBeat = beatAtX (x);
                anchorPitch = pitchAtY (y);
                if (mode == DragMode::moveNote)
                    r->previewNote (note.note, note.velocity);
            }
        }
        else
        {
            // A right press or a double click deletes. On a selected note the whole selection
            // goes; otherwise the selection is emptied and deleteSelection falls back to the
            // focused note.
            if (! isSelected (note))
                selection.clear();
            focused = hit;
            deleteSelection();
            mode = DragMode::idle;
        }
        repaint();
        return;
    }

    // In empty space a pan that does not move becomes a new note in mouseUp, so a right press goes
    // to idle and adds nothing.
    if (right)
        mode = DragMode::idle;
    else if (adding)
    {
        mode = DragMode::marquee;
        marqueeKeeps = e.mods.isShiftDown();
        marqueePos = e.position;
    }
    else
        mode = DragMode::pan;
}

void PianoRollGrid::mouseDrag (const juce::MouseEvent& e)
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // Stays set once the pointer has gone more than 4 pixels, so coming back to the start does not
    // turn a drag into a click.
    if (! moved && e.position.getDistanceFrom (downPos) > 4.0f)
        moved = true;
    const double beat = beatAtX (e.position.x);
    const bool alt = e.mods.isAltDown();

    switch (mode)
    {
        case DragMode::pan:
            if (moved)
            {
                // Measured from the press and not from the last event, so steps do not add up
                // errors.
                scrollBeat = downScroll - (e.position.x - downPos.x) / pixelsPerBeat;
                topRow = downTop + (e.position.y - downPos.y) / rowHeight;
                clampView();
                repaint();
            }
            break;

        case DragMode::moveNote:
            if (moved)
            {
                // Keeps the grip on the note: pressed at 2.1 on a note starting at 2.0 and dragged
                // to 3.2, it would start at 3.1, which a 0.25 grid turns into 3.0.
                double start = beat - anchorBeat + dragStartNote.start;
                start = alt ? std::max (0.0, start) : std::max (0.0, snapToGrid (start));
                auto n = dragStartNote;
                n.start = start;
                n.note = juce::jlimit (0, 127, dragStartNote.note + pitchAtY (e.position.y) - anchorPitch);
                // Read before the note is replaced, so that a preview sounds only when the pitch
                // changes.
                const int before = focusedNote().note;
                replaceFocusedNote (n);
                if (n.note != before)
                    r->previewNote (n.note, n.velocity);
            }
            break;

        case DragMode::resizeNote:
        {
            const double g = r->getGridBeats();
            double end = beat;
            // Half a step is added so the end goes to the grid line after the pointer: with 0.25,
            // 1.05 becomes 1.175 and snaps to 1.25.
            if (! alt)
                end = snapToGrid (end + g / 2.0);
            // The shortest length is a grid step or 0.25, whichever is smaller, so dragging left
            // of the start cannot give a zero or negative length.
            const double length = std::max (end - dragStartNote.start, std::min (0.25, g));
            if (std::abs (length - focusedNote().length) > 1.0e-9)
            {
                auto n = dragStartNote;
                n.length = length;
                replaceFocusedNote (n);
                // The next note added by a click takes this length.
                newNoteLength = length;
            }
            break;
        }

        case DragMode::seek: r->seekRequest.store (std::max (0.0, snapToGrid (std::max (0.0, beat)))); break;

        case DragMode::audition:
        {
            const int p = pitchAtY (e.position.y);
            if (p != auditionPitch)
            {
                auditionPitch = p;
                r->previewNote (p, newNoteVelocity());
            }
            break;
        }

        case DragMode::marquee:
            marqueePos = e.position;
            repaint();
            break;

        case DragMode::moveGroup:
        {
            if (! moved || groupAtStart.empty())
                break;
            // Only the grabbed note's start is snapped and the rest move by the same amount, which
            // keeps their spacing. With a 0.25 grid, a start of 1.1, a press at 1.2 and the
            // pointer at 1.5, 1.4 snaps to 1.5 and the group shifts by 0.4.
            double t = alt ? beat - anchorBeat : snapToGrid (beat + groupAnchorStart - anchorBeat) - groupAnchorStart;
            int k = pitchAtY (e.position.y) - anchorPitch;
            if (std::abs (t - groupDeltaBeats) < 1.0e-9 && k == groupDeltaPitch)
                break;
            // Kept before clamping, since the next step compares its own raw distance with them.
            groupDeltaBeats = t;
            groupDeltaPitch = k;

            int lo = 127, hi = 0;
            double earliest = groupAtStart.front().start;
            for (auto& n : groupAtStart)
            {
                lo = std::min (lo, n.note);
                hi = std::max (hi, n.note);
                earliest = std::min (earliest, n.start);
            }
            // The group is limited as a whole: with a highest pitch of 120 it can rise by 7 at
            // most, and the earliest note stops at beat 0.
            k = juce::jlimit (-lo, 127 - hi, k);
            t = std::max (t, -earliest);

            if (! undoPushed)
            {
                r->pushUndo();
                undoPushed = true;
            }
            PianoRollModule::NoteList list;
            // The selection still describes where the last step left the group, so this drops the
            // old copies before the shifted ones go in. It has to be renewed with them, or the
            // next step would leave duplicates behind.
            for (auto& n : r->notes)
                if (! isSelected (n))
                    list.push_back (n);
            std::vector<PianoRollNote> shifted;
            for (auto n : groupAtStart)
            {
                n.start += t;
                n.note += k;
                shifted.push_back (n);
                list.push_back (n);
            }
            selection = std::move (shifted);
            r->setNotes (std::move (list));
            focused = -1;
            repaint();
            break;
        }

        case DragMode::idle: break;
    }
}

void PianoRollGrid::mouseUp (const juce::MouseEvent& e)
{
    auto* r = roll();
    if (r == nullptr)
        return;

    if (mode == DragMode::marquee)
    {
        if (moved)
        {
            if (! marqueeKeeps)
                selection.clear();
            const auto area = juce::Rectangle<float> (downPos, marqueePos);
            for (auto& n : r->notes)
            {
                const auto box = noteBox (n);
                // A perfectly flat drag spans no area and selects nothing.
                if (! area.isEmpty() && ! box.isEmpty() && area.intersects (box) && ! isSelected (n))
                    selection.push_back (n);
            }
            focused = -1;
            if (! selection.empty() && onNoteVelocity)
                onNoteVelocity (selection.front().velocity);
        }
        else if (! marqueeKeeps)
        {
            clearSelection();
        }
    }
    else if (mode == DragMode::moveGroup && ! moved)
    {
        // The press did not turn into a drag, so the removal put off in mouseDown happens now. The
        // note is read before the focus is dropped.
        if (toggleOff && (selectMode || e.mods.isShiftDown()))
        {
            const auto n = focusedNote();
            selection.erase (std::remove_if (selection.begin(), selection.end(),
                                             [&] (const PianoRollNote& s) { return sameNote (s, n); }),
                             selection.end());
            focused = -1;
        }
    }
    else if (mode == DragMode::pan && ! moved)
    {
        const double g = r->getGridBeats();
        // Rounds down, unlike snapToGrid, so the note starts in the cell that was clicked: 1.2
        // with a 0.25 grid gives 1.0. The tiny offset keeps a click right on a line from slipping
        // into the cell before through rounding.
        const double start = std::max (0.0, std::floor (beatAtX (e.position.x) / g + 1.0e-9) * g);
        if (start < PianoRollModule::longestLoopBeats)
        {
            const PianoRollNote n { start, newNoteLength, pitchAtY (e.position.y), newNoteVelocity() };
            r->pushUndo();
            auto list = r->notes;
            list.push_back (n);
            r->setNotes (std::move (list));
            selection.clear();
            focusNote (n);
            r->previewNote (n.note, n.velocity);
        }
    }

    mode = DragMode::idle;
    repaint();
}

void PianoRollGrid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (roll() == nullptr)
        return;
    if (ctrlHeld (e.mods))
    {
        zoomTime (wheel.deltaY > 0.0f ? 1.15 : 1.0 / 1.15, e.position.x);
        return;
    }
    if (e.mods.isShiftDown() || std::abs (wheel.deltaX) > std::abs (wheel.deltaY))
    {
        // Takes whichever axis moved more, so Shift works whether the wheel reports on one or the
        // other.
        const float larger = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? wheel.deltaX : wheel.deltaY;
        // Dividing by the scale makes the scroll equal in pixels at any zoom: a delta of 0.1 moves
        // 24 pixels.
        scrollBeat -= larger * 240.0 / pixelsPerBeat;
    }
    else
    {
        topRow += wheel.deltaY * 24.0;
    }
    clampView();
    repaint();
}

void PianoRollGrid::mouseMagnify (const juce::MouseEvent& e, float scale)
{
    if (roll() != nullptr)
        zoomTime (scale, e.position.x);
}

bool PianoRollGrid::keyPressed (const juce::KeyPress& key)
{
    auto* r = roll();
    if (r == nullptr)
        return false;
    const auto mods = key.getModifiers();
    const int code = key.getKeyCode();
    if ((code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey) && noModifier (mods))
    {
        deleteSelection();
        return true;
    }
    if (ctrlHeld (mods) && ! mods.isShiftDown() && ! mods.isAltDown() && (code == 'z' || code == 'Z'))
    {
        r->undo();
        // After an undo the index and the copied notes may no longer match the list.
        focused = -1;
        selection.clear();
        repaint();
        return true;
    }
    if (ctrlHeld (mods) && ! mods.isShiftDown() && ! mods.isAltDown() && (code == 'a' || code == 'A'))
    {
        selectAll();
        return true;
    }
    if (code == juce::KeyPress::escapeKey && noModifier (mods))
    {
        clearSelection();
        return true;
    }
    if (code == juce::KeyPress::spaceKey && noModifier (mods))
    {
        r->setPlaying (! r->isPlaying());
        return true;
    }
    // False lets the key travel on to other components.
    return false;
}

// The scroll limits depend on the size, so the view is brought back within them.
void PianoRollGrid::resized() { clampView(); }
