/*
 * Builds the browser's row list from a chosen state and chosen sources, then reads back keys, ids,
 * labels and pixel bounds. Some tests use the registered catalogue through
 * BrowserSources::global() and compare against the registry or a few known types; others fill
 * small local Tables so that the full order can be spelled out. Each test hands a BrowserListState
 * to buildBrowserList and inspects the layout it returns, keeping both in locals. The helpers make
 * that state and collect header keys, and everyKey feeds the headers of one build into the next.
 */
#include "BrowserTestSupport.h"
#include "canvas/ModuleGroups.h"
#include "engine/Theme.h"

#include <gtest/gtest.h>

#include <set>

using namespace brimvale::test;

namespace
{
// The title width is fixed at 90 so that the switch has a known size: at the default list width it
// is 208 - 90 - 48 = 70 pixels. Tests that need another title width or a footer change the
// returned state before building.
BrowserListState openState (const juce::StringArray& open, int width = 208)
{
    BrowserListState s;
    s.openSections = open;
    s.width = width;
    s.randomPresetTitleWidth = 90.0f;
    return s;
}

// Collects section and group headers alike, in row order, since both carry a sectionKey. A closed
// section adds just its own key, because its groups have no rows until it opens.
std::vector<juce::String> headerKeys (const std::vector<SidebarRow>& rows)
{
    std::vector<juce::String> keys;
    for (auto& r : rows)
        if (r.sectionKey.isNotEmpty())
            keys.push_back (r.sectionKey);
    return keys;
}

// Every key a full listing could open: sections and the groups of each.
juce::StringArray everyKey (const BrowserSources& sources)
{
    juce::StringArray keys { "section.0", "section.1",       "section.2", "section.3", "section.4",
                             "plugins",   "plugins.modules", "presets",   "addEffect" };
    // Repeats until a build shows no header whose key is missing from the list. The first pass
    // opens the sections and finds group keys such as section.1.Oscillators, and the next opens
    // those groups as well. Adding without duplicates is what lets the loop end: plain adding
    // would grow the list on every pass and the sizes would never match.
    for (;;)
    {
        const auto layout = buildBrowserList (openState (keys), sources);
        const int before = keys.size();
        for (auto& k : headerKeys (layout.rows))
            keys.addIfNotAlreadyThere (k);
        if (keys.size() == before)
            return keys;
    }
}
} // namespace

TEST (BrowserList, EverySectionClosedShowsOnlyTheHeaders)
{
    const auto layout = buildBrowserList (openState ({}), BrowserSources::global());
    // The catalogue's Opaltone modules make the Plugin Modules section appear.
    EXPECT_EQ (headerKeys (layout.rows),
               (std::vector<juce::String> { "section.0", "section.1", "section.2", "section.3", "section.4", "plugins",
                                            "plugins.modules", "presets", "addEffect" }));
    // The switch has a row even with everything closed, because it sits on the presets header and
    // is not part of that section's contents.
    EXPECT_EQ (itemIds (layout.rows), (std::vector<juce::String> { withMutationItemId }));
    EXPECT_EQ (layout.rows[0].label, "Input / Output");
    // The width is 208 less 10 on each side. The next header starts at 10 + 22 + 4 = 36, so
    // headers repeat every 26 pixels.
    EXPECT_EQ (layout.rows[0].bounds, juce::Rectangle<int> (10, 10, 188, 22));
    EXPECT_EQ (layout.rows[1].bounds.getY(), 36);
    EXPECT_EQ (layout.rows[0].colour, getCategoryColour (0).getARGB());
}

// Each category section lists exactly the listed, non-plug-in types of that
// category, each once, under the group its rule gives; plug-in modules go to
// their own section.
TEST (BrowserList, CategorySectionsListExactlyTheirTypes)
{
    const auto sources = BrowserSources::global();
    const auto layout = buildBrowserList (openState (everyKey (sources)), sources);

    // Multisets keep repeated ids, so a type listed twice in a section makes the final comparison
    // fail; a plain set would hide it.
    std::map<juce::String, std::multiset<juce::String>> shown;
    // Item rows do not say where they belong, so the walk remembers the last section and group
    // header it passed. This relies on rows coming in display order.
    juce::String section, group;
    for (auto& r : layout.rows)
    {
        if (r.isGroupHeader == 0 && r.sectionKey.isNotEmpty())
        {
            section = r.sectionKey;
            // Without this, items of a section that has no group headers would be checked against
            // the last group of the section before.
            group.clear();
        }
        else if (r.isGroupHeader == 1)
            group = r.label;
        else if (r.itemId.isNotEmpty() && ! r.isToggle && ! r.isAction && ! r.isPlugin)
        {
            shown[section].insert (r.itemId);
            auto* type = findModuleType (sources.registry, r.itemId);
            ASSERT_NE (type, nullptr) << r.itemId;
            // An empty group means the section shows no sub-headers, so there is no label to
            // compare with.
            if (group.isNotEmpty())
                EXPECT_EQ (moduleGroupName (type->info), group) << r.itemId;
        }
    }

    // Derives the same map straight from the registry. A section without listed types gets no
    // entry in either map, so the two can be compared as they are.
    std::map<juce::String, std::multiset<juce::String>> expected;
    for (auto& e : sources.registry)
        if (e.info.listed)
            expected[isPluginModule (e.info) ? juce::String ("plugins.modules")
                                             : "section." + juce::String (e.info.category)]
                .insert (e.info.id);

    EXPECT_EQ (shown, expected);
    // Comes after the comparison because operator[] adds an empty entry for a missing key, which
    // would change the map being compared.
    EXPECT_TRUE (shown["section.4"].count ("util.test.browser") == 1);
    for (auto& [key, ids] : shown)
        EXPECT_EQ (ids.count ("util.test.browserhidden"), 0u) << key;
}

TEST (BrowserList, SectionsAndGroupsOpenAndCloseIndependently)
{
    const auto sources = BrowserSources::global();
    auto layout = buildBrowserList (openState ({ "section.1" }), sources);

    std::vector<juce::String> groupHeaders;
    for (auto& r : layout.rows)
        if (r.isGroupHeader == 1)
        {
            groupHeaders.push_back (r.sectionKey);
            // Group headers are indented 6 pixels from the section headers at 10, and the items
            // below them another 6, to 22.
            EXPECT_EQ (r.bounds.getX(), 16);
            EXPECT_EQ (r.bounds.getHeight(), 16);
        }
    ASSERT_GE (groupHeaders.size(), 2u);
    EXPECT_NE (std::find (groupHeaders.begin(), groupHeaders.end(), "section.1.Oscillators"), groupHeaders.end());
    EXPECT_EQ (itemIds (layout.rows).size(), 1u); // the switch only: every group starts closed

    layout = buildBrowserList (openState ({ "section.1", "section.1.Oscillators" }), sources);
    auto* basic = findRow (layout.rows, "osc.basic");
    ASSERT_NE (basic, nullptr);
    // The row runs from 22 to 22 + 176 = 198, the same right edge as a section header, so the
    // indent is taken from the width. The pointer refers into layout.rows, so these checks must
    // come before layout is assigned again.
    EXPECT_EQ (basic->bounds.getX(), 22);
    EXPECT_EQ (basic->bounds.getWidth(), 208 - 32);
    EXPECT_EQ (findRow (layout.rows, "osc.noise"), nullptr); // another group, still closed

    // The group key stays while its section is closed.
    layout = buildBrowserList (openState ({ "section.1.Oscillators" }), sources);
    // An open group key alone shows neither the group's header nor its items: the section above
    // must be open too.
    EXPECT_EQ (findRow (layout.rows, "osc.basic"), nullptr);
    EXPECT_EQ (findRow (layout.rows, "section.1.Oscillators"), nullptr);
}

TEST (BrowserList, SingleGroupHasNoSubHeaderAndMoreComesLast)
{
    // Entries are pushed out of display order on purpose, and "Mixer 2" belongs to util.panning
    // while "Mixer 10" belongs to util.mixer. Sorting by id or by registry order would therefore
    // give a different result from natural order by label.
    Tables t;
    t.registry.push_back (makeEntry ("filter.lowpass", "Lowpass", 2));
    t.registry.push_back (makeEntry ("filter.highpass", "Highpass", 2));
    t.registry.push_back (makeEntry ("util.zzz", "Zed", 4));
    t.registry.push_back (makeEntry ("util.adsr", "ADSR", 4));
    t.registry.push_back (makeEntry ("util.aaa", "Aardvark", 4)); // no group: "More"
    t.registry.push_back (makeEntry ("util.volume", "Volume", 4));
    t.registry.push_back (makeEntry ("util.mixer", "Mixer 10", 4));
    t.registry.push_back (makeEntry ("util.panning", "Mixer 2", 4));

    auto layout = buildBrowserList (openState ({ "section.2" }), t.sources());
    // Both types share one group, so they follow the section header directly, sorted by label, and
    // opening section.2 is enough to see them.
    EXPECT_EQ (itemIds (layout.rows),
               (std::vector<juce::String> { "filter.highpass", "filter.lowpass", withMutationItemId }));
    for (auto& r : layout.rows)
        EXPECT_EQ (r.isGroupHeader, 0);

    const juce::StringArray open { "section.4", "section.4.Audio Tools", "section.4.Envelopes", "section.4.More" };
    layout = buildBrowserList (openState (open), t.sources());
    std::vector<juce::String> groups;
    for (auto& r : layout.rows)
        if (r.isGroupHeader == 1)
            groups.push_back (r.label);
    EXPECT_EQ (groups, (std::vector<juce::String> { "Audio Tools", "Envelopes", "More" }));
    // Group order comes before label order: "Aardvark" follows "ADSR" because its group, More, is
    // last. Inside Audio Tools "Mixer 2" precedes "Mixer 10", as numbers are compared by value.
    EXPECT_EQ (itemIds (layout.rows),
               (std::vector<juce::String> { "util.panning", "util.mixer", "util.volume", "util.adsr", "util.aaa",
                                            "util.zzz", withMutationItemId }));
}

TEST (BrowserList, PluginsAndPluginModules)
{
    // The plug-in cards are registered as unlisted, yet they get rows in the plugins section. The
    // modules are listed and name their owner in the last argument.
    Tables t;
    t.registry.push_back (makeEntry ("plugin.zeta", "Zeta", 1, "", "", false));
    t.registry.push_back (makeEntry ("plugin.alpha", "Alpha", 1, "", "", false));
    // Colours the Alpha card, so this must directly follow the push of that entry. The row is
    // later expected to carry this very colour.
    t.registry.back().info.colour = 0xff112233;
    t.registry.push_back (makeEntry ("util.zetaenv", "Zeta - Env", 4, "", "", true, "zeta"));
    t.registry.push_back (makeEntry ("osc.zetaosc", "Zeta - Osc", 1, "", "", true, "zeta"));
    t.registry.push_back (makeEntry ("io.zetain", "Zeta - In", 0, "", "", true, "zeta"));
    t.registry.push_back (makeEntry ("util.alphalfo", "Alpha - LFO", 4, "", "", true, "alpha"));
    // The owner "nobody" matches no plug-in in the table. The module is still shown, under the
    // group Orphan, which is the front part of its label and not the owner's id.
    t.registry.push_back (makeEntry ("util.orphan", "Orphan - Thing", 4, "", "", true, "nobody"));
    // "missing" has no registry entry, so it must add no row. The flag in the last argument comes
    // back as the row's hasPatchVersion.
    t.plugins = { makePlugin ("zeta", "Zeta", true), makePlugin ("alpha", "Alpha", false),
                  makePlugin ("missing", "Missing", true) };

    const auto layout = buildBrowserList (openState ({ "plugins", "plugins.modules", "plugins.modules.Zeta",
                                                       "plugins.modules.Alpha", "plugins.modules.Orphan" }),
                                          t.sources());
    EXPECT_EQ (itemIds (layout.rows),
               (std::vector<juce::String> { "plugin.alpha", "plugin.zeta",              // by name
                                            "util.alphalfo",                            // Alpha's modules
                                            "osc.zetaosc", "util.zetaenv", "io.zetain", // by category rank
                                            "util.orphan", withMutationItemId }));
    auto* alpha = findRow (layout.rows, "plugin.alpha");
    ASSERT_NE (alpha, nullptr);
    EXPECT_TRUE (alpha->isPlugin);
    EXPECT_FALSE (alpha->hasPatchVersion);
    EXPECT_EQ (alpha->colour, 0xff112233u);
    EXPECT_EQ (alpha->bounds, juce::Rectangle<int> (14, alpha->bounds.getY(), 208 - 24, 22));
    EXPECT_TRUE (findRow (layout.rows, "plugin.zeta")->hasPatchVersion);
    // Nothing of these reaches the category sections.
    const auto closed = buildBrowserList (openState ({ "section.0", "section.1", "section.4" }), t.sources());
    // The three sections opened here are the categories of the modules above, so a module that
    // leaked into its category would show up beside the switch.
    EXPECT_EQ (itemIds (closed.rows), (std::vector<juce::String> { withMutationItemId }));
}

TEST (BrowserList, GeneratorsToolsAndTheMutationSwitch)
{
    Tables t;
    auto gen = [] (const char* id, const char* name, bool menu) {
        brimvale::presets::PatchGenerator g;
        g.id = id;
        g.name = name;
        // Setting the callback is what gives the row its menu: gen.pad leaves it empty and is
        // expected to have hasMenu false.
        if (menu)
            g.buildMenu = [] (juce::PopupMenu&, const brimvale::presets::MenuContext&) {};
        return g;
    };
    t.generators = { gen ("gen.bass", "Bass", true), gen ("gen.pad", "Pad", false),
                     gen ("gen.random", "Random", true) };
    t.tools = { { "add.reverb", "Reverb 10", "", {} }, { "add.delay", "Reverb 2", "", {} } };

    auto layout = buildBrowserList (openState ({ "presets", "addEffect" }), t.sources());
    // The pointers refer into layout.rows, so layout must stay unchanged for as long as they are
    // used.
    std::vector<const SidebarRow*> actions;
    for (auto& r : layout.rows)
        if (r.isAction)
            actions.push_back (&r);
    // Three generators and two tools. The ASSERT stops the test before the indexing below could
    // run past the end.
    ASSERT_EQ (actions.size(), 5u);
    // gen.random is given last but comes first, and it is the one generator with wideText.
    EXPECT_EQ (actions[0]->itemId, "gen.random");
    EXPECT_TRUE (actions[0]->wideText);
    EXPECT_TRUE (actions[0]->hasMenu);
    EXPECT_EQ (actions[1]->itemId, "gen.bass");
    EXPECT_FALSE (actions[1]->wideText);
    EXPECT_EQ (actions[2]->itemId, "gen.pad");
    EXPECT_FALSE (actions[2]->hasMenu);
    EXPECT_EQ (actions[3]->itemId, "add.delay"); // "Reverb 2" before "Reverb 10"
    EXPECT_TRUE (actions[3]->wideText);
    // Each button is 24 high with a gap of 5 below it.
    EXPECT_EQ (actions[1]->bounds.getY() - actions[0]->bounds.getY(), 29);
    EXPECT_EQ (actions[0]->bounds, juce::Rectangle<int> (14, actions[0]->bounds.getY(), 208 - 28, 24));

    // The switch sits on the Random Preset header's right end.
    auto* toggle = findRow (layout.rows, withMutationItemId);
    auto* presets = findRow (layout.rows, "presets");
    ASSERT_NE (toggle, nullptr);
    ASSERT_NE (presets, nullptr);
    // The switch starts 2 pixels below the top of the header it shares and ends 14 from the list's
    // right edge, so it takes no line of its own.
    EXPECT_EQ (toggle->bounds.getY(), presets->bounds.getY() + 2);
    EXPECT_EQ (toggle->bounds.getRight(), 208 - 14);
    EXPECT_TRUE (presets->bounds.contains (toggle->bounds.getCentre()));

    // The rows cover rounding, both limits and the label change. A title of 91.2 counts as 92,
    // giving 208 - 92 - 48 = 68. Width 160 gives 22, raised to 44, and width 400 gives 262,
    // lowered to 76. Widths 70 and 69 lie on either side of the point where the label shortens.
    struct Case
    {
        int width;
        float titleWidth;
        int switchWidth;
        const char* label;
    };
    // t = W - ceil(title) - 48, clamped to 44..76; "Mutate" at 69 and below.
    const Case cases[] = { { 208, 90.0f, 70, "With Mutation" },
                           { 208, 91.2f, 68, "Mutate" },
                           { 160, 90.0f, 44, "Mutate" },
                           { 400, 90.0f, 76, "With Mutation" },
                           { 207, 90.0f, 69, "Mutate" } };
    for (auto& c : cases)
    {
        auto s = openState ({}, c.width);
        s.randomPresetTitleWidth = c.titleWidth;
        auto* row = findRow (buildBrowserList (s, t.sources()).rows, withMutationItemId);
        ASSERT_NE (row, nullptr);
        EXPECT_EQ (row->bounds.getWidth(), c.switchWidth) << c.width;
        EXPECT_EQ (row->label, c.label) << c.width;
    }
}

TEST (BrowserList, FooterSitsUnderTheLastSection)
{
    Tables t;
    auto s = openState ({});
    s.footerHeight = 98;
    const auto layout = buildBrowserList (s, t.sources());
    // 5 + 1 headers (no plug-in modules), the switch spacing, two more headers.
    const int lastHeaderBottom = 10 + 6 * 26 + 6 + 2 * 26;
    // With the last header ending at 224, the line is at 238 and the footer starts at 248, 10
    // below it. The total height is 248 + 98 + 30 = 376.
    EXPECT_EQ (layout.footerLineY, lastHeaderBottom + 10 + 4);
    EXPECT_EQ (layout.footerLineWidth, 188);
    EXPECT_TRUE (layout.footerVisible);
    EXPECT_EQ (layout.footerBounds, juce::Rectangle<int> (10, lastHeaderBottom + 24, 188, 98));
    EXPECT_EQ (layout.height, lastHeaderBottom + 24 + 98 + 30);

    // A negative height means there is no footer: the line position becomes -1 too, and the list
    // ends 10 below the last header, at 234.
    s.footerHeight = -1;
    const auto without = buildBrowserList (s, t.sources());
    EXPECT_EQ (without.footerLineY, -1);
    EXPECT_FALSE (without.footerVisible);
    EXPECT_EQ (without.height, lastHeaderBottom + 10);
}
