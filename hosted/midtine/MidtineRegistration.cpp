/*
 * Registers Midtine's processor factory and its card at start-up, both from the one info record,
 * so the two use the same factory.
 */
#include "hosted/midtine/MidtineRegistration.h"

#include "hosted/midtine/MidtineProcessor.h"

namespace brvl_midtine
{
const brimvale::plugins::HostedPluginInfo& midtineHostedInfo()
{
    // A function-local static is built on the first call, so the record exists whichever
    // registration asks for it first.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "midtine", [] { return (juce::AudioProcessor*) new MidtineAudioProcessor(); });
    return info;
}

struct MidtineGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit MidtineGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_midtine

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("midtine", brvl_midtine::midtineHostedInfo().createProcessor)

namespace
{
using brvl_midtine::midtineHostedInfo;
using brvl_midtine::MidtineGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (MidtineGuiModule, midtineHostedInfo)
