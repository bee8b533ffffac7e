// Thicketon made known at start-up: its processor, its card and its split
// into the phaser module.

#include "hosted/thicketon/ThicketonModules.h"
#include "hosted/thicketon/ThicketonProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_thicketon
{
// The static inside is built on the first call, so a caller running during static initialisation
// still gets a finished object, and later calls return that same one.
const brimvale::plugins::HostedPluginInfo& thicketonPluginInfo()
{
    // The cast gives the lambda the base pointer as its return type; each call makes a new
    // processor.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "thicketon", [] { return (juce::AudioProcessor*) new ThicketonAudioProcessor(); });
    return info;
}

// A distinct type for the card registered below; it adds no behaviour to its base.
struct ThicketonGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit ThicketonGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_thicketon

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("thicketon", brvl_thicketon::thicketonPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("thicketon", {}, brvl_thicketon::buildModulesFromHostedInstance)

namespace
{
using brvl_thicketon::ThicketonGuiModule;
using brvl_thicketon::thicketonPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (ThicketonGuiModule, thicketonPluginInfo)
