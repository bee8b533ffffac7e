/*
 * Registers the processor factory and the card under one shared info record, which
 * getBinsqueezeInfo builds on its first call.
 */
#include "hosted/binsqueeze/BinsqueezeRegistration.h"

#include "hosted/binsqueeze/BinsqueezeProcessor.h"

namespace brvl_binsqueeze
{
const brimvale::plugins::HostedPluginInfo& getBinsqueezeInfo()
{
    // A function-local static is built once, even under concurrent first calls, and the returned
    // reference stays valid until the program ends.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "binsqueeze", [] { return (juce::AudioProcessor*) new BinsqueezeAudioProcessor(); });
    return info;
}

struct BinsqueezeGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit BinsqueezeGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_binsqueeze

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("binsqueeze", brvl_binsqueeze::getBinsqueezeInfo().createProcessor)

namespace
{
using brvl_binsqueeze::BinsqueezeGuiModule;
using brvl_binsqueeze::getBinsqueezeInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (BinsqueezeGuiModule, getBinsqueezeInfo)
