// Pinecrest in the hosting registries under its id: the processor factory,
// the card, and the preset loader for ".pcpreset", ".fxp" and ".fxb" files.

#include "hosted/pinecrest/engine/PinecrestRegistration.h"

#include "hosted/pinecrest/engine/PinecrestProcessor.h"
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
BRIMVALE_REGISTER_HOSTED_IMPORTER ("pinecrest", brvl_pinecrest::loadPresetForHost, {})

namespace
{
using brvl_pinecrest::getPinecrestPluginInfo;
using brvl_pinecrest::PinecrestGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (PinecrestGuiModule, getPinecrestPluginInfo)
