/*
 * Turns the text typed into the module browser's search into rows ready to draw. findSearchHits
 * splits the text into terms once, scores each hosted plug-in and listed module against them, then
 * filters and sorts the hits. layoutSearchRows copies the rows of those hits in the order given
 * and sets their bounds. Nothing is kept between calls, so a changed text means running both steps
 * again.
 */
#include "canvas/BrowserSearch.h"

#include "canvas/ModuleGroups.h"

#include <algorithm>

juce::StringArray searchTerms (const juce::String& searchText)
{
    juce::StringArray tokens;
    tokens.addTokens (searchText.toLowerCase(), " ", "\"");
    juce::StringArray terms;
    for (auto& t : tokens)
    {
        const auto term = t.unquoted();
        if (term.isNotEmpty())
            terms.add (term);
    }
    return terms;
}

int searchScore (const juce::StringArray& terms, const juce::String& name, const juce::String& tags,
                 const juce::String& description)
{
    const auto n = name.toLowerCase(), t = tags.toLowerCase(), d = description.toLowerCase();
    int score = 0;
    // Without terms the loop is skipped and the score stays 0, so an empty search matches
    // everything.
    for (auto& term : terms)
    {
        if (n.contains (term))
            continue;
        // A tag hit must not improve an earlier description hit, hence the max; 2 is already the
        // worst score and can be set directly. With "low" in the name and "warm" only in the
        // description, the result is 2.
        if (t.contains (term))
            score = std::max (score, 1);
        else if (d.contains (term))
            score = 2;
        else
            return -1;
    }
    return score;
}

std::vector<SidebarSearchHit> findSearchHits (const juce::String& searchText, const BrowserSources& sources)
{
    const auto terms = searchTerms (searchText);
    std::vector<SidebarSearchHit> hits;

    for (auto& plugin : sources.plugins)
    {
        // The description and the colour come from the registry, so a plug-in without a registered
        // type can't be listed.
        auto* type = findModuleType (sources.registry, plugin.typeId);
        if (type == nullptr)
            continue;
        // The fixed tag lets the word "plugin" find every hosted plug-in that has a registered
        // type.
        const int score = searchScore (terms, plugin.name, "plugin", type->info.description);
        if (score < 0)
            continue;
        SidebarSearchHit hit;
        hit.score = score;
        hit.row.label = plugin.name;
        hit.row.itemId = plugin.typeId;
        hit.row.colour = type->info.getEffectiveColour().getARGB();
        hit.row.isPlugin = true;
        hit.row.hasPatchVersion = plugin.patchConverter != nullptr;
        hits.push_back (std::move (hit));
    }

    for (auto& entry : sources.registry)
    {
        const auto& info = entry.info;
        if (! info.listed)
            continue;
        const auto group = moduleGroupName (info);
        const auto category = moduleCategoryName (info.category);
        const auto tags = group + " " + category + " " + info.id + " " + info.keywords;
        const int score = searchScore (terms, info.name, tags, info.description);
        if (score < 0)
            continue;
        SidebarSearchHit hit;
        hit.score = score;
        hit.row.label = info.name;
        hit.row.itemId = info.id;
        hit.row.hint = isPluginModule (info) ? category : group;
        hits.push_back (std::move (hit));
    }

    const bool anyBetter = std::any_of (hits.begin(), hits.end(), [] (auto& h) { return h.score < 2; });
    if (anyBetter)
        hits.erase (std::remove_if (hits.begin(), hits.end(), [] (auto& h) { return h.score == 2; }), hits.end());

    // Stability matters for equal scores and labels: plug-ins were added first and so stay ahead
    // of modules.
    std::stable_sort (hits.begin(), hits.end(), [] (const SidebarSearchHit& a, const SidebarSearchHit& b) {
        if (a.score != b.score)
            return a.score < b.score;
        return naturalLess (a.row.label, b.row.label);
    });
    return hits;
}

int layoutSearchRows (std::vector<SidebarRow>& rows, const std::vector<SidebarSearchHit>& hits, int y0, int width)
{
    SidebarRow summary;
    summary.bounds = { 10, y0, width - 20, 22 };
    if (hits.empty())
        summary.label = "Nothing found";
    else
        summary.label = juce::String ((int) hits.size()) + (hits.size() == 1 ? " match" : " matches");
    summary.colour = 0xff4fc3f7;
    rows.push_back (std::move (summary));

    // A plug-in row takes 25 px and a module row 20 px, gaps included. With y0 = 0, a plug-in and
    // then a module sit at 28 and 53, and 73 is returned.
    int y = y0 + 28;
    for (auto& hit : hits)
    {
        auto row = hit.row;
        if (row.isPlugin)
        {
            row.bounds = { 14, y, width - 24, 22 };
            y += 25;
        }
        else
        {
            row.bounds = { 18, y, width - 28, 18 };
            y += 20;
        }
        rows.push_back (std::move (row));
    }
    return y;
}
