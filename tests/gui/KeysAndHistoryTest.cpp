// Shortcuts, undo and redo, the history step and the keyboard switches kept in
// the settings file. The history timer is never waited on: its step is called.

#include "GuiTestSupport.h"

using namespace brimvale::test;

namespace
{
// Two recorded steps, so that both undo and redo can be seen.
void makeTwoSteps (EditorRig& rig)
{
    // Leaves two entries on the undo stack and none on the redo stack. The first call stores a
    // baseline, and the two later calls each find one added module to record.
    rig.e().historyStep(); // the first step only takes the starting point
    rig.p().addModule ("osc.basic", 100, 100);
    rig.e().historyStep();
    rig.p().addModule ("util.lfo", 300, 100);
    rig.e().historyStep();
}

// The outcome a table row expects. It picks the checks in the switch and also decides whether the
// row needs a display and a desktop window.
enum class Action
{
    none,
    undo,
    redo,
    fullScreen
};

struct ShortcutCase
{
    const char* name;
    juce::KeyPress key;
    bool standalone;
    // The value handleShortcut must return: true when the editor took the key, false when it left
    // it alone.
    bool consumed;
    Action action;
};

const auto ctrl = juce::ModifierKeys::ctrlModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
const auto alt = juce::ModifierKeys::altModifier;
} // namespace

TEST (Shortcuts, KeysMapToTheirActions)
{
    // Every row passes 0 as the text character, so the result has to come from the key code and
    // the modifiers. Both letter cases appear because a key press may carry either code.
    const ShortcutCase cases[] = {
        { "Ctrl+Z undoes", juce::KeyPress ('z', ctrl, 0), false, true, Action::undo },
        { "Ctrl+Z with a capital code undoes", juce::KeyPress ('Z', ctrl, 0), false, true, Action::undo },
        { "Ctrl+Alt+Z undoes", juce::KeyPress ('z', ctrl | alt, 0), false, true, Action::undo },
        { "Ctrl+Shift+Z redoes", juce::KeyPress ('Z', ctrl | shift, 0), false, true, Action::redo },
        { "Ctrl+Y redoes", juce::KeyPress ('y', ctrl, 0), false, true, Action::redo },
        { "Ctrl+Shift+Y redoes", juce::KeyPress ('Y', ctrl | shift, 0), false, true, Action::redo },
        { "Z alone is not ours", juce::KeyPress ('z', 0, 0), false, false, Action::none },
        { "Shift+Z is not ours", juce::KeyPress ('Z', shift, 0), false, false, Action::none },
        { "Ctrl+X is not ours", juce::KeyPress ('x', ctrl, 0), false, false, Action::none },
        { "Ctrl+F1 has no character", juce::KeyPress (juce::KeyPress::F1Key, ctrl, 0), false, false, Action::none },
        { "F11 in a plug-in does nothing", juce::KeyPress (juce::KeyPress::F11Key, 0, 0), false, false, Action::none },
        { "Ctrl+F11 in a plug-in does nothing", juce::KeyPress (juce::KeyPress::F11Key, ctrl, 0), false, false,
          Action::none },
        { "F11 in the standalone program", juce::KeyPress (juce::KeyPress::F11Key, 0, 0), true, true,
          Action::fullScreen },
        { "Shift+Alt+F11 in the standalone program", juce::KeyPress (juce::KeyPress::F11Key, shift | alt, 0), true,
          true, Action::fullScreen },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.action == Action::fullScreen && ! haveDisplay())
            continue;

        // A fresh rig per row keeps one key's effect on the stacks out of the next row's counts.
        EditorRig rig (false, true, c.standalone);
        auto& e = rig.e();

        makeTwoSteps (rig);
        e.undoOrRedo (false); // one step each way
        // With one entry on both stacks, undo and redo each have something to move, and a key that
        // should do nothing would be caught in either direction.
        const size_t undoBefore = rig.p().undoStack.size(), redoBefore = rig.p().redoStack.size();
        // These must hold before the switch below: the counts are unsigned, so undoBefore - 1
        // would wrap to a huge number if the stack were empty.
        ASSERT_EQ (undoBefore, 1u);
        ASSERT_EQ (redoBefore, 1u);

        if (c.action == Action::fullScreen)
            e.addToDesktop (0);
        EXPECT_EQ (e.handleShortcut (c.key), c.consumed);

        switch (c.action)
        {
            case Action::undo:
                // An undo moves one entry across, from 1 and 1 to 0 and 2. A redo gives 2 and 0.
                EXPECT_EQ (rig.p().undoStack.size(), undoBefore - 1);
                EXPECT_EQ (rig.p().redoStack.size(), redoBefore + 1);
                break;
            case Action::redo:
                EXPECT_EQ (rig.p().undoStack.size(), undoBefore + 1);
                EXPECT_EQ (rig.p().redoStack.size(), redoBefore - 1);
                break;
            case Action::none:
                EXPECT_EQ (rig.p().undoStack.size(), undoBefore);
                EXPECT_EQ (rig.p().redoStack.size(), redoBefore);
                break;
            case Action::fullScreen:
                // The button's text stands for the window's state here. The same key pressed a
                // second time must switch back, which shows that it toggles.
                EXPECT_EQ (e.fullScreenButton.getButtonText(), "Window");
                e.handleShortcut (c.key);
                EXPECT_EQ (e.fullScreenButton.getButtonText(), "Full Screen");
                e.removeFromDesktop();
                break;
        }
    }
}

TEST (Shortcuts, FullScreenIsAButtonOfTheStandaloneProgramOnly)
{
    {
        EditorRig plugin;
        EXPECT_FALSE (plugin.e().fullScreenButton.isShowing());
        // isShowing() is also false for a component whose editor has no window, so the missing
        // parent is the stronger proof that the button was not added.
        EXPECT_EQ (plugin.e().fullScreenButton.getParentComponent(), nullptr);
        EXPECT_EQ (plugin.e().getToolbarButtons().size(), 14u);
    }
    EditorRig standalone (false, true, true);
    const auto buttons = standalone.e().getToolbarButtons();
    // Stops the test on a wrong count, before front() is read. The one button more than the
    // plug-in's 14 is the full screen button.
    ASSERT_EQ (buttons.size(), 15u);
    EXPECT_EQ (buttons.front(), &standalone.e().fullScreenButton) << "the leftmost button";
    EXPECT_EQ (standalone.e().fullScreenButton.getX(), 5);
}

//==============================================================================
TEST (History, AStepIsRecordedOnlyWhenThePatchChanged)
{
    EditorRig rig;
    auto& e = rig.e();
    e.historyStep();
    EXPECT_TRUE (rig.p().undoStack.empty());

    // Two edits between steps make one undo step.
    rig.p().addModule ("osc.basic", 100, 100);
    rig.p().addModule ("util.lfo", 200, 100);
    e.historyStep();
    EXPECT_EQ (rig.p().undoStack.size(), 1u);
    EXPECT_TRUE (e.undoButton.isEnabled());
    EXPECT_FALSE (e.redoButton.isEnabled());

    // Steps without an edit in between must add nothing, however often the timer fires.
    e.historyStep();
    e.historyStep();
    EXPECT_EQ (rig.p().undoStack.size(), 1u);
}

TEST (History, NothingIsRecordedWhileAMouseButtonIsDown)
{
    EditorRig rig;
    auto& e = rig.e();
    e.historyStep();
    // currentModifiers is static and shared by the whole process, so it is put back at the end.
    // The checks in between are EXPECT, not ASSERT, so a failing one still reaches the restoring
    // line.
    const auto saved = juce::ModifierKeys::currentModifiers;

    rig.p().addModule ("osc.basic", 100, 100);
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    e.historyStep();
    e.historyStep();
    EXPECT_TRUE (rig.p().undoStack.empty()) << "a drag is one step once it ends";

    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    e.historyStep();
    EXPECT_EQ (rig.p().undoStack.size(), 1u);
    juce::ModifierKeys::currentModifiers = saved;
}

TEST (History, UndoRecordsAPendingChangeFirst)
{
    EditorRig rig;
    auto& e = rig.e();
    e.historyStep();
    const auto empty = rig.signature();
    rig.p().addModule ("osc.basic", 100, 100);
    e.historyStep();
    const auto withOne = rig.signature();

    rig.p().addModule ("util.lfo", 200, 100); // not yet recorded
    // The stacks go from 1 and 0 to 2 and 0 as the pending module is recorded, then to 1 and 1 as
    // it is undone. Without the recording, this call would go back to the empty patch.
    e.undoOrRedo (false);
    EXPECT_EQ (rig.signature(), withOne) << "the pending change became a step and was undone";
    EXPECT_TRUE (e.redoButton.isEnabled());
    EXPECT_EQ (e.canvas.cards.size(), 1u);

    e.undoOrRedo (false);
    EXPECT_EQ (rig.signature(), empty);
    EXPECT_FALSE (e.undoButton.isEnabled());

    // Nothing pending and nothing to undo: nothing changes.
    e.undoOrRedo (false);
    EXPECT_EQ (rig.signature(), empty);
    EXPECT_FALSE (e.undoButton.isEnabled());
    // An undo with nothing left to undo must not clear the redo list, which still holds two
    // entries.
    EXPECT_TRUE (e.redoButton.isEnabled());

    e.undoOrRedo (true);
    EXPECT_EQ (rig.signature(), withOne);
}

TEST (History, TheRedoListNeverHoldsMoreThan32)
{
    EditorRig rig;
    auto& e = rig.e();
    e.historyStep();
    // Each pass adds a module, so there are 40 changes to record and the limit of 32 is passed by
    // 8.
    for (int i = 0; i < 40; ++i)
    {
        rig.p().addModule ("util.lfo", 40 * i, 40);
        e.historyStep();
    }
    EXPECT_EQ (rig.p().undoStack.size(), 32u);
    // The first 32 calls empty the undo stack; the last 8 find nothing to undo and must do no
    // harm.
    for (int i = 0; i < 40; ++i)
        e.undoOrRedo (false);
    EXPECT_LE (rig.p().redoStack.size(), 32u);
    EXPECT_FALSE (e.undoButton.isEnabled());
}

TEST (History, TheStepRefreshesTheModulationTableAndTheRenderButton)
{
    EditorRig rig;
    auto& e = rig.e();
    auto& p = rig.p();
    const int lfo = p.addModule ("util.lfo", 100, 100);
    const int osc = p.addModule ("osc.basic", 400, 100);
    ASSERT_TRUE (p.addParamCable (lfo, "modOut", osc, "volume", 0.4f));
    e.historyStep();
    // Guards the front() calls below. The cable's depth of 0.4 appears on the slider as 40, in
    // percent.
    ASSERT_EQ (e.modulationTable.getRows().size(), 1u);
    EXPECT_EQ (e.modulationTable.getRows().front()->depthSlider.getValue(), 40.0);

    // A depth changed behind the table's back shows at the next step.
    p.setParamCableDepth (0, -0.375f);
    e.historyStep();
    EXPECT_EQ (e.modulationTable.getRows().front()->depthSlider.getValue(), -38.0) << "halves away from zero";

    // A piano roll with notes counts only while its MIDI goes somewhere.
    const int roll = addPianoRoll (p, 120.0f, 2.0f);
    e.historyStep();
    EXPECT_FALSE (e.renderButton.isEnabled());
    ASSERT_TRUE (p.addCable (roll, "midiOut", osc, "addMidiIn"));
    e.historyStep();
    EXPECT_TRUE (e.renderButton.isEnabled());
}

//==============================================================================
TEST (KeyboardSettings, SwitchesLeaveNoKeyAtTheirDefaults)
{
    EditorRig rig;
    auto& e = rig.e();
    // Looks for the key itself, since the read functions return their fallback when it is missing
    // and so cannot tell a stored default from no entry.
    const auto stored = [] (const char* key) { return brimvale::openSettings()->containsKey (key); };

    e.setMpeEnabled (true);
    EXPECT_TRUE (rig.p().mpeEnabled.load());
    EXPECT_TRUE (brimvale::readSettingsBool ("mpe.enabled", false));
    e.setMpeEnabled (false);
    EXPECT_FALSE (rig.p().mpeEnabled.load());
    EXPECT_FALSE (stored ("mpe.enabled"));

    ASSERT_EQ (rig.p().pinchZoomEnabled, 1);
    e.togglePinchZoom();
    EXPECT_EQ (rig.p().pinchZoomEnabled, 0);
    // The fallback is the opposite of the expected value, so false can only come from the file.
    EXPECT_FALSE (brimvale::readSettingsBool ("keys.pinch", true));
    e.togglePinchZoom();
    EXPECT_EQ (rig.p().pinchZoomEnabled, 1);
    EXPECT_FALSE (stored ("keys.pinch"));

    rig.p().keyboardZoom = 1.02f;
    e.storeKeyZoom();
    EXPECT_NEAR (brimvale::readSettingsDouble ("keys.zoom", 1.0), 1.02, 1.0e-6);
    // A zoom this close to 1 counts as the default, so the key stored for 1.02 is removed again.
    rig.p().keyboardZoom = 1.005f;
    e.storeKeyZoom();
    EXPECT_FALSE (stored ("keys.zoom"));
}

TEST (KeyboardSettings, SwitchingMpeEndsTheSoundingExpressiveNotes)
{
    BRIMVALE_NEEDS_DISPLAY ("keys are hit-tested on the screen");
    EditorRig rig;
    auto& e = rig.e();
    auto& keys = *e.keyboard;
    std::vector<juce::MidiMessage> sent;
    keys.midiSink = [&sent] (const juce::MidiMessage& m) { sent.push_back (m); };
    keys.setBounds (0, 0, 800, 100);
    e.setVisible (true);
    e.addToDesktop (0);

    // MPE has to be on before the key is pressed, so that the note starts as an expressive one.
    e.setMpeEnabled (true);
    const juce::Point<float> at (200.0f, 80.0f);
    keys.mouseDown (mouseEvent (keys, at, at));
    ASSERT_EQ (keys.getNotes().size(), 1u);
    // Drops what the key press sent, so that the count below covers only the messages caused by
    // switching MPE off.
    sent.clear();

    e.setMpeEnabled (false);
    EXPECT_TRUE (keys.getNotes().empty());
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_TRUE (sent.front().isNoteOff());
    // In MPE's lower zone channel 1 is the master and notes start at channel 2. The note-off must
    // use the note's own channel or the note would hang.
    EXPECT_EQ (sent.front().getChannel(), 2);
    e.removeFromDesktop();
}
