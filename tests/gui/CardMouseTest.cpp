// The card's own pointer handling: header pills, clicks, long presses and the
// link menu.

#include "CanvasTestSupport.h"
#include "canvas/CardColourPanel.h"
#include "canvas/FilterCurve.h"
#include "canvas/TapGraphs.h"

using namespace brimvale::test;

namespace
{
// Drives cards with synthetic pointer presses through the canvas rig, then checks the card, the
// canvas selection and the patch behind them. Card-local points become canvas points in `at`, and
// `click` is a press and a release at such a point. CapturedMenu takes over the hook through which
// cards show menus, so a test can read the items and run their actions directly. Cards are looked
// up by module id after `rebuildCards`, which has to follow the adding of modules. Delayed checks,
// such as the one for a long press, are called by hand instead of waited for.
struct CardMouse : ::testing::Test
{
    CanvasRig rig;

    // An LFO at (0, 400) linked at half depth to the cutoff of a low-pass at
    // (400, 40), with their cards.
    std::pair<int, int> addFilterLinkedFromAnLfo()
    {
        const int lfo = rig.add ("util.lfo", 0, 400);
        const int filter = rig.add ("filter.lowpass", 400, 40);
        EXPECT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", 0.5f));
        rig.canvas.rebuildCards();
        return { lfo, filter };
    }

    // Adds the card's current position to a card-local point, so the result is out of date once
    // the card moves.
    juce::Point<float> at (int id, juce::Point<int> cardPoint)
    {
        return rig.onCanvas (rig.card (id).getPosition() + cardPoint);
    }

    // The modifiers go to the press alone. The release point is worked out afresh after the press,
    // so it follows the card if the press moved it.
    void click (int id, juce::Point<int> cardPoint, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        rig.pointer.down (at (id, cardPoint), mods);
        rig.pointer.up (at (id, cardPoint));
    }

    // Runs the menu a card shows into `items` instead of a popup.
    struct CapturedMenu
    {
        // The hook belongs to the class, not to one card, and the lambda holds `this`. Keep one
        // instance alive at a time and don't copy or move it: a second would take over the hook,
        // and its destructor would clear it for both.
        CapturedMenu()
        {
            ModuleComponent::menuPresenter = [this] (ModuleComponent&, juce::PopupMenu& menu) {
                ++shown;
                // Passing true makes the iterator descend into submenus, so the items of all links
                // end up in one flat list, in menu order.
                for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
                    items.push_back (it.getItem());
            };
        }
        ~CapturedMenu() { ModuleComponent::menuPresenter = nullptr; }

        // Returns the nth item with this text, counting from 0. `nth` drops only on a text match,
        // because && skips the right side otherwise: with nth = 1 the first match compares 1 and
        // the second compares 0 and is returned. The pointer goes into `items`, so showing another
        // menu can invalidate it.
        juce::PopupMenu::Item* find (const juce::String& text, int nth = 0)
        {
            for (auto& item : items)
                if (item.text == text && nth-- == 0)
                    return &item;
            return nullptr;
        }

        // Counts the menus shown, not their items.
        int shown = 0;
        // Copies of the items, appended on each showing and not cleared in between.
        std::vector<juce::PopupMenu::Item> items;
    };
};

TEST_F (CardMouse, FoldTabFoldsAndUnfolds)
{
    const int id = rig.add ("filter.lowpass", 100, 100);
    rig.canvas.rebuildCards();
    const int w = rig.card (id).getWidth();
    click (id, { w / 2, 8 });
    EXPECT_TRUE (rig.card (id).isCollapsed());
    EXPECT_EQ (rig.canvas.selectedModule, id);
    // The tab also reacts 20 pixels right of the middle. `w` was measured on the open card and is
    // reused on the folded one.
    click (id, { w / 2 + 20, 8 });
    EXPECT_FALSE (rig.card (id).isCollapsed());
}

TEST_F (CardMouse, GraphPillShowsTheResponseCurveOrTheTapGraphs)
{
    const int filter = rig.add ("util.testcanvas.response", 100, 100);
    const int fx = rig.add ("fx.clipfold", 500, 100);
    // Graphs start hidden, so that the first click on a pill opens one instead of closing one that
    // was already showing.
    for (auto& m : rig.processor.modules)
        m->showGraph = false;
    rig.canvas.rebuildCards();

    auto& card = rig.card (filter);
    ASSERT_TRUE (card.hasGraph());
    const int height = card.getHeight();
    click (filter, { card.getWidth() - 30, 8 });
    ASSERT_NE (card.graphView, nullptr);
    EXPECT_NE (dynamic_cast<FilterCurve*> (card.graphView.get()), nullptr);
    // The open graph adds 110 pixels to the card, which is laid out again in place: `card` is
    // still the same object.
    EXPECT_EQ (card.getHeight(), height + 110);
    EXPECT_FALSE (rig.processor.findModule (filter)->module->scopeEnabled); // a response needs no scope

    auto& other = rig.card (fx);
    ASSERT_TRUE (other.hasGraph());
    click (fx, { other.getWidth() - 30, 8 });
    EXPECT_NE (dynamic_cast<TapGraphs*> (other.graphView.get()), nullptr);
    EXPECT_TRUE (rig.processor.findModule (fx)->module->scopeEnabled);

    click (fx, { other.getWidth() - 30, 8 });
    EXPECT_EQ (other.graphView, nullptr);
    EXPECT_FALSE (rig.processor.findModule (fx)->module->scopeEnabled);
    EXPECT_NE (rig.processor.findModule (fx)->module->scopeRing, nullptr); // the ring is kept
}

TEST_F (CardMouse, RandomPillAlternatesWithRevert)
{
    const int id = rig.add ("util.testcanvas.seven", 100, 100);
    rig.canvas.rebuildCards();
    rig.processor.mutationAmount = 1.0f;
    auto& module = *rig.processor.findModule (id)->module;

    click (id, { 30, 8 });
    ASSERT_TRUE (rig.card (id).hasRevertSnapshot());
    // One changed knob out of seven is enough, since a random value may leave a single knob where
    // it was.
    bool anyChanged = false;
    for (int i = 0; i < 7; ++i)
        anyChanged = anyChanged || module.getKnobValue ("k" + juce::String (i)) != 0.5f;
    EXPECT_TRUE (anyChanged);
    // The slider has to follow the module's new value, not just the module itself.
    EXPECT_DOUBLE_EQ (rig.card (id).findControl ("k0")->slider.get()->getValue(), module.getKnobValue ("k0"));

    // The same spot now reverts: the snapshot is used up and all seven knobs return to 0.5.
    click (id, { 30, 8 });
    EXPECT_FALSE (rig.card (id).hasRevertSnapshot());
    for (int i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ (module.getKnobValue ("k" + juce::String (i)), 0.5f);
}

TEST_F (CardMouse, ThreeQuickClicksRemoveTheCardsCablesToItself)
{
    const int id = rig.add ("util.testcanvas.three", 100, 100);
    const int other = rig.add ("util.testcanvas.three", 600, 100);
    // Two cables loop back to the card itself and a third leads to another card. Only the third
    // may survive the triple click.
    ASSERT_TRUE (rig.processor.addCable (id, "audioOut", id, "inA"));
    ASSERT_TRUE (rig.processor.addCable (id, "audioOut", id, "inC"));
    ASSERT_TRUE (rig.processor.addCable (id, "audioOut", other, "inA"));
    rig.canvas.rebuildCards();

    const auto p = at (id, { 125, 90 });
    // Press times are given explicitly, so the click count doesn't depend on how fast the test
    // runs.
    const juce::int64 t = 5000000;
    for (int i = 0; i < 3; ++i)
    {
        // Presses at 0, 150 and 300 ms after `t`.
        rig.pointer.downAt (p, juce::ModifierKeys::leftButtonModifier, t + 150 * i);
        rig.pointer.up (p);
    }
    ASSERT_EQ (rig.processor.cables.size(), 1u);
    EXPECT_TRUE (rig.hasCable (id, "audioOut", other, "inA"));

    // Slow clicks count as single ones.
    ASSERT_TRUE (rig.processor.addCable (id, "audioOut", id, "inB"));
    for (int i = 0; i < 3; ++i)
    {
        // Presses 700 ms apart. The 10000 ms offset keeps the first one from joining the earlier
        // quick run.
        rig.pointer.downAt (p, juce::ModifierKeys::leftButtonModifier, t + 10000 + 700 * i);
        rig.pointer.up (p);
    }
    // The cable to the other card and the new loop into inB both remain.
    EXPECT_EQ (rig.processor.cables.size(), 2u);
}

TEST_F (CardMouse, HoldingTheTitleOpensTheColourPanelAndStopsTheMove)
{
    const int id = rig.add ("osc.basic", 100, 100);
    rig.canvas.rebuildCards();
    auto& card = rig.card (id);
    const auto title = at (id, { card.getWidth() / 2, 40 });

    rig.pointer.down (title);
    EXPECT_TRUE (card.draggingCard);
    // Handing over the current counter makes this the check that belongs to the press still being
    // held.
    card.longPressCheck (card.pressCounter); // the 550 ms check, nothing happened since
    EXPECT_FALSE (card.draggingCard);
    rig.pointer.drag (title + juce::Point<float> (50.0f, 0.0f));
    rig.pointer.up (title + juce::Point<float> (50.0f, 0.0f));
    // The 50 pixel drag after the panel opened must not reach the module's position.
    EXPECT_EQ (rig.processor.findModule (id)->x, 100);

    auto* box = takeCallOutBox (rig.window);
    ASSERT_NE (box, nullptr);
    EXPECT_NE (dynamic_cast<CardColourPanel*> (box->getChildComponent (0)), nullptr);
}

TEST_F (CardMouse, ReleaseBeforeTheLongPressOpensNothing)
{
    const int id = rig.add ("osc.basic", 100, 100);
    rig.canvas.rebuildCards();
    auto& card = rig.card (id);
    const auto title = at (id, { card.getWidth() / 2, 40 });
    rig.pointer.down (title);
    // Taken while the button is down, as the delayed check would carry it. The check then runs
    // after the release.
    const int counter = card.pressCounter;
    rig.pointer.up (title);
    card.longPressCheck (counter);
    EXPECT_EQ (rig.window.getNumChildComponents(), 1); // only the canvas
}

TEST_F (CardMouse, RightClickOnTheTitleOpensTheColourPanelAtOnce)
{
    const int id = rig.add ("osc.basic", 100, 100);
    rig.canvas.rebuildCards();
    // No `longPressCheck` follows, so the panel has to come from the click alone.
    click (id, { rig.card (id).getWidth() / 2, 40 }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (rig.card (id).draggingCard);
    EXPECT_NE (takeCallOutBox (rig.window), nullptr);
}

TEST_F (CardMouse, LinkMenuActsOnTheLinkItNamesEvenWhenTheListChanged)
{
    CapturedMenu menu;
    const int lfo = rig.add ("util.lfo", 0, 400);
    const int absolute = rig.add ("util.testcanvas.absolute", 0, 700);
    const int filter = rig.add ("filter.lowpass", 400, 40);
    // The resonance link is added first on purpose: it puts the two cutoff links at indices 1 and
    // 2, so they shift when it is removed below.
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "resonance", 0.1f));
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", 0.5f));
    ASSERT_TRUE (rig.processor.addParamCable (absolute, "modOut", filter, "cutoff", 1.0f));
    rig.canvas.rebuildCards();

    // A right click on the cutoff knob.
    const auto knob = rig.controlCentreOnCanvas (filter, "cutoff");
    rig.pointer.down (knob, juce::ModifierKeys::rightButtonModifier);
    rig.pointer.up (knob);
    ASSERT_EQ (menu.shown, 1);
    // Index 1 asks for a second "Bipolar"; the first one belongs to the LFO link.
    EXPECT_EQ (menu.find ("Bipolar", 1), nullptr); // the absolute source shows none
    auto* ticked = menu.find ("50 %");
    ASSERT_NE (ticked, nullptr);
    EXPECT_TRUE (ticked->isTicked);
    auto* quarter = menu.find ("25 %");
    auto* bipolar = menu.find ("Bipolar");
    auto* remove = menu.find ("Remove");
    ASSERT_TRUE (quarter != nullptr && bipolar != nullptr && remove != nullptr);
    EXPECT_TRUE (bipolar->isTicked);

    // The first link goes before the items are chosen: they still find theirs.
    rig.processor.removeParamCable (0);
    // The LFO link has moved from index 1 to 0 and the absolute one from 2 to 1. An item that
    // remembered index 1 would now change the absolute link.
    quarter->action();
    EXPECT_FLOAT_EQ (rig.findLink (lfo, "modOut", filter, "cutoff")->depth, 0.25f);
    bipolar->action();
    EXPECT_FALSE (rig.findLink (lfo, "modOut", filter, "cutoff")->bipolar);
    remove->action();
    EXPECT_EQ (rig.findLink (lfo, "modOut", filter, "cutoff"), nullptr);
    ASSERT_EQ (rig.processor.paramCables.size(), 1u);
    EXPECT_EQ (rig.processor.paramCables[0].fromModule, absolute);

    // Items of a link that is gone do nothing.
    quarter->action();
    // The absolute link is now at index 0. Its depth stays 1.0, where an item acting by position
    // would have set 0.25.
    EXPECT_FLOAT_EQ (rig.processor.paramCables[0].depth, 1.0f);
}

// Each link's submenu is titled with its source and its depth in whole
// percent (truncated), and ticks the preset depth within 0.011 of it; a
// source that left the patch is named by its id.
TEST_F (CardMouse, LinkMenuTitlesNameTheSourceAndTheTruncatedDepth)
{
    CapturedMenu menu;
    const int lfo = rig.add ("util.lfo", 0, 400);
    const int filter = rig.add ("filter.lowpass", 400, 40);
    // 0.299 tells truncation from rounding: 29 % against 30 %. It is also 0.049 away from the 0.25
    // preset, too far for a tick.
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "cutoff", 0.299f));
    ASSERT_TRUE (rig.processor.addParamCable (lfo, "modOut", filter, "resonance", 0.5f)); // another knob
    ParamCable orphan;
    orphan.fromModule = 999;
    orphan.fromSocket = "modOut";
    orphan.toModule = filter;
    orphan.param = "cutoff";
    orphan.depth = -0.26f;
    // Pushed straight into the list, past `addParamCable`, so that the link can name module 999,
    // which isn't in the patch. Its depth of -0.26 is 0.01 from -0.25, just close enough for a
    // tick.
    rig.processor.paramCables.push_back (orphan);
    rig.canvas.rebuildCards();

    const auto* param = rig.processor.findModule (filter)->info->findParam ("cutoff");
    ASSERT_NE (param, nullptr);
    rig.card (filter).showLinkMenu (*param);
    ASSERT_EQ (menu.shown, 1);

    juce::StringArray titles;
    // Items with a submenu are the link titles. The resonance link must not appear among them.
    for (auto& item : menu.items)
        if (item.subMenu != nullptr)
            titles.add (item.text);
    const auto lfoName = rig.processor.findModule (lfo)->info->name;
    EXPECT_EQ (titles, juce::StringArray (lfoName + " / modOut  (29 %)", "module 999  (-26 %)"));

    // Ticks: none for 0.299, the -25 % item for -0.26.
    for (const auto* text : { "100 %", "50 %", "25 %", "10 %", "-10 %", "-25 %", "-50 %", "-100 %" })
    {
        SCOPED_TRACE (text);
        // Submenus follow the order of the links, so match 0 is the LFO's item and match 1 the
        // orphan's.
        auto* first = menu.find (text, 0);
        auto* second = menu.find (text, 1);
        ASSERT_TRUE (first != nullptr && second != nullptr);
        EXPECT_FALSE (first->isTicked);
        EXPECT_EQ (second->isTicked, juce::String (text) == "-25 %");
    }
    EXPECT_NE (menu.find ("Bipolar", 1), nullptr); // a source not in the patch is not absolute
}

TEST_F (CardMouse, RightClickOnAnUnlinkedKnobOpensNothingAndDragsNothing)
{
    CapturedMenu menu;
    const int filter = rig.add ("filter.lowpass", 400, 40);
    rig.canvas.rebuildCards();
    const auto knob = rig.controlCentreOnCanvas (filter, "cutoff");
    rig.pointer.down (knob, juce::ModifierKeys::rightButtonModifier);
    // Checked with the button still down, while a wrongly started drag would still be under way.
    EXPECT_FALSE (rig.card (filter).draggingCard);
    rig.pointer.up (knob);
    EXPECT_EQ (menu.shown, 0);
}

TEST_F (CardMouse, TouchLongPressOnALinkedKnobOpensItsMenuUnlessTheFingerMoved)
{
    CapturedMenu menu;
    const auto [lfo, filter] = addFilterLinkedFromAnLfo();
    auto& card = rig.card (filter);
    // The control's bounds are relative to the card, which is what `touchPressOnParam` is given
    // here.
    const auto knob = card.findControl ("cutoff")->component()->getBounds().getCentre();

    card.touchPressOnParam (knob);
    EXPECT_EQ (card.pendingLinkParam, "cutoff");
    card.pendingLinkCheck ("cutoff"); // the 500 ms check
    EXPECT_EQ (menu.shown, 1);

    // A new press starts over, so the unchanged count below is due to the cancel flag.
    card.touchPressOnParam (knob);
    card.pendingLinkCancelled = true; // moved more than 8 pixels
    card.pendingLinkCheck ("cutoff");
    EXPECT_EQ (menu.shown, 1);

    card.touchPressOnParam (card.findControl ("resonance")->component()->getBounds().getCentre());
    // The name is empty even though the presses before were on the cutoff knob.
    EXPECT_TRUE (card.pendingLinkParam.isEmpty()); // no links there
}

TEST_F (CardMouse, LinkMenuOfACardThatIsGoneDoesNothing)
{
    CapturedMenu menu;
    const auto [lfo, filter] = addFilterLinkedFromAnLfo();
    const auto* param = rig.processor.findModule (filter)->info->findParam ("cutoff");
    // Builds the menu without showing it, so the items can be kept while the card is replaced.
    auto built = rig.card (filter).buildLinkMenu (*param);
    ASSERT_NE (built, nullptr);
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it (*built, true); it.next();)
        items.push_back (it.getItem());
    rig.canvas.rebuildCards(); // the card that built the menu is gone
    for (auto& item : items)
        if (item.text == "Remove")
            item.action();
    // The link survives, because its Remove item did nothing without the card that built it.
    EXPECT_EQ (rig.processor.paramCables.size(), 1u);
}

// A right press ends after the link menu step wherever it lands: on the body
// and on a socket it starts neither a card move nor a cable, on a linked knob
// it opens that knob's link menu (and moves nothing either).
TEST_F (CardMouse, RightPressOnBodySocketOrKnobNeverDragsTheCardOrACable)
{
    CapturedMenu menu;
    const auto [lfo, filter] = addFilterLinkedFromAnLfo();
    auto& card = rig.card (filter);

    // A point of the card itself below its title that is no socket and no knob.
    juce::Point<int> body;
    const int titleBottom = ModuleComponent::headerHeight + card.portAreaHeight;
    // Scans row by row and stops at the first hit. The origin stands for "not found", which is
    // unambiguous because x starts at 2.
    for (int y = titleBottom; y < card.getHeight() && body.isOrigin(); ++y)
        for (int x = 2; x < card.getWidth() - 2 && body.isOrigin(); ++x)
            if (card.getComponentAt (x, y) == &card && card.socketAt ({ x, y }) == nullptr
                && card.paramAt ({ x, y }) == nullptr)
                body = { x, y };
    ASSERT_FALSE (body.isOrigin());
    const auto* socket = card.findSocket ("audioOut", false);
    ASSERT_NE (socket, nullptr);

    struct Case
    {
        const char* where;
        juce::Point<float> at;
        // How many menus the press should open.
        int menus;
    };
    const Case cases[] = {
        { "body", at (filter, body), 0 },
        { "socket", at (filter, socket->centre), 0 },
        { "linked knob", rig.controlCentreOnCanvas (filter, "cutoff"), 1 },
    };
    const auto cables = rig.processor.cables.size();
    const auto links = rig.processor.paramCables.size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        menu.shown = 0;
        // Selecting the other module first makes the selection by the press visible in each case.
        rig.canvas.selectedModule = lfo;
        const int presses = card.pressCounter;
        rig.pointer.down (c.at, juce::ModifierKeys::rightButtonModifier);
        EXPECT_EQ (rig.canvas.selectedModule, filter); // the press still selects the card
        EXPECT_GT (card.pressCounter, presses);
        EXPECT_FALSE (card.draggingCard);
        EXPECT_FALSE (card.draggingCable);
        EXPECT_FALSE (rig.canvas.cableDrag.active);
        EXPECT_EQ (menu.shown, c.menus);

        // Drags halfway and then all the way to a far point, so a move or cable started by mistake
        // would show up in the checks below.
        const auto away = rig.onCanvas ({ 900, 500 });
        rig.pointer.drag (c.at + (away - c.at) * 0.5f);
        rig.pointer.drag (away);
        rig.pointer.up (away);
        EXPECT_EQ (rig.processor.findModule (filter)->x, 400);
        EXPECT_EQ (rig.processor.findModule (filter)->y, 40);
        // The component's position is checked as well as the module's, since a drag could shift
        // one without the other.
        EXPECT_EQ (card.getPosition(), juce::Point<int> (400, 40));
        EXPECT_EQ (rig.processor.cables.size(), cables);
        EXPECT_EQ (rig.processor.paramCables.size(), links);
    }
}

} // namespace
