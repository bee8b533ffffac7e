// What has registered against the delivered catalogue. The catalogue grows as
// module types are built: missing types are listed, not failed on; what is
// registered must be sound and belong to the catalogue.

#include "engine/CatalogueMakeUp.h"
#include "engine/HostedPlugins.h"
#include "hosting/RandomPresetRegistry.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <set>

namespace
{
// The match is exact and case-sensitive. The lower-case check below relies on this to let through
// an id whose capitals the catalogue itself uses.
bool isCatalogueId (const juce::String& id)
{
    for (auto* c : getCatalogueOrder())
        if (id == c)
            return true;
    return false;
}

// Returns a pointer into the list behind getCatalogueFamilies(), or null when no family has
// exactly this name. Hosted families carry no trailing dot ("plugin.lumaro"), generic ones do
// ("osc.").
const CatalogueFamily* findFamily (const juce::String& name)
{
    for (auto& f : getCatalogueFamilies())
        if (f.name == name)
            return &f;
    return nullptr;
}
} // namespace

TEST (Catalogue, RegisteredIdsAreUniqueLowerCaseDottedAndOfAKnownFamily)
{
    std::set<juce::String> seen;
    for (auto& entry : getModuleRegistry())
    {
        const auto& id = entry.info.id;
        // insert() reports false in `second` when the id is already in the set, so the second of
        // two equal ids is the one that fails.
        EXPECT_TRUE (seen.insert (id).second) << id << " registered twice";
        // Lower case, unless the catalogue itself fixes the id otherwise.
        EXPECT_TRUE (id == id.toLowerCase() || isCatalogueId (id)) << id;
        // A dot must stand between two non-empty parts: "osc.basic" passes, while "osc", ".basic",
        // "osc." and "osc..basic" fail.
        EXPECT_TRUE (id.containsChar ('.') && ! id.startsWithChar ('.') && ! id.endsWithChar ('.')
                     && ! id.contains (".."))
            << id;
        // An empty family name is the answer for a prefix outside the catalogue, as "synth.thing"
        // shows in ClassificationOfIds.
        EXPECT_NE (getCatalogueFamilyName (id), "") << id;
        EXPECT_EQ (validateModuleInfo (entry.info), "") << id;
        // Checks only that a factory is set. No module is built here.
        EXPECT_TRUE (entry.factory) << id;
    }
}

TEST (Catalogue, MakeUpOfTheDeliveredCatalogue)
{
    const auto& order = getCatalogueOrder();
    // The total is the sum of the three constructions counted below: 177 + 44 + 140 = 361. A type
    // added to the catalogue moves this number, its construction's count and, if it is generic,
    // its family's size.
    EXPECT_EQ (order.size(), 361u);
    // The entries go into a set of juce::String so that equal ids are found by their text and not
    // by their address.
    EXPECT_EQ (std::set<juce::String> (order.begin(), order.end()).size(), order.size());

    EXPECT_EQ (countCatalogueTypes (CatalogueConstruction::generic), 177);
    EXPECT_EQ (countCatalogueTypes (CatalogueConstruction::wholeHosted), 44);
    EXPECT_EQ (countCatalogueTypes (CatalogueConstruction::stage), 140);

    // The sizes add up to the 177 generic types: 5 + 37 + 16 + 55 + 1 + 56 + 7.
    const std::map<juce::String, size_t> generic { { "io.", 5 },   { "osc.", 37 },   { "filter.", 16 },   { "fx.", 55 },
                                                   { "effect.", 1 }, { "util.", 56 }, { "pomerill.", 7 } };
    size_t hostedFamilies = 0, idsInFamilies = 0;
    for (auto& f : getCatalogueFamilies())
    {
        idsInFamilies += f.ids.size();
        if (f.construction == CatalogueConstruction::generic)
        {
            // This has to stop the test for an unlisted family, because at() on the next line
            // throws for an absent key.
            ASSERT_EQ (generic.count (f.name), 1u) << f.name;
            EXPECT_EQ (f.ids.size(), generic.at (f.name)) << f.name;
            continue;
        }
        ++hostedFamilies;
        // Strips the prefix to get the id the hosted plug-in table uses: "plugin.lumaro" becomes
        // "lumaro".
        const auto pluginId = f.name.fromFirstOccurrenceOf ("plugin.", false, false);
        EXPECT_NE (brimvale::plugins::findHostedPluginRecord (pluginId), nullptr) << f.name;
        int whole = 0;
        for (auto& id : f.ids)
            whole += classifyCatalogueId (id) == CatalogueConstruction::wholeHosted ? 1 : 0;
        // A hosted family has one type that is the whole plug-in, the rest being stages.
        // "pomerillgui" has two, since "plugin.pomerillgui.mixer" also counts as whole in spite of
        // its third part.
        EXPECT_EQ (whole, pluginId == "pomerillgui" ? 2 : 1) << f.name;
    }
    // Each family was matched to a record above. Equal counts add the other direction, so a
    // plug-in in the table without a family shows up here.
    EXPECT_EQ (hostedFamilies, brimvale::plugins::getHostedPluginTable().size());
    // An id that belongs to no family, or is listed in two, shifts this sum away from the
    // catalogue's size.
    EXPECT_EQ (idsInFamilies, order.size());
    EXPECT_EQ (findFamily ("plugin.lumaro")->ids.size(), 25u);
    EXPECT_EQ (findFamily ("plugin.starwell")->ids.size(), 20u);
    EXPECT_EQ (findFamily ("plugin.penstroke")->ids.size(), 1u);
}

TEST (Catalogue, ClassificationOfIds)
{
    struct Case
    {
        const char* id;
        CatalogueConstruction construction;
        const char* family;
    };
    // Classification does not prove that an id exists. The unknown "plugin.nosuch" comes out as a
    // stage with a family named after itself, and "synth.thing" as generic with no family.
    // Membership has to be tested separately, as isCatalogueId does.
    for (auto c : { Case { "osc.basic", CatalogueConstruction::generic, "osc." },
                    Case { "io.audioOut", CatalogueConstruction::generic, "io." },
                    Case { "effect.bandsplitter", CatalogueConstruction::generic, "effect." },
                    Case { "plugin.lumaro", CatalogueConstruction::wholeHosted, "plugin.lumaro" },
                    Case { "plugin.lumaro.osc", CatalogueConstruction::stage, "plugin.lumaro" },
                    Case { "plugin.pomerillgui.mixer", CatalogueConstruction::wholeHosted, "plugin.pomerillgui" },
                    Case { "plugin.pinecrestfx", CatalogueConstruction::wholeHosted, "plugin.pinecrestfx" },
                    Case { "plugin.nosuch", CatalogueConstruction::stage, "plugin.nosuch" },
                    Case { "synth.thing", CatalogueConstruction::generic, "" } })
    {
        EXPECT_EQ (classifyCatalogueId (c.id), c.construction) << c.id;
        EXPECT_EQ (getCatalogueFamilyName (c.id), c.family) << c.id;
    }
    EXPECT_TRUE (isTestFixtureType ("util.testosc"));
    // Shares "util.te" with the fixture above, so the fixture test must not match on so short a
    // prefix.
    EXPECT_FALSE (isTestFixtureType ("util.text"));
}

TEST (Catalogue, ComparisonSortsWhatIsRegistered)
{
    // A local registry keeps the made-up ids out of the one the other tests read.
    ModuleRegistry registry;
    auto add = [&registry] (const char* id) {
        ModuleInfo info;
        info.id = id;
        info.name = id;
        // The factory yields null because these entries are only compared by id and never played.
        addModuleType (registry, std::move (info), [] { return std::unique_ptr<brimvale::SynthModule>(); });
    };
    // One entry for each outcome: a fixture, a repeated id, an id of a known family that the
    // catalogue lacks, and a stage that belongs.
    for (auto* id : { "osc.basic", "util.testthing", "osc.basic", "osc.nosuch", "plugin.lumaro.osc" })
        add (id);

    const auto result = compareWithCatalogue (registry);
    EXPECT_EQ (result.duplicates, std::vector<juce::String> { "osc.basic" });
    EXPECT_EQ (result.fixtures, std::vector<juce::String> { "util.testthing" });
    EXPECT_EQ (result.unexpected, std::vector<juce::String> { "osc.nosuch" });
    // The repeated "osc.basic" counts once as registered, and neither the fixture nor "osc.nosuch"
    // is counted.
    EXPECT_EQ (result.countRegistered (CatalogueConstruction::generic), 1);
    EXPECT_EQ (result.countRegistered (CatalogueConstruction::stage), 1);
    // The catalogue's totals less what was registered: 177 - 1 generic, 44 - 0 whole hosted, 140 -
    // 1 stages.
    EXPECT_EQ (result.countMissing (CatalogueConstruction::generic), 176);
    EXPECT_EQ (result.countMissing (CatalogueConstruction::wholeHosted), 44);
    EXPECT_EQ (result.countMissing (CatalogueConstruction::stage), 139);
}

TEST (Catalogue, EveryCatalogueTypeHasRegisteredAndNothingElse)
{
    const auto& registry = getModuleRegistry();
    const auto result = compareWithCatalogue (registry);
    // front() is safe to stream on an empty list only because GoogleTest evaluates the message
    // when the check fails, and then the list has an entry.
    EXPECT_TRUE (result.unexpected.empty()) << "not in the catalogue: " << result.unexpected.front();
    EXPECT_TRUE (result.duplicates.empty());
    ASSERT_EQ (result.families.size(), getCatalogueFamilies().size());

    std::cout << "catalogue:";
    for (auto construction : { CatalogueConstruction::generic, CatalogueConstruction::wholeHosted,
                               CatalogueConstruction::stage })
        std::cout << " " << getConstructionName (construction) << " " << result.countRegistered (construction) << "/"
                  << countCatalogueTypes (construction);
    std::cout << "\n";
    for (auto& f : result.families)
    {
        // Registered and missing types must together make up the family, so a type can't drop out
        // of both lists unnoticed.
        EXPECT_EQ (f.registered.size() + f.missing.size(), f.family->ids.size()) << f.family->name;
        // A missing type does fail the test, with the family's number of gaps and the first of
        // them in the message.
        EXPECT_TRUE (f.missing.empty()) << f.family->name << " lacks " << f.missing.size() << ", first "
                                        << (f.missing.empty() ? juce::String() : f.missing.front());
    }

    // Registered catalogue types come in catalogue order, before anything else.
    std::map<juce::String, size_t> rank;
    // Maps each id to its position in the catalogue, which turns the order check below into a
    // comparison of numbers.
    for (size_t i = 0; i < getCatalogueOrder().size(); ++i)
        rank[getCatalogueOrder()[i]] = i;
    size_t last = 0;
    bool pastCatalogue = false;
    for (auto& entry : registry)
    {
        auto it = rank.find (entry.info.id);
        if (it == rank.end())
        {
            // From the first id outside the catalogue on, any further catalogue type is out of
            // place. Test fixtures therefore have to come last.
            pastCatalogue = true;
            continue;
        }
        EXPECT_FALSE (pastCatalogue) << entry.info.id << " comes after a type outside the catalogue";
        // Ranks 0, 3, 2 fail at the 2. Equality is allowed so that the type of rank 0 passes
        // against the initial 0; a repeated id passes too and is left to the duplicates check
        // above.
        EXPECT_GE (it->second, last) << entry.info.id;
        last = it->second;
    }
}

TEST (Catalogue, WholeHostedCardsRegisterOnlyWithTheirProcessorFactory)
{
    const auto& factories = brimvale::plugins::getHostedProcessorFactoryMap();
    for (auto& entry : getModuleRegistry())
    {
        const auto& id = entry.info.id;
        if (! id.startsWith ("plugin.") || classifyCatalogueId (id) != CatalogueConstruction::wholeHosted)
            continue;
        // Goes through the family and not the id itself, so "plugin.pomerillgui.mixer" looks for
        // the factory of "pomerillgui".
        const auto pluginId = getCatalogueFamilyName (id).fromFirstOccurrenceOf ("plugin.", false, false);
        auto it = factories.find (pluginId);
        // The entry may exist and still hold an empty function, so both are checked; the end test
        // must come first to guard the access.
        EXPECT_TRUE (it != factories.end() && it->second) << id << " registered without a processor factory";
    }
}

TEST (Catalogue, TheCheckNamesATypeThatStoppedRegistering)
{
    // The shipped registry without its test fixtures passes; the same without
    // one catalogue type fails, naming it.
    ModuleRegistry shipped;
    for (const auto& entry : getModuleRegistry())
        if (! isTestFixtureType (entry.info.id))
            shipped.push_back (entry);
    for (const auto& problem : findCatalogueProblems (shipped))
        ADD_FAILURE() << problem;

    // One type of each construction: generic, whole hosted and stage.
    for (const char* dropped : { "osc.basic", "plugin.lumaro", "plugin.lumaro.osc" })
    {
        ModuleRegistry fixture;
        for (const auto& entry : shipped)
            if (entry.info.id != dropped)
                fixture.push_back (entry);
        // Proves that the id was registered exactly once. Otherwise the single problem expected
        // below would mean nothing.
        ASSERT_EQ (fixture.size() + 1, shipped.size()) << dropped;
        const auto problems = findCatalogueProblems (fixture);
        ASSERT_EQ (problems.size(), 1u) << dropped;
        // The colon closes the id, so a report on "plugin.lumaro.osc" can't pass for one on
        // "plugin.lumaro". Dropping the whole plug-in must not bring up its stages as further
        // problems.
        EXPECT_TRUE (problems.front().startsWith (juce::String (dropped) + ": in the catalogue")) << problems.front();
    }
}

// What start-up registers beside the module types: a preset importer for 32
// sub-instruments (18 of them with a preset loader), 6 sample exchanges and
// the 8 random-preset generators, these in their registration order (the
// test binary's own fixtures come in between).
TEST (StartupRegistrations, ImportersSampleExchangesAndRandomPresetGenerators)
{
    struct Importer
    {
        const char* id;
        // Whether a preset loader is expected beside the patch converter, which every row must
        // have.
        bool loader;
    };
    const Importer importers[] = {
        { "pinecrest", true },   { "lumaro", true },     { "pinecrestfx", false }, { "tesselwave", true },
        { "loomtine", false },   { "grovelet", true },   { "kestrel", true },      { "wavelorn", true },
        { "starwell", true },    { "quillon", true },    { "bayrhythm", true },    { "midtine", false },
        { "belltrove", false },  { "gullwind", true },   { "truegain", false },    { "chordwick", true },
        { "voxmire", false },    { "dholari", false },   { "humtape", false },     { "duskfold", false },
        { "pomerillgui", false }, { "coilhall", false }, { "fernhollow", true },   { "opaltone", true },
        { "stormhold", true },   { "shiftwelleq", false }, { "tollbell", true },   { "rilleq", false },
        { "thicketon", false },  { "frostmote", true },  { "jaggle", true },       { "choplet", true },
    };
    const auto& map = brimvale::plugins::getHostedImporterMap();
    int delivered = 0;
    for (const auto& i : importers)
    {
        auto it = map.find (i.id);
        ASSERT_NE (it, map.end()) << i.id;
        EXPECT_TRUE ((bool) it->second.patchConverter) << i.id;
        // Compared both ways: a loader that appears where the table says false fails as well.
        EXPECT_EQ ((bool) it->second.presetLoader, i.loader) << i.id;
        delivered += brimvale::plugins::findHostedPluginRecord (i.id) != nullptr ? 1 : 0;
    }
    // Every id in the table must also have a hosted plug-in record, not just an importer.
    EXPECT_EQ (delivered, 32);
    // No other sub-instrument offers a patch version (a preset loader alone
    // serves its card).
    for (const auto& [id, importer] : map)
        if (brimvale::plugins::findHostedPluginRecord (id) != nullptr
            && std::none_of (std::begin (importers), std::end (importers),
                             [&id = id] (const Importer& i) { return id == i.id; }))
            EXPECT_FALSE ((bool) importer.patchConverter) << id << " offers a patch version";

    for (const char* id : { "grovelet", "belltrove", "tugwave", "frostmote", "jaggle", "choplet" })
    {
        const auto* exchange = brimvale::plugins::findSampleExchange (id);
        ASSERT_NE (exchange, nullptr) << id;
        // An exchange needs both directions; the loop below then shows that no other hosted
        // plug-in offers even one.
        EXPECT_TRUE (exchange->get && exchange->set) << id;
    }
    // An empty pair (what a test's stand-in leaves behind) offers nothing.
    for (const auto& [id, exchange] : brimvale::plugins::getSampleExchangeMap())
        if (brimvale::plugins::findHostedPluginRecord (id) != nullptr && (exchange.get || exchange.set))
            EXPECT_TRUE (juce::StringArray ({ "grovelet", "belltrove", "tugwave", "frostmote", "jaggle", "choplet" })
                             .contains (id))
                << id;

    const juce::StringArray generators { "gullwind", "kestrel", "stormhold", "pinecrest",
                                         "starwell", "quillon",  "wavelorn",  "opaltone" };
    juce::StringArray registered;
    // Filtering keeps the registry's order and any repeats, so the comparison catches a missing,
    // doubled or reordered generator while ignoring other ids in between.
    for (const auto& g : brimvale::plugins::randompreset::getRegistry())
        if (generators.contains (g.id))
            registered.add (g.id);
    EXPECT_EQ (registered, generators);
}
