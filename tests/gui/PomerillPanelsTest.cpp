// The song workspace's mixer insert and send panel, the channel rack's rows,
// and the playlist's Load Sample and Save Region.

#include "GuiTestSupport.h"
#include "PomerillTestRig.h"
#include "PomerillViewTestSupport.h"

using namespace brvl_pomerill;
using namespace brimvale::test;
using namespace brvl_pomerill::viewtest;

namespace
{
// Compared as a whole string with the message the editor sends, so a change of wording there has
// to be made here as well.
const juce::String refusedTarget ("That track is already one of this insert's sends, or it leads back here.");

// A view whose messages are collected instead of shown.
struct TellingView : WorkspaceView
{
    TellingView()
    {
        // The lambda keeps `this`, so a TellingView has to stay at the address where it was built
        // for as long as its editor can send messages.
        editor.onMessage = [this] (const juce::String& text) { told.add (text); };
    }
    // Messages in the order they were sent. The tests check the count before they read an entry,
    // which also shows that no extra message came in between.
    juce::StringArray told;
};

// The send panel at its full height showing `track`, whose send `send` goes to `target`.
PomerillEditor::Mixer::Slots& panelWithSend (WorkspaceView& v, int track, int send, int target)
{
    // The returned panel belongs to the view's editor, so `v` must outlive the reference. The
    // target is checked with EXPECT_TRUE because an ASSERT needs a function that returns void.
    auto& slots = v.editor.mixer->slots;
    // 748 is the height at which there is nothing left to scroll: the scrolling test below gets
    // 248 px of scroll at 500.
    slots.setSize (250, 748);
    EXPECT_TRUE (v.processor.setSendTarget (track, send, target));
    *v.editor.selectedMixerTrack = track;
    return slots;
}

// The y of a point 14 px into send row `s`, with rows 32 px apart: send 0 gives 352 and send 1
// gives 384.
float sendRowY (int s) { return 338.0f + 32.0f * (float) s + 14.0f; }

// Returns null when no item has the id, so callers assert on the pointer before they read it. The
// pointer leads into the menu itself and is good only while that menu lives unchanged. With `deep`
// the search also enters submenus.
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id, bool deep)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, deep); it.next();)
        if (it.getItem().itemID == id)
            return &it.getItem();
    return nullptr;
}

// Looks at one level only, so a nested menu takes one call per level, as with "Any track" and then
// "01 - 09". The menu found stays owned by its parent item.
const juce::PopupMenu* findSubMenu (const juce::PopupMenu& menu, const juce::String& name)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().subMenu != nullptr && it.getItem().text == name)
            return it.getItem().subMenu.get();
    return nullptr;
}

struct TempFolder
{
    // TemporaryFile picks an unused name but creates nothing, so the constructor makes a folder at
    // that path.
    juce::TemporaryFile folder;
    TempFolder() { folder.getFile().createDirectory(); }
    // This runs before the member's own destructor, which could not remove a folder that still has
    // files in it.
    ~TempFolder() { folder.getFile().deleteRecursively(); }
    // Builds a path without touching the disk, which is why a name that was never written can
    // serve as a missing file.
    juce::File operator/ (const char* name) const { return folder.getFile().getChildFile (name); }
};

// Writes a 16-bit WAV with the same sine at half of full scale in each channel. A failed assertion
// in here leaves this helper but not the test that called it.
void writeWav (const juce::File& file, double rate, int frames, int channels)
{
    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, 0.5f * std::sin ((float) i * 0.05f));
    juce::WavAudioFormat wav;
    // The writer takes over the raw stream, hence the release(). It is destroyed when the function
    // returns, which completes and closes the file before the caller reads it.
    std::unique_ptr<juce::AudioFormatWriter> w (
        wav.createWriterFor (file.createOutputStream().release(), rate, (unsigned int) channels, 16, {}, 0));
    ASSERT_NE (w, nullptr);
    w->writeFromAudioSampleBuffer (b, 0, frames);
}
} // namespace

//==============================================================================
TEST (PomerillMixerPanel, SendTargetsKeepOutLoopsAndDuplicatesAndTellTheRefusal)
{
    TellingView v;
    auto& p = v.processor;
    auto& slots = panelWithSend (v, 4, 0, 6);

    // Track 4 already sends to 6 through send 0. While send 0 is the one being edited, its own
    // target 6 is no duplicate and is allowed; with -1 no send is exempt and 6 is refused. Target
    // 4 is the track itself, 0 is the Master and -1 is none.
    const struct
    {
        int editing, target;
        bool allowed;
    } cases[] = {
        { -1, -1, true }, { -1, 0, true }, { -1, 4, false }, { -1, 6, false }, { 0, 6, true }, { -1, 7, true }
    };
    for (const auto& c : cases)
    {
        slots.editingSend = c.editing;
        EXPECT_EQ (slots.isSendTargetAllowed (c.target), c.allowed) << c.editing << " -> " << c.target;
    }

    // Track 6 back to 4 would close a loop: refused and told; "None" always goes.
    *v.editor.selectedMixerTrack = 6;
    // Read beforehand, so the check proves that the refusal changed nothing without assuming what
    // an unused send holds.
    const int before = p.tracks[6].sends[0].target;
    EXPECT_FALSE (slots.chooseSendTarget (0, 4));
    EXPECT_EQ (p.tracks[6].sends[0].target, before);
    ASSERT_EQ (v.told.size(), 1);
    EXPECT_EQ (v.told[0], refusedTarget);
    EXPECT_TRUE (slots.chooseSendTarget (0, -1));
    EXPECT_TRUE (slots.chooseSendTarget (1, 0));
    EXPECT_EQ (v.told.size(), 1);

    // Track 4's menu: 6 (holding a synth) listed and enabled, 4 itself only
    // under "Any track" and disabled there; 6 is disabled from track 6's view of 4.
    ASSERT_TRUE (p.loadSynth (6, "osc.basic"));
    // Track 4 gets a synth too, so that track 6's menu lists it at the top level further down.
    // Track 4's own menu must still leave it out there.
    ASSERT_TRUE (p.loadSynth (4, "osc.basic"));
    *v.editor.selectedMixerTrack = 4;
    // Item ids are the track number plus 10: 16 is track 6, 14 is track 4, 10 is the Master and 9
    // is none (-1).
    auto menu = slots.sendTargetMenu();
    ASSERT_NE (findItem (menu, 16, false), nullptr);
    EXPECT_TRUE (findItem (menu, 16, false)->isEnabled);
    EXPECT_EQ (findItem (menu, 14, false), nullptr);
    EXPECT_EQ (findItem (menu, 9, false)->text, "None");
    EXPECT_EQ (findItem (menu, 10, false)->text, "00  Master");
    const auto* any = findSubMenu (menu, "Any track");
    ASSERT_NE (any, nullptr);
    const auto* first = findSubMenu (*any, "01 - 09");
    ASSERT_NE (first, nullptr);
    EXPECT_FALSE (findItem (*first, 14, false)->isEnabled);
    EXPECT_NE (findSubMenu (*any, "90 - 99"), nullptr);
    *v.editor.selectedMixerTrack = 6;
    const auto fromSix = slots.sendTargetMenu();
    ASSERT_NE (findItem (fromSix, 14, false), nullptr);
    EXPECT_FALSE (findItem (fromSix, 14, false)->isEnabled) << "4 leads back to 6";
}

TEST (PomerillMixerPanel, ADraggedTargetBoxPreviewsOneTrackPerSevenPixels)
{
    WorkspaceView v;
    auto& p = v.processor;
    ASSERT_TRUE (p.setSendTarget (8, 0, 4)); // so 4 -> 8 would be a loop
    auto& slots = panelWithSend (v, 4, 1, 5);

    const juce::Point<float> box (30.0f, sendRowY (1));
    slots.mouseDown (mouseAt (slots, box, box));
    // 21 px up at 7 px a track is three steps, so the preview goes from 5 to 8. The last argument
    // is where the press began.
    slots.mouseDrag (mouseAt (slots, box.translated (0.0f, -21.0f), box));
    EXPECT_EQ (slots.previewTarget, 8);
    EXPECT_FALSE (slots.isSendTargetAllowed (8)) << "shown dimmed";
    {
        // No pixel is compared here. The point is that paint runs through while the preview holds
        // a refused target.
        juce::Image image (juce::Image::ARGB, 250, 748, true);
        juce::Graphics g (image);
        slots.paint (g);
    }
    slots.mouseUp (mouseAt (slots, box.translated (0.0f, -21.0f), box));
    EXPECT_EQ (p.tracks[4].sends[1].target, 5) << "a loop is not applied";
    // -2 means no preview is under way; it has to differ from -1, which is a real choice, none.
    EXPECT_EQ (slots.previewTarget, -2);

    // 14 px up is two steps, 5 to 7. The next drag starts from that 7, and 200 px down is some 28
    // steps, far below 0, so it stops at -1.
    drag (slots, box, box.translated (0.0f, -14.0f));
    EXPECT_EQ (p.tracks[4].sends[1].target, 7);
    drag (slots, box, box.translated (0.0f, 200.0f));
    EXPECT_EQ (p.tracks[4].sends[1].target, -1) << "down past 0 gives none";
}

TEST (PomerillMixerPanel, LevelsClearsAndScrolling)
{
    TellingView v;
    auto& p = v.processor;
    auto& slots = panelWithSend (v, 2, 0, 3);

    // usable = 250 - 74 - 4 = 172 px from x 64.
    const struct
    {
        float x, level;
    } levels[] = { { 64.0f, 0.0f }, { 64.0f + 86.0f, 0.5f }, { 400.0f, 1.0f }, { 0.0f, 0.0f } };
    for (const auto& c : levels)
    {
        slots.setSendLevelFromX (0, c.x);
        EXPECT_FLOAT_EQ (p.tracks[2].sends[0].level, c.level) << c.x;
    }
    const juce::Point<float> bar (150.0f, sendRowY (0)), box (30.0f, sendRowY (0));
    // The last case above left the level at 0, so the reset to 1 shows.
    slots.mouseDoubleClick (mouseAt (slots, bar, bar, {}, 2));
    EXPECT_FLOAT_EQ (p.tracks[2].sends[0].level, 1.0f);
    // Back to 0 first, or a double click on the box that wrongly set 1 would go unnoticed.
    slots.setSendLevelFromX (0, 64.0f);
    slots.mouseDoubleClick (mouseAt (slots, box, box, {}, 2));
    EXPECT_FLOAT_EQ (p.tracks[2].sends[0].level, 0.0f) << "the box ignores double clicks";

    // A right click on the box clears the send and lets its target go.
    ASSERT_TRUE (p.tracks[3].exists());
    slots.mouseDown (mouseAt (slots, box, box, rightButton));
    slots.mouseUp (mouseAt (slots, box, box, rightButton));
    EXPECT_EQ (p.tracks[2].sends[0].target, -1);
    EXPECT_FALSE (p.tracks[3].exists()) << "nothing else used track 3";
    EXPECT_TRUE (v.told.isEmpty());

    // The Master has no send rows to hit.
    *v.editor.selectedMixerTrack = 0;
    EXPECT_EQ (slots.hitSend (box).first, -1);
    *v.editor.selectedMixerTrack = 2;
    // The pair is the send's index and whether the point is on its target box rather than its
    // level bar. The row can still be hit although its send was just cleared.
    EXPECT_EQ (slots.hitSend (box), std::make_pair (0, true));
    EXPECT_EQ (slots.hitSend (bar), std::make_pair (0, false));

    slots.setSize (250, 500);
    EXPECT_FLOAT_EQ (slots.maxScroll(), 248.0f);
    juce::MouseWheelDetails w {};
    // Half a wheel unit scrolls 110 px. Two turns reach 220, and the third would reach 330 but
    // stops at the limit, 748 - 500 = 248.
    w.deltaY = -0.5f;
    slots.mouseWheelMove (mouseAt (slots, {}, {}), w);
    EXPECT_FLOAT_EQ (slots.scrollY, 110.0f);
    slots.mouseWheelMove (mouseAt (slots, {}, {}), w);
    EXPECT_FLOAT_EQ (slots.scrollY, 220.0f);
    slots.mouseWheelMove (mouseAt (slots, {}, {}), w);
    EXPECT_FLOAT_EQ (slots.scrollY, 248.0f);
    slots.setSize (250, 748);
    EXPECT_FLOAT_EQ (slots.scrollY, 0.0f) << "a taller panel brings the scroll back";
}

// The panel is moss (0xff59867f): its header, and darker by 0.14 its empty
// insert rows.
TEST (PomerillMixerPanel, PaintsInMoss)
{
    WorkspaceView v;
    auto& slots = v.editor.mixer->slots;
    slots.setSize (250, 748);
    *v.editor.selectedMixerTrack = 2;
    juce::Image image (juce::Image::ARGB, 250, 748, true);
    {
        juce::Graphics g (image);
        slots.paint (g);
    }
    const auto moss = juce::Colour (0xff59867f);
    EXPECT_EQ (image.getPixelAt (246, 28).getARGB(), moss.getARGB()) << "below the header text";
    // The expected row is drawn with the same paint function, so its shading need not be written
    // out here as a fixed colour.
    juce::Image expected (juce::Image::ARGB, 250, 748, true);
    {
        juce::Graphics g (expected);
        pomerillui::paintSunken (g, { 6.0f, 30.0f, 250.0f - 18.0f, 25.0f }, 3.0f, moss.darker (0.14f), 0.6f);
    }
    EXPECT_EQ (image.getPixelAt (10, 42).getARGB(), expected.getPixelAt (10, 42).getARGB()) << "an empty insert row";
}

TEST (PomerillMixerPanel, ALoadedInsertOpensItsCard)
{
    WorkspaceView v;
    auto& p = v.processor;
    auto& slots = v.editor.mixer->slots;
    slots.setSize (250, 748);
    const auto choices = PomerillProcessor::listInsertChoices();
    ASSERT_FALSE (choices.empty());
    // Takes whichever insert is listed first, so the test does not depend on a particular id.
    ASSERT_TRUE (p.setInsert (3, 1, choices.front().id));
    *v.editor.selectedMixerTrack = 3;
    // Insert rows start at y 30 and are 28 px apart, so y 70 is 12 px into the second row, which
    // is insert 1.
    const juce::Point<float> row (60.0f, 30.0f + 28.0f + 12.0f);
    slots.mouseDown (mouseAt (slots, row, row));
    slots.mouseUp (mouseAt (slots, row, row));
    ASSERT_EQ (v.editor.slotCards.size(), 1u);
    EXPECT_EQ (v.editor.slotCards.front()->getModuleId(), p.tracks[3].fx[1]);
}

//==============================================================================
TEST (PomerillRack, TheNumberPicksThePatternsSynthAndTheNameOpensItsCard)
{
    WorkspaceView v;
    auto& p = v.processor;
    auto& rack = *v.editor.rack;
    rack.setSize (400, 300);
    auto& rows = rack.rows;
    // 99 slots of 32 px each.
    EXPECT_EQ (rows.getHeight(), 3168);
    EXPECT_EQ (rows.getWidth(), 400 - 12 - 10);
    v.editor.selectPattern (3);

    // The slot is y / 32 rounded down, plus 1, held to 1..99. y 144 gives 4 + 1 = 5, 5000 would
    // give 157 and becomes 99, and 31 and 32 fall either side of a row's edge.
    const struct
    {
        float y;
        int slot;
    } picks[] = { { 32.0f * 4 + 16.0f, 5 }, { 5000.0f, 99 }, { -3.0f, 1 }, { 31.0f, 1 }, { 32.0f, 2 } };
    for (const auto& c : picks)
    {
        const juce::Point<float> at (30.0f, c.y);
        rows.mouseUp (mouseAt (rows, at, at));
        EXPECT_EQ (p.song.patterns[3].slot, c.slot) << c.y;
        // The slot played from the keys has to follow the pattern's slot on each pick.
        EXPECT_EQ (p.keysSlot.load(), c.slot) << c.y;
    }
    // The press is on slot 7 and the release 40 px lower on slot 8. The pattern must keep 2 from
    // the last pick, so neither row may count.
    const juce::Point<float> from (30.0f, 32.0f * 6 + 16.0f);
    rows.mouseUp (mouseAt (rows, from.translated (0.0f, 40.0f), from));
    EXPECT_EQ (p.song.patterns[3].slot, 2) << "a click that ends a drag does nothing";

    ASSERT_TRUE (p.loadSynth (5, "osc.basic"));
    const juce::Point<float> name (200.0f, 32.0f * 4 + 16.0f);
    rows.mouseUp (mouseAt (rows, name, name));
    ASSERT_EQ (v.editor.slotCards.size(), 1u);
    EXPECT_EQ (v.editor.slotCards.front()->getModuleId(), p.slots[5].synth);

    // 300 px of the 3168 are enough: they show slots 1 to 9 whole, and the checks below use 2, 5
    // and 7.
    juce::Image image (juce::Image::ARGB, rows.getWidth(), 300, true);
    juce::Graphics g (image);
    rows.paint (g);
    const auto lamp = [&] (int slot) { return image.getPixelAt (12, 32 * (slot - 1) + 16); };
    EXPECT_EQ (lamp (2).getARGB(), pomerillui::colours::accentColour.getARGB()) << "the edited pattern's slot is lit";
    // Slot 5 holds a synth but is not the edited pattern's slot, so its lamp has the other colour.
    EXPECT_EQ (lamp (5).getARGB(), 0xff0e6d69u);

    // The number box is pine (0xff3b5f55) a fifth of the way to sage
    // (0xff628f88); an empty slot's name is sage a quarter of the way to
    // mist (0xff8ab2b2). Each is compared where no text lies over it.
    const auto painted = [] (juce::Rectangle<float> r, juce::Colour base, bool raised, float depth, juce::Point<int> at) {
        juce::Image expected (juce::Image::ARGB, 400, 300, true);
        juce::Graphics eg (expected);
        if (raised)
            pomerillui::paintRaised (eg, r, 3.0f, base, depth);
        else
            pomerillui::paintSunken (eg, r, 3.0f, base, depth);
        return expected.getPixelAt (at.x, at.y);
    };
    const auto pine = juce::Colour (0xff3b5f55), sage = juce::Colour (0xff628f88), mist = juce::Colour (0xff8ab2b2);
    const int row = 32 * 6; // slot 7, empty
    // Both points are 2 or 3 px inside the left edge of their box, at mid height, clear of the
    // text and of the border.
    const juce::Point<int> numberAt (24, row + 16), nameAt (65, row + 16);
    EXPECT_EQ (image.getPixelAt (numberAt.x, numberAt.y).getARGB(),
               painted ({ 22.0f, (float) row + 4.0f, 34.0f, 24.0f }, pine.interpolatedWith (sage, 0.2f), true, 1.0f, numberAt).getARGB());
    EXPECT_EQ (image.getPixelAt (nameAt.x, nameAt.y).getARGB(),
               painted ({ 62.0f, (float) row + 3.0f, (float) rows.getWidth() - 72.0f, 26.0f }, sage.interpolatedWith (mist, 0.25f),
                        false, 0.6f, nameAt).getARGB());
}

//==============================================================================
TEST (PomerillPlaylistFiles, SampleNamesComeFromTheFileName)
{
    // The expected names fit two cuts: the extension goes first, then everything from the next dot
    // that is not the leading character. "drums.loop.wav" becomes "drums.loop" and then "drums",
    // while ".hidden.wav" becomes ".hidden" and keeps its dot.
    const struct
    {
        const char *file, *name;
    } cases[] = {
        { "drums.loop.wav", "drums" }, { ".hidden.wav", ".hidden" }, { "kick", "kick" }, { "bass.wav", "bass" },
        { ".wav", "" }, { "..wav", "." }
    };
    for (const auto& c : cases)
        EXPECT_EQ (PomerillEditor::Playlist::sampleNameOf (juce::File ("/tmp").getChildFile (c.file)), c.name)
            << c.file;
}

TEST (PomerillPlaylistFiles, LoadingTellsWhatCouldNotBeRead)
{
    TellingView v;
    auto& p = v.processor;
    auto& playlist = *v.editor.playlist;
    playlist.setSize (1000, 440);
    EXPECT_EQ (playlist.loadSampleButton.getBounds(), juce::Rectangle<int> (92, 36, 96, 26));
    EXPECT_EQ (playlist.saveRegionButton.getBounds(), juce::Rectangle<int> (192, 36, 96, 26));
    EXPECT_EQ (playlist.knobRecordButton.getBounds(), juce::Rectangle<int> (296, 36, 1000 - 374, 26));
    TempFolder dir;

    // 0 means nothing was loaded; a successful load returns the sample's number, counted from 1.
    EXPECT_EQ (playlist.loadSampleFrom (dir.folder.getFile()), 0);
    EXPECT_EQ (playlist.loadSampleFrom (dir / "missing.wav"), 0);
    EXPECT_TRUE (v.told.isEmpty()) << "a folder or a missing file says nothing";

    (dir / "noise.wav").replaceWithText ("not audio at all");
    // The name ends in .wav, so it is the content that has to be refused, and this time with a
    // message.
    EXPECT_EQ (playlist.loadSampleFrom (dir / "noise.wav"), 0);
    ASSERT_EQ (v.told.size(), 1);
    EXPECT_EQ (v.told[0], "That file could not be read as audio.");

    writeWav (dir / "drums.loop.wav", 8000.0, 4000, 2);
    EXPECT_EQ (playlist.loadSampleFrom (dir / "drums.loop.wav"), 1);
    ASSERT_EQ (p.song.samples.size(), 1u);
    EXPECT_EQ (p.song.samples[0].name, "drums");

    auto tiny = std::make_shared<juce::AudioBuffer<float>> (1, 64);
    tiny->clear();
    // The buffer is shared, so filling the list costs little memory. The assertion also ends the
    // loop: if addSample refused early, the size would never reach 99.
    while (p.song.samples.size() < 99)
        ASSERT_GT (p.addSample (tiny, 8000.0, "s"), 0);
    // This same file loaded a moment ago, so the refusal comes from the full list, though the
    // message is the same one.
    EXPECT_EQ (playlist.loadSampleFrom (dir / "drums.loop.wav"), 0) << "a hundredth sample";
    ASSERT_EQ (v.told.size(), 2);
    EXPECT_EQ (v.told[1], "That file could not be read as audio.");
    EXPECT_EQ (p.song.samples.size(), 99u);
}

TEST (PomerillPlaylistFiles, ATwentyMinuteFileLoadsItsFirstTenMinutes)
{
    WorkspaceView v;
    TempFolder dir;
    // A low rate keeps twenty minutes down to 1,200,000 frames.
    const double rate = 1000.0;
    writeWav (dir / "long.wav", rate, (int) (20 * 60 * rate), 1);
    ASSERT_EQ (v.editor.playlist->loadSampleFrom (dir / "long.wav"), 1);
    const auto& s = v.processor.song.samples.front();
    // Measured in seconds, so the check holds at whatever rate the sample is stored.
    EXPECT_DOUBLE_EQ (s.audio->getNumSamples() / s.sampleRate, 600.0);
}

TEST (PomerillPlaylistFiles, ASavedRegionReadsBackAs24BitStereo)
{
    TellingView v;
    auto& p = v.processor;
    auto& playlist = *v.editor.playlist;

    playlist.saveRegion();
    ASSERT_EQ (v.told.size(), 1);
    EXPECT_EQ (v.told[0], "There is nothing on the playlist to save yet.");
    EXPECT_TRUE (playlist.chooser == nullptr) << "no chooser for an empty song";

    ASSERT_TRUE (giveOneA4Song (p));
    double rate = 0.0;
    // The call also sets `rate`, which then has to go with the buffer into saveRegionTo.
    const auto region = p.renderRegion (rate);
    ASSERT_GT (region.getNumSamples(), 0);
    TempFolder dir;
    const auto file = dir / "region.flac";
    EXPECT_EQ (playlist.saveRegionTo (juce::URL (file), region, rate), "");

    juce::FlacAudioFormat flac;
    // The reader takes over the raw stream; `true` has it deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (flac.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_DOUBLE_EQ (reader->sampleRate, rate);
    // An assertion, because the buffer and the loops below take their length from the region.
    ASSERT_EQ (reader->lengthInSamples, region.getNumSamples());
    juce::AudioBuffer<float> back (2, region.getNumSamples());
    reader->read (&back, 0, back.getNumSamples(), 0, true, true);
    float worst = 0.0f, loudest = 0.0f;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < back.getNumSamples(); ++i)
        {
            // The region is limited to -1..1 before comparing, since the file cannot hold anything
            // louder.
            worst = juce::jmax (worst,
                                std::abs (back.getSample (c, i) - juce::jlimit (-1.0f, 1.0f, region.getSample (c, i))));
            loudest = juce::jmax (loudest, std::abs (back.getSample (c, i)));
        }
    // One 24-bit step is about 1.2e-7, so this allows roughly eight. Rounding to 16 bits would be
    // off by up to about 1.5e-5 and fail.
    EXPECT_LT (worst, 1.0e-6f);
    // Without this, a silent region saved as a silent file would pass the comparison.
    EXPECT_GT (loudest, 0.01f) << "the A4 is in the file";

    // An empty buffer gives the reason as the return value and also tells it behind a prefix. The
    // count going from 1 to 2 shows that the successful save above said nothing.
    EXPECT_EQ (playlist.saveRegionTo (juce::URL (file), juce::AudioBuffer<float>(), rate), "it could not be encoded");
    EXPECT_EQ (v.told.size(), 2);
    EXPECT_EQ (v.told[1], "Could not save the region: it could not be encoded.");

    // A song far longer than a region may be renders nothing: that is told
    // as too long, not as an empty playlist, and no chooser opens.
    p.song.clips.push_back (patternClip (0.0, 1.0e6));
    // The clip was pushed straight into the song, so the change is published by hand before
    // saving.
    p.publishSong();
    playlist.saveRegion();
    ASSERT_EQ (v.told.size(), 3);
    EXPECT_EQ (v.told[2], "Could not save the region: it is too long to render.");
    EXPECT_TRUE (playlist.chooser == nullptr);
}
