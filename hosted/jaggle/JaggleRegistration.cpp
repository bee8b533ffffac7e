// Jaggle's registrations: the processor, its card, the split and the card's
// sound-file loader, the sample exchange and the oscillator module.

#include "engine/ModuleRegistry.h"
#include "hosted/jaggle/JaggleOscModule.h"
#include "hosted/jaggle/JaggleProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_jaggle
{
// The info object is built on the first call and the same reference is returned after that, so
// every registration line that names hostedInfo works on one object, whichever runs first.
const brimvale::plugins::HostedPluginInfo& hostedInfo()
{
    // Each call of the lambda makes a new processor; the cast gives the lambda the base pointer as
    // its return type.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "jaggle", [] { return (juce::AudioProcessor*) new JaggleAudioProcessor(); });
    return info;
}

namespace
{
struct JaggleGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit JaggleGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace
} // namespace brvl_jaggle

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("jaggle", brvl_jaggle::hostedInfo().createProcessor)

namespace
{
using brvl_jaggle::JaggleGuiModule;
using brvl_jaggle::JaggleOscModule;
using brvl_jaggle::hostedInfo;
using brvl_jaggle::makeJaggleOscModuleInfo;
} // namespace

// The unqualified names given here resolve through the using-declarations in the unnamed namespace
// above.
BRIMVALE_REGISTER_HOSTED_CARD (JaggleGuiModule, hostedInfo)
BRIMVALE_REGISTER_HOSTED_IMPORTER ("jaggle", brvl_jaggle::loadPresetFile, brvl_jaggle::buildModulesFromHostedInstance)
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("jaggle", brvl_jaggle::makeSampleExchange())
BRIMVALE_REGISTER_MODULE (JaggleOscModule, makeJaggleOscModuleInfo)
