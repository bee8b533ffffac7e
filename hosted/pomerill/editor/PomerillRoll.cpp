// The piano-roll window: the pattern's controls and its note grid.

#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillViews.h"
#include "engine/NoteNames.h"

namespace brvl_pomerill
{
using namespace pomerillui;
using namespace pomerillui::colours;

namespace
{
// Relies on getPitchClassName spelling the black keys with a sharp sign; flat spellings would make
// every key count as white.
bool isBlackKey (int key) noexcept { return juce::String (getPitchClassName (key)).containsChar ('#'); }

void styleBox (juce::ComboBox& box)
{
    box.setColour (juce::ComboBox::backgroundColourId, buttonColour.darker (0.25f));
    box.setColour (juce::ComboBox::textColourId, darkTextColour);
    box.setColour (juce::ComboBox::arrowColourId, darkTextColour);
    box.setColour (juce::ComboBox::outlineColourId, juce::Colours::transparentBlack);
}
} // namespace

// The ids follow the order of the snaps array in the constructor, where item 3 is the quarter
// beat. That item and any unknown id, including 0 for no selection, share the default. The result
// is never zero, which matters because the grid divides by it.
double PomerillEditor::Roll::snapOfItem (int id) noexcept
{
    switch (id)
    {
        case 1: return 1.0;
        case 2: return 0.5;
        case 4: return 0.125;
        case 5: return 1.0 / 3.0;
        default: return 0.25;
    }
}

PomerillEditor::Roll::Roll (PomerillEditor& e) : grid (e)
{
    title = "Piano roll";
    synthBox.label = "Synth";
    patternBox.label = "Pattern";
    recButton.setTooltip ("Record: plays the pattern in a loop, and what you play on the keys or a MIDI keyboard goes "
                          "into it (on the 1/16 grid)");
    // Each item's id is the bar count itself, so barsBox.onChange can compute the length straight
    // from the id.
    for (int bars : { 1, 2, 4, 8, 16 })
        barsBox.addItem (juce::String (bars) + (bars == 1 ? " bar" : " bars"), bars);
    const char* snaps[] = { "Snap 1 beat", "Snap 1/2 beat", "Snap 1/4 beat", "Snap 1/8 beat", "Snap 1/3 beat" };
    for (int i = 0; i < 5; ++i)
        snapBox.addItem (snaps[i], i + 1);
    snapBox.setSelectedId (3, juce::dontSendNotification);
    styleBox (barsBox);
    styleBox (snapBox);
    for (juce::Component* c : { (juce::Component*) &synthBox, (juce::Component*) &patternBox, (juce::Component*) &playButton,
                                (juce::Component*) &recButton, (juce::Component*) &clearButton, (juce::Component*) &barsBox,
                                (juce::Component*) &snapBox, (juce::Component*) &grid })
        addAndMakeVisible (c);

    // The handlers that reach the editor hold it through a SafePointer and give up once it is
    // gone. Those that touch only this window's own members capture this.
    juce::Component::SafePointer<PomerillEditor> safe (&e);
    patternBox.onChange = [safe] (int v) {
        if (safe != nullptr)
            safe->selectPattern (v);
    };
    synthBox.onChange = [safe] (int v) {
        if (safe == nullptr)
            return;
        patternOf (safe->processor, *safe->selectedPattern).slot = v;
        safe->processor.keysSlot.exchange (v);
        safe->processor.publishSong();
        safe->refreshWindows();
    };
    barsBox.onChange = [safe, this] {
        if (safe == nullptr || barsBox.getSelectedId() <= 0)
            return;
        // Lengths are kept in beats at four to a bar, so choosing 2 bars stores 8.0. The id is 0
        // when nothing is selected, which the check above rejects.
        patternOf (safe->processor, *safe->selectedPattern).length = barsBox.getSelectedId() * 4.0;
        safe->processor.publishSong();
        safe->refreshWindows();
    };
    // A coarser snap raises the length of the next new note to at least one step, but a finer snap
    // doesn't lower it. Going from 1/8 beat to 1 beat turns 0.125 into 1.0, and going back leaves
    // it at 1.0.
    snapBox.onChange = [this] {
        grid.snapBeats = snapOfItem (snapBox.getSelectedId());
        grid.newNoteLength = juce::jmax (grid.snapBeats, grid.newNoteLength);
    };
    clearButton.onClick = [safe, this] {
        if (safe == nullptr)
            return;
        patternOf (safe->processor, *safe->selectedPattern).notes.clear();
        safe->processor.publishSong();
        grid.repaint();
    };
    playButton.onClick = [safe] {
        if (safe == nullptr)
            return;
        auto& p = safe->processor;
        // Mode 1 is the state in which a pattern is playing. Stopping from here also switches
        // recording off, so the next play doesn't start out recording.
        if (p.playMode.load() == 1)
        {
            p.stop();
            p.recordEnabled.exchange (false);
        }
        else
            p.playPattern (*safe->selectedPattern);
    };
    recButton.onClick = [safe] {
        if (safe == nullptr)
            return;
        auto& p = safe->processor;
        // exchange hands back the previous state. Switching recording on starts the pattern if it
        // isn't already playing; switching it off lets playback carry on.
        const bool wasOn = p.recordEnabled.exchange (! p.recordEnabled.load());
        if (! wasOn && p.playMode.load() != 1)
            p.playPattern (*safe->selectedPattern);
    };
}

void PomerillEditor::Roll::resized()
{
    auto area = getLocalBounds().reduced (6, 4);
    area.removeFromTop (30);
    auto row = area.removeFromTop (30);
    area.removeFromTop (4);
    // Hands out the row from left to right and trims each width to what is left, so controls in a
    // narrow window shrink to nothing instead of overlapping. Only x comes from the row; y and
    // height are given by the caller. At full width synthBox covers x 6 to 116, and after a gap of
    // 10 patternBox starts at 126.
    auto take = [&row] (int w, int gap, int y, int h) {
        auto r = row.removeFromLeft (juce::jmin (w, row.getWidth()));
        row.removeFromLeft (juce::jmin (gap, row.getWidth()));
        return juce::Rectangle<int> (r.getX(), y, r.getWidth(), h);
    };
    synthBox.setBounds (take (110, 10, 36, 26));
    patternBox.setBounds (take (128, 10, 36, 26));
    playButton.setBounds (take (58, 4, 36, 26));
    recButton.setBounds (take (46, 8, 36, 26));
    barsBox.setBounds (take (92, 6, 37, 24));
    snapBox.setBounds (take (124, 0, 37, 24));
    // Clear is aligned to the right edge and takes at most 60 pixels of whatever the other
    // controls left over.
    const int clearW = juce::jmin (60, row.getWidth());
    clearButton.setBounds (row.getRight() - clearW, 36, clearW, 26);
    grid.setBounds (6, 68, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 72));
}

//==============================================================================
// The key whose painted row holds y: rows run from rowTop (k) for one row
// height, so the key is the ceiling (a floor would pick the row below).
int PomerillEditor::Roll::Grid::keyAt (float y) const noexcept
{
    // With topNote 72 and a row height of 12, y = 6 gives 71.5 and so key 72, while y = 12 gives
    // key 71. Positions beyond the keyboard clamp to 0 or 127.
    return juce::jlimit (0, 127, (int) std::ceil (topNote - y / rowHeight));
}

// The inverse of xOf. With scrollBeats at 2 and 40 pixels per beat, a point 80 pixels right of the
// key column is beat 4. Left of the column the result can be negative, so the mouse handlers clamp
// it to zero.
double PomerillEditor::Roll::Grid::beatAt (float x) const noexcept
{
    return (x - (float) keyColumn) / pixelsPerBeat + scrollBeats;
}

float PomerillEditor::Roll::Grid::xOf (double beat) const noexcept
{
    return (float) ((beat - scrollBeats) * pixelsPerBeat + keyColumn);
}

float PomerillEditor::Roll::Grid::rowTop (int key) const noexcept { return (topNote - (float) key) * rowHeight; }

// The box reaches one pixel above and below the key's row to make notes easier to hit, so the
// boxes of neighbouring keys overlap. Painting takes only the horizontal extent from it and keeps
// the visible body inside the row.
juce::Rectangle<float> PomerillEditor::Roll::Grid::noteBox (const Note& n) const noexcept
{
    return { xOf (n.start), rowTop (n.note) - 1.0f, juce::jmax (0.0f, (float) (pixelsPerBeat * n.length)),
             juce::jmax (0.0f, rowHeight + 2.0f) };
}

void PomerillEditor::Roll::Grid::paint (juce::Graphics& g)
{
    const auto& p = patternOf (editor.processor, *editor.selectedPattern);
    const float W = (float) getWidth(), H = (float) getHeight();
    g.fillAll (palette::backdrop);

    const int bottomKey = keyAt (H), top = keyAt (0.0f);
    for (int k = bottomKey; k <= top; ++k)
    {
        g.setColour (isBlackKey (k) ? palette::backdrop.darker (0.18f) : juce::Colour (0xff12655b));
        g.fillRect (juce::Rectangle<float> ((float) keyColumn, rowTop (k), W, rowHeight));
        if (W > (float) keyColumn)
        {
            g.setColour (palette::lagoon.darker (0.2f));
            g.fillRect (juce::Rectangle<float> ((float) keyColumn, std::floor (rowTop (k)), W - (float) keyColumn, 1.0f));
        }
    }

    const double lastBeat = juce::jmax (0.0, (W - keyColumn) / pixelsPerBeat + scrollBeats);
    // Quarter steps counted as integers, so long scrolls never drift.
    for (long q = (long) std::floor (scrollBeats) * 4; q <= (long) std::floor (lastBeat * 4.0) && H > 0.0f; ++q)
    {
        const double b = (double) q * 0.25;
        g.setColour (q % 16 == 0 ? lightTextColour.withAlpha (0.35f) : (q % 4 == 0 ? palette::lagoon.brighter (0.4f) : palette::lagoon.brighter (0.1f)));
        g.fillRect (juce::Rectangle<float> (std::floor (xOf (b)), 0.0f, 1.0f, H));
    }

    // Darkens everything past the pattern's end. It is drawn before the notes, so notes lying
    // beyond the end keep their full colour.
    const float end = xOf (p.length);
    if (end < W)
    {
        g.setColour (black.withAlpha (0.28f));
        g.fillRect (juce::Rectangle<float> (end, 0.0f, W - end, H));
    }

    g.setFont (juce::Font (10.0f));
    for (const auto& n : p.notes)
    {
        const auto box = noteBox (n);
        if (box.getRight() < (float) keyColumn || box.getX() > W)
            continue;
        const float y = rowTop (n.note);
        const juce::Rectangle<float> body (box.getX() + 0.5f, y + 1.0f, juce::jmax (0.0f, box.getWidth() - 1.0f),
                                           juce::jmax (0.0f, rowHeight - 2.0f));
        // Velocity sets the opacity but never hides a note: 0 gives 0.55, 0.8 gives 0.91 and 1 is
        // opaque.
        g.setColour (accentColour.withAlpha (0.55f + 0.45f * juce::jlimit (0.0f, 1.0f, n.velocity)));
        g.fillRoundedRectangle (body, 2.5f);
        g.setColour (darkTextColour.withAlpha (0.7f));
        g.drawRoundedRectangle (body, 2.5f, 1.0f);
        if (box.getWidth() > 26.0f && rowHeight >= 11.0f)
            g.drawText (getMidiNoteName (n.note),
                        juce::Rectangle<float> (box.getX() + 3.0f, y, juce::jmax (0.0f, box.getWidth() - 6.0f), rowHeight),
                        juce::Justification::centredLeft, true);
    }

    auto& proc = editor.processor;
    // The playhead belongs only to the pattern being played, so it is left out when the
    // processor's selected pattern differs from the one shown here.
    if (proc.playMode.load() == 1 && proc.selectedPattern.load() == *editor.selectedPattern)
    {
        const float x = xOf (proc.songPos.load());
        g.setColour (lightTextColour);
        g.drawLine (x, 0.0f, x, H, 1.5f);
    }

    // The keys are painted last so that they cover notes, grid lines and the playhead scrolled in
    // under the column.
    for (int k = bottomKey; k <= top; ++k)
    {
        g.setColour (isBlackKey (k) ? juce::Colour (0xff1d2b2a) : juce::Colour (0xffd5f4f7));
        g.fillRect (juce::Rectangle<float> (0.0f, rowTop (k) + 0.5f, (float) keyColumn, juce::jmax (0.0f, rowHeight - 1.0f)));
        // Only the C keys are labelled, with key 60 shown as C4.
        if (k % 12 == 0)
        {
            g.setColour (darkTextColour);
            g.drawText ("C" + juce::String (k / 12 - 1), juce::Rectangle<float> (3.0f, rowTop (k), 40.0f, rowHeight),
                        juce::Justification::centredRight, true);
        }
    }
}

void PomerillEditor::Roll::Grid::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    if (pos.x < (float) keyColumn)
        return;
    auto& pattern = patternOf (editor.processor, *editor.selectedPattern);
    auto& notes = pattern.notes;
    int hit = -1;
    // Searches from the end because later notes are painted over earlier ones, so the topmost note
    // under the pointer wins.
    for (int i = (int) notes.size() - 1; i >= 0 && hit < 0; --i)
    {
        const auto box = noteBox (notes[(size_t) i]);
        if (box.getX() <= pos.x && pos.x < box.getRight() && box.getY() <= pos.y && pos.y < box.getBottom())
            hit = i;
    }
    const bool right = e.mods.isPopupMenu();
    // A right click or a double click on a note deletes it. Erasing shifts the indices of the
    // later notes, so dragIndex is dropped to keep the rest of the gesture from moving another
    // note.
    if (hit >= 0 && (right || e.getNumberOfClicks() >= 2))
    {
        notes.erase (notes.begin() + hit);
        editor.processor.publishSong();
        dragIndex = -1;
        repaint();
        return;
    }
    if (right)
        return;

    if (hit < 0)
    {
        // Places the note at the start of the snap cell under the pointer: beat 1.6 with a snap of
        // 0.25 is 6.4 steps, floored to 6, giving 1.5. The small addend keeps a position that
        // rounding left just below a grid line from falling into the previous cell.
        const double start = std::floor (juce::jmax (0.0, beatAt (pos.x)) / snapBeats + 1.0e-6) * snapBeats;
        notes.push_back ({ start, newNoteLength, keyAt (pos.y), 0.8f });
        dragIndex = (int) notes.size() - 1;
        // Mode 1 moves a note and mode 2 changes its length. A new note starts in mode 1, so the
        // same press can go on to drag it into place.
        dragMode = 1;
        editor.processor.publishSong();
    }
    else
    {
        dragIndex = hit;
        const auto& n = notes[(size_t) hit];
        // The last 7 pixels of a note are the resize handle.
        dragMode = pos.x > xOf (n.start + n.length) - 7.0f ? 2 : 1;
    }
    // Fetched again by index, since push_back may have moved the notes in memory. The values at
    // the press are kept so that mouseDrag works from the total movement and rounding doesn't
    // build up from event to event.
    const auto& n = notes[(size_t) dragIndex];
    pressBeat = juce::jmax (0.0, beatAt (pos.x));
    pressStart = n.start;
    pressLength = n.length;
    pressKey = keyAt (pos.y);
    pressNote = n.note;
    repaint();
}

void PomerillEditor::Roll::Grid::mouseDrag (const juce::MouseEvent& e)
{
    auto& notes = patternOf (editor.processor, *editor.selectedPattern).notes;
    // The notes are looked up afresh on each event, and the selected pattern may have changed or
    // been cleared since the press, so the index is checked again.
    if (dragIndex < 0 || dragIndex >= (int) notes.size())
        return;
    auto& n = notes[(size_t) dragIndex];
    const double d = juce::jmax (0.0, beatAt (e.position.x)) - pressBeat;
    // The new length is rounded to whole snap steps and is never shorter than one. A note of 1.0
    // dragged right by 0.3 with a snap of 0.25 is 5.2 steps and becomes 1.25.
    if (dragMode == 2)
        n.length = juce::jmax (snapBeats, roundAway ((d + pressLength) / snapBeats) * snapBeats);
    else
    {
        // The resulting start is snapped, not the distance moved, so a note that began off the
        // grid lands on it.
        n.start = juce::jmax (0.0, roundAway ((d + pressStart) / snapBeats) * snapBeats);
        // Keeps the offset between the grabbed row and the note's own key, which can differ
        // because noteBox reaches into the neighbouring rows. Note 60 grabbed in row 61 and
        // dragged to row 63 becomes 62.
        n.note = juce::jlimit (0, 127, keyAt (e.position.y) + pressNote - pressKey);
    }
    // The next note drawn takes over this length.
    newNoteLength = n.length;
    editor.processor.publishSong();
    repaint();
}

// Nothing is left to publish here, because mouseDrag publishes after each change.
void PomerillEditor::Roll::Grid::mouseUp (const juce::MouseEvent&) { dragIndex = -1; }

void PomerillEditor::Roll::Grid::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& w)
{
    // Zooming leaves scrollBeats alone, so the beat at the left edge stays put. The two factors
    // nearly cancel, so one step in and one step out return to almost the same scale.
    if (e.mods.isCtrlDown())
        pixelsPerBeat = juce::jlimit (12.0f, 240.0f, pixelsPerBeat * (w.deltaY > 0.0f ? 1.15f : 0.87f));
    else if (e.mods.isShiftDown() || std::abs (w.deltaY) < std::abs (w.deltaX))
    {
        // With Shift held, an ordinary wheel reports only vertical movement, which then stands in
        // for the horizontal. Scrolling stops at beat 0.
        const float d = w.deltaX != 0.0f ? w.deltaX : w.deltaY;
        scrollBeats = juce::jmax (0.0, scrollBeats - 8.0 * d);
    }
    else
        topNote = juce::jmax ((float) getHeight() / rowHeight, juce::jmin (127.0f, topNote + 10.0f * w.deltaY));
    repaint();
}
} // namespace brvl_pomerill
