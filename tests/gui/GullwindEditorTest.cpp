// Gullwind's editor: the full-size view, the program screen's texts, the
// timer's page rebuilds, the layer rows, program stepping, the menus and
// preset files, and an editor that goes while messages are pending.

#include "GuiTestSupport.h"
#include "hosted/gullwind/engine/FactoryPrograms.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/interface/GullwindEditor.h"
#include "hosted/gullwind/interface/GullwindWidgets.h"
#include "hosting/HostedPluginModule.h"

#include <limits>
#include <set>

using namespace brimvale::test;
using brvl_gullwind::GullwindAudioProcessor;
using brvl_gullwind::GullwindAudioProcessorEditor;
namespace gwndui = brvl_gullwind::gwndui;

namespace
{
void setRaw (GullwindAudioProcessor& p, const juce::String& id, float raw)
{
    auto* parameter = p.apvts.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (raw));
}

// Looks at every seventh pixel in both directions, which is enough to tell a drawn view from a
// flat fill without reading the whole image.
std::set<juce::uint32> coloursOf (const juce::Image& image)
{
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            colours.insert (image.getPixelAt (x, y).getARGB());
    return colours;
}
} // namespace

TEST (GullwindEditor, OpensInTheFullSizeView)
{
    BRIMVALE_NEEDS_DISPLAY ("the editor is a component on screen");
    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModule ("plugin.gullwind", 100, 100);
    ASSERT_GT (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (rig.p().findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    ASSERT_NE (dynamic_cast<GullwindAudioProcessor*> (hosted->getHostedProcessor().get()), nullptr);
    // The module was added on the processor, not through the canvas, so the cards are rebuilt
    // before this one's full-size view is opened.
    e.canvas.rebuildCards();
    e.setSize (1600, 1000);

    e.canvas.onOpenFullView (card);
    ASSERT_NE (e.fullView, nullptr);
    const auto snapshot = e.fullView->createComponentSnapshot (e.fullView->getLocalBounds());
    // An empty or evenly filled view would give one colour or a handful, so more than 20 among the
    // sampled pixels means the editor really painted.
    EXPECT_GT (coloursOf (snapshot).size(), 20u) << "the metal plate, the screens and their texts";

    // The button's handler is called directly instead of through a click. The view is checked only
    // once the posted messages have run.
    e.fullView->getReturnButton().onClick();
    drainMessages();
    EXPECT_EQ (e.fullView, nullptr);
}

TEST (GullwindEditor, TheScreenNamesTheProgramAndLightsTheMeter)
{
    struct Badge
    {
        int program;
        const char* text;
    };
    // Programs count from 0 and badges from 1, padded to two digits: 6 reads #07 and 99 reads
    // #100. A program of -1 stands for a rolled sound. The largest int has to be widened before 1
    // is added, or the sum would overflow.
    for (const auto& b : { Badge { 6, "FACTORY #07" }, Badge { 11, "FACTORY #12" }, Badge { 99, "FACTORY #100" },
                           Badge { 0, "FACTORY #01" }, Badge { -1, "ROLLED" },
                           Badge { std::numeric_limits<int>::max(), "FACTORY #2147483648" } /* a restored state may hold any integer */ })
        EXPECT_EQ (gwndui::programBadgeText (b.program), b.text) << b.program;

    struct Meter
    {
        float level;
        int lit;
    };
    // The meter has 24 segments and follows decibels, not the plain level: 0.0631 is about -24 dB
    // and lights 12, where a linear scale would light one or two. Levels above 1 stop at 24, and
    // NaN or a negative level lights none.
    for (const auto& m : { Meter { 0.0f, 0 }, Meter { 1.0f, 24 }, Meter { 4.0f, 24 }, Meter { 0.0631f, 12 },
                           Meter { std::numeric_limits<float>::quiet_NaN(), 0 }, Meter { -1.0f, 0 } })
        EXPECT_EQ (gwndui::litMeterSegments (m.level), m.lit) << m.level;

    // The screen itself: a program's name changes what the header screen shows.
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    EXPECT_EQ (editor.getWidth(), 1100);
    EXPECT_EQ (editor.getHeight(), 620);
    // At scale 1 a snapshot pixel is an editor pixel, offset by the area's origin (324, 12). Each
    // snapshot paints the component afresh, so no repaint message has to run between the two.
    const auto before = editor.createComponentSnapshot ({ 324, 12, 462, 132 }, true, 1.0f);
    p.setProgramNameText ("Quite Another Name");
    const auto after = editor.createComponentSnapshot ({ 324, 12, 462, 132 }, true, 1.0f);
    bool differs = false;
    // Only part of the snapshot is compared, x 14..343 and y 45..78, which is x 338..667 and y
    // 57..90 in the editor. A change elsewhere on the screen can't satisfy the test.
    for (int y = 45; y < 79 && ! differs; ++y)
        for (int x = 14; x < 344 && ! differs; ++x)
            differs = before.getPixelAt (x, y) != after.getPixelAt (x, y);
    EXPECT_TRUE (differs);
}

TEST (GullwindEditor, TypeAndModeChangesRebuildThePageWithinOneTick)
{
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    const int built = editor.getPageBuilds();
    // The tick is called by hand, so the test doesn't depend on a running timer. This first one
    // has to come before the changes below, because it sets the signature that later ticks are
    // compared with.
    editor.timerCallback();
    EXPECT_EQ (editor.getPageBuilds(), built) << "the first tick only records the signature";

    for (auto* id : { "ifx1_type", "ifx3_type", "mfx2_type", "mode" })
    {
        const int before = editor.getPageBuilds();
        const float now = (float) gwndui::readParamInt (p.apvts, id);
        // Picks whichever of 0 and 1 the parameter doesn't hold, so each pass is a real change
        // whatever the default is.
        setRaw (p, id, now == 0.0f ? 1.0f : 0.0f);
        editor.timerCallback();
        EXPECT_EQ (editor.getPageBuilds(), before + 1) << id;
        // A second tick with nothing changed must not build again, which shows that the first one
        // stored the new signature.
        editor.timerCallback();
        EXPECT_EQ (editor.getPageBuilds(), before + 1) << id << ": once";
    }
    const int before = editor.getPageBuilds();
    // Moves the volume away from its present value, to 10 from 0 and to 0 from anything else, so
    // the tick does see a changed parameter.
    setRaw (p, "volume", (float) gwndui::readParamInt (p.apvts, "volume") == 0.0f ? 10.0f : 0.0f);
    editor.timerCallback();
    EXPECT_EQ (editor.getPageBuilds(), before) << "other parameters keep the page";

    // Pages and layers build the page again and are limited to their ranges.
    editor.showPage (9);
    // Out-of-range requests go to the nearest end: page 9 becomes 4, layer -3 becomes 0 and
    // envelope 7 becomes 2. The selector button with the page's index lights up with it.
    EXPECT_EQ (editor.getCurrentPage(), 4);
    EXPECT_TRUE (editor.selectorButtons[4].getToggleState());
    EXPECT_FALSE (editor.selectorButtons[0].getToggleState());
    editor.selectLayer (-3);
    EXPECT_EQ (editor.getCurrentLayer(), 0);
    editor.selectEnvelope (7);
    EXPECT_EQ (editor.getEnvelopeTab(), 2);
    ASSERT_NE (editor.getPage(), nullptr);
    EXPECT_EQ (editor.getPage()->getBounds(), juce::Rectangle<int> (178, 201, 900, 400));
}

TEST (GullwindEditor, LayerRowsTakeClicksOnlyWhereALayerPlays)
{
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    // One point inside each layer's row, in editor coordinates. The events go straight to mouseUp,
    // so no window or real pointer is involved.
    const juce::Point<float> layerB (60.0f, 310.0f), layerA (60.0f, 250.0f);
    setRaw (p, "mode", 0.0f);
    editor.mouseUp (mouseEvent (editor, layerB, layerB));
    EXPECT_EQ (editor.getCurrentLayer(), 0) << "one layer: B is off";

    // No tick runs after the mode changes, so the click has to follow the new mode without waiting
    // for the timer.
    setRaw (p, "mode", 1.0f);
    // Pressed on layer A's row and released on layer B's with the drag flag set. The release point
    // alone would pass for a click on B.
    editor.mouseUp (mouseEvent (editor, layerB, layerA, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, true));
    EXPECT_EQ (editor.getCurrentLayer(), 0) << "a drag is no click";
    editor.mouseUp (mouseEvent (editor, layerB, layerB));
    EXPECT_EQ (editor.getCurrentLayer(), 1);

    editor.showPage (3);
    // Layer B is still selected from the click above, so a row that wrongly took this click would
    // show as layer 0.
    editor.mouseUp (mouseEvent (editor, layerA, layerA));
    EXPECT_EQ (editor.getCurrentLayer(), 1) << "the EFFECTS page's rows take no clicks";
}

TEST (GullwindEditor, ProgramStepsWrapAndMenusAskForTheirPrograms)
{
    const int n = (int) brvl_gullwind::gwnd::getFactoryPrograms().size();
    // The expected values below are worked out for 39 programs, so another count stops the test
    // here instead of failing row by row.
    ASSERT_EQ (n, 39);
    struct Step
    {
        int current, delta, applied;
    };
    // Steps wrap at both ends: 38 + 1 gives 0 and 0 - 1 gives 38. After a roll, -1 steps as if
    // program 0 were current, so up gives 1 and down gives 38. The largest int needs a wider sum,
    // since adding 1 would overflow.
    for (const auto& s : { Step { 38, 1, 0 }, Step { 0, -1, 38 }, Step { -1, -1, 38 }, Step { -1, 1, 1 }, Step { 5, 1, 6 },
                             Step { std::numeric_limits<int>::max(), 1, 11 } /* (2^31) mod 39 */, Step { std::numeric_limits<int>::max(), -1, 9 } })
        EXPECT_EQ (gwndui::steppedProgram (s.current, s.delta, n), s.applied) << s.current << " " << s.delta;

    struct Result
    {
        int item;
        std::optional<int> category;
    };
    // Item ids from 100 up are a category plus 100, so 105 is category 5. 99 maps to -1 for any
    // category and 98 to 1000 for Super Random. Zero, which JUCE returns for a dismissed menu, and
    // negative results give no category at all.
    for (const auto& r : { Result { 99, -1 }, Result { 98, 1000 }, Result { 105, 5 }, Result { 0, std::nullopt },
                           Result { -1, std::nullopt } })
        EXPECT_EQ (gwndui::randomMenuCategory (r.item), r.category) << r.item;

    // The random menu: the categories in the kinds' order, then any category and Super Random.
    juce::StringArray randomItems;
    const auto randomMenu = gwndui::makeRandomPresetMenu();
    // Entries without a positive id, such as separators and headings, can't be chosen and are left
    // out of the comparison.
    for (juce::PopupMenu::MenuItemIterator it (randomMenu); it.next();)
        if (it.getItem().itemID > 0)
            randomItems.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
    EXPECT_EQ (randomItems.joinIntoString ("|"),
               "108 Currents|112 Breezes|105 Pads|104 Voices & Air|110 Sea & Shore|103 Strings|100 Keys|102 Bells|"
               "101 Organs|106 Plucks & Stabs|107 Leads|109 Basses|111 Arps & Ripples|99 Surprise Me (any category)|"
               "98 Super Random (anything goes)");

    // The factory menu: every program once, the current one ticked, none after a roll.
    auto tickedAndCount = [] (const juce::PopupMenu& menu) {
        // The iterator descends into submenus, so the entries that merely open one are skipped and
        // only the programs are counted. Item ids are the program plus 1, because 0 means a
        // dismissed menu. `ticked` stays -1 when no item has a tick.
        int ticked = -1, count = 0;
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            if (item.subMenu != nullptr || item.itemID <= 0)
                continue;
            ++count;
            if (item.isTicked)
                ticked = item.itemID - 1;
        }
        return std::make_pair (ticked, count);
    };
    const auto onSeventh = gwndui::makeFactoryProgramMenu (6), afterRoll = gwndui::makeFactoryProgramMenu (-1);
    EXPECT_EQ (tickedAndCount (onSeventh), std::make_pair (6, n));
    EXPECT_EQ (tickedAndCount (afterRoll), std::make_pair (-1, n));

    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    // Starts on the last program so that one step forward has to wrap to 0 through the editor as
    // well, not just in steppedProgram().
    p.loadFactoryProgram (38);
    editor.stepFactoryProgram (1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    editor.applyRandomMenuResult (105);
    EXPECT_EQ (p.getCurrentProgram(), -1);
    EXPECT_EQ (p.getProgramCategory(), "Pads");
    // The roll left the current program at -1, so this step lands on 1, as in the table above.
    editor.stepFactoryProgram (1);
    EXPECT_EQ (p.getCurrentProgram(), 1);
    editor.applyFactoryMenuResult (7);
    EXPECT_EQ (p.getCurrentProgram(), 6);
    editor.applyFactoryMenuResult (0);
    EXPECT_EQ (p.getCurrentProgram(), 6) << "a dismissed menu changes nothing";
}

TEST (GullwindEditor, PresetFilesCarryTheStateUnderTheirOwnExtension)
{
    // createTempFile only picks an unused name. The folder itself is made on the next line.
    const auto folder = juce::File::createTempFile ("gullwind-presets");
    ASSERT_TRUE (folder.createDirectory());
    // The extension is added when there is none, replaced when it is another one and kept when it
    // is already right.
    for (auto* name : { "pad", "pad.txt", "pad.gullwind" })
        EXPECT_EQ (gwndui::presetSaveTarget (folder.getChildFile (name)), folder.getChildFile ("pad.gullwind")) << name;

    GullwindAudioProcessor source;
    source.loadFactoryProgram (6);
    // Saved under ".txt" on purpose: the file must land as seventh.gullwind, which is the name
    // loaded further down.
    ASSERT_EQ (gwndui::savePresetFile (source, folder.getChildFile ("seventh.txt")), gwndui::SaveResult::saved);
    // A folder that cannot be written reports the failure.
    EXPECT_EQ (gwndui::savePresetFile (source, folder.getChildFile ("no-such-folder").getChildFile ("x")),
               gwndui::SaveResult::failed);
    // So does a write that stops part-way (a full disk), and the old preset stays whole.
    const auto kept = folder.getChildFile ("kept.gullwind");
    ASSERT_TRUE (kept.replaceWithText ("keep me"));
    {
        // The limit lasts for this block only, so the reads and saves around it aren't affected.
        // The old seven bytes can survive a failed save only if the new state isn't written
        // straight over them.
        const brimvale::test::FileSizeLimit limit (16);
        EXPECT_EQ (gwndui::savePresetFile (source, kept), gwndui::SaveResult::failed);
    }
    EXPECT_EQ (kept.loadFileAsString(), "keep me");
    // A fresh processor, so the program and name checked below can only have come from the file.
    GullwindAudioProcessor reader;
    EXPECT_TRUE (gwndui::loadPresetFile (reader, folder.getChildFile ("seventh.gullwind")));
    EXPECT_EQ (reader.getCurrentProgram(), 6);
    EXPECT_EQ (reader.getProgramNameText(), source.getProgramNameText());

    // A folder or a vanished file changes nothing.
    EXPECT_FALSE (gwndui::loadPresetFile (reader, folder));
    EXPECT_FALSE (gwndui::loadPresetFile (reader, folder.getChildFile ("gone.gullwind")));
    EXPECT_EQ (reader.getCurrentProgram(), 6);
    folder.deleteRecursively();
}

// The dialog asks before it overwrites the name typed; a ".gullwind" file that
// the extension rule turns that name into is asked about too, never replaced
// unasked.
TEST (GullwindEditor, SavingOverAFileTheExtensionLeadsToAsksFirst)
{
    const auto folder = juce::File::createTempFile ("gullwind-save");
    ASSERT_TRUE (folder.createDirectory());
    const auto existing = folder.getChildFile ("pad.gullwind");
    ASSERT_TRUE (existing.replaceWithText ("keep"));
    GullwindAudioProcessor p;
    GullwindAudioProcessorEditor editor (p);
    // Cancel has to come first: it needs the file's original text, which the second pass
    // overwrites with the state.
    for (const int answer : { 0, 1 })
    {
        // The name passed in, pad.txt, doesn't exist. The file at risk is pad.gullwind, which the
        // extension rule turns it into.
        editor.completePresetSave (folder.getChildFile ("pad.txt"));
        drainMessages();
        auto* box = onDesktop<juce::AlertWindow> ("Save Gullwind preset");
        ASSERT_NE (box, nullptr) << "asked before pad.gullwind is replaced";
        EXPECT_EQ (existing.loadFileAsString(), "keep");
        // Ends the box with 0 for Cancel or 1 for Replace. The answer is delivered through the
        // message queue, so the file is read only after draining.
        box->exitModalState (answer);
        drainMessages();
        juce::MemoryBlock written;
        ASSERT_TRUE (existing.loadFileAsData (written));
        if (answer == 0)
            EXPECT_EQ (existing.loadFileAsString(), "keep") << "Cancel keeps the file";
        else
            EXPECT_EQ (written, [&p] { juce::MemoryBlock m; p.getStateInformation (m); return m; }()) << "Replace writes the state";
    }
    // No fresh.gullwind exists yet, so the save goes through without a box.
    editor.completePresetSave (folder.getChildFile ("fresh.txt"));
    drainMessages();
    EXPECT_EQ (onDesktop<juce::AlertWindow> ("Save Gullwind preset"), nullptr) << "nothing to ask about";
    EXPECT_TRUE (folder.getChildFile ("fresh.gullwind").existsAsFile());
    folder.deleteRecursively();
}

TEST (GullwindEditor, ProgramChangesAfterTheEditorWentReachNothing)
{
    GullwindAudioProcessor p;
    {
        // The inner block destroys the editor while the processor lives on, which is the order a
        // host uses when it closes a plugin window.
        GullwindAudioProcessorEditor editor (p);
        const int built = editor.getPageBuilds();
        p.loadFactoryProgram (3);
        drainMessages();
        EXPECT_EQ (editor.getPageBuilds(), built + 1) << "a program change rebuilds the page once";
        p.loadFactoryProgram (4); // its message is still pending when the editor goes
    }
    // Runs the message that was posted for the destroyed editor. The load that follows covers the
    // other case, a change made when no editor is left to hear it.
    drainMessages();
    p.loadFactoryProgram (5);
    drainMessages();
    EXPECT_EQ (p.getCurrentProgram(), 5);
}

namespace
{
// The parameter ids the page's controls are bound to, and the captions of
// its knobs by id.
std::set<juce::String> boundIds (const brvl_gullwind::PageComp& page)
{
    // Only the page's direct children are searched, and those without a component ID are skipped.
    // Being a set, it hides duplicates, so a count is 0 or 1.
    std::set<juce::String> ids;
    for (auto* child : page.getChildren())
        if (child->getComponentID().isNotEmpty())
            ids.insert (child->getComponentID());
    return ids;
}

template <typename Widget>
Widget* widgetFor (const brvl_gullwind::PageComp& page, const juce::String& id)
{
    // The first child with the id decides. The result is null both when no child has it and when
    // that child is of another type, so callers assert on it before use.
    for (auto* child : page.getChildren())
        if (child->getComponentID() == id)
            return dynamic_cast<Widget*> (child);
    return nullptr;
}
} // namespace

TEST (GullwindEditor, PagesBindTheEditedLayerAndTheGlobalControls)
{
    GullwindAudioProcessor p;
    // Two layers have to be on before layer 1 is selected, because with one layer a page build
    // falls back to layer 0.
    setRaw (p, "mode", 1);
    GullwindAudioProcessorEditor editor (p);
    struct Case
    {
        int page, layer;
        std::vector<const char*> bound, unbound;
    };
    // Ids starting with "o1_" belong to layer 0 and those with "o2_" to layer 1, while ids without
    // a prefix are shared. On page 0 with layer 1, "o2_fA" must be bound and "o1_fA" must not, but
    // "porta" is there for either layer.
    const Case cases[] = {
        { 0, 0, { "o1_hiWave", "o1_fA", "o1_aegSustain", "porta", "volume", "ifx3_type", "mfx2_on", "arpTempo" }, { "o2_fA" } },
        { 0, 1, { "o2_hiWave", "o2_fA", "porta", "bend", "eqMidHz" }, { "o1_fA", "o2_loRev" } },
        { 1, 1, { "o2_loRev", "o2_hiOfs", "o2_velSw", "o2_fTrim", "legato" }, { "o1_loRev" } },
        { 2, 1, { "o2_fegStart", "o2_fEgB", "o2_l1Wave", "o2_l2Key", "o2_fL2A", "o2_aL1" }, { "pegStart" } },
        { 3, 0, { "ifx1_mix", "mfx1_send", "mfx2_ret", "eqHi" }, { "o1_fA" } },
    };
    for (const auto& c : cases)
    {
        editor.showPage (c.page);
        editor.selectLayer (c.layer);
        // The page is fetched after both calls, since each of them builds it again and a pointer
        // taken earlier would be stale.
        ASSERT_NE (editor.getPage(), nullptr);
        const auto ids = boundIds (*editor.getPage());
        for (auto* id : c.bound)
            EXPECT_EQ (ids.count (id), 1u) << c.page << " " << c.layer << " " << id;
        for (auto* id : c.unbound)
            EXPECT_EQ (ids.count (id), 0u) << c.page << " " << c.layer << " " << id;
        // Buttons 0 to 4 select pages, and 5 and 6 select the layers. The layer buttons have no
        // use on page 3, where the effects are shared by both layers.
        EXPECT_EQ (editor.selectorButtons[5].isVisible(), c.page != 3) << c.page;
    }

    // The wave boxes list every wave index; "No Effect" captions its knobs "-".
    editor.showPage (0);
    auto* waves = widgetFor<gwndui::ParamChoice> (*editor.getPage(), "o1_hiWave");
    ASSERT_NE (waves, nullptr);
    EXPECT_EQ (waves->box.getNumItems(), brvl_gullwind::gwnd::getWaveCount());
    // The type is set before the page is shown, so the knobs get their captions from this build
    // and no tick is needed.
    setRaw (p, "ifx2_type", 0);
    editor.showPage (3);
    auto* knob = widgetFor<gwndui::ParamKnob> (*editor.getPage(), "ifx2_p3");
    ASSERT_NE (knob, nullptr);
    EXPECT_EQ (knob->label, "-");

    // The pitch envelope's depths address both layers from either one.
    editor.showPage (2);
    // Layer B is the edited one here, yet the "o1_" depth must be bound next to the "o2_" one.
    editor.selectLayer (1);
    editor.selectEnvelope (2);
    const auto pitchIds = boundIds (*editor.getPage());
    for (auto* id : { "pegStart", "pegReleaseT", "o1_pegInt", "o2_pegInt" })
        EXPECT_EQ (pitchIds.count (id), 1u) << id;

    // One layer: a rebuild falls back to layer A and disables "LAYER B".
    setRaw (p, "mode", 0);
    // Builds the page directly instead of waiting for a tick to notice the mode. Layer B was still
    // selected, so the fall back to 0 is a real change.
    editor.buildPage();
    EXPECT_EQ (editor.getCurrentLayer(), 0);
    EXPECT_TRUE (editor.selectorButtons[5].getToggleState());
    EXPECT_FALSE (editor.selectorButtons[6].isEnabled());
}
