// A hosted generator taken apart into stage modules: one field card per
// active slot, the gate, the climate source, the habitat and the output
// stage, wired as the generator runs them inside.
#include "hosted/fernhollow/modules/FernhollowSplit.h"

#include "hosted/fernhollow/engine/FernhollowProcessor.h"
#include "hosted/fernhollow/modules/FernhollowStageModules.h"
#include "hosting/PatchPlacer.h"

namespace brvl_fernhollow
{
// Places the shared stages first, because each field card in the loop needs the ids of the gate
// and the climate card to be wired. The returned ports name the gate as MIDI entry and the output
// card as audio exit.
brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& hosted, juce::Point<int> origin)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    brimvale::plugins::PatchPlacer placer (patch, origin);

    const int habitat = placer.add ("plugin.fernhollow.habitat", 1400, 200);
    placer.copyParamsFromPlugin (habitat, hosted);
    const int output = placer.add ("plugin.fernhollow.output", 1750, 200);
    placer.copyParamsFromPlugin (output, hosted);
    placer.connect (habitat, "audioOut", output, "audioIn");
    const int gate = placer.add ("plugin.fernhollow.gate", 1050, 200);
    placer.copyParamsFromPlugin (gate, hosted);
    placer.connect (gate, "audioOut", habitat, "audioIn");
    const int climate = placer.add ("plugin.fernhollow.climate", 1050, 600);
    placer.copyParamsFromPlugin (climate, hosted);
    placer.modulate (climate, "weather", habitat, "weather", 1.0f);

    // The full state is taken once and given to each field's private processor, so a card holds
    // all three slots and can later be switched to another.
    juce::MemoryBlock state;
    hosted.getStateInformation (state);

    brimvale::plugins::PatchPorts ports;
    ports.name = "Fernhollow";
    ports.audioOuts.push_back ({ output, "audioOut" });
    ports.midiIns.push_back ({ gate, "midiIn" });

    // d advances only for slots that are on, so skipped slots leave no gap: with slots 0 and 2 on,
    // the cards sit at 0 and 560.
    int d = 0;
    for (int n = 0; n < 3; ++n)
    {
        if (brimvale::plugins::getPluginParamValue (hosted, processorParamId ("on", n), 1.0f) < 0.5f)
            continue;
        const int field = placer.add ("plugin.fernhollow.field", 0, d);
        d += 560;
        auto* card = dynamic_cast<FernhollowSlotModule*> (placer.getModule (field));
        if (card == nullptr || ! card->isField() || card->getFernhollow() == nullptr)
            continue;
        if (state.getSize() > 0)
            card->getFernhollow()->setStateInformation (state.getData(), (int) state.getSize());
        // The state goes in before the knobs are copied. For n = 1 the card's "level" reads
        // "s1_level", while "humidity" keeps its global id.
        placer.copyParamsFromPlugin (field, hosted, [n] (const ParamInfo& p) { return processorParamId (p.id, n); });
        placer.setParam (field, "slot", (float) n);
        // Switches the card's table at once; the knob alone would be read only at the next prepare
        // or block.
        card->selectSlot (n);
        placer.connect (field, "audioOut", gate, "audioIn");
        placer.connect (gate, "gateOut", field, "gateIn");
        placer.connect (gate, "trigOut", field, "trigIn");
        placer.connect (gate, "pitchOut", field, "pitchIn");
        for (auto* id : { "temperature", "humidity", "timeofday", "niche", "weather" })
            placer.modulate (climate, id, field, id, 1.0f);
    }
    return ports;
}
} // namespace brvl_fernhollow
