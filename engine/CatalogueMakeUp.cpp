/*
 * Sorts the type ids of the catalogue's order table into families and constructions, and compares
 * them with what a registry holds. The family name comes from the id's prefix, the construction
 * from its prefix and the hosted table. getCatalogueFamilies builds the family list once;
 * compareWithCatalogue splits each family's ids into registered and missing and keeps pointers
 * into that list. findCatalogueProblems turns the comparison into readable sentences.
 */
#include "engine/CatalogueMakeUp.h"
#include "engine/HostedPlugins.h"

#include <algorithm>
#include <map>
#include <set>

namespace
{
// The order here is also the order of the generic families, so moving an entry moves its family in
// getCatalogueFamilies.
const char* const genericPrefixes[] = { "io.", "osc.", "filter.", "fx.", "effect.", "util.", "pomerill." };

// Whole cards whose id is not "plugin." + a hosted id.
const char* const secondWholeCards[] = { "plugin.pomerillgui.mixer" };
} // namespace

juce::String getConstructionName (CatalogueConstruction construction)
{
    switch (construction)
    {
        case CatalogueConstruction::generic: return "generic";
        case CatalogueConstruction::wholeHosted: return "whole hosted";
        case CatalogueConstruction::stage: return "stage";
    }
    // Reached only by a value outside the enumeration.
    return {};
}

juce::String getCatalogueFamilyName (const juce::String& typeId)
{
    for (auto* prefix : genericPrefixes)
        if (typeId.startsWith (prefix))
            return prefix;

    if (typeId.startsWith ("plugin."))
    {
        // Keeps the part up to the next dot, so "plugin.lumaro" and "plugin.lumaro.x" both give
        // "plugin.lumaro"; a bare "plugin." falls through to the empty name.
        const auto pluginId = typeId.fromFirstOccurrenceOf ("plugin.", false, false).upToFirstOccurrenceOf (".", false, false);
        if (pluginId.isNotEmpty())
            return "plugin." + pluginId;
    }
    return {};
}

CatalogueConstruction classifyCatalogueId (const juce::String& typeId)
{
    // Any id without the "plugin." prefix counts as generic, even one that has no known family.
    if (! typeId.startsWith ("plugin."))
        return CatalogueConstruction::generic;

    // Must come before the dot test below, which would take these ids for stages.
    for (auto* card : secondWholeCards)
        if (typeId == card)
            return CatalogueConstruction::wholeHosted;

    const auto rest = typeId.fromFirstOccurrenceOf ("plugin.", false, false);
    // A whole card needs both an undotted rest and a record in the hosted table; an undotted id
    // without a record is a stage.
    if (! rest.containsChar ('.') && brimvale::plugins::findHostedPluginRecord (rest) != nullptr)
        return CatalogueConstruction::wholeHosted;
    return CatalogueConstruction::stage;
}

bool isTestFixtureType (const juce::String& typeId) { return typeId.startsWith ("util.test"); }

const std::vector<CatalogueFamily>& getCatalogueFamilies()
{
    // The list is built on the first call and never changed afterwards, so references and pointers
    // to its families stay valid while the program runs.
    static const std::vector<CatalogueFamily> families = [] {
        std::vector<CatalogueFamily> generic, hosted;
        // Maps a family name to its list (true for generic) and its index there. An index survives
        // the growth of the vector, where a pointer would not; it is good only until the sorting
        // below.
        std::map<juce::String, std::pair<bool, size_t>> where;

        for (auto* rawId : getCatalogueOrder())
        {
            const juce::String id (rawId);
            const auto name = getCatalogueFamilyName (id);
            auto it = where.find (name);
            if (it == where.end())
            {
                // The first id met decides which list the family goes to. Ids with no known family
                // share one entry under the empty name.
                const bool isGeneric = classifyCatalogueId (id) == CatalogueConstruction::generic;
                auto& list = isGeneric ? generic : hosted;
                CatalogueFamily family;
                family.name = name;
                family.construction = isGeneric ? CatalogueConstruction::generic : CatalogueConstruction::wholeHosted;
                list.push_back (std::move (family));
                it = where.emplace (name, std::make_pair (isGeneric, list.size() - 1)).first;
            }
            auto& list = it->second.first ? generic : hosted;
            list[it->second.second].ids.push_back (id);
        }

        // Generic families in the order of their prefixes, hosted ones in the
        // order of the hosted table.
        auto genericRank = [] (const CatalogueFamily& f) {
            // A name that matches no prefix gets the array's size as its rank and so sorts behind
            // the known ones.
            size_t i = 0;
            while (i < std::size (genericPrefixes) && f.name != genericPrefixes[i])
                ++i;
            return i;
        };
        auto hostedRank = [] (const CatalogueFamily& f) {
            auto* record = brimvale::plugins::findHostedPluginRecord (f.name.fromFirstOccurrenceOf ("plugin.", false, false));
            // The distance from the table's start is the rank, which requires the record to be an
            // element of that very table. A family without a record ranks as 1000.
            return record != nullptr ? record - brimvale::plugins::getHostedPluginTable().data() : (std::ptrdiff_t) 1000;
        };
        // A stable sort keeps families of equal rank in the order the catalogue first names them.
        std::stable_sort (generic.begin(), generic.end(),
                          [&] (const CatalogueFamily& a, const CatalogueFamily& b) { return genericRank (a) < genericRank (b); });
        std::stable_sort (hosted.begin(), hosted.end(),
                          [&] (const CatalogueFamily& a, const CatalogueFamily& b) { return hostedRank (a) < hostedRank (b); });

        for (auto& f : hosted)
            generic.push_back (std::move (f));
        return generic;
    }();
    return families;
}

int countCatalogueTypes (CatalogueConstruction construction)
{
    int n = 0;
    for (auto* id : getCatalogueOrder())
        n += classifyCatalogueId (id) == construction ? 1 : 0;
    return n;
}

int CatalogueComparison::countRegistered (CatalogueConstruction construction) const
{
    int n = 0;
    for (auto& f : families)
        for (auto& id : f.registered)
            n += classifyCatalogueId (id) == construction ? 1 : 0;
    return n;
}

int CatalogueComparison::countMissing (CatalogueConstruction construction) const
{
    int n = 0;
    for (auto& f : families)
        for (auto& id : f.missing)
            n += classifyCatalogueId (id) == construction ? 1 : 0;
    return n;
}

CatalogueComparison compareWithCatalogue (const ModuleRegistry& registry)
{
    // Counting before the comparison lets one lookup answer both whether an id is registered and
    // whether it is there twice.
    std::map<juce::String, int> counts;
    for (auto& entry : registry)
        ++counts[entry.info.id];

    std::set<juce::String> catalogue;
    for (auto* id : getCatalogueOrder())
        catalogue.insert (id);

    CatalogueComparison result;
    // Walks the catalogue, not the registry, so an id registered twice still appears once under
    // registered.
    for (auto& family : getCatalogueFamilies())
    {
        CatalogueComparison::Family f;
        f.family = &family;
        for (auto& id : family.ids)
            (counts.count (id) != 0 ? f.registered : f.missing).push_back (id);
        result.families.push_back (std::move (f));
    }

    for (auto& entry : registry)
    {
        const auto& id = entry.info.id;
        // The search keeps an id to one line in duplicates, although the loop meets it once per
        // registration.
        if (counts[id] > 1 && std::find (result.duplicates.begin(), result.duplicates.end(), id) == result.duplicates.end())
            result.duplicates.push_back (id);
        // Fixtures are sorted out first, so a test type is never reported as unexpected.
        if (isTestFixtureType (id))
            result.fixtures.push_back (id);
        else if (catalogue.count (id) == 0)
            result.unexpected.push_back (id);
    }
    return result;
}

std::vector<juce::String> findCatalogueProblems (const ModuleRegistry& registry)
{
    // Problems come in a fixed order: unsound descriptors, duplicates, unexpected types, missing
    // types. Fixtures are not reported.
    std::vector<juce::String> problems;
    for (auto& entry : registry)
        if (auto error = validateModuleInfo (entry.info); error.isNotEmpty())
            problems.push_back (error);
    const auto comparison = compareWithCatalogue (registry);
    for (auto& id : comparison.duplicates)
        problems.push_back (id + ": registered twice");
    for (auto& id : comparison.unexpected)
        problems.push_back (id + ": not part of the catalogue (engine/CatalogueOrder.cpp)");
    for (auto& family : comparison.families)
        for (auto& id : family.missing)
            problems.push_back (id + ": in the catalogue (" + family.family->name + ") but not registered");
    return problems;
}
