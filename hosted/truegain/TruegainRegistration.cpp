// Truegain made known at start-up: its processor, its card and its split
// into the utility stage module.

#include "hosted/truegain/TruegainModules.h"
#include "hosted/truegain/TruegainProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_truegain
{
const brimvale::plugins::HostedPluginInfo& hostedInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "truegain", [] { return (juce::AudioProcessor*) new TruegainAudioProcessor(); });
    return info;
}

struct TruegainGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit TruegainGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_truegain

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("truegain", brvl_truegain::hostedInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("truegain", {}, brvl_truegain::buildModulesFromHostedInstance)

namespace
{
using brvl_truegain::hostedInfo;
using brvl_truegain::TruegainGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (TruegainGuiModule, hostedInfo)
