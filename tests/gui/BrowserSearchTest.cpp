/*
 * Follows a query from its text to the finished rows. searchTerms splits it into lower-case terms,
 * searchScore rates an entry by where those terms occur, findSearchHits gathers and orders the
 * entries, and buildBrowserList lays them out when the state has a searchText. Lower scores are
 * better: 0 for the name, 1 for tags or id, 2 for the description, and -1 for no match.
 */
#include "canvas/BrowserSearch.h"
#include "BrowserTestSupport.h"
#include "canvas/ModuleGroups.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

namespace
{
// Keeps the order of the hits, so comparing the result checks ranking as well as membership.
std::vector<juce::String> hitIds (const std::vector<SidebarSearchHit>& hits)
{
    std::vector<juce::String> ids;
    for (auto& h : hits)
        ids.push_back (h.row.itemId);
    return ids;
}
} // namespace

TEST (BrowserSearch, TermsSplitAtSpacesKeepQuotedPhrasesAndDropEmptyOnes)
{
    EXPECT_EQ (searchTerms ("Dual  VCO"), juce::StringArray ({ "dual", "vco" }));
    EXPECT_EQ (searchTerms ("\"DC Blocker\" util"), juce::StringArray ({ "dc blocker", "util" }));
    // An empty pair of quotes gives no term, so this query counts as empty.
    EXPECT_EQ (searchTerms ("\"\"  "), juce::StringArray());
}

TEST (BrowserSearch, ScoreIsTheWorstPlaceAnyTermWasFound)
{
    const juce::StringArray lfo { "lfo" };
    // The tags contain "lfo" as well, but a term counts at its best place, so the name decides and
    // the score is 0.
    EXPECT_EQ (searchScore (lfo, "Skew LFO", "lfos utilities util.skewlfo", ""), 0);
    EXPECT_EQ (searchScore (lfo, "Macro", "control utilities util.lfomacro", ""), 1);
    EXPECT_EQ (searchScore (lfo, "DC Offset", "control", "an LFO at 50 %"), 2);
    EXPECT_EQ (searchScore (lfo, "Mixer", "audio tools", "sums"), -1);
    // Every term must match somewhere; the worst place decides.
    EXPECT_EQ (searchScore ({ "skew", "lfo" }, "Skew LFO", "", ""), 0);
    // "skew" is in the name (0) and "utilities" only in the tags (1), so the result is the larger,
    // 1. In the next line "wobble" is found nowhere, and one missing term rejects the entry
    // whatever the others score.
    EXPECT_EQ (searchScore ({ "skew", "utilities" }, "Skew LFO", "lfos utilities", ""), 1);
    EXPECT_EQ (searchScore ({ "skew", "wobble" }, "Skew LFO", "lfos utilities", "a slow sweep"), -1);
}

// First hits over the registered catalogue, case-insensitively, by name, id
// and keyword.
TEST (BrowserSearch, FindsRegisteredTypesByNameIdAndKeyword)
{
    struct Case
    {
        const char* query;
        const char* firstHit;
        int score;
    };
    const Case cases[] = {
        { "lowpass", "filter.lowpass", 0 },
        { "LowPASS", "filter.lowpass", 0 },
        { "phase distort", "osc.pd", 0 },
        { "osc.pd", "osc.pd", 1 },               // by id
        { "DCBLOCK", "util.dcblock", 1 },        // by id, upper case
        { "\"dc blocker\"", "util.dcblock", 0 }, // a quoted phrase
        { "filters lowpass", "filter.lowpass", 1 },
        { "sound generation osc.noise", "osc.noise", 1 }, // category tags and the id
        { "skew lfo", "util.skewlfo", 0 },
        { "quasar", "util.test.browser", 1 }, // by keyword
        { "PULSAR beacon", "util.test.browser", 1 },
    };
    const auto sources = BrowserSources::global();
    for (auto& c : cases)
    {
        const auto hits = findSearchHits (c.query, sources);
        // Must be an ASSERT, since front() on an empty vector is undefined.
        ASSERT_FALSE (hits.empty()) << c.query;
        EXPECT_EQ (hits.front().row.itemId, c.firstHit) << c.query;
        EXPECT_EQ (hits.front().score, c.score) << c.query;
    }
}

TEST (BrowserSearch, NameHitsBeforeTagHitsAndDescriptionHitsDroppedWhenBetterOnesExist)
{
    const auto sources = BrowserSources::global();
    const auto hits = findSearchHits ("lfo", sources);
    // Once a hit with score 1 has been seen, a later 0 means the order is wrong. Keeping this flag
    // checks the ranking without listing the catalogue's types.
    bool seenTagHit = false;
    for (auto& h : hits)
    {
        EXPECT_LT (h.score, 2) << h.row.itemId;
        if (h.score == 1)
            seenTagHit = true;
        else
            EXPECT_FALSE (seenTagHit) << h.row.itemId << " scored 0 after a tag hit";
        EXPECT_TRUE (h.row.label.containsIgnoreCase ("lfo") || h.score == 1);
    }
    // DC Offset mentions an LFO only in its description.
    for (auto& id : hitIds (hits))
        EXPECT_NE (id, "util.dcoffset");
    // When nothing better exists the description hits stay.
    // (No type is named or tagged with this word; the Volume mentions it.)
    const auto described = findSearchHits ("multiplicative", sources);
    // Without this the loop below would pass on an empty result and prove nothing.
    ASSERT_FALSE (described.empty());
    for (auto& h : described)
        EXPECT_EQ (h.score, 2) << h.row.itemId;
    const auto ids = hitIds (described);
    EXPECT_NE (std::find (ids.begin(), ids.end(), "util.volume"), ids.end());

    // The unlisted type never shows, whatever it matches.
    for (auto& id : hitIds (findSearchHits ("quasar", sources)))
        EXPECT_NE (id, "util.test.browserhidden");
}

TEST (BrowserSearch, RankingAndStableNaturalOrderOverOwnTables)
{
    // Searching "wobble" matches util.c by tag, three entries by name, util.d by description and
    // util.f by name although it is unlisted. The description hit is dropped because better ones
    // exist, and the unlisted one is left out. The tag hit comes last even though "Osc 10" sorts
    // before "Wobble 2".
    Tables t;
    t.registry.push_back (makeEntry ("util.c", "Osc 10", 4, "", "wobble"));
    t.registry.push_back (makeEntry ("util.a", "Wobble 10", 4));
    t.registry.push_back (makeEntry ("util.b", "Wobble 2", 4));
    t.registry.push_back (makeEntry ("util.d", "Quiet", 4, "makes things wobble"));
    t.registry.push_back (makeEntry ("util.e", "Wobble 2", 4)); // same label: keeps registry order
    t.registry.push_back (makeEntry ("util.f", "Hidden Wobble", 4, "", "", false));

    EXPECT_EQ (hitIds (findSearchHits ("wobble", t.sources())),
               (std::vector<juce::String> { "util.b", "util.e", "util.a", "util.c" }));

    // Only description hits: they all stay.
    EXPECT_EQ (hitIds (findSearchHits ("things", t.sources())), (std::vector<juce::String> { "util.d" }));
    // Only util.d holds both words, both in its description. The name hits for "wobble" lack
    // "things" and are rejected, so nothing better pushes it out.
    EXPECT_TRUE (findSearchHits ("wobble things", t.sources()).size() == 1);
    EXPECT_TRUE (findSearchHits ("wobble zebra", t.sources()).empty());
}

TEST (BrowserSearch, PluginsAreFoundByTheirTagAndCarryTheirZones)
{
    Tables t;
    t.registry.push_back (makeEntry ("plugin.alpha", "Alpha", 1, "", "", false));
    t.registry.push_back (makeEntry ("plugin.beta", "Beta", 3, "", "", false));
    t.registry.push_back (makeEntry ("util.pluginmixer", "Plugin Mixer", 4));
    t.registry.push_back (makeEntry ("util.betaenv", "Beta - Envelope", 4, "", "", true, "beta"));
    t.plugins = { makePlugin ("beta", "Beta", true), makePlugin ("alpha", "Alpha", false),
                  makePlugin ("gamma", "Gamma", true) }; // gamma has no registered card

    const auto hits = findSearchHits ("plugin", t.sources());
    // The mixer has the word in its name and scores 0, so it leads. The plug-ins follow by label,
    // not in table order, and are found although their entries are unlisted. gamma has no entry to
    // show and is skipped.
    EXPECT_EQ (hitIds (hits), (std::vector<juce::String> { "util.pluginmixer", "plugin.alpha", "plugin.beta" }));
    EXPECT_TRUE (hits[1].row.isPlugin);
    EXPECT_FALSE (hits[1].row.hasPatchVersion);
    EXPECT_TRUE (hits[2].row.hasPatchVersion);

    // A plug-in module's hint is its category, any other module's its group.
    const auto env = findSearchHits ("envelope", t.sources());
    // Also guards the index below. The module is in category 4, whose name is the expected hint.
    ASSERT_EQ (env.size(), 1u);
    EXPECT_EQ (env[0].row.hint, "Utilities");
    const auto lowpass = findSearchHits ("lowpass", BrowserSources::global());
    ASSERT_FALSE (lowpass.empty());
    EXPECT_EQ (lowpass[0].row.hint, "Filters");
}

TEST (BrowserSearch, SummaryAndRowLayout)
{
    Tables t;
    t.registry.push_back (makeEntry ("plugin.alpha", "Alpha", 1, "", "", false));
    t.registry.push_back (makeEntry ("util.alphaenv", "Alpha Env", 4));
    t.plugins = { makePlugin ("alpha", "Alpha", false) };

    BrowserListState state;
    state.width = 208;
    state.footerHeight = 80;
    // A search text replaces the section list with a summary row and the hits, and hides the
    // footer although a height is set.
    state.searchText = "alpha";
    auto layout = buildBrowserList (state, t.sources());
    ASSERT_EQ (layout.rows.size(), 3u);
    EXPECT_EQ (layout.rows[0].label, "2 matches");
    EXPECT_EQ (layout.rows[0].bounds, juce::Rectangle<int> (10, 10, 188, 22));
    EXPECT_EQ (layout.rows[0].colour, 0xff4fc3f7u);
    // The first hit starts 28 below the summary's top. A plug-in row is 22 high and takes 25, so
    // the next hit is at 38 + 25 = 63. An ordinary row is 18 high and takes 20, which brings the
    // end to 83, with 20 more below. Both rows end at 198.
    EXPECT_EQ (layout.rows[1].bounds, juce::Rectangle<int> (14, 38, 184, 22)); // the plug-in
    EXPECT_EQ (layout.rows[2].bounds, juce::Rectangle<int> (18, 63, 180, 18));
    EXPECT_EQ (layout.height, 83 + 20);
    EXPECT_FALSE (layout.footerVisible);
    EXPECT_EQ (layout.footerLineY, -1);

    state.searchText = "alpha env";
    layout = buildBrowserList (state, t.sources());
    // The plug-in "Alpha" has no "env" and drops out, and a single hit uses the singular wording.
    EXPECT_EQ (layout.rows[0].label, "1 match");

    state.searchText = "nothing like it";
    layout = buildBrowserList (state, t.sources());
    ASSERT_EQ (layout.rows.size(), 1u);
    EXPECT_EQ (layout.rows[0].label, "Nothing found");
    // Without hits the summary row stays and carries the message, giving 10 + 28 + 20 = 58.
    EXPECT_EQ (layout.height, 10 + 28 + 20);
}
