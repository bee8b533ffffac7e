// Starwell's start-up registrations: its processor factory, its card, the
// loader of ".starwell" patch files with the split into stage modules, and
// its random-preset generator.

#include "hosted/starwell/StarwellRegistration.h"

#include "hosted/starwell/StarwellProcessor.h"
#include "hosted/starwell/StarwellRandom.h"
#include "hosted/starwell/StarwellSplit.h"

#include "hosting/HostedRegistration.h"
#include "hosting/RandomPresetRegistry.h"

namespace brvl_starwell::starwell
{
const brimvale::plugins::HostedPluginInfo& starwellPluginInfo()
{
    // The record is built on the first call and kept until the program ends, so the reference
    // stays valid. Building it inside the function matters because the registrations at the bottom
    // call this during static initialisation, when a namespace-scope object in another source file
    // might not exist yet.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        starwellPluginId, [] { return (juce::AudioProcessor*) new StarwellProcessor(); });
    return info;
}

bool loadStarwellPatchFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* starwell = dynamic_cast<StarwellProcessor*> (&processor);
    return starwell != nullptr && starwell->loadPatchFile (file);
}

// The two unnamed int arguments are accepted to fit the generator's roll signature and have no
// effect on the result.
juce::String rollStarwellPreset (juce::AudioProcessor& processor, int kind, int, int, unsigned int seed)
{
    auto* starwell = dynamic_cast<StarwellProcessor*> (&processor);
    if (starwell == nullptr)
        return {};
    juce::Random rng ((juce::int64) seed);
    juce::String name;
    if (kind < starwellSuperRandomKind)
    {
        // Kinds 0 to 30 pick a recipe and 31 picks "Anything"; -5, for example, becomes 0. Kinds
        // from 32 up take the other branch, so they need no upper limit.
        kind = std::max (kind, 0);
        randomiseStarwellByKind (starwell->apvts, kind, rng);
        // The name is drawn from the same generator after the sound. Naming first would shift
        // every later draw and give a different sound for the same seed.
        name = makeStarwellKindName (kind, rng);
    }
    else
    {
        randomiseStarwellEverything (starwell->apvts, rng);
        name = makeStarwellSuperRandomName (rng);
    }
    starwell->setPatchName (name);
    return name;
}

bool saveStarwellPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out)
{
    auto* starwell = dynamic_cast<StarwellProcessor*> (&processor);
    if (starwell == nullptr)
        return false;
    // Written under the given name: the temporary file's own name must not
    // become the patch's.
    return brimvale::plugins::randompreset::saveViaTemporaryFile (
        "starwell", [starwell, name] (const juce::File& file) { return starwell->writePatchFile (file, name); }, out);
}

brimvale::plugins::randompreset::Generator makeStarwellGenerator()
{
    brimvale::plugins::randompreset::Generator g;
    g.id = starwellPluginId;
    g.displayName = "Starwell";
    // The lists are made when the lambda is called, so registering the generator at start-up does
    // not build the kind names.
    g.lists = [] {
        brimvale::plugins::randompreset::Lists lists;
        lists.kinds = starwellRandomKinds();
        lists.defaultKind = starwellAnythingKind;
        return lists;
    };
    g.roll = rollStarwellPreset;
    g.extension = "starwell";
    g.save = saveStarwellPreset;
    return g;
}

// Adds nothing to its base beyond passing the record on; it gives the card registration a type of
// its own to name.
struct StarwellGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit StarwellGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_starwell::starwell

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("starwell", brvl_starwell::starwell::starwellPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("starwell", brvl_starwell::starwell::loadStarwellPatchFile,
                                   brvl_starwell::starwell::buildStarwellStageModules)

namespace
{
using brvl_starwell::starwell::starwellPluginInfo;
using brvl_starwell::starwell::StarwellGuiModule;
// The constant exists for its initialiser, which registers the generator while static objects are
// being set up.
const bool starwellGeneratorRegistered =
    brimvale::plugins::randompreset::registerGenerator (brvl_starwell::starwell::makeStarwellGenerator());
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (StarwellGuiModule, starwellPluginInfo)
