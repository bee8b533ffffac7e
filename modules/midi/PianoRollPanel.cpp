/*
 * Builds the roll's toolbar, lays it out in wrapping rows above the note grid, and keeps both in
 * step with the module. A click or drag runs a handler set in the constructor, which looks the
 * module up through roll() and writes a parameter or calls the module. In the other direction
 * timerCallback reads the module's state and sets the controls without notification, so a refresh
 * doesn't come back as an edit. Velocity is the exception: a value reported by the grid is sent
 * through the velocity bar's own handler, with velocityFromGridFlag marking where it came from.
 * Resizing passes from the grip through resizeFromGrip into the stored view size.
 */
#include "modules/midi/PianoRollPanel.h"

#include <algorithm>
#include <cmath>

namespace
{
using brimvale::midi::roundHalfAway;
} // namespace

//==============================================================================
PianoRollPanel::ResizeGrip::ResizeGrip() { setMouseCursor (juce::MouseCursor::BottomRightCornerResizeCursor); }

void PianoRollPanel::ResizeGrip::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x8c));
    const float w = (float) getWidth(), h = (float) getHeight();
    // Three diagonal strokes, each 4 pixels further from the corner. In the 16 by 16 grip the
    // shortest runs from (12, 14) to (14, 12) and the longest from (4, 14) to (14, 4).
    for (int i = 0; i < 3; ++i)
    {
        const float e = 4.0f * (float) i + 4.0f;
        g.drawLine (w - e, h - 2.0f, w - 2.0f, h - e, 1.3f);
    }
}

void PianoRollPanel::ResizeGrip::mouseDown (const juce::MouseEvent& e)
{
    // Keeps the distance from the pointer to the grip's bottom right corner, so the first drag
    // event doesn't make the corner jump to the pointer.
    if (auto* parent = getParentComponent())
        offset = getBounds().getBottomRight() - e.getEventRelativeTo (parent).getPosition();
}

void PianoRollPanel::ResizeGrip::mouseDrag (const juce::MouseEvent& e)
{
    // Measured in the parent because the grip itself moves as the panel is resized; positions
    // relative to the grip would shift with it.
    if (auto* parent = getParentComponent(); parent != nullptr && onDrag)
        onDrag (e.getEventRelativeTo (parent).getPosition() + offset);
}

//==============================================================================
PianoRollPanel::PianoRollPanel (PianoRollModule& m) : grid (m), module (&m)
{
    addAndMakeVisible (grid);
    addAndMakeVisible (grip);
    grip.onDrag = [this] (juce::Point<int> corner) { resizeFromGrip (corner); };
    grid.onNoteVelocity = [this] (float v) { velocityFromGrid (v); };

    for (auto* b : { &playButton, &recButton, &rewindButton, &playAllButton, &hostButton, &loopButton, &undoButton,
                     &selectButton, &allButton, &clearButton, &fitButton, &zoomOutButton, &zoomInButton,
                     &rowsDownButton, &rowsUpButton, &followButton, &importButton, &exportButton })
    {
        styleRollButton (*b);
        addAndMakeVisible (*b);
    }
    // Has to follow the loop above, since styleRollButton gives every button the same "on" colour.
    recButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe05560));
    // These four flip their own state before onClick runs, so their handlers read the new state.
    // Play and Rec don't flip; refreshTransport sets them from the module.
    for (auto* b : { &selectButton, &hostButton, &loopButton, &followButton })
        b->setClickingTogglesState (true);

    styleRollKnob (tempoBar, 20.0, 300.0, " bpm");
    tempoBar.setDoubleClickReturnValue (true, 120.0);
    styleRollKnob (barsBar, 1.0, 256.0, " bars");
    // Puts 16 bars at the middle of the bar, so short loops get half of the travel instead of a
    // small part of 1..256.
    barsBar.setSkewFactorFromMidPoint (16.0);
    styleRollKnob (velocityBar, 1.0, 127.0, " vel");
    styleRollKnob (swingBar, 0.0, 100.0, "% swing");
    swingBar.setDoubleClickReturnValue (true, 0.0);
    // Item ids start at 1 because a ComboBox reserves 0 for "nothing selected". The code below
    // works with the item index, which starts at 0 and is what the "grid" parameter stores.
    gridBox.addItemList (PianoRollModule::getGridDivisionNames(), 1);
    addAndMakeVisible (gridBox);
    status.setFont (juce::Font (12.0f));
    status.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0xa6));
    status.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (status);

    playButton.setTooltip ("Play / Pause (Space)");
    recButton.setTooltip ("Record: what you play on the keyboard below or a MIDI keyboard goes into the roll while it "
                          "plays, on the grid (1/16 at the coarsest). It plays through to this roll's Midi Out, and "
                          "Undo takes the take back");
    playAllButton.setTooltip ("Every Piano Roll of the patch at once, from the start: Play All starts them together, "
                              "Stop All stops them and takes them back to the start");
    hostButton.setTooltip ("Lock to the DAW's tempo (keeps its own tempo when there is no host)");
    loopButton.setTooltip ("Loop the bars, or play them once and stop");
    swingBar.setTooltip ("Swing: the second sixteenth of every pair comes later (0 % straight, 100 % at three to one)");
    selectButton.setTooltip ("Select several notes: tap notes to add or remove them, drag a box around notes; then "
                             "drag one to move them all, Delete removes them (Shift does the same without this)");
    allButton.setTooltip ("Select every note (Ctrl+A)");
    clearButton.setTooltip ("Delete every note of this roll (Undo brings them back)");
    fitButton.setTooltip ("Fit the whole loop into view");
    zoomOutButton.setTooltip ("Zoom out in time");
    zoomInButton.setTooltip ("Zoom in in time");
    rowsDownButton.setTooltip ("Smaller note rows");
    rowsUpButton.setTooltip ("Taller note rows");
    followButton.setTooltip ("Scroll along with the playhead");

    playButton.onClick = [this] {
        if (auto* r = roll())
        {
            r->setPlaying (! r->isPlaying());
            refreshTransport();
        }
    };
    recButton.onClick = [this] { toggleRecording(); };
    rewindButton.onClick = [this] {
        // Uses the same request slot as a jump on the ruler; the player picks the position up from
        // there.
        if (auto* r = roll())
            r->seekRequest.store (0.0);
    };
    playAllButton.onClick = [this] {
        auto* r = roll();
        if (r == nullptr || ! r->playAllCallback)
            return;
        // Passes true to start and false to stop. With something playing it passes false; with
        // nothing playing, or no anyPlayingCallback to ask, it passes true.
        r->playAllCallback (! r->anyPlayingCallback || ! r->anyPlayingCallback());
        refreshPlayAllButton();
    };
    tempoBar.onValueChange = [this] { setParam ("tempo", (float) tempoBar.getValue()); };
    hostButton.onClick = [this] { setParam ("sync", hostButton.getToggleState() ? 1.0f : 0.0f); };
    barsBar.onValueChange = [this] { setParam ("bars", (float) barsBar.getValue()); };
    loopButton.onClick = [this] {
        setParam ("loop", loopButton.getToggleState() ? 1.0f : 0.0f);
        refreshTransport();
    };
    gridBox.onChange = [this] {
        // The index is -1 when nothing is selected, which must not reach the parameter.
        if (gridBox.getSelectedItemIndex() >= 0)
            setParam ("grid", (float) gridBox.getSelectedItemIndex());
    };
    velocityBar.onValueChange = [this] {
        setParam ("newVel", (float) velocityBar.getValue());
        auto* r = roll();
        // A value that came from the grid ends here, with only "newVel" written. Without this
        // check, showing one note's velocity would level every selected note to it.
        if (r == nullptr || velocityFromGridFlag)
            return;
        const auto indices = grid.selectedIndices();
        if (indices.empty())
            return;
        // Edits a copy and hands it over through setNotes, which puts the notes in order and
        // within limits. The indices refer to the list as it is now, so they are used before that
        // call.
        auto list = r->notes;
        for (int i : indices)
            list[(size_t) i].velocity = (float) velocityBar.getValue() / 127.0f;
        r->setNotes (std::move (list));
        // The selection finds notes by time and pitch, so it still holds them.
    };
    swingBar.onValueChange = [this] { setParam ("swing", (float) swingBar.getValue()); };
    undoButton.onClick = [this] {
        if (auto* r = roll())
        {
            r->undo();
            refreshTransport();
        }
    };
    selectButton.onClick = [this] {
        if (roll() == nullptr)
            return;
        grid.selectMode = selectButton.getToggleState();
        // Drops any drag in progress, as the grid would otherwise carry on with a gesture begun
        // under the other mode.
        grid.mode = PianoRollGrid::DragMode::idle;
        grid.repaint();
    };
    allButton.onClick = [this] { grid.selectAll(); };
    clearButton.onClick = [this] {
        auto* r = roll();
        if (r == nullptr || r->notes.empty())
            return;
        // The undo step is taken before the list is emptied. An empty roll has already returned,
        // so repeated clicks don't fill the undo stack with empty steps.
        r->pushUndo();
        r->setNotes ({});
        grid.clearSelection();
    };
    // Once the module is gone the view buttons do nothing either.
    const auto onView = [this] (std::function<void()> action) {
        return [this, action = std::move (action)] {
            if (roll() != nullptr)
                action();
        };
    };
    fitButton.onClick = onView ([this] { grid.fitToLoop(); });
    // The factors of each zoom pair multiply to 1 (1/1.4 with 1.4, and 0.8 with 1.25 for the
    // rows), so one step out and one step in cancel out unless the grid limits the zoom.
    zoomOutButton.onClick = onView ([this] { grid.zoomTime (1.0 / 1.4, grid.getWidth() / 2.0); });
    zoomInButton.onClick = onView ([this] { grid.zoomTime (1.4, grid.getWidth() / 2.0); });
    rowsDownButton.onClick = onView ([this] { grid.zoomRows (0.8); });
    rowsUpButton.onClick = onView ([this] { grid.zoomRows (1.25); });
    followButton.onClick = onView ([this] { grid.follow = followButton.getToggleState(); });
    importButton.onClick = [this] {
        if (auto* r = roll())
            r->importMidiFile();
    };
    exportButton.onClick = [this] {
        if (auto* r = roll())
            r->exportMidiFile();
    };

    // One tick by hand, so the controls show the module's values before the timer first fires.
    timerCallback();
    startTimer (33);
}

PianoRollPanel::~PianoRollPanel() { stopTimer(); }

// The weak reference turns null when the module is deleted, and the cast of null is null too.
// Callers therefore ask again on each use and check the result instead of keeping the pointer.
PianoRollModule* PianoRollPanel::roll() const { return dynamic_cast<PianoRollModule*> (module.get()); }

void PianoRollPanel::setParam (const char* id, float value)
{
    if (auto* r = roll())
        r->setParameter (id, value);
}

// Reads 0 once the module is gone.
float PianoRollPanel::param (const char* id) const
{
    auto* r = roll();
    return r != nullptr ? r->getKnobValue (id) : 0.0f;
}

void PianoRollPanel::styleRollButton (juce::TextButton& b)
{
    b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff262626));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffd970b0));
    b.setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha ((juce::uint8) 0xd9));
    b.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
}

void PianoRollPanel::styleRollKnob (juce::Slider& s, double lo, double hi, const juce::String& suffix)
{
    s.setSliderStyle (juce::Slider::LinearBar);
    s.setTextBoxStyle (juce::Slider::TextBoxLeft, false, 0, 0);
    // The step of 1 keeps these bars on whole numbers.
    s.setRange (lo, hi, 1.0);
    s.setTextValueSuffix (suffix);
    s.setColour (juce::Slider::trackColourId, juce::Colour (0x8cd970b0));
    s.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff262626));
    s.setColour (juce::Slider::textBoxTextColourId, juce::Colours::white);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (s);
}

void PianoRollPanel::toggleRecording()
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // Arming pushes the one undo step of the take; disarming merges it.
    r->setRecording (! r->isRecording());
    // Arming a stopped roll also starts it, since notes are recorded while it plays. Disarming
    // doesn't stop it here.
    if (r->isRecording() && ! r->isPlaying())
        r->setPlaying (true);
    refreshTransport();
}

void PianoRollPanel::velocityFromGrid (float velocity)
{
    velocityFromGridFlag = true;
    // Turns 0..1 into a MIDI velocity: 0.8 gives 101.6, so 102, and 0 is raised to 1. The
    // notification must be synchronous, because an asynchronous one would run the bar's handler
    // after the flag is cleared.
    velocityBar.setValue (juce::jlimit (1, 127, (int) roundHalfAway (velocity * 127.0)), juce::sendNotificationSync);
    velocityFromGridFlag = false;
}

void PianoRollPanel::resizeFromGrip (juce::Point<int> corner)
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // The stored width is 20 more than the corner's x: a corner at (700, 400) asks for 720 by 400.
    // Both sizes are clamped, so dragging past a limit soon hits the early return below and writes
    // nothing.
    const int w = juce::jlimit (380, 1800, corner.x + 20);
    const int h = juce::jlimit (200, 1200, corner.y);
    if (w == r->getExtraContentWidth() && h == r->getExtraContentHeight())
        return;
    r->setParameter ("viewW", (float) w);
    r->setParameter ("viewH", (float) h);
    if (refreshAllControls)
        refreshAllControls();
}

//==============================================================================
void PianoRollPanel::paint (juce::Graphics& g)
{
    // Backs the toolbar rows only; toolbarHeight comes from the last resized().
    g.setColour (juce::Colour (0xff141414));
    g.fillRoundedRectangle (juce::Rectangle<int> (0, 0, getWidth(), toolbarHeight).toFloat(), 4.0f);
}

void PianoRollPanel::resized()
{
    // Paired with widths by index: an item added, removed or moved here needs the same change
    // there. The status label comes last because it takes what is left of its row.
    juce::Component* items[] = { &playButton,   &recButton,   &rewindButton,  &playAllButton, &tempoBar,
                                 &hostButton,   &barsBar,     &loopButton,    &gridBox,       &velocityBar,
                                 &swingBar,     &undoButton,  &selectButton,  &allButton,     &clearButton,
                                 &fitButton,    &zoomOutButton, &zoomInButton, &rowsDownButton, &rowsUpButton,
                                 &followButton, &importButton, &exportButton, &status };
    const int widths[] = { 54, 40, 28, 64, 84, 44, 70, 48, 64, 66, 86, 44, 54, 34, 46, 32, 30, 30, 30, 30, 50, 50, 50, 170 };

    // The right edge less a 4 pixel margin, but not below the left margin of 4, so a tiny panel
    // doesn't give negative widths.
    const int limit = getWidth() < 9 ? 4 : getWidth() - 4;
    int x = 4, y = 4;
    bool firstOnLine = true;
    for (size_t i = 0; i < std::size (items); ++i)
    {
        const bool label = items[i] == &status;
        // The label shrinks from 170 to the space left, but not below 80; with less than that it
        // moves to the next row like any other item.
        int w = label ? std::max (std::min (widths[i], limit - x), 80) : widths[i];
        // At a width of 720 the limit is 716: the items up to the swing bar fit in the first row,
        // and Undo, which would end at 729, opens the second at y = 31. The first item is placed
        // even when it is too wide.
        if (x + w > limit && ! firstOnLine)
        {
            x = 4;
            y += 27;
        }
        if (label && x + w > limit)
            w = std::max (0, limit - x);
        items[i]->setBounds (x, y, w, 24);
        x += w + 3;
        firstOnLine = false;
    }
    // With two rows y is 31, so the backing is 59 high and the grid starts at 62.
    toolbarHeight = y + 28;
    grid.setBounds (0, y + 31, getWidth(), std::max (0, getHeight() - y - 31));
    grip.setBounds (getWidth() - 16, getHeight() - 16, 16, 16);
    // The grip overlaps the grid's corner and has to be on top to get the mouse.
    grip.toFront (false);
    // Fits the loop once, at the first layout with a usable grid width. Later resizes keep the
    // view the user has chosen.
    if (! fitted && grid.getWidth() > 100)
    {
        fitted = true;
        grid.fitToLoop();
    }
}

void PianoRollPanel::refreshTransport()
{
    auto* r = roll();
    if (r == nullptr)
        return;
    playButton.setButtonText (r->isPlaying() ? "Pause" : "Play");
    playButton.setToggleState (r->isPlaying(), juce::dontSendNotification);
    recButton.setToggleState (r->isRecording(), juce::dontSendNotification);
    // Names what a click switches to, as "Pause" does on the play button: a looping roll shows
    // "Once".
    loopButton.setButtonText (param ("loop") > 0.5f ? "Once" : "Loop");
    undoButton.setEnabled (r->canUndo());
    // Locked only while the host's tempo is really in use. With sync on but no host tempo the roll
    // runs on its own, so the bar stays usable.
    tempoBar.setEnabled (! (r->isHostSynced() && r->hostTempoAvailable.load()));
}

void PianoRollPanel::refreshPlayAllButton()
{
    auto* r = roll();
    if (r == nullptr)
        return;
    // Asks the same callback as the button's handler, so the text matches what a click will do.
    const juce::String text = r->anyPlayingCallback && r->anyPlayingCallback() ? "Stop All" : "Play All";
    if (playAllButton.getButtonText() != text)
        playAllButton.setButtonText (text);
    playAllButton.setEnabled ((bool) r->playAllCallback);
}

void PianoRollPanel::timerCallback()
{
    auto* r = roll();
    if (r == nullptr)
        return;

    // Comes first so that the undo button and the revision check below already see the new notes.
    // It also empties the player's ring, which holds at most 511 notes between ticks.
    r->takeRecordedNotes();

    // A bar held by the mouse is skipped, so the refresh doesn't move it during the drag.
    if (! tempoBar.isMouseButtonDown())
        tempoBar.setValue (param ("tempo"), juce::dontSendNotification);
    if (! barsBar.isMouseButtonDown())
        barsBar.setValue (r->loopBars(), juce::dontSendNotification);
    if (! swingBar.isMouseButtonDown())
        swingBar.setValue (param ("swing"), juce::dontSendNotification);
    if (! velocityBar.isMouseButtonDown() && ! velocityFromGridFlag)
        velocityBar.setValue (param ("newVel"), juce::dontSendNotification);
    gridBox.setSelectedItemIndex ((int) roundHalfAway (param ("grid")), juce::dontSendNotification);
    hostButton.setToggleState (r->isHostSynced(), juce::dontSendNotification);
    loopButton.setToggleState (param ("loop") > 0.5f, juce::dontSendNotification);
    refreshTransport();
    refreshPlayAllButton();

    status.setText (r->tempoStatusText(), juce::dontSendNotification);

    const bool gesture = grid.mode != PianoRollGrid::DragMode::idle;
    const double playhead = r->playheadBeats.load();
    if (grid.follow && r->isPlaying() && ! gesture)
    {
        // Beats in view, leaving out the key column. With 640 pixels at 40 per beat that is 16
        // beats: from scroll 0 the view moves once the playhead passes 14.4, and then starts 0.8
        // beats before it. When the loop returns to 0 the result is -0.8, hence clampView.
        const double visible = (grid.getWidth() - PianoRollGrid::keyWidth) / grid.pixelsPerBeat;
        if (playhead < grid.scrollBeat || playhead > grid.scrollBeat + 0.9 * visible)
        {
            grid.scrollBeat = playhead - 0.05 * visible;
            grid.clampView();
        }
    }

    const int revision = r->editCounter.load();
    // Undo, import and recording change the list without going through the grid, so its focus and
    // selection may refer to notes that no longer exist.
    if (revision != grid.lastRevision)
    {
        grid.lastRevision = revision;
        if (! gesture)
        {
            // An index, so it must stay inside the list: 7 is dropped when only 4 notes remain.
            if (grid.focused >= (int) r->notes.size())
                grid.focused = -1;
            auto& sel = grid.selection;
            // The selection holds copies of notes, kept only while a matching note exists. Each is
            // searched for in the whole list, up to 8192 notes, which is why this runs on a change
            // and not on every tick.
            sel.erase (std::remove_if (sel.begin(), sel.end(),
                                       [r] (const PianoRollNote& s) {
                                           return std::none_of (r->notes.begin(), r->notes.end(),
                                                                [&] (const PianoRollNote& n) {
                                                                    return PianoRollGrid::sameNote (n, s);
                                                                });
                                       }),
                       sel.end());
        }
    }

    // Needed on every tick, because the playhead moves without any edit.
    grid.repaint();
}
