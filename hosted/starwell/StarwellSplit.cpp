/*
 * Rebuilds a Starwell sound as separate stage modules: it reads the hosted processor's settings,
 * adds a module per stage, copies the settings over and cables them together. Stages are created
 * so that a cable's two ends exist before it is drawn: envelopes, then LFOs, sources, mixer,
 * filter and amp, and last the output and effects. Optional parts, such as the ring modulator,
 * arpeggiator and effects chain, are added just when the settings call for them. The ports
 * returned tell the caller where the outer audio connections belong.
 */
#include "hosted/starwell/StarwellSplit.h"

#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellStageParams.h"
#include "hosting/PatchPlacer.h"

#include <cmath>

namespace brvl_starwell::starwell
{
namespace
{
using brimvale::plugins::PatchPlacer;
using brimvale::plugins::PatchPorts;

// Starwell's numbers of the settings the split decides on.
enum : int
{
    osc1FmOsc3 = 146,
    osc2FmOsc3 = 347,
    noiseFmOsc3 = 348,
    ring1x3Level = 134,
    ring2x3Level = 140,
    constantGate = 327,
    envsTriggering = 238,
    arpEnabled = 245,
    morphAmount = 277,
    effectsBypass = 279,
    vocoderBalance = 320,
    vocoderSource = 325,
    polyphony = 344,
    fxOrder = 346
};

// Short forms for placing, setting and cabling. It holds references, so the placer and the hosted
// processor have to outlive it.
struct Stages
{
    PatchPlacer& placer;
    juce::AudioProcessor& hosted;

    int add (const char* part, int dx, int dy) { return placer.add (juce::String ("plugin.starwell.") + part, dx, dy); }
    void set (int module, const juce::String& id, float value) { placer.setParam (module, id, value); }
    void cable (int from, const char* fromPort, int to, const char* toPort) { placer.connect (from, fromPort, to, toPort); }

    // Fills a module from its parameter list. One list serves several like stages, and `offset`
    // moves from the first stage's numbers to those of a later one.
    void copy (int module, const std::vector<StarwellStageParam>& list, int offset = 0)
    {
        for (const auto& row : list)
        {
            // A shared row has one number for the stages together, so the offset must not move it.
            // Otherwise row 1 with offset 40 reads parameter 41, while the conversion still goes
            // by row 1.
            const int n = row.shared != 0 ? row.number : row.number + offset;
            set (module, row.id, starwellToModuleValue (row.number, readStarwellParam (hosted, n)));
        }
    }

    void wireModInputs (int module, int env2, int env3, int lfo1, int lfo2)
    {
        cable (env2, "envOut", module, "env2In");
        cable (env3, "envOut", module, "env3In");
        cable (lfo1, "lfoOut", module, "lfo1In");
        cable (lfo2, "lfoOut", module, "lfo2In");
    }

    // A level of at least 1, or any of the five depths after it away from 64.
    bool ringPathInUse (int levelNumber)
    {
        // The depths matter because modulation can open a path whose level is 0. The raw centre 64
        // means no depth, so a wheel depth of 80 is enough to need the ring stage.
        if (readStarwellParam (hosted, levelNumber) >= 1)
            return true;
        for (int n = levelNumber + 1; n <= levelNumber + 5; ++n)
            if (readStarwellParam (hosted, n) != 64)
                return true;
        return false;
    }
};

// Envelope 1 has its own numbers and no delay; its stage takes them through
// the Env 2 list's numbers.
constexpr int env1Pairs[][2] = { { 214, 201 }, { 215, 202 }, { 216, 203 }, { 217, 204 }, { 218, 205 },
                                 { 220, 208 }, { 221, 209 }, { 222, 210 }, { 224, 212 } };
} // namespace

int readStarwellParam (juce::AudioProcessor& hosted, int n)
{
    // A number without a table row has no id to ask the processor for, hence the early 0.
    const int index = starwellParamIndex (n);
    if (index < 0)
        return 0;
    const auto& row = starwellParamTable[index];
    const float v = brimvale::plugins::getPluginParamValue (hosted, row.id, (float) row.defaultValue);
    // A value that is not a number reads as the row's default.
    return std::isfinite (v) ? (int) std::lround (v) : row.defaultValue;
}

// Counterpart of the offsets in HwModule::prepare, which lead back from the stored value to the
// raw one. A signed raw 80 is stored as 16, and a choice starting at 2 stores raw 5 as index 3.
float starwellToModuleValue (int n, int raw)
{
    const int index = starwellParamIndex (n);
    if (index < 0)
        return (float) raw;
    const auto& row = starwellParamTable[index];
    if (row.choice)
        return (float) (raw - row.min);
    if (row.bipolar)
        return (float) (raw - 64);
    return (float) raw;
}

PatchPorts buildStarwellStageModules (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                      juce::Point<int> origin)
{
    // Lives until the function returns, so the edits below fall into one batch.
    BrimvaleZuzaderAudioProcessor::EditBatch batch (patch);
    PatchPlacer placer (patch, origin);
    Stages s { placer, hosted };

    // A polyphony setting of 1 selects mono and also turns legato on in the envelopes, LFOs and
    // oscillators, which lets a new note carry on the state of the last one.
    const bool mono = readStarwellParam (hosted, polyphony) == 1;
    const float voicesValue = mono ? 0.0f : 15.0f; // "mono" or "16"
    const float legatoValue = mono ? 1.0f : 0.0f;

    // 1-3: the envelopes.
    int env[3] {};
    const int triggering = readStarwellParam (hosted, envsTriggering);
    for (int i = 0; i < 3; ++i)
    {
        env[i] = s.add ("env", 1700, 300 * i);
        if (i == 0)
        {
            // Finds each Env 2 row's partner in env1Pairs: row 214 takes its value from parameter
            // 201. Rows without a pair are skipped, which is why the delay and the constant gate
            // are set separately below.
            for (const auto& row : starwellEnvStageParams())
                for (const auto& pair : env1Pairs)
                    if (pair[0] == row.number)
                        s.set (env[0], row.id, starwellToModuleValue (pair[0], readStarwellParam (hosted, pair[1])));
            s.set (env[0], "delay", 0.0f);
            s.set (env[0], "constantGate",
                   starwellToModuleValue (constantGate, readStarwellParam (hosted, constantGate)));
            // Tells this envelope that it drives the amp, so that it is the one to keep a voice
            // alive under the constant gate.
            s.set (env[0], "ampEnv", 1.0f);
        }
        else
        {
            // Env 2 uses the list's own numbers and Env 3 lies 12 further on.
            s.copy (env[i], starwellEnvStageParams(), i == 1 ? 0 : 12);
        }
        // One bit per envelope, the highest for Env 1. A value of 5, binary 101, makes Env 1 and
        // Env 3 Single and leaves Env 2 on Multi.
        s.set (env[i], "trigger", (triggering >> (2 - i)) & 1 ? 1.0f : 0.0f);
        s.set (env[i], "legato", legatoValue);
    }

    // 4-5: the LFOs, sped by Env 3.
    int lfo[2] {};
    for (int i = 0; i < 2; ++i)
    {
        lfo[i] = s.add ("lfo", 1400, 420 * i);
        // The second LFO's numbers lie 14 after the first's, so an unshared row 147 reads 161.
        s.copy (lfo[i], starwellLfoStageParams(), 14 * i);
        s.set (lfo[i], "legato", legatoValue);
        s.cable (env[2], "envOut", lfo[i], "env3In");
    }
    // Captures the env and lfo arrays by reference, so it may be called just after both loops have
    // filled them.
    auto wireMods = [&] (int module) { s.wireModInputs (module, env[1], env[2], lfo[0], lfo[1]); };

    // 6-9: the oscillators and the noise.
    int osc[3] {};
    for (int j = 0; j < 3; ++j)
    {
        osc[j] = s.add ("osc", 0, 900 * j);
        s.copy (osc[j], starwellOscStageParams(), 40 * j);
        s.set (osc[j], "voices", voicesValue);
        s.set (osc[j], "legato", legatoValue);
        wireMods (osc[j]);
    }
    const int noise = s.add ("noise", 320, 1800);
    s.copy (noise, starwellNoiseStageParams());
    s.set (noise, "voices", voicesValue);
    wireMods (noise);

    // These cables wait until the loop has made oscillator 3. Several may run into its one fmIn.
    if (readStarwellParam (hosted, osc1FmOsc3) != 0)
        s.cable (osc[0], "waveOut", osc[2], "fmIn");
    if (readStarwellParam (hosted, osc2FmOsc3) != 0)
        s.cable (osc[1], "waveOut", osc[2], "fmIn");
    if (readStarwellParam (hosted, noiseFmOsc3) != 0)
        s.cable (noise, "waveOut", osc[2], "fmIn");

    // 10: the mixer sums every source's audio and level.
    const int mixer = s.add ("mixer", 640, 600);
    // Audio and level are cabled in pairs, since the mixer works out its scale from the summed
    // levels.
    for (int source : { osc[0], osc[1], osc[2], noise })
    {
        s.cable (source, "audioOut", mixer, "audioIn");
        s.cable (source, "levelOut", mixer, "levelIn");
    }

    // 11: the ring modulator only when one of its paths sounds.
    if (s.ringPathInUse (ring1x3Level) || s.ringPathInUse (ring2x3Level))
    {
        const int ring = s.add ("ring", 320, 2200);
        s.copy (ring, starwellRingStageParams());
        wireMods (ring);
        s.cable (osc[0], "waveOut", ring, "osc1In");
        s.cable (osc[1], "waveOut", ring, "osc2In");
        s.cable (osc[2], "waveOut", ring, "osc3In");
        // Added after the mixer because it feeds into it, again with both audio and level.
        s.cable (ring, "audioOut", mixer, "audioIn");
        s.cable (ring, "levelOut", mixer, "levelIn");
    }

    // 12-13: filter and amp.
    const int filter = s.add ("filter", 920, 600);
    s.copy (filter, starwellFilterStageParams());
    s.cable (mixer, "audioOut", filter, "audioIn");
    wireMods (filter);
    const int amp = s.add ("amp", 1220, 600);
    s.cable (filter, "audioOut", amp, "audioIn");
    // Env 1 reaches the amp alone; the modulation inputs of the other stages take Env 2 and Env 3.
    s.cable (env[0], "envOut", amp, "envIn");

    // 14: the arpeggiator plays every voiced source.
    if (readStarwellParam (hosted, arpEnabled) != 0)
    {
        const int arp = s.add ("arp", -320, 0);
        s.copy (arp, starwellArpStageParams());
        // Goes to the additional note input of the oscillators and the noise. The envelopes and
        // LFOs get no cable from the arpeggiator here.
        for (int source : { osc[0], osc[1], osc[2], noise })
            s.cable (arp, "midiOut", source, "addMidiIn");
    }

    PatchPorts ports;
    ports.name = "Starwell";

    // 15: the output with the card's DC blocker.
    const int output = s.add ("output", 4700, 600);
    s.copy (output, starwellOutputStageParams());
    // These two belong to the processor itself and have no Starwell number, so they are read by
    // id, with 1 as the fallback. The output and the vocoder both receive them.
    const float dcBlock = brimvale::plugins::getPluginParamValue (hosted, "DCBlock", 1.0f);
    const float dcSpeed = brimvale::plugins::getPluginParamValue (hosted, "DCSpeed", 1.0f);
    s.set (output, "dcBlock", dcBlock);
    s.set (output, "dcSpeed", dcSpeed);

    // With the effects bypassed, none of the effect modules is created, the panner included, and
    // the amp runs straight into the output.
    if (readStarwellParam (hosted, effectsBypass) != 0)
    {
        s.cable (amp, "audioOut", output, "audioIn");
    }
    else
    {
        // 16-24: the effects chain.
        const int vocoder = s.add ("vocoder", 2000, 600);
        s.copy (vocoder, starwellVocoderStageParams());
        s.set (vocoder, "dcBlock", dcBlock);
        s.set (vocoder, "dcSpeed", dcSpeed);
        s.cable (amp, "audioOut", vocoder, "audioIn");
        // At balance 0 the vocoder passes its input on, so a modulator would have no effect and
        // none is wired.
        if (readStarwellParam (hosted, vocoderBalance) > 0)
        {
            const int source = readStarwellParam (hosted, vocoderSource);
            // Zero-based oscillator indices for sources 1 to 6, with -1 for no second one. Source
            // 5 gives { 0, 2 }, so oscillators 1 and 3 are both cabled and add up in modIn.
            static constexpr int sourceOscs[][2] = { { 0, -1 }, { 1, -1 }, { 2, -1 }, { 0, 1 }, { 0, 2 }, { 1, 2 } };
            if (source >= 1 && source <= 6)
            {
                for (int j : sourceOscs[source - 1])
                    if (j >= 0)
                        s.cable (osc[j], "waveOut", vocoder, "modIn");
            }
            else if (source == 7)
            {
                s.cable (noise, "waveOut", vocoder, "modIn");
            }
            else
            {
                // The remaining sources, 0 among them, take the modulator from outside, so the
                // vocoder's extIn joins the ports that receive the card's input.
                ports.audioIns.push_back ({ vocoder, "extIn" });
            }
        }

        const int eq = s.add ("eq", 2300, 600);
        const int distortion = s.add ("distortion", 2600, 600);
        const int comb = s.add ("comb", 2900, 600);
        s.copy (eq, starwellEqStageParams());
        s.copy (distortion, starwellDistortionStageParams());
        s.copy (comb, starwellCombStageParams());
        s.cable (vocoder, "audioOut", eq, "audioIn");
        s.cable (eq, "audioOut", distortion, "audioIn");
        s.cable (distortion, "audioOut", comb, "audioIn");

        const int chorus = s.add ("chorus", 3200, 300);
        const int delay = s.add ("delay", 3500, 600);
        const int reverb = s.add ("reverb", 3800, 900);
        const int fxMix = s.add ("fxmix", 4100, 600);
        s.copy (chorus, starwellChorusStageParams());
        s.copy (delay, starwellDelayStageParams());
        s.copy (reverb, starwellReverbStageParams());
        s.copy (fxMix, starwellFxMixStageParams());
        // The three sends run side by side from the comb. The dry signal goes to the mix on a
        // cable of its own, because the sends return the effect alone.
        for (int send : { chorus, delay, reverb })
            s.cable (comb, "audioOut", send, "audioIn");
        s.cable (comb, "audioOut", fxMix, "dryIn");
        s.cable (chorus, "audioOut", fxMix, "chorusIn");
        s.cable (delay, "audioOut", fxMix, "delayIn");
        s.cable (reverb, "audioOut", fxMix, "reverbIn");

        const int order = readStarwellParam (hosted, fxOrder);
        const float morph = (float) readStarwellParam (hosted, morphAmount);
        // The order setting picks at most one of three variants: chorus into delay, delay into
        // reverb, or a louder reverb. Their number sets do not overlap. The chained effect still
        // returns to the mix as well; the chain cable comes on top, scaled by the morph amount.
        if (order == 5 || order == 6 || order == 11 || order == 12 || order == 15)
        {
            s.cable (chorus, "audioOut", delay, "chainIn");
            s.set (delay, "chain", morph);
        }
        if (order == 1 || order == 3 || order == 7 || order == 13)
        {
            s.cable (delay, "audioOut", reverb, "chainIn");
            s.set (reverb, "chain", morph);
        }
        const bool reverbFirst = order == 4 || order == 10 || order == 14;
        // Morph 0 leaves the reverb at 1.0 and 127 lifts it to 1.5, the top of that parameter's
        // range.
        s.set (fxMix, "reverbLevel", reverbFirst ? morph / 127.0f * 0.5f + 1.0f : 1.0f);

        const int panner = s.add ("panner", 4400, 600);
        s.copy (panner, starwellPannerStageParams());
        s.cable (fxMix, "audioOut", panner, "audioIn");
        s.cable (panner, "audioOut", output, "audioIn");
    }

    // Oscillators set to an audio input take the card's input.
    for (int j = 0; j < 3; ++j)
    {
        // The type sits at number 1 for oscillator 1, 41 for oscillator 2 and 81 for oscillator 3.
        // More than one may match, so the card's input can go to several stages.
        const int type = readStarwellParam (hosted, 40 * j + 1);
        if (type == 2 || type == 3)
            ports.audioIns.push_back ({ osc[j], "extIn" });
    }
    ports.audioOuts.push_back ({ output, "audioOut" });
    return ports;
}
} // namespace brvl_starwell::starwell
