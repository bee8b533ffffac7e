/*
 * Builds the single record that holds Binspread's processor factory and passes it to the two
 * registration macros, for the processor and for the card.
 */
#include "hosted/binspread/BinspreadRegistration.h"

#include "hosted/binspread/BinspreadProcessor.h"

namespace brvl_binspread
{
const brimvale::plugins::HostedPluginInfo& getBinspreadInfo()
{
    // A function static is built on the first call, so it is ready whichever registration asks
    // first.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "binspread", [] { return (juce::AudioProcessor*) new BinspreadAudioProcessor(); });
    return info;
}

struct BinspreadGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit BinspreadGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_binspread

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("binspread", brvl_binspread::getBinspreadInfo().createProcessor)

namespace
{
using brvl_binspread::BinspreadGuiModule;
using brvl_binspread::getBinspreadInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (BinspreadGuiModule, getBinspreadInfo)
