// Lumaro joins the system as the hosted sub-instrument "lumaro": its
// processor factory, its card type "plugin.lumaro" and its preset loader.

#include "hosted/lumaro/modules/SoundSplit.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosting/HostedRegistration.h"

namespace brvl_lumaro
{
// Built on the first call instead of at program start, so static initialisers may call this in
// whatever order they run. C++ runs the initialisation once even if threads race for it, and the
// reference stays valid until exit.
const brimvale::plugins::HostedPluginInfo& getLumaroPluginInfo()
{
    static const auto info =
        brimvale::plugins::makeHostedPluginInfo ("lumaro", []() -> juce::AudioProcessor* { return new SynthPlugin(); });
    return info;
}

// False stands for both a processor that is not Lumaro's and a file that did not load. The error
// text stays in this function.
bool loadPresetIntoHostedInstance (juce::AudioProcessor& processor, const juce::File& file)
{
    auto* synth = dynamic_cast<SynthPlugin*> (&processor);
    // dynamic_cast gives null for a processor of another type.
    if (synth == nullptr)
        return false;
    std::string error;
    return synth->loadFromFile (file, error);
}

struct LumaroGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit LumaroGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_lumaro

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("lumaro", brvl_lumaro::getLumaroPluginInfo().createProcessor)

namespace
{
using brvl_lumaro::getLumaroPluginInfo;
using brvl_lumaro::LumaroGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (LumaroGuiModule, getLumaroPluginInfo)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("lumaro", brvl_lumaro::loadPresetIntoHostedInstance,
                                   brvl_lumaro::buildModulesFromHostedInstance)
