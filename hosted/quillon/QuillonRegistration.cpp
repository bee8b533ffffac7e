// Quillon's card ("plugin.quillon") and its processor factory. The preset
// loader and the split register beside the split (modules/QuillonSplit.cpp),
// the random-preset generator beside the roller (waves/QuillonRoller.cpp).

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_quillon
{
juce::AudioProcessor* newQuillonProcessor() { return new QuillonAudioProcessor(); }

const brimvale::plugins::HostedPluginInfo& getQuillonPluginInfo()
{
    static const auto info = brimvale::plugins::makeHostedPluginInfo ("quillon", newQuillonProcessor);
    return info;
}

struct QuillonGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit QuillonGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("quillon", newQuillonProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (QuillonGuiModule, getQuillonPluginInfo)
} // namespace brvl_quillon
