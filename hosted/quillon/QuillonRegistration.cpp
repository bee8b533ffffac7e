// Quillon's card ("plugin.quillon") and its processor factory.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_quillon
{
const brimvale::plugins::HostedPluginInfo& getQuillonInfo()
{
    static const auto info =
        brimvale::plugins::makeHostedPluginInfo ("quillon", [] { return new QuillonAudioProcessor(); });
    return info;
}

struct QuillonGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit QuillonGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("quillon", getQuillonInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (QuillonGuiModule, getQuillonInfo)
} // namespace brvl_quillon
