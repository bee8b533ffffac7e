// The piano roll's card panel: toolbar, grip and timer, driven by direct
// calls and one timer tick at a time.

#include "GuiTestSupport.h"
#include "modules/midi/PianoRollPanel.h"

using namespace brimvale::test;

namespace
{
// The fixture of most tests here: a processor with one piano roll module, and the panel that
// module makes for its card. The processor, the id, the module and the panel each need the one
// before, so the order of declaration matters. They are destroyed in reverse, which means the
// panel goes while its module still exists.
struct PanelRig
{
    BrimvaleZuzaderAudioProcessor processor;
    int id = processor.addModule ("util.pianoroll", 0, 0);
    PianoRollModule& roll = *dynamic_cast<PianoRollModule*> (processor.findModule (id)->module.get());
    std::unique_ptr<PianoRollPanel> panel;
    int cardRefreshes = 0;

    PanelRig()
    {
        // Ownership moves from the returned base pointer to the typed one: release() gives the
        // object up, and reset() takes it after the cast.
        panel.reset (dynamic_cast<PianoRollPanel*> (roll.createExtraContentComponent().release()));
        // Takes the place of a card's own refresh and counts the calls. The lambda holds this, so
        // a rig must stay where it was built. The setSize() below makes no such call: the grip
        // test still finds exactly 1 after its first resize.
        panel->refreshAllControls = [this] { ++cardRefreshes; };
        panel->setSize (roll.getExtraContentWidth(), roll.getExtraContentHeight());
    }

    // Runs the timer's work at once on the test's own thread, so a test decides exactly when the
    // panel and its module are brought into step.
    void tick() { panel->timerCallback(); }
};
} // namespace

TEST (PianoRollPanel, ToolbarWrapsAndTheGridSitsBelowIt)
{
    PanelRig rig;
    for (int width : { 1800, 520, 300 })
    {
        SCOPED_TRACE (width);
        rig.panel->setSize (width, 600);
        int lastTop = 0;
        // Every child but the grid and the grip counts as a toolbar control, so a new button is
        // checked without being listed. After the loop lastTop is the top of the lowest row.
        for (auto* c : rig.panel->getChildren())
            if (c != &rig.panel->grid && c != &rig.panel->grip)
            {
                lastTop = std::max (lastTop, c->getY());
                // Controls end 4 pixels before the right edge. The 84 takes over only for panels
                // narrower than 88, where even an 80 wide control at x 4 would not fit; the three
                // widths here all use width - 4.
                EXPECT_LE (c->getRight(), std::max (width - 4, 80 + 4)) << c->getName();
                EXPECT_EQ (c->getHeight(), 24);
            }
        // A control is 24 high, so lastTop + 28 leaves 4 pixels under the last row, and the grid
        // starts 3 further down. With a single row at 4 the toolbar is 32 high and the grid starts
        // at 35.
        EXPECT_EQ (rig.panel->grid.getY(), lastTop + 31);
        EXPECT_EQ (rig.panel->toolbarHeight, lastTop + 28);
        EXPECT_EQ (rig.panel->grid.getBottom(), 600);
        EXPECT_EQ (rig.panel->grip.getBounds(), juce::Rectangle<int> (width - 16, 600 - 16, 16, 16));
        // With rows 27 apart their tops are 4, 31, 58 and 85, so a top beyond 85 asks for at least
        // a fifth row.
        if (width == 300)
            EXPECT_GT (lastTop, 4 + 27 * 3);
        if (width == 1800)
        {
            EXPECT_EQ (lastTop, 4);
            EXPECT_EQ (rig.panel->status.getWidth(), 170);
        }
    }
}

TEST (PianoRollPanel, TheGripSizesTheCardWithinItsLimits)
{
    PanelRig rig;
    // The point is the size wanted for the panel, while the roll stores the card's width, 20 more
    // for its margins. 10 + 20 is raised to the least width of 380, and a height of 10 to 200.
    // Further down, 680 + 20 gives 700 and 450 is kept.
    rig.panel->resizeFromGrip ({ 10, 10 });
    EXPECT_EQ (rig.roll.getExtraContentWidth(), 380);
    EXPECT_EQ (rig.roll.getExtraContentHeight(), 200);
    EXPECT_EQ (rig.cardRefreshes, 1);
    // The limits have to be applied before the sizes are compared: (0, 0) differs from (10, 10),
    // but both end as 380 by 200.
    rig.panel->resizeFromGrip ({ 0, 0 }); // the same size again: nothing to do
    EXPECT_EQ (rig.cardRefreshes, 1);
    rig.panel->resizeFromGrip ({ 680, 450 });
    EXPECT_EQ (rig.roll.getExtraContentWidth(), 700);
    EXPECT_EQ (rig.roll.getExtraContentHeight(), 450);
    EXPECT_EQ (rig.cardRefreshes, 2);
}

TEST (PianoRollPanel, ClearRecordAndUndo)
{
    PanelRig rig;
    rig.panel->clearButton.onClick();
    EXPECT_FALSE (rig.roll.canUndo()); // nothing to clear, no step

    // Rec while stopped starts playback; a take goes in, one Undo removes it.
    rig.panel->recButton.onClick();
    EXPECT_TRUE (rig.roll.isRecording());
    EXPECT_TRUE (rig.roll.isPlaying());
    // From here the test plays the audio thread's part: beginBlock() first, then one
    // generateMidi() call for each sample.
    rig.roll.beginBlock();
    MidiNoteEvent out[160];
    for (int i = 0; i < 12000; ++i)
    {
        // The note lasts from sample 100 to 6100. 6000 samples at 48 kHz are 0.125 s, and at 120
        // bpm that is 0.25 beats, the length checked below. The uint8 cast picks the 0 to 127 form
        // of noteOn(), as a plain int would fit the float form equally well.
        if (i == 100)
            rig.roll.handleMidi (juce::MidiMessage::noteOn (1, 65, (juce::uint8) 90));
        if (i == 6100)
            rig.roll.handleMidi (juce::MidiMessage::noteOff (1, 65));
        rig.roll.generateMidi (48000.0, out, 160);
    }
    rig.tick(); // the timer takes recorded notes in while the take goes on
    ASSERT_EQ (rig.roll.notes.size(), 1u);
    EXPECT_EQ (rig.roll.notes[0].note, 65);
    EXPECT_DOUBLE_EQ (rig.roll.notes[0].length, 0.25);
    EXPECT_TRUE (rig.panel->recButton.getToggleState());
    rig.panel->recButton.onClick();
    EXPECT_FALSE (rig.roll.isRecording());
    EXPECT_TRUE (rig.panel->undoButton.isEnabled());
    // No tick runs between this click and the checks, so the click itself has to refresh the
    // button's enabled state.
    rig.panel->undoButton.onClick();
    EXPECT_TRUE (rig.roll.notes.empty());
    EXPECT_FALSE (rig.panel->undoButton.isEnabled());

    // One note with default values gives Clear something to remove, and so a step that undo() can
    // take back.
    rig.roll.setNotes ({ {} });
    rig.panel->clearButton.onClick();
    EXPECT_TRUE (rig.roll.notes.empty());
    EXPECT_TRUE (rig.roll.undo());
    EXPECT_EQ (rig.roll.notes.size(), 1u);
}

TEST (PianoRollPanel, StatusTransportAndValueBars)
{
    PanelRig rig;
    rig.tick();
    EXPECT_EQ (rig.panel->status.getText(), "1.1   120.0 bpm");
    EXPECT_EQ (rig.panel->playButton.getButtonText(), "Play");

    // sendNotificationSync runs the button's callback before setToggleState() returns, so the
    // module can be checked on the next line.
    rig.panel->hostButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (rig.roll.isHostSynced());
    rig.tick();
    EXPECT_TRUE (rig.panel->status.getText().endsWith (" (no host tempo)"));
    // Synced, but with no tempo from a host, the roll still depends on its own tempo, so the bar
    // stays usable. It is disabled further down, once a host tempo is valid.
    EXPECT_TRUE (rig.panel->tempoBar.isEnabled());

    rig.roll.transport.hostTempoValid = true;
    rig.roll.transport.hostBpm = 100.0;
    // The seek is a request that the block below picks up. The roll is stopped, so the playhead
    // stays at beat 5, which is one bar of four and one beat more: "2.2", as bars and beats both
    // count from 1.
    rig.roll.seekRequest.store (5.0);
    rig.roll.beginBlock();
    MidiNoteEvent out[160];
    rig.roll.generateMidi (48000.0, out, 160);
    rig.tick();
    EXPECT_EQ (rig.panel->status.getText(), "2.2   100.0 bpm (host)");
    EXPECT_FALSE (rig.panel->tempoBar.isEnabled());

    rig.panel->playButton.onClick();
    EXPECT_TRUE (rig.roll.isPlaying());
    EXPECT_EQ (rig.panel->playButton.getButtonText(), "Pause");
    rig.panel->loopButton.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (rig.roll.getKnobValue ("loop"), 1.0f);
    EXPECT_EQ (rig.panel->loopButton.getButtonText(), "Once");

    rig.panel->tempoBar.setValue (140.0, juce::sendNotificationSync);
    rig.panel->barsBar.setValue (9.0, juce::sendNotificationSync);
    rig.panel->swingBar.setValue (30.0, juce::sendNotificationSync);
    // The index counts from 0, and the "grid" parameter holds the same number: index 8 gives a
    // sixth of a beat, and the value 1 set below shows as "1/2".
    rig.panel->gridBox.setSelectedItemIndex (8, juce::sendNotificationSync);
    EXPECT_EQ (rig.roll.getKnobValue ("tempo"), 140.0f);
    EXPECT_EQ (rig.roll.loopBars(), 9);
    EXPECT_EQ (rig.roll.getKnobValue ("swing"), 30.0f);
    EXPECT_DOUBLE_EQ (rig.roll.getGridBeats(), 1.0 / 6.0);

    // And back from the module into the controls.
    rig.roll.setParameter ("bars", 3.0f);
    rig.roll.setParameter ("grid", 1.0f);
    rig.tick();
    EXPECT_EQ (rig.panel->barsBar.getValue(), 3.0);
    EXPECT_EQ (rig.panel->gridBox.getText(), "1/2");

    // Rewind uses the same request as the seek above. No block runs after the click, so the
    // request is still there to be read.
    rig.panel->rewindButton.onClick();
    EXPECT_DOUBLE_EQ (rig.roll.seekRequest.load(), 0.0);
}

TEST (PianoRollPanel, SelectedNotesSetTheVelocityBarAndTheBarSetsThem)
{
    PanelRig rig;
    rig.roll.setNotes ({ { 0.0, 1.0, 60, 0.5f }, { 1.0, 1.0, 62, 0.9f } });
    // Remembered to show that merely displaying a note's velocity is no edit.
    const int edits = rig.roll.editCounter.load();
    rig.panel->grid.setFocusedIndex (0, true);
    EXPECT_EQ (rig.panel->velocityBar.getValue(), 64.0); // 63.5 rounds away from zero
    EXPECT_EQ (rig.roll.getKnobValue ("newVel"), 64.0f);
    // The bar's rounded 64 must not flow back into the note: 64 / 127 is about 0.504, and
    // selecting a note would then change it.
    EXPECT_EQ (rig.roll.notes[0].velocity, 0.5f);
    EXPECT_EQ (rig.roll.editCounter.load(), edits);

    rig.panel->allButton.onClick();
    EXPECT_EQ (rig.panel->grid.focused, 0);
    // 127 / 127 is 1.0, written to both selected notes and not just to the focused one.
    rig.panel->velocityBar.setValue (127.0, juce::sendNotificationSync);
    EXPECT_EQ (rig.roll.notes[0].velocity, 1.0f);
    EXPECT_EQ (rig.roll.notes[1].velocity, 1.0f);
    EXPECT_FALSE (rig.roll.canUndo()); // velocity changes push no step
    EXPECT_EQ (rig.panel->grid.selection.size(), 2u);

    // A note that leaves the roll leaves the selection at the next tick, and
    // a focus past the end of the list goes.
    rig.panel->grid.setFocusedIndex (1, false);
    // The selection follows the note itself, which survives the move from index 1 to index 0. The
    // focus is an index, and 1 is now past the end of a list of one, so it becomes -1, no focus.
    rig.roll.setNotes ({ rig.roll.notes[1] });
    rig.tick();
    EXPECT_EQ (rig.panel->grid.selection.size(), 1u);
    EXPECT_EQ (rig.panel->grid.focused, -1);
}

TEST (PianoRollPanel, PlayAllStartsAndStopsEveryRollOfThePatch)
{
    PanelRig rig;
    const int other = rig.processor.addModule ("util.pianoroll", 0, 300);
    auto& second = *dynamic_cast<PianoRollModule*> (rig.processor.findModule (other)->module.get());
    rig.processor.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    rig.processor.processBlock (buffer, midi);

    rig.tick();
    EXPECT_EQ (rig.panel->playAllButton.getButtonText(), "Play All");
    EXPECT_TRUE (rig.panel->playAllButton.isEnabled());
    rig.panel->playAllButton.onClick();
    // The rolls are checked after a block, which leaves the processor free to do the starting in
    // its audio callback. The button's text is checked only after the next tick.
    rig.processor.processBlock (buffer, midi);
    EXPECT_TRUE (rig.roll.isPlaying());
    EXPECT_TRUE (second.isPlaying());
    rig.tick();
    EXPECT_EQ (rig.panel->playAllButton.getButtonText(), "Stop All");

    rig.panel->playAllButton.onClick();
    rig.processor.processBlock (buffer, midi);
    EXPECT_FALSE (rig.roll.isPlaying());
    EXPECT_FALSE (second.isPlaying());
    // Stop All also rewinds. A mere pause would leave the playhead past zero, as a block of 64
    // samples at 120 bpm is about 0.0027 beats.
    EXPECT_DOUBLE_EQ (second.playheadBeats.load(), 0.0);
    rig.tick();
    EXPECT_EQ (rig.panel->playAllButton.getButtonText(), "Play All");

    // A roll outside a patch has no callback: the button is off.
    auto loose = createModule (getModuleRegistry(), "util.pianoroll");
    auto panel = loose->createExtraContentComponent();
    // Casting to a reference throws on a wrong type, so no separate null check is needed here.
    EXPECT_FALSE (dynamic_cast<PianoRollPanel&> (*panel).playAllButton.isEnabled());
}

// With Follow on and the roll playing, a tick scrolls the view only when the
// playhead has left its window (before the left edge, or past 0.9 of the
// visible beats), and then puts the playhead 0.05 of the window in.
TEST (PianoRollPanel, FollowScrollsOnlyWhenThePlayheadLeavesTheWindow)
{
    PanelRig rig;
    // At four beats to the bar 64 bars are 256 beats, so the playheads and scroll positions of 30
    // and 40 below lie well inside the loop.
    rig.roll.setParameter ("bars", 64.0f);
    auto& grid = rig.panel->grid;
    // The strip of keys at the left shows no beats, so it is taken off before pixels are turned
    // into beats.
    const double visible = (grid.getWidth() - PianoRollGrid::keyWidth) / grid.pixelsPerBeat;
    ASSERT_GT (visible, 4.0);
    struct Step
    {
        const char* what;
        bool follow, playing, gesture;
        double playhead, scrollBefore, scrollAfter; // scrollAfter < 0: unchanged
    };
    // The expected values follow the window's real size. If 10 beats were visible, the third case
    // would put the playhead at 9.2, just past 9.0, and the view would scroll to 9.2 - 0.5 = 8.7.
    const Step steps[] = {
        { "past the window", true, true, false, 40.0, 0.0, 40.0 - 0.05 * visible },
        { "inside the window", true, true, false, 0.5 * visible, 0.0, -1.0 },
        { "just past 0.9 of it", true, true, false, 0.92 * visible, 0.0, 0.92 * visible - 0.05 * visible },
        { "left of the window", true, true, false, 30.0, 40.0, 30.0 - 0.05 * visible },
        { "Follow off", false, true, false, 40.0, 0.0, -1.0 },
        { "stopped", true, false, false, 40.0, 0.0, -1.0 },
        { "during a gesture", true, true, true, 40.0, 0.0, -1.0 },
    };
    // All the state is set anew before each tick, because the grid and the roll carry over from
    // one case to the next. The playhead is stored directly, as no audio block runs here.
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        grid.follow = s.follow;
        rig.roll.setPlaying (s.playing);
        grid.mode = s.gesture ? PianoRollGrid::DragMode::pan : PianoRollGrid::DragMode::idle;
        grid.scrollBeat = s.scrollBefore;
        rig.roll.playheadBeats.store (s.playhead);
        rig.tick();
        EXPECT_NEAR (grid.scrollBeat, s.scrollAfter < 0.0 ? s.scrollBefore : s.scrollAfter, 1.0e-9);
    }
    grid.mode = PianoRollGrid::DragMode::idle;
}

TEST (PianoRollPanel, TheCardShowsThePanelAtTheRollsSize)
{
    EditorRig rig;
    const int id = rig.p().addModule ("util.pianoroll", 40, 40);
    rig.p().setModuleParameter (id, "viewW", 700.0f);
    drainMessages();
    rig.open();
    drainMessages();
    PianoRollPanel* found = nullptr;
    // A std::function, because a lambda held by auto could not call itself by name. It walks the
    // editor's whole component tree.
    std::function<void (juce::Component&)> search = [&] (juce::Component& c) {
        if (auto* p = dynamic_cast<PianoRollPanel*> (&c))
            found = p;
        for (auto* child : c.getChildren())
            search (*child);
    };
    search (rig.e());
    ASSERT_NE (found, nullptr);
    // "viewW" is the card's width; the content sits inside its margins.
    EXPECT_EQ (found->getWidth() + 20, 700);
    EXPECT_EQ (found->getHeight(), 290);
}

// Once its module is gone every button of the panel does nothing, the view
// buttons included: the grid keeps its zoom, rows, selection mode and follow.
TEST (PianoRollPanel, WithItsModuleGoneNoButtonMovesTheView)
{
    // Here the test owns the module, with no processor involved, so it can destroy the module and
    // keep the panel.
    auto owned = createModule (getModuleRegistry(), "util.pianoroll");
    std::unique_ptr<PianoRollPanel> panel (
        dynamic_cast<PianoRollPanel*> (owned->createExtraContentComponent().release()));
    ASSERT_NE (panel, nullptr);
    panel->setSize (700, 400);
    owned.reset();

    auto& grid = panel->grid;
    const auto view = [&grid] {
        return std::make_tuple (grid.pixelsPerBeat, grid.rowHeight, grid.scrollBeat, grid.topRow, grid.follow,
                                grid.selectMode);
    };
    const auto before = view();
    for (auto* button : { &panel->fitButton, &panel->zoomOutButton, &panel->zoomInButton, &panel->rowsDownButton,
                          &panel->rowsUpButton, &panel->followButton, &panel->selectButton, &panel->allButton,
                          &panel->clearButton, &panel->undoButton, &panel->playButton, &panel->rewindButton,
                          &panel->playAllButton, &panel->recButton, &panel->hostButton, &panel->loopButton })
    {
        // The toggle is flipped silently first, so that a handler copying the button's state into
        // the grid would have a changed value to write and be caught by the comparison.
        button->setToggleState (! button->getToggleState(), juce::dontSendNotification);
        // Calling an empty std::function throws, so a button without a handler is reported by its
        // text instead.
        ASSERT_TRUE (button->onClick) << button->getButtonText();
        button->onClick();
        EXPECT_EQ (view(), before) << button->getButtonText();
    }
    panel->timerCallback();
    EXPECT_EQ (view(), before);
}
