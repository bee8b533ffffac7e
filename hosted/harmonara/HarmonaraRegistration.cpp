/*
 * Registers the synthesizer under the key "harmonara" with a processor factory, a preset file
 * importer and a GUI card, the factory and card both drawing on one shared record.
 */
#include "hosted/harmonara/HarmonaraRegistration.h"

#include "hosted/harmonara/HarmonaraProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_harmonara
{
const brimvale::plugins::HostedPluginInfo& harmonaraPluginInfo()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "harmonara", [] { return (juce::AudioProcessor*) new HarmonaraProcessor(); });
    return info;
}

bool loadHarmonaraPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    // A processor of another type yields a null pointer, and the import reports false.
    auto* harmonara = dynamic_cast<HarmonaraProcessor*> (&processor);
    return harmonara != nullptr && harmonara->presetStore.loadFromFile (file);
}

struct HarmonaraGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit HarmonaraGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_harmonara

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("harmonara", brvl_harmonara::harmonaraPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("harmonara", brvl_harmonara::loadHarmonaraPresetFile, {})

namespace
{
using brvl_harmonara::harmonaraPluginInfo;
using brvl_harmonara::HarmonaraGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (HarmonaraGuiModule, harmonaraPluginInfo)
