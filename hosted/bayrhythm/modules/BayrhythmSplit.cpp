// Taking the groove box apart into ten cards wired as it is wired inside.

#include "engine/PatchFiles.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "hosted/bayrhythm/modules/BayrhythmModules.h"
#include "hosting/PatchPlacer.h"

namespace brvl_bayrhythm
{
namespace
{
// Takes a groove box apart into separate cards in a patch: a sequencer, one drum card per lane and
// a bus, joined by cables. Control runs in two passes. The first adds the cards through a
// PatchPlacer, copies their parameters and draws the cables; the second reads the groove box's
// saved state for the pattern, curves and samples. The drums array filled in the first pass turns
// a lane number into a card id for the second.
juce::String lanePrefix (int lane) { return laneParameterId (lane, ""); }

float laneValue (juce::AudioProcessor& groove, int lane, const char* id, float fallback)
{
    return brimvale::plugins::getPluginParamValue (groove, lanePrefix (lane) + id, fallback);
}

// The value of a level range nearest to silence.
float quietestLevel (const brimvale::SynthModule* module)
{
    // Picks the point of the range closest to zero: 0 to 1 gives 0, and 0.1 to 1 gives 0.1. A
    // missing module, info or parameter gives 0 as well.
    const auto* param = module != nullptr && module->info != nullptr ? module->info->findParam ("level") : nullptr;
    if (param == nullptr)
        return 0.0f;
    return param->min > 0.0f ? param->min : param->max < 0.0f ? param->max : 0.0f;
}
} // namespace

brimvale::plugins::PatchPorts splitBayrhythmIntoCards (BrimvaleZuzaderAudioProcessor& patch,
                                                       juce::AudioProcessor& groove, juce::Point<int> origin)
{
    brimvale::plugins::PatchPlacer placer (patch, origin);
    const int sequencer = placer.add ("plugin.bayrhythm.sequencer", 0, 0);
    placer.copyParamsFromPlugin (sequencer, groove);
    const int bus = placer.add ("plugin.bayrhythm.bus", 1590, 0);
    placer.copyParamsFromPlugin (bus, groove);

    int drums[numLanes];
    for (int lane = 0; lane < numLanes; ++lane)
    {
        // Four drums to a row: lane 5 lands at x = 470 + 270 x 1 = 740 and y = 410 x 1 = 410.
        const int drum = placer.add (laneModuleTypeId (lane), 470 + 270 * (lane % 4), 410 * (lane / 4));
        drums[lane] = drum;
        // The groove box holds one set of drum parameters per lane under prefixed ids, while a
        // card uses the plain ids, so the lambda maps one to the other.
        placer.copyParamsFromPlugin (drum, groove,
                                     [lane] (const ::ParamInfo& p) { return lanePrefix (lane) + p.id; });
        // A drum card has no mute parameter, so a muted lane becomes its quietest level. This must
        // follow the copy above, which would otherwise write the lane's level back.
        if (laneValue (groove, lane, "mute", 0.0f) >= 0.5f)
            if (auto* module = placer.getModule (drum))
                module->setParameter ("level", quietestLevel (module));
        placer.connect (sequencer, "gate" + juce::String (lane), drum, "trigIn");
        placer.connect (drum, "audioOut", bus, laneValue (groove, lane, "top", 0.0f) >= 0.5f ? "topIn" : "dryIn");
        if (laneValue (groove, lane, "send", 0.0f) > 0.0f)
            placer.connect (drum, "sendOut", bus, "sendIn");
    }
    // Lane 3's gate also feeds lane 4's choke input. It waits for the loop to end because drums[4]
    // gets its id there.
    placer.connect (sequencer, "gate3", drums[4], "chokeIn");

    if (auto* seq = dynamic_cast<BayrhythmSequencerModule*> (placer.getModule (sequencer)))
    {
        for (int lane = 0; lane < numLanes; ++lane)
        {
            const float model = laneValue (groove, lane, "model", 0.0f);
            // The finite test comes first because converting NaN or infinity to int is undefined.
            // A value of 2.7 becomes model 2.
            seq->laneModels[lane] = std::isfinite (model) ? std::clamp ((int) model, 0, numModels - 1) : 0;
        }

        juce::MemoryBlock state;
        groove.getStateInformation (state);
        if (const auto root = ::parseBinaryXmlSafely (state.getData(), state.getSize()))
        {
            Pattern pattern;
            pattern.clear();
            // Text that does not parse leaves the sequencer with the pattern it already had.
            if (pattern.fromText (root->getStringAttribute ("pattern")))
                seq->setPattern (pattern);

            if (const auto* samples = root->getChildByName ("Samples"))
                for (const auto* element : samples->getChildWithTagNameIterator ("Lane"))
                {
                    const auto index = ::readLeadingInteger (element->getStringAttribute ("index"));
                    // The index comes from saved text and is used to subscript drums, so values
                    // outside the lanes are skipped.
                    if (index < 0 || index >= numLanes)
                        continue;
                    auto* drum = dynamic_cast<BayrhythmDrumBase*> (placer.getModule (drums[index]));
                    if (drum == nullptr)
                        continue;
                    // Curve and sample are read independently, so a lane that saved just one of
                    // them still gets it.
                    if (const auto curve = Curve::fromText (element->getStringAttribute ("curve")))
                        drum->setCurve (*curve);
                    if (auto sample = decodeSampleText (element->getStringAttribute ("audio")))
                        drum->setSample (std::move (sample), element->getStringAttribute ("name"));
                }
        }
    }

    brimvale::plugins::PatchPorts ports;
    ports.name = "Bayrhythm";
    ports.audioOuts.push_back ({ bus, "audioOut" });
    // Notes reach each drum card directly, without passing through the sequencer.
    for (int lane = 0; lane < numLanes; ++lane)
        ports.midiIns.push_back ({ drums[lane], "midiIn" });
    return ports;
}
} // namespace brvl_bayrhythm
