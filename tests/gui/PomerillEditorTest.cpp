// The song workspace's editor: the frame's layouts, its 33 ms tick, the slot
// cards that edit a module of the song's patch, the drawing kit and the
// module-type menus.

#include "GuiTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pomerill/editor/PomerillEditor.h"
#include "hosted/pomerill/editor/PomerillMenus.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosting/HostedPluginModule.h"

#include <tuple>

using namespace brvl_pomerill;

namespace
{
// Eight parameters, one of them hidden, give a card seven controls. The order matters because the
// tests use indices: controls 0 to 5 match knobs 0 to 5, but the hidden parameter stands at 6, so
// the last control belongs to knob 7.
ModuleInfo makeSevenInfo()
{
    ModuleInfo info;
    info.id = "test.pomerillcard.seven";
    info.name = "Seven";
    info.category = effects;
    info.listed = false;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // The second option is empty and the range runs from 1 to 4 instead of from 0. Together they
    // test that a card keeps list position, item id and stored value apart: position 2 is id 3 and
    // value 3.
    auto mode = ParamInfo::makeChoice ("mode", "Mode", { "One", "", "Three", "Four" }, 0);
    mode.min = 1.0f;
    mode.max = 4.0f;
    mode.defaultValue = 1.0f;
    info.params.push_back (mode);
    info.params.push_back (ParamInfo::makeButton ("on", "On"));
    info.params.push_back (ParamInfo ("level", "Level", 0.0f, 1.0f, 0.5f));
    info.params.push_back (ParamInfo ("amount", "Amount", 0.0f, 100.0f, 10.0f, 0, "%"));
    // The final argument makes the knob logarithmic, which the edit test checks by its middle
    // value.
    info.params.push_back (ParamInfo ("freq", "Freq", 20.0f, 20000.0f, 1000.0f, 0, "Hz", true));
    auto graph = ParamInfo::makeStepped ("graph", "Graph", { "A", "B" }, 0);
    // Marks this parameter as one that shapes the graph, so a change to it must give a new graph
    // while a change to the level must not.
    graph.rebuildsGraph = true;
    info.params.push_back (graph);
    auto secret = ParamInfo ("secret", "Secret", 0.0f, 1.0f, 0.0f);
    secret.hidden = true;
    info.params.push_back (secret);
    info.params.push_back (ParamInfo ("tone", "Tone", 0.0f, 1.0f, 0.5f));
    return info;
}

// One switch and twelve values, of which p1 to p4 show when the switch is at 1. It starts at 0, so
// 13 - 4 = 9 controls are visible at first.
ModuleInfo makeThirteenInfo()
{
    ModuleInfo info;
    info.id = "test.pomerillcard.thirteen";
    info.name = "Thirteen";
    info.category = utilities;
    info.listed = false;
    info.params.push_back (ParamInfo::makeStepped ("sel", "Sel", { "a", "b" }, 0));
    for (int i = 1; i < 13; ++i)
    {
        info.params.push_back (ParamInfo ("p" + juce::String (i), "P" + juce::String (i), 0.0f, 1.0f, 0.5f));
        if (i <= 4)
            info.params.back().showWhen ("sel", 1.0f);
    }
    return info;
}

// The modules add nothing of their own, since the cards are built from the parameter descriptions.
// There are two types because the registration pairs one type with one description.
struct PomerillCardTestModule : brimvale::SynthModule
{
};
struct PomerillCardTestModule13 : brimvale::SynthModule
{
};

// The registry creates modules without arguments, so the size is handed over through this
// variable. It must be set before addModule: the constructor copies it, and a later change doesn't
// touch modules that already exist.
juce::Point<int> contentSize { 300, 80 };

ModuleInfo makeContentInfo()
{
    ModuleInfo info;
    info.id = "test.pomerillcard.content";
    info.name = "Content";
    info.category = utilities;
    info.listed = false;
    return info;
}

struct PomerillCardTestContentModule : brimvale::SynthModule
{
    PomerillCardTestContentModule() : size (contentSize) {}
    // An empty component will do, as the tests look at where the card puts it and how large the
    // card becomes.
    std::unique_ptr<juce::Component> createExtraContentComponent() override { return std::make_unique<juce::Component>(); }
    int getExtraContentWidth() const override { return size.x; }
    int getExtraContentHeight() const override { return size.y; }
    juce::Point<int> size;
};

// Builds an event from two points in the component's own coordinates: where the mouse is and where
// it went down. The drag distance follows from the two. The was-dragged flag stays false even for
// moves, and no button or key is set in the modifiers.
juce::MouseEvent pressEvent (juce::Component& c, juce::Point<float> at, juce::Point<float> down)
{
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                             juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, false);
}

// Gives back the id by which the patch knows the module. The position is the same for all of them,
// as no test here depends on it.
int addModule (PomerillProcessor& p, const juce::String& type) { return p.addInnerModule (type, 100, 100); }

// Searches depth first. On a hit, path holds the names of the sub-menus that lead to the item; on
// a miss it is left as it came. Names are appended, so the caller must clear the array between
// searches. The pointer refers into the menu and must not outlive it.
juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, int id, juce::StringArray& path)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        auto& item = it.getItem();
        if (item.subMenu != nullptr)
        {
            path.add (item.text);
            if (auto* found = findItem (*item.subMenu, id, path))
                return found;
            // Takes the name off again after a fruitless branch, or the path of a later hit would
            // list sub-menus that don't contain it.
            path.remove (path.size() - 1);
        }
        else if (item.itemID == id)
            return &item;
    }
    return nullptr;
}

juce::StringArray topLevelNames (const juce::PopupMenu& menu)
{
    juce::StringArray names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        names.add (it.getItem().text);
    return names;
}
} // namespace

// Makes the three types available to addInnerModule by the id strings set in their descriptions.
// The tests repeat those strings, so both places must change together.
BRIMVALE_REGISTER_MODULE (PomerillCardTestModule, makeSevenInfo)
BRIMVALE_REGISTER_MODULE (PomerillCardTestModule13, makeThirteenInfo)
BRIMVALE_REGISTER_MODULE (PomerillCardTestContentModule, makeContentInfo)

//==============================================================================
TEST (PomerillEditor, LaysOutTheTiledWorkspaceAndEachPartAlone)
{
    PomerillProcessor p;
    {
        // Margins and gaps are 6 px in the tiled layout: 6 + 664 + 6 + 918 + 6 = 1600 across and 6
        // + 441 + 6 + 441 + 6 = 900 down.
        PomerillEditor e (p, 0);
        EXPECT_EQ (e.getWidth(), 1600);
        EXPECT_EQ (e.getHeight(), 900);
        EXPECT_EQ (e.rack->getBounds(), juce::Rectangle<int> (6, 6, 664, 441));
        EXPECT_EQ (e.roll->getBounds(), juce::Rectangle<int> (676, 6, 918, 441));
        EXPECT_EQ (e.playlist->getBounds(), juce::Rectangle<int> (6, 453, 664, 441));
        EXPECT_EQ (e.mixer->getBounds(), juce::Rectangle<int> (676, 453, 918, 441));
        EXPECT_NE (e.tooltipWindow, nullptr);
        EXPECT_EQ (e.rack->title, "Channel rack");
        EXPECT_EQ (e.mixer->title, "Mixer - Insert 1");
        // Far below the limits the gaps give way and no size goes negative.
        e.setBounds (0, 0, 4, 4);
        EXPECT_GE (e.mixer->getWidth(), 0);
        EXPECT_GE (e.mixer->getHeight(), 0);
    }
    const struct
    {
        int mode, w, h;
        bool tooltip;
    } parts[] = { { 1, 640, 440, true }, { 2, 900, 440, false }, { 3, 640, 440, false }, { 4, 900, 440, false } };
    for (const auto& part : parts)
    {
        PomerillEditor e (p, part.mode);
        EXPECT_EQ (PomerillEditor::defaultSize (part.mode), juce::Point<int> (part.w, part.h));
        juce::Component* windows[] = { e.rack.get(), e.roll.get(), e.playlist.get(), e.mixer.get() };
        // Modes 1 to 4 stand for the windows in this order, so window i is shown alone in mode i +
        // 1. Mode 0 is the tiled workspace.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (windows[i]->isVisible(), i + 1 == part.mode) << "mode " << part.mode << " window " << i;
        // A window on its own keeps a 4 px margin on every side, so 640 x 440 leaves 632 x 432.
        EXPECT_EQ (windows[part.mode - 1]->getBounds(), juce::Rectangle<int> (4, 4, part.w - 8, part.h - 8));
        EXPECT_EQ (e.tooltipWindow != nullptr, part.tooltip) << part.mode;
    }

    // The host may resize the whole workspace within 960 x 540 .. 3840 x 2160,
    // a single part within 420 x 280 .. 2400 x 1600.
    for (auto [mode, minW, minH, maxW, maxH] : { std::tuple { 0, 960, 540, 3840, 2160 }, { 1, 420, 280, 2400, 1600 },
                                                 { 2, 420, 280, 2400, 1600 }, { 3, 420, 280, 2400, 1600 },
                                                 { 4, 420, 280, 2400, 1600 } })
    {
        PomerillEditor e (p, mode);
        EXPECT_TRUE (e.isResizable()) << mode;
        auto* limits = e.getConstrainer();
        ASSERT_NE (limits, nullptr);
        EXPECT_EQ (limits->getMinimumWidth(), minW) << mode;
        EXPECT_EQ (limits->getMinimumHeight(), minH) << mode;
        EXPECT_EQ (limits->getMaximumWidth(), maxW) << mode;
        EXPECT_EQ (limits->getMaximumHeight(), maxH) << mode;
    }
}

TEST (PomerillEditor, TheProcessorOpensItsSplitPartOrTheWholeWorkspace)
{
    PomerillProcessor p;
    // createEditor hands over ownership, so the result goes straight into a unique_ptr. It is
    // released before setSplit, and the part is then checked on a newly created editor.
    std::unique_ptr<juce::AudioProcessorEditor> whole (p.createEditor());
    EXPECT_EQ (dynamic_cast<PomerillEditor&> (*whole).mode, 0);
    whole.reset();
    p.setSplit ("pomerill-test-split", 3);
    std::unique_ptr<juce::AudioProcessorEditor> part (p.createEditor());
    EXPECT_EQ (dynamic_cast<PomerillEditor&> (*part).mode, 3);
    EXPECT_EQ (part->getBounds().getWidth(), 640);
}

TEST (PomerillEditor, SelectingAPatternLimitsItAndMakesItThePlayingOne)
{
    PomerillProcessor p;
    // The pattern gets a slot of its own before it is selected, so the 7 expected below in
    // keysSlot and in the synth box can only have come from the pattern.
    p.song.patterns[99].slot = 7;
    PomerillEditor e (p, 0);
    // Patterns are numbered 1 to 99. 0 is raised to 1, and 150 below is lowered to 99, in the
    // edited pattern as well as in the playing one.
    e.selectPattern (0);
    EXPECT_EQ (p.editPattern, 1);
    EXPECT_EQ (p.selectedPattern.load(), 1);
    // Set to something other than 0 so that the check below sees selectPattern clear the sample
    // selection.
    p.selectedSample = 2;
    e.selectPattern (150);
    EXPECT_EQ (p.editPattern, 99);
    EXPECT_EQ (p.selectedPattern.load(), 99);
    EXPECT_EQ (p.keysSlot.load(), 7);
    EXPECT_EQ (p.selectedSample, 0);
    EXPECT_EQ (e.roll->patternBox.value, 99);
    EXPECT_EQ (e.roll->synthBox.value, 7);
    // Not playing: no restart word for the audio thread.
    EXPECT_EQ (p.transportCommand.load(), 0);
}

TEST (PomerillEditor, TheTickTakesRecordedNotesInEveryMode)
{
    // The whole workspace, and each window shown alone: the rack, the piano
    // roll, the playlist and the mixer.
    for (int mode : { 0, 1, 2, 3, 4 })
    {
        SCOPED_TRACE (mode);
        PomerillProcessor p;
        p.prepareToPlay (48000.0, 512);
        p.song.patterns[1].length = 4.0;
        p.publishSong();
        p.recordEnabled.store (true);
        p.playPattern (1);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // An empty block runs after the play command, so the notes arrive in the second block,
        // with the pattern already under way.
        p.processBlock (buffer, midi);
        midi.addEvent (juce::MidiMessage::noteOn (1, 64, 0.8f), 10);
        midi.addEvent (juce::MidiMessage::noteOff (1, 64), 400);
        p.processBlock (buffer, midi);
        // The editor is made after the recording, so the notes have been waiting in the processor
        // and its first tick has to collect them.
        PomerillEditor e (p, mode);
        const int before = p.changeCount.load();
        e.tick();
        const auto& notes = p.song.patterns[1].notes;
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].note, 64);
        // The note begins 522 samples, about 11 ms, after the first block starts and lasts 390
        // samples, about 8 ms. The exact 0.0 and 0.25 are therefore quantised values, not the
        // played times.
        EXPECT_DOUBLE_EQ (notes[0].start, 0.0);
        EXPECT_DOUBLE_EQ (notes[0].length, 0.25);
        // Taking in notes must count as a change to the song, as an edit made by hand would.
        EXPECT_GT (p.changeCount.load(), before);
        EXPECT_TRUE (e.roll->recButton.getToggleState());
        p.releaseResources();
    }
}

TEST (PomerillEditor, ASettledTempoRestretchesClipsOnceAndAMovingOneNever)
{
    PomerillProcessor p;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 48000);
    for (int i = 0; i < audio->getNumSamples(); ++i)
        audio->setSample (0, i, 0.5f * std::sin ((float) i * 0.05f));
    const int n = p.addSample (audio, 48000.0, "loop");
    ASSERT_GE (n, 1);
    p.setSampleBpm (n, 120.0);
    p.setSampleSynced (n, true);
    // addSample returns a number that starts at 1, while the array starts at 0, so the first
    // sample is number 1 at index 0.
    auto& sample = p.song.samples[(size_t) n - 1];

    PomerillEditor e (p, 3);
    // A tempo that moves on every tick never settles.
    for (int i = 0; i < 40; ++i)
    {
        p.hostTempo.store (130.0 + 0.01 * i);
        e.tick();
    }
    // Forty ticks have passed, far more than the fifteen needed, yet the clip is untouched because
    // each new tempo starts the count again.
    EXPECT_DOUBLE_EQ (sample.stretchedBpm, 120.0);

    // Held: re-stretched on the fifteenth steady tick, and only then.
    for (int i = 0; i < 14; ++i)
        e.tick();
    EXPECT_DOUBLE_EQ (sample.stretchedBpm, 120.0);
    e.tick();
    EXPECT_NEAR (sample.stretchedBpm, 130.39, 1e-9);
    // Keeps the address of the stretched audio. If a later tick stretched it again, even to the
    // same tempo, a new buffer would be expected in its place.
    const auto* stretched = sample.stretched.get();
    for (int i = 0; i < 30; ++i)
        e.tick();
    EXPECT_EQ (sample.stretched.get(), stretched);
    EXPECT_GT (e.getTempoStableTicks(), 15);

    // The mixer alone watches no tempo.
    PomerillEditor mixer (p, 4);
    p.hostTempo.store (90.0);
    for (int i = 0; i < 40; ++i)
        mixer.tick();
    EXPECT_NEAR (sample.stretchedBpm, 130.39, 1e-9);
}

//==============================================================================
TEST (PomerillSlotCards, SizeFollowsTheShownControlsAndTheModulesContent)
{
    PomerillProcessor p;
    const int seven = addModule (p, "test.pomerillcard.seven");
    const int thirteen = addModule (p, "test.pomerillcard.thirteen");
    ASSERT_GE (seven, 0);
    ASSERT_GE (thirteen, 0);

    PomerillSlotCard a (p, seven, "01  Seven");
    EXPECT_EQ (a.getWidth(), 488);
    // Six controls fit in a row, and a row is 112 px high under 40 px of fixed height. Seven
    // controls need two rows: 40 + 2 * 112 = 264.
    EXPECT_EQ (a.getHeight(), 264);
    EXPECT_EQ (a.getControls().size(), 7u);

    PomerillSlotCard b (p, thirteen, "02  Thirteen");
    EXPECT_EQ (b.getWidth(), 488);
    // Three rows, 40 + 3 * 112 = 376, are enough for all thirteen controls although nine show at
    // first. The card thus has room for the other four when their switch reveals them.
    EXPECT_EQ (b.getHeight(), 376);
    b.resized();
    // Hidden controls take no place in the grid, so positions go by the count of visible ones. The
    // ninth has index 8, and 8 in rows of six is row 1, column 2.
    int shown = 0;
    for (auto& c : b.getControls())
        if (c->visible)
        {
            // The ninth shown control starts the second row, column 2.
            if (++shown == 9)
                EXPECT_EQ (c->knob->getBounds(), juce::Rectangle<int> (2 * 78 + 12, 112 + 48, 74, 84));
        }
    EXPECT_EQ (shown, 9);

    // Showing the conditional controls once their switch moves elsewhere.
    p.inner->setModuleParameter (thirteen, "sel", 1.0f);
    // The switch was moved through the patch and not through the card, so it is this step that
    // notices the new value and updates what is visible.
    b.follow();
    EXPECT_TRUE (std::all_of (b.getControls().begin(), b.getControls().end(), [] (auto& c) { return c->visible; }));

    PomerillSlotCard missing (p, 9999, "gone");
    // An id without a module gives an empty card of the minimum width and the 40 px that are there
    // without any rows.
    EXPECT_EQ (missing.getWidth(), 488);
    EXPECT_EQ (missing.getHeight(), 40);

    // Content brought by the module: main's hosted card reports its editor
    // 20 px wider; small content is raised to 300 x 80.
    const struct
    {
        int w, h, cardW, cardH;
    } contents[] = { { 620, 400, 632, 450 }, { 220, 60, 488, 130 } };
    for (const auto& c : contents)
    {
        // Must come before addModule, because the module copies the size when it is constructed.
        contentSize = { c.w, c.h };
        const int id = addModule (p, "test.pomerillcard.content");
        PomerillSlotCard card (p, id, "Content");
        ASSERT_NE (card.getExtraContent(), nullptr);
        EXPECT_EQ (card.getBounds(), juce::Rectangle<int> (c.cardW, c.cardH));
        EXPECT_EQ (card.getExtraContent()->getBounds(), juce::Rectangle<int> (6, 34, c.cardW - 12, juce::jmax (80, c.h)));
    }

    // A whole sub-instrument shows its own editor and no controls.
    for (auto& entry : getModuleRegistry())
    {
        if (! entry.info.id.startsWith ("plugin.") || entry.info.id.startsWith ("plugin.pomerillgui"))
            continue;
        const int id = addModule (p, entry.info.id);
        auto* m = p.inner->findModule (id);
        auto* hosted = m != nullptr ? dynamic_cast<brimvale::plugins::HostedPluginModule*> (m->module.get()) : nullptr;
        if (hosted == nullptr || hosted->getHostedProcessor() == nullptr || ! hosted->getHostedProcessor()->hasEditor())
            continue;
        PomerillSlotCard card (p, id, entry.info.name);
        EXPECT_TRUE (card.getControls().empty()) << entry.info.id;
        ASSERT_NE (card.getExtraContent(), nullptr);
        // The same additions as for other content, 12 across and 50 down, but taken from the size
        // the hosted module itself reports.
        EXPECT_EQ (card.getWidth(), juce::jmax (488, hosted->getExtraContentWidth() + 12)) << entry.info.id;
        EXPECT_EQ (card.getHeight(), hosted->getExtraContentHeight() + 50) << entry.info.id;
        break;
    }
}

TEST (PomerillSlotCards, ControlsWriteThroughThePatchsEditPath)
{
    PomerillProcessor p;
    const int id = addModule (p, "test.pomerillcard.seven");
    auto* m = p.inner->findModule (id);
    ASSERT_NE (m, nullptr);
    // This refers into the module, so it may be read only until removeInnerModule near the end of
    // the test.
    auto& knobs = m->module->knobs;
    p.inner->setModuleParameter (id, "mode", 3.4f);
    // Written directly after the regular call so that the fractional value is there whatever that
    // call made of it. 3.4 - 1 = 2.4 lies nearest to position 2, which the box must show as
    // \"Three\".
    knobs[0] = 3.4f; // as a patch may hold it
    PomerillSlotCard card (p, id, "Seven");
    const auto& controls = card.getControls();
    auto* mode = controls[0]->choice.get();
    ASSERT_NE (mode, nullptr);
    // Position 2 by item id, though the empty option left the box.
    EXPECT_EQ (mode->getSelectedId(), 3);
    EXPECT_EQ (mode->getText(), "Three");
    // Id 4 is position 3, and with a minimum of 1 that is stored as 4. Id 1 in the same way gives
    // 1 and not 0.
    mode->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knobs[0], 4.0f);
    mode->setSelectedId (1, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knobs[0], 1.0f);

    ASSERT_NE (controls[1]->toggle, nullptr);
    controls[1]->toggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knobs[1], 1.0f);

    // Decimals follow the range; the log knob's middle is the geometric mean.
    EXPECT_EQ (controls[2]->knob->getNumDecimalPlacesToDisplay(), 2);
    EXPECT_EQ (controls[3]->knob->getNumDecimalPlacesToDisplay(), 0);
    EXPECT_EQ (controls[3]->knob->getTextValueSuffix(), " %");
    EXPECT_NEAR (controls[4]->knob->proportionOfLengthToValue (0.5), std::sqrt (20.0 * 20000.0), 1.0);

    // A value is sanitised on the way in.
    controls[2]->knob->setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knobs[2], 0.75f);

    // Only a parameter that shapes the graph recompiles it.
    auto graph = p.inner->getCurrentGraph();
    controls[2]->knob->setValue (0.25, juce::sendNotificationSync);
    EXPECT_EQ (p.inner->getCurrentGraph(), graph);
    // This choice starts at 0, so id 2 is stored as 1, unlike the mode above, where the minimum of
    // 1 shifts the values.
    controls[5]->choice->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (knobs[5], 1.0f);
    EXPECT_NE (p.inner->getCurrentGraph(), graph);

    // Values changed elsewhere reach the card on its next step.
    p.inner->setModuleParameter (id, "level", 0.1f);
    card.follow();
    // Compared with 0.1f on purpose: the knob holds the float widened to double, which isn't the
    // same number as the double 0.1.
    EXPECT_DOUBLE_EQ (controls[2]->knob->getValue(), 0.1f);

    // A removed module leaves the card inert.
    p.removeInnerModule (id);
    // The card and its controls outlive the module. The edit, the step and the visibility update
    // must all find the id gone and return without reaching for the old module.
    controls[2]->knob->setValue (0.9, juce::sendNotificationSync);
    card.follow();
    EXPECT_FALSE (card.updateVisibility());
}

TEST (PomerillSlotCards, TheEditorStepsCardsTogglesAndClosesThem)
{
    PomerillProcessor p;
    PomerillEditor e (p, 0);
    int ids[3];
    for (auto& id : ids)
        id = addModule (p, "test.pomerillcard.seven");
    for (int i = 0; i < 3; ++i)
        e.toggleSlotCard (ids[i], pomerillui::twoDigits (i + 1) + "  Seven");
    ASSERT_EQ (e.slotCards.size(), 3u);
    // A card opens centred across and a third of the way down the free height: (1600 - 488) / 2 =
    // 556 and (900 - 264) / 3 = 212. Each further card is moved by 24 px both ways, so the third
    // one is at (604, 260).
    const juce::Point<int> first ((1600 - 488) / 2, (900 - 264) / 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (e.slotCards[(size_t) i]->getPosition(), first + juce::Point<int> (24 * i, 24 * i));
        EXPECT_EQ (e.slotCards[(size_t) i]->getParentComponent(), &e);
    }
    // The id decides, not the title: the second card is already open, so this closes it, and the
    // cards that stay keep their order.
    e.toggleSlotCard (ids[1], "again");
    ASSERT_EQ (e.slotCards.size(), 2u);
    EXPECT_EQ (e.slotCards[1]->getModuleId(), ids[2]);
    e.closeSlotCard (12345);
    EXPECT_EQ (e.slotCards.size(), 2u);
    e.closeSlotCard (ids[0]);
    EXPECT_EQ (e.slotCards.size(), 1u);
    // There is no module with this id, so no card is opened. In the same way, closing an unknown
    // id above changes nothing.
    e.toggleSlotCard (777, "none");
    EXPECT_EQ (e.slotCards.size(), 1u);

    // A card pushed outside comes back when the editor is laid out.
    e.slotCards[0]->setTopLeftPosition (-50, 5000);
    e.resized();
    // The card may hang over the bottom edge as long as its top 40 px can still be reached: 5000
    // becomes 860 and -50 becomes 0.
    EXPECT_EQ (e.slotCards[0]->getPosition(), juce::Point<int> (0, 900 - 40));
}

//==============================================================================
TEST (PomerillKit, NumberBoxDragsClicksAndLimits)
{
    pomerillui::NumberBox box;
    box.setSize (80, 24);
    std::vector<int> reported;
    box.onChange = [&] (int v) { reported.push_back (v); };
    // A move of up to 4 px is a click; beyond that, every full 6 px is one step. 11 px give 1, 12
    // give 2, 18 give 3, and 5 px give a drag without a step. A click on the number raises it, and
    // on the arrow strip the half under the release point decides.
    const struct
    {
        int start, dy, downX, downY, expected;
        const char* what;
    } cases[] = {
        { 10, -11, 20, 12, 11, "11 px up raises by one" },
        { 10, -12, 20, 12, 12, "12 px up raises by two" },
        { 10, 18, 20, 12, 7, "18 px down lowers by three" },
        { 10, 3, 20, 12, 11, "3 px is a click on the number" },
        { 10, 0, 70, 4, 11, "upper half of the arrow strip" },
        { 10, 0, 70, 20, 9, "lower half of the arrow strip" },
        { 10, -4, 20, 12, 11, "4 px is still a click" },
        { 10, 4, 70, 4, 11, "4 px down, released on the upper arrow half, is still a click" },
        { 10, -5, 20, 12, 10, "5 px is a drag that moves nothing, never a click" },
        { 99, -30, 20, 12, 99, "at the maximum, up does nothing" },
        { 99, 0, 70, 4, 99, "at the maximum, an up click does nothing" },
        { 1, 0, 70, 20, 1, "at the minimum, a down click does nothing" },
    };
    for (const auto& c : cases)
    {
        // Assigning the value reports nothing, so the list holds just what the gesture itself
        // causes.
        box.value = c.start;
        reported.clear();
        const juce::Point<float> down ((float) c.downX, (float) c.downY);
        box.mouseDown (pressEvent (box, down, down));
        const auto at = down + juce::Point<float> (0.0f, (float) c.dy);
        if (c.dy != 0)
        {
            // The drag passes through a halfway point to show that steps count from the press and
            // don't add up. 18 px go through 9 px, which is one step, and must end three lower,
            // not four.
            box.mouseDrag (pressEvent (box, down + juce::Point<float> (0.0f, c.dy / 2.0f), down));
            box.mouseDrag (pressEvent (box, at, down));
        }
        box.mouseUp (pressEvent (box, at, down));
        EXPECT_EQ (box.value, c.expected) << c.what;
        if (c.expected == c.start)
            EXPECT_TRUE (reported.empty()) << c.what;
        else
            EXPECT_EQ (reported.back(), c.expected) << c.what;
    }
}

TEST (PomerillKit, NumberTextButtonFacesAndPainters)
{
    // One digit is padded to two. Negative numbers and those with three digits come out as they
    // are, neither padded nor cut.
    const std::pair<int, const char*> numbers[] = { { 0, "00" }, { 7, "07" }, { 42, "42" }, { -5, "-5" }, { 100, "100" } };
    for (auto& [n, text] : numbers)
        EXPECT_EQ (pomerillui::twoDigits (n), text);

    // The two buttons differ in nothing but their text, so the red of the lit \"Rec\" depends on
    // that word, and the other lit button takes the accent colour.
    pomerillui::Button rec ("Rec"), play ("Play");
    for (auto* b : { &rec, &play })
        b->setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (rec.faceColour (false, false).getARGB(), 0xffe05560u);
    EXPECT_EQ (rec.faceColour (true, true).getARGB(), 0xffe05560u);
    EXPECT_EQ (play.faceColour (false, true), pomerillui::colours::accentColour);
    play.setToggleState (false, juce::dontSendNotification);
    EXPECT_EQ (play.faceColour (false, false), pomerillui::colours::buttonColour.darker (0.25f));
    EXPECT_EQ (play.faceColour (true, false), pomerillui::colours::buttonColour.brighter (0.08f));

    // A box one pixel high paints nothing; a full one paints its gradient.
    juce::Image image (juce::Image::ARGB, 40, 20, true);
    {
        // The Graphics object lives in its own scope so that drawing is finished before the pixels
        // are read.
        juce::Graphics g (image);
        pomerillui::paintSunken (g, { 0.0f, 5.0f, 40.0f, 1.0f }, 3.0f, juce::Colours::red, 1.0f);
    }
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
    {
        juce::Graphics g (image);
        pomerillui::paintRaised (g, { 0.0f, 0.0f, 40.0f, 20.0f }, 3.0f, juce::Colour (0xff406080), 1.0f);
    }
    // One pixel near the top is compared with one near the bottom: the raised face must run from
    // light to dark, whatever the exact shades are.
    EXPECT_GT (image.getPixelAt (20, 3).getBrightness(), image.getPixelAt (20, 16).getBrightness());
}

//==============================================================================
TEST (PomerillMenus, GroupsTypesAsTheBrowserAndNumbersByListPosition)
{
    auto effects = PomerillProcessor::listInsertChoices();
    // Three made-up entries go to the end of the real list, so their places are known whatever the
    // list holds: an external plug-in, a type the registry doesn't know and an instrument plug-in.
    effects.push_back ({ "fx.externalplugin", "External Plug-in", false });
    effects.push_back ({ "test.pomerill.unknown", "Unknown Type", false });
    effects.push_back ({ "plugin.someinstrument", "Some Instrument", true });
    const auto menu = buildModuleTypeMenu (effects, true);
    EXPECT_EQ (topLevelNames (menu), juce::StringArray ({ "Effects", "Filters", "Effect Plugins" }));

    juce::StringArray path;
    // Item ids are list positions counted from 1. The external plug-in is third from the end, at
    // index size - 3, and so has id size - 2; the other two follow directly.
    const int external = (int) effects.size() - 2;
    ASSERT_NE (findItem (menu, external, path), nullptr);
    EXPECT_EQ (path.joinIntoString ("/"), "Effects/VST3");
    path.clear();
    ASSERT_NE (findItem (menu, external + 1, path), nullptr);
    EXPECT_EQ (path.joinIntoString ("/"), "Effects/More");
    // "More" comes after every named group.
    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    EXPECT_EQ (topLevelNames (*top.getItem().subMenu).strings.getLast(), "More");
    path.clear();
    ASSERT_NE (findItem (menu, external + 2, path), nullptr);
    EXPECT_EQ (path.joinIntoString ("/"), "Effect Plugins");

    // Every entry is reachable under its own position.
    for (int i = 1; i <= (int) effects.size(); ++i)
    {
        // A fresh path for every search, as findItem appends to the one it is given.
        juce::StringArray where;
        auto* item = findItem (menu, i, where);
        ASSERT_NE (item, nullptr) << i;
        // The text is compared too, because the choice is later known by number alone: an id
        // attached to the wrong entry would pick another type.
        EXPECT_EQ (item->text, effects[(size_t) i - 1].name);
    }

    // Without a filter type "Filters" is still there, empty.
    const std::vector<PomerillProcessor::Choice> plain = { { "fx.externalplugin", "A", false },
                                                           { "test.pomerill.unknown", "B", false },
                                                           { "test.pomerill.unknown2", "C", false } };
    const auto noFilters = buildModuleTypeMenu (plain, true);
    juce::PopupMenu::MenuItemIterator it (noFilters);
    // Steps to the second top-level entry, which is where \"Filters\" stands in the full menu as
    // well.
    ASSERT_TRUE (it.next() && it.next());
    EXPECT_EQ (it.getItem().text, "Filters");
    ASSERT_NE (it.getItem().subMenu, nullptr);
    EXPECT_EQ (it.getItem().subMenu->getNumItems(), 0);
    juce::StringArray third;
    // Two unknown types share \"More\", and the second still keeps its own number, 3, from the
    // list.
    auto* item = findItem (noFilters, 3, third);
    ASSERT_NE (item, nullptr);
    EXPECT_EQ (item->text, "C");
    EXPECT_EQ (third.joinIntoString ("/"), "Effects/More");

    const auto synths = buildModuleTypeMenu (PomerillProcessor::listSynthChoices(), false);
    EXPECT_EQ (topLevelNames (synths), juce::StringArray ({ "Sound Generation", "Synth Plugins" }));
}

TEST (PomerillSlotCards, OnlyTheTitleBarDragsTheCard)
{
    PomerillProcessor p;
    const int id = addModule (p, "test.pomerillcard.seven");
    juce::Component host;
    host.setSize (1200, 800);
    PomerillSlotCard card (p, id, "Seven");
    // The card needs a parent for its position to mean anything. The host doesn't own it, and
    // since the card is declared later it is destroyed first and leaves the host by itself.
    host.addAndMakeVisible (card);
    card.setTopLeftPosition (100, 100);
    // A press 10 px down is on the title bar, so the drag by (40, 30) takes the card from (100,
    // 100) to (140, 130). A press at 40 px is below the bar and must leave the card where it is.
    const struct
    {
        float pressY;
        juce::Point<int> expected;
    } cases[] = { { 10.0f, { 140, 130 } }, { 40.0f, { 100, 100 } } };
    for (const auto& c : cases)
    {
        card.setTopLeftPosition (100, 100);
        const juce::Point<float> down (50.0f, c.pressY);
        card.mouseDown (pressEvent (card, down, down));
        card.mouseDrag (pressEvent (card, down + juce::Point<float> (40.0f, 30.0f), down));
        EXPECT_EQ (card.getPosition(), c.expected) << c.pressY;
    }
}
