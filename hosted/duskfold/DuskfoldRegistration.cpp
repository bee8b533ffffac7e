// Duskfold made known at start-up: its processor, its card and its split into
// the four stage modules.

#include "hosted/duskfold/DuskfoldProcessor.h"
#include "hosted/duskfold/DuskfoldStages.h"
#include "hosting/HostedRegistration.h"

namespace brvl_duskfold
{
const brimvale::plugins::HostedPluginInfo& duskfoldPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "duskfold", [] { return (juce::AudioProcessor*) new DuskfoldAudioProcessor(); });
    return info;
}

struct DuskfoldGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit DuskfoldGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_duskfold

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("duskfold", brvl_duskfold::duskfoldPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("duskfold", {}, brimvale::plugins::duskfold::buildModulesFromHostedInstance)

namespace
{
using brvl_duskfold::DuskfoldGuiModule;
using brvl_duskfold::duskfoldPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (DuskfoldGuiModule, duskfoldPluginInfo)
