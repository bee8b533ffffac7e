// The song workspace's window contents (the piano roll's notes, the
// playlist's clips and loop, the mixer's strips), the part cards that show
// one window on the canvas, and slot-card controls with two show conditions.

#include "DrawnTexts.h"
#include "GuiTestSupport.h"
#include "PomerillTestRig.h"
#include "PomerillViewTestSupport.h"
#include "canvas/ModuleComponent.h"
#include "canvas/PatchCanvas.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosted/pomerill/modules/PomerillParts.h"
#include "hosted/pomerill/modules/PomerillRegistration.h"

using namespace brvl_pomerill;
using namespace brimvale::test;
using namespace brvl_pomerill::viewtest;

namespace
{
// Tests the workspace's windows by sending mouse events to their grids, strips and buttons, or by
// painting them into images, and then reading the song model, the processor's atomics and single
// pixels. A small module type registered here serves the test of slot cards. The first groups
// cover the cards, the piano roll, the playlist and the mixer on views of their own. The last
// group puts workspaces into a patch and checks that a part card finds the workspace with the same
// group id, shows one window of it, and can lend that view and take it back.
ModuleInfo makeTwoConditionsInfo()
{
    ModuleInfo info;
    info.id = "test.pomerillcard.twoconditions";
    info.name = "Two conditions";
    info.category = utilities;
    info.listed = false;
    info.params.push_back (ParamInfo::makeStepped ("a", "A", { "off", "on" }, 0));
    info.params.push_back (ParamInfo::makeStepped ("b", "B", { "off", "on" }, 0));
    auto both = ParamInfo ("both", "Both", 0.0f, 1.0f, 0.5f);
    // This control needs both steps on: a at 1 through showWhen, and b at 1 through the second
    // pair of fields.
    both.showWhen ("a", 1.0f);
    both.visibleIfParam2 = "b";
    both.visibleIfValue2 = 1.0f;
    info.params.push_back (both);
    auto missing = ParamInfo ("lost", "Lost", 0.0f, 1.0f, 0.5f);
    missing.showWhen ("a", 1.0f);
    missing.visibleIfParam2 = "nowhere"; // names no parameter: only the first counts
    missing.visibleIfValue2 = 1.0f;
    info.params.push_back (missing);
    return info;
}

// The module needs no behaviour of its own, since the card test works with its parameters alone.
struct PomerillTwoConditionsModule : brimvale::SynthModule
{
};

} // namespace

// Registering the type lets the test below create the module by its id.
BRIMVALE_REGISTER_MODULE (PomerillTwoConditionsModule, makeTwoConditionsInfo)

//==============================================================================
TEST (PomerillSlotCards, AControlIsShownOnlyWhenEveryConditionHolds)
{
    PomerillProcessor p;
    const int id = p.addInnerModule ("test.pomerillcard.twoconditions", 100, 100);
    ASSERT_GE (id, 0);
    PomerillSlotCard card (p, id, "Two");
    // Controls come in the order of the parameters: 0 and 1 are the switches, 2 is the one with
    // both conditions and 3 the one whose second condition names no parameter.
    ASSERT_EQ (card.getControls().size(), 4u);
    const struct
    {
        // With a on and b off, the third control stays hidden while the fourth shows, because the
        // unknown second name is left out of account.
        float a, b;
        bool both, lost;
    } cases[] = { { 0, 0, false, false }, { 1, 0, false, true }, { 0, 1, false, false }, { 1, 1, true, true } };
    for (const auto& c : cases)
    {
        p.inner->setModuleParameter (id, "a", c.a);
        p.inner->setModuleParameter (id, "b", c.b);
        // The card reads the parameters again when it follows, so the changed values have to be
        // set before this call.
        card.follow();
        EXPECT_EQ (card.getControls()[2]->visible, c.both) << c.a << " " << c.b;
        EXPECT_EQ (card.getControls()[3]->visible, c.lost) << c.a << " " << c.b;
        // The flag alone is not enough: the knob component itself has to be shown or hidden along
        // with it.
        EXPECT_EQ (card.getControls()[2]->knob->isVisible(), c.both);
    }
}

//==============================================================================
TEST (PomerillRoll, PressesAddPickAndDeleteNotesOnTheSnapGrid)
{
    WorkspaceView v;
    auto& grid = v.editor.roll->grid;
    // A reference to the notes of the pattern being edited. Assigning a new list through it
    // changes the pattern in place, so it stays valid for the whole test.
    auto& notes = v.pattern().notes;
    const float y = grid.rowTop (60) + 5.0f;

    press (grid, { 20.0f, y });
    EXPECT_TRUE (notes.empty()) << "the key column adds nothing";

    // Snap 1/4: beat 1.99 floors to 1.75, a hair under 2.0 still counts as 2.0.
    const struct
    {
        // The second row guards against rounding: a pixel turned back into a beat can come out
        // slightly under 2.0, and a plain floor would place the note a whole step early, at 1.75.
        double beat, start;
    } starts[] = { { 1.99, 1.75 }, { 2.0 - 1.0e-9, 2.0 }, { 0.1, 0.0 } };
    for (const auto& s : starts)
    {
        // Emptied first, so that the press falls on free space and adds a note and does not pick
        // up the previous one.
        notes.clear();
        press (grid, { grid.xOf (s.beat), y });
        // The release ends the drag that the press began. Its position does not matter, as no drag
        // event was sent.
        grid.mouseUp (mouseAt (grid, {}, {}));
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_DOUBLE_EQ (notes[0].start, s.start) << s.beat;
        EXPECT_EQ (notes[0].note, 60);
        EXPECT_DOUBLE_EQ (notes[0].length, 0.25);
    }

    notes = { { 1.0, 1.0, 60, 0.8f } };
    // The note runs from beat 1 to beat 2, so 1.3 is well inside it and clear of the right end,
    // where a press changes the length.
    const juce::Point<float> onNote (grid.xOf (1.3), y);
    press (grid, { grid.xOf (5.0), y }, viewtest::rightButton);
    EXPECT_EQ (notes.size(), 1u) << "a right click on empty space changes nothing";
    press (grid, onNote, viewtest::rightButton);
    EXPECT_TRUE (notes.empty()) << "a right click deletes";
    notes = { { 1.0, 1.0, 60, 0.8f } };
    press (grid, onNote, {}, 2);
    EXPECT_TRUE (notes.empty()) << "a double click deletes";
    // Read before the note list is replaced directly, so that the deletion below has a count to be
    // compared with.
    const int before = v.processor.changeCount.load();
    notes = { { 1.0, 1.0, 60, 0.8f } };
    press (grid, onNote, viewtest::rightButton);
    EXPECT_GT (v.processor.changeCount.load(), before) << "every edit is published";
}

TEST (PomerillRoll, DragsChangeLengthOrMoveTheNote)
{
    WorkspaceView v;
    auto& grid = v.editor.roll->grid;
    auto& notes = v.pattern().notes;
    const float y = grid.rowTop (60) + 5.0f;
    const float end = grid.xOf (2.0);

    // The last 7 px change the length, never below one snap step.
    notes = { { 1.0, 1.0, 60, 0.8f } };
    // The press is 3 pixels left of the end, inside the 7-pixel handle. Moving half a beat to the
    // right takes the length from 1.0 to 1.5, and the start stays.
    drag (grid, { end - 3.0f, y }, { end - 3.0f + 0.5f * grid.pixelsPerBeat, y });
    EXPECT_DOUBLE_EQ (notes[0].length, 1.5);
    EXPECT_DOUBLE_EQ (notes[0].start, 1.0);
    EXPECT_DOUBLE_EQ (grid.newNoteLength, 1.5) << "the next new note takes the last length";
    // The end is now at beat 2.5. Dragging it back past the note's start would give a negative
    // length, so one snap step of 0.25 remains.
    drag (grid, { grid.xOf (2.5) - 3.0f, y }, { grid.xOf (0.0), y });
    EXPECT_DOUBLE_EQ (notes[0].length, 0.25);

    // Elsewhere: moves in time (never before 0) and key, keeping the offset
    // between the pointer's key and the note's.
    notes = { { 1.0, 1.0, 60, 0.8f } };
    // The note is held 0.2 beats behind its start, so the target works out at about -3.2 and stops
    // at 0. Press and release are both 2 pixels below the top of their rows, which makes the
    // change of key exactly four.
    drag (grid, { grid.xOf (1.2), grid.rowTop (60) + 2.0f }, { grid.xOf (-3.0), grid.rowTop (64) + 2.0f });
    EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
    EXPECT_EQ (notes[0].note, 64);

    // A coarser snap raises the new-note length to at least one step.
    grid.newNoteLength = 0.25;
    // The synchronous notification runs the box's handler before the next line, so the new snap
    // can be checked at once.
    v.editor.roll->snapBox.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (grid.snapBeats, 1.0);
    EXPECT_DOUBLE_EQ (grid.newNoteLength, 1.0);
}

TEST (PomerillRoll, BarsClearAndTheWheelLimits)
{
    WorkspaceView v;
    auto& roll = *v.editor.roll;
    // The ids of this box are numbers of bars, so id 8 gives 8 x 4 = 32 beats.
    roll.barsBox.setSelectedId (8, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (v.pattern().length, 32.0);
    v.pattern().notes = { { 0.0, 1.0, 60, 0.8f }, { 2.0, 1.0, 62, 0.8f } };
    roll.clearButton.onClick();
    EXPECT_TRUE (v.pattern().notes.empty());
    EXPECT_DOUBLE_EQ (v.pattern().length, 32.0) << "clearing keeps the length";

    // A stored length shows the choice nearest to it in bars, or none.
    for (auto [beats, id] : { std::pair { 6.0, 2 }, { 14.0, 4 }, { 30.0, 8 }, { 4.0, 1 }, { 5.0, 1 }, { 24.0, 0 } })
    {
        v.pattern().length = beats;
        v.editor.refreshWindows();
        // The length is rounded to whole bars and then looked up. 6 beats are 1.5 bars and show 2,
        // and 5 beats are 1.25 bars and show 1. 24 beats are exactly 6 bars, which the box does
        // not offer, so nothing is selected (id 0).
        EXPECT_EQ (roll.barsBox.getSelectedId(), id) << beats;
    }
    v.pattern().length = 32.0;

    auto& grid = roll.grid;
    // The empty braces zero the other wheel fields, which the struct would otherwise leave
    // undefined.
    juce::MouseWheelDetails up {}, down {};
    up.deltaY = 1.0f;
    down.deltaY = -1.0f;
    const juce::ModifierKeys ctrl { juce::ModifierKeys::ctrlModifier };
    for (int i = 0; i < 40; ++i)
        grid.mouseWheelMove (mouseAt (grid, {}, {}, ctrl), up);
    EXPECT_FLOAT_EQ (grid.pixelsPerBeat, 240.0f);
    for (int i = 0; i < 60; ++i)
        grid.mouseWheelMove (mouseAt (grid, {}, {}, ctrl), down);
    EXPECT_FLOAT_EQ (grid.pixelsPerBeat, 12.0f);
    // Without Ctrl the wheel scrolls the keys. Thirty steps up are more than enough to run into
    // the limit.
    for (int i = 0; i < 30; ++i)
        grid.mouseWheelMove (mouseAt (grid, {}, {}), up);
    EXPECT_FLOAT_EQ (grid.topNote, 127.0f) << "the top row never scrolls above key 127";
}

// A click on Play, Rec or Play Song only asks the processor; the button
// shows what the processor does once the frame's tick or refresh reads it.
TEST (PomerillRoll, TransportButtonsShowTheProcessorNotTheClick)
{
    WorkspaceView v;
    auto& roll = *v.editor.roll;
    auto& playlist = *v.editor.playlist;
    const struct
    {
        const char* what;
        juce::Button& button;
        std::function<bool (PomerillProcessor&)> asked;
        std::function<void (PomerillProcessor&)> takeUp; // what the next block does with the request
    } cases[] = {
        { "Play", roll.playButton, [] (PomerillProcessor& p) { return p.transportCommand.load() == 1; },
          [] (PomerillProcessor& p) { p.playMode.store (1); } },
        { "Rec", roll.recButton, [] (PomerillProcessor& p) { return p.recordEnabled.load(); }, [] (PomerillProcessor&) {} },
        { "Play Song", playlist.playSongButton, [] (PomerillProcessor& p) { return p.transportCommand.load() == 2; },
          [] (PomerillProcessor& p) { p.playMode.store (2); } },
    };
    for (const auto& c : cases)
    {
        // All three values are reset and a tick is run, so that the button starts dark whatever
        // the previous row left on.
        v.processor.transportCommand.store (0);
        v.processor.playMode.store (0);
        v.processor.recordEnabled.store (false);
        v.editor.tick();
        ASSERT_FALSE (c.button.getToggleState()) << c.what;

        // Button overrides the mouse methods as protected members, while they are public in
        // Component, so the calls go through the base class.
        auto& component = static_cast<juce::Component&> (c.button);
        component.mouseDown (mouseAt (component, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
        component.mouseUp (mouseAt (component, { 5.0f, 5.0f }, { 5.0f, 5.0f }));
        EXPECT_TRUE (c.asked (v.processor)) << c.what;
        // No tick has run since the click. A button that toggled itself would already be lit and
        // fail here.
        EXPECT_FALSE (c.button.getToggleState()) << c.what << ": the click alone turns nothing on";

        c.takeUp (v.processor);
        // For Rec the request is itself the state, so its answer does nothing and this tick is
        // what lights the button.
        v.editor.tick();
        EXPECT_TRUE (c.button.getToggleState()) << c.what;
    }
}

//==============================================================================
TEST (PomerillPlaylist, AClickPlacesThePatternOrTheSelectedSample)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    v.editor.selectPattern (3);
    // A length other than the usual one shows that the new clip takes it from the pattern.
    song.patterns[3].length = 8.0;
    const float track2 = grid.trackTop (2) + 10.0f;

    press (grid, { grid.xOf (5.7), track2 });
    grid.mouseUp (mouseAt (grid, {}, {}));
    ASSERT_EQ (song.clips.size(), 1u);
    EXPECT_EQ (song.clips[0].track, 2);
    EXPECT_DOUBLE_EQ (song.clips[0].start, 5.0) << "the beat rounded down";
    EXPECT_DOUBLE_EQ (song.clips[0].length, 8.0) << "as long as the pattern";
    EXPECT_EQ (song.clips[0].pattern, 3);
    // Sample number 0 means that the clip plays a pattern.
    EXPECT_EQ (song.clips[0].sample, 0);
    EXPECT_EQ (v.processor.selectedTrack, 2);

    // A second of audio at 120 BPM is two beats.
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 48000);
    audio->clear();
    ASSERT_EQ (v.processor.addSample (audio, 48000.0, "loop"), 1);
    song.clips.resize (1); // the clip a loaded sample gets of itself
    // With a sample selected, the same kind of press places a clip of that sample and not of the
    // pattern.
    v.processor.selectedSample = 1;
    press (grid, { grid.xOf (20.2), track2 });
    grid.mouseUp (mouseAt (grid, {}, {}));
    ASSERT_EQ (song.clips.size(), 2u);
    EXPECT_EQ (song.clips[1].sample, 1);
    // The expected length is worked out from the host's tempo: one second lasts two beats at 120
    // BPM.
    EXPECT_NEAR (song.clips[1].length, song.samples[0].lengthBeats (v.processor.hostTempo.load()), 1.0e-9);

    // It cannot be stretched past its sample, but stays at least 0.25 beats.
    const auto box = grid.clipBounds (2, song.clips[1].start, song.clips[1].length);
    // Pulls the right edge 200 pixels outwards. The clip already has the full length of its
    // sample, so it has to stay as it is.
    drag (grid, { box.getRight() - 2.0f, track2 }, { box.getRight() + 200.0f, track2 });
    EXPECT_NEAR (song.clips[1].length, song.samples[0].lengthBeats (v.processor.hostTempo.load()), 1.0e-9);

    // A right click deletes a pattern clip, a double click any clip.
    press (grid, { grid.clipBounds (2, 5.0, 8.0).getCentreX(), track2 }, viewtest::rightButton);
    // The pattern clip was first in the list, so after its deletion the audio clip moves to index
    // 0.
    ASSERT_EQ (song.clips.size(), 1u);
    EXPECT_EQ (song.clips[0].sample, 1);
    press (grid, { grid.clipBounds (2, song.clips[0].start, song.clips[0].length).getCentreX(), track2 }, {}, 2);
    EXPECT_TRUE (song.clips.empty());
}

TEST (PomerillPlaylist, TrimmingTheStartKeepsTheEndAndTheOffset)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    Clip c;
    c.track = 1;
    c.start = 4.0;
    c.length = 8.0;
    song.clips = { c };
    const float y = grid.trackTop (1) + 10.0f;
    // Two pixels inside the clip's left edge takes hold of the start. The release gets the same
    // two pixels, so they cancel out.
    const float left = grid.xOf (4.0) + 2.0f;
    const struct
    {
        // The end stays at beat 12 in these rows. Moving the start to 6 leaves 6 beats and skips
        // the first 2 of the content. Moving it to 40 stops at 11, as one beat must remain. Moving
        // it to -10 stops at 0, and the offset is held at 0 where a plain sum would give -4.
        double toBeat, start, length, offset;
    } cases[] = { { -10.0, 0.0, 12.0, 0.0 }, { 6.0, 6.0, 6.0, 2.0 }, { 40.0, 11.0, 1.0, 7.0 } };
    for (const auto& t : cases)
    {
        // The clip is put back before the drag, since the expected values are counted from beats 4
        // to 12.
        song.clips = { c };
        drag (grid, { left, y }, { grid.xOf (t.toBeat) + 2.0f, y });
        EXPECT_DOUBLE_EQ (song.clips[0].start, t.start) << t.toBeat;
        EXPECT_DOUBLE_EQ (song.clips[0].length, t.length) << t.toBeat;
        EXPECT_DOUBLE_EQ (song.clips[0].offset, t.offset) << t.toBeat;
    }
}

TEST (PomerillPlaylist, TheRulerDrawsAndClearsTheLoop)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    drag (grid, { grid.xOf (4.0), 5.0f }, { grid.xOf (4.4), 5.0f });
    EXPECT_FALSE (song.hasLoop()) << "a drag shorter than a beat makes no loop";
    // The release at 12.2 snaps to beat 12, giving a loop of eight beats.
    drag (grid, { grid.xOf (4.0), 5.0f }, { grid.xOf (12.2), 5.0f });
    EXPECT_DOUBLE_EQ (song.loopStart, 4.0);
    EXPECT_DOUBLE_EQ (song.loopEnd, 12.0);
    // The press at beat 8 is far from both ends, so the loop moves as a whole. Two beats to the
    // right turn 4..12 into 6..14, with its length unchanged.
    drag (grid, { grid.xOf (8.0), 5.0f }, { grid.xOf (10.0), 5.0f });
    EXPECT_DOUBLE_EQ (song.loopStart, 6.0) << "a press inside moves the loop";
    EXPECT_DOUBLE_EQ (song.loopEnd, 14.0);
    press (grid, { grid.xOf (9.0), 5.0f }, {}, 2);
    EXPECT_FALSE (song.hasLoop()) << "a double click clears it";
}

TEST (PomerillPlaylist, TheRulerMovesEitherEndOfTheLoopByItsHandle)
{
    // A loop over beats 4..12; a press within 9 pixels of an end takes that
    // end, which moves by whole beats and never passes the other end.
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    const struct
    {
        const char* what;
        // The nudge of 3 pixels puts the press just inside the loop, near enough to take the
        // handle. It is added at the release too, so it does not alter the distance dragged.
        double pressBeat, toBeat;
        float nudge;
        double start, end;
    } cases[] = {
        { "start moved left", 4.0, 2.0, 3.0f, 2.0, 12.0 },
        { "start stops a beat before the end", 4.0, 20.0, 3.0f, 11.0, 12.0 },
        { "end moved right", 12.0, 15.0, -3.0f, 4.0, 15.0 },
        { "end stops a beat after the start", 12.0, 0.0, -3.0f, 4.0, 5.0 },
    };
    for (const auto& t : cases)
    {
        // Both ends are set again for the next row, since the drag before it has moved one of
        // them.
        song.loopStart = 4.0;
        song.loopEnd = 12.0;
        drag (grid, { grid.xOf (t.pressBeat) + t.nudge, 5.0f }, { grid.xOf (t.toBeat) + t.nudge, 5.0f });
        EXPECT_DOUBLE_EQ (song.loopStart, t.start) << t.what;
        EXPECT_DOUBLE_EQ (song.loopEnd, t.end) << t.what;
    }
}

TEST (PomerillPlaylist, FarClipsPaintOnlyWhatIsOnScreen)
{
    WorkspaceView v;
    auto& song = v.processor.song;
    song.patterns[1].notes = { { 0.0, 0.25, 60, 0.8f }, { 0.5, 0.25, 72, 0.8f } };
    song.patterns[1].length = 1.0;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
    for (int i = 0; i < 4800; ++i)
        audio->setSample (0, i, std::sin (i * 0.05f));
    ASSERT_EQ (v.processor.addSample (audio, 48000.0, "tone"), 1);
    Clip offset;
    // The pattern is one beat long, so this offset skips a billion repeats. Painting must work out
    // the first visible repeat directly; stepping through them from the start would all but hang
    // the test.
    offset.offset = 1.0e9;
    offset.length = 16.0;
    // The same demand on the length: a million beats of clip, of which the grid shows a small
    // part.
    Clip longOne;
    longOne.track = 2;
    longOne.length = 1.0e6;
    Clip longAudio = longOne;
    longAudio.track = 3;
    longAudio.sample = 1;
    song.clips = { offset, longOne, longAudio };
    auto& grid = v.editor.playlist->grid;
    juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
    juce::Graphics g (image);
    grid.paint (g);
    // The long pattern clip shows its notes across the whole visible width.
    const int y = (int) (grid.trackTop (2) + 1.0f + 16.0f + (grid.trackHeight - 20.0f) - 2.0f);
    int lit = 0;
    for (int x = PomerillEditor::Playlist::Grid::header; x < image.getWidth(); ++x)
        lit += image.getPixelAt (x, y).getBrightness() > 0.7f ? 1 : 0;
    EXPECT_GT (lit, 0);
}

// An audio clip draws, per pixel column, the span of its sample's 256-frame
// minimum and maximum at that beat: beats counted at the sample's own tempo
// when it is synced, else at the host's, from the clip's offset on; past the
// sample's end nothing.
TEST (PomerillPlaylist, AnAudioClipDrawsItsSamplesSpanAtEachBeat)
{
    // Two beats at 120 BPM: a loud first beat (-0.4 .. 0.8), a quiet second
    // (-0.2 .. 0.2).
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 48000);
    // The samples alternate between the two extremes, so any block of 256 frames within one half
    // holds both the minimum and the maximum of that half.
    for (int i = 0; i < 48000; ++i)
        audio->setSample (0, i, i < 24000 ? (i % 2 == 0 ? 0.8f : -0.4f) : (i % 2 == 0 ? 0.2f : -0.2f));
    enum Shown { loud, quiet, none };
    const struct
    {
        bool synced;
        double bpm, offset;
        // Synced at 60 BPM the second lasts one beat, so the change at frame 24000 falls on clip
        // beat 0.5: 0.25 is loud, 0.75 quiet, and 1.25 lies past the end. With an offset of one
        // beat, clip beat 0.25 reads sample beat 1.25, which is quiet, and 1.25 reads 2.25, where
        // there is nothing.
        Shown at[4]; // at clip beats 0.25, 0.75, 1.25, 1.75
        const char* what;
    } cases[] = {
        { false, 0.0, 0.0, { loud, loud, quiet, quiet }, "at the host's 120 BPM" },
        { false, 60.0, 0.0, { loud, loud, quiet, quiet }, "a tempo that is not synced counts nothing" },
        { true, 60.0, 0.0, { loud, quiet, none, none }, "synced at 60 BPM the sample lasts one beat" },
        { false, 0.0, 1.0, { quiet, quiet, none, none }, "an offset of a beat starts in the quiet beat" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        WorkspaceView v;
        ASSERT_EQ (v.processor.addSample (audio, 48000.0, "two beats"), 1);
        auto& song = v.processor.song;
        song.samples[0].synced = c.synced;
        song.samples[0].bpm = c.bpm;
        v.processor.selectedSample = 0;
        Clip clip;
        clip.sample = 1;
        clip.length = 2.0;
        clip.offset = c.offset;
        // Replaces the clip that loading the sample had added, so that exactly one clip is
        // painted.
        song.clips = { clip };
        auto& grid = v.editor.playlist->grid;
        // At 48 pixels a beat, the quarter beats tested below fall on whole pixels, 12 apart.
        grid.pixelsPerBeat = 48.0f;
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        {
            juce::Graphics g (image);
            grid.paint (g);
        }
        // The wave's band begins 15 pixels below the top of the row and is the row's height less
        // 17 pixels. Half of that is the room a sample value of 1 has above the centre line.
        const float hh = (grid.trackHeight - 17.0f) / 2.0f, cy = grid.trackTop (1) + 1.0f + 14.0f + hh;
        // A row only the loud beat reaches (0.6 up), and the centre row.
        const int high = (int) std::floor (cy - 0.6f * hh), centre = (int) std::floor (cy);
        const juce::uint32 wave = 0xff9fe6f2;
        const double beats[] = { 0.25, 0.75, 1.25, 1.75 };
        for (int k = 0; k < 4; ++k)
        {
            const int x = (int) grid.xOf (beats[k]);
            // The loud half reaches 0.8 and covers the row at 0.6; the quiet half ends at 0.2 and
            // does not. The centre row is covered by both, which separates quiet from nothing
            // drawn.
            EXPECT_EQ (image.getPixelAt (x, high).getARGB() == wave, c.at[k] == loud) << "beat " << beats[k];
            EXPECT_EQ (image.getPixelAt (x, centre).getARGB() == wave, c.at[k] != none) << "beat " << beats[k];
        }
    }
}

// An automation clip's curve runs through evaluateCurve across the clip,
// 0 at the curve area's bottom and 1 at its top, with a dot on every point
// while the clip has at most 40.
TEST (PomerillPlaylist, AnAutomationClipDrawsItsCurveAndItsPoints)
{
    // 40 is the last count that gets dots and 41 the first without them. Two points are the
    // shortest curve that has both ends.
    for (const int count : { 2, 40, 41 })
    {
        SCOPED_TRACE (juce::String (count) + " points");
        WorkspaceView v;
        AutoClip a;
        a.track = 2;
        a.length = 8.0;
        for (int i = 0; i < count; ++i)
        {
            const float x = (float) i / (float) (count - 1);
            // The points lie on a straight line from 0.1 to 0.9. It is not level, so a curve drawn
            // upside down would show.
            a.points.push_back ({ x, 0.1f + 0.8f * x });
        }
        v.processor.song.autos = { a };
        auto& grid = v.editor.playlist->grid;
        grid.pixelsPerBeat = 40.0f;
        juce::Image image (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true);
        {
            juce::Graphics g (image);
            grid.paint (g);
        }
        const auto box = grid.clipBounds (2, 0.0, 8.0);
        // With two points, the dot checked below sits on the clip's right end and reaches a little
        // past it, so some room is needed there.
        ASSERT_LT (box.getRight() + 3.0f, (float) grid.getWidth()) << "the whole clip on screen";
        const float cx = box.getX() + 1.0f, cw = box.getWidth() - 2.0f;
        const float cy = box.getY() + 15.0f, ch = box.getHeight() - 17.0f;
        // A point counts as lit when its pixel is brighter than the clip's body. Rounding down
        // picks the pixel that contains the point.
        const auto bright = [&] (float x, float y) { return image.getPixelAt ((int) x, (int) std::floor (y)).getBrightness() > 0.7f; };
        for (const float at : { 0.25f, 0.75f })
        {
            // The path has a point at every second pixel. Rounding to an even distance from the
            // left edge puts the test on such a point, where the drawn line and evaluateCurve
            // agree exactly.
            const float x = cx + std::round (cw * at / 2.0f) * 2.0f; // on a sampled point of the path
            const float value = evaluateCurve (a.points, (x - cx) / cw);
            EXPECT_TRUE (bright (x, cy + ch - value * ch)) << at;
            // At 0.25 the value is about 0.3, so a flipped curve would pass at about 0.7; that
            // place has to be dark.
            EXPECT_FALSE (bright (x, cy + value * ch)) << at << ": the curve upside down";
        }
        // A dot is 5 pixels across: 2 above its centre lies off the curve's line.
        const float px = cx + cw * a.points[1].x, py = cy + ch - ch * a.points[1].y;
        EXPECT_EQ (bright (px, py - 2.0f), count <= 40);
    }
}

// A pattern whose notes share one key draws them on the bottom line of the
// preview band, whatever that key is.
TEST (PomerillPlaylist, NotesOfOneKeyLieOnTheBottomOfThePreview)
{
    // Besides an ordinary key, the list has both ends of the MIDI range and two numbers outside
    // it, 500 and -3, which a pattern can still hold. With one key the span between lowest and
    // highest is zero, and the height must not depend on a division by it.
    for (int key : { 60, 0, 127, 500, -3 })
    {
        WorkspaceView v;
        auto& song = v.processor.song;
        song.patterns[1].notes = { { 0.0, 1.0, key, 0.8f }, { 2.0, 1.0, key, 0.8f } };
        song.patterns[1].length = 4.0;
        Clip clip;
        clip.length = 4.0;
        song.clips = { clip };
        auto& grid = v.editor.playlist->grid;
        juce::Image image (juce::Image::RGB, grid.getWidth(), grid.getHeight(), true);
        juce::Graphics g (image);
        grid.paint (g);
        // Band: from box y + 16 down ph = trackHeight - 20 pixels; a bar is 2
        // high, its top 2 above the band's bottom for the lowest key.
        const float bottom = grid.trackTop (1) + 1.0f + 16.0f + (grid.trackHeight - 20.0f);
        // Half a beat in, the column lies inside the first note, which lasts from 0 to 1.
        const int x = (int) grid.xOf (0.5);
        EXPECT_GT (image.getPixelAt (x, (int) bottom - 2).getBrightness(), 0.7f) << key;
        // The band's top row must be dark, which rules out a note drawn there or a bar that fills
        // the whole height.
        EXPECT_LT (image.getPixelAt (x, (int) (bottom - (grid.trackHeight - 20.0f))).getBrightness(), 0.5f) << key;
    }
}

// A pattern clip's title and an automation clip's label sit at the clip's
// start: scrolled past it, the header strip left on screen is bare.
TEST (PomerillPlaylist, ClipTitlesStayAtTheClipsStart)
{
    WorkspaceView v;
    auto& song = v.processor.song;
    Clip pattern;
    pattern.length = 32.0;
    song.clips = { pattern };
    AutoClip automation;
    automation.track = 2;
    automation.length = 32.0;
    automation.label = "Insert 03 Volume: Level";
    automation.points = { { 0.0f, 0.5f }, { 1.0f, 0.5f } };
    song.autos = { automation };
    auto& grid = v.editor.playlist->grid;
    // Paints the grid afresh at the given scroll, so that the same strip can be compared at the
    // clip's start and further in.
    const auto paintAt = [&] (double scroll) {
        grid.scrollBeats = scroll;
        juce::Image image (juce::Image::RGB, grid.getWidth(), grid.getHeight(), true);
        juce::Graphics g (image);
        grid.paint (g);
        return image;
    };
    // A track with the colour of its clip's header: the pattern clip is on track 1 and the
    // automation clip on track 2.
    struct Strip { int track; juce::uint32 colour; };
    for (const auto& strip : { Strip { 1, 0xff3c6a6au }, Strip { 2, 0xff955e61u } })
    {
        const int top = (int) grid.trackTop (strip.track) + 1;
        // Counts the pixels in a box of 60 x 8 that differ from the bare header colour. Text or
        // its smoothed edges make the count positive, and a bare header gives 0.
        const auto textPixels = [&] (const juce::Image& image, int from) {
            int n = 0;
            for (int x = from; x < from + 60; ++x)
                for (int y = top + 2; y < top + 10; ++y)
                    n += image.getPixelAt (x, y).getARGB() != strip.colour ? 1 : 0;
            return n;
        };
        EXPECT_GT (textPixels (paintAt (0.0), PomerillEditor::Playlist::Grid::header + 4), 0)
            << "track " << strip.track << ": the title shows at the start";
        // Sixteen beats in, the clips still cover this place, as they are 32 beats long. A title
        // pinned to the visible edge would be found here.
        EXPECT_EQ (textPixels (paintAt (16.0), PomerillEditor::Playlist::Grid::header + 4), 0)
            << "track " << strip.track << ": scrolled a text's width past its start";
    }
}

// An audio clip's header names its sample and, when its visible header is
// wider than 90 pixels, the sample's tempo at the right; both stay inside the
// part of the clip on screen.
TEST (PomerillPlaylist, AnAudioClipsHeaderNamesItsSampleAndTempoWhereItIsSeen)
{
    WorkspaceView v;
    auto& song = v.processor.song;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
    audio->clear();
    ASSERT_EQ (v.processor.addSample (audio, 48000.0, "tone"), 1);
    ASSERT_EQ (v.processor.addSample (audio, 48000.0, "loop"), 2);
    // Sample 2 has a tempo and is synced, while sample 1 has neither, which gives the two tempo
    // texts expected below.
    song.samples[1].bpm = 93.5;
    song.samples[1].synced = true;
    const auto clip = [] (int track, int sample, double start, double length) {
        Clip c;
        c.track = track;
        c.sample = sample;
        c.start = start;
        c.length = length;
        return c;
    };
    // One clip to a track, so that a text can be assigned to its clip by height alone. The clip on
    // track 4 names sample 7, which the song lacks, and the one on track 5 begins eight beats
    // before the visible part.
    song.clips = { clip (1, 1, 8.0, 16.0), clip (2, 1, 8.0, 8.0), clip (3, 2, 8.0, 16.0), clip (4, 7, 8.0, 16.0),
                   clip (5, 2, 0.0, 32.0) };
    auto& grid = v.editor.playlist->grid;
    // The clips that start at beat 8 now begin right at the edge of the header column.
    grid.scrollBeats = 8.0;
    // The arithmetic below takes 82 pixels of header column and 12 pixels a beat, and needs the
    // 16-beat clips to be whole on screen.
    ASSERT_GT (grid.getWidth(), 82 + 16 * 12 + 8);

    // The log has to exist before the grid is painted; the texts drawn are read from it
    // afterwards.
    DrawnTextLog log;
    juce::Image image (juce::Image::RGB, grid.getWidth(), grid.getHeight(), true);
    juce::Graphics g (image);
    grid.paint (g);
    const auto textsOn = [&] (int track) {
        std::vector<DrawnText> found;
        // Keeps the texts that are 12 pixels high and start 1 pixel below the top of the track's
        // row, which are the clip headers.
        for (const auto& d : log.texts)
            if (std::abs (d.area.getY() - (grid.trackTop (track) + 1.0f)) < 0.01f && d.area.getHeight() == 12.0f)
                found.push_back (d);
        return found;
    };
    // Sixteen beats are 192 pixels, less 8 for the margins leaves 184 for text. It begins 4 pixels
    // right of the header column, at 86.
    const float tw = 16.0f * 12.0f - 8.0f, tx = 82.0f + 4.0f;
    const juce::Font font (11.0f);
    for (int track : { 1, 3 })
    {
        const juce::String tempo = track == 1 ? "no tempo found" : "93.5 BPM > song";
        const juce::String name = track == 1 ? "Sample 1  tone" : "Sample 2  loop";
        const auto texts = textsOn (track);
        ASSERT_EQ (texts.size(), 2u) << track;
        // The tempo gets its own width plus 4 pixels but at most half the header, here 92. The
        // name is given the rest, so the two areas never overlap.
        const float k = juce::jmin (tw, font.getStringWidthFloat (tempo) + 4.0f, tw / 2.0f);
        EXPECT_EQ (texts[0].text, tempo);
        EXPECT_TRUE (texts[0].justification.testFlags (juce::Justification::right));
        EXPECT_NEAR (texts[0].area.getX(), tx + tw - k, 0.01f);
        EXPECT_NEAR (texts[0].area.getWidth(), k, 0.01f);
        EXPECT_EQ (texts[1].text, name);
        EXPECT_NEAR (texts[1].area.getX(), tx, 0.01f);
        EXPECT_NEAR (texts[1].area.getWidth(), tw - k, 0.01f);
    }
    // 8 beats: 96 pixels, a text area of 88, too narrow for the tempo.
    ASSERT_EQ (textsOn (2).size(), 1u);
    EXPECT_EQ (textsOn (2)[0].text, "Sample 1  tone");
    // One text alone has the whole 88 pixels; nothing is set aside for the missing tempo.
    EXPECT_NEAR (textsOn (2)[0].area.getWidth(), 88.0f, 0.01f);
    // A sample the song does not hold: its number alone.
    ASSERT_EQ (textsOn (4).size(), 1u);
    EXPECT_EQ (textsOn (4)[0].text, "Sample 7");
    // Scrolled eight beats into a long clip: the texts start at the header
    // column's edge, not at the clip's start off screen.
    const auto scrolled = textsOn (5);
    ASSERT_EQ (scrolled.size(), 2u);
    EXPECT_EQ (scrolled[1].text, "Sample 2  loop");
    // The clip's true start is 96 pixels further left. The name begins at 86, the same place as
    // for the clips that start on screen.
    EXPECT_NEAR (scrolled[1].area.getX(), tx, 0.01f);
}

TEST (PomerillPlaylist, TheListPicksWhatAClickPlacesAndTheButtonsZoom)
{
    WorkspaceView v;
    auto& playlist = *v.editor.playlist;
    auto& song = v.processor.song;
    for (int i = 0; i < 3; ++i)
    {
        auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 4800 * (i + 1));
        audio->clear();
        ASSERT_EQ (v.processor.addSample (audio, 48000.0, "s" + juce::String (i)), i + 1);
    }
    // Loading put a clip of each sample into the song. They are removed so that the press below is
    // the one source of clips.
    song.clips.clear();
    v.processor.selectedSample = 0;

    // Rows: samples 1 to 3, then pattern 1.
    auto& list = playlist.patternList;
    // Aims 5 pixels below the top of the given 22-pixel row and sends a release alone, since the
    // list picks on release.
    const auto pick = [&list] (int row) {
        const juce::Point<float> at (20.0f, 22.0f * (float) row + 5.0f);
        list.mouseUp (mouseAt (list, at, at));
    };
    // Rows count from 0 and samples from 1, so row 1 is sample 2.
    pick (1);
    EXPECT_EQ (v.processor.selectedSample, 2);
    auto& grid = playlist.grid;
    press (grid, { grid.xOf (3.0), grid.trackTop (1) + 10.0f });
    grid.mouseUp (mouseAt (grid, {}, {}));
    ASSERT_EQ (song.clips.size(), 1u);
    EXPECT_EQ (song.clips[0].sample, 2);
    // Row 3 is pattern 1 after the three samples, so row 4 is pattern 2.
    pick (4);
    EXPECT_EQ (v.processor.selectedSample, 0) << "a pattern row clears the sample";
    EXPECT_EQ (v.processor.editPattern, 2);
    EXPECT_EQ (v.editor.roll->patternBox.value, 2) << "and shows that pattern in the roll";

    // Twenty clicks are more than the range needs. The limits are 80 and 3 pixels a beat.
    for (int i = 0; i < 20; ++i)
        playlist.plusButton.onClick();
    EXPECT_FLOAT_EQ (grid.pixelsPerBeat, 80.0f);
    for (int i = 0; i < 20; ++i)
        playlist.minusButton.onClick();
    EXPECT_FLOAT_EQ (grid.pixelsPerBeat, 3.0f);

    playlist.playSongButton.onClick();
    EXPECT_EQ (v.processor.transportCommand.load(), 2);
    // The test sets the play mode itself, as no audio block runs to take up the request. The same
    // button then sends 3 in place of 2.
    v.processor.playMode.store (2);
    playlist.playSongButton.onClick();
    EXPECT_EQ (v.processor.transportCommand.load(), 3) << "while the song plays it stops it";
    playlist.refresh();
    EXPECT_TRUE (playlist.playSongButton.getToggleState());
}

//==============================================================================
TEST (PomerillMixer, StripsAndSlotsShareTheWindow)
{
    WorkspaceView v;
    auto& mixer = *v.editor.mixer;
    const struct
    {
        // In both rows the two parts together are 18 pixels narrower than the mixer: 96 + 186 =
        // 282 of 300, and 250 + 732 = 982 of 1000.
        int width, slots, strips;
    } cases[] = { { 300, 96, 186 }, { 1000, 250, 732 } };
    for (const auto& c : cases)
    {
        mixer.setSize (c.width, 440);
        EXPECT_EQ (mixer.slots.getWidth(), c.slots) << c.width;
        EXPECT_EQ (mixer.strips.getWidth(), c.strips) << c.width;
    }
    using S = PomerillEditor::Mixer::Strips;
    // 512 / 48000 is 10.67 ms and shows one decimal; 256 gives 5.33 ms and shows two. A latency of
    // zero shows a label in place of a number.
    EXPECT_EQ (S::latencyText (512, 48000.0), "10.7 ms");
    EXPECT_EQ (S::latencyText (256, 48000.0), "5.33 ms");
    EXPECT_EQ (S::latencyText (0, 48000.0), "smp");
    EXPECT_EQ (S::latencyText (480, 0.0), "10.0 ms") << "an unset rate reads as 48 kHz";
    const struct
    {
        // A peak of 0.25 fills half the meter, as a square root gives, and anything above 1 stops
        // at full. Negative peaks, NaN and infinity all have to read as empty, so that no invalid
        // size reaches the painting.
        float peak, fill;
    } meters[] = { { 0.25f, 0.5f }, { 1.0f, 1.0f }, { 4.0f, 1.0f }, { -1.0f, 0.0f }, { NAN, 0.0f }, { INFINITY, 0.0f } };
    for (const auto& m : meters)
        EXPECT_FLOAT_EQ (S::meterFill (m.peak), m.fill) << m.peak;
}

// The fader knob sits at 112 + L - L x level / 1.25 whatever the travel L:
// in a strip too low for any travel it is still drawn, above the rail's start.
TEST (PomerillMixer, AStripTooLowForATravelStillShowsItsFader)
{
    WorkspaceView v;
    auto& strips = v.editor.mixer->strips;
    strips.setSize (400, 150);
    const float L = strips.travel();
    // Makes sure that the chosen height really produces a negative travel; otherwise the test
    // would not cover its case.
    ASSERT_LT (L, 0.0f);
    juce::Image image (juce::Image::RGB, 400, 150, true);
    {
        juce::Graphics g (image);
        strips.paint (g);
    }
    // At the level 0.8 the formula comes to 112 + 0.36 x L. With L below zero this lies above 112.
    const int k = (int) (112.0f + L - L * 0.8f / 1.25f);
    // Strip 1 (not selected): the light knob face against the dark strip.
    EXPECT_GT (image.getPixelAt (46 + 32, k - 3).getBrightness(), 0.75f);
    // Twelve pixels above the knob's position the strip is dark again, so the light pixel belongs
    // to the knob and not to a bright background.
    EXPECT_LT (image.getPixelAt (46 + 32, k - 12).getBrightness(), 0.5f);
}

// The 100 strips are wider than any window: a bar along their bottom shows
// how much of them is in view and where, so that the strip the right edge
// cuts does not read as the last.
TEST (PomerillMixer, TheStripsShowABarOfWhereTheyAreScrolled)
{
    WorkspaceView v;
    auto& strips = v.editor.mixer->strips;
    strips.setSize (460, 300);
    // The thumb's pixels on the bar's middle row, as (first, last) x.
    auto thumb = [&] {
        juce::Image image (juce::Image::RGB, 460, 300, true);
        {
            juce::Graphics g (image);
            strips.paint (g);
        }
        // Stays at -1 when no bright pixel is found, which then fails the comparison with the
        // expected start.
        int first = -1, last = -1;
        for (int x = 0; x < 460; ++x)
            if (image.getPixelAt (x, 297).getBrightness() > 0.5f)
                last = x, first = first < 0 ? x : first;
        return std::pair<int, int> (first, last);
    };
    struct Case
    {
        float scroll;
        // The bar is 456 pixels long, 2 short of the window at either side, which leaves the thumb
        // 410 pixels to move. It therefore starts at 2, at 207 in the middle and at 412 at the far
        // end.
        int first; // where the thumb of 460 x 460 / 4600 = 46 px begins
    } cases[] = { { 0.0f, 2 }, { (4600.0f - 460.0f) / 2.0f, 2 + (456 - 46) / 2 }, { 4600.0f - 460.0f, 2 + 456 - 46 } };
    for (const auto& c : cases)
    {
        strips.scrollX = c.scroll;
        const auto [first, last] = thumb();
        EXPECT_NEAR (first, c.first, 2) << c.scroll;
        EXPECT_NEAR (last - first + 1, 46, 3) << c.scroll;
    }
}

TEST (PomerillMixer, FaderPanAndPolarityAreEditedOnTheStrip)
{
    WorkspaceView v;
    auto& p = v.processor;
    auto& strips = v.editor.mixer->strips;
    strips.setSize (732, 400);
    const float L = strips.travel();
    // Strips are 46 pixels wide, so this is a column near the middle of strip 3.
    const float x3 = 3 * 46 + 22.0f;
    const float faderY = 112.0f + L * 0.5f;

    p.setTrackVolume (3, 0.0f);
    // Moves up by the whole travel and 40 pixels more. From level 0 the travel alone is worth
    // 1.25, so the extra pixels have to be cut off.
    drag (strips, { x3, faderY }, { x3, faderY - L - 40.0f });
    EXPECT_FLOAT_EQ (p.getTrackVolume (3), 1.25f) << "a whole travel up reaches 1.25 and no further";
    EXPECT_EQ (*v.editor.selectedMixerTrack, 3);
    strips.mouseDoubleClick (mouseAt (strips, { x3, faderY }, { x3, faderY }));
    // A double click on the fader returns it to 0.8.
    EXPECT_FLOAT_EQ (p.getTrackVolume (3), 0.8f);

    const float panY = (float) strips.getHeight() - 60.0f;
    // Goes a strip's width to the right and as far up, enough to take the pan to its limit of 1.0.
    drag (strips, { x3, panY }, { x3 + 46.0f, panY - 46.0f });
    EXPECT_FLOAT_EQ (p.getTrackPan (3), 1.0f);

    const float polarityY = (float) strips.getHeight() - 40.0f;
    EXPECT_FALSE (p.isTrackInverted (3));
    // The press alone toggles the polarity; no release is sent.
    press (strips, { x3, polarityY });
    EXPECT_TRUE (p.isTrackInverted (3));

    // Strips so low that the fader zone is a few pixels and the travel
    // nothing: a drag there stores no NaN or infinity.
    for (int h : { 172, 180, 186 })
    {
        strips.setSize (400, h);
        // Turning a drag into a level means dividing by the travel, which is below one pixel or
        // even negative here. The level has to stay at the 0.8 set by the double click.
        ASSERT_LT (strips.travel(), 1.0f);
        drag (strips, { x3, 105.0f }, { x3, 60.0f });
        EXPECT_TRUE (std::isfinite (p.getTrackVolume (3))) << h;
        EXPECT_FLOAT_EQ (p.getTrackVolume (3), 0.8f) << h;
    }

    juce::MouseWheelDetails w {};
    w.deltaY = -100.0f;
    strips.setSize (552, 400);
    strips.mouseWheelMove (mouseAt (strips, {}, {}), w);
    // A vertical wheel moves the strips sideways. They are 100 x 46 = 4600 pixels wide, so with
    // 552 in view the scroll ends at 4048.
    EXPECT_FLOAT_EQ (strips.scrollX, 4600.0f - 552.0f);
}

//==============================================================================
TEST (PomerillPartCards, TheFourTypesAreRegisteredWithTheirSizes)
{
    const struct
    {
        const char* id;
        const char* name;
        // The part number says which window the card shows; the sizes are those of the window's
        // content.
        int part, w, h;
    } types[] = { { "pomerill.part.rack", "Pomerill DAW - Channel Rack", 1, 640, 440 },
                  { "pomerill.part.roll", "Pomerill DAW - Piano Roll", 2, 900, 440 },
                  { "pomerill.part.playlist", "Pomerill DAW - Playlist", 3, 640, 440 },
                  { "pomerill.part.mixer", "Pomerill DAW - Mixer", 4, 900, 440 } };
    for (const auto& t : types)
    {
        const auto* entry = findModuleType (getModuleRegistry(), t.id);
        ASSERT_NE (entry, nullptr) << t.id;
        EXPECT_EQ (entry->info.name, t.name);
        EXPECT_FALSE (entry->info.listed);
        // The rack alone takes MIDI, and the check covers both the input listed in the type's info
        // and what the module itself reports.
        EXPECT_EQ (entry->info.hasInput ("midiIn"), t.part == 1) << t.id;
        auto module = entry->factory();
        auto* part = dynamic_cast<PomerillPartModule*> (module.get());
        ASSERT_NE (part, nullptr) << t.id;
        EXPECT_EQ (part->cardPart, t.part);
        EXPECT_EQ (part->acceptsMidi(), t.part == 1);
        // The module asks for 20 pixels more than the window is wide, while the height is taken as
        // it is.
        EXPECT_EQ (part->getExtraContentWidth(), t.w + 20);
        EXPECT_EQ (part->getExtraContentHeight(), t.h);
        part->restoreExtraState ("00ff");
        // The saved state of a part card is the bare group id, so it must come back unchanged
        // after being restored.
        EXPECT_EQ (part->getLinkedGroup(), "00ff");
        EXPECT_EQ (part->saveExtraState(), "00ff");
    }
}

TEST (PomerillPartCards, AHolderFindsItsOwnWorkspaceAndFollowsTheViewsSize)
{
    BrimvaleZuzaderAudioProcessor patch;
    const int a = addWorkspaceCard (patch);
    const int b = addWorkspaceCard (patch);
    auto* first = workspaceOf (patch, a);
    auto* second = workspaceOf (patch, b);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    first->setSplit ("aaaa", 4);
    // Two workspaces with different group ids, so that a holder taking the first one it meets
    // would be caught.
    second->setSplit ("bbbb", 4);

    PomerillPlaylistPart part;
    PomerillPartHolder holder (part);
    // The holder stands alone here and not on a canvas, so the test tells it which patch to
    // search.
    holder.findPatch = [&patch] { return &patch; };
    holder.attachToProcessor();
    EXPECT_EQ (holder.getView(), nullptr) << "without a split id it keeps looking";

    // Restoring the state gives the part its group id, after which the same call that failed
    // before finds the workspace.
    part.restoreExtraState ("bbbb");
    holder.attachToProcessor();
    ASSERT_NE (holder.getView(), nullptr);
    EXPECT_EQ (&holder.getView()->processor, second) << "only the workspace of its own group";
    EXPECT_EQ (holder.getView()->mode, 3);
    EXPECT_TRUE (holder.getView()->playlist->isVisible());
    EXPECT_FALSE (holder.getView()->mixer->isVisible());
    EXPECT_EQ (holder.getView()->getBounds(), juce::Rectangle<int> (640, 440));

    // A change of the view's size goes back to the card: the part now reports 800 + 20 pixels, and
    // the holder grows along.
    holder.getView()->setSize (800, 500);
    EXPECT_EQ (part.getExtraContentWidth(), 820);
    EXPECT_EQ (part.getExtraContentHeight(), 500);
    EXPECT_EQ (holder.getBounds().getWidth(), 800);

    auto* lent = holder.lendEditor();
    ASSERT_EQ (lent, holder.getView());
    // The view can be lent once at a time; a second request gets a null pointer until it has been
    // taken back.
    EXPECT_EQ (holder.lendEditor(), nullptr);
    // Changes the view as a borrower might, with a scale and another size. Taking it back must
    // undo the scale and make the view a child of the holder again.
    lent->setTransform (juce::AffineTransform::scale (2.0f));
    lent->setSize (300, 300);
    EXPECT_EQ (part.getExtraContentWidth(), 820) << "a lent view's size leaves the card alone";
    holder.takeEditorBack();
    EXPECT_TRUE (holder.getView()->getTransform().isIdentity());
    EXPECT_EQ (holder.getView()->getParentComponent(), &holder);
    drainMessages();
}

// The holder's own painting: a line of text while it has no view or lent
// it, nothing while the view fills it.
TEST (PomerillPartCards, TheHolderSaysWhileItLooksOrLendsItsView)
{
    BrimvaleZuzaderAudioProcessor patch;
    auto* workspace = workspaceOf (patch, addWorkspaceCard (patch));
    ASSERT_NE (workspace, nullptr);
    workspace->setSplit ("abcd", 4);
    PomerillRollPart part;
    PomerillPartHolder holder (part);
    holder.findPatch = [&patch] { return &patch; };
    // Counts the bright pixels of the holder's own painting, on every second row. Child components
    // are not included, since paint is called directly and draws the holder alone.
    const auto litPixels = [&holder] {
        juce::Image image (juce::Image::RGB, holder.getWidth(), holder.getHeight(), true);
        {
            juce::Graphics g (image);
            holder.paint (g);
        }
        int lit = 0;
        for (int y = 0; y < image.getHeight(); y += 2)
            for (int x = 0; x < image.getWidth(); ++x)
                lit += image.getPixelAt (x, y).getBrightness() > 0.3f ? 1 : 0;
        return lit;
    };
    holder.attachToProcessor();
    ASSERT_EQ (holder.getView(), nullptr);
    // The count for the longer text is kept, so that it can be compared with the shorter one
    // below.
    const int looking = litPixels();
    EXPECT_GT (looking, 0) << "\"Looking for its Pomerill DAW ...\"";

    part.restoreExtraState ("abcd");
    holder.attachToProcessor();
    ASSERT_NE (holder.getView(), nullptr);
    EXPECT_EQ (holder.getView()->mode, 2);
    EXPECT_EQ (litPixels(), 0) << "the view fills the card";
    // Lending takes the view out of the card, so the holder has to paint a text of its own again.
    ASSERT_NE (holder.lendEditor(), nullptr);
    const int shown = litPixels();
    EXPECT_GT (shown, 0) << "\"Shown in full size\"";
    EXPECT_LT (shown, looking) << "the shorter of the two lines";
    holder.takeEditorBack();
    EXPECT_EQ (litPixels(), 0);
    drainMessages();
}

TEST (PomerillPartCards, ASplitOnTheCanvasShowsEachWindowOnItsCard)
{
    EditorRig rig (false, false);
    auto& patch = rig.p();
    const int card = addWorkspaceCard (patch);
    auto* workspace = workspaceOf (patch, card);
    ASSERT_NE (workspace, nullptr);
    const auto ports = buildModulesFromHostedInstance (patch, *workspace, { 0, 0 });
    // The split leaves one MIDI input and one audio output to connect, so the indexes of 0 used
    // below are valid.
    ASSERT_EQ (ports.midiIns.size(), 1u);
    ASSERT_EQ (ports.audioOuts.size(), 1u);
    // The group id is read from the card that carries the audio output, which is the hosted
    // workspace itself.
    const auto id = workspaceOf (patch, ports.audioOuts[0].moduleId)->getLinkedGroup();

    PatchCanvas canvas (patch);
    canvas.setSize (1600, 1200);
    canvas.rebuildCards();
    int found = 0;
    for (int moduleId : patch.getModuleIds())
    {
        auto* instance = patch.findModule (moduleId);
        // The patch contains other modules too, among them the hosted card; the cast gives null
        // for those and the loop passes over them.
        auto* part = instance != nullptr ? dynamic_cast<PomerillPartModule*> (instance->module.get()) : nullptr;
        if (part == nullptr)
            continue;
        ++found;
        EXPECT_EQ (part->getLinkedGroup(), id);
        // An equality of two conditions: the rack is the card with the MIDI input, and no other
        // part card is.
        EXPECT_EQ (instance->info->id == "pomerill.part.rack", moduleId == ports.midiIns[0].moduleId);
        auto* view = canvas.findCard (moduleId);
        ASSERT_NE (view, nullptr);
        auto* holder = dynamic_cast<PomerillPartHolder*> (view->extraContent.get());
        ASSERT_NE (holder, nullptr);
        // Called directly, so that the test does not depend on when the holder would next look for
        // its workspace by itself.
        holder->attachToProcessor();
        ASSERT_NE (holder->getView(), nullptr) << instance->info->id;
        EXPECT_EQ (holder->getView()->mode, part->cardPart);
        // Comparing addresses shows that the cards share the one hosted workspace and do not hold
        // copies of it.
        EXPECT_EQ (&holder->getView()->processor, workspaceOf (patch, ports.audioOuts[0].moduleId));
    }
    EXPECT_EQ (found, 3) << "rack, roll and playlist; the hosted card is the mixer";
    // The cards own the views that refer to the hosted workspace, so they are removed while the
    // patch still exists and before the remaining messages are handled.
    canvas.cards.clear();
    drainMessages();
}

