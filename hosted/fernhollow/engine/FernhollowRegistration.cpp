// Fernhollow's card, processor factory, preset-file loader and split.
#include "hosted/fernhollow/engine/FernhollowParameters.h"
#include "hosted/fernhollow/engine/FernhollowPresets.h"
#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosted/fernhollow/modules/FernhollowSplit.h"
#include "hosting/HostedRegistration.h"

namespace brvl_fernhollow
{
const brimvale::plugins::HostedPluginInfo& getFernhollowPluginInfo()
{
    // Built once, on the first call, and then shared, so the returned reference stays valid for
    // callers that keep it. The lambda captures nothing and hands out a new, owning raw pointer
    // each time; its cast makes the return type the JUCE base class.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        fernhollowId, [] { return (juce::AudioProcessor*) new FernhollowAudioProcessor(); });
    return info;
}

struct FernhollowGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit FernhollowGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_fernhollow

// The factory is taken from the shared info above rather than written out a second time.
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("fernhollow", brvl_fernhollow::getFernhollowPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("fernhollow", brvl_fernhollow::loadFernhollowPresetFile,
                                   brvl_fernhollow::buildModulesFromHostedInstance)

namespace
{
using brvl_fernhollow::FernhollowGuiModule;
using brvl_fernhollow::getFernhollowPluginInfo;
} // namespace

// Both names work unqualified through the using declarations above.
BRIMVALE_REGISTER_HOSTED_CARD (FernhollowGuiModule, getFernhollowPluginInfo)
