// Wavelorn on the canvas: its card, its processor factory and the loader of
// its preset and bank files, registered from here at start-up.

#include "hosted/wavelorn/canvas/WavelornStageModules.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_wavelorn::wavelorn
{
namespace
{
bool loadWavelornPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* wavelorn = dynamic_cast<WavelornProcessor*> (&processor);
    return wavelorn != nullptr && wavelorn->importPresetOrBank (file) > 0;
}
} // namespace

const ::brimvale::plugins::HostedPluginInfo& getWavelornInfo()
{
    static const auto info = ::brimvale::plugins::makeHostedPluginInfo (
        "wavelorn", [] { return (juce::AudioProcessor*) new WavelornProcessor(); });
    return info;
}

struct WavelornGuiModule : ::brimvale::plugins::HostedPluginModule
{
    explicit WavelornGuiModule (const ::brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_wavelorn::wavelorn

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("wavelorn", brvl_wavelorn::wavelorn::getWavelornInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("wavelorn", brvl_wavelorn::wavelorn::loadWavelornPresetFile,
                                   brvl_wavelorn::wavelorn::explodeWavelornToPatch)

namespace
{
using brvl_wavelorn::wavelorn::getWavelornInfo;
using brvl_wavelorn::wavelorn::WavelornGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (WavelornGuiModule, getWavelornInfo)
