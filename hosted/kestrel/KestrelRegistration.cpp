#include "hosted/kestrel/KestrelProcessor.h"

#include "hosting/HostedPluginModule.h"
#include "hosting/HostedRegistration.h"

namespace brvl_kestrel
{
const brimvale::plugins::HostedPluginInfo& kestrelPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "kestrel", [] { return (juce::AudioProcessor*) new KestrelProcessor(); });
    return info;
}

bool loadKestrelPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* kestrel = dynamic_cast<KestrelProcessor*> (&processor);
    if (kestrel == nullptr) return false;
    juce::String error;
    return file.hasFileExtension ("xml") ? kestrel->loadXmlPresetFile (file, error) : kestrel->loadFxFile (file, error);
}

struct KestrelGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit KestrelGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_kestrel

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("kestrel", brvl_kestrel::kestrelPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("kestrel", brvl_kestrel::loadKestrelPresetFile, {})

namespace
{
using brvl_kestrel::kestrelPluginInfo;
using brvl_kestrel::KestrelGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (KestrelGuiModule, kestrelPluginInfo)
