// Stormhold's card ("plugin.stormhold"), its processor factory and its
// preset loader.

#include "hosted/stormhold/canvas/StormholdStageModules.h"
#include "hosted/stormhold/engine/FactorySounds.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosting/HostedRegistration.h"
#include "hosting/RandomPresetRegistry.h"

namespace brvl_stormhold
{
namespace
{
bool loadStormholdPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* stormhold = dynamic_cast<StormholdProcessor*> (&processor);
    if (stormhold == nullptr)
        return false;
    juce::String error;
    return stormhold->loadSoundFile (file, error);
}

using brimvale::plugins::randompreset::Lists;

juce::String rollStormholdPreset (juce::AudioProcessor& processor, int kind, int genre, int, unsigned int)
{
    auto* stormhold = dynamic_cast<StormholdProcessor*> (&processor);
    if (stormhold == nullptr)
        return {};
    const int type = kind > 35 ? -1 : std::max (kind, 0);
    return stormhold->generateSound (type, juce::jlimit (0, stormhold::numGenres - 1, genre));
}

bool saveStormholdPreset (juce::AudioProcessor& processor, const juce::String& name, juce::MemoryBlock& out)
{
    auto* stormhold = dynamic_cast<StormholdProcessor*> (&processor);
    if (stormhold == nullptr)
        return false;
    if (name.isNotEmpty())
        stormhold->setSoundNameAndFile (stormhold->presetFile, name);
    out = stormhold->createPresetData();
    return out.getSize() > 0;
}

brimvale::plugins::randompreset::Generator makeStormholdGenerator()
{
    brimvale::plugins::randompreset::Generator g;
    g.id = "stormhold";
    g.displayName = "Stormhold";
    g.lists = [] {
        Lists lists;
        for (int type = 0; type < stormhold::numSoundTypes; ++type)
        {
            lists.kinds.add (stormhold::soundTypeName (type));
            const char* group = stormhold::soundTypeGroup (type);
            lists.kindHeadings.add (group != nullptr ? group : "");
        }
        lists.kinds.add ("Super Random");
        lists.defaultKind = 35;
        for (int genre = 0; genre < stormhold::numGenres; ++genre)
            lists.genres.add (stormhold::genreName (genre));
        return lists;
    };
    g.roll = rollStormholdPreset;
    g.extension = "stormhold";
    g.save = saveStormholdPreset;
    return g;
}

const brimvale::plugins::HostedPluginInfo& getStormholdInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "stormhold", [] { return (juce::AudioProcessor*) new StormholdProcessor(); });
    return info;
}

struct StormholdGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit StormholdGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace
} // namespace brvl_stormhold

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("stormhold", brvl_stormhold::getStormholdInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("stormhold", brvl_stormhold::loadStormholdPresetFile, brvl_stormhold::explodeStormhold)

namespace
{
using brvl_stormhold::getStormholdInfo;
using brvl_stormhold::StormholdGuiModule;
const bool stormholdGeneratorRegistered =
    brimvale::plugins::randompreset::registerGenerator (brvl_stormhold::makeStormholdGenerator());
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (StormholdGuiModule, getStormholdInfo)
