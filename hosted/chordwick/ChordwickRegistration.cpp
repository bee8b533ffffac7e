/*
 * Builds one description of the generator and registers it twice: as a processor factory under its
 * id, and as a card module that passes the description to its base.
 */
#include "hosted/chordwick/ChordwickRegistration.h"

#include "hosted/chordwick/ChordwickProcessor.h"

namespace brvl_chordwick
{
const char* const chordwickId = "chordwick";

const brimvale::plugins::HostedPluginInfo& getChordwickPluginInfo()
{
    // Built on the first call and then shared, so a caller during static initialisation gets it
    // complete.
    static const auto info = brimvale::plugins::makeHostedPluginInfo (
        chordwickId, [] { return (juce::AudioProcessor*) new ChordwickProcessor(); });
    return info;
}

struct ChordwickGuiModule : brimvale::plugins::HostedPluginModule
{
    explicit ChordwickGuiModule (const brimvale::plugins::HostedPluginInfo& i) : HostedPluginModule (i) {}
};
} // namespace brvl_chordwick

BRIMVALE_REGISTER_HOSTED_PROCESSOR ("chordwick", brvl_chordwick::getChordwickPluginInfo().createProcessor)

namespace
{
using brvl_chordwick::ChordwickGuiModule;
using brvl_chordwick::getChordwickPluginInfo;
} // namespace

BRIMVALE_REGISTER_HOSTED_CARD (ChordwickGuiModule, getChordwickPluginInfo)
