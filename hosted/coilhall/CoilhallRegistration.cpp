// Coilhall made known at start-up: its processor, its card and its split
// into coil and output modules.

#include "hosted/coilhall/CoilhallModules.h"
#include "hosted/coilhall/CoilhallProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_coilhall
{
const brimvale::plugins::HostedPluginInfo& hostedInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "coilhall", [] { return (juce::AudioProcessor*) new CoilhallAudioProcessor(); });
    return info;
}

struct CoilhallGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit CoilhallGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_coilhall

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("coilhall", brvl_coilhall::hostedInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("coilhall", {}, brvl_coilhall::buildModulesFromHostedInstance)

namespace
{
using brvl_coilhall::CoilhallGuiModule;
using brvl_coilhall::hostedInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (CoilhallGuiModule, hostedInfo)
