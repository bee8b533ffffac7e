// Pinecrest's editor: the grid and header layout, the combo boxes against
// their choices, the engine switch and panel, the matrix screen's editing
// and status line, the file actions' reports, and the card's full-size view.

#include "GuiTestSupport.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"
#include "hosted/pinecrest/interface/PinecrestCommands.h"
#include "hosted/pinecrest/interface/PinecrestEditor.h"

#include <set>

using namespace brimvale::test;
using namespace brvl_pinecrest;

namespace
{
// Sets a parameter in its own units, such as an amount of 37.5 or a choice's index, by converting
// to the 0 to 1 range the host uses. Going through setValueNotifyingHost() means listeners hear it
// as they would hear automation. The ASSERT leaves only this helper on an unknown id; the calling
// test goes on.
void setPlain (PinecrestAudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.state.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

// Reads the value in the same units setPlain() takes, a choice as its index. The id must exist,
// since the state returns a null pointer for an unknown one.
float plain (PinecrestAudioProcessor& p, const juce::String& id) { return p.state.getRawParameterValue (id)->load(); }

juce::Point<float> centreOf (const juce::Rectangle<int>& r) { return r.getCentre().toFloat(); }

// An event at p for a press that began at down. A drag keeps down fixed and moves p, which is how
// the matrix learns the distance; a plain click passes the same point twice.
juce::MouseEvent at (juce::Component& c, juce::Point<float> p, juce::Point<float> down,
                     juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
{
    return mouseEvent (c, p, down, mods);
}

// A file name in the temp folder, deleted with the object. Nothing exists there until a test
// writes it. The suffix stays .pcpreset even where the import test writes .fxp bytes, so that
// import has to go by content and not by name.
struct TempFile
{
    juce::TemporaryFile temp { ".pcpreset" };
    juce::File file() const { return temp.getFile(); }
};
} // namespace

TEST (PinecrestEditor, GridHeaderAndRightAreaSitWhereTheyBelong)
{
    PinecrestAudioProcessor p;
    // Set before the editor is built, because the editor opens on the engine the parameter names
    // at that moment.
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);
    // Every rectangle below is in pixels of this one size, so a different size ends the test here
    // instead of failing line after line.
    ASSERT_EQ (e.getWidth(), 1140);
    ASSERT_EQ (e.getHeight(), 586);
    // Cells are 95 by 92 and start under a header of 34, so the second row starts at 34 + 92 =
    // 126.
    EXPECT_EQ (e.cellBounds (0, 1), juce::Rectangle<int> (0, 126, 95, 92));
    EXPECT_EQ (e.findKnob (ids::f_cut)->getBounds(), juce::Rectangle<int> (402, 34, 95, 92));
    // A box is centred in its cell with 4 pixels at either side: 95 - 8 = 87 wide, and (92 - 22) /
    // 2 = 35 below the cell's top, so 126 + 35 = 161.
    EXPECT_EQ (e.findBox (ids::f_type)->getBounds(), juce::Rectangle<int> (406, 161, 87, 22));
    EXPECT_EQ (e.findBox (ids::voice_mode)->getBounds(), juce::Rectangle<int> (4, 437, 87, 22));
    // This box sits only 16 below its cell's top, not 35, which leaves room under it for the slot
    // at 169. That slot spans two cells: 2 * 95 - 8 = 182.
    EXPECT_EQ (e.findBox (ids::o1_wave_b)->getBounds(), juce::Rectangle<int> (4, 142, 87, 22));
    EXPECT_EQ (e.slots[1]->getBounds(), juce::Rectangle<int> (4, 169, 182, 16));
    EXPECT_EQ (e.matrix.getBounds(), juce::Rectangle<int> (812, 40, 320, 368));
    // The frames are 100 wide with 6 between them, hence the step of 106; the third runs from 1027
    // to 1127. The controls inside move by the same step, the mode box 41 and the rate knob 5 from
    // their frame's left edge.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (e.lfoFrames[(size_t) i], juce::Rectangle<int> (815 + 106 * i, 416, 100, 164)) << i;
        EXPECT_EQ (e.lfos[(size_t) i].mode.getBounds(), juce::Rectangle<int> (856 + 106 * i, 421, 54, 20)) << i;
        EXPECT_EQ (e.lfos[(size_t) i].wave.getY(), 446);
        EXPECT_EQ (e.lfos[(size_t) i].sync.getY(), 472);
        EXPECT_EQ (e.lfos[(size_t) i].rate.getBounds(), juce::Rectangle<int> (820 + 106 * i, 498, 45, 59));
    }
    EXPECT_EQ (e.saveButton.getBounds(), juce::Rectangle<int> (1022, 7, 52, 20));
    EXPECT_EQ (e.kindBox.getBounds(), juce::Rectangle<int> (725, 7, 132, 20));
    ASSERT_NE (e.engineSwitch, nullptr);
    EXPECT_EQ (e.engineSwitch->getBounds(), juce::Rectangle<int> (122, 7, 156, 20));
    // The totals notice a control added or lost that none of the rectangles above names.
    EXPECT_EQ (e.knobs.size(), 36u);
    EXPECT_EQ (e.boxes.size(), 12u);
}

TEST (PinecrestEditor, EveryComboBoxHoldsAsManyItemsAsItsChoice)
{
    PinecrestAudioProcessor p;
    PinecrestAudioProcessorEditor e (p);
    auto expectMatches = [&] (juce::ComboBox& box, const juce::String& id) {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.state.getParameter (id));
        auto* ranged = p.state.getParameter (id);
        ASSERT_NE (ranged, nullptr) << id;
        // A parameter that is no choice counts its whole steps, both ends included: a range from 0
        // to 7 has length 7 and needs 8 items.
        const int expected = choice != nullptr ? choice->choices.size()
                                               : juce::roundToInt (ranged->getNormalisableRange().getRange().getLength()) + 1;
        EXPECT_EQ (box.getNumItems(), expected) << id;
    };
    for (auto& b : e.boxes)
        expectMatches (*b.box, b.paramId);
    for (int i = 0; i < 3; ++i)
    {
        expectMatches (e.lfos[(size_t) i].wave, lfoWaveId (i));
        expectMatches (e.lfos[(size_t) i].sync, lfoSyncId (i));
        expectMatches (e.lfos[(size_t) i].mode, lfoModeId (i));
    }
    // Headings are no items: "Table" is still id 6, wave index 5.
    auto& wave = *e.findBox (ids::o1_wave_a);
    EXPECT_EQ (wave.getNumItems(), 32);
    // Item ids are the index plus 1, because a ComboBox keeps id 0 for "nothing selected".
    // getItemText() takes the index, so the same entry is 5 there.
    wave.setSelectedId (6, juce::sendNotificationSync);
    EXPECT_EQ ((int) plain (p, ids::o1_wave_a), 5);
    EXPECT_EQ (wave.getItemText (5), "Table");
}

TEST (PinecrestEditor, EngineSwitchShowsOneEngineAndFollowsTheParameter)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);
    ASSERT_NE (e.engineSwitch, nullptr);
    EXPECT_FALSE (e.origPanel->isVisible());
    EXPECT_TRUE (e.matrix.isVisible());
    EXPECT_FALSE (e.exportButton.isVisible());

    // A width of 100 puts the border between the halves at x 50: a press at 49 still picks the
    // left engine, one at 50 the right.
    e.engineSwitch->setSize (100, 20);
    e.engineSwitch->mouseDown (at (*e.engineSwitch, { 49, 10 }, { 49, 10 }));
    EXPECT_EQ (plain (p, ids::engine), 0.0f);
    e.engineSwitch->mouseDown (at (*e.engineSwitch, { 50, 10 }, { 50, 10 }));
    EXPECT_EQ (plain (p, ids::engine), 1.0f);
    // The parameter has its new value as soon as the press returns. The panels are checked only
    // after the queued messages have been delivered.
    drainMessages();
    EXPECT_EQ (e.engineSwitch->getIndex(), 1);
    EXPECT_TRUE (e.origPanel->isVisible());
    EXPECT_FALSE (e.matrix.isVisible());
    EXPECT_FALSE (e.findKnob (ids::f_cut)->isVisible());
    EXPECT_TRUE (e.exportButton.isVisible());
    EXPECT_TRUE (e.saveButton.isVisible());
    // The panel fills everything under the header: 586 - 34 = 552.
    EXPECT_EQ (e.origPanel->getBounds(), juce::Rectangle<int> (0, 34, 1140, 552));
    EXPECT_EQ (e.origPanel->presetBox.getNumItems(), 56);

    // Automation alone moves it back.
    setPlain (p, ids::engine, 0.0f);
    drainMessages();
    EXPECT_EQ (e.engineSwitch->getIndex(), 0);
    EXPECT_FALSE (e.origPanel->isVisible());

    // An editor opened on the modelled engine starts on its panel.
    setPlain (p, ids::engine, 1.0f);
    // No messages are drained here, so the constructor itself has to show the right panel and hide
    // the other engine's controls.
    PinecrestAudioProcessorEditor second (p);
    EXPECT_TRUE (second.origPanel->isVisible());
    EXPECT_FALSE (second.findBox (ids::f_type)->isVisible());
}

TEST (PinecrestEditor, MatrixAmountsEditByDoubleClickDragAndWheel)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);
    auto& m = e.matrix;
    // The first argument is the column, where 0 is the source, 1 the amount and 2 the destination;
    // the second is the slot, counted from 0.
    const auto cell = centreOf (m.cellBounds (1, 2));
    const auto amount = matrixAmtId (2);

    setPlain (p, amount, 37.5f);
    // A double click switches between zero and the last amount that was not zero, so the first
    // sets 0 and the second brings 37.5 back.
    m.mouseDoubleClick (at (m, cell, cell));
    EXPECT_FLOAT_EQ (plain (p, amount), 0.0f);
    m.mouseDoubleClick (at (m, cell, cell));
    EXPECT_FLOAT_EQ (plain (p, amount), 37.5f);
    // This slot never had an amount to remember, so a double click leaves it at 0.
    const auto never = centreOf (m.cellBounds (1, 5));
    m.mouseDoubleClick (at (m, never, never));
    EXPECT_FLOAT_EQ (plain (p, matrixAmtId (5)), 0.0f);

    struct Drag
    {
        float from, dy;
        bool shift;
        float expected;
    };
    // A pixel is worth 0.5, or 0.05 with shift, and up is positive although y grows downwards. 20
    // up gives 10, and 10 down with shift gives -0.5. The other two run into the limits: 95 + 6
    // stops at 100, and -99 - 20 at -100.
    for (const auto& d : { Drag { 95.0f, -12.0f, false, 100.0f }, Drag { 0.0f, 10.0f, true, -0.5f },
                           Drag { 0.0f, -20.0f, false, 10.0f }, Drag { -99.0f, 40.0f, false, -100.0f } })
    {
        setPlain (p, amount, d.from);
        const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier
                                              | (d.shift ? juce::ModifierKeys::shiftModifier : 0));
        m.mouseDown (at (m, cell, cell, mods));
        m.mouseDrag (at (m, cell + juce::Point<float> (0, d.dy), cell, mods));
        m.mouseUp (at (m, cell + juce::Point<float> (0, d.dy), cell, mods));
        EXPECT_NEAR (plain (p, amount), d.expected, 1.0e-4f) << d.from << " by " << d.dy;
    }

    // So close to the top that even a fine step with shift has to be held at 100.
    setPlain (p, amount, 99.95f);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.2f;
    m.mouseWheelMove (at (m, cell, cell, juce::ModifierKeys (juce::ModifierKeys::shiftModifier)), wheel);
    EXPECT_NEAR (plain (p, amount), 100.0f, 1.0e-4f);
}

TEST (PinecrestEditor, MatrixSlotsClearAndPickFromTheirLists)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);
    auto& m = e.matrix;
    setPlain (p, matrixSrcId (2), 3.0f);
    setPlain (p, matrixAmtId (2), -40.0f);
    setPlain (p, matrixDstId (2), 7.0f);
    m.clearSlot (2);
    EXPECT_EQ (plain (p, matrixSrcId (2)), 0.0f);
    EXPECT_EQ (plain (p, matrixAmtId (2)), 0.0f);
    EXPECT_EQ (plain (p, matrixDstId (2)), 0.0f);

    const auto menu = m.makePickerMenu (0, 0);
    int items = 0;
    // The iterator also returns the separators between groups, which are not choices and are left
    // out of the count.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items += it.getItem().isSeparator ? 0 : 1;
    EXPECT_EQ (items, getModSourceNames().size());
    // A menu returns the item's id, one more than the index it stands for, so 14 sets destination
    // 13. It returns 0 when dismissed, and that must leave the parameter alone instead of becoming
    // index -1.
    m.chooseFromPicker (2, 0, 14);
    EXPECT_EQ ((int) plain (p, matrixDstId (0)), 13);
    m.chooseFromPicker (2, 0, 0); // dismissed
    EXPECT_EQ ((int) plain (p, matrixDstId (0)), 13);

    // The destination's index decides the format. For 13 and 2 the amount is scaled by 0.24 and
    // written with a colon: -10 gives -2.40, shown as "-2:40", and 50 gives "+12:00". Destination
    // 1 shows the bare amount with two decimals. Zero carries a plus sign too.
    EXPECT_EQ (m.formatAmount (-10.0f, 13), "-2:40");
    EXPECT_EQ (m.formatAmount (50.0f, 2), "+12:00");
    EXPECT_EQ (m.formatAmount (37.5f, 1), "+37.50");
    EXPECT_EQ (m.formatAmount (0.0f, 1), "+0.00");
    EXPECT_EQ (e.origPanel->matrix.formatAmount (50.0f, 10), "+24.09st");
    EXPECT_EQ (e.origPanel->matrix.formatAmount (50.0f, 7), "+50.00");

    // A row height below 14 is raised to it.
    m.setSize (200, 120);
    EXPECT_EQ (m.getRowHeight(), 14);
}

TEST (PinecrestEditor, MatrixMenusGroupTheirNamesTickTheChoiceAndClearBySlot)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);

    // Each menu as (text, ticked) lines, a separator as "--".
    const auto linesOf = [] (const juce::PopupMenu& menu) {
        juce::StringArray lines;
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            lines.add (item.isSeparator ? juce::String ("--")
                                        : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
        return lines;
    };

    // Slots count from 0 in the code and from 1 on screen, so slot 2 reads "slot 3".
    const auto clear = linesOf (e.matrix.makeClearMenu (2));
    EXPECT_EQ (clear.joinIntoString ("|"), "1 Clear slot 3");

    struct Picker
    {
        CrtMatrix* view;
        int column;
        juce::String selectedId;
        float selected;
        juce::StringArray names;
        // Indices into names: a separator stands before each of these entries.
        std::vector<int> separators;
    };
    juce::StringArray originalSources, originalDests;
    for (auto* name : a3MatrixSourceNames)
        originalSources.add (name);
    for (auto* name : a3MatrixDestNames)
        originalDests.add (name);
    for (const auto& c : { Picker { &e.matrix, 0, matrixSrcId (4), 3.0f, getModSourceNames(), { 1, 3, 14, 16, 19 } },
                           Picker { &e.matrix, 2, matrixDstId (4), 13.0f, getModDestNames(), { 1, 4, 8, 12, 14, 17, 19 } },
                           Picker { &e.origPanel->matrix, 0, originalMatrixSrcId (4), 10.0f, originalSources, { 1, 3, 7, 9 } },
                           Picker { &e.origPanel->matrix, 2, originalMatrixDstId (4), 7.0f, originalDests,
                                    { 1, 4, 7, 9, 11, 19 } } })
    {
        // The menu ticks the parameter's current value, so the value has to be set before the menu
        // is built.
        setPlain (p, c.selectedId, c.selected);
        juce::StringArray expected;
        for (int i = 0; i < c.names.size(); ++i)
        {
            // Separators take no id. With one at index 1 the lines are item 1, "--", item 2, and
            // an id minus 1 still gives the index into the names.
            if (std::find (c.separators.begin(), c.separators.end(), i) != c.separators.end())
                expected.add ("--");
            expected.add (juce::String (i + 1) + " " + c.names[i] + (i == (int) c.selected ? " *" : ""));
        }
        EXPECT_EQ (linesOf (c.view->makePickerMenu (c.column, 4)), expected) << c.selectedId;
    }

    // A drag on an amount is one gesture for the host, however far it goes.
    auto* amount = p.state.getParameter (matrixAmtId (1));
    // Counts how often the host is told that a gesture starts or ends. Value changes are ignored,
    // as a single drag may cause many.
    struct Gestures : juce::AudioProcessorParameter::Listener
    {
        int begun = 0, ended = 0;
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }
    } gestures;
    amount->addListener (&gestures);
    const auto cell = centreOf (e.matrix.cellBounds (1, 1));
    e.matrix.mouseDown (at (e.matrix, cell, cell));
    // Three moves within one press, each measured from the point of the press and not from the
    // last move. The result is 9 * 0.5 = 4.5; adding the three distances up would give 9.
    for (const float dy : { -3.0f, -6.0f, -9.0f })
        e.matrix.mouseDrag (at (e.matrix, cell + juce::Point<float> (0, dy), cell));
    e.matrix.mouseUp (at (e.matrix, cell + juce::Point<float> (0, -9.0f), cell));
    // The listener is a local that is destroyed before the processor, so the parameter must let go
    // of it first.
    amount->removeListener (&gestures);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    EXPECT_NEAR (plain (p, matrixAmtId (1)), 4.5f, 1.0e-4f);
}

TEST (PinecrestEditor, StatusLineBlinksFadesAndGoes)
{
    PinecrestAudioProcessor p;
    PinecrestAudioProcessorEditor e (p);
    auto& m = e.matrix;
    // The clock is passed in, so the test can look at any moment of the line's life without
    // waiting.
    m.showStatusMessage ("LOADED X", 1000.0);
    struct Moment
    {
        double ms;
        const char* text;
        float intensity;
    };
    // The cursor is "_" or a space, so the text keeps its length while it blinks. By 7000 ms the
    // line has faded to half.
    for (const auto& t : { Moment { 0, "LOADED X _", 1.0f }, Moment { 700, "LOADED X  ", 1.0f },
                           Moment { 2500, "LOADED X _", 1.0f }, Moment { 7000, "LOADED X _", 0.5f } })
    {
        const auto line = m.statusAt (1000.0 + t.ms);
        EXPECT_TRUE (line.showing) << t.ms;
        EXPECT_EQ (line.text, juce::String (t.text)) << t.ms;
        EXPECT_NEAR (line.intensity, t.intensity, 1.0e-6f) << t.ms;
    }
    // statusAt() only reports how the line looks at a given time, while tick() is what drops it.
    // It is still held at 7900 ms and gone at 8050.
    m.tick (1000.0 + 7900.0);
    EXPECT_TRUE (m.hasStatus());
    m.tick (1000.0 + 8050.0);
    EXPECT_FALSE (m.hasStatus());
    EXPECT_FALSE (m.statusAt (1000.0 + 8050.0).showing);
}

TEST (PinecrestEditor, FileActionsReportFailuresOnTheStatusLine)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);
    TempFile garbage;
    ASSERT_TRUE (garbage.file().replaceWithText ("not a preset at all"));
    setPlain (p, ids::f_cut, 0.25f);
    // Read back instead of assuming 0.25, so the later comparisons use the value the parameter
    // really holds.
    const float before = plain (p, ids::f_cut);
    e.loadPresetFile (garbage.file());
    // Asking for the moment the message appeared gives it at full strength, however long the calls
    // before took.
    EXPECT_TRUE (e.matrix.statusAt (e.matrix.statusShownAtMs()).text.startsWith ("PRESET ERROR"));
    EXPECT_EQ (plain (p, ids::f_cut), before);

    // A file in a folder that does not exist cannot be written.
    e.savePresetFile (garbage.file().getSiblingFile ("no-such-folder-here").getChildFile ("x.pcpreset"));
    EXPECT_TRUE (e.matrix.statusAt (e.matrix.statusShownAtMs()).text.startsWith ("SAVE FAILED"));

    // A preset saved and loaded back.
    TempFile saved;
    // The saved file holds the first cutoff. The parameter is then moved to 0.75, so finding the
    // old value again proves that the load wrote it.
    e.savePresetFile (saved.file());
    setPlain (p, ids::f_cut, 0.75f);
    e.loadPresetFile (saved.file());
    EXPECT_TRUE (e.matrix.statusAt (e.matrix.statusShownAtMs()).text.startsWith ("LOADED"));
    EXPECT_EQ (plain (p, ids::f_cut), before);
}

// IMPORT says what it does, and the status line of the playing engine says
// what happened to it: the NATIVE line for the NATIVE import, the ORIGINAL
// panel's line for the exact copy, never a claim for a file that was refused.
TEST (PinecrestEditor, ImportTellsTheTruthOnTheTooltipAndTheStatusLine)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0.0f);
    PinecrestAudioProcessorEditor e (p);
    const auto tip = e.importButton.getTooltip();
    EXPECT_EQ (tip, "Import a Ridgeline / Ridgeline Free preset (.fxp, or the first program of an .fxb). The "
                    "ORIGINAL engine gets an exact copy; the NATIVE engine gets an approximate translation.");
    EXPECT_EQ (e.exportButton.getTooltip(),
               "Save the patch as an .fxp program or .fxb bank that Ridgeline / Ridgeline Free can load");

    // The message without the blinking cursor the line draws after it, as
    // it shows when it comes (however long this thread took to get here).
    const auto shown = [] (const CrtMatrix& m) {
        // Two characters go: the space and the cursor, which is itself a space in the dark half of
        // the blink.
        const auto line = m.statusAt (m.statusShownAtMs());
        return line.showing ? line.text.dropLastCharacters (2) : juce::String();
    };

    TempFile garbage;
    ASSERT_TRUE (garbage.file().replaceWithText (
        "not a preset at all, though long enough to pass the size test of sixty bytes"));
    // A known filter type and the patch's name are noted first, so that a refused file can be
    // shown to change neither.
    setPlain (p, ids::f_type, 4.0f);
    const auto nameBefore = PinecrestAudioProcessor::getPatchName (p.state);
    e.importFile (garbage.file());
    EXPECT_EQ (shown (e.matrix), "IMPORT FAILED: not an fxp/fxb file");
    EXPECT_EQ (plain (p, ids::f_type), 4.0f);
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), nameBefore);

    TempFile program;
    auto patch = OriginalPatch();
    patch.filterType = 4; // "HP12" in the file
    // The program is written in memory by the engine's own writer, so the test needs no sample
    // file. The status line shows its name in capitals.
    const auto bytes = writeOriginalFxp (patch, "Plain Start");
    ASSERT_TRUE (program.file().replaceWithData (bytes.data(), bytes.size()));
    e.importFile (program.file());
    EXPECT_EQ (shown (e.matrix), "IMPORTED PLAIN START  (see report)  (ORIGINAL ENGINE: EXACT)");
    EXPECT_EQ (plain (p, ids::f_type), 4.0f) << "the NATIVE engine got the program's filter type";
    const auto report = ridgelineImportReportFile (program.file());
    EXPECT_TRUE (report.loadFileAsString().startsWith ("Pinecrest - Ridgeline import report\n")) << report.getFullPathName();

    // With the modelled engine playing, its own line tells of the exact copy
    // and of a refusal; the NATIVE line is left as it was.
    setPlain (p, ids::engine, 1.0f);
    ASSERT_NE (e.origPanel, nullptr);
    // The same file as before, but the message now goes to the other matrix and speaks of the
    // exact copy alone.
    e.importFile (program.file());
    EXPECT_EQ (shown (e.origPanel->matrix), "IMPORTED PLAIN START (EXACT)");
    e.importFile (garbage.file());
    EXPECT_TRUE (shown (e.origPanel->matrix).startsWith ("IMPORT FAILED: ")) << shown (e.origPanel->matrix);
    // The refused file came last, yet the name is still the one the successful import gave.
    EXPECT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "Plain Start");
}

TEST (PinecrestEditor, SnapshotIsARealEditorOnBothEngines)
{
    BRIMVALE_NEEDS_DISPLAY ("component snapshots");
    PinecrestAudioProcessor p;
    for (const float engine : { 0.0f, 1.0f })
    {
        setPlain (p, ids::engine, engine);
        // A new editor for each engine, so each image shows a panel chosen while the editor was
        // being built.
        PinecrestAudioProcessorEditor e (p);
        const auto image = e.createComponentSnapshot (e.getLocalBounds());
        std::set<juce::uint32> colours;
        // Every fifth pixel is enough: 228 by 118 samples for 1140 by 586. An empty or plainly
        // filled image has very few colours, while a drawn editor, with its text and knobs, passes
        // 40 easily.
        for (int y = 0; y < image.getHeight(); y += 5)
            for (int x = 0; x < image.getWidth(); x += 5)
                colours.insert (image.getPixelAt (x, y).getARGB());
        EXPECT_GT (colours.size(), 40u) << engine;
    }
}

TEST (PinecrestEditor, CardOpensInTheFullSizeView) { expectFullSizeViewShows ("plugin.pinecrest"); }

namespace
{
// The file dialogs open on the desktop now.
int openDialogs()
{
    // Only JUCE's own dialog boxes are components on the desktop, so a chooser drawn by the system
    // would not be counted.
    int n = 0;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        n += dynamic_cast<juce::FileChooserDialogBox*> (desktop.getComponent (i)) != nullptr ? 1 : 0;
    return n;
}
} // namespace

// Each action opens its own dialog: a second LOAD while the first is open
// leaves both open.
TEST (PinecrestEditor, StartingAnActionTwiceOpensTwoDialogs)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    PinecrestAudioProcessor p;
    {
        // The editor lives in an inner scope, so it and its dialogs are gone before the last
        // count.
        PinecrestAudioProcessorEditor e (p);
        const int before = openDialogs();
        e.loadButton.onClick();
        EXPECT_EQ (openDialogs(), before + 1);
        e.loadButton.onClick();
        EXPECT_EQ (openDialogs(), before + 2) << "the first dialog stays open";
    }
    EXPECT_EQ (openDialogs(), 0) << "the editor takes its dialogs with it";
}

// The blend's second dialog opens only for a first choice that is an
// existing file: a folder or a path that names nothing ends the blend.
TEST (PinecrestEditor, TheBlendsSecondDialogOpensOnlyAfterAnExistingFirstFile)
{
    BRIMVALE_NEEDS_DISPLAY ("file dialogs are opened");
    TemporaryFolder tmp;
    const auto preset = tmp.folder.getChildFile ("first.pcpreset");
    // One letter is no valid preset, but at this step only the file's existence matters, not its
    // content.
    ASSERT_TRUE (preset.replaceWithText ("x"));
    PinecrestAudioProcessor p;
    {
        PinecrestAudioProcessorEditor e (p);
        const int before = openDialogs();
        struct Case
        {
            juce::File first;
            int opened;
        };
        // The case that opens a dialog has to come last: its dialog stays open and would be
        // counted in any case after it.
        for (const auto& c : { Case { tmp.folder, 0 }, Case { tmp.folder.getChildFile ("missing.pcpreset"), 0 },
                               Case { preset, 1 } })
        {
            SCOPED_TRACE (c.first.getFullPathName());
            e.chooseSecondBlendPreset (c.first);
            // Delivers what is queued before counting, so a dialog opened by a later message is
            // not missed.
            drainMessages();
            EXPECT_EQ (openDialogs(), before + c.opened);
        }
    }
    EXPECT_EQ (openDialogs(), 0);
}
