// What a chosen browser row does: modules at free spots, hosted cards with
// their wiring, patch versions of hosted sub-instruments, generators and
// patch tools.

#include "GuiTestSupport.h"
#include "HostedTestSupport.h"
#include "engine/OpaltoneVoices.h"
#include "generators/PatchGenerators.h"

using namespace brimvale::test;
using namespace brimvale::plugins;

namespace
{
int generatorMenus = 0;
juce::Component* menuTarget = nullptr;

bool registeredGenerators = [] {
    brimvale::presets::PatchGenerator g;
    g.id = "test.generator";
    g.name = "Test Generator";
    g.makeBuilder = [] (std::uint32_t seed) -> brimvale::presets::BuildFunction {
        return [seed] (BrimvaleZuzaderAudioProcessor& p) {
            const int osc = p.addModule ("osc.basic", 100, 100);
            const int out = p.addModule ("io.audioOut", 500, 100);
            p.addCable (osc, "audioOut", out, "audioIn");
            return juce::String ("Generated ") + juce::String (seed % 7);
        };
    };
    g.buildMenu = [] (juce::PopupMenu& menu, const brimvale::presets::MenuContext& context) {
        ++generatorMenus;
        menuTarget = context.target;
        menu.addItem ("Build", [apply = context.applyBuild] {
            apply ([] (BrimvaleZuzaderAudioProcessor&) { return juce::String ("From menu"); });
        });
    };
    brimvale::presets::addGeneratorForTests (g);

    brimvale::presets::PatchGenerator empty;
    empty.id = "test.emptygenerator";
    empty.name = "Empty";
    empty.makeBuilder = [] (std::uint32_t) { return brimvale::presets::BuildFunction(); };
    brimvale::presets::addGeneratorForTests (empty);

    brimvale::presets::PatchTool tool;
    tool.id = "test.tool";
    tool.name = "Test Tool";
    tool.apply = [] (BrimvaleZuzaderAudioProcessor& p, std::uint32_t) {
        p.addModule ("util.lfo", 700, 300);
        return juce::String ("Echo");
    };
    brimvale::presets::addPatchToolForTests (tool);

    brimvale::presets::PatchTool quiet;
    quiet.id = "test.quiettool";
    quiet.name = "Quiet Tool";
    quiet.apply = [] (BrimvaleZuzaderAudioProcessor&, std::uint32_t) { return juce::String(); };
    brimvale::presets::addPatchToolForTests (quiet);
    return true;
}();

// A hosted effect. HostedRig puts a stand-in card over the test processor in
// the place of its real card for the length of a test.
juce::String effectPluginId()
{
    for (auto& r : getHostedPluginTable())
        if (r.category == 3 && r.audioIn)
            return r.id;
    return {};
}

// A converter that builds one oscillator at the origin and names the result.
struct ConverterLog
{
    juce::Point<int> origin { -1, -1 };
    juce::String name = "Converted";
};

PatchConverter makeConverter (ConverterLog& log)
{
    return [&log] (BrimvaleZuzaderAudioProcessor& p, juce::AudioProcessor&, juce::Point<int> origin) {
        log.origin = origin;
        PatchPorts ports;
        ports.name = log.name;
        const int osc = p.addModule ("osc.basic", origin.x, origin.y);
        ports.audioOuts.push_back ({ osc, "audioOut" });
        return ports;
    };
}

struct HostedRig
{
    explicit HostedRig (const juce::String& id) : pluginId (id), registrations (id), card (id)
    {
        registerProcessorFactory (pluginId, [] { return new TestHostedProcessor(); });
        registerHostedImporter (pluginId, {}, {});
    }
    juce::String pluginId;
    // The real factory and converter come back once the stand-in is gone.
    ScopedHostedRegistrations registrations;
    ScopedHostedCardType card;
};
} // namespace

TEST (SidebarItems, FreeSpotsCycleAndStepAroundModules)
{
    {
        EditorRig rig;
        const std::pair<int, int> expected[] = { { 40, 40 },   { 76, 70 },  { 112, 100 },
                                                 { 148, 130 }, { 40, 160 }, { 76, 190 } };
        for (auto [x, y] : expected)
        {
            rig.e().handleSidebarItem ("util.lfo", false);
            auto* m = rig.p().findModule (rig.e().canvas.selectedModule);
            ASSERT_NE (m, nullptr);
            EXPECT_EQ (juce::Point<int> (m->x, m->y), juce::Point<int> (x, y));
        }
        EXPECT_EQ (rig.e().canvas.cards.size(), 6u);
    }
    {
        EditorRig rig;
        rig.e().canvas.setZoom (0.5f, { 0.0f, 0.0f });
        EXPECT_EQ (rig.e().findFreeSpot(), juce::Point<int> (80, 80));
    }
    {
        EditorRig rig;
        rig.p().addModule ("util.lfo", 45, 35);
        EXPECT_EQ (rig.e().findFreeSpot(), juce::Point<int> (76, 70));
    }
    {
        // Every moved candidate taken: the twelfth move is used regardless.
        EditorRig rig;
        for (int i = 0; i <= 12; ++i)
            rig.p().addModule ("util.lfo", 40 + 36 * i, 40 + 30 * i);
        EXPECT_EQ (rig.e().findFreeSpot(), juce::Point<int> (40 + 36 * 12, 40 + 30 * 12));
    }
    {
        // A new editor starts the cycle again.
        EditorRig rig;
        rig.e().findFreeSpot();
        rig.open();
        EXPECT_EQ (rig.e().findFreeSpot(), juce::Point<int> (40, 40));
    }
}

TEST (SidebarItems, AnUnknownTypeAddsNothingAndSelectsNothing)
{
    EditorRig rig;
    rig.e().handleSidebarItem ("util.nosuchtype", false);
    EXPECT_TRUE (rig.p().modules.empty());
    EXPECT_EQ (rig.e().canvas.selectedModule, -1);
    rig.e().handleSidebarItem ("plugingui:nosuchplugin", false);
    EXPECT_TRUE (rig.p().modules.empty());
    EXPECT_EQ (rig.e().canvas.selectedModule, -1);
}

TEST (SidebarItems, APluginRowAddsItsCardWiredToTheOutput)
{
    const auto id = effectPluginId();
    ASSERT_TRUE (id.isNotEmpty()) << "no hosted effect";
    HostedRig hosted (id);
    EditorRig rig;
    rig.e().handleSidebarItem ("plugingui:" + id, false);
    const int card = rig.e().canvas.selectedModule;
    ASSERT_GE (card, 0);
    EXPECT_EQ (rig.p().findModule (card)->info->id, "plugin." + id);
    const int out = rig.p().findModuleOfType ("io.audioOut");
    ASSERT_GE (out, 0);
    EXPECT_NE (std::find (rig.p().cables.begin(), rig.p().cables.end(), Cable { card, "audioOut", out, "audioIn" }),
               rig.p().cables.end());
    EXPECT_EQ (rig.e().canvas.cards.size(), rig.p().modules.size());
    // Outside the effect plug-in an effect's input stays open without an audio-input card.
    EXPECT_LT (rig.p().findModuleOfType ("io.audioIn"), 0);
}

TEST (SidebarItems, PatchVersions)
{
    const auto id = effectPluginId();
    ASSERT_TRUE (id.isNotEmpty()) << "no hosted effect";
    HostedRig hosted (id);
    ConverterLog log;
    bool presetAccepted = true;
    registerHostedImporter (
        id, [&presetAccepted] (juce::AudioProcessor&, const juce::File&) { return presetAccepted; },
        makeConverter (log));
    const auto* entry = findPluginEntry (id);
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->patchConverter);

    EditorRig rig;
    auto& e = rig.e();

    // "Add to this patch" goes right of the right-most card, level with the top-most.
    rig.p().addModule ("util.lfo", 100, 200);
    EXPECT_EQ (e.originForAddedVersion(), juce::Point<int> (430, 200));
    rig.p().patchName = "Mine";
    ASSERT_TRUE (e.buildPatchVersion (id, {}, false));
    EXPECT_EQ (log.origin, juce::Point<int> (430, 200));
    EXPECT_EQ (rig.p().patchName, "Mine");
    EXPECT_EQ (rig.p().modules.size(), 3u) << "the lfo, the oscillator and an audio output";

    // "New patch" replaces it and is named after the version.
    ASSERT_TRUE (e.buildPatchVersion (id, {}, true));
    EXPECT_EQ (log.origin, juce::Point<int> (60, 60));
    EXPECT_EQ (rig.p().patchName, "Converted");
    EXPECT_FALSE (rig.p().fitViewPending);
    EXPECT_EQ (e.canvas.cards.size(), rig.p().modules.size());

    // From a preset file: named after the plug-in and the preset.
    const auto preset = rig.temp.folder.getChildFile ("Warm Pad.preset");
    preset.replaceWithText ("preset");
    ASSERT_TRUE (e.buildPatchVersion (id, preset, true));
    EXPECT_EQ (rig.p().patchName, entry->name + " - Warm Pad");

    // A rejected preset changes nothing and says so.
    const auto before = rig.signature();
    presetAccepted = false;
    {
        CapturedAlerts alerts;
        EXPECT_FALSE (e.buildPatchVersion (id, preset, true));
        ASSERT_EQ (alerts.alerts.size(), 1u);
        EXPECT_EQ (alerts.alerts.front().title, "Plugins");
        EXPECT_EQ (alerts.alerts.front().message, "That preset could not be read.");
    }
    EXPECT_EQ (rig.signature(), before);

    // A version built without a name has replaced the patch: the cards follow it.
    log.name = {};
    {
        CapturedAlerts alerts;
        EXPECT_FALSE (e.buildPatchVersion (id, {}, true));
        ASSERT_EQ (alerts.alerts.size(), 1u);
        EXPECT_EQ (alerts.alerts.front().message, "The patch version could not be built.");
    }
    EXPECT_EQ (e.canvas.cards.size(), rig.p().modules.size());
    for (auto& card : e.canvas.cards)
        EXPECT_NE (rig.p().findModule (card->moduleId), nullptr) << "no card of a module that is gone";
    // A failed version is not fitted here: the generated patch's pending fit stays.
    EXPECT_TRUE (rig.p().fitViewPending);

    // Without a converter there is no version at all.
    registerHostedImporter (id, {}, {});
    {
        CapturedAlerts alerts;
        EXPECT_FALSE (e.buildPatchVersion (id, {}, true));
        EXPECT_EQ (alerts.alerts.size(), 1u);
    }
}

TEST (SidebarItems, GeneratorsBuildWholePatches)
{
    EditorRig rig;
    auto& e = rig.e();
    rig.p().addModule ("util.lfo", 10, 10);

    // A left click builds even when the generator has a menu.
    generatorMenus = 0;
    e.handleSidebarItem ("test.generator", false);
    EXPECT_EQ (generatorMenus, 0);
    EXPECT_TRUE (rig.p().patchName.startsWith ("Generated "));
    EXPECT_EQ (rig.p().modules.size(), 2u);
    EXPECT_EQ (e.canvas.cards.size(), 2u);
    EXPECT_FALSE (rig.p().fitViewPending);

    // An empty build function changes nothing.
    const auto before = rig.signature();
    e.handleSidebarItem ("test.emptygenerator", false);
    EXPECT_EQ (rig.signature(), before);

    // With "With Mutation" the Mutator keeps a snapshot and moves the values.
    rig.p().withMutation = true;
    const auto mutated = e.mutatorPanel.getNumUndoSnapshots();
    e.applyGeneratedPatch ([] (BrimvaleZuzaderAudioProcessor& p) {
        p.addModule ("osc.basic", 0, 0);
        return juce::String ("Mutated");
    });
    EXPECT_EQ (e.mutatorPanel.getNumUndoSnapshots(), mutated + 1);
    EXPECT_EQ (rig.p().patchName, "Mutated");

    if (haveDisplay())
    {
        e.setVisible (true);
        e.addToDesktop (0);
        // The smallest window: the patch area is laid out at half scale, and
        // so is a menu attached to it.
        e.setSize (600, 350);
        ASSERT_FLOAT_EQ (e.uiScale, 0.5f);
        auto& desktop = juce::Desktop::getInstance();
        std::vector<juce::Component*> before;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            before.push_back (desktop.getComponent (i));
        e.handleSidebarItem ("test.generator", true);
        EXPECT_EQ (generatorMenus, 1) << "the options menu";
        EXPECT_EQ (menuTarget, &e.canvas) << "follow-up menus are shown on the patch area";
        std::vector<float> menuScales;
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); std::find (before.begin(), before.end(), c) == before.end())
                menuScales.push_back (c->getDesktopScaleFactor() / desktop.getGlobalScaleFactor());
        ASSERT_EQ (menuScales.size(), 1u) << "one menu window";
        EXPECT_NEAR (menuScales.front(), 0.5f, 1.0e-4f) << "at the patch area's scale";
        juce::PopupMenu::dismissAllActiveMenus();
        drainMessages();
        e.removeFromDesktop();
    }
}

TEST (SidebarItems, PatchToolsAddToThePatchAndItsName)
{
    EditorRig rig;
    auto& e = rig.e();
    e.handleSidebarItem ("test.tool", false);
    EXPECT_EQ (rig.p().patchName, "Init + Echo");
    e.handleSidebarItem ("test.tool", false);
    EXPECT_EQ (rig.p().patchName, "Init + Echo") << "the same label once";
    EXPECT_EQ (rig.p().modules.size(), 2u);
    EXPECT_EQ (e.canvas.cards.size(), 2u);
    e.handleSidebarItem ("test.quiettool", false);
    EXPECT_EQ (rig.p().patchName, "Init + Echo");
}

TEST (SidebarItems, TheBrowserSendsItsRowsItems)
{
    std::vector<std::pair<juce::String, bool>> sent;
    SidebarComponent browser ([&sent] (const juce::String& item, bool options) { sent.push_back ({ item, options }); });
    juce::uint32 now = 10000;
    browser.clock = [&now] { return now; };
    browser.openSections = { "section.4", "section.4.LFOs", "presets" };
    browser.rebuildList();

    auto rowOf = [&browser] (const juce::String& id) -> const SidebarRow* {
        for (auto& row : browser.rows)
            if (row.itemId == id)
                return &row;
        return nullptr;
    };
    // Rows act on the second click on the same part.
    auto twice = [&] (juce::Point<int> p, bool right) {
        now += 1000;
        browser.handleClick (p, right, false);
        now += 100;
        browser.handleClick (p, right, false);
    };

    auto* lfo = rowOf ("util.lfo");
    ASSERT_NE (lfo, nullptr);
    twice (lfo->bounds.getCentre(), false);
    twice (lfo->bounds.getCentre(), true);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], std::make_pair (juce::String ("util.lfo"), false));
    EXPECT_EQ (sent[1], std::make_pair (juce::String ("util.lfo"), false))
        << "only action rows with a menu ask for one";

    // A generator row with a menu has a menu zone at its right end.
    sent.clear();
    auto* generator = rowOf ("test.generator");
    ASSERT_NE (generator, nullptr);
    const auto b = generator->bounds;
    twice ({ b.getX() + 10, b.getCentreY() }, false);
    twice ({ b.getRight() - 10, b.getCentreY() }, false);
    ASSERT_EQ (sent.size(), 2u);
    EXPECT_EQ (sent[0], std::make_pair (juce::String ("test.generator"), false));
    EXPECT_EQ (sent[1], std::make_pair (juce::String ("test.generator"), true));

    // The search narrows the rows.
    browser.searchText = "lfo";
    browser.rebuildList();
    for (auto& row : browser.rows)
        if (row.itemId.isNotEmpty())
            EXPECT_TRUE (row.label.containsIgnoreCase ("lfo") || row.itemId.containsIgnoreCase ("lfo")
                         || row.hint == "LFOs")
                << row.itemId;
}

// A module row chosen in the editor's own browser lands at the first free spot
// of the visible canvas, is selected and makes one undo step.
TEST (SidebarItems, AddingFromTheBrowserPlacesTheCardAndRecordsOneUndoStep)
{
    EditorRig rig;
    auto& e = rig.e();
    auto& p = rig.p();
    e.setSize (1200, 800);
    e.historyStep();
    const auto undoSteps = p.undoStack.size();
    const auto modulesBefore = p.modules.size();

    juce::uint32 now = 10000;
    e.sidebar.clock = [&now] { return now; };
    e.sidebar.openSections = { "section.1", "section.1.Oscillators" };
    e.sidebar.rebuildList();
    const SidebarRow* row = nullptr;
    for (auto& r : e.sidebar.rows)
        if (r.itemId == "osc.basic")
            row = &r;
    ASSERT_NE (row, nullptr);
    const auto at = row->bounds.getCentre();

    e.sidebar.handleClick (at, false, false);
    EXPECT_EQ (p.modules.size(), modulesBefore) << "one click only arms the row";
    now += 300;
    e.sidebar.handleClick (at, false, false);
    ASSERT_EQ (p.modules.size(), modulesBefore + 1);

    auto* added = p.modules.back().get();
    const int addedId = added->id;
    EXPECT_EQ (added->info->id, "osc.basic");
    const auto spot = juce::Point<int> (juce::roundToInt ((40 - e.canvas.panX) / e.canvas.zoom),
                                        juce::roundToInt ((40 - e.canvas.panY) / e.canvas.zoom));
    EXPECT_EQ (juce::Point<int> (added->x, added->y), spot);
    EXPECT_EQ (e.canvas.selectedModule, added->id);
    EXPECT_EQ (e.canvas.cards.size(), p.modules.size());

    e.historyStep();
    EXPECT_EQ (p.undoStack.size(), undoSteps + 1);
    e.historyStep();
    EXPECT_EQ (p.undoStack.size(), undoSteps + 1);

    e.undoOrRedo (false);
    EXPECT_EQ (p.modules.size(), modulesBefore);
    EXPECT_EQ (p.findModule (addedId), nullptr);
}

// The header hands the browser its text as typed: a text of blanks alone is
// a search (with no terms every row matches), not the sections.
TEST (SidebarItems, TheBrowserSearchesTheTextTheHeaderHolds)
{
    EditorRig rig;
    auto& e = rig.e();
    ASSERT_TRUE (e.sidebarHeader.onSearchChanged);

    e.sidebarHeader.onSearchChanged (" ");
    EXPECT_EQ (e.sidebar.searchText, " ");
    ASSERT_FALSE (e.sidebar.rows.empty());
    EXPECT_TRUE (e.sidebar.rows.front().label.endsWith (" matches")) << e.sidebar.rows.front().label;

    e.sidebarHeader.onSearchChanged (" lfo ");
    EXPECT_EQ (e.sidebar.searchText, " lfo ");
    for (auto& row : e.sidebar.rows)
        if (row.itemId.isNotEmpty())
            EXPECT_TRUE (row.label.containsIgnoreCase ("lfo") || row.itemId.containsIgnoreCase ("lfo")
                         || row.hint == "LFOs")
                << row.itemId;

    e.sidebarHeader.onSearchChanged ({});
    EXPECT_TRUE (e.sidebar.searchText.isEmpty());
    for (auto& row : e.sidebar.rows)
        EXPECT_FALSE (row.label.endsWith (" matches") || row.label.endsWith (" match")) << row.label;
}

TEST (SidebarItems, AHostedCardSplitsIntoItsPatchVersion)
{
    const auto id = effectPluginId();
    ASSERT_TRUE (id.isNotEmpty()) << "no hosted effect";
    HostedRig hosted (id);
    ConverterLog log;
    log.name = "Split Patch";
    registerHostedImporter (id, {}, makeConverter (log));

    EditorRig rig;
    auto& e = rig.e();
    const int card = rig.p().addModuleAndAutoWire (id, { 100, 100 });
    ASSERT_GE (card, 0);
    e.canvas.rebuildCards();
    auto* component = e.canvas.findCard (card);
    ASSERT_NE (component, nullptr);
    ASSERT_TRUE (component->canExplodeToPatch());

    // A press on the card's "To Patch" pill.
    const juce::Point<float> pill ((float) component->getWidth() - 130.0f, 30.0f);
    component->mouseDown (mouseEvent (*component, pill, pill));
    EXPECT_EQ (e.canvas.findCard (card), component) << "the card lives until its click is handled";
    drainMessages();
    EXPECT_EQ (rig.p().patchName, "Split Patch");
    EXPECT_EQ (rig.p().findModule (card), nullptr);
    EXPECT_EQ (e.canvas.cards.size(), rig.p().modules.size());
}

// A generator's file chooser hands on any chosen file that is not a folder,
// an empty one too, so the FM row can say that it holds no voices.
TEST (SidebarItems, AChosenFileReachesTheGeneratorOnlyWithItsBytes)
{
    const juce::TemporaryFile folderFile;
    const auto folder = folderFile.getFile();
    ASSERT_TRUE (folder.createDirectory());
    const auto empty = folder.getChildFile ("Empty Bank.syx");
    ASSERT_TRUE (empty.create());
    const auto small = folder.getChildFile ("small.syx");
    ASSERT_TRUE (small.replaceWithText ("abc"));

    struct Delivery
    {
        size_t size;
        juce::String name;
    };
    std::vector<Delivery> delivered;
    const std::function<void (juce::MemoryBlock, juce::String)> onLoaded = [&] (juce::MemoryBlock bytes,
                                                                                juce::String name) {
        delivered.push_back ({ bytes.getSize(), name });
        const auto bank = brimvale::parseOpaltoneSysEx (bytes.getData(), bytes.getSize(), name);
        EXPECT_EQ (brimvale::presets::sysExLoadMessage (bytes.getSize(), bank),
                   "No Opaltone voices found in that file.");
    };
    using E = BrimvaleZuzaderAudioProcessorEditor;
    E::deliverChosenFile (empty, onLoaded);                                  // no bytes: nothing
    E::deliverChosenFile (folder.getChildFile ("gone.syx"), onLoaded);      // missing: nothing
    E::deliverChosenFile (small, onLoaded);
    E::deliverChosenFile (folder, onLoaded);       // a folder: nothing
    E::deliverChosenFile (juce::File(), onLoaded); // cancelled: nothing
    ASSERT_EQ (delivered.size(), 1u);
    EXPECT_EQ (delivered[0].size, 3u);
    EXPECT_EQ (delivered[0].name, "small");
    folder.deleteRecursively();
}
