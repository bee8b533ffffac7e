/*
 * Registers the processor factory, the preset importer and the card through the macros at the end;
 * the factory and the card come from one shared plugin-info record.
 */
#include "hosted/tollbell/TollbellRegistration.h"

#include "hosted/tollbell/TollbellModules.h"
#include "hosted/tollbell/TollbellProcessor.h"

namespace brvl_tollbell
{
const brimvale::plugins::HostedPluginInfo& tollbellPluginInfo()
{
    // Built on the first call, so whichever registration asks first gets a finished record.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "tollbell", [] { return (juce::AudioProcessor*) new TollbellAudioProcessor(); });
    return info;
}

bool loadTollbellPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    // The importer passes a base-class reference; for another processor type the cast gives null,
    // and the && returns false before the file is looked at.
    auto* tollbell = dynamic_cast<TollbellAudioProcessor*> (&processor);
    return tollbell != nullptr && tollbell->loadPresetFile (file);
}

struct TollbellGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit TollbellGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_tollbell

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("tollbell", brvl_tollbell::tollbellPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("tollbell", brvl_tollbell::loadTollbellPresetFile, brvl_tollbell::tollbellToPatch)

namespace
{
using brvl_tollbell::tollbellPluginInfo;
using brvl_tollbell::TollbellGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (TollbellGuiModule, tollbellPluginInfo)
