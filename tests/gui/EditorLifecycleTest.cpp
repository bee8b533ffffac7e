// The editor window's construction, destruction and what survives between
// windows: it must come and go while the processor keeps playing.

#include "GuiTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

using namespace brimvale::test;

// Exercises the editor window against a live processor: opening and closing it during playback,
// what a later window takes over, undo, the theme panel, stored key settings and the default card
// layout. Tests that need the processor prepared first build the rig with a second argument of
// false and call open() or createEditor() themselves; the others use the rig's own editor. Lasting
// state sits on the processor, so a test can open another window and compare. Work that the editor
// posts to the message queue shows up only after drainMessages(), which is why many checks follow
// that call.
TEST (EditorLifecycle, TheProcessorCreatesTheRealEditor)
{
    EditorRig rig (false, false);
    std::unique_ptr<juce::AudioProcessorEditor> editor (rig.p().createEditor());
    ASSERT_NE (dynamic_cast<BrimvaleZuzaderAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 700);
    EXPECT_TRUE (rig.p().hasEditor());
}

// A second thread renders blocks without pause while this thread opens, uses and destroys twelve
// editors. The two share only the processor and four atomics, and the totals are judged after the
// audio thread has been joined.
TEST (EditorLifecycle, EditorsComeAndGoWhileNotesSound)
{
    EditorRig rig (false, false);
    auto& p = rig.p();
    p.initialisePatch();
    ASSERT_FALSE (p.modules.empty());

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    std::atomic<float> loudest { 0.0f };

    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        bool first = true;
        while (! stop.load())
        {
            buffer.clear();
            midi.clear();
            // The chord is sent in the first block only and no note-off follows, so the notes stay
            // held for the whole run.
            if (first)
                for (int note : { 48, 55, 60, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);
            first = false;
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    const float v = buffer.getSample (ch, i);
                    if (! std::isfinite (v))
                        finite = false;
                    // Reading and then storing is enough for a running maximum here, because the
                    // audio thread is the only writer.
                    if (std::abs (v) > loudest.load())
                        loudest = std::abs (v);
                }
            // Counted once the block has been rendered and scanned, so the count covers finished
            // blocks only.
            ++blocks;
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        std::unique_ptr<BrimvaleZuzaderAudioProcessorEditor> editor (
            dynamic_cast<BrimvaleZuzaderAudioProcessorEditor*> (p.createEditor()));
        ASSERT_NE (editor, nullptr);
        // Every round gets its own width, from 900 up to 1340 pixels. Rounds 1, 4, 7 and 10 also
        // add a module, and rounds 2, 5, 8 and 11 undo, so the patch changes under the running
        // audio.
        editor->setSize (900 + 40 * round, 600);
        editor->historyStep();
        if (round % 3 == 1)
            editor->handleSidebarItem ("util.lfo", false);
        if (round % 3 == 2)
            editor->undoOrRedo (false);
        editor->setMpeEnabled (round % 2 == 0);
        (void) editor->createComponentSnapshot (editor->getLocalBounds());
        drainMessages();
        editor.reset();
        // Runs on this thread after the round's editor is gone, while the audio thread may be
        // inside processBlock.
        p.releaseRetiredGraphs();
    }
    // The audio thread has run through all of it, and past a block a round.
    const int target = std::max (blocks.load() + 4, 13);
    // An EXPECT, not an ASSERT: a timeout must still reach the stop and the join, since destroying
    // a joinable std::thread terminates the program.
    EXPECT_TRUE (waitUntil ([&] { return blocks.load() >= target; })) << "the audio thread stopped";
    stop = true;
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (loudest.load(), 0.01f) << "the held notes kept sounding";
    EXPECT_GT (blocks.load(), 12);
    p.mpeEnabled = false;
}

TEST (EditorLifecycle, ViewStateOutlivesTheWindow)
{
    EditorRig rig;
    // A pointer, because it is moved to the new window halfway through.
    auto* e = &rig.e();
    e->sidebarButton.triggerClick();
    e->keysButton.triggerClick();
    // triggerClick() only posts a message in JUCE, so the clicks take effect here.
    drainMessages();
    e->regionSelectButton.triggerClick();
    e->moveOnlyButton.triggerClick();
    drainMessages();
    e->keyboardHeightHandle.setHeight (300);
    e->sidebar.onWithMutationChanged (true);
    e->mutatorButton.triggerClick();
    drainMessages();
    // Shows that the Mutator really was open, otherwise finding it closed in the next window would
    // prove nothing.
    EXPECT_TRUE (e->mutatorPanel.isVisible());

    e = &rig.open();
    EXPECT_FALSE (e->sidebarVisible);
    EXPECT_FALSE (e->sidebarViewport.isVisible());
    EXPECT_FALSE (e->sidebarHeader.isVisible());
    EXPECT_FALSE (e->keysVisible);
    EXPECT_FALSE (e->keyboard->isVisible());
    EXPECT_EQ (rig.p().keyboardHeight, 300);
    EXPECT_TRUE (e->regionSelectButton.getToggleState());
    EXPECT_TRUE (e->canvas.isRegionSelect());
    EXPECT_TRUE (e->moveOnlyButton.getToggleState());
    EXPECT_TRUE (e->canvas.isMoveOnly());
    EXPECT_TRUE (e->sidebar.withMutation);
    // The Mutator, theme panel, render dialog and full view always start closed.
    EXPECT_FALSE (e->mutatorPanel.isVisible());
    EXPECT_FALSE (e->mutatorButton.getToggleState());
    EXPECT_EQ (e->themePanel, nullptr);
    EXPECT_EQ (e->renderPanel, nullptr);
    EXPECT_EQ (e->fullView, nullptr);
}

// Building the patch raises fitViewPending on the processor. The first editor takes the flag down
// as it opens and fits the view later through the message queue, so the second finds no request
// and keeps the default view.
TEST (EditorLifecycle, AGeneratedPatchIsFittedOnceByTheNextEditor)
{
    EditorRig rig (false, false);
    auto& p = rig.p();
    p.buildGeneratedPatch ([] (BrimvaleZuzaderAudioProcessor& q) {
        // Both cards lie beyond the right edge of a 1200 pixel wide window, so a fit has to pan.
        q.addModule ("osc.basic", 2000, 1500);
        q.addModule ("io.audioOut", 2600, 1500);
        return juce::String ("Far away");
    });
    ASSERT_TRUE (p.fitViewPending);

    auto& first = rig.open();
    EXPECT_FALSE (p.fitViewPending);
    EXPECT_FLOAT_EQ (first.canvas.zoom, 1.0f) << "the fit comes asynchronously";
    drainMessages();
    EXPECT_NE (first.canvas.panX, 0) << "the far cards were brought into view";

    auto& second = rig.open();
    // Gives a wrongly repeated fit the chance to run before the view is checked.
    drainMessages();
    EXPECT_FLOAT_EQ (second.canvas.zoom, 1.0f);
    EXPECT_EQ (second.canvas.panX, 0);
    EXPECT_EQ (second.canvas.panY, 0);
}

TEST (EditorLifecycle, AFreshEditorHasNothingToUndoRedoOrRender)
{
    EditorRig rig;
    EXPECT_FALSE (rig.e().undoButton.isEnabled());
    EXPECT_FALSE (rig.e().redoButton.isEnabled());
    EXPECT_FALSE (rig.e().renderButton.isEnabled());
    // In milliseconds; a stopped JUCE timer reports 0, so this also shows that the timer is
    // running.
    EXPECT_EQ (rig.e().historyTimer.getTimerInterval(), 250);
}

TEST (EditorLifecycle, EveryPatchReadResetsTheViewAndRebuildsTheCards)
{
    EditorRig rig;
    auto& e = rig.e();
    // The three history steps record 0, 2 and then 1 module, so a single undo must bring back 2.
    e.historyStep();
    rig.p().addModule ("osc.basic", 100, 100);
    rig.p().addModule ("util.lfo", 400, 100);
    e.historyStep();
    rig.p().removeModule (rig.p().modules.back()->id);
    e.historyStep();
    // The modules were changed directly on the processor, so the canvas is brought up to date by
    // hand. It then holds one card, and the two found at the end must come from the undo.
    e.canvas.rebuildCards();
    e.canvas.setZoom (0.5f, { 10.0f, 10.0f });
    ASSERT_FLOAT_EQ (e.canvas.zoom, 0.5f);

    e.undoOrRedo (false); // undo reads the previous snapshot
    drainMessages();
    EXPECT_FLOAT_EQ (e.canvas.zoom, 1.0f);
    EXPECT_EQ (e.canvas.panX, 0);
    ASSERT_EQ (rig.p().modules.size(), 2u);
    EXPECT_EQ (e.canvas.cards.size(), 2u);
}

TEST (EditorLifecycle, TheThemePanelOpensClosesAndClosesItselfLater)
{
    EditorRig rig;
    auto& e = rig.e();
    e.sidebarHeader.onLogoClicked();
    ASSERT_NE (e.themePanel, nullptr);
    EXPECT_TRUE (e.themePanel->isVisible());
    EXPECT_LE (e.themePanel->getWidth(), 740);
    e.sidebarHeader.onLogoClicked();
    EXPECT_EQ (e.themePanel, nullptr);

    e.toggleThemePanel();
    ASSERT_NE (e.themePanel, nullptr);
    // The panel calls this from inside its own click handling, so deleting it at once would
    // destroy an object still in use.
    e.themePanel->onClose();
    EXPECT_NE (e.themePanel, nullptr) << "deleted only after its own click has been handled";
    drainMessages();
    EXPECT_EQ (e.themePanel, nullptr);
}

TEST (EditorLifecycle, KeyZoomAndPinchAreReadOnceFromTheSettings)
{
    EditorRig rig (false, false);
    // Written before any editor exists, because the first one to open reads the settings.
    brimvale::writeSettingsValue ("keys.zoom", 1.5);
    brimvale::writeSettingsValue ("keys.pinch", "");
    rig.open();
    EXPECT_FLOAT_EQ (rig.p().keyboardZoom, 1.5f);
    EXPECT_EQ (rig.p().pinchZoomEnabled, 0);

    // Both settings now differ from what was read, so a second read would show up as a zoom of 2.
    brimvale::writeSettingsValue ("keys.zoom", 2.0);
    brimvale::removeSettingsValue ("keys.pinch");
    rig.open();
    EXPECT_FLOAT_EQ (rig.p().keyboardZoom, 1.5f) << "a second editor keeps what the processor holds";
    EXPECT_EQ (rig.p().pinchZoomEnabled, 0);
}

// The first screen a new user sees: the default patch's cards side by side,
// none over another, the instrument's three and the effect's two.
TEST (EditorLifecycle, TheDefaultPatchsCardsDoNotOverlap)
{
    for (bool effect : { false, true })
    {
        SCOPED_TRACE (effect ? "effect" : "instrument");
        EditorRig rig (effect);
        auto& e = rig.e();
        rig.p().initialisePatch();
        e.canvas.rebuildCards();
        drainMessages();
        ASSERT_EQ (e.canvas.cards.size(), effect ? 2u : 3u);
        std::vector<juce::Rectangle<int>> bounds;
        for (auto& m : rig.p().modules)
        {
            auto* card = e.canvas.findCard (m->id);
            ASSERT_NE (card, nullptr);
            // An empty rectangle never intersects another in JUCE, so cards without a size would
            // slip through the overlap check.
            ASSERT_GE (card->getWidth(), 250);
            bounds.push_back ({ m->x, m->y, card->getWidth(), card->getHeight() });
        }
        // Compares each pair once: three pairs for the instrument, one for the effect. Cards that
        // merely share an edge do not count as overlapping.
        for (size_t a = 0; a < bounds.size(); ++a)
            for (size_t b = a + 1; b < bounds.size(); ++b)
                EXPECT_FALSE (bounds[a].intersects (bounds[b])) << bounds[a].toString() << " and " << bounds[b].toString();
        // Where the row leaves room, a card stands at its own place: the first
        // at 60, the effect's output at 460.
        EXPECT_EQ (bounds[0].getPosition(), juce::Point<int> (60, 60));
        if (effect)
            EXPECT_EQ (bounds[1].getPosition(), juce::Point<int> (460, 60));
    }
}
