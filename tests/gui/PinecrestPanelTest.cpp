// Pinecrest's editor beyond its grid: the modelled engine's panel laid out on
// the editor's columns, its factory box on the program a state came from,
// the theme picker on the title, controls re-read from their parameters and
// the RANDOM kind box.

#include "GuiTestSupport.h"

#include <map>
#include "hosted/pinecrest/engine/PinecrestFactoryPrograms.h"
#include "hosted/pinecrest/engine/PinecrestGenerator.h"
#include "hosted/pinecrest/engine/PinecrestParameters.h"
#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/interface/PinecrestEditor.h"

using namespace brimvale::test;
using namespace brvl_pinecrest;

namespace
{
// Takes the value in the parameter's own units, so the engine is chosen as 0 or 1. It serves for
// ordinary changes, while setQuietly below serves for those that a control must not hear of.
void setPlain (PinecrestAudioProcessor& p, const juce::String& id, double value) { setParameterPlain (p.state, id, value); }

// Sets a parameter the way a host restore may: no listener hears of it.
void setQuietly (PinecrestAudioProcessor& p, const juce::String& id, double value)
{
    auto* parameter = p.state.getParameter (id);
    // ASSERT_NE leaves only this helper when it fails, not the test that called it. The helper
    // returns before the null pointer is used, and the test goes on with the parameter unchanged.
    ASSERT_NE (parameter, nullptr) << id;
    // setValue expects the normalised 0..1 form, hence the conversion through the parameter's
    // range. It stores the value without calling listeners, whereas setValueNotifyingHost would
    // update the attached controls and leave RefreshControls nothing to prove.
    parameter->setValue (parameter->convertTo0to1 ((float) value));
}

// Leaves the process-wide theme as it was designed for the next test.
struct DesignThemeAfterwards
{
    // Being a destructor, this also runs when a failed ASSERT returns from the test early, so a
    // changed theme can't leak into later tests. Both colours are put back before refreshPalette
    // is called, the same order the theme test uses.
    ~DesignThemeAfterwards()
    {
        getTheme().currentThemeGrey = juce::Colour (designGrey);
        getTheme().currentThemeBlue = juce::Colour (designBlue);
        refreshPalette();
    }
};
} // namespace

TEST (PinecrestPanel, OriginalPanelSitsOnTheEditorsColumns)
{
    PinecrestAudioProcessor p;
    // The engine is chosen before the editor is built, so the constructor already finds it set and
    // no later switch has to be waited for.
    setPlain (p, ids::engine, 1);
    PinecrestAudioProcessorEditor e (p);
    auto& panel = *e.origPanel;
    ASSERT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 34, 1140, 552));
    // Cells are 95 by 92. The glide bend cell below starts at 285 and ends at 380, and column 5
    // starts 22 px further on at 402. The same gap comes again after three more cells: 402 + 3 *
    // 95 = 687, and the release knob sits at 709.
    EXPECT_EQ (panel.cellRect (5, 1), juce::Rectangle<int> (402, 92, 95, 92));

    // A box that shares the cell grid is inset 4 px on both sides and centred in height. The
    // filter type lies in the cell at (402, 92): 402 + 4 = 406, 95 - 8 = 87 and 92 + (92 - 22) / 2
    // = 127. The wave and range boxes have heights of their own and don't follow this sum.
    const std::pair<juce::String, juce::Rectangle<int>> boxes[] = {
        { originalWaveId (0, false), { 4, 28, 87, 22 } },    { originalRangeId (0, true), { 99, 108, 87, 22 } },
        { originalWaveId (1, true), { 4, 292, 87, 22 } },    { ids::a3_f_type, { 406, 127, 87, 22 } },
        { ids::a3_voices, { 4, 403, 87, 22 } },              { ids::a3_glide_mode, { 99, 403, 87, 22 } },
        { ids::a3_lfo_wave, { 823, 415, 145, 22 } },         { ids::a3_lfo_sync, { 823, 449, 145, 22 } },
    };
    for (const auto& [id, bounds] : boxes)
        EXPECT_EQ (panel.findBox (id)->getBounds(), bounds) << id;
    const std::pair<juce::String, juce::Rectangle<int>> knobs[] = {
        { ids::a3_f_cut, { 402, 0, 95, 92 } },       { ids::a3_f_depth, { 497, 92, 95, 92 } },
        { ids::a3_glide_bend, { 285, 276, 95, 92 } }, { originalEnvelopeId (false, "rel"), { 709, 276, 95, 92 } },
        { ids::a3_ch_wet, { 0, 460, 95, 92 } },       { ids::a3_lfo_rate, { 976, 411, 72, 86 } },
        { ids::a3_lfo_att, { 1048, 411, 73, 86 } },
    };
    // The slider's parent is measured, because it is the holder that takes up the cell. A box, by
    // contrast, is compared by its own bounds in the loop above.
    for (const auto& [id, bounds] : knobs)
        EXPECT_EQ (panel.findSlider (id)->getParentComponent()->getBounds(), bounds) << id;

    EXPECT_EQ (panel.matrix.getBounds(), juce::Rectangle<int> (812, 6, 320, 368));
    EXPECT_EQ (panel.getLfoBox(), juce::Rectangle<int> (815, 382, 314, 164));
    // The three preset controls share one line at y 501. The box ends at 420 + 139 = 559, 6 px
    // before the previous button, which ends at 591, 4 px before the next one.
    EXPECT_EQ (panel.presetBox.getBounds(), juce::Rectangle<int> (420, 501, 139, 22));
    EXPECT_EQ (panel.previous.getBounds(), juce::Rectangle<int> (565, 501, 26, 22));
    EXPECT_EQ (panel.next.getBounds(), juce::Rectangle<int> (595, 501, 26, 22));
}

// Walks the processor's own parameter list instead of a list of ids, so a newly added a3_
// parameter fails here until the panel has a control for it.
TEST (PinecrestPanel, EveryOriginalParameterOutsideTheMatrixHasOneBoundControl)
{
    PinecrestAudioProcessor p;
    PinecrestAudioProcessorEditor e (p);
    auto& panel = *e.origPanel;
    int expected = 0;
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged->getParameterID();
        // Ids that begin with a3_mm belong to the matrix, which has its own component, so they are
        // left out of the count as well as the lookup.
        if (! id.startsWith ("a3_") || id.startsWith ("a3_mm"))
            continue;
        ++expected;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (ranged))
        {
            auto* box = panel.findBox (id);
            ASSERT_NE (box, nullptr) << id;
            EXPECT_EQ (box->getNumItems(), choice->choices.size()) << id;
            // The selection is sent synchronously, so the parameter can be read on the next line.
            // Agreement there shows that the box is bound to this parameter and not merely filled
            // with its choices.
            box->setSelectedItemIndex (1, juce::sendNotificationSync);
            EXPECT_EQ (choice->getIndex(), 1) << id;
        }
        else
        {
            // The slider first goes to its maximum so that the return to the default is a real
            // move. Setting a slider to the value it already has sends no notification, and an
            // unbound knob could then pass.
            auto* slider = panel.findSlider (id);
            ASSERT_NE (slider, nullptr) << id;
            // A double click returns the knob to the parameter's default.
            slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
            ASSERT_TRUE (slider->isDoubleClickReturnEnabled()) << id;
            slider->setValue (slider->getDoubleClickReturnValue(), juce::sendNotificationSync);
            // Both sides are normalised. The tolerance covers the trip from the slider's double
            // through the range to a float.
            EXPECT_NEAR (ranged->getValue(), ranged->getDefaultValue(), 1.0e-4f) << id;
        }
    }
    // The loop has found a control for each expected id, so equal totals also rule out a second
    // control for the same id or one for a parameter outside the set.
    EXPECT_EQ ((int) (panel.boxes.size() + panel.knobs.size()), expected);
    // The number is fixed here on purpose: the sum above would still match if a parameter changed
    // between choice and continuous, but this line would not.
    EXPECT_EQ (panel.knobs.size(), 28u);
}

TEST (PinecrestPanel, FactoryBoxShowsTheProgramARestoredStateCameFrom)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 1);
    {
        PinecrestAudioProcessorEditor e (p);
        // Item ids count from 1 because 0 means no selection in a combo box. Id 7 is therefore the
        // program with index 6, the value read back from origPresetIndex further down.
        e.origPanel->presetBox.setSelectedId (7, juce::sendNotificationSync);
        ASSERT_EQ (PinecrestAudioProcessor::getPatchName (p.state), "Liquid Bass");
    }
    // The first editor is closed by now, so whatever the second one shows must have travelled
    // through the saved bytes.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    PinecrestAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    {
        PinecrestAudioProcessorEditor e (restored);
        EXPECT_EQ (e.origPanel->presetBox.getSelectedId(), 7);
        EXPECT_EQ (e.origPanel->presetBox.getText(), "Liquid Bass");
    }
    // Renamed since: the index is still stored, but the box shows none.
    PinecrestAudioProcessor::setPatchName (restored.state, "My Bass");
    {
        PinecrestAudioProcessorEditor e (restored);
        EXPECT_EQ ((int) restored.state.state.getProperty ("origPresetIndex"), 6);
        // The stored index alone isn't enough to select a program: the patch name must still match
        // too. Otherwise the box would claim that \"My Bass\" is the factory sound.
        EXPECT_EQ (e.origPanel->presetBox.getSelectedId(), 0);
        EXPECT_EQ (e.origPanel->presetBox.getTextWhenNothingSelected(), "- presets -");

        // Loading a state saved from that program shows it again.
        juce::TemporaryFile file (".pcpreset");
        // The bytes saved for the host are written out unchanged as the preset file, so this also
        // shows that loadPresetFile reads the same format. The TemporaryFile deletes the file at
        // the end of the scope.
        ASSERT_TRUE (file.getFile().replaceWithData (saved.getData(), saved.getSize()));
        e.loadPresetFile (file.getFile());
        EXPECT_EQ (e.origPanel->presetBox.getSelectedId(), 7);
    }
}

TEST (PinecrestPanel, ThemePickerAppliesLiveResetsAndOutlivesNoEditor)
{
    // Declared first so that it is destroyed last, after the picker, the editor and the processor.
    // The theme is then restored when none of them is left to change it.
    DesignThemeAfterwards designAfterwards;
    PinecrestAudioProcessor p;
    // Held by pointer because the test closes the editor twice while going on with the processor,
    // and the second time with the picker still alive.
    auto editor = std::make_unique<PinecrestAudioProcessorEditor> (p);
    auto picker = editor->createThemePicker();
    // Two 230 px columns with 8 px before, between and after them give 3 * 8 + 2 * 230 = 484. The
    // reset button is centred, (484 - 90) / 2 = 197, and sits 8 px under the selectors, which end
    // at 26 + 250 = 276.
    ASSERT_EQ (picker->getBounds(), juce::Rectangle<int> (0, 0, 484, 318));
    EXPECT_EQ (picker->backgroundLabel.getBounds(), juce::Rectangle<int> (8, 8, 230, 18));
    EXPECT_EQ (picker->highlight.getBounds(), juce::Rectangle<int> (246, 26, 230, 250));
    EXPECT_EQ (picker->resetButton.getBounds(), juce::Rectangle<int> (197, 284, 90, 26));
    EXPECT_EQ (picker->background.getCurrentColour(), juce::Colour (designGrey));

    // The warm grey is half transparent on purpose: the stored theme must be opaque, so 0x80d8c8b0
    // is expected back as 0xffd8c8b0.
    const auto warm = juce::Colour (0x80d8c8b0), green = juce::Colour (0xff30c060);
    picker->background.setCurrentColour (warm, juce::dontSendNotification);
    picker->highlight.setCurrentColour (green, juce::dontSendNotification);
    // Both selectors were set without notification, so this direct call is the single moment at
    // which the pair is applied, with no message loop needed.
    picker->changeListenerCallback (nullptr);
    EXPECT_EQ (p.uiThemeGrey, warm.withAlpha ((juce::uint8) 255).getARGB());
    EXPECT_EQ (p.uiThemeBlue, green.getARGB());
    EXPECT_NE (paletteColour (0xffcdd2da), juce::Colour (0xffcdd2da));
    EXPECT_NE (paletteColour (0xff3ab0ff), juce::Colour (0xff3ab0ff));
    // The header keeps its darkness whatever grey is chosen.
    EXPECT_NEAR (paletteColour (0xff141820).getBrightness(), juce::Colour (0xff141820).getBrightness(), 1.0e-3f);

    // A new editor on the same processor opens in the stored theme.
    getTheme().currentThemeGrey = juce::Colour (designGrey);
    // The shared theme goes back to the design while the processor keeps the chosen colours.
    // Without this the new editor would look right even if it never read them.
    getTheme().currentThemeBlue = juce::Colour (designBlue);
    refreshPalette();
    editor.reset();
    editor = std::make_unique<PinecrestAudioProcessorEditor> (p);
    EXPECT_EQ (getTheme().currentThemeBlue, green);

    // A new picker is needed because the one before was made by the editor that has since been
    // closed.
    picker = editor->createThemePicker();
    picker->reset();
    EXPECT_EQ (p.uiThemeGrey, designGrey);
    EXPECT_EQ (p.uiThemeBlue, designBlue);
    // With the design colours in place the palette must hand back each base colour exactly,
    // including the translucent one, whose alpha of 0x44 has to survive.
    for (const juce::uint32 base : { 0xffcdd2dau, 0xff1a70ccu, 0x443ab0ffu, 0xff141820u })
        EXPECT_EQ (paletteColour (base), juce::Colour (base)) << std::hex << base;

    // Closed editor: the picker's changes go nowhere.
    editor.reset();
    picker->highlight.setCurrentColour (green, juce::dontSendNotification);
    picker->changeListenerCallback (nullptr);
    EXPECT_EQ (p.uiThemeBlue, designBlue);
}

TEST (PinecrestPanel, RefreshControlsRereadsEveryControlFromItsParameter)
{
    PinecrestAudioProcessor p;
    setPlain (p, ids::engine, 0);
    PinecrestAudioProcessorEditor e (p);
    setQuietly (p, ids::f_cut, 1234.0);
    setQuietly (p, ids::f_type, 3);
    setQuietly (p, ids::voice_mode, 2);
    setQuietly (p, ids::o2b_wt_pos, 0.75);
    setQuietly (p, lfoSyncId (2), 9);
    setQuietly (p, lfoRateId (1), 3.0);
    setQuietly (p, ids::a3_f_type, 4);
    setQuietly (p, ids::a3_drive, 0.25);
    // Reads the parameter back through its range instead of repeating the number that was set, so
    // snapping or float rounding of a value such as 1234.0 can't upset the exact comparisons
    // below.
    const auto value = [&] (const juce::String& id) {
        auto* parameter = p.state.getParameter (id);
        return (double) parameter->convertFrom0to1 (parameter->getValue());
    };
    // Proves that the knob is stale before the refresh. If the quiet change had reached it
    // already, the checks below would pass without refreshControls doing anything.
    ASSERT_NE (e.findKnob (ids::f_cut)->getSlider().getValue(), value (ids::f_cut));

    e.refreshControls();
    EXPECT_DOUBLE_EQ (e.findKnob (ids::f_cut)->getSlider().getValue(), value (ids::f_cut));
    // A choice's index is one less than its item id: index 3 is shown as id 4, and in the same way
    // 2 becomes 3 and 9 becomes 10.
    EXPECT_EQ (e.findBox (ids::f_type)->getSelectedId(), 4);
    EXPECT_EQ (e.findBox (ids::voice_mode)->getSelectedId(), 3);
    EXPECT_DOUBLE_EQ (e.slots[3]->position.getValue(), value (ids::o2b_wt_pos));
    EXPECT_EQ (e.lfos[2].sync.getSelectedId(), 10);
    EXPECT_DOUBLE_EQ (e.lfos[1].rate.getSlider().getValue(), value (lfoRateId (1)));
    // The original panel is refreshed too, although engine 0 was chosen at the start of the test.
    EXPECT_EQ (e.origPanel->findBox (ids::a3_f_type)->getSelectedId(), 5);
    EXPECT_DOUBLE_EQ (e.origPanel->findSlider (ids::a3_drive)->getValue(), value (ids::a3_drive));
}

TEST (PinecrestPanel, KindBoxListsRecipesThenTheFixedKindsAndRemembersTheChoice)
{
    PinecrestAudioProcessor p;
    PinecrestAudioProcessorEditor e (p);
    const int recipes = (int) getPatchRecipes().size();
    ASSERT_EQ (e.getRandomBaseCount(), recipes);
    auto& box = e.kindBox;
    ASSERT_EQ (box.getNumItems(), recipes + 8);
    // The default is the fourth fixed kind, after Keys, FX and Drum, and not the first entry of
    // the list.
    EXPECT_EQ (box.getText(), "Anything");
    EXPECT_EQ (box.getItemText (recipes), "Keys");
    EXPECT_EQ (box.getItemText (recipes + 7), "Blend two presets (external)...");
    EXPECT_EQ (box.getItemId (recipes + 5), recipes + 6);

    // Index recipes + 2 is Drum. The stored randomMenu value is this item index, counted from 0
    // without headings, and not the item id, which is one higher.
    box.setSelectedItemIndex (recipes + 2, juce::sendNotificationSync);
    EXPECT_EQ ((int) p.state.state.getProperty ("randomMenu"), recipes + 2);
    // The same list on the other engine, on the same stored choice.
    setPlain (p, ids::engine, 1);
    // Lets messages posted by the engine change be delivered before the box is read, so the checks
    // see the editor after it has followed the switch.
    drainMessages();
    EXPECT_EQ (box.getNumItems(), recipes + 8);
    EXPECT_EQ (box.getText(), "Drum");

    // RANDOM through the box reports on the panel of the engine that plays.
    e.runRandom (5u);
    const auto name = PinecrestAudioProcessor::getPatchName (p.state);
    // The status is asked for at the very time it was shown, so the result doesn't depend on how
    // long the test has taken since.
    EXPECT_TRUE (e.origPanel->matrix.statusAt (e.origPanel->matrix.statusShownAtMs())
                     .text.startsWith ("RANDOM: " + name.toUpperCase()));
}

// The whole list as the box's menu holds it: each recipe under its group
// heading where it starts one, then the three fixed sections; ids count the
// items without the headings from 1. A new editor selects the stored kind.
TEST (PinecrestPanel, KindBoxHeadingsAndIdsFollowTheListAndANewEditorSelectsTheStoredKind)
{
    PinecrestAudioProcessor p;
    const auto& recipes = getPatchRecipes();
    // Keyed by the recipe that opens a group, because the headings depend on where a recipe stands
    // and the recipes themselves are read from the live list.
    const std::map<juce::String, juce::String> headingBefore { { "Bass", "Low end" },
                                                              { "Lead", "Melodic" },
                                                              { "Pad", "Sustained" },
                                                              { "Pluck", "Struck and short" },
                                                              { "Sequence", "Movement and effects" } };
    std::vector<std::pair<juce::String, int>> expected; // text, id (0 for a heading)
    int id = 0;
    for (const auto& recipe : recipes)
    {
        if (auto h = headingBefore.find (recipe.name); h != headingBefore.end())
            expected.emplace_back (h->second, 0);
        // The id advances for items and not for headings, so the first recipe has id 1 even though
        // a heading may stand above it.
        expected.emplace_back (recipe.name, ++id);
    }
    for (const auto& [heading, items] :
         std::vector<std::pair<juce::String, juce::StringArray>> { { "From the Alpha presets", { "Keys", "FX", "Drum" } },
                                                                  { "Surprise", { "Anything", "Super Random" } },
                                                                  { "Variations",
                                                                    { "Mutate current", "Blend two presets",
                                                                      "Blend two presets (external)..." } } })
    {
        expected.emplace_back (heading, 0);
        for (const auto& item : items)
            expected.emplace_back (item, ++id);
    }
    // A name in the map that matches no recipe would just leave its heading out of the expected
    // list. This loop reports the missing name itself instead of a puzzling shift in the
    // comparison.
    for (const auto& name : headingBefore)
    {
        bool found = false;
        for (const auto& recipe : recipes)
            found = found || recipe.name == name.first;
        EXPECT_TRUE (found) << "a recipe named " << name.first;
    }
    {
        PinecrestAudioProcessorEditor e (p);
        std::vector<std::pair<juce::String, int>> listed;
        for (juce::PopupMenu::MenuItemIterator it (*e.kindBox.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            listed.emplace_back (item.text, item.isSectionHeader ? 0 : item.itemID);
        }
        ASSERT_EQ (listed.size(), expected.size());
        for (size_t i = 0; i < listed.size(); ++i)
        {
            EXPECT_EQ (listed[i].first, expected[i].first) << i;
            EXPECT_EQ (listed[i].second, expected[i].second) << i;
        }
        // Index recipes + 5 is \"Mutate current\". The editor closes right after this, so the next
        // one can know the choice only through the processor.
        e.kindBox.setSelectedItemIndex ((int) recipes.size() + 5, juce::sendNotificationSync);
    }
    PinecrestAudioProcessorEditor again (p);
    EXPECT_EQ (again.kindBox.getText(), "Mutate current");
    EXPECT_EQ (again.kindBox.getSelectedItemIndex(), (int) recipes.size() + 5);
}

// A press on the slot's button loads with the automatic frame size, a right
// press there opens the menu instead, and a press beside the button (on the
// position slider's side) does neither.
TEST (PinecrestPanel, TheWavetableSlotLoadsOnlyFromAPressOnItsButton)
{
    WtSlot slot ("A");
    slot.setSize (100, 20);
    std::vector<int> loads;
    // Every load is recorded with its argument, so the last check covers both how many loads there
    // were and which frame size was asked for.
    slot.onLoad = [&loads] (int n) { loads.push_back (n); };
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier),
        right (juce::ModifierKeys::rightButtonModifier);
    slot.mouseDown (mouseEvent (slot, { 80.0f, 10.0f }, { 80.0f, 10.0f }, left));
    EXPECT_TRUE (loads.empty()) << "beside the button";
    // The menu is dismissed and the messages drained before the check, so a late menu callback
    // would be caught here and no open menu is left for the next test.
    slot.mouseDown (mouseEvent (slot, { 10.0f, 10.0f }, { 10.0f, 10.0f }, right));
    juce::PopupMenu::dismissAllActiveMenus();
    drainMessages();
    EXPECT_TRUE (loads.empty()) << "a right press opens the menu";
    slot.mouseDown (mouseEvent (slot, { 10.0f, 10.0f }, { 10.0f, 10.0f }, left));
    EXPECT_EQ (loads, (std::vector<int> { 0 }));
}
