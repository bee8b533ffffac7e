// Voxmire made known at start-up: its processor, its card and its split into
// the vocoder stage module.

#include "hosted/voxmire/VoxmireModule.h"
#include "hosted/voxmire/VoxmireProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_voxmire
{
const brimvale::plugins::HostedPluginInfo& voxmirePluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "voxmire", [] { return (juce::AudioProcessor*) new VoxmireAudioProcessor(); });
    return info;
}

struct VoxmireGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit VoxmireGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_voxmire

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("voxmire", brvl_voxmire::voxmirePluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("voxmire", {}, brvl_voxmire::buildModulesFromHostedInstance)

namespace
{
using brvl_voxmire::VoxmireGuiModule;
using brvl_voxmire::voxmirePluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (VoxmireGuiModule, voxmirePluginInfo)
