/*
 * Registers a processor factory and a card that draw on one shared record, which is built on the
 * first call and returned by reference afterwards.
 */
#include "hosted/loomtine/LoomtineRegistration.h"

#include "hosted/loomtine/LoomtineProcessor.h"

namespace brvl_loomtine
{
const brimvale::plugins::HostedPluginInfo& loomtineHostedInfo()
{
    // Each call of the factory allocates a new processor and gives the caller a raw pointer to it.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "loomtine", [] { return (juce::AudioProcessor*) new LoomtineAudioProcessor(); });
    return info;
}

struct LoomtineGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit LoomtineGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_loomtine

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("loomtine", brvl_loomtine::loomtineHostedInfo().createProcessor)

namespace
{
using brvl_loomtine::loomtineHostedInfo;
using brvl_loomtine::LoomtineGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (LoomtineGuiModule, loomtineHostedInfo)
