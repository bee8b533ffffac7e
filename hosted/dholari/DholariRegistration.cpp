// Dholari made known at start-up: its processor, its card and its split into
// the bayan, dayan and output modules.

#include "hosted/dholari/DholariModules.h"
#include "hosted/dholari/DholariProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_dholari
{
const brimvale::plugins::HostedPluginInfo& hostedInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "dholari", [] { return (juce::AudioProcessor*) new DholariAudioProcessor(); });
    return info;
}

struct DholariGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit DholariGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_dholari

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("dholari", brvl_dholari::hostedInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("dholari", {}, brvl_dholari::buildModulesFromHostedInstance)

namespace
{
using brvl_dholari::DholariGuiModule;
using brvl_dholari::hostedInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (DholariGuiModule, hostedInfo)
