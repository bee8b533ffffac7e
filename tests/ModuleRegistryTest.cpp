/*
 * Checks lookup, order and registration in the module catalogue. Most tests read the process-wide
 * registry from getModuleRegistry, whose entries come from registration units linked into the
 * program; others fill a private ModuleRegistry through addModuleType and leave the shared one
 * alone. The first call to getModuleRegistry closes the catalogue, so late registration is tried
 * in a child process, where its effects cannot reach other tests.
 */
#include "ModuleTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <unordered_map>

TEST (ModuleRegistry, UnknownTypeGivesEmptyResult)
{
    auto& registry = getModuleRegistry();
    EXPECT_EQ (findModuleType (registry, "osc.doesnotexist"), nullptr);
    EXPECT_EQ (createModule (registry, "osc.doesnotexist"), nullptr);
}

TEST (ModuleRegistry, OnlyTheExactIdFindsItsType)
{
    auto& registry = getModuleRegistry();
    const auto* entry = findModuleType (registry, "util.test.params");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.id, "util.test.params");

    // Near misses by case, blanks, prefix, extra characters and separators. Lookup and creation
    // are both tried, since either one could loosen the match by itself.
    for (const char* nearMiss :
         { "", "util.test.params ", " util.test.params", "Util.Test.Params", "UTIL.TEST.PARAMS", "util.test.param",
           "util.test.paramsx", "util.test", "util.test.params.", "util.test.params\t", "util_test_params" })
    {
        EXPECT_EQ (findModuleType (registry, nearMiss), nullptr) << '"' << nearMiss << '"';
        EXPECT_EQ (createModule (registry, nearMiss), nullptr) << '"' << nearMiss << '"';
    }
}

// The test types live in a static library that nothing calls into; only the
// whole-archive link keeps their registration units.
TEST (ModuleRegistry, TypesRegisteredFromAStaticLibraryAreFound)
{
    auto& registry = getModuleRegistry();
    for (const char* id : { "util.test.params", "util.test.empty" })
    {
        ASSERT_NE (findModuleType (registry, id), nullptr) << id;
        EXPECT_NE (createModule (registry, id), nullptr) << id;
    }
    EXPECT_TRUE (everyModuleTypeRegistered());
    // Has no result to check; it only has to link and return.
    forceLinkModuleTypes();
}

TEST (ModuleRegistry, EveryRegisteredTypeIsSoundAndUnique)
{
    std::set<juce::String> ids;
    for (auto& entry : getModuleRegistry())
    {
        EXPECT_EQ (validateModuleInfo (entry.info), "") << entry.info.id;
        // insert reports false for an id already present. Lookup takes the first match, so a
        // second type with the same id could never be created by id.
        EXPECT_TRUE (ids.insert (entry.info.id).second) << "type id registered twice: " << entry.info.id;
        EXPECT_TRUE (entry.factory != nullptr) << entry.info.id;
    }
}

TEST (ModuleRegistry, RegistryFollowsTheCatalogueOrder)
{
    const auto& order = getCatalogueOrder();
    std::unordered_map<std::string, size_t> rank;
    for (size_t i = 0; i < order.size(); ++i)
    {
        EXPECT_TRUE (rank.emplace (order[i], i).second) << "listed twice: " << order[i];
        // Wraps the listed id in an otherwise valid descriptor, so a message from the validator
        // concerns the id itself.
        auto info = brimvale::test::makeInfo (order[i]);
        EXPECT_EQ (validateModuleInfo (info), "") << order[i];
        EXPECT_FALSE (brimvale::test::isTestOnlyType (order[i])) << order[i];
    }

    // Types missing from the list all get the rank order.size(), so they must come after the
    // listed ones, in any order among themselves. With three listed ids, the ranks 0, 2, 3, 3
    // pass, while 2, 0 fails.
    size_t previous = 0;
    for (auto& entry : getModuleRegistry())
    {
        auto it = rank.find (entry.info.id.toStdString());
        const size_t r = it != rank.end() ? it->second : order.size();
        EXPECT_LE (previous, r) << entry.info.id << " is out of catalogue order";
        previous = r;
    }
}

TEST (ModuleRegistry, AddingAppendsInOrderAndLeavesTheSourceMovedFrom)
{
    ModuleRegistry registry;
    auto first = brimvale::test::makeInfo ("util.first", 1, 1);
    first.params.push_back (ParamInfo ("gain", "Gain", 0, 1, 0.5f));
    EXPECT_TRUE (addModuleType (registry, std::move (first), [] { return std::make_unique<brimvale::SynthModule>(); }));
    EXPECT_TRUE (addModuleType (registry, brimvale::test::makeInfo ("util.second"),
                                [] { return std::make_unique<brimvale::SynthModule>(); }));
    ASSERT_EQ (registry.size(), 2u);
    EXPECT_EQ (registry[0].info.id, "util.first");
    EXPECT_EQ (registry[1].info.id, "util.second");
    // An empty source shows that the parameters were moved into the registry, not copied.
    EXPECT_TRUE (first.params.empty());

    // The registry keeps what it was given: a second entry with a known id is
    // kept, and lookups take the first.
    addModuleType (registry, brimvale::test::makeInfo ("util.first", 0, 3),
                   [] { return std::make_unique<brimvale::SynthModule>(); });
    EXPECT_EQ (findModuleType (registry, "util.first"), &registry[0]);
}

namespace
{
ModuleInfo makeLateInfo() { return brimvale::test::makeInfo ("util.test.late"); }
} // namespace

// Once handed out, the catalogue never grows (modules hold addresses into it).
TEST (ModuleRegistryDeathTest, RegistrationAfterFirstUseIsRefused)
{
    // This style runs the test program anew for the child instead of continuing from a bare fork,
    // which matters once other threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    // The child fetches the registry first, which closes it, and only then registers. The flag
    // starts true so that the refusal must visibly clear it. Size, first address and lookup must
    // be unchanged, and everyModuleTypeRegistered must now report false. The exit code carries the
    // combined result, since expectations failing in the child would not reach the parent.
    EXPECT_EXIT (
        {
            auto& registry = getModuleRegistry();
            const auto size = registry.size();
            const auto* firstInfo = registry.empty() ? nullptr : &registry.front().info;
            static bool lateFlag = true;
            const bool accepted = brimvale::detail::registerModuleType (
                lateFlag, makeLateInfo, [] { return std::make_unique<brimvale::SynthModule>(); });
            const bool ok = ! accepted && ! lateFlag && registry.size() == size
                            && (firstInfo == nullptr || firstInfo == &registry.front().info)
                            && findModuleType (registry, "util.test.late") == nullptr && ! everyModuleTypeRegistered();
            std::exit (ok ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}

TEST (ModuleRegistry, FactoryNestingLevelIsPerThread)
{
    factoryNestingLevel() = 3;
    int seenOnOtherThread = -1;
    // Joining at once makes the write visible before it is read below. The new thread must see 0,
    // not the 3 set here.
    std::thread ([&] { seenOnOtherThread = factoryNestingLevel(); }).join();
    EXPECT_EQ (seenOnOtherThread, 0);
    EXPECT_EQ (factoryNestingLevel(), 3);
    // Later tests run on this same thread and would otherwise start at level 3.
    factoryNestingLevel() = 0;
}
