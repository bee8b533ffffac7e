// Cinder20 made known at start-up: its processor and its card.

#include "hosted/cinder20/Cinder20Registration.h"

#include "hosted/cinder20/Cinder20Processor.h"

namespace brvl_cinder20
{
const brimvale::plugins::HostedPluginInfo& cinder20PluginInfo()
{
    // Built on the first call and shared by reference from then on, so it is ready whenever it is
    // first asked for, even while other statics are still being set up. The stored function makes
    // a new processor at each call.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "cinder20", [] { return (juce::AudioProcessor*) new Cinder20Processor(); });
    return info;
}

struct Cinder20GuiModule : brimvale::plugins::HostedPluginModule
{
    explicit Cinder20GuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_cinder20

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("cinder20", brvl_cinder20::cinder20PluginInfo().createProcessor)

namespace
{
using brvl_cinder20::Cinder20GuiModule;
using brvl_cinder20::cinder20PluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (Cinder20GuiModule, cinder20PluginInfo)
