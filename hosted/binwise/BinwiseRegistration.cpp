/*
 * Registers the Binwise processor factory and its card, both drawing on the single record that
 * getBinwiseInfo returns.
 */
#include "hosted/binwise/BinwiseRegistration.h"

#include "hosted/binwise/BinwiseProcessor.h"

namespace brvl_binwise
{
const brimvale::plugins::HostedPluginInfo& getBinwiseInfo()
{
    // As a function-local static, the record is complete before any caller gets the reference,
    // whichever caller comes first.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "binwise", [] { return (juce::AudioProcessor*) new BinwiseAudioProcessor(); });
    return info;
}

struct BinwiseGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit BinwiseGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_binwise

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("binwise", brvl_binwise::getBinwiseInfo().createProcessor)

namespace
{
using brvl_binwise::BinwiseGuiModule;
using brvl_binwise::getBinwiseInfo;
} // namespace

// Passes getBinwiseInfo itself, uncalled, unlike the processor registration above.
BRIMVALE_REGISTER_HOSTED_CARD (BinwiseGuiModule, getBinwiseInfo)
