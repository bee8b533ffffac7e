// Tugwave's registrations: the processor, its sample exchange and the hosted
// card.

#include "hosted/tugwave/TugwaveProcessor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_tugwave
{
// Built on the first call and then kept, so the registrations below can use it whatever the order
// of static initialisation.
const brimvale::plugins::HostedPluginInfo& getTugwavePluginInfo()
{
    // The cast gives the lambda the base pointer as its return type.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "tugwave", [] { return (juce::AudioProcessor*) new TugwaveAudioProcessor(); });
    return info;
}

namespace
{
struct TugwaveGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit TugwaveGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};

// Pairs the reader and writer of the sample, so both directions are registered together.
brimvale::plugins::SampleExchange makeTugwaveSampleExchange()
{
    brimvale::plugins::SampleExchange exchange;
    exchange.get = getTugwaveSample;
    exchange.set = setTugwaveSample;
    return exchange;
}
} // namespace

// Takes the factory stored in the info, while the card takes the accessor function.
BRIMVALE_REGISTER_HOSTED_PROCESSOR ("tugwave", getTugwavePluginInfo().createProcessor)
BRIMVALE_REGISTER_HOSTED_CARD (TugwaveGuiModule, getTugwavePluginInfo)
BRIMVALE_REGISTER_SAMPLE_EXCHANGE ("tugwave", makeTugwaveSampleExchange())
} // namespace brvl_tugwave
