/*
 * Registers the processor and its GUI module with the host, both drawing on one shared info
 * record.
 */
#include "hosted/penstroke/PenstrokeProcessor.h"

#include "hosting/HostedRegistration.h"

namespace brvl_penstroke
{
const brimvale::plugins::HostedPluginInfo& getPenstrokeInfo()
{
    // Built on the first call and kept until exit, so the returned reference stays valid; the cast
    // makes the lambda return the base pointer.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "penstroke", [] { return (juce::AudioProcessor*) new PenstrokeAudioProcessor(); });
    return info;
}

struct PenstrokeGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit PenstrokeGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_penstroke

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("penstroke", brvl_penstroke::getPenstrokeInfo().createProcessor)

namespace
{
using brvl_penstroke::getPenstrokeInfo;
using brvl_penstroke::PenstrokeGuiModule;
} // namespace

// The using-declarations above let both names stand here unqualified.
BRIMVALE_REGISTER_HOSTED_CARD (PenstrokeGuiModule, getPenstrokeInfo)
