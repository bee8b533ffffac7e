// ShiftwellEQ made known at start-up: its processor, its card and its split
// into band and output modules.

#include "hosted/shiftwelleq/ShiftwellEQModules.h"
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_shiftwelleq
{
// A local static is built at its first use, so registration code that runs during start-up finds
// it ready whatever the order of initialisation.
const juce::String& shiftwelleqId()
{
    static const juce::String id ("shiftwelleq");
    return id;
}

// Built once and shared. Each call of its factory makes a new processor and keeps no hold on it,
// so ownership passes to the caller.
const brimvale::plugins::HostedPluginInfo& shiftwelleqPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        shiftwelleqId(), [] { return (juce::AudioProcessor*) new ShiftwellEQAudioProcessor(); });
    return info;
}

// Adds no behaviour; it gives the card registration below a type of its own.
struct ShiftwellEQGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit ShiftwellEQGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_shiftwelleq

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("shiftwelleq", brvl_shiftwelleq::shiftwelleqPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("shiftwelleq", {}, brvl_shiftwelleq::buildModulesFromHostedInstance)

namespace
{
using brvl_shiftwelleq::ShiftwellEQGuiModule;
using brvl_shiftwelleq::shiftwelleqPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (ShiftwellEQGuiModule, shiftwelleqPluginInfo)
