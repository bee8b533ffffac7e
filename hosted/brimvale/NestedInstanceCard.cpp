#include "hosted/brimvale/NestedInstanceCard.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brimvale::plugins
{
const HostedPluginInfo& getNestedPluginInfo()
{
    static const auto info = makeHostedPluginInfo ("brimvale", [] { return createNestedProcessor(); });
    return info;
}

juce::AudioProcessor* createNestedProcessor()
{
    // Inside an add operation the thread-local holds the adding patch's level
    // + 1; anywhere else the new instance counts as one level deep.
    const int level = juce::jmax (1, factoryNestingLevel());
    if (level > maxNestingLevel)
        return nullptr;
    auto processor = std::make_unique<BrimvaleZuzaderAudioProcessor>();
    processor->nestingLevel = level;
    processor->initialisePatch();
    return processor.release();
}
} // namespace brimvale::plugins

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("brimvale", brimvale::plugins::getNestedPluginInfo().createProcessor)

namespace
{
using brimvale::plugins::BrimvaleNestedGuiModule;
using brimvale::plugins::getNestedPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (BrimvaleNestedGuiModule, getNestedPluginInfo)
