// What Swayband registers at start-up: its processor factory under
// "swayband" and its card "plugin.swayband". It has no stage modules, preset
// files or sample exchange.

#include "hosted/swayband/SwaybandProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_swayband
{
const brimvale::plugins::HostedPluginInfo& swaybandHostedInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "swayband", [] { return (juce::AudioProcessor*) new SwaybandAudioProcessor(); });
    return info;
}

struct SwaybandGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit SwaybandGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_swayband

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("swayband", brvl_swayband::swaybandHostedInfo().createProcessor)

namespace
{
using brvl_swayband::swaybandHostedInfo;
using brvl_swayband::SwaybandGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (SwaybandGuiModule, swaybandHostedInfo)
