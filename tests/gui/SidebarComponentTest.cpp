/*
 * Drives a SidebarComponent by hand and checks its rows, clicks, footer, tooltip and painting.
 * BrowserRig supplies the browser with its viewport and window, a clock the tests move forward,
 * and a list of the items sent so far. A typical test opens sections, looks up a row by id, clicks
 * or hovers inside its bounds, then compares the sent items and the browser's fields. Because time
 * comes from the rig's clock, limits of 450 and 1500 ms are hit exactly and without sleeping.
 */
#include "BrowserRig.h"
#include "canvas/ModulationTable.h"
#include "engine/Theme.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

namespace
{
using Chosen = std::vector<std::pair<juce::String, bool>>;

// A group's rows are listed only while both the group and its section are open, so section.4 has
// to stand beside its two groups.
const juce::StringArray lfoOpen { "section.4", "section.4.LFOs", "section.4.Envelopes" };

// The press and release positions are the same and the click count is fixed at 1, so the dragged
// flag alone decides whether the event counts as a drag.
juce::MouseEvent mouseUpAt (juce::Component& c, juce::Point<int> p, juce::ModifierKeys mods, bool dragged)
{
    const auto pos = p.toFloat();
    const auto t = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, t, pos, t, 1, dragged);
}

// The two plugins differ where the tests need it: zeta has a patch version and alpha has none.
// Their entries differ too: zeta's has a card text and alpha's an empty one, which decides whether
// a tooltip can open.
Tables pluginTables()
{
    Tables t;
    t.registry.push_back (makeEntry ("plugin.zeta", "Zeta", 1, "Zeta's card.", "", false));
    t.registry.push_back (makeEntry ("plugin.alpha", "Alpha", 1, "", "", false));
    t.registry.push_back (makeEntry ("util.plain", "Plain", 4)); // no description
    t.plugins = { makePlugin ("zeta", "Zeta", true), makePlugin ("alpha", "Alpha", false) };
    brimvale::presets::PatchGenerator g;
    g.id = "gen.random";
    g.name = "Random";
    g.title = "Random Patch";
    g.description = "Builds anything.";
    // The function adds no menu items; that it is set at all gives the row its menu zone.
    g.buildMenu = [] (juce::PopupMenu&, const brimvale::presets::MenuContext&) {};
    t.generators = { g };
    // The tool has no menu, which makes its row the counterpart of the generator's.
    t.tools = { { "add.reverb", "Reverb", "Adds a reverb.", {} } };
    return t;
}
} // namespace

TEST (SidebarComponent, ListWidthFollowsTheViewport)
{
    BrowserRig rig;
    // The list takes 230 px less the scroll bar, which counts as at least 12 px, and is never
    // narrower than 160. A 10 px bar counts as 12 and gives 218.
    const int expected = juce::jmax (160, 230 - juce::jmax (12, rig.viewport.getScrollBarThickness()));
    EXPECT_EQ (rig.browser.availableListWidth(), expected);
    EXPECT_EQ (rig.browser.getWidth(), expected);

    // With no viewport around it there is no width to measure, so a fixed 208 applies.
    SidebarComponent loose ({});
    EXPECT_EQ (loose.availableListWidth(), 208);
    // 100 px less at least 12 for the bar leaves 88 or less, so the lower limit of 160 takes over.
    rig.viewport.setSize (100, 400);
    EXPECT_EQ (rig.browser.availableListWidth(), 160);
}

// One click only arms a row; a second click on the same part within 450 ms
// acts; later or elsewhere, it arms again.
TEST (SidebarComponent, RowsActOnlyOnASecondClickWithin450Ms)
{
    BrowserRig rig;
    rig.open (lfoOpen);
    const auto lfo = rig.row ("util.lfo").bounds.getCentre();
    const auto adsr = rig.row ("util.adsr").bounds.getCentre();

    rig.click (lfo);
    EXPECT_TRUE (rig.chosen.empty());
    EXPECT_EQ (rig.browser.armedKey, "util.lfo|row");

    // The second argument is the time in ms that passes before the click. The limit is inclusive:
    // 450 still acts, while 451 further down only arms.
    rig.click (lfo, 450);
    EXPECT_EQ (rig.chosen, (Chosen { { "util.lfo", false } }));
    // Acting clears the key. If it stayed, the click 10 ms later would act again and a triple
    // click would send the item twice.
    EXPECT_TRUE (rig.browser.armedKey.isEmpty());

    // A third click starts over.
    rig.click (lfo, 10);
    EXPECT_EQ (rig.chosen.size(), 1u);

    // Too late: only re-arms.
    rig.click (lfo, 451);
    EXPECT_EQ (rig.chosen.size(), 1u);
    EXPECT_EQ (rig.browser.armedKey, "util.lfo|row");

    // Another row in between re-arms for that row.
    rig.click (adsr, 10);
    // The click on util.adsr replaced the armed util.lfo, so this click arms afresh and it takes
    // one more to act.
    rig.click (lfo, 10);
    EXPECT_EQ (rig.chosen.size(), 1u);
    rig.click (lfo, 10);
    EXPECT_EQ (rig.chosen.back(), std::make_pair (juce::String ("util.lfo"), false));

    // A dragged click does nothing at all, through the mouse handler too.
    const auto before = rig.browser.armedKey;
    // The click before this one acted and left the key empty, so a drag that armed the row would
    // show up as util.adsr|row.
    rig.browser.mouseUp (mouseUpAt (rig.browser, adsr, {}, true));
    EXPECT_EQ (rig.browser.armedKey, before);
    rig.browser.mouseUp (mouseUpAt (rig.browser, adsr, {}, false));
    EXPECT_EQ (rig.browser.armedKey, "util.adsr|row");

    // Empty space and headers of other kinds send nothing.
    rig.click ({ 2, 2 });
    rig.click ({ 2, 2 }, 10);
    EXPECT_EQ (rig.chosen.size(), 2u);
}

TEST (SidebarComponent, HeadersToggleAtOnceAndReportTheOpenList)
{
    BrowserRig rig;
    juce::StringArray reported;
    int reports = 0;
    rig.browser.onOpenSectionsChanged = [&] (const juce::StringArray& open) {
        reported = open;
        ++reports;
    };

    // A header needs no arming: this single click opens the section and reports the new list.
    rig.click (rig.row ("section.1").bounds.getCentre());
    EXPECT_EQ (rig.browser.openSections, juce::StringArray ({ "section.1" }));
    EXPECT_EQ (reported, rig.browser.openSections);
    ASSERT_NE (findRow (rig.browser.rows, "section.1.Oscillators"), nullptr);

    // The row is looked up again for each click, because opening or closing a section changes the
    // list.
    rig.click (rig.row ("section.1.Oscillators").bounds.getCentre());
    EXPECT_NE (findRow (rig.browser.rows, "osc.basic"), nullptr);

    rig.click (rig.row ("section.1").bounds.getCentre());
    // Closing the section removes its own entry and leaves that of the group inside it. That is
    // why reopening the section brings the group's rows back without a further click.
    EXPECT_EQ (rig.browser.openSections, juce::StringArray ({ "section.1.Oscillators" }));
    EXPECT_EQ (findRow (rig.browser.rows, "osc.basic"), nullptr);

    rig.click (rig.row ("section.1").bounds.getCentre());
    EXPECT_NE (findRow (rig.browser.rows, "osc.basic"), nullptr); // the group came back open
    // One report for each of the four header clicks, the closing one included.
    EXPECT_EQ (reports, 4);
}

TEST (SidebarComponent, MutationSwitchActsAtOnceAndTheHeaderBesideItToggles)
{
    BrowserRig rig;
    std::vector<bool> changes;
    rig.browser.onWithMutationChanged = [&] (bool on) { changes.push_back (on); };

    const auto& toggle = rig.row (withMutationItemId);
    rig.click (toggle.bounds.getCentre());
    EXPECT_TRUE (rig.browser.withMutation);
    EXPECT_EQ (changes, (std::vector<bool> { true }));
    // The switch sits beside the presets header, and its click must not toggle the header as well.
    EXPECT_FALSE (rig.browser.openSections.contains ("presets"));

    // 2000 ms is far beyond the 450 ms limit, yet one click flips the switch back, so it does not
    // take part in arming.
    rig.click (rig.row (withMutationItemId).bounds.getCentre(), 2000);
    EXPECT_EQ (changes, (std::vector<bool> { true, false }));

    const auto& presets = rig.row ("presets");
    // Aims 20 px from the left end to hit the header's own part and not the switch.
    rig.click ({ presets.bounds.getX() + 20, presets.bounds.getCentreY() });
    EXPECT_TRUE (rig.browser.openSections.contains ("presets"));
    EXPECT_TRUE (rig.chosen.empty());
}

TEST (SidebarComponent, PluginRowsSendGuiOrPatchItems)
{
    // Declared before the rig, so the tables are destroyed after the browser that uses them.
    const auto t = pluginTables();
    BrowserRig rig;
    rig.browser.useSources (t.sources());
    rig.open ({ "plugins", "presets", "addEffect" });

    const auto& zeta = rig.row ("plugin.zeta");
    const auto& alpha = rig.row ("plugin.alpha");
    // 20 px from the left end falls in the GUI part of a row, 10 px from the right end in its
    // Patch zone.
    const juce::Point<int> zetaGui (zeta.bounds.getX() + 20, zeta.bounds.getCentreY());
    const juce::Point<int> zetaPatch (zeta.bounds.getRight() - 10, zeta.bounds.getCentreY());
    const juce::Point<int> alphaGui (alpha.bounds.getX() + 20, alpha.bounds.getCentreY());
    const juce::Point<int> alphaPatch (alpha.bounds.getRight() - 10, alpha.bounds.getCentreY());

    rig.click (zetaGui);
    rig.click (zetaGui, 100);
    // The pair on the left part has acted and cleared the key, so the Patch zone needs two clicks
    // of its own.
    rig.click (zetaPatch, 100);
    rig.click (zetaPatch, 100);
    EXPECT_EQ (rig.chosen, (Chosen { { "plugingui:zeta", false }, { "pluginpatch:zeta", true } }));

    // The two parts arm separately.
    rig.click (zetaGui, 1000);
    // Same row and just 100 ms later, but the key holds the part as well as the id, so this click
    // arms the patch part and sends nothing.
    rig.click (zetaPatch, 100);
    EXPECT_EQ (rig.chosen.size(), 2u);
    EXPECT_EQ (rig.browser.armedKey, "plugin.zeta|patch");

    // Without a patch version the Patch zone and the right button send nothing.
    rig.click (alphaPatch, 1000);
    rig.click (alphaPatch, 100);
    rig.click (alphaGui, 1000, true);
    rig.click (alphaGui, 100, true);
    EXPECT_EQ (rig.chosen.size(), 2u);
    // A gap of 1000 ms keeps a click from pairing with the one before it; the next click, 100 ms
    // later, completes the pair.
    rig.click (alphaGui, 1000);
    rig.click (alphaGui, 100);
    EXPECT_EQ (rig.chosen.back(), std::make_pair (juce::String ("plugingui:alpha"), false));

    // A right double click on the left part asks for the patch menu when there is one.
    rig.click (zetaGui, 1000, true);
    rig.click (zetaGui, 100, true);
    EXPECT_EQ (rig.chosen.back(), std::make_pair (juce::String ("pluginpatch:zeta"), true));

    // Generator rows: the menu zone or the right button ask for the options menu.
    const auto& gen = rig.row ("gen.random");
    const juce::Point<int> genLeft (gen.bounds.getX() + 20, gen.bounds.getCentreY());
    const juce::Point<int> genMenu (gen.bounds.getRight() - 10, gen.bounds.getCentreY());
    rig.click (genLeft, 1000);
    rig.click (genLeft, 100);
    rig.click (genMenu, 1000);
    rig.click (genMenu, 100);
    rig.click (genLeft, 1000, true);
    rig.click (genLeft, 100, true);
    const auto& tool = rig.row ("add.reverb");
    // Aims at the end where a generator row has its menu zone; a tool without a menu still sends
    // false.
    rig.click ({ tool.bounds.getRight() - 5, tool.bounds.getCentreY() }, 1000);
    rig.click ({ tool.bounds.getRight() - 5, tool.bounds.getCentreY() }, 100);
    // Eight items have been sent by now, so stepping back four stays inside the list. They match
    // the four pairs above in order: left part, menu zone, right button, tool.
    EXPECT_EQ (
        Chosen (rig.chosen.end() - 4, rig.chosen.end()),
        (Chosen { { "gen.random", false }, { "gen.random", true }, { "gen.random", true }, { "add.reverb", false } }));
}

TEST (SidebarComponent, SearchTextReplacesSectionsAndHidesTheFooter)
{
    BrowserRig rig;
    BrimvaleZuzaderAudioProcessor processor;
    // Declared after the processor it is built on, so it is destroyed first.
    ModulationTable table (processor);
    table.setSize (188, 80);
    rig.browser.setFooter (&table);
    EXPECT_EQ (table.getParentComponent(), &rig.browser);
    rig.browser.rebuildList();
    EXPECT_TRUE (table.isVisible());
    EXPECT_GE (rig.browser.footerLineY, 0);
    // The line lies 10 px above the footer, and 30 px stay free below it. With the line at 400,
    // the 80 px table spans 410 to 490 and the browser is 520 high.
    EXPECT_EQ (table.getY(), rig.browser.footerLineY + 10);
    EXPECT_EQ (rig.browser.getHeight(), table.getBottom() + 30);

    rig.browser.searchText = "lowpass";
    rig.browser.rebuildList();
    // The footer is hidden and not dropped: clearing the search below brings it back without
    // another setFooter.
    EXPECT_FALSE (table.isVisible());
    EXPECT_EQ (rig.browser.footerLineY, -1);
    EXPECT_EQ (rig.browser.rows[0].label, "1 match");
    EXPECT_EQ (findRow (rig.browser.rows, withMutationItemId), nullptr);
    const auto hit = rig.row ("filter.lowpass").bounds.getCentre();
    rig.click (hit);
    rig.click (hit, 200);
    EXPECT_EQ (rig.chosen, (Chosen { { "filter.lowpass", false } }));

    rig.browser.searchText.clear();
    rig.browser.rebuildList();
    EXPECT_TRUE (table.isVisible());
    rig.browser.setFooter (nullptr);
    EXPECT_EQ (table.getParentComponent(), nullptr);

    // A footer destroyed first is simply gone.
    {
        juce::Component gone;
        gone.setSize (188, 40);
        // This footer dies at the closing brace while still set, so the browser must not be left
        // with a dangling pointer when it rebuilds.
        rig.browser.setFooter (&gone);
    }
    rig.browser.rebuildList();
    EXPECT_EQ (rig.browser.getFooter(), nullptr);
    EXPECT_EQ (rig.browser.footerLineY, -1);
}

TEST (SidebarComponent, TooltipOpensAfterTheRestAndClosesOnChange)
{
    BrowserRig rig;
    rig.open (lfoOpen);
    const auto& lfoRow = rig.row ("util.lfo");
    rig.browser.handleHover (lfoRow.bounds.getCentre());
    EXPECT_EQ (rig.browser.hoveredItemId, "util.lfo");

    // One ms short of the wait; the next step makes it 1500 and opens the tooltip.
    rig.now += 1499;
    rig.browser.updateTooltip();
    EXPECT_EQ (rig.browser.tooltip, nullptr);
    rig.now += 1;
    rig.browser.updateTooltip();
    ASSERT_NE (rig.browser.tooltip, nullptr);
    auto& tip = *rig.browser.tooltip;
    // A child component is clipped to its parent, and 340 px would not fit in the narrow list, so
    // the tooltip belongs to the window.
    EXPECT_EQ (tip.getParentComponent(), &rig.window);
    EXPECT_EQ (tip.getWidth(), 340);
    EXPECT_EQ (tip.getX(), 226);
    EXPECT_GE (tip.getY(), 6);
    EXPECT_GT (tip.getHeight(), 40);
    // Both start as true, so a false can only come from the call.
    bool clicks = true, childClicks = true;
    tip.getInterceptsMouseClicks (clicks, childClicks);
    EXPECT_FALSE (clicks);

    // Small moves keep it; another row closes it.
    rig.browser.handleHover (lfoRow.bounds.getCentre().translated (2, 1));
    EXPECT_NE (rig.browser.tooltip, nullptr);
    rig.browser.handleHover (rig.row ("util.adsr").bounds.getCentre());
    EXPECT_EQ (rig.browser.tooltip, nullptr);

    // A chosen row closes it and restarts the wait.
    rig.now += 1500;
    rig.browser.updateTooltip();
    ASSERT_NE (rig.browser.tooltip, nullptr);
    const auto adsr = rig.row ("util.adsr").bounds.getCentre();
    rig.click (adsr);
    rig.click (adsr, 100);
    EXPECT_EQ (rig.browser.tooltip, nullptr);
    // The choice restarted the wait and the clock has not moved since, so a pointer still resting
    // on the row does not reopen the tooltip at once.
    rig.browser.updateTooltip();
    EXPECT_EQ (rig.browser.tooltip, nullptr);

    // The pointer elsewhere clears the hover instead.
    rig.pointerOver = false;
    // 5000 ms is ample for the wait, so it is the pointer being elsewhere that keeps the tooltip
    // closed.
    rig.now += 5000;
    rig.browser.updateTooltip();
    EXPECT_TRUE (rig.browser.hoveredItemId.isEmpty());
    EXPECT_EQ (rig.browser.tooltip, nullptr);

    // Headers have no item and never open one.
    rig.pointerOver = true;
    rig.browser.handleHover (rig.row ("section.4.LFOs").bounds.getCentre());
    EXPECT_TRUE (rig.browser.hoveredItemId.isEmpty());
    rig.browser.handleHover (lfoRow.bounds.getCentre());
    rig.browser.handleExit();
    EXPECT_TRUE (rig.browser.hoveredItemId.isEmpty());
}

// The rest that opens a tooltip is timed from the last hover change: a move
// of under 4 px (distance truncated) on the same row is no change, a move of
// 4 px or more starts the wait again.
TEST (SidebarComponent, OnlyAMoveOfFourPixelsRestartsTheTooltipWait)
{
    struct Case
    {
        const char* what;
        juce::Point<int> move;
        bool openAtFirstDeadline;
    };
    const Case cases[] = {
        { "3 px across", { 3, 0 }, true },
        { "3.6 px diagonally, truncated to 3", { 3, 2 }, true },
        { "4 px down", { 0, 4 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BrowserRig rig;
        rig.open (lfoOpen);
        const auto start = rig.row ("util.lfo").bounds.getCentre();
        rig.browser.handleHover (start);
        rig.now += 1000;
        rig.browser.handleHover (start + c.move);
        rig.now += 500; // 1500 ms after the first hover
        // A small move left the wait running from the first hover, so its 1500 ms are up. A move
        // of 4 px restarted it at 1000, and just 500 ms have passed since.
        rig.browser.updateTooltip();
        EXPECT_EQ (rig.browser.tooltip != nullptr, c.openAtFirstDeadline);
        rig.now += 1000; // 1500 ms after the move
        rig.browser.updateTooltip();
        EXPECT_NE (rig.browser.tooltip, nullptr);
    }
}

TEST (SidebarComponent, TooltipTextsAndANarrowWindow)
{
    const auto t = pluginTables();
    BrowserRig rig (400, 300);
    rig.browser.useSources (t.sources());
    rig.open ({ "plugins", "presets", "addEffect", "section.4" });

    // The returned pointer belongs to the browser and is dead after the next call, which closes
    // the tooltip first, so a result has to be read before another row is tried. The 2000 ms cover
    // the 1500 ms wait.
    auto tipFor = [&] (const juce::String& id) -> SidebarTooltip* {
        rig.browser.closeTooltip();
        rig.browser.handleHover (rig.row (id).bounds.getCentre());
        rig.now += 2000;
        rig.browser.updateTooltip();
        return rig.browser.tooltip.get();
    };

    auto* tip = tipFor ("gen.random");
    ASSERT_NE (tip, nullptr);
    EXPECT_EQ (tip->getWidth(), 200);
    // Starting at 226, as in the wide window, would leave 400 - 226 - 6 = 168 px, less than the
    // 200 it takes, so it sits further left at 194.
    EXPECT_EQ (tip->getX(), 400 - 200 - 6);
    EXPECT_LE (tip->getBottom(), 300 - 6 + 1);
    EXPECT_NE (tipFor ("add.reverb"), nullptr);
    EXPECT_NE (tipFor ("plugin.zeta"), nullptr);
    EXPECT_NE (tipFor (withMutationItemId), nullptr);
    EXPECT_EQ (tipFor ("plugin.alpha"), nullptr); // no description
    EXPECT_EQ (tipFor ("util.plain"), nullptr);
}

TEST (SidebarComponent, PaintsInEveryLookWithTheArmedHighlightFor449Ms)
{
    // The theme is shared by the whole process, so both flags are put back at the end. The checks
    // here are EXPECT and not ASSERT, so a failed one does not leave the test before that.
    auto& theme = Theme::get();
    const auto saved = std::make_tuple (theme.glass, theme.skeuomorphic);

    const auto t = pluginTables();
    BrowserRig rig;
    rig.browser.useSources (t.sources());
    rig.open ({ "plugins", "presets", "addEffect", "section.4" });
    rig.browser.withMutation = true;

    for (auto [glass, skeuo] :
         { std::make_pair (false, false), std::make_pair (true, false), std::make_pair (false, true) })
    {
        theme.glass = glass;
        theme.skeuomorphic = skeuo;
        // Taking the snapshot runs the paint code in the current look; the width check just
        // confirms that an image came back.
        const auto image = rig.browser.createComponentSnapshot (rig.browser.getLocalBounds());
        EXPECT_EQ (image.getWidth(), rig.browser.getWidth());
    }
    theme.glass = false;
    theme.skeuomorphic = false;

    // A blank spot of the row: its right end, away from the label.
    const auto& plain = rig.row ("util.plain");
    const juce::Point<int> spot (plain.bounds.getRight() - 2, plain.bounds.getCentreY());
    auto pixel = [&] {
        // Paints afresh at each call, so the pixel reflects the rig's clock at that moment.
        return rig.browser.createComponentSnapshot (rig.browser.getLocalBounds()).getPixelAt (spot.x, spot.y);
    };
    const auto idle = pixel();
    rig.click (plain.bounds.getCentre());
    // The highlight is still painted at 449 ms and gone at 450, although a second click at exactly
    // 450 ms still acts.
    rig.now += 449;
    EXPECT_NE (pixel(), idle);
    rig.now += 1;
    EXPECT_EQ (pixel(), idle);

    std::tie (theme.glass, theme.skeuomorphic) = saved;
}
