// Bayrhythm's card ("plugin.bayrhythm"), its processor factory and its
// preset loader.

#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "hosted/bayrhythm/modules/BayrhythmModules.h"
#include "hosting/HostedRegistration.h"

namespace brvl_bayrhythm
{
namespace
{
// Whatever the file is called, it is read as XML; a document that is not a
// groove-box state changes nothing and is reported as not loaded.
bool loadBayrhythmPresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* groove = dynamic_cast<BayrhythmProcessor*> (&processor);
    return groove != nullptr && groove->loadPresetFile (file);
}

const brimvale::plugins::HostedPluginInfo& getBayrhythmPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "bayrhythm", [] { return (juce::AudioProcessor*) new BayrhythmProcessor(); });
    return info;
}

struct BayrhythmGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit BayrhythmGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace
} // namespace brvl_bayrhythm

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("bayrhythm", brvl_bayrhythm::getBayrhythmPluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("bayrhythm", brvl_bayrhythm::loadBayrhythmPresetFile,
                                   brvl_bayrhythm::splitBayrhythmIntoCards)

namespace
{
using brvl_bayrhythm::BayrhythmGuiModule;
using brvl_bayrhythm::getBayrhythmPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (BayrhythmGuiModule, getBayrhythmPluginInfo)
