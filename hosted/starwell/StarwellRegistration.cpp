// Starwell's start-up registrations: its processor factory, its card and the
// loader of ".starwell" patch files.

#include "hosted/starwell/StarwellProcessor.h"

#include "hosting/HostedRegistration.h"

namespace brvl_starwell::starwell
{
const brimvale::plugins::HostedPluginInfo& starwellPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        starwellPluginId, [] { return (juce::AudioProcessor*) new StarwellProcessor(); });
    return info;
}

bool loadStarwellPatchFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* starwell = dynamic_cast<StarwellProcessor*> (&processor);
    return starwell != nullptr && starwell->loadPatchFile (file);
}

struct StarwellGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit StarwellGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_starwell::starwell

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("starwell", brvl_starwell::starwell::starwellPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("starwell", brvl_starwell::starwell::loadStarwellPatchFile, {})

namespace
{
using brvl_starwell::starwell::starwellPluginInfo;
using brvl_starwell::starwell::StarwellGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (StarwellGuiModule, starwellPluginInfo)
