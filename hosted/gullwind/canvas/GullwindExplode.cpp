// A Gullwind card taken apart into its stage modules, and ".gullwind"
// preset files read into a card.

#include "hosted/gullwind/canvas/GullwindExplode.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/PatchFiles.h"
#include "hosted/gullwind/canvas/GullwindStageModules.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosting/HostedRegistration.h"
#include "hosting/PatchPlacer.h"

#include <algorithm>
#include <cmath>

namespace brvl_gullwind
{
namespace
{
// Rebuilds a Gullwind processor's current settings as separate modules wired together in a patch,
// and reads a preset file into a processor. The build reads parameter values by id through
// Converter and writes them to modules by the number the placer returned. It places the end of the
// signal path first (inserts, output, sends) and the layers last, since a connection needs the
// numbers of both its modules. The card's realtime offsets and its mono and hold switches are
// worked into the values written. The ports collected on the way tell the caller where MIDI enters
// and audio leaves.
struct Converter
{
    Converter (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& source, juce::Point<int> origin)
        : placer (patch, origin), hosted (source)
    {
    }

    float read (const juce::String& id, float fallback) { return brimvale::plugins::getPluginParamValue (hosted, id, fallback); }
    void write (int module, const juce::String& id, float value) { placer.setParam (module, id, value); }
    // Carries the value over unscaled, so both ids must use the same units. Values that need an
    // offset, a clamp or a fixed setting go through read and write instead.
    void copy (int module, const juce::String& to, const juce::String& from, float fallback)
    {
        write (module, to, read (from, fallback));
    }

    brimvale::plugins::PatchPlacer placer;
    juce::AudioProcessor& hosted;
};
} // namespace

brimvale::plugins::PatchPorts buildModulesFromHostedInstance (BrimvaleZuzaderAudioProcessor& patch,
                                                              juce::AudioProcessor& instance, juce::Point<int> origin)
{
    // Declared first and so destroyed last: the adds, parameter writes and connections below all
    // happen while the batch exists.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    Converter c (patch, instance, origin);
    auto& placer = c.placer;
    // Null for a processor of another class. The parameters are still read by id then, but the
    // title stays plain and no user waves are copied.
    auto* gullwind = dynamic_cast<GullwindAudioProcessor*> (&instance);

    const int layers = c.read ("mode", 0.0f) >= 0.5f ? 2 : 1;
    const bool mono = c.read ("voiceMode", 0.0f) >= 0.5f;
    // Legato counts only in mono mode: with voiceMode below 0.5 the modules get legato 0 even when
    // the card's switch is on.
    const bool legato = mono && c.read ("legato", 0.0f) >= 0.5f;
    const bool hold = c.read ("hold", 0.0f) >= 0.5f;
    // The three offsets are added to each layer's own setting further down and then clamped. For
    // example rtCutoff -50 gives -40, which takes a cutoff of 99 down to 59.
    const float cutoffOffset = 0.8f * c.read ("rtCutoff", 0.0f);
    const float resonanceOffset = 0.8f * c.read ("rtReso", 0.0f);
    const float releaseOffset = 0.6f * c.read ("rtRelease", 0.0f);
    // A multiplier, unlike the offsets: 0 gives 1 and leaves the envelope depths alone, -63 gives
    // 0 and 63 gives 2.
    const float depthScale = c.read ("rtEgInt", 0.0f) / 63.0f + 1.0f;
    const float legatoFlag = legato ? 1.0f : 0.0f, holdFlag = hold ? 1.0f : 0.0f;

    brimvale::plugins::PatchPorts ports;
    ports.name = "Gullwind";
    if (gullwind != nullptr && gullwind->getProgramNameText().isNotEmpty())
        ports.name = "Gullwind - " + gullwind->getProgramNameText();

    // Shared by insert and send slots. The card's ids carry the prefix and the slot, while a
    // module holds one slot and uses the bare names.
    auto copySlot = [&c] (int module, const juce::String& prefix, int slot, bool isSend) {
        const auto id = [&] (const char* name) { return gwnd::slotParamId (prefix, slot, name); };
        c.write (module, "type", (float) stageInt (c.read (id ("type"), 0.0f)));
        c.copy (module, "on", id ("on"), 1.0f);
        for (int k = 1; k <= 5; ++k)
            c.copy (module, "p" + juce::String (k), id (("p" + juce::String (k)).toRawUTF8()), 50.0f);
        if (isSend)
        {
            c.copy (module, "send", id ("send"), 0.0f);
            c.copy (module, "ret", id ("ret"), 100.0f);
        }
        else
        {
            c.copy (module, "mix", id ("mix"), 50.0f);
        }
    };

    // Holds the placed inserts in signal order. The front is where the layers enter the chain, the
    // back is what feeds the sends and the output.
    std::vector<int> inserts;
    for (int slot = 0; slot < 3; ++slot)
    {
        // Type 0 gets no module and the chain closes over the gap: with slots 0 and 2 in use, the
        // first is wired straight to the third, and they sit at heights 0 and 260.
        if (stageInt (c.read (gwnd::slotParamId ("ifx", slot, "type"), 0.0f)) == 0)
            continue;
        const int fx = placer.add ("plugin.gullwind.insert", 1500, 260 * (int) inserts.size());
        copySlot (fx, "ifx", slot, false);
        if (! inserts.empty())
            placer.connect (inserts.back(), "audioOut", fx, "audioIn");
        inserts.push_back (fx);
    }

    // Placed before the sends because a send is wired into it as soon as it is made.
    const int output = placer.add ("plugin.gullwind.output", 2260, 200);
    for (const char* id : { "eqLo", "eqMid", "eqMidHz", "eqHi", "volume" })
        c.copy (output, id, id, 0.0f);
    ports.audioOuts.push_back ({ output, "audioOut" });

    std::vector<int> ampFedSends;
    int numSends = 0;
    for (int slot = 0; slot < 2; ++slot)
    {
        if (stageInt (c.read (gwnd::slotParamId ("mfx", slot, "type"), 0.0f)) == 0)
            continue;
        // numSends counts only placed sends, so a lone effect in the second slot still sits at
        // height 0.
        const int fx = placer.add ("plugin.gullwind.send", 1880, 420 * numSends++);
        copySlot (fx, "mfx", slot, true);
        placer.connect (fx, "audioOut", output, "audioIn");
        // A send hangs off the last insert. With no insert it must be fed by the layers' amps,
        // which do not exist yet, so its number is kept for the layer loop.
        if (! inserts.empty())
            placer.connect (inserts.back(), "audioOut", fx, "audioIn");
        else
            ampFedSends.push_back (fx);
    }

    // With no inserts the amps go directly to the output; otherwise they enter the first insert
    // and the last one feeds the output.
    const int chainHead = inserts.empty() ? output : inserts.front();
    if (! inserts.empty())
        placer.connect (inserts.back(), "audioOut", output, "audioIn");

    // Stays -1 while the arpeggiator is off; the layer loop tests this to decide where a wave
    // module gets its notes.
    int arp = -1;
    if (c.read ("arpOn", 0.0f) >= 0.5f)
    {
        arp = placer.add ("plugin.gullwind.arp", -420, 0);
        for (const char* id : { "arpPat", "arpRes", "arpOct", "arpGate", "arpVel", "arpSwing", "arpLatch", "arpTempo" })
            c.copy (arp, id, id, 0.0f);
        ports.midiIns.push_back ({ arp, "midiIn" });
    }

    // One pitch envelope serves both layers, so it is made outside the loop. Its kind is 2; the
    // filter and amp envelopes below use 0 and 1. Stages with no value to copy from the card are
    // written as 0 instead of being left at the module's default.
    const int pitchEnv = placer.add ("plugin.gullwind.env", 0, 0);
    c.write (pitchEnv, "kind", 2.0f);
    c.copy (pitchEnv, "start", "pegStart", 0.0f);
    c.copy (pitchEnv, "attack", "pegAttack", 0.0f);
    c.copy (pitchEnv, "release", "pegRelease", 0.0f);
    for (const char* id : { "break", "sustain", "slopeT" })
        c.write (pitchEnv, id, 0.0f);
    c.copy (pitchEnv, "attackT", "pegAttackT", 0.0f);
    c.copy (pitchEnv, "decayT", "pegDecayT", 0.0f);
    c.copy (pitchEnv, "releaseT", "pegReleaseT", 0.0f);
    c.write (pitchEnv, "hold", holdFlag);
    c.write (pitchEnv, "legato", legatoFlag);

    // Wave numbers from this value up mean user slots: with a catalogue of 100 waves, number 102
    // would be user slot 2.
    const int catalogue = (int) gwnd::getWaveCatalogue().size();
    for (int layer = 0; layer < layers; ++layer)
    {
        // The second layer repeats the first one's layout 1000 lower: its wave module sits at 1360
        // instead of 360.
        const int dy = 1000 * layer;
        const auto lp = [layer] (const juce::String& name) { return gwnd::layerParamId (layer, name); };

        const int wave = placer.add ("plugin.gullwind.wave", 400, 360 + dy);
        for (const char* id : { "hiWave", "loWave", "velSw", "hiRev", "hiOfs", "hiLvl", "loRev", "loOfs", "loLvl",
                                "octave", "transpose", "tune", "delay", "pSlope", "velLo", "velHi", "pegInt", "l1Pitch",
                                "l2Pitch" })
            c.copy (wave, id, lp (id), 0.0f);
        // Bend, porta and the voice settings belong to the whole card, so the wave modules of both
        // layers get the same values.
        c.copy (wave, "bend", "bend", 2.0f);
        c.copy (wave, "porta", "porta", 0.0f);
        c.write (wave, "voices", mono ? 0.0f : 23.0f);
        c.write (wave, "legato", legatoFlag);

        // User waves live in the module's bank, not in its parameters, so the module itself is
        // needed here. When either cast fails, only the parameters are carried over.
        if (auto* module = dynamic_cast<GullwindWaveModule*> (placer.getModule (wave)); module != nullptr && gullwind != nullptr)
        {
            const int hi = stageInt (c.read (lp ("hiWave"), 0.0f)), lo = stageInt (c.read (lp ("loWave"), 0.0f));
            // Only the user waves this layer plays travel with it.
            module->waveBank.assignSlots (gullwind->waveBank.copySlots(), gullwind->waveBank.getRotation(),
                                          [hi, lo, catalogue] (int s) { return hi == catalogue + s || lo == catalogue + s; });
            module->updateUsedWaves();
        }

        // With the arpeggiator on, it is the only MIDI entry. Without it the wave of each layer is
        // an entry of its own, so a two-layer card reports two.
        if (arp >= 0)
            placer.connect (arp, "midiOut", wave, "midiIn");
        else
            ports.midiIns.push_back ({ wave, "midiIn" });
        placer.connect (pitchEnv, "envOut", wave, "pegIn");

        const int filterEnv = placer.add ("plugin.gullwind.env", 0, 690 + dy);
        c.write (filterEnv, "kind", 0.0f);
        // The three lists run in step: entry k names the same stage in each. A null marks an amp
        // stage that is not copied as it stands but written after the loop.
        const char* envNames[] = { "start", "attack", "break", "sustain", "release", "attackT", "decayT", "slopeT", "releaseT" };
        const char* fegNames[] = { "fegStart", "fegAttack", "fegBreak", "fegSustain", "fegRelease", "fegAttackT", "fegDecayT",
                                   "fegSlopeT", "fegReleaseT" };
        const char* aegNames[] = { "aegStart", "aegAttack", "aegBreak", "aegSustain", nullptr, "aegAttackT", "aegDecayT",
                                   "aegSlopeT", nullptr };
        for (int k = 0; k < 9; ++k)
            c.copy (filterEnv, envNames[k], lp (fegNames[k]), 0.0f);

        const int ampEnv = placer.add ("plugin.gullwind.env", 0, 1020 + dy);
        c.write (ampEnv, "kind", 1.0f);
        for (int k = 0; k < 9; ++k)
            if (aegNames[k] != nullptr)
                c.copy (ampEnv, envNames[k], lp (aegNames[k]), 0.0f);
        c.write (ampEnv, "release", 0.0f);
        // The release offset reaches the amp envelope only. For example rtRelease 50 gives 30, so
        // a release time of 80 becomes 110 and is held at 99.
        c.write (ampEnv, "releaseT", std::clamp (releaseOffset + c.read (lp ("aegReleaseT"), 30.0f), 0.0f, 99.0f));
        for (const int env : { filterEnv, ampEnv })
        {
            // The same layer delay also went to the wave module, so the wave and its two envelopes
            // carry one value.
            c.copy (env, "delay", lp ("delay"), 0.0f);
            c.write (env, "hold", holdFlag);
            c.write (env, "legato", legatoFlag);
        }

        int lfos[2] = { -1, -1 };
        for (int m = 0; m < 2; ++m)
        {
            lfos[m] = placer.add ("plugin.gullwind.lfo", -420, 660 + 330 * m + dy);
            // The card's ids use the capitalised word and the module the lower-case one: the value
            // of "Freq" is written to "freq".
            for (const char* word : { "Wave", "Freq", "Sync", "Div", "Key", "Fade", "Delay", "Ofs" })
                c.copy (lfos[m], juce::String (word).toLowerCase(), gwnd::lfoParamId (layer, m, word), 0.0f);
            c.write (lfos[m], "legato", legatoFlag);
            // An LFO feeds three modules: the wave here, the filter and the amp below, each on the
            // input with the LFO's own number.
            placer.connect (lfos[m], "lfoOut", wave, m == 0 ? "lfo1In" : "lfo2In");
        }

        const int filter = placer.add ("plugin.gullwind.filter", 780, 360 + dy);
        c.copy (filter, "fType", lp ("fType"), 0.0f);
        c.write (filter, "fA", std::clamp (cutoffOffset + c.read (lp ("fA"), 99.0f), 0.0f, 104.0f));
        c.write (filter, "fRes", std::clamp (resonanceOffset + c.read (lp ("fRes"), 0.0f), 0.0f, 99.0f));
        for (const char* id : { "fB", "fTrim", "fKt", "fVelA", "fL1A", "fL2A" })
            c.copy (filter, id, lp (id), 0.0f);
        // Scaling can pass the limit: a depth of 60 with a multiplier of 2 gives 120 and is held
        // at 99.
        for (const char* id : { "fEgA", "fEgB" })
            c.write (filter, id, std::clamp (c.read (lp (id), 0.0f) * depthScale, -99.0f, 99.0f));
        c.write (filter, "legato", legatoFlag);

        const int amp = placer.add ("plugin.gullwind.amp", 1140, 360 + dy);
        for (const char* id : { "aLvl", "aPan", "aVel", "aL1", "aL2" })
            c.copy (amp, id, lp (id), 0.0f);
        c.write (amp, "legato", legatoFlag);

        placer.connect (wave, "audioOut", filter, "audioIn");
        placer.connect (filterEnv, "envOut", filter, "envIn");
        placer.connect (lfos[0], "lfoOut", filter, "lfo1In");
        placer.connect (lfos[1], "lfoOut", filter, "lfo2In");
        placer.connect (filter, "audioOut", amp, "audioIn");
        placer.connect (ampEnv, "envOut", amp, "envIn");
        placer.connect (lfos[0], "lfoOut", amp, "lfo1In");
        placer.connect (lfos[1], "lfoOut", amp, "lfo2In");
        // Both layers meet at this one input. The loop after it does nothing when there are
        // inserts, because the sends then already hang off the last one.
        placer.connect (amp, "audioOut", chainHead, "audioIn");
        for (const int send : ampFedSends)
            placer.connect (amp, "audioOut", send, "audioIn");
    }
    return ports;
}

bool loadGullwindPreset (juce::AudioProcessor& instance, const juce::File& file)
{
    auto* gullwind = dynamic_cast<GullwindAudioProcessor*> (&instance);
    // A preset is a saved state: a few megabytes with samples, never gigabytes.
    if (gullwind == nullptr || ! file.existsAsFile() || file.getSize() <= 0 || file.getSize() > ((juce::int64) 1 << 30))
        return false;
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    const auto xml = parseBinaryXmlSafely (bytes.getData(), bytes.getSize());
    if (xml == nullptr || xml->getTagName() != "Gullwind")
        return false;
    // Reached only once the root tag has matched. The raw bytes are passed on; the parsed XML
    // served the check alone. The size limit of 2^30 bytes keeps the cast to int in range.
    gullwind->setStateInformation (bytes.getData(), (int) bytes.getSize());
    return true;
}
} // namespace brvl_gullwind

BRIMVALE_REGISTER_HOSTED_IMPORTER ("gullwind", brvl_gullwind::loadGullwindPreset, brvl_gullwind::buildModulesFromHostedInstance)
