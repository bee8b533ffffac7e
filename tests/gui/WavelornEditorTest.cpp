// Wavelorn's editor: it opens in the card's full-size view and draws itself,
// every control of every panel writes its own parameter, choice boxes map by
// value (also for a list shorter than its range), a failed preset save says
// so and lists nothing, and the step grid sets its steps as plain edits.

#include "GuiTestSupport.h"
#include "hosted/wavelorn/editor/WavelornEditor.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/PatchGenerator.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/ValueLists.h"

#include <set>

using namespace brimvale::test;
using brvl_wavelorn::findPatchParameterIndex;
using brvl_wavelorn::fitValueList;
using brvl_wavelorn::PatchParameterDef;
using brvl_wavelorn::PatchParameterKind;
using namespace brvl_wavelorn::wavelorn;

namespace
{
// A parameter stores its value from 0 to 1. Tests compare in the parameter's own units, so that a
// choice reads as its index and a knob as the number it shows.
float plainOf (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

// The reverse of plainOf. It sets the value and notifies listeners as an edit from the host would.
// The id must belong to an existing parameter, as the pointer is used at once.
void setParameter (WavelornProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Tells a drawn component from a blank one without comparing pictures: a plain filled area gives
// one colour, a drawn one many. Only one pixel per step in each direction is read, so a 1200 by
// 700 editor at step 5 costs 240 * 140 reads. The step must be positive.
size_t coloursOf (const juce::Image& image, int step)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += step)
        for (int x = 0; x < image.getWidth(); x += step)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours.size();
}

// Counts the starts and ends of change gestures and ignores values. The parameter index is not
// looked at, so one counter can listen to all parameters at once and give a total.
struct GestureCounter : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }
    int begins = 0, ends = 0;
};
} // namespace

// Opens the editor the way a host does, through the processor, then changes the engine and Note
// Lock from outside it. The header must follow both without a click on it.
TEST (WavelornEditor, OpensWithItsPanelsAndDrawsItself)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* e = dynamic_cast<WavelornEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    EXPECT_EQ (e->getWidth(), 1200);
    EXPECT_EQ (e->getHeight(), 700);
    // A group panel where its first section stands, a section of no group
    // on its own, in the order of the section table.
    juce::StringArray titles;
    // Filled side by side with titles, one entry per panel, so the same index in both lists means
    // the same panel.
    std::vector<size_t> sectionsPerPanel;
    for (int i = 0; i < e->getNumPanels(); ++i)
    {
        // A panel is either a group with several sections or a single region. One of neither kind
        // would add nothing here, and the comparison of titles below would fail because the list
        // is too short.
        if (auto* group = dynamic_cast<GroupPanel*> (&e->getPanel (i)))
        {
            titles.add (group->title);
            sectionsPerPanel.push_back (group->regions.size());
        }
        else if (auto* region = dynamic_cast<RegionPanel*> (&e->getPanel (i)))
        {
            titles.add (region->name);
            sectionsPerPanel.push_back (1);
        }
    }
    EXPECT_EQ (titles, juce::StringArray ({ "Oscillator", "Filter", "Effects", "Amp", "Envelope", "LFO", "Matrix",
                                            "Arpeggiator", "Common" }));
    // Read against the titles: Oscillator holds 5 sections, Filter 3, Effects 11, down to Common
    // with 1. A section sorted into the wrong group changes two of these numbers even when the
    // titles still agree.
    EXPECT_EQ (sectionsPerPanel, (std::vector<size_t> { 5, 3, 11, 1, 4, 3, 6, 1, 1 }));
    EXPECT_GT (coloursOf (e->createComponentSnapshot (e->getLocalBounds()), 5), 20u);
    // Catches a panel that exists but was laid out with little or no height.
    for (int i = 0; i < e->getNumPanels(); ++i)
        EXPECT_GT (e->getPanel (i).getHeight(), 40) << i;
    EXPECT_EQ (e->engineButton.getButtonText(), "NATIVE");
    // The value is given from 0 to 1, so 1.0 is the top of the range, which is the original
    // engine.
    processor.parameters.getParameter ("EngineMode")->setValueNotifyingHost (1.0f);
    drainMessages();
    EXPECT_EQ (e->engineButton.getButtonText(), "ORIGINAL");

    // Note Lock from anywhere (here the manager) shows the strip.
    std::bitset<128> one;
    one.set (60);
    // Locking through the layer manager bypasses the editor's own button. The strip, the Mutate
    // text and the button's toggle state must all catch up once messages are drained.
    processor.noteLayers.setLockedNotes (one);
    drainMessages();
    EXPECT_TRUE (e->noteLockStrip->isVisible());
    EXPECT_EQ (e->mutateButton.getButtonText(), "Mutate notes");
    EXPECT_EQ (e->noteLockButton.getToggleState(), true);
    processor.noteLayers.cancelNoteLock();
    drainMessages();
    EXPECT_EQ (e->mutateButton.getButtonText(), "Mutate");
    editor.reset();
    processor.editorBeingDeleted (nullptr);
}

// Randomise: "Super Random" (the last entry) randomises every parameter,
// "Anything" and the characters build a patch of their kind, both from the
// editor's own generator, and the name shows what was made; with notes
// locked the name stays. Mutate opens the step back.
TEST (WavelornEditor, RandomiseBuildsTheChosenCharacterAndNamesIt)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // The reference processor receives the same patch from a generator with the same seed, so the
    // test states no parameter values of its own and keeps working when the generators change.
    WavelornProcessor processor, reference;
    WavelornEditor editor (processor);
    // The entry to choose in the box, and a function that builds the same patch on the reference
    // processor and returns the name it should get.
    struct Case
    {
        int index;
        std::function<juce::String (juce::Random&)> expected;
    };
    const Case cases[] = {
        { superRandomKind, [&reference] (juce::Random& r) {
             // The patch is drawn first and the name second, from one generator. Each draw moves
             // the generator on, so with the order swapped both the name and the patch would come
             // out differently from the editor's.
             reference.noteLayers.loadPatch ([&] { randomizeAllParameters (reference.parameters, r); }, {});
             return makeRandomPatchName (r);
         } },
        { anythingKind, [&reference] (juce::Random& r) {
             reference.noteLayers.loadPatch ([&] { generatePatchOfKind (reference.parameters, anythingKind, r); }, {});
             return makeKindPatchName (anythingKind, r);
         } },
        { 3, [&reference] (juce::Random& r) {
             reference.noteLayers.loadPatch ([&] { generatePatchOfKind (reference.parameters, 3, r); }, {});
             return makeKindPatchName (3, r);
         } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        // Seeded again for each case, to match the fresh generator created below with the same
        // number. The number itself does not matter as long as both sides use it.
        editor.random.setSeed (4711);
        // No notification is needed: the box is read when the button is pressed.
        editor.characterBox.setSelectedItemIndex (c.index, juce::dontSendNotification);
        // Calling the handler directly runs it at once, so the result can be checked without
        // draining messages.
        editor.randomiseButton.onClick();
        juce::Random same (4711);
        const auto name = c.expected (same);
        // Compares the whole patch. Both processors go through the cases in the same order without
        // a reset, so a value that a generator leaves alone is also the same on both sides.
        EXPECT_EQ (processor.noteLayers.captureValues(), reference.noteLayers.captureValues());
        EXPECT_EQ (editor.presetNameLabel.getText(), name);
    }

    processor.noteLayers.setLockedNotes ([] {
        std::bitset<128> b;
        b.set (60);
        return b;
    }());
    // The name left by the last case. The handler runs again with a note locked and must not
    // replace it.
    const auto shown = editor.presetNameLabel.getText();
    editor.randomiseButton.onClick();
    EXPECT_EQ (editor.presetNameLabel.getText(), shown) << "a patch for the locked notes leaves the name";
    processor.noteLayers.cancelNoteLock();

    drainMessages();
    // Three randomised patches have been loaded by now, and there is still no step back. Only
    // Mutate opens one.
    EXPECT_FALSE (editor.backButton.isEnabled());
    editor.mutateButton.onClick();
    drainMessages();
    EXPECT_TRUE (editor.backButton.isEnabled());
    EXPECT_FLOAT_EQ (editor.backButton.getAlpha(), 1.0f);
    EXPECT_FALSE (editor.forwardButton.isEnabled());
    // JUCE keeps a component's alpha in 8 bits. 0.3 * 255 is 76.5, which no whole step hits, so
    // the check allows one step of 1/255. Full alpha has an exact step and needs no such margin.
    EXPECT_NEAR (editor.forwardButton.getAlpha(), 0.3f, 1.0f / 255.0f);
}

// Works each control by hand and reads back the parameter named in its own definition, so a
// control wired to a neighbour's parameter fails here.
TEST (WavelornEditor, EveryControlWritesItsOwnParameter)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    WavelornEditor editor (processor);
    const auto controls = editor.getControls();
    // Guards the loop: with an empty or much shortened list the checks below would pass without
    // testing much.
    ASSERT_GT (controls.size(), 250u);
    std::set<juce::String> ids;
    for (auto* c : controls)
    {
        auto* parameter = processor.parameters.getParameter (c->def.id);
        ASSERT_NE (parameter, nullptr) << c->def.id;
        // Inserting into a set reports whether the id was new, so a second control for the same
        // parameter is caught here.
        EXPECT_TRUE (ids.insert (c->def.id).second) << c->def.id << " has two controls";
        EXPECT_EQ (c->caption.getText(), juce::String (c->def.name)) << c->def.id;
        const float before = plainOf (*parameter);
        if (c->knob != nullptr)
        {
            // The target is the end of the range that the knob is not at, so the write is a real
            // change. A knob already at its maximum goes to its minimum, any other to its maximum.
            const auto target = before == c->knob->getMaximum() ? c->knob->getMinimum() : c->knob->getMaximum();
            c->knob->setValue (target, juce::sendNotificationSync);
            EXPECT_EQ (plainOf (*parameter), (float) target) << c->def.id;
        }
        else if (c->choice != nullptr)
        {
            const int last = c->choice->getNumItems();
            // Item ids are the value plus one. With five items and value 4 the last is already
            // chosen, so item 1 is taken and the value must become 0. From value 0, item 5 is
            // taken and the value must become 4.
            c->choice->setSelectedId (before == (float) (last - 1) ? 1 : last, juce::sendNotificationSync);
            EXPECT_EQ (plainOf (*parameter), (float) (c->choice->getSelectedId() - 1)) << c->def.id;
        }
        else
        {
            ASSERT_NE (c->toggle, nullptr);
            // A triggered click is delivered through the message queue, so messages have to be
            // drained before the parameter is read. The button's text must then agree with its
            // state.
            c->toggle->triggerClick();
            drainMessages();
            EXPECT_NE (plainOf (*parameter), before) << c->def.id;
            EXPECT_EQ (c->toggle->getButtonText(), c->toggle->getToggleState() ? "On" : "Off");
        }
    }
}

// Tests one control on its own with a made-up parameter, because the case needs a range that is
// longer than its list of texts.
TEST (WavelornEditor, ChoiceBoxesListTheRowsOwnTextsAndMapByValueOnAListShorterThanItsRange)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    // A row of range 0..9 whose value list (the oscillator models) names only
    // eight entries: the host parameter pads it with numbers, the box lists
    // the row's eight texts and shows nothing for the two values beyond them.
    struct Host : juce::AudioProcessor
    {
        const juce::String getName() const override { return "Short list"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    } host;
    const auto models = brvl_wavelorn::getValueTextList ("nameOscillator12Mode");
    ASSERT_EQ (models.size(), 8);
    // Ten texts for the values 0 to 9, with the two after the eight models filled in. The choice
    // parameter takes its range from the length of its list, so without the padding it would end
    // at 7.
    auto padded = fitValueList (models, 0, 9, true);
    ASSERT_EQ (padded.size(), 10);
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "ShortList", 1 }, "Short List", padded, 0));
    juce::AudioProcessorValueTreeState state (host, nullptr, "STATE", std::move (layout));
    // The id has to match the parameter above, or the control would have nothing to attach to. The
    // definition says 0 to 9 while its list has eight texts, and that mismatch is what is tested.
    const PatchParameterDef def { "ShortList", "Short List", "A short list", "", 112, 0, 0, 9, 0, PatchParameterKind::choice,
                                  "nameOscillator12Mode" };
    brvl_wavelorn::wavelorn::ParamControl control (state, def, juce::Colours::green, nullptr);
    ASSERT_NE (control.choice, nullptr);
    auto* parameter = state.getParameter ("ShortList");
    ASSERT_EQ (control.choice->getNumItems(), 8);
    EXPECT_EQ (control.choice->getItemText (0), "Classic");
    EXPECT_EQ (control.choice->getItemText (7), "Formant Complex");
    // From box to parameter. Mapping by the position within the box would go wrong: the fourth
    // item is 3/7 of the way down, and 3/7 of 9 is 3.86, which rounds to value 4 instead of 3.
    for (int item = 1; item <= 8; ++item)
    {
        control.choice->setSelectedId (item, juce::sendNotificationSync);
        EXPECT_EQ (plainOf (*parameter), (float) (item - 1)) << "item " << item;
    }
    // From parameter to box. Value 7 selects item 8; values 8 and 9 have no text of their own and
    // must give id 0, not the nearest item.
    for (int value = 0; value <= 9; ++value)
    {
        parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) value));
        drainMessages();
        EXPECT_EQ (control.choice->getSelectedId(), value < 8 ? value + 1 : 0) << "value " << value;
    }
}

// A failed save returns false, shows one message and leaves the preset list as it was. A good save
// follows in the same editor to show that the failures left nothing behind that blocks it.
TEST (WavelornEditor, AFailedSaveSaysSoAndListsNothing)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    WavelornEditor editor (processor);
    juce::StringArray messages;
    editor.showMessage = [&messages] (juce::MessageBoxIconType, const juce::String& text) { messages.add (text); };
    // Used only for its unused path, at which a folder is then created.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    const auto blocker = folder.getFile().getChildFile ("plain file");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    // Three targets that cannot be written: one whose parent is a plain file, one that is a folder
    // itself, and one whose parent folder does not exist. The last also shows that a save does not
    // create folders.
    for (const auto& target : { blocker.getChildFile ("Under A File.json"), folder.getFile(),
                                folder.getFile().getChildFile ("missing").getChildFile ("Deep.json") })
    {
        EXPECT_FALSE (editor.savePresetTo (target)) << target.getFullPathName();
        EXPECT_TRUE (processor.presetFiles.empty());
    }
    // One message per failed target, three in all. The count is checked again after the good save,
    // which must add none.
    EXPECT_EQ (messages, juce::StringArray ({ "Could not save the preset.", "Could not save the preset.",
                                              "Could not save the preset." }));

    // A good one is written whole, listed and selected.
    editor.presetNameLabel.setText ("Warm", juce::dontSendNotification);
    const auto good = folder.getFile().getChildFile ("Warm.json");
    ASSERT_TRUE (editor.savePresetTo (good));
    ASSERT_EQ (processor.presetFiles.size(), 1u);
    EXPECT_EQ (processor.selectedImport, 0);
    EXPECT_TRUE (editor.bankPresetBox.getText().contains ("Warm"));
    EXPECT_EQ (messages.size(), 3);
}

// The grid is 320 wide for 32 steps, so each step takes 10 pixels: x = 5 is step 1, 15 is step 2,
// 25 is step 3 and 45 is step 5. Height gives the value, from 127 at the top to 0 at the foot.
TEST (WavelornEditor, StepGridWritesStepsAsPlainHostEdits)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    juce::AudioProcessorValueTreeState& state = processor.parameters;
    StepGrid grid (state, &processor.noteLayers);
    grid.setSize (320, 100);
    GestureCounter counter;
    // The counter listens to all parameters, not only the step ones, so a gesture on any of them
    // would be counted. It has to be removed again at the end, because it is destroyed before the
    // processor.
    for (auto* p : processor.getParameters())
        p->addListener (&counter);

    // Positions outside the grid are held to its ends. x = 320 lies one pixel past the last column
    // and would give step 32 without the limit.
    EXPECT_EQ (grid.stepAt (-5.0f), 0);
    EXPECT_EQ (grid.stepAt (320.0f), 31);
    EXPECT_EQ (grid.valueAt (0.0f), 127);
    EXPECT_EQ (grid.valueAt (100.0f), 0);

    // Builds an event that is handed straight to the grid's handlers, so no real mouse or window
    // is involved. The position serves both as the current point and as the place where the press
    // began.
    const auto at = [&grid] (float x, float y, juce::ModifierKeys mods = {}) {
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &grid, &grid, juce::Time::getCurrentTime(), { x, y },
                                 juce::Time::getCurrentTime(), 1, false);
    };
    // Rounded, because converting to 0..1 and back may land slightly beside the whole number.
    const auto value = [&state] (const juce::String& id) {
        auto* p = state.getParameter (id);
        return juce::roundToInt (p->convertFrom0to1 (p->getValue()));
    };
    // Parameter names count steps from 1 while stepAt counts from 0. The first five steps are
    // switched off, so each one found on later was set by the mouse.
    for (int step = 1; step <= 5; ++step)
        state.getParameter ("Step" + juce::String (step) + "Bitfield")->setValueNotifyingHost (0.0f);
    // One stroke over three steps. The press lands on an off step, so the stroke switches steps
    // on. At y = 50 the value is 127 * 0.5 = 63.5, rounded to 64. The third step is switched on
    // even though the height there gives 0.
    grid.mouseDown (at (5.0f, 0.0f));
    grid.mouseDrag (at (15.0f, 50.0f));
    grid.mouseDrag (at (25.0f, 100.0f));
    grid.mouseUp (at (25.0f, 100.0f));
    EXPECT_EQ (counter.begins, 0) << "a step is set without a change gesture";
    EXPECT_EQ (counter.ends, 0);
    EXPECT_EQ (value ("Step1Bitfield"), 1);
    EXPECT_EQ (value ("Step1Velocity"), 127);
    EXPECT_EQ (value ("Step2Velocity"), 64);
    EXPECT_EQ (value ("Step3Bitfield"), 1);

    // Shift sets only the length; a press on an on step switches off.
    const int velocity = value ("Step2Velocity");
    grid.mouseDown (at (15.0f, 0.0f, juce::ModifierKeys::shiftModifier));
    grid.mouseUp (at (15.0f, 0.0f));
    EXPECT_EQ (value ("Step2Length"), 127);
    EXPECT_EQ (value ("Step2Velocity"), velocity);
    // Step 1 was switched on by the stroke, so a plain press on it now switches it off.
    grid.mouseDown (at (5.0f, 40.0f));
    grid.mouseUp (at (5.0f, 40.0f));
    EXPECT_EQ (value ("Step1Bitfield"), 0);

    // Note Lock holds the pattern still.
    std::bitset<128> one;
    one.set (60);
    processor.noteLayers.setLockedNotes (one);
    // Step 5 is off from the reset above. Without the lock this press would switch it on.
    grid.mouseDown (at (45.0f, 0.0f));
    grid.mouseUp (at (45.0f, 0.0f));
    EXPECT_EQ (value ("Step5Bitfield"), 0);
    for (auto* p : processor.getParameters())
        p->removeListener (&counter);
}

TEST (WavelornEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    // The module is added to the processor directly, so the canvas has to rebuild its cards before
    // there is one to open. A valid id is greater than 0.
    const int card = rig.p().addModule ("plugin.wavelorn", 100, 100);
    ASSERT_GT (card, 0);
    e.canvas.rebuildCards();
    e.setSize (1600, 1100);
    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    EXPECT_GT (coloursOf (e.fullView->createComponentSnapshot (e.fullView->getLocalBounds()), 7), 10u);
    // The return button must do away with the view, not just hide it, which is why the pointer is
    // checked afterwards.
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

// Follows one set of notes through its whole life: locked by clicks, stored as a layer, locked
// again from its badge, and finally cut down by one key. Each stage depends on the one before.
TEST (WavelornEditor, NoteLockKeyboardLocksKeysRangesAndLayers)
{
    BRIMVALE_NEEDS_DISPLAY ("the strip is a component on screen");
    WavelornProcessor processor;
    auto& m = processor.noteLayers;
    NoteLockStrip strip (processor, [] { return 1; });
    strip.setSize (1500, 108);
    auto& keys = strip.keyboard;
    ASSERT_GT (keys.getWidth(), 1000);
    EXPECT_FALSE (strip.selectButton.isVisible());
    EXPECT_TRUE (strip.randomButton.isVisible());

    // The geometry: every key is found at its own centre, black keys over white.
    for (int n = 0; n < 128; ++n)
        EXPECT_EQ (keys.noteAtPosition (keys.keyArea (n).getCentre()), n) << n;
    EXPECT_EQ (keys.noteAtPosition ({ 5.0f, 5.0f }), -1) << "the badge band holds no key";

    // Only the press is sent: the keyboard acts on mouse down, so no release is needed.
    const auto click = [&keys] (int note, juce::ModifierKeys mods = {}) {
        const auto at = keys.keyArea (note).getCentre();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &keys, &keys, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
        keys.mouseDown (e);
    };
    // A plain click locks the key and turns Note Lock on by itself.
    click (60);
    EXPECT_TRUE (m.isNoteLockOn());
    EXPECT_TRUE (m.isNoteLocked (60));
    // With shift the lock extends from the key clicked before, 60, to this one, so it covers the
    // five notes 60 to 64 and the black keys between them.
    click (64, juce::ModifierKeys::shiftModifier);
    for (int n = 60; n <= 64; ++n)
        EXPECT_TRUE (m.isNoteLocked (n)) << n;
    // Refreshed by hand, so that the buttons and the status text can be read at once. Note 60 is
    // written as C4.
    strip.refresh();
    EXPECT_TRUE (strip.selectButton.isVisible());
    EXPECT_TRUE (strip.status.getText().contains ("C4")) << strip.status.getText();

    // Edited while the notes are locked, so the change belongs to them and the layer stored next
    // has a value of its own.
    setParameter (processor, "Cutoff", 20.0f);
    strip.selectButton.triggerClick();
    drainMessages();
    ASSERT_EQ (m.getLayers().size(), 1u);
    strip.refresh();
    EXPECT_TRUE (strip.clearButton.isVisible());
    EXPECT_TRUE (strip.status.getText().startsWith ("1 layer")) << strip.status.getText();

    // Its badge locks the layer again; alt-click returns a key to the base.
    const auto badge = keys.badgeArea (62).getCentre();
    keys.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), badge, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f, &keys, &keys, juce::Time::getCurrentTime(), badge,
                                      juce::Time::getCurrentTime(), 1, false));
    EXPECT_EQ (m.getLockedNotes().count(), 5u);
    // Leaving the lock keeps the stored layer: note 62 is still on layer 1 below, and the
    // alt-click takes out note 61 alone.
    m.cancelNoteLock();
    click (61, juce::ModifierKeys::altModifier);
    EXPECT_EQ (m.getLayerForNote (61), 0);
    EXPECT_EQ (m.getLayerForNote (62), 1);
    EXPECT_GT (coloursOf (strip.createComponentSnapshot (strip.getLocalBounds()), 3), 8u);
}

// Paints into images in memory and reads the pixels back, so it needs no display and runs where
// the other tests of this file are skipped.
TEST (WavelornEditor, LookAndFeelColoursAndKnobDrawing)
{
    WavelornLookAndFeel laf;
    // A JUCE colour id and the value the look-and-feel must give for it, compared as whole ARGB
    // numbers so that the alpha counts too.
    struct Case
    {
        int id;
        juce::uint32 argb;
    };
    for (const auto& c : std::vector<Case> {
             { juce::ResizableWindow::backgroundColourId, 0xff13271e }, { juce::Label::textColourId, 0xffabd0bd },
             { juce::ComboBox::backgroundColourId, 0xff264736 }, { juce::ComboBox::outlineColourId, 0xff44775c },
             { juce::ComboBox::textColourId, 0xffe6f5ec }, { juce::ComboBox::arrowColourId, 0xff54efa0 },
             { juce::PopupMenu::backgroundColourId, 0xff1a3026 }, { juce::PopupMenu::textColourId, 0xffe6f5ec },
             { juce::PopupMenu::highlightedBackgroundColourId, 0xff37a870 },
             { juce::TextButton::buttonColourId, 0xff264736 }, { juce::TextButton::textColourOffId, 0xffabd0bd },
             { juce::TextButton::textColourOnId, 0xff13271e }, { juce::TextEditor::backgroundColourId, 0xff10241b },
             { juce::TextEditor::textColourId, 0xffe6f5ec } })
        EXPECT_EQ (laf.findColour (c.id).getARGB(), c.argb) << std::hex << c.id;

    // Knobs: the value ring (drawn in a pure red fill colour here) shows only
    // away from the zero angle, at 30 % alpha when disabled, and a disabled
    // knob's pointer turns grey.
    const auto drawKnob = [&] (double position, bool bipolar, bool enabled) {
        juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        // With a range of 0 to 1 the value equals the proportion that the drawing call expects, so
        // position can be used for both.
        knob.setRange (0.0, 1.0);
        knob.setValue (position);
        knob.getProperties().set ("bipolar", bipolar);
        knob.setEnabled (enabled);
        // None of the colours listed above has more red than green, so a pure red fill lets the
        // ring be found by its colour alone.
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0000));
        juce::Image image (juce::Image::ARGB, 60, 60, true);
        juce::Graphics g (image);
        // The start and end angles come from the slider itself, so the ring is drawn over the same
        // arc as in the editor.
        const auto params = knob.getRotaryParameters();
        laf.drawRotarySlider (g, 0, 0, 60, 60, (float) position, params.startAngleRadians, params.endAngleRadians, knob);
        return image;
    };
    // Takes any test on a colour, so the same loop counts the full ring, the faint ring and the
    // grey pointer.
    const auto countWhere = [] (const juce::Image& image, auto predicate) {
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += predicate (image.getPixelAt (x, y)) ? 1 : 0;
        return n;
    };
    // Meets the ring at full strength: pure red has 255 against a limit of 30. The faint ring of a
    // disabled knob must fail this test.
    const auto reddish = [] (juce::Colour c) { return c.getRed() > 3 * c.getGreen() + 30 && c.getRed() > 120; };
    // Enough for the ring at 30 % alpha. The theme's own colours do not pass: 0xff264736 has red
    // 38 and green 71.
    const auto faintRed = [] (juce::Colour c) { return c.getRed() > c.getGreen() + 10; };
    EXPECT_EQ (countWhere (drawKnob (0.5, true, true), reddish), 0) << "a centred knob at its centre has no ring";
    EXPECT_EQ (countWhere (drawKnob (0.0, false, true), reddish), 0) << "a unipolar knob at zero has no ring";
    // The limit of 20 pixels asks for a real arc and not a few stray pixels at an edge.
    EXPECT_GT (countWhere (drawKnob (0.25, true, true), reddish), 20);
    const auto disabled = drawKnob (0.9, false, false);
    EXPECT_EQ (countWhere (disabled, reddish), 0);
    EXPECT_GT (countWhere (disabled, faintRed), 20);
    // An exact colour match, which some pixels inside the pointer must reach. The enabled knob
    // drawn at the same position must have none.
    EXPECT_GT (countWhere (disabled, [] (juce::Colour c) { return c.getARGB() == 0xff7fa091; }), 0);
    EXPECT_EQ (countWhere (drawKnob (0.9, false, true), [] (juce::Colour c) { return c.getARGB() == 0xff7fa091; }), 0);

    // A panel frame draws its header band only with a title.
    juce::Image titled (juce::Image::ARGB, 120, 80, true), plain (juce::Image::ARGB, 120, 80, true);
    {
        // Both graphics contexts end with this block, before the images are read.
        juce::Graphics g (titled);
        drawPanelFrame (g, { 0, 0, 120, 80 }, "Filter", juce::Colour (0xffff0000));
        juce::Graphics h (plain);
        drawPanelFrame (h, { 0, 0, 120, 80 }, {}, juce::Colour (0xffff0000));
    }
    EXPECT_EQ (titled.getPixelAt (60, 25).getARGB(), 0xffff0000) << "the accent line under the header";
    // Without a title the same spot must not be full red, so the accent line has gone together
    // with the header.
    EXPECT_NE (plain.getPixelAt (60, 25).getRed(), 0xff);
    EXPECT_EQ (titled.getPixelAt (60, 60), plain.getPixelAt (60, 60)) << "the body is the same";
}

TEST (WavelornEditor, PlayingKeyboardMarksLayersAndTheLockedSet)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    NoteLayer one, two;
    one.number = 1;
    one.notes.set (60);
    const int cutoff = findPatchParameterIndex ("Cutoff");
    one.values[cutoff] = 1.0f;
    two.number = 2;
    two.notes.set (62);
    two.notes.set (64);
    two.values[cutoff] = 2.0f;
    // The layers are set before the editor exists, so its keyboard has to read them when it opens
    // and cannot rely on being told of a change.
    processor.noteLayers.setLayers ({ one, two });
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* e = dynamic_cast<WavelornEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    auto& panel = e->getKeyboardPanel();
    auto& keys = panel.keyboard;
    EXPECT_EQ (keys.getRangeStart(), 0);
    EXPECT_EQ (keys.getRangeEnd(), 127);
    // Notes 0 to 127 are ten full octaves with 7 white keys each, 70, plus C, D, E, F and G of the
    // last one, which makes 75. The keys share the panel's width less 16 pixels.
    EXPECT_FLOAT_EQ (keys.getKeyWidth(), (float) (panel.getWidth() - 16) / 75.0f) << "75 white keys fill the panel";
    // The number is asked for instead of assumed to be 2, so the colour check also holds if the
    // manager numbers its layers anew.
    const int layerOf62 = processor.noteLayers.getLayerForNote (62);
    ASSERT_GE (layerOf62, 1);
    EXPECT_EQ (keys.markColour (62), layerColour (layerOf62));
    EXPECT_EQ (keys.markColour (61).getAlpha(), 0) << "a base-patch key has no mark";

    processor.noteLayers.setLockedNotes ([] {
        std::bitset<128> b;
        b.set (64);
        return b;
    }());
    // Note 64 was placed on the same layer as 62. Locking it changes its own mark only; 62 must
    // keep the layer's colour.
    EXPECT_EQ (keys.markColour (64).getARGB(), 0xff54efa0u) << "the locked set wins over its old layer";
    EXPECT_EQ (keys.markColour (62), layerColour (processor.noteLayers.getLayerForNote (62)));

    // The mark sits at the foot of the key in the drawn keyboard.
    const auto shot = keys.createComponentSnapshot (keys.getLocalBounds());
    // Note 64 is a white key, so its foot is not covered by a black one. The pixel is taken two
    // above the lower edge, in the middle of the key.
    const auto area = keys.getRectangleForKey (64);
    EXPECT_EQ (shot.getPixelAt ((int) area.getCentreX(), (int) area.getBottom() - 2).getARGB(), 0xff54efa0u);
}

TEST (WavelornEditor, HeaderSeparatorsAndLowestPanelsStretchedToTheKeyboard)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    WavelornProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    auto* e = dynamic_cast<WavelornEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    e->setSize (1720, 700);
    const auto& strip = e->getHeaderStrip();
    // Positions at width 1720. The next check compares each one with the pixel 3 to its right at
    // half the header's height, so a separator that is listed but not drawn is found.
    EXPECT_EQ (strip.separators, (std::vector<int> { 774, 1154, 1410, 1538 }));
    const auto header = e->createComponentSnapshot ({ 0, 0, 1720, 46 });
    for (const int x : strip.separators)
        EXPECT_NE (header.getPixelAt (x, 23), header.getPixelAt (x + 3, 23)) << x;

    // Short window: the keyboard sits right under the tallest column.
    auto& keyboard = e->getKeyboardPanel();
    // The lowest edge of all panels marks the foot of the tallest column. In a window too short
    // for them the keyboard follows the panels, 6 below that edge, and not the window.
    int lowest = 0;
    for (int i = 0; i < e->getNumPanels(); ++i)
        lowest = juce::jmax (lowest, e->getPanel (i).getBottom());
    EXPECT_EQ (keyboard.getY(), lowest + 6);
    EXPECT_EQ (keyboard.getHeight(), 126);

    // Tall window: the keyboard moves to the foot and the panels that end
    // their columns reach down to 6 above it (the arpeggiator's step rows
    // make the panels more than 3000 high).
    e->setSize (1200, 4000);
    // The line the columns should end on, 6 above the keyboard as before. It must lie lower than
    // the panels' old end, or there would be nothing to stretch.
    const int line = keyboard.getY() - 6;
    EXPECT_GT (line, lowest);
    int reached = 0;
    for (int i = 0; i < e->getNumPanels(); ++i)
    {
        const auto b = e->getPanel (i).getBounds();
        // No panel may cross the line, and reached counts those that end exactly on it. Two or
        // more are needed, as a single one would mean that just one column was stretched.
        EXPECT_LE (b.getBottom(), line) << i;
        reached += b.getBottom() == line ? 1 : 0;
    }
    EXPECT_GE (reached, 2) << "the last panels of the columns end on the line";
}
