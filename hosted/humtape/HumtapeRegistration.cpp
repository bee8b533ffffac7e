// Humtape made known at start-up: its processor, its card and its split into
// the hum, noise and tape-in modules.

#include "hosted/humtape/HumtapeModules.h"
#include "hosted/humtape/HumtapeProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_humtape
{
const brimvale::plugins::HostedPluginInfo& hostedInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "humtape", [] { return (juce::AudioProcessor*) new HumtapeAudioProcessor(); });
    return info;
}

struct HumtapeGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit HumtapeGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_humtape

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("humtape", brvl_humtape::hostedInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("humtape", {}, brvl_humtape::buildModulesFromHostedInstance)

namespace
{
using brvl_humtape::hostedInfo;
using brvl_humtape::HumtapeGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (HumtapeGuiModule, hostedInfo)
