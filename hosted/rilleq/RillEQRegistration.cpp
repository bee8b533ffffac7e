// RillEQ made known at start-up: its processor, its card and its split into
// bell and curve modules.

#include "hosted/rilleq/RillEQModules.h"
#include "hosted/rilleq/RillEQProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_rilleq
{
// A function-local static is built on the first call, so code that runs during static
// initialisation can ask for it whatever order the files start in.
const juce::String& rilleqId()
{
    static const juce::String id ("rilleq");
    return id;
}

const brimvale::plugins::HostedPluginInfo& rilleqPluginInfo()
{
    // The cast gives the lambda the base class pointer as its return type; each call makes a new
    // processor.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        rilleqId(), [] { return (juce::AudioProcessor*) new RillEQAudioProcessor(); });
    return info;
}

struct RillEQGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit RillEQGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_rilleq

// The factory comes from the same info the card is given, so it is written only once.
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("rilleq", brvl_rilleq::rilleqPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("rilleq", {}, brvl_rilleq::buildModulesFromHostedInstance)

namespace
{
using brvl_rilleq::RillEQGuiModule;
using brvl_rilleq::rilleqPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (RillEQGuiModule, rilleqPluginInfo)
