/*
 * Checks how module types are sorted into named groups. A plug-in module takes its group from its
 * display name; another type is looked up in its own category's table, then tested for keywords in
 * its id, and ends in "More" if nothing matches. The entries are mostly made up for the test, so
 * the rules are checked apart from the registry, and the last test compares the tables with the
 * types really registered.
 */
#include "canvas/ModuleGroups.h"
#include "BrowserTestSupport.h"
#include "engine/ModuleRegistry.h"

#include <gtest/gtest.h>

using namespace brimvale::test;

// The ids of all five tables go into one list, so an id repeated in another category is caught as
// well as one repeated within a group.
TEST (ModuleGroups, TablesHoldThirtyTwoGroupsAndEachIdOnce)
{
    int groups = 0;
    juce::StringArray ids;
    for (int c = 0; c < 5; ++c)
        for (auto& g : moduleGroupTable (c))
        {
            ++groups;
            for (auto& id : g.ids)
            {
                // The check comes before the add; the other way round each id would find itself.
                EXPECT_FALSE (ids.contains (id)) << id;
                ids.add (id);
            }
        }
    EXPECT_EQ (groups, 32);
    EXPECT_EQ (ids.size(), 161); // 32 groups, 161 ids
    // Indexes just past either end give an empty table, so callers can loop over the result
    // without checking the category first.
    EXPECT_TRUE (moduleGroupTable (5).empty());
    EXPECT_TRUE (moduleGroupTable (-1).empty());
    EXPECT_EQ (groupNamesOfCategory (2), juce::StringArray ({ "Filters", "EQ", "Combs & Pitch" }));
    EXPECT_TRUE (groupNamesOfCategory (7).isEmpty());
}

// Each row pins down one step of the order in which the rules apply, mostly with an id that a
// later rule would place elsewhere.
TEST (ModuleGroups, GroupRules)
{
    struct Case
    {
        const char* id;
        const char* name;
        int category;
        const char* owner;
        const char* group;
    };
    // For a plug-in module the group is the part of the name before " - ", or the whole name when
    // there is no dash. The owner alone is enough to make it one: "util.dxlfo" goes to "Opaltone"
    // although its id contains "lfo".
    const Case cases[] = {
        { "plugin.lumaro.env", "Lumaro - Envelope", 4, "", "Lumaro" }, // plug-in module, although it contains env
        { "util.dxlfo", "Opaltone - LFO", 4, "opaltone", "Opaltone" },
        { "util.thing", "No Dash", 4, "someone", "No Dash" },
        { "osc.basic", "Oscillator", 1, "", "Oscillators" },
        { "fx.specfreeze", "Spectral Freeze", 3, "", "Spectral" },
        { "fx.spectrallock", "Spectral Lock", 3, "", "Pitch" }, // named by the Effects table
        { "util.midithing", "Thing", 4, "", "MIDI" },
        { "util.myseq", "Seq", 4, "", "Sequencers & Clocks" },
        { "util.newfreq", "Freq", 4, "", "EQ" }, // plain substring: "freq" holds "eq"
        { "util.nothing", "Nothing", 4, "", "More" },
        { "fx.stereowidth", "Stereo Width", 4, "", "More" }, // named only by another category's table
        { "osc.lfoish", "Odd", 9, "", "LFOs" },              // no table for category 9: keywords decide
        { "osc.droplets", "Droplets", 1, "", "Physical Models" },
        { "osc.granulate", "Granulate", 1, "", "Samples" },
        // Types the tables do not name, whatever they are, take the keyword
        // test and then "More".
        { "osc.plinkfall", "Plinkfall", 1, "", "More" },
        { "osc.motefield", "Granulator", 1, "", "More" },
    };
    for (auto& c : cases)
    {
        auto e = makeEntry (c.id, c.name, c.category, {}, {}, true, c.owner);
        EXPECT_EQ (moduleGroupName (e.info), c.group) << c.id;
    }
    EXPECT_EQ (moduleCategoryName (9), juce::String());
    EXPECT_EQ (moduleCategoryName (1), "Sound Generation");
}

TEST (ModuleGroups, PluginModuleKeys)
{
    // "lumaro" is also the start of "lumaro.x", so an id under the second matches both and the
    // order of this list must not decide.
    const std::vector<brimvale::plugins::HostedPluginEntry> plugins { makePlugin ("lumaro", "Lumaro", false),
                                                                      makePlugin ("lumaro.x", "Lumaro X", false),
                                                                      makePlugin ("opaltone", "Opaltone", false) };
    auto key = [&] (const char* id, const char* name) {
        return pluginModuleKey (makeEntry (id, name, 4, {}, {}, true, "x").info, plugins);
    };
    EXPECT_EQ (key ("plugin.lumaro.env", "Lumaro - Envelope"), "plugin.lumaro");
    EXPECT_EQ (key ("plugin.lumaro.x.env", "Whatever"), "plugin.lumaro.x");  // the longest prefix
    EXPECT_EQ (key ("util.thing", "  lumaro  - Envelope"), "plugin.lumaro"); // trimmed, any case
    EXPECT_EQ (key ("util.dxlfo", "Opaltone - LFO"), "plugin.opaltone");
    // A name that matches no listed plug-in gives an empty key, even though the entry has an
    // owner.
    EXPECT_EQ (key ("util.thing", "Nobody - Envelope"), "");

    // Either sign is enough: an id that starts with "plugin." or an owner that is not empty.
    EXPECT_TRUE (isPluginModule (makeEntry ("plugin.a", "A", 1).info));
    EXPECT_TRUE (isPluginModule (makeEntry ("util.a", "A", 1, {}, {}, true, "owner").info));
    EXPECT_FALSE (isPluginModule (makeEntry ("util.a", "A", 1).info));
    // This lookup ignores the entry's category: "fx.stereowidth" is found here with category 4,
    // although the same entry is grouped under "More". "fx.specfreeze" gets its group from a
    // keyword, so no table holds it.
    EXPECT_TRUE (isInGroupTable (makeEntry ("fx.stereowidth", "W", 4).info));
    EXPECT_FALSE (isInGroupTable (makeEntry ("fx.specfreeze", "F", 3).info));
}

// A group names types of its own category: an id listed under another
// category's table would never be found there.
TEST (ModuleGroups, RegisteredTypesAreListedUnderTheirOwnCategory)
{
    // A listed id that is not registered is passed over, so the tables may name types that the
    // registry lacks.
    for (int c = 0; c < 5; ++c)
        for (auto& g : moduleGroupTable (c))
            for (auto& id : g.ids)
                if (auto* entry = findModuleType (getModuleRegistry(), id))
                    EXPECT_EQ (entry->info.category, c) << id << " in " << g.name;

    for (auto* id : { "io.keyboardmidi", "io.midicontrols", "io.midilearn" })
        if (auto* entry = findModuleType (getModuleRegistry(), id))
            EXPECT_EQ (moduleGroupName (entry->info), "MIDI") << id;
}
