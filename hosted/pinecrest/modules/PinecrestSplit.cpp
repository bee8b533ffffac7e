/*
 * Rebuilds the sound of a Pinecrest processor as separate modules in a patch, joined by cables.
 * The entry point puts a placer at the wanted origin, reads the sound as an OriginalPatch, and
 * hands both to the layout routine, which works from the oscillators to the output. Each added
 * module returns an id that later value and cable calls use, so a module has to be added before
 * anything refers to it. The remaining functions supply the voice choices and the descriptors
 * under which the part modules are listed.
 */
#include "hosted/pinecrest/modules/PinecrestSplit.h"

#include "hosted/pinecrest/engine/PinecrestProcessor.h"
#include "hosted/pinecrest/engine/PinecrestTransfer.h"

#include <cmath>

namespace brvl_pinecrest
{
// The transfer and the parameter refs work on the same state object, so the transfer has to run
// before the refs are bound and read. Otherwise the patch would describe whatever the modelled
// engine's parameters held before.
OriginalPatch originalPatchOf (juce::AudioProcessor& processor)
{
    auto* pinecrest = dynamic_cast<PinecrestAudioProcessor*> (&processor);
    if (pinecrest == nullptr)
        return {};
    if (! pinecrest->isOriginalSelected())
        transferNativeToOriginal (pinecrest->state);
    OriginalParamRefs refs;
    refs.bind (pinecrest->state);
    return refs.toPatch (120.0);
}

namespace
{
// Both envelopes lie in the row at 500, and `dx` puts each below the module it drives: 860 for the
// amp, 580 for the filter. The returned id lets the caller make the cables.
int addEnvelopePart (PinecrestPatchBuilder& b, const PinecrestEnvelopeParams& e, int dx, float legato)
{
    const int id = b.add (parts::env, dx, 500);
    b.setParam (id, "attack", (float) e.attack);
    b.setParam (id, "decay", (float) e.decay);
    b.setParam (id, "sustain", (float) e.sustain);
    b.setParam (id, "fade", (float) e.fade);
    b.setParam (id, "release", (float) e.release);
    b.setParam (id, "legato", legato);
    return id;
}
} // namespace

brimvale::plugins::PatchPorts buildPinecrestParts (PinecrestPatchBuilder& b, const OriginalPatch& p)
{
    // The result is an index into pinecrestVoiceChoices, where 0 is "mono" and n - 1 is "n". A
    // patch value of 8 becomes 7, "8"; 0 becomes 23, "24"; anything above 24 also ends at 23.
    const int voices = p.voices == 0 ? 23 : p.voices == 1 ? 0 : juce::jlimit (0, 23, p.voices - 1);
    // Legato goes with one voice only, and the same value is given to the oscillators, filter,
    // envelopes and LFO so that they treat overlapping notes alike.
    const float legato = p.voices == 1 ? 1.0f : 0.0f;

    int osc[2] {};
    for (int i = 0; i < 2; ++i)
    {
        osc[i] = b.add (parts::osc, 0, 420 * i);
        b.setParam (osc[i], "which", (float) i);
        b.setParam (osc[i], "waveA", (float) p.wave (i, false));
        // The part's range value lies two above the patch's, so -2 is sent as 0 and 0 as 2.
        b.setParam (osc[i], "rangeA", (float) (p.range (i, false) + 2));
        b.setParam (osc[i], "waveB", (float) p.wave (i, true));
        b.setParam (osc[i], "rangeB", (float) (p.range (i, true) + 2));
        b.setParam (osc[i], "mix", (float) p.mix (i));
        // The oscillators get the same detune with opposite signs: a setting of 10 sends 10 to the
        // first and -10 to the second.
        b.setParam (osc[i], "detune", (float) (i == 0 ? p.detune : -p.detune));
        b.setParam (osc[i], "spread", (float) p.spread);
        b.setParam (osc[i], "glideMode", (float) p.glideMode);
        b.setParam (osc[i], "glideTime", (float) p.glideTime);
        b.setParam (osc[i], "glideBend", (float) p.glideBend);
        b.setParam (osc[i], "voices", (float) voices);
        b.setParam (osc[i], "legato", legato);
    }

    const int drive = b.add (parts::drive, 300, 200);
    b.setParam (drive, "balance", (float) p.balance);
    b.setParam (drive, "drive", (float) p.drive);
    b.connect (osc[0], "audioOut", drive, "osc1In");
    b.connect (osc[1], "audioOut", drive, "osc2In");

    const int filter = b.add (parts::filter, 580, 200);
    b.setParam (filter, "type", (float) p.filterType);
    b.setParam (filter, "cutoff", (float) cutoffHz (p.cutoff));
    b.setParam (filter, "resonance", (float) p.resonance);
    b.setParam (filter, "envDepth", (float) p.envDepth);
    b.setParam (filter, "legato", legato);
    b.connect (drive, "audioOut", filter, "audioIn");

    const int amp = b.add (parts::amp, 860, 200);
    b.setParam (amp, "velocity", (float) p.velocity);
    b.connect (filter, "audioOut", amp, "audioIn");

    const int ampEnv = addEnvelopePart (b, p.ampEnvelope, 860, legato);
    const int filterEnv = addEnvelopePart (b, p.filterEnvelope, 580, legato);
    // The amp is fed from "envOut", but the filter here and the matrix below take "ctrlOut". The
    // two outlets are not interchangeable names.
    b.connect (ampEnv, "envOut", amp, "envIn");
    b.connect (filterEnv, "ctrlOut", filter, "envIn");

    // The LFO is placed even when no matrix row is in use. Its cables are made only in the matrix
    // block, so it then stays unconnected.
    const int lfo = b.add (parts::lfo, 300, 800);
    b.setParam (lfo, "wave", (float) p.lfoWave);
    b.setParam (lfo, "rate", (float) p.lfoRate);
    b.setParam (lfo, "sync", (float) p.lfoSync);
    b.setParam (lfo, "attack", (float) p.lfoAttack);
    b.setParam (lfo, "legato", legato);

    bool sourceUsed[11] {}, destinationUsed[20] {};
    bool anyRow = false;
    // A row counts only when both its source and its destination are set. The limits keep the
    // marks inside the two arrays whatever numbers the patch holds.
    for (const auto& slot : p.matrix)
        if (slot.source != 0 && slot.destination != 0)
        {
            anyRow = true;
            sourceUsed[juce::jlimit (0, 10, slot.source)] = true;
            destinationUsed[juce::jlimit (0, 19, slot.destination)] = true;
        }
    if (anyRow)
    {
        const int m = b.add (parts::matrix, 580, 800);
        for (int n = 1; n <= numMatrixSlots; ++n)
        {
            const auto& slot = p.matrix[(size_t) n - 1];
            // Parameter names count from 1 and the array from 0, so "src1" is matrix[0]. Rows that
            // are unused or half set are copied too, and amounts become percentages: 0.25 is sent
            // as 25.
            b.setParam (m, "src" + juce::String (n), (float) slot.source);
            b.setParam (m, "amt" + juce::String (n), (float) (slot.amount * 100.0));
            b.setParam (m, "dst" + juce::String (n), (float) slot.destination);
        }
        if (sourceUsed[7])
            b.connect (ampEnv, "ctrlOut", m, "ampEnvIn");
        if (sourceUsed[8])
            b.connect (filterEnv, "ctrlOut", m, "filterEnvIn");
        if (sourceUsed[9])
            b.connect (lfo, "ctrlOut", m, "lfoIn");
        // The first number indexes destinationUsed. Destination 10 appears twice because main
        // pitch must reach both oscillators, so a pitchIn can receive two cables. If source 9 and
        // destination 19 are both used, the LFO and the matrix feed each other.
        const struct
        {
            int destination;
            const char* port;
            int target;
            const char* input;
        } routes[] = {
            { 2, "osc1Pitch", osc[0], "pitchIn" }, { 5, "osc2Pitch", osc[1], "pitchIn" },
            { 10, "mainPitch", osc[0], "pitchIn" }, { 10, "mainPitch", osc[1], "pitchIn" },
            { 3, "osc1Sym", osc[0], "symIn" },     { 6, "osc2Sym", osc[1], "symIn" },
            { 1, "osc1Amp", osc[0], "ampIn" },     { 4, "osc2Amp", osc[1], "ampIn" },
            { 7, "cutoff", filter, "cutIn" },      { 8, "resonance", filter, "resIn" },
            { 9, "mainAmp", amp, "ampIn" },        { 19, "lfoSpeed", lfo, "speedIn" },
        };
        for (const auto& r : routes)
            if (destinationUsed[r.destination])
                b.connect (m, r.port, r.target, r.input);
    }

    const int chorus = b.add (parts::chorus, 1140, 200);
    b.setParam (chorus, "wet", (float) p.chorusWet);
    b.setParam (chorus, "time", (float) p.chorusTime);
    b.setParam (chorus, "rate", (float) p.chorusRate);
    b.connect (amp, "audioOut", chorus, "audioIn");

    const int output = b.add (parts::output, 1420, 200);
    // The volume is rounded to one of 181 steps of 0.2: 0.75 gives step 136 and (136 - 91) * 0.2 =
    // 9, while 0.5 gives 0 and 1.0 gives 18. Step 0 is -18.2, the value that the first branch also
    // returns for zero and for negative input.
    b.setParam (output, "volume",
                p.volume <= 0.0 ? -18.2f : (float) ((std::floor (p.volume * 181.0 + 0.5) - 91.0) * 0.2));
    b.connect (chorus, "audioOut", output, "audioIn");

    brimvale::plugins::PatchPorts ports;
    ports.name = "Pinecrest";
    ports.audioOuts.push_back ({ output, "audioOut" });
    return ports;
}

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& engine,
                                                              juce::AudioProcessor& processor,
                                                              juce::Point<int> origin)
{
    brimvale::plugins::PatchPlacer placer (engine, origin);
    // The builder holds a reference to the placer, so the placer must be declared first and
    // outlive it.
    PatchPlacerBuilder builder (placer);
    return buildPinecrestParts (builder, originalPatchOf (processor));
}

// The order matters: buildPinecrestParts sends an index into this list, not a voice count.
juce::StringArray pinecrestVoiceChoices()
{
    juce::StringArray choices { "mono" };
    for (int n = 2; n <= 24; ++n)
        choices.add (juce::String (n));
    return choices;
}

ModuleInfo hostedPartInfo (const juce::String& hostedId, const juce::String& suffix, const juce::String& partName,
                           int category, int order)
{
    ModuleInfo info;
    // For the part to be found when a sound is split, this id must equal its string in `parts`,
    // such as "plugin.pinecrest.osc" for the suffix "osc".
    info.id = "plugin." + hostedId + "." + suffix;
    info.name = brimvale::plugins::pluginPartDisplayName (hostedId, partName);
    info.category = category;
    info.sortOrder = order + 400;
    // A card without a record keeps the colour that ModuleInfo starts with.
    if (const auto* record = brimvale::plugins::findHostedPluginRecord (hostedId))
        info.colour = record->colour;
    return info;
}

ModuleInfo pinecrestModuleInfo (const juce::String& suffix, const juce::String& partName, int category, int order)
{
    return hostedPartInfo (ids::pinecrest, suffix, partName, category, order);
}
} // namespace brvl_pinecrest
