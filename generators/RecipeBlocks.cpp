/*
 * Adds single modules or small groups to a sketch, sets their parameters and hands back an id for
 * the caller to cable on. Audio blocks are strung together through a tail id that appendToChain
 * moves forward and RecipeChain::output ends in an Audio Out. Blocks that vary draw from the
 * caller's dice, so the order of calls, and of the draws inside them, decides the patch a seed
 * gives. Chords are cabled by scanning the patch, so the voices must exist before
 * connectChordToVoices runs.
 */
#include "generators/RecipeBlocks.h"

#include "generators/EffectChains.h"

#include "modules/envutil/MultiLFOModule.h"

namespace brimvale::presets
{
namespace chords
{
// The position in a list decides the note slot, so unsorted lists such as lowMinor keep their
// order. The extern declaration in the header gives these constants external linkage; without it
// each would be private to this file.
const std::vector<int> minor7 { 3, 7, 10 }, minor9 { 3, 7, 10, 14 }, minor11 { 3, 7, 10, 14, 17 },
    minor6add9 { 3, 7, 9, 14 }, major7 { 4, 7, 11 }, major9 { 4, 7, 11, 14 }, dominant9 { 4, 10, 14 },
    sus11 { 7, 10, 14, 17 }, lowMinor { -12, 7, 10, 15, 14 }, lowMajor { -12, 7, 11, 16 }, spread { 4, -1, -5, -15, -27 };
}

juce::String typeOfModule (const BrimvaleZuzaderAudioProcessor& processor, int moduleId)
{
    // A negative id, an id with no module and a module without info all give the empty text, so
    // callers can compare types without checking first.
    auto* m = moduleId >= 0 ? processor.findModule (moduleId) : nullptr;
    return m != nullptr && m->info != nullptr ? m->info->id : juce::String();
}

void appendToChain (PatchSketch& sketch, int& tail, int id)
{
    // The cable has to be made before tail is overwritten, since it starts at the old tail.
    sketch.connect (tail, "audioOut", id, "audioIn");
    tail = id;
}

void appendToChain (RecipeChain& chain, int id)
{
    // A chain without a sketch ignores the call, and its tail stays as it was.
    if (chain.sketch != nullptr)
        appendToChain (*chain.sketch, chain.tail, id);
}

// Leaves the tail where it is, so the chain can still be extended or given another output
// afterwards.
void RecipeChain::output (int column, float level) const
{
    if (sketch == nullptr)
        return;
    const int out = sketch->add ("io.audioOut", column);
    setSketchParam (*sketch, out, "level", level);
    sketch->connect (tail, "audioOut", out, "audioIn");
}

int addChordNotes (PatchSketch& sketch, const std::vector<int>& notes)
{
    const int id = sketch.add ("util.graphicmidiadd", 0);
    // All seven slots are written, so none keeps the module's own default. minor7 sets note1 to
    // note3 to 3, 7 and 10 and the other four to 0; an empty list sets all seven to 0.
    for (int slot = 1; slot <= 7; ++slot)
        setSketchParam (sketch, id, "note" + juce::String (slot),
                        slot <= (int) notes.size() ? (float) notes[(size_t) slot - 1] : 0.0f);
    return id;
}

void connectChordToVoices (PatchSketch& sketch, int chord)
{
    // The ids are collected once, before cabling. Voices added after this call are not connected.
    const auto ids = sketch.getProcessor().getModuleIds();
    for (int id : ids)
    {
        const auto type = typeOfModule (sketch.getProcessor(), id);
        if (type == "osc.dxop" || type == "osc.warp")
            sketch.connect (chord, "midiOut", id, "addMidiIn");
    }
}

// Adds one operator with its whole envelope and no cables; the caller decides whether it is heard
// or modulates another.
int addDxOperator (PatchSketch& sketch, int column, float coarse, float fine, float level, const OperatorEnvelope& env,
                   int detune, float velSens, float feedback)
{
    const int id = sketch.add ("osc.dxop", column);
    setSketchParam (sketch, id, "coarse", coarse);
    setSketchParam (sketch, id, "fine", fine);
    setSketchParam (sketch, id, "level", level);
    // The choice is picked by its text, in which positive values carry a plus sign: 3 becomes
    // "+3", while 0 and -3 become "0" and "-3".
    sketch.setChoice (id, "detune", detune < 1 ? juce::String (detune) : "+" + juce::String (detune));
    setSketchParam (sketch, id, "velSens", velSens);
    setSketchParam (sketch, id, "feedback", feedback);
    // Must stay in the order of OperatorEnvelope, rates before levels, with as many names as the
    // array has values, because the loop pairs them by index.
    static const char* const names[] = { "r1", "r2", "r3", "r4", "l1", "l2", "l3", "l4" };
    for (size_t i = 0; i < env.size(); ++i)
        setSketchParam (sketch, id, names[i], env[i]);
    return id;
}

// Both operators share the detune. Velocity sensitivity and feedback can be set for the modulator
// only; the carrier has them fixed at 1 and 0. The modulator's id is not handed back, so a caller
// that wants to change it later must find it in the patch.
int addFmPair (PatchSketch& sketch, int target, float carrierCoarse, float carrierFine, const OperatorEnvelope& carrierEnv,
               float modCoarse, float modFine, float modLevel, const OperatorEnvelope& modEnv, int detune, float modVelSens,
               float modFeedback)
{
    const int modulator = addDxOperator (sketch, 0, modCoarse, modFine, modLevel, modEnv, detune, modVelSens, modFeedback);
    const int carrier = addDxOperator (sketch, 1, carrierCoarse, carrierFine, 99.0f, carrierEnv, detune, 1.0f, 0.0f);
    sketch.setChoice (carrier, "com", "/2");
    sketch.connect (modulator, "audioOut", carrier, "fmIn");
    sketch.connect (carrier, "audioOut", target, "audioIn");
    return carrier;
}

// Low, high and resonance are drawn first in both modes, then two values for LFO or three for
// Auto, then the mix. Switching the mode for a seed therefore shifts the draws of the blocks that
// follow.
int addWahBlock (PatchSketch& sketch, int column, Dice& dice, bool lfo)
{
    const int id = sketch.add ("fx.wah", column);
    sketch.setChoice (id, "mode", lfo ? "LFO" : "Auto");
    // Low lies between 320 and 520 and high between 1600 and 2800, so the sweep's ends cannot
    // cross.
    setSketchParam (sketch, id, "low", dice.nextFloat() * 200.0f + 320.0f);
    setSketchParam (sketch, id, "high", dice.nextFloat() * 1200.0f + 1600.0f);
    setSketchParam (sketch, id, "resonance", dice.nextFloat() * 4.5f + 3.5f);
    if (lfo)
    {
        static const char* const divisions[] = { "1/1", "1/2", "1/2", "1/4." };
        sketch.setChoice (id, "division", divisions[dice.nextInt (4)]);
        setSketchParam (sketch, id, "depth", dice.nextFloat() * 35.0f + 60.0f);
    }
    else
    {
        setSketchParam (sketch, id, "sens", dice.nextFloat() * 35.0f + 45.0f);
        setSketchParam (sketch, id, "attack", dice.nextFloat() * 16.0f + 4.0f);
        setSketchParam (sketch, id, "release", dice.nextFloat() * 280.0f + 120.0f);
    }
    setSketchParam (sketch, id, "mix", dice.nextFloat() * 30.0f + 70.0f);
    return id;
}

// The two times are the caller's choice and take no draw; feedback, between 0.25 and 0.5, high
// pass and wet amount are drawn in that order.
int addDelayBlock (PatchSketch& sketch, int column, Dice& dice, const char* left, const char* right, float wetLo, float wetHi)
{
    const int id = sketch.add ("fx.delay", column);
    sketch.setChoice (id, "timeL", left);
    sketch.setChoice (id, "timeR", right);
    setSketchParam (sketch, id, "feedback", dice.nextFloat() * 0.25f + 0.25f);
    setSketchParam (sketch, id, "highPass", dice.nextFloat() * 500.0f + 300.0f);
    setSketchParam (sketch, id, "dryWet", dice.range (wetLo, wetHi));
    return id;
}

// Draws rate, depth and spread. The wet amount is passed in, so a recipe that wants it varied
// makes that draw itself before the call.
int addChorusBlock (PatchSketch& sketch, int column, Dice& dice, float dryWet)
{
    const int id = sketch.add ("fx.chorus", column);
    setSketchParam (sketch, id, "rate", dice.nextFloat() * 0.7f + 0.2f);
    setSketchParam (sketch, id, "depth", dice.nextFloat() * 30.0f + 30.0f);
    setSketchParam (sketch, id, "spread", dice.nextFloat() * 40.0f + 60.0f);
    setSketchParam (sketch, id, "dryWet", dryWet);
    return id;
}

// Draws time, pre-delay, damping and wet amount in this order. Equal limits for time or wet amount
// do not remove their call on the dice.
int addHallBlock (PatchSketch& sketch, int column, Dice& dice, float timeLo, float timeHi, float wetLo, float wetHi)
{
    const int id = sketch.add ("fx.smoothhall", column);
    setSketchParam (sketch, id, "time", dice.range (timeLo, timeHi));
    setSketchParam (sketch, id, "preDelay", dice.nextFloat() * 50.0f + 10.0f);
    setSketchParam (sketch, id, "highDamp", dice.nextFloat() * 6000.0f + 5000.0f);
    setSketchParam (sketch, id, "dryWet", dice.range (wetLo, wetHi));
    return id;
}

// Takes no dice: all variation is in the arguments, so adding a voice does not move the recipe's
// draws.
int addRandomAmpWarpVoice (PatchSketch& sketch, float shape, int transpose, int unison, float volume)
{
    const int id = sketch.add ("osc.warp", 1);
    setSketchParam (sketch, id, "shape", shape);
    setSketchParam (sketch, id, "transpose", (float) transpose);
    setSketchParam (sketch, id, "unison", (float) unison);
    setSketchParam (sketch, id, "volume", volume);
    sketch.setChoice (id, "morphType", "Random Amp");
    return id;
}

int addMultiLfoBlock (PatchSketch& sketch, Dice& dice, bool retrigger)
{
    const int id = sketch.add ("util.multilfo", 0);
    juce::String shape;
    if (retrigger)
    {
        static const char* const shapes[] = { "Triangle", "Saw Up", "Hold Decay", "Stairs Down" };
        // Half of the retriggered shapes are rolled. The second draw is made only for the other
        // half: 0.3 gives "Rolled" at once, 0.7 goes on to pick from the table.
        shape = dice.nextFloat() < 0.5f ? juce::String ("Rolled") : juce::String (shapes[dice.nextInt (4)]);
    }
    else
    {
        static const char* const shapes[] = { "Saw Up", "Saw Up", "Hold Decay", "Saw Down", "Exp Decay", "Triangle", "Rolled" };
        shape = shapes[dice.nextInt (7)];
    }
    // "Rolled" is only a marker here and not passed to setChoice; the module makes that shape
    // itself from a seed.
    if (shape != "Rolled")
        sketch.setChoice (id, "shape", shape);
    else if (auto* lfo = dynamic_cast<MultiLFOModule*> (sketch.findModule (id)))
        lfo->rollShape (dice.next32() | 1u);

    // Each mode has its own table, and the repeated entry is twice as likely as the others: 1/4
    // when retriggered, 1/2 for one shot.
    if (retrigger)
    {
        static const char* const divisions[] = { "1/8", "1/4", "1/4", "1/2" };
        sketch.setChoice (id, "division", divisions[dice.nextInt (4)]);
    }
    else
    {
        static const char* const divisions[] = { "1/8", "1/4", "1/2", "1/2", "1/1" };
        sketch.setChoice (id, "division", divisions[dice.nextInt (5)]);
    }
    sketch.setChoice (id, "mode", retrigger ? "Retrigger" : "One Shot");
    // The last draw, between 2 and 12, made in both modes.
    setSketchParam (sketch, id, "smooth", dice.nextFloat() * 10.0f + 2.0f);
    return id;
}
} // namespace brimvale::presets
