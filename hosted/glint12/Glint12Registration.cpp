/*
 * Offers the Glint12 processor under the id "glint12": one shared info object creates the
 * processors, and both the processor and the card are registered through it.
 */
#include "hosted/glint12/Glint12Processor.h"
#include "hosting/HostedRegistration.h"

namespace brvl_glint12
{
const brimvale::plugins::HostedPluginInfo& getGlint12Info()
{
    // Built on the first call and kept, so later calls return the same object.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        "glint12", [] { return (juce::AudioProcessor*) new Glint12SynthAudioProcessor(); });
    return info;
}

struct Glint12GuiModule : brimvale::plugins::HostedPluginModule
{
    explicit Glint12GuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_glint12

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("glint12", brvl_glint12::getGlint12Info().createProcessor)

namespace
{
using brvl_glint12::Glint12GuiModule;
using brvl_glint12::getGlint12Info;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (Glint12GuiModule, getGlint12Info)
