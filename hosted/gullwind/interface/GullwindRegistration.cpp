// Gullwind joins the system at start-up: its processor factory under
// "gullwind" and its card "plugin.gullwind".

#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_gullwind
{
juce::AudioProcessor* createGullwindProcessor() { return new GullwindAudioProcessor(); }

const brimvale::plugins::HostedPluginInfo& getGullwindPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo ("gullwind", createGullwindProcessor);
    return info;
}

struct GullwindGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit GullwindGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_gullwind

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("gullwind", brvl_gullwind::createGullwindProcessor)

namespace
{
using brvl_gullwind::getGullwindPluginInfo;
using brvl_gullwind::GullwindGuiModule;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (GullwindGuiModule, getGullwindPluginInfo)
