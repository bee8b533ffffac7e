// Pinecrest in the hosting registries under its id: the processor factory,
// the card, the preset loader for ".pcpreset", ".fxp" and ".fxb" files, and
// the split of a card into its part modules.

#include "hosted/pinecrest/engine/PinecrestRegistration.h"

#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/modules/PinecrestSplit.h"
#include "hosting/HostedRegistration.h"

namespace brvl_pinecrest
{
juce::AudioProcessor* createPinecrestProcessor() { return new PinecrestAudioProcessor(); }

const brimvale::plugins::HostedPluginInfo& getPinecrestPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (ids::pinecrest, createPinecrestProcessor);
    return info;
}

struct PinecrestGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit PinecrestGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

std::unique_ptr<brimvale::SynthModule> createPinecrestCardModule()
{
    return std::make_unique<PinecrestGuiModule> (getPinecrestPluginInfo());
}

ModuleInfo makePinecrestCardInfo() { return brimvale::plugins::makeHostedModuleInfo (getPinecrestPluginInfo()); }

namespace
{
bool loadPresetForHost (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* pinecrest = dynamic_cast<PinecrestAudioProcessor*> (&processor);
    return pinecrest != nullptr && loadPinecrestPresetFile (*pinecrest, file).isEmpty();
}
} // namespace
} // namespace brvl_pinecrest

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("pinecrest", brvl_pinecrest::createPinecrestProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("pinecrest", brvl_pinecrest::loadPresetForHost,
                                   brvl_pinecrest::buildModulesFromHostedInstance)

namespace
{
using brvl_pinecrest::getPinecrestPluginInfo;
using brvl_pinecrest::PinecrestGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (PinecrestGuiModule, getPinecrestPluginInfo)
