// Lists the registered module types, "<id><tab><name>" per line, in catalogue
// order.
//   --check    also validates every descriptor and exits non-zero when one is
//              unsound, an id is registered twice, a type is not part of the
//              catalogue, a catalogue type did not register or a registration
//              came too late
//   --summary  prints the types by category instead, then what each family
//              of the delivered catalogue still lacks

#include "engine/CatalogueMakeUp.h"
#include "engine/HostedPlugins.h"

#include <cstdio>
#include <cstring>

namespace
{
void printSummary (const ModuleRegistry& registry, const CatalogueComparison& comparison)
{
    std::printf ("Registered module types: %d\n", (int) registry.size());
    // Steps through the category values from inputOutput to utilities in order; a type whose
    // category lies outside that range counts in the total above but is not listed. The registry
    // is walked twice per category because the heading needs the count before the names.
    for (int category = inputOutput; category <= utilities; ++category)
    {
        int count = 0;
        for (auto& e : registry)
            count += e.info.category == category ? 1 : 0;
        std::printf ("\n%s (%d)\n", getModuleCategoryName (category).toRawUTF8(), count);
        for (auto& e : registry)
            if (e.info.category == category)
                std::printf ("  %-30s %s\n", e.info.id.toRawUTF8(), e.info.name.toRawUTF8());
    }

    std::printf ("\nAgainst the delivered catalogue (registered / expected):\n");
    for (auto construction : { CatalogueConstruction::generic, CatalogueConstruction::wholeHosted,
                               CatalogueConstruction::stage })
        std::printf ("  %-14s %3d / %3d\n", getConstructionName (construction).toRawUTF8(),
                     comparison.countRegistered (construction), countCatalogueTypes (construction));

    std::printf ("\nStill missing per family:\n");
    // Complete families are only counted. A family of 12 ids with 3 unregistered prints "3 of 12
    // missing".
    int complete = 0;
    for (auto& f : comparison.families)
    {
        if (f.missing.empty())
        {
            ++complete;
            continue;
        }
        std::printf ("  %-22s %3d of %3d missing\n", f.family->name.toRawUTF8(), (int) f.missing.size(),
                     (int) f.family->ids.size());
    }
    std::printf ("  (%d of %d families complete)\n", complete, (int) comparison.families.size());

    if (! comparison.unexpected.empty())
    {
        std::printf ("\nRegistered but not in the catalogue:\n");
        for (auto& id : comparison.unexpected)
            std::printf ("  %s\n", id.toRawUTF8());
    }

    // The casts match %d, which expects an int where size() may return a wider type.
    std::printf ("\nHosted sub-instruments: %d in the table, %d processor factories, %d importers, %d sample exchanges\n",
                 (int) brimvale::plugins::getHostedPluginTable().size(),
                 (int) brimvale::plugins::getHostedProcessorFactoryMap().size(),
                 (int) brimvale::plugins::getHostedImporterMap().size(),
                 (int) brimvale::plugins::getSampleExchangeMap().size());
}
} // namespace

// Exit codes: 0 for success, 1 when --check found problems, 2 for wrong arguments.
int main (int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp (argv[1], "--check") == 0;
    const bool summary = argc > 1 && std::strcmp (argv[1], "--summary") == 0;
    // At most one option is accepted, so giving both --check and --summary also ends here.
    if (argc > 2 || (argc > 1 && ! check && ! summary))
    {
        std::fprintf (stderr, "usage: %s [--check | --summary]\n", argv[0]);
        return 2;
    }

    // Must come before the registry is read: a linker may drop library objects that nothing refers
    // to, and self-registering types would go with them.
    forceLinkModuleTypes();
    const auto& registry = getModuleRegistry();
    if (summary)
    {
        // The summary is a report, not a test: it returns 0 even when types are missing.
        printSummary (registry, compareWithCatalogue (registry));
        return 0;
    }

    int problems = 0;
    // The list goes to standard output with --check as well, while problems and the final count go
    // to standard error, so a script can read the list alone.
    for (auto& entry : registry)
        std::printf ("%s\t%s\n", entry.info.id.toRawUTF8(), entry.info.name.toRawUTF8());
    if (check)
    {
        for (auto& problem : findCatalogueProblems (registry))
        {
            std::fprintf (stderr, "%s\n", problem.toRawUTF8());
            ++problems;
        }
        // Adds one problem however many types came too late.
        if (! everyModuleTypeRegistered())
        {
            std::fprintf (stderr, "some module types registered too late to enter the catalogue\n");
            ++problems;
        }
    }

    std::fprintf (stderr, "%d module types\n", (int) registry.size());
    // Without --check nothing raises the count, so a plain listing returns 0.
    return problems == 0 ? 0 : 1;
}
