// Tesselwave's card ("plugin.tesselwave"), its processor factory, the
// loader of ".tessel" files dropped on the card and its split.

#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosted/tesselwave/modules/TesselwaveSplit.h"
#include "hosting/HostedRegistration.h"

namespace brvl_tesselwave
{
// Hands out one shared info object. As a function-local static it is built at the first call,
// whichever registration below asks first, and later calls return the same reference.
const brimvale::plugins::HostedPluginInfo& getTesselwavePluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo ("tesselwave", [] { return createTesselwaveProcessor(); });
    return info;
}

struct TesselwaveGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit TesselwaveGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

// Loads a preset file into the given processor. The cast yields null for a processor of some other
// type, and the result is then false with the file untouched; otherwise loadPresetFromFile decides
// the result.
bool loadTesselwavePresetFile (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* tesselwave = dynamic_cast<TranswaveAudioProcessor*> (&processor);
    return tesselwave != nullptr && tesselwave->loadPresetFromFile (file);
}

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("tesselwave", getTesselwavePluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (TesselwaveGuiModule, getTesselwavePluginInfo)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("tesselwave", loadTesselwavePresetFile, buildTesselwavePatch)
} // namespace brvl_tesselwave
