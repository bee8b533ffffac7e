// Lists the registered module types, "<id><tab><name>" per line, in catalogue
// order. With --check it also validates every descriptor and exits non-zero
// when one is unsound or an id is registered twice.

#include "engine/ModuleRegistry.h"

#include <cstdio>
#include <cstring>
#include <set>

int main (int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp (argv[1], "--check") == 0;
    if (argc > 1 && ! check)
    {
        std::fprintf (stderr, "usage: %s [--check]\n", argv[0]);
        return 2;
    }

    forceLinkModuleTypes();
    const auto& registry = getModuleRegistry();

    int problems = 0;
    std::set<juce::String> seen;
    for (auto& entry : registry)
    {
        std::printf ("%s\t%s\n", entry.info.id.toRawUTF8(), entry.info.name.toRawUTF8());
        if (! check)
            continue;
        if (auto error = validateModuleInfo (entry.info); error.isNotEmpty())
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            ++problems;
        }
        if (! seen.insert (entry.info.id).second)
        {
            std::fprintf (stderr, "%s: registered twice\n", entry.info.id.toRawUTF8());
            ++problems;
        }
    }
    if (check && ! everyModuleTypeRegistered())
    {
        std::fprintf (stderr, "some module types registered too late to enter the catalogue\n");
        ++problems;
    }

    std::fprintf (stderr, "%d module types\n", (int) registry.size());
    return problems == 0 ? 0 : 1;
}
