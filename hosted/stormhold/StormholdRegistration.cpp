// Stormhold's card ("plugin.stormhold"), its processor factory and its
// preset loader.

#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_stormhold
{
namespace
{
bool loadStormholdPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* stormhold = dynamic_cast<StormholdProcessor*> (&processor);
    if (stormhold == nullptr || ! file.hasFileExtension (".stormhold"))
        return false;
    juce::String error;
    return stormhold->loadPresetFile (file, error);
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
BRIMVALE_REGISTER_HOSTED_IMPORTER ("stormhold", brvl_stormhold::loadStormholdPresetFile, {})

namespace
{
using brvl_stormhold::getStormholdInfo;
using brvl_stormhold::StormholdGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (StormholdGuiModule, getStormholdInfo)
