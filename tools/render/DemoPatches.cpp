#include "tools/render/DemoPatches.h"

#include "engine/HostedPlugins.h"
#include "hosted/choplet/ChopletPlayer.h"
#include "hosted/choplet/ChopletProcessor.h"
#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosted/grovelet/GroveletProcessor.h"
#include "hosted/penstroke/PenstrokeProcessor.h"
#include "hosted/pomerill/engine/PomerillProcessor.h"
#include "hosted/jaggle/JaggleProcessor.h"
#include "hosted/lumaro/engine/Processor.h"
#include "hosted/tugwave/TugwaveProcessor.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "modules/midi/PianoRollModule.h"

#include <algorithm>

namespace brimvale::render
{
namespace
{
void set (BrimvaleZuzaderAudioProcessor& p, int id, const char* param, float value)
{
    p.setModuleParameter (id, param, value);
}

void buildInit (BrimvaleZuzaderAudioProcessor& p) { p.initialisePatch(); }

void buildFmBell (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int modEnv = p.addModule ("util.adsr", 60, 60);
    const int modulator = p.addModule ("osc.basic", 60, 420);
    const int ampEnv = p.addModule ("util.adsr", 360, 60);
    const int carrier = p.addModule ("osc.basic", 360, 420);
    const int sum = p.addModule ("util.polysum", 660, 420);
    const int out = p.addModule ("io.audioOut", 960, 420);
    p.addCable (modEnv, "modOut", modulator, "envIn");
    p.addCable (modulator, "audioOut", carrier, "fmIn");
    p.addCable (ampEnv, "modOut", carrier, "envIn");
    p.addCable (carrier, "audioOut", sum, "audioIn");
    p.addCable (sum, "audioOut", out, "audioIn");

    set (p, modulator, "fmRatio", 3.5f);
    set (p, modulator, "volume", 0.6f);
    set (p, modEnv, "attack", 1.0f);
    set (p, modEnv, "decay", 900.0f);
    set (p, modEnv, "sustain", 0.1f);
    set (p, modEnv, "release", 600.0f);
    set (p, ampEnv, "attack", 2.0f);
    set (p, ampEnv, "decay", 2500.0f);
    set (p, ampEnv, "sustain", 0.0f);
    set (p, ampEnv, "release", 900.0f);
}

void buildLfoWobble (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int osc = p.addModule ("osc.basic", 60, 60);
    const int env = p.addModule ("util.adsr", 60, 420);
    const int lfo = p.addModule ("util.lfo", 360, 420);
    const int filter = p.addModule ("filter.lowpass", 360, 60);
    const int bell = p.addModule ("filter.bell", 660, 60);
    const int sum = p.addModule ("util.polysum", 960, 60);
    const int out = p.addModule ("io.audioOut", 1260, 60);
    p.addCable (env, "modOut", osc, "envIn");
    p.addCable (osc, "audioOut", filter, "audioIn");
    p.addCable (lfo, "modOut", filter, "modIn");
    p.addCable (filter, "audioOut", bell, "audioIn");
    p.addCable (bell, "audioOut", sum, "audioIn");
    p.addCable (sum, "audioOut", out, "audioIn");

    set (p, osc, "waveform", 3.0f);
    set (p, lfo, "rate", 3.0f);
    set (p, lfo, "waveform", 1.0f);
    set (p, filter, "cutoff", 600.0f);
    set (p, filter, "resonance", 0.6f);
    set (p, filter, "modDepth", 40.0f);
    set (p, bell, "freq", 180.0f);
    set (p, bell, "gain", 4.0f);
    set (p, env, "release", 400.0f);
    set (p, out, "softClip", 25.0f);
}
// The Lumaro card with its default sound, straight into the output.
// A fresh patch of one card wired into the output; the card's id. The caller
// holds the edit batch.
int addCardIntoOutput (BrimvaleZuzaderAudioProcessor& p, const char* typeId)
{
    p.clearPatch();
    const int card = p.addModule (typeId, 60, 60);
    const int out = p.addModule ("io.audioOut", 1500, 60);
    p.addCable (card, "audioOut", out, "audioIn");
    return card;
}

// The processor inside a hosted card of the patch, or null.
std::shared_ptr<juce::AudioProcessor> hostedProcessorOf (BrimvaleZuzaderAudioProcessor& p, int card)
{
    if (auto* instance = p.findModule (card))
        if (auto* hosted = dynamic_cast<plugins::HostedCard*> (instance->module.get()))
            return hosted->getHostedProcessor();
    return nullptr;
}

void buildLumaroCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    // A new card's default sample is noise drawn with the engine's seed
    // counter: starting that at 0 writes the same example in every run.
    brvl_lumaro::rozoz::RandomGenerator::resetSeedCounter();
    addCardIntoOutput (p, "plugin.lumaro");
}

// Lumaro taken apart: Voice -> Osc -> Filter -> Amp (Env 1 at Env In) -> Output.
void buildLumaroStages (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int voice = p.addModule ("plugin.lumaro.voice", 60, 60);
    const int osc = p.addModule ("plugin.lumaro.osc", 400, 60);
    const int filter = p.addModule ("plugin.lumaro.filter", 740, 60);
    const int env = p.addModule ("plugin.lumaro.env", 740, 420);
    const int amp = p.addModule ("plugin.lumaro.amp", 1080, 60);
    const int output = p.addModule ("plugin.lumaro.output", 1420, 60);
    const int out = p.addModule ("io.audioOut", 1760, 60);
    p.addCable (voice, "pitchOut", osc, "pitchIn");
    p.addCable (voice, "pitchOut", filter, "pitchIn");
    p.addCable (osc, "audioOut", filter, "audioIn");
    p.addCable (filter, "audioOut", amp, "audioIn");
    p.addCable (env, "out", amp, "envIn");
    p.addCable (amp, "audioOut", output, "audioIn");
    p.addCable (amp, "directOut", output, "audioIn");
    p.addCable (output, "audioOut", out, "audioIn");
}

// The Gullwind card on its Init Preset (a saw), straight into the output.
void buildGullwindCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.gullwind")))
        for (int i = 0; i < processor->getNumPrograms(); ++i)
            if (processor->getProgramName (i) == "Init Preset")
                processor->setCurrentProgram (i);
}
// The Opaltone card on its starter voice, straight into the output.
void buildOpaltoneCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.opaltone");
}
// The Wavelorn card with its default sound, straight into the output.
void buildWavelornCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.wavelorn");
}
// The Stormhold card with its default sound, straight into the output.
void buildStormholdCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.stormhold");
}
// The Pinecrest card as a new one comes: its modelled engine on "Liquid Bass".
void buildPinecrestCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.pinecrest");
}

// The Pinecrest card split into its part modules, wired like its voice: an A4
// plays at 440 Hz as the card does.
void buildPinecrestSplit (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.explodeToPatch (addCardIntoOutput (p, "plugin.pinecrest"));
}

// Noise through the Tollbell card into the output. Notes retune its first
// resonator through a Discard Midi that drops the note classes of the
// render's built-in chord, so a render without notes of its own leaves it on
// its C3 while any A arrives. The card runs the Native comb at full colour,
// whose loop lowpass then delays the least, so the ring sits on its note.
void buildTollbellCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int noise = p.addModule ("osc.noise", 60, 60);
    const int keys = p.addModule ("util.discardmidi", 60, 420);
    const int card = p.addModule ("plugin.tollbell", 360, 60);
    const int out = p.addModule ("io.audioOut", 1380, 60);
    p.addCable (noise, "audioOut", card, "audioIn");
    p.addCable (keys, "midiOut", card, "midiIn");
    p.addCable (card, "audioOut", out, "audioIn");
    for (const char* noteClass : { "nc0", "nc3", "nc7", "nc10" })
        set (p, keys, noteClass, 1.0f);
    if (auto processor = hostedProcessorOf (p, card))
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (ranged->paramID == "engine" || ranged->paramID == "nat_color")
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->paramID == "engine" ? 1.0f : 100.0f));
}
// The Kestrel card on its "Init" sound with Osc 1 an octave up and the
// second oscillator off, straight into the output: the engine plays a key an
// octave low by design, so this way A4 sounds at 440 Hz.
void buildKestrelCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.kestrel")))
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                if (ranged->paramID == "p4")
                    ranged->setValueNotifyingHost (48.5f / 72.0f);
                else if (ranged->paramID == "p1" || ranged->paramID == "p3")
                    ranged->setValueNotifyingHost (0.0f);
            }
}
// The Bayrhythm card with its Bass lane on "Sub" and the other lanes muted,
// straight into the output: note 37 plays the bass at 55 Hz, and the
// transport plays the bass line.
void buildBayrhythmCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.bayrhythm")))
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            {
                const auto& id = ranged->paramID;
                if (id == "l1model")
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (0.0f));
                else if (id.startsWith ("l") && id.endsWith ("mute") && id != "l1mute")
                    ranged->setValueNotifyingHost (1.0f);
            }
}

// The Starwell card on its init patch, straight into the output.
void buildStarwellCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.starwell");
}

// An oscillator through the Binsqueeze card into the output, both ratios at
// 1: the card passes the oscillator on, one FFT length and one block late.
void buildBinsqueezeCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int osc = p.addModule ("osc.basic", 60, 60);
    const int card = p.addModule ("plugin.binsqueeze", 360, 60);
    const int out = p.addModule ("io.audioOut", 1700, 60);
    p.addCable (osc, "audioOut", card, "audioIn");
    p.addCable (card, "audioOut", out, "audioIn");
    if (auto processor = hostedProcessorOf (p, card))
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (ranged->paramID == "downRatio" || ranged->paramID == "upRatio")
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (1.0f));
}

// Two seconds of a 440 Hz sine at half level, 48 kHz: the sound the sample
// players carry in their examples.
std::shared_ptr<const juce::AudioBuffer<float>> makeExampleTone()
{
    auto tone = std::make_shared<juce::AudioBuffer<float>> (1, 96000);
    for (int i = 0; i < tone->getNumSamples(); ++i)
        tone->setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * i / 48000.0));
    return tone;
}

// The Grovelet card with the tone as its one sample, into the output: a held
// key plays it at its own rate, so A4 sounds at 440 Hz.
void buildGroveletCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.grovelet")))
        if (auto* grovelet = dynamic_cast<brvl_grovelet::GroveletAudioProcessor*> (processor.get()))
            grovelet->addSample (makeExampleTone(), 48000.0, {});
}

// The Frostmote card holding the tone, on Spectral magnitudes, into the
// output: keys transpose from C4, so A4 sounds 9 semitones up, at 740 Hz.
void buildFrostmoteCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.frostmote")))
        if (auto* frostmote = dynamic_cast<brvl_frostmote::FrostmoteAudioProcessor*> (processor.get()))
        {
            frostmote->setSample (makeExampleTone(), 48000.0);
            *frostmote->freezeType = 0;
        }
}

// The Choplet player card holding the click loop, into the output, played by
// a Piano Roll of its own: its slices sit one per key from C1 (note 36) up,
// below any chord, so the roll plays the eight of them in turn, one every
// half beat of a bar at 120 BPM.
void buildChopletPlayer (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    const int card = addCardIntoOutput (p, "plugin.choplet.player");
    if (auto* instance = p.findModule (card))
        if (auto* player = dynamic_cast<brvl_choplet::ChopletPlayerModule*> (instance->module.get()))
            player->setEmbeddedSample (makeExampleClickLoop(), 48000.0);
    const int roll = p.addModule ("util.pianoroll", 60, 420);
    p.addCable (roll, "midiOut", card, "midiIn");
    set (p, roll, "bars", 1.0f);
    set (p, roll, "tempo", 120.0f);
    if (auto* instance = p.findModule (roll))
        if (auto* pianoRoll = dynamic_cast<PianoRollModule*> (instance->module.get()))
        {
            PianoRollModule::NoteList slices;
            for (int k = 0; k < 8; ++k)
                slices.push_back ({ 0.5 * k, 0.5, brvl_choplet::ChopletAudioProcessor::firstSliceNote + k, 0.8f });
            pianoRoll->setNotes (slices);
        }
}

// The Tugwave card holding the tone, into the output. The patch carries the
// track and no render: the editor's first Play renders the selection (the
// whole tone, at 440 Hz), and so does an offline render before its first
// block; the patch's Play (and the offline render) starts it.
void buildTugwaveCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.tugwave")))
        if (auto* tugwave = dynamic_cast<brvl_tugwave::TugwaveAudioProcessor*> (processor.get()))
            tugwave->setTrack (makeExampleTone(), 48000.0, 24, "tone.wav", ".wav");
}

// The Fernhollow card with one owl calling alone at 440 Hz (its F0 knob at
// 0.314, no tremolo, no pitch rise, no habitat), straight into the output:
// a note opens the gate and the owl calls at once for four seconds.
void buildFernhollowCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.fernhollow")))
    {
        const std::pair<const char*, float> settings[] = {
            { "s0_on", 1.0f },      { "s1_on", 0.0f },       { "s2_on", 0.0f },       { "s0_phony", 0.0f },
            { "s0_model", 5.0f },   { "s0_k0", 0.314f },     { "s0_k1", 0.0f },       { "s0_k2", 0.0f },
            { "s0_k4", 0.0f },      { "s0_k5", 0.0f },       { "s0_k7", 0.0f },       { "s0_pop", 1.0f },
            { "s0_div", 0.0f },     { "s0_dur", 4.0f },      { "s0_jitter", 0.0f },   { "s0_attack", 0.0f },
            { "s0_decay", 0.1f },   { "s0_phrase", 1.0f },   { "s0_rate", 0.2f },     { "s0_dist", 0.0f },
            { "s0_spread", 0.0f },  { "s0_level", 1.0f },    { "habmix", 0.0f },      { "weather", 0.0f },
            { "niche", 0.0f },      { "midimode", 1.0f },    { "midiattack", 0.001f }, { "output", 0.25f },
        };
        for (const auto& [id, value] : settings)
            for (auto* parameter : processor->getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                    if (ranged->paramID == id)
                        ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
    }
}

// The Loomtine card with its default sound, straight into the output: an A4
// sounds 440, 550 ... 1210 Hz on OSC 1 and the same 10 cents higher on OSC 2.
void buildLoomtineCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.loomtine");
}

// Noise through the Midtine card with its five tines around 1 kHz raised by
// 12 dB, into the output.
void buildMidtineCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int noise = p.addModule ("osc.noise", 60, 60);
    const int card = p.addModule ("plugin.midtine", 360, 60);
    const int out = p.addModule ("io.audioOut", 1080, 60);
    p.addCable (noise, "audioOut", card, "audioIn");
    p.addCable (card, "audioOut", out, "audioIn");
    set (p, noise, "level", 0.25f);
    if (auto processor = hostedProcessorOf (p, card))
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged != nullptr && ranged->paramID == "gain")
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (12.0f));
}
// An oscillator through a card of one of the spectral effects into the
// output, the card as it comes: it passes the oscillator on, late by its
// frame and one block.
int addOscillatorThroughCard (BrimvaleZuzaderAudioProcessor& p, const juce::String& typeId, int outputX = 1700)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int osc = p.addModule ("osc.basic", 60, 60);
    const int card = p.addModule (typeId, 360, 60);
    const int out = p.addModule ("io.audioOut", outputX, 60);
    p.addCable (osc, "audioOut", card, "audioIn");
    p.addCable (card, "audioOut", out, "audioIn");
    return card;
}

void buildBinwiseCard (BrimvaleZuzaderAudioProcessor& p) { addOscillatorThroughCard (p, "plugin.binwise"); }
void buildBinspreadCard (BrimvaleZuzaderAudioProcessor& p) { addOscillatorThroughCard (p, "plugin.binspread"); }
void buildDuskfoldCard (BrimvaleZuzaderAudioProcessor& p) { addOscillatorThroughCard (p, "plugin.duskfold"); }
void buildLookwellCard (BrimvaleZuzaderAudioProcessor& p) { addOscillatorThroughCard (p, "plugin.lookwell"); }
// The Penstroke card holding one second of A4 drawn from 0.5 s: a grain
// every 25 ms, eleven whole cycles, so the grains add up in phase. It sounds
// once its playback is started, by its own Play or the patch's (an offline
// render waits for the card's image and starts it).
void buildPenstrokeCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto* drawing = dynamic_cast<brvl_penstroke::PenstrokeAudioProcessor*> (
            hostedProcessorOf (p, addCardIntoOutput (p, "plugin.penstroke")).get()))
    {
        std::vector<brvl_penstroke::DrawnEvent> a4;
        for (int i = 0; i < 40; ++i)
            a4.push_back ({ 0.5 + i * 0.025, 440.0, 0.2, false, 0.0f });
        drawing->addEvents (a4);
    }
}
} // namespace

SubtractiveChain addSubtractiveChain (BrimvaleZuzaderAudioProcessor& p, bool filterEnvelope)
{
    p.clearPatch();
    SubtractiveChain c;
    c.osc = p.addModule ("osc.basic", 60, 60);
    c.ampEnv = p.addModule ("util.adsr", 60, 420);
    if (filterEnvelope)
        c.filterEnv = p.addModule ("util.adsr", 360, 420);
    c.filter = p.addModule ("filter.lowpass", 360, 60);
    c.sum = p.addModule ("util.polysum", 660, 60);
    c.out = p.addModule ("io.audioOut", 960, 60);
    p.addCable (c.ampEnv, "modOut", c.osc, "envIn");
    p.addCable (c.osc, "audioOut", c.filter, "audioIn");
    if (filterEnvelope)
        p.addCable (c.filterEnv, "modOut", c.filter, "modIn");
    p.addCable (c.filter, "audioOut", c.sum, "audioIn");
    p.addCable (c.sum, "audioOut", c.out, "audioIn");
    return c;
}

void buildSubtractivePoly (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    const auto [osc, ampEnv, filterEnv, filter, sum, out] = addSubtractiveChain (p, true);

    set (p, osc, "waveform", 2.0f);
    set (p, ampEnv, "attack", 8.0f);
    set (p, ampEnv, "decay", 400.0f);
    set (p, ampEnv, "sustain", 0.6f);
    set (p, ampEnv, "release", 700.0f);
    set (p, filterEnv, "attack", 3.0f);
    set (p, filterEnv, "decay", 600.0f);
    set (p, filterEnv, "sustain", 0.2f);
    set (p, filterEnv, "release", 700.0f);
    set (p, filter, "cutoff", 700.0f);
    set (p, filter, "resonance", 0.35f);
    set (p, filter, "slope", 1.0f);
    set (p, filter, "modDepth", 50.0f);
    set (p, sum, "amount", 0.4f);
    set (p, out, "softClip", 25.0f);
}

// The Harmonara card at its initial sound: every harmonic at 1/n, so an A4
// sounds 440 Hz and its partials below 0.45 of the rate.
void buildHarmonaraCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.harmonara");
}

// The Chordwick card stacking three scale notes in 3rds on each key (C
// major) and playing them on a plain oscillator: an A4 sounds A, C, E and G.
void buildChordwickCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int card = p.addModule ("plugin.chordwick", 60, 60);
    const int osc = p.addModule ("osc.basic", 700, 60);
    const int out = p.addModule ("io.audioOut", 1020, 60);
    p.addCable (card, "midiOut", osc, "addMidiIn");
    p.addCable (osc, "audioOut", out, "audioIn");
    if (auto processor = hostedProcessorOf (p, card))
        for (auto* param : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                if (ranged->paramID == "mode")
                    ranged->setValueNotifyingHost (ranged->convertTo0to1 (1.0f));
}

// Noise through the RillEQ card on its defaults into the output: three flat
// bells, so the card passes the noise as it is, 32 samples late.
void buildRillEqCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int noise = p.addModule ("osc.noise", 60, 60);
    const int card = p.addModule ("plugin.rilleq", 360, 60);
    const int out = p.addModule ("io.audioOut", 1380, 60);
    p.addCable (noise, "audioOut", card, "audioIn");
    p.addCable (card, "audioOut", out, "audioIn");
}

// Noise through the Belltrove card, played by the keys: the bells ring on the
// harmonics of the last key held (of 110 Hz before any key).
void buildBelltroveCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    p.clearPatch();
    const int noise = p.addModule ("osc.noise", 60, 60);
    const int keys = p.addModule ("io.keyboardmidi", 60, 420);
    const int card = p.addModule ("plugin.belltrove", 360, 60);
    const int out = p.addModule ("io.audioOut", 1380, 60);
    p.addCable (noise, "audioOut", card, "audioIn");
    p.addCable (keys, "midiOut", card, "midiIn");
    p.addCable (card, "audioOut", out, "audioIn");
    // Room for the bells' +12 dB below full scale.
    set (p, noise, "level", 0.2f);
}

// The Quillon card with one sine cycle in its first slot, straight into the
// output: Sound 1 plays the sine at the key's pitch.
void buildQuillonCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.quillon")))
        if (auto* quillon = dynamic_cast<brvl_quillon::QuillonAudioProcessor*> (processor.get()))
        {
            brvl_quillon::WaveFrames sine (1, std::vector<float> (2048));
            for (size_t i = 0; i < sine[0].size(); ++i)
                sine[0][i] = (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 2048.0);
            quillon->setSlotFrames (0, sine, "Sine");
        }
}

// The Tesselwave card with one sine cycle in slot A, straight into the
// output: oscillator A plays the sine at the key's pitch.
void buildTesselwaveCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.tesselwave")))
        if (auto* tesselwave = dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (processor.get()))
        {
            std::vector<std::vector<float>> sine (1, std::vector<float> (2048));
            for (size_t i = 0; i < sine[0].size(); ++i)
                sine[0][i] = 0.8f * (float) std::sin (juce::MathConstants<double>::twoPi * (double) i / 2048.0);
            tesselwave->installGeneratedWavetable (0, sine, 2048, "Sine", 0, 0, 1, false, {});
        }
}

// That card split into its eleven stage modules: the oscillators take the
// sine, and an A4 plays at the card's pitch and level.
void buildTesselwaveSplit (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    buildTesselwaveCard (p);
    p.explodeToPatch (p.findModuleOfType ("plugin.tesselwave"));
}

// The Cinder20 card on its "Init" program: one saw through the open
// low-pass, so an A4 sounds 440 Hz with its harmonics.
void buildCinder20Card (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.cinder20")))
        processor->setCurrentProgram (0);
}

// The Glint12 card with its default voice (operator 0 alone, a sine at the
// key's pitch), straight into the output.
void buildGlint12Card (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.glint12");
}

// A saw on the Voxmire card's Audio In (its envelope rings on for three
// seconds after the key) and noise gated by the key on Mod In: the card
// sounds the saw's pitch while the noise plays and falls quiet after.
void buildVoxmireCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    const int card = addCardIntoOutput (p, "plugin.voxmire");
    const int env = p.addModule ("util.adsr", 60, 360);
    const int saw = p.addModule ("osc.basic", 60, 660);
    const int noise = p.addModule ("osc.noise", 360, 660);
    const int gate = p.addModule ("util.gate", 360, 360);
    const int level = p.addModule ("util.volume", 660, 660);
    p.addCable (env, "modOut", saw, "envIn");
    p.addCable (saw, "audioOut", card, "audioIn");
    p.addCable (noise, "audioOut", level, "audioIn");
    p.addCable (gate, "modOut", level, "volMod");
    p.addCable (level, "audioOut", card, "sideIn");
    set (p, saw, "waveform", 2.0f);
    set (p, env, "attack", 1.0f);
    set (p, env, "sustain", 1.0f);
    set (p, env, "release", 3000.0f);
}

// The Dholari card on its defaults: the bols from note 60 up.
void buildDholariCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.dholari");
}

// Eight clicks half a second apart (the first at 0.25 s), four seconds at
// 48 kHz. Each click is a 2 ms burst of 3 kHz dying away, on 16-bit steps so
// the patch holds it exactly.
std::shared_ptr<juce::AudioBuffer<float>> makeExampleClickLoop()
{
    auto loop = std::make_shared<juce::AudioBuffer<float>> (1, 192000);
    loop->clear();
    for (int k = 0; k < 8; ++k)
        for (int i = 0; i < 96; ++i)
        {
            const double x = 0.8 * std::exp (-i / 24.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * (i + 4) / 48000.0);
            loop->setSample (0, 12000 + 24000 * k + i, (float) (std::round (x * 32768.0) / 32768.0));
        }
    return loop;
}

// The Jaggle card on its default Sine Wave with nothing folded, straight into
// the output: an A4 sounds at 440 Hz.
void buildJaggleCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.jaggle");
}

// A Jaggle card holding two seconds of a C5 sine, on "Sample (Root C5)",
// split into its ADSR and oscillator: the oscillator carries the sample, and
// an A4 plays it at 440 Hz.
void buildJaggleSplit (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    const int card = addCardIntoOutput (p, "plugin.jaggle");
    if (auto processor = hostedProcessorOf (p, card))
        if (auto* jaggle = dynamic_cast<brvl_jaggle::JaggleAudioProcessor*> (processor.get()))
        {
            auto tone = std::make_shared<juce::AudioBuffer<float>> (1, 96000);
            for (int i = 0; i < tone->getNumSamples(); ++i)
                tone->setSample (0, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 261.63 * i / 48000.0));
            jaggle->setSample (tone, 48000.0);
            if (auto* mode = jaggle->getValueTreeState().getParameter ("mode"))
                mode->setValueNotifyingHost (mode->convertTo0to1 (4.0f));
        }
    p.explodeToPatch (card);
}

// Truegain on its defaults passes the A4 bit for bit, 32 samples late.
void buildTruegainCard (BrimvaleZuzaderAudioProcessor& p)
{
    addOscillatorThroughCard (p, "plugin.truegain", 1380);
}

// Humtape on its defaults: the A4 through the tape path with hum and hiss on top.
void buildHumtapeCard (BrimvaleZuzaderAudioProcessor& p)
{
    addOscillatorThroughCard (p, "plugin.humtape", 1380);
}

// PinecrestFX on its defaults: the A4 through the native drive and a LP24 at 2 kHz.
void buildPinecrestFXCard (BrimvaleZuzaderAudioProcessor& p)
{
    addOscillatorThroughCard (p, "plugin.pinecrestfx", 1380);
}

// Coilhall on its defaults: the A4 dry with two ringing coils on top.
void buildCoilhallCard (BrimvaleZuzaderAudioProcessor& p)
{
    addOscillatorThroughCard (p, "plugin.coilhall", 1380);
}

// ShiftwellEQ on its defaults passes the A4 unchanged, 32 samples late.
void buildShiftwellEqCard (BrimvaleZuzaderAudioProcessor& p)
{
    addOscillatorThroughCard (p, "plugin.shiftwelleq", 1380);
}

// Thicketon on its defaults sweeps the A4 through 20 stages every 4 s.
void buildThicketonCard (BrimvaleZuzaderAudioProcessor& p)
{
    addOscillatorThroughCard (p, "plugin.thicketon", 1380);
}
// Swayband on its defaults: the A4 through the band as it jumps to a new
// seeded place on every eighth note.
void buildSwaybandCard (BrimvaleZuzaderAudioProcessor& p) { addOscillatorThroughCard (p, "plugin.swayband", 1380); }

// The song workspace with an Oscillator in synth slot 1: the keys play it
// through the slot's mixer track and the Master.
void buildPomerillCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    if (auto processor = hostedProcessorOf (p, addCardIntoOutput (p, "plugin.pomerillgui")))
        if (auto* workspace = dynamic_cast<brvl_pomerill::PomerillProcessor*> (processor.get()))
            workspace->loadSynth (1, "osc.basic");
}

// A nested instance on the patch every new instance starts with, straight
// into the output: the keys reach the inner patch and its sound comes out.
void buildNestedCard (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    addCardIntoOutput (p, "plugin.brimvale");
}

// The builder's patch with every card where its layout wants it, or just
// clear of a card it would cover there; and the whole patch moved, where a
// card lies above or left of the margin the examples keep (a split lays its
// stages round the card it was), so that the view a patch opens on at 100 %
// shows every card's top and left.
template <void (*build) (BrimvaleZuzaderAudioProcessor&)>
void placed (BrimvaleZuzaderAudioProcessor& p)
{
    BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
    build (p);
    p.placeCardsApart (p.getModuleIds());
    constexpr int margin = 60;
    int left = margin, top = margin;
    for (int id : p.getModuleIds())
        if (auto* m = p.findModule (id))
        {
            left = std::min (left, m->x);
            top = std::min (top, m->y);
        }
    if (left < margin || top < margin)
        for (int id : p.getModuleIds())
            if (auto* m = p.findModule (id))
                p.setModulePosition (id, m->x + (margin - left), m->y + (margin - top));
}

const std::vector<DemoPatch>& getDemoPatches()
{
    static const std::vector<DemoPatch> patches {
        { "init", placed<buildInit> },
        { "subtractive-poly", placed<buildSubtractivePoly> },
        { "fm-bell", placed<buildFmBell> },
        { "lfo-wobble", placed<buildLfoWobble> },
        { "lumaro-card", placed<buildLumaroCard> },
        { "lumaro-stages", placed<buildLumaroStages> },
        { "gullwind-card", placed<buildGullwindCard> },
        { "opaltone-card", placed<buildOpaltoneCard> },
        { "stormhold-card", placed<buildStormholdCard> },
        { "pinecrest-card", placed<buildPinecrestCard> },
        { "pinecrest-split", placed<buildPinecrestSplit> },
        { "tollbell-card", placed<buildTollbellCard> },
        { "bayrhythm-card", placed<buildBayrhythmCard> },
        { "wavelorn-card", placed<buildWavelornCard> },
        { "kestrel-card", placed<buildKestrelCard> },
        { "starwell-card", placed<buildStarwellCard> },
        { "chordwick-card", placed<buildChordwickCard> },
        { "binsqueeze-card", placed<buildBinsqueezeCard> },
        { "grovelet-card", placed<buildGroveletCard> },
        { "frostmote-card", placed<buildFrostmoteCard> },
        { "tugwave-card", placed<buildTugwaveCard> },
        { "rilleq-card", placed<buildRillEqCard> },
        { "belltrove-card", placed<buildBelltroveCard> },
        { "fernhollow-card", placed<buildFernhollowCard> },
        { "loomtine-card", placed<buildLoomtineCard> },
        { "midtine-card", placed<buildMidtineCard> },
        { "harmonara-card", placed<buildHarmonaraCard> },
        { "binwise-card", placed<buildBinwiseCard> },
        { "binspread-card", placed<buildBinspreadCard> },
        { "duskfold-card", placed<buildDuskfoldCard> },
        { "lookwell-card", placed<buildLookwellCard> },
        { "penstroke-card", placed<buildPenstrokeCard> },
        { "quillon-card", placed<buildQuillonCard> },
        { "tesselwave-card", placed<buildTesselwaveCard> },
        { "tesselwave-split", placed<buildTesselwaveSplit> },
        { "cinder20-card", placed<buildCinder20Card> },
        { "glint12-card", placed<buildGlint12Card> },
        { "voxmire-card", placed<buildVoxmireCard> },
        { "dholari-card", placed<buildDholariCard> },
        { "choplet-player", placed<buildChopletPlayer> },
        { "jaggle-card", placed<buildJaggleCard> },
        { "jaggle-split", placed<buildJaggleSplit> },
        { "truegain-card", placed<buildTruegainCard> },
        { "humtape-card", placed<buildHumtapeCard> },
        { "coilhall-card", placed<buildCoilhallCard> },
        { "shiftwelleq-card", placed<buildShiftwellEqCard> },
        { "thicketon-card", placed<buildThicketonCard> },
        { "swayband-card", placed<buildSwaybandCard> },
        { "pomerill-card", placed<buildPomerillCard> },
        { "pinecrestfx-card", placed<buildPinecrestFXCard> },
        { "brimvale-card", placed<buildNestedCard> },
    };
    return patches;
}

juce::String writeDemoPatches (const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create the folder " + folder.getFullPathName();
    for (auto& demo : getDemoPatches())
    {
        BrimvaleZuzaderAudioProcessor processor;
        demo.build (processor);
        processor.patchName = demo.name;
        const auto file = folder.getChildFile (juce::String (demo.name) + ".brim");
        if (! processor.savePatchFile (file))
            return "cannot write " + file.getFullPathName();
    }
    return {};
}
} // namespace brimvale::render
