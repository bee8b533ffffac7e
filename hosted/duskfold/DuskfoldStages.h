#pragma once

// Duskfold's four effect units as stage modules on the canvas, one unit each,
// mapped exactly as the card's rack maps its parameters, and the chain of all
// four that the split of a Duskfold card (and any other owner of the units)
// lays out.
//
// Threads: the modules process on the audio thread, once per sample, and
// allocate nothing there; the chain is laid out on the message thread.

#include "engine/HostedPlugins.h"
#include "engine/SynthModule.h"
#include "hosted/opaltone/fx/EffectUnits.h"
#include "hosting/PatchPlacer.h"

#include <array>
#include <functional>

class BrimvaleZuzaderAudioProcessor;

namespace brimvale::plugins::duskfold
{
// What the four stage modules share: one effect unit each.
class StageModuleBase : public SynthModule
{
public:
    virtual brvl_opaltone::opltfx::FxBase& getUnit() noexcept = 0;
};

ModuleInfo makeChorusStageInfo();
ModuleInfo makeDelayStageInfo();
ModuleInfo makePhaserStageInfo();
ModuleInfo makeReverbStageInfo();

// Adds the four stages at origin + (dx, dy) and 300 px apart, copies every
// parameter the hosted processor has under the same id (or the id `idMap`
// gives), and wires chorus -> delay -> phaser -> reverb. The ids come back
// chorus first. When any stage cannot be made the ones made are removed
// again and every id is -1, so a half chain never stands in for a card.
std::array<int, 4> layOutDuskfoldChain (PatchPlacer& placer, juce::AudioProcessor& hosted, int dx, int dy,
                                        const std::function<juce::String (const juce::String&)>& idMap = {});

// The split of a Duskfold card: its chain at `at`, with the chorus's input
// and the reverb's output as the ports (empty ports when no chain was made).
PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                           juce::Point<int> at);
} // namespace brimvale::plugins::duskfold
