// The playlist's finer edits: the menu of an audio clip, drawing and
// trimming automation curves, the wheel, Knob Record and the sample rows of
// the list.

#include "GuiTestSupport.h"
#include "PomerillViewTestSupport.h"
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>

namespace
{
using brvl_pomerill::AutoClip;
using brvl_pomerill::Clip;
using brvl_pomerill::CurvePoint;
using brvl_pomerill::PomerillEditor;
using brvl_pomerill::viewtest::WorkspaceView;

// Drives the playlist grid, its pattern list and its Knob Record button by calls made straight on
// the components, then compares the song model, the scroll values, the menu items or the painted
// pixels with fixed expectations. The helpers flatten a popup menu into maps, load a silent sample
// and build a wheel movement. A test makes its own workspace view and edits through references
// into it, so its later steps build on the state its earlier ones left. Sample numbers start at 1
// and the vector behind them at 0, so sample 2 is samples[1].
struct MenuEntry
{
    juce::String text;
    bool enabled = false, ticked = false, hasSubMenu = false;
};

// Every item of the menu and its sub-menus by text, and the item of each id.
struct MenuContents
{
    explicit MenuContents (const juce::PopupMenu& menu)
    {
        // The iterator searches recursively, so items of nested menus land in the same two maps.
        // When a text or an id occurs twice, the assignment keeps the last one found.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSeparator)
                continue;
            const MenuEntry entry { item.text, item.isEnabled, item.isTicked, item.subMenu != nullptr };
            byText[item.text] = entry;
            // An item with id 0, such as one that merely opens a sub-menu, can be looked up by
            // text alone. Asking byId.at() for an id the menu lacks throws, which fails the test.
            if (item.itemID != 0)
                byId[item.itemID] = entry;
        }
    }
    std::map<juce::String, MenuEntry> byText;
    std::map<int, MenuEntry> byId;
};

// One second of silence as sample `name`; its number.
int addSecondOfAudio (brvl_pomerill::PomerillProcessor& p, const juce::String& name)
{
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 48000);
    // A new AudioBuffer does not zero its memory, so silence has to be written.
    audio->clear();
    return p.addSample (audio, 48000.0, name);
}

juce::MouseWheelDetails wheel (float dx, float dy)
{
    // The JUCE struct gives its fields no initial values, so all five are set here; a flag left
    // out would hold garbage and could change how the wheel is read.
    juce::MouseWheelDetails w;
    w.deltaX = dx;
    w.deltaY = dy;
    w.isReversed = false;
    w.isSmooth = false;
    w.isInertial = false;
    return w;
}
} // namespace

TEST (PomerillPlaylist, TheAudioClipMenuOffersWhatTheSamplesTempoAllows)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    ASSERT_EQ (addSecondOfAudio (v.processor, "a"), 1);
    ASSERT_EQ (addSecondOfAudio (v.processor, "b"), 2);

    const struct
    {
        // Halving and doubling are offered while the result stays within 20 to 800 BPM in these
        // rows: 40 halves to 20 and 400 doubles to 800, but 30 would give 15 and 400.5 would give
        // 801. The row with 127.26 shows the rounding to one decimal, and 0.0 stands for no tempo
        // found.
        double bpm;
        const char* tempoText;
        bool tempo, half, twice;
    } cases[] = {
        { 0.0, "Set the song's tempo to this", false, false, false },
        { 30.0, "Set the song's tempo to 30.0 BPM", true, false, true },
        { 40.0, "Set the song's tempo to 40.0 BPM", true, true, true },
        { 127.26, "Set the song's tempo to 127.3 BPM", true, true, true },
        { 400.0, "Set the song's tempo to 400.0 BPM", true, true, true },
        { 400.5, "Set the song's tempo to 400.5 BPM", true, true, false },
    };
    for (const auto& c : cases)
    {
        song.samples[1].bpm = c.bpm;
        // The menu takes its texts and enabled states from the sample when it is built, so a new
        // one is made after the tempo changes.
        const MenuContents menu (grid.makeAudioClipMenu (2));
        EXPECT_EQ (menu.byId.at (1).text, "Delete this clip");
        EXPECT_EQ (menu.byId.at (2).text, "Remove Sample 2 (all its clips)");
        EXPECT_EQ (menu.byId.at (10).text, c.tempoText) << c.bpm;
        EXPECT_EQ (menu.byId.at (10).enabled, c.tempo) << c.bpm;
        EXPECT_EQ (menu.byId.at (11).text, "Stretch to the song's tempo");
        EXPECT_EQ (menu.byId.at (11).enabled, c.tempo) << c.bpm;
        EXPECT_EQ (menu.byId.at (12).text, "Its tempo is half of that");
        EXPECT_EQ (menu.byId.at (12).enabled, c.half) << c.bpm;
        EXPECT_EQ (menu.byId.at (13).text, "Its tempo is double that");
        EXPECT_EQ (menu.byId.at (13).enabled, c.twice) << c.bpm;
    }

    // The insert it plays through: the Master at first, ticked; the decades
    // of "Any insert" hold every track.
    {
        // Insert items have the id 100 plus the track number: 100 is the Master, 107 is track 7
        // and 199 is track 99.
        const MenuContents menu (grid.makeAudioClipMenu (2));
        ASSERT_TRUE (menu.byText.count ("Plays through mixer insert 00"));
        EXPECT_TRUE (menu.byText.at ("Plays through mixer insert 00").hasSubMenu);
        EXPECT_TRUE (menu.byText.count ("Any insert"));
        for (const char* decade : { "01 - 09", "10 - 19", "90 - 99" })
            EXPECT_TRUE (menu.byText.count (decade)) << decade;
        EXPECT_EQ (menu.byId.at (100).text, "00  Master");
        EXPECT_TRUE (menu.byId.at (100).ticked);
        EXPECT_TRUE (menu.byId.count (199)) << "track 99 is in its decade";
        EXPECT_FALSE (menu.byId.at (107).ticked);
    }
    // The arguments are the clip's index, the sample's number and the chosen item id. An index of
    // -1 names no clip, which is enough here because the choice changes the sample and not a clip.
    grid.applyAudioClipChoice (-1, 2, 107);
    EXPECT_EQ (song.samples[1].insert, 7);
    EXPECT_TRUE (v.processor.tracks[7].exists()) << "the clip's track is made for its feed";
    {
        const MenuContents menu (grid.makeAudioClipMenu (2));
        EXPECT_TRUE (menu.byText.count ("Plays through mixer insert 07"));
        EXPECT_TRUE (menu.byId.at (107).ticked);
        EXPECT_FALSE (menu.byId.at (100).ticked);
    }

    // Results: the tempo request, halving and doubling, sync.
    song.samples[1].bpm = 90.0;
    // Choice 10 leaves its tempo in an atomic as a request; the test reads the request and not the
    // song's tempo.
    grid.applyAudioClipChoice (-1, 2, 10);
    EXPECT_DOUBLE_EQ (v.processor.requestedTempo.load(), 90.0);
    grid.applyAudioClipChoice (-1, 2, 13);
    EXPECT_DOUBLE_EQ (song.samples[1].bpm, 180.0);
    grid.applyAudioClipChoice (-1, 2, 12);
    // Halving twice from 180 gives 90 and then 45, so the choices work on the tempo as it stands
    // and not on the one first found.
    grid.applyAudioClipChoice (-1, 2, 12);
    EXPECT_DOUBLE_EQ (song.samples[1].bpm, 45.0);
    grid.applyAudioClipChoice (-1, 2, 11);
    EXPECT_TRUE (song.samples[1].synced);
    EXPECT_TRUE (MenuContents (grid.makeAudioClipMenu (2)).byId.at (11).ticked);

    // Deleting a clip only while that index still plays the menu's sample;
    // a dismissed menu does nothing.
    ASSERT_EQ (song.clips.size(), 2u);
    // Loading a sample also puts a clip of it into the song, so the two clips here came from the
    // two addSample calls, in that order.
    ASSERT_EQ (song.clips[0].sample, 1);
    // Three calls that must change nothing: clip 0 plays sample 1 while the menu was for sample 2,
    // index 5 is past the end of the clips, and item id 0 is what a popup menu returns when it is
    // dismissed.
    grid.applyAudioClipChoice (0, 2, 1);
    grid.applyAudioClipChoice (5, 2, 1);
    grid.applyAudioClipChoice (1, 2, 0);
    EXPECT_EQ (song.clips.size(), 2u) << "a stale index or no choice leaves the clips";
    // Index 1 does play sample 2, so this time the clip goes and the one of sample 1 remains.
    grid.applyAudioClipChoice (1, 2, 1);
    ASSERT_EQ (song.clips.size(), 1u);
    EXPECT_EQ (song.clips[0].sample, 1);

    // Removing sample 1 takes its clips and renumbers the rest.
    song.clips.push_back (song.clips[0]);
    // The copied clip now plays sample 2, so the removal below has one clip to delete and one to
    // renumber.
    song.clips.back().sample = 2;
    v.processor.selectedSample = 2;
    // Sample 2 becomes sample 1 once the first is erased. Its clip and the selection must both
    // follow from 2 to 1, or they would name a sample that no longer exists.
    grid.applyAudioClipChoice (0, 1, 2);
    ASSERT_EQ (song.samples.size(), 1u);
    EXPECT_EQ (song.samples[0].name, "b");
    ASSERT_EQ (song.clips.size(), 1u);
    EXPECT_EQ (song.clips[0].sample, 1);
    EXPECT_EQ (v.processor.selectedSample, 1);
    // Number 2 is now past the end of the samples: the choice is ignored and a menu for that
    // number comes out empty.
    grid.applyAudioClipChoice (0, 2, 1);
    EXPECT_EQ (song.clips.size(), 1u) << "a sample number gone meanwhile";
    EXPECT_EQ (grid.makeAudioClipMenu (2).getNumItems(), 0);
}

TEST (PomerillPlaylist, DrawingACurveReplacesWhatItCrossesAndKeepsBothEnds)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    AutoClip a;
    a.track = 2;
    a.start = 0.0;
    a.length = 16.0;
    a.points = { { 0.0f, 0.5f }, { 0.3f, 0.2f }, { 0.5f, 0.9f }, { 1.0f, 0.5f } };
    song.autos = { a };
    const auto box = grid.clipBounds (2, 0.0, 16.0);
    // The curve area is the clip's box without 1 pixel at either side, 15 at the top for the
    // header and 2 at the bottom.
    const float cx = box.getX() + 1.0f, cw = box.getWidth() - 2.0f;
    const float cy = box.getY() + 15.0f, ch = box.getHeight() - 17.0f;
    // Maps a curve position to a pixel. The y axis is flipped, since a value of 1 lies at the top
    // of the area and pixels count downwards.
    const auto at = [&] (float fx, float fy) { return juce::Point<float> (cx + fx * cw, cy + ch - fy * ch); };

    // Right to left, from the top to the bottom of the curve area.
    const auto from = at (0.6f, 1.0f), to = at (0.2f, 0.0f);
    grid.mouseDown (brvl_pomerill::viewtest::mouseAt (grid, from, from));
    EXPECT_EQ (grid.dragMode, 7) << "a press in the body below the header draws";
    // The one drag event jumps from 0.6 to 0.2. The old points between these two positions have to
    // go, or the curve would still bend at 0.3 and 0.5 inside the new stroke.
    grid.mouseDrag (brvl_pomerill::viewtest::mouseAt (grid, to, from));
    grid.mouseUp (brvl_pomerill::viewtest::mouseAt (grid, to, from));
    // The points at 0.3 and 0.5 are gone; the stroke's own two points stay.
    const auto& pts = song.autos[0].points;
    // What remains is the old end at 0, the stroke's points at 0.2 and 0.6, and the old end at 1.
    // They are sorted by x although the stroke ran from right to left.
    ASSERT_EQ (pts.size(), 4u);
    EXPECT_FLOAT_EQ (pts[0].x, 0.0f);
    EXPECT_FLOAT_EQ (pts[0].y, 0.5f);
    EXPECT_NEAR (pts[1].x, 0.2f, 1.0e-4f);
    EXPECT_NEAR (pts[1].y, 0.0f, 1.0e-4f);
    EXPECT_NEAR (pts[2].x, 0.6f, 1.0e-4f);
    EXPECT_NEAR (pts[2].y, 1.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (pts[3].x, 1.0f);
    EXPECT_FLOAT_EQ (pts[3].y, 0.5f);

    // A stroke in many small steps keeps a point at every step it made.
    song.autos[0].points.clear();
    const auto start = at (0.1f, 0.1f);
    grid.mouseDown (brvl_pomerill::viewtest::mouseAt (grid, start, start));
    // The press sets the point at 0.1 and the eight drag events those at 0.2 to 0.9. Consecutive
    // events must not erase the point made just before.
    for (int k = 2; k <= 9; ++k)
        grid.mouseDrag (brvl_pomerill::viewtest::mouseAt (grid, at (0.1f * (float) k, 0.1f * (float) k), start));
    grid.mouseUp (brvl_pomerill::viewtest::mouseAt (grid, at (0.9f, 0.9f), start));
    // The pts reference still holds after the clear, because the clip's vector is edited in place
    // and the list of automation clips is not rebuilt.
    ASSERT_EQ (pts.size(), 11u) << "nine stroke points and the two ends";
    for (size_t k = 1; k <= 9; ++k)
    {
        EXPECT_NEAR (pts[k].x, 0.1f * (float) k, 1.0e-3f);
        EXPECT_NEAR (pts[k].y, 0.1f * (float) k, 1.0e-3f);
    }

    // A click alone on a curve without points sets one and both ends.
    song.autos[0].points.clear();
    const auto mid = at (0.5f, 0.75f);
    brvl_pomerill::viewtest::press (grid, mid);
    grid.mouseUp (brvl_pomerill::viewtest::mouseAt (grid, mid, mid));
    ASSERT_EQ (pts.size(), 3u);
    // With no other point to go by, both ends take the height of the click, so the curve is flat
    // at 0.75.
    for (const auto& p : pts)
        EXPECT_NEAR (p.y, 0.75f, 1.0e-4f);
    EXPECT_FLOAT_EQ (pts.front().x, 0.0f);
    EXPECT_NEAR (pts[1].x, 0.5f, 1.0e-4f);
    EXPECT_FLOAT_EQ (pts.back().x, 1.0f);
}

TEST (PomerillPlaylist, TrimmingAnAutomationClipResamplesItsCurveInPlace)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    auto& song = v.processor.song;
    AutoClip a;
    a.track = 1;
    a.start = 4.0;
    a.length = 4.0;
    a.points = { { 0.0f, 0.0f }, { 1.0f, 1.0f } };
    // A separate copy of the untrimmed curve, against which the new points are measured.
    const auto before = a.points;
    const float y = grid.trackTop (1) + 20.0f;

    // Two points a beat, between 2 and 64; the curve keeps its place in time.
    const struct
    {
        // The count is two points a beat plus one: 8 beats give 17, and 56 beats would give 113
        // but stop at 64. Dragging to beat 4.2 would leave 0.2 beats, so the length stops at 1
        // beat and gives 3 points.
        double toBeat, length;
        size_t points;
    } cases[] = { { 12.0, 8.0, 17u }, { 60.0, 56.0, 64u }, { 4.2, 1.0, 3u } };
    for (const auto& c : cases)
    {
        song.autos = { a };
        const auto box = grid.clipBounds (1, a.start, a.length);
        // The press lies 2 pixels inside the right edge and the release is shifted by the same 2
        // pixels, so the edge itself lands on the wanted beat.
        brvl_pomerill::viewtest::drag (grid, { box.getRight() - 2.0f, y }, { grid.xOf (c.toBeat) - 2.0f, y });
        const auto& got = song.autos[0];
        EXPECT_DOUBLE_EQ (got.start, 4.0) << c.toBeat;
        EXPECT_DOUBLE_EQ (got.length, c.length) << c.toBeat;
        ASSERT_EQ (got.points.size(), c.points) << c.toBeat;
        for (size_t i = 0; i < got.points.size(); ++i)
        {
            const double f = (double) i / (double) (got.points.size() - 1);
            // Turns a position in the new clip into one in the old 4-beat clip. At length 8 the
            // point at 0.75 lies at beat 6, or 1.5 old lengths, and is held at the old end; at
            // length 1 the last point lies at 0.25 and so gets the value 0.25.
            const double u = juce::jlimit (0.0, 1.0, f * c.length / 4.0);
            EXPECT_FLOAT_EQ (got.points[i].x, (float) f);
            EXPECT_NEAR (got.points[i].y, brvl_pomerill::evaluateCurve (before, (float) u), 1.0e-6f) << c.toBeat << " " << i;
        }
    }
}

TEST (PomerillPlaylist, TheWheelZoomsScrollsAndStopsAtTheLastTrack)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    const auto e = brvl_pomerill::viewtest::mouseAt (grid, { 300.0f, 100.0f }, { 300.0f, 100.0f });
    const auto ctrl = brvl_pomerill::viewtest::mouseAt (grid, { 300.0f, 100.0f }, { 300.0f, 100.0f },
                                                        juce::ModifierKeys::ctrlModifier);
    const auto shift = brvl_pomerill::viewtest::mouseAt (grid, { 300.0f, 100.0f }, { 300.0f, 100.0f },
                                                         juce::ModifierKeys::shiftModifier);
    // Far more steps than the zoom range needs, so the limits of 80 and 3 pixels a beat are
    // reached whatever the starting zoom.
    for (int i = 0; i < 40; ++i)
        grid.mouseWheelMove (ctrl, wheel (0.0f, 1.0f));
    EXPECT_FLOAT_EQ (grid.pixelsPerBeat, 80.0f);
    for (int i = 0; i < 40; ++i)
        grid.mouseWheelMove (ctrl, wheel (0.0f, -1.0f));
    EXPECT_FLOAT_EQ (grid.pixelsPerBeat, 3.0f);
    EXPECT_FLOAT_EQ (grid.scrollY, 0.0f) << "zooming leaves the scroll";

    // The zoom left by the loop above counts: at 3 pixels a beat, half a unit of wheel gives 20
    // beats, or 60 pixels. The quarter unit sideways below adds 30 pixels, or 10 beats.
    grid.mouseWheelMove (shift, wheel (0.0f, -0.5f));
    EXPECT_DOUBLE_EQ (grid.scrollBeats, 20.0);
    grid.mouseWheelMove (e, wheel (-0.25f, 0.1f));
    EXPECT_DOUBLE_EQ (grid.scrollBeats, 30.0) << "a mostly sideways wheel scrolls the beats";
    // Five units back would go far before the song's start, so the scroll stops at beat 0.
    grid.mouseWheelMove (shift, wheel (0.0f, 5.0f));
    EXPECT_DOUBLE_EQ (grid.scrollBeats, 0.0);

    for (int i = 0; i < 100; ++i)
        grid.mouseWheelMove (e, wheel (0.0f, -1.0f));
    // 99 rows and the 22 pixels above the first one, less the visible height, is the furthest
    // scroll that still fills the grid.
    const float last = 99.0f * grid.trackHeight - (float) grid.getHeight() + 22.0f;
    EXPECT_FLOAT_EQ (grid.scrollY, last) << "track 99's bottom at the grid's bottom";
    EXPECT_NEAR (grid.trackTop (99) + grid.trackHeight, (float) grid.getHeight(), 1.0f);
    grid.mouseWheelMove (e, wheel (0.0f, 100.0f));
    EXPECT_FLOAT_EQ (grid.scrollY, 0.0f);
}

TEST (PomerillPlaylist, KnobRecordAddsAClipOfTheTouchedKnobAtThePlayingBar)
{
    WorkspaceView v;
    auto& p = v.processor;
    auto& playlist = *v.editor.playlist;
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));
    const int synth = p.slots[1].synth;

    // The handler is called directly, without a mouse event. No parameter has been set yet at this
    // point, so there is nothing to record.
    playlist.knobRecordButton.onClick();
    EXPECT_TRUE (p.song.autos.empty()) << "no knob was touched";
    playlist.refresh();
    EXPECT_EQ (playlist.knobRecordButton.getButtonText(), "Knob Record");

    // Setting the parameter is what makes the knob the last touched one; no mouse is involved.
    p.inner->setModuleParameter (synth, "volume", 0.25f);
    *v.editor.selectedPlaylistTrack = 5;
    p.playMode.store (2);
    // Bars are four beats long, so position 39.5 lies in the bar that began at 36.
    p.songPos.store (39.5);
    playlist.knobRecordButton.onClick();
    ASSERT_EQ (p.song.autos.size(), 1u);
    // This reference points into the vector of automation clips. The next clip added may move that
    // vector's storage, so the reference is not used after the second recording.
    const auto& clip = p.song.autos[0];
    EXPECT_EQ (clip.track, 5);
    EXPECT_DOUBLE_EQ (clip.start, 36.0) << "the bar that is playing";
    EXPECT_DOUBLE_EQ (clip.length, 16.0);
    EXPECT_EQ (clip.module, synth);
    ASSERT_EQ (clip.points.size(), 2u);
    EXPECT_NEAR (clip.points[0].y, 0.25f, 1.0e-6f) << "flat at the knob's present value";
    EXPECT_NEAR (clip.points[1].y, 0.25f, 1.0e-6f);
    playlist.refresh();
    EXPECT_EQ (playlist.knobRecordButton.getButtonText(), "Knob Record: " + p.lastTouched.label);
    EXPECT_TRUE (p.lastTouched.label.isNotEmpty());

    // Stopped, the clip starts at the song's start; a removed module adds none.
    p.playMode.store (0);
    p.inner->setModuleParameter (synth, "volume", 0.5f);
    playlist.knobRecordButton.onClick();
    ASSERT_EQ (p.song.autos.size(), 2u);
    // The song position still reads 39.5 here; while stopped it is ignored and the clip begins at
    // 0.
    EXPECT_DOUBLE_EQ (p.song.autos[1].start, 0.0);
    // The last touched knob still names the module of the cleared slot, and the click must notice
    // that the module is gone.
    p.clearSlot (1);
    playlist.knobRecordButton.onClick();
    EXPECT_EQ (p.song.autos.size(), 2u);
}

TEST (PomerillPlaylist, ASampleRowShowsItsTempoOnlyWhenOneWasFound)
{
    WorkspaceView v;
    auto& p = v.processor;
    ASSERT_EQ (addSecondOfAudio (p, "x"), 1);
    auto& list = v.editor.playlist->patternList;
    const auto rightOfRow = [&] (double bpm) {
        p.song.samples[0].bpm = bpm;
        juce::Image image (juce::Image::RGB, list.getWidth(), list.getHeight(), true);
        {
            // The inner block ends the Graphics before the pixels are read, so the drawing is
            // complete by then.
            juce::Graphics g (image);
            list.paint (g);
        }
        int lit = 0;
        // Counts bright pixels in the right part of the first 22-pixel row, where the tempo number
        // belongs. The sample's name further left is not looked at.
        for (int x = list.getWidth() - 34; x < list.getWidth() - 8; ++x)
            for (int y = 0; y < 22; ++y)
                lit += image.getPixelAt (x, y).getBrightness() > 0.6f ? 1 : 0;
        return lit;
    };
    EXPECT_EQ (rightOfRow (0.0), 0) << "no tempo, no number";
    EXPECT_GT (rightOfRow (128.0), 0);
}

TEST (PomerillPlaylist, AHeaderPicksTheTrackAndARightPressOnNothingDoesNothing)
{
    WorkspaceView v;
    auto& grid = v.editor.playlist->grid;
    brvl_pomerill::viewtest::press (grid, { 20.0f, grid.trackTop (4) + 10.0f });
    EXPECT_EQ (v.processor.selectedTrack, 4) << "where new material goes";
    EXPECT_TRUE (v.processor.song.clips.empty()) << "a header press places nothing";

    // A right press at an empty beat must neither start a drag nor change the track picked by the
    // header press above.
    brvl_pomerill::viewtest::press (grid, { grid.xOf (6.0), grid.trackTop (2) + 10.0f }, brvl_pomerill::viewtest::rightButton);
    EXPECT_TRUE (v.processor.song.clips.empty());
    EXPECT_EQ (grid.dragMode, 0);
    EXPECT_EQ (v.processor.selectedTrack, 4);

    // A press on the ruler's header corner does nothing either.
    brvl_pomerill::viewtest::press (grid, { 20.0f, 5.0f }, {}, 2);
    // The press was sent with a click count of two, so the corner must ignore double clicks as
    // well.
    EXPECT_FALSE (v.processor.song.hasLoop());
    EXPECT_EQ (grid.dragMode, 0);
}

// The pattern list scrolls by 120 pixels per unit of wheel and by a tenth of
// the drag's distance per drag event, never past the 99 pattern rows; a
// release picks the row under it at the scroll it has.
TEST (PomerillPlaylist, ThePatternListScrollsByWheelAndDragWithinItsRows)
{
    WorkspaceView v;
    auto& list = v.editor.playlist->patternList;
    // A fixed height of 400 makes the scroll limit predictable: 99 x 22 = 2178 pixels of rows,
    // less 400, is 1778.
    list.setSize (112, 400);
    for (int i = 0; i < 3; ++i)
    {
        auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 4800);
        audio->clear();
        ASSERT_EQ (v.processor.addSample (audio, 48000.0, "s" + juce::String (i)), i + 1);
    }
    v.processor.selectedSample = 0;
    const auto e = brvl_pomerill::viewtest::mouseAt (list, { 20.0f, 100.0f }, { 20.0f, 100.0f });
    list.mouseWheelMove (e, wheel (0.0f, -1.0f));
    EXPECT_FLOAT_EQ (list.scrollY, 120.0f);
    // Row (120 + 5) / 22 = 5: after three sample rows, pattern 3.
    const juce::Point<float> top (20.0f, 5.0f);
    list.mouseUp (brvl_pomerill::viewtest::mouseAt (list, top, top));
    EXPECT_EQ (v.processor.editPattern, 3);

    // Two units up from 120 would give -120, so the scroll stops at 0.
    list.mouseWheelMove (e, wheel (0.0f, 2.0f));
    EXPECT_FLOAT_EQ (list.scrollY, 0.0f);
    for (int i = 0; i < 30; ++i)
        list.mouseWheelMove (e, wheel (0.0f, -1.0f));
    EXPECT_FLOAT_EQ (list.scrollY, 2178.0f - 400.0f) << "99 rows of 22 pixels, the sample rows left out";

    list.mouseWheelMove (e, wheel (0.0f, 100.0f));
    const juce::Point<float> from (20.0f, 300.0f), to (20.0f, 250.0f);
    list.mouseDown (brvl_pomerill::viewtest::mouseAt (list, from, from));
    list.mouseDrag (brvl_pomerill::viewtest::mouseAt (list, to, from));
    // The same event is sent twice on purpose. The distance counts from the press and not from the
    // previous event, so both add a tenth of 50 pixels.
    list.mouseDrag (brvl_pomerill::viewtest::mouseAt (list, to, from));
    EXPECT_FLOAT_EQ (list.scrollY, 10.0f) << "two events 50 pixels up: 5 each";
    // Without the drag check, the row under the pointer would be (10 + 250) / 22 = 11, which is
    // pattern 9 after the three sample rows.
    list.mouseUp (brvl_pomerill::viewtest::mouseAt (list, to, from));
    EXPECT_EQ (v.processor.editPattern, 3) << "a release after a drag picks nothing";
}
