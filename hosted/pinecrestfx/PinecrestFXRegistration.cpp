// PinecrestFX made known at start-up: its processor, its card and its split
// into the filter and chorus parts.

#include "hosted/pinecrestfx/PinecrestFXModules.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_pinecrestfx
{
const brimvale::plugins::HostedPluginInfo& pinecrestFXPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "pinecrestfx", [] { return (juce::AudioProcessor*) new PinecrestFXAudioProcessor(); });
    return info;
}

struct PinecrestFXGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit PinecrestFXGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_pinecrestfx

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("pinecrestfx", brvl_pinecrestfx::pinecrestFXPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("pinecrestfx", {}, brvl_pinecrestfx::splitPinecrestFX)

namespace
{
using brvl_pinecrestfx::pinecrestFXPluginInfo;
using brvl_pinecrestfx::PinecrestFXGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (PinecrestFXGuiModule, pinecrestFXPluginInfo)
