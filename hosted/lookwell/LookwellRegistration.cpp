/*
 * Makes the analyser's record and feeds two registration macros from it, one taking the processor
 * factory and the other the module type.
 */
#include "hosted/lookwell/LookwellRegistration.h"

#include "hosted/lookwell/LookwellProcessor.h"

namespace brvl_lookwell
{
const brimvale::plugins::HostedPluginInfo& getLookwellInfo()
{
    // A local static is built on the first call, so a caller can't read it before it exists,
    // whatever the order of static initialisation.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "lookwell", [] { return (juce::AudioProcessor*) new LookwellAudioProcessor(); });
    return info;
}

struct LookwellGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit LookwellGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_lookwell

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("lookwell", brvl_lookwell::getLookwellInfo().createProcessor)

namespace
{
using brvl_lookwell::getLookwellInfo;
using brvl_lookwell::LookwellGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (LookwellGuiModule, getLookwellInfo)
