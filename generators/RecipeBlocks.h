#pragma once

// The kit the seeded recipes are written from: a serial chain that ends in an
// Audio Out, chord notes in front of the voices, two-operator FM pairs, a few
// effect blocks and the two blocks of the morph growls. Blocks that draw take
// the recipe's dice and make a fixed list of draws whether or not their module
// could be added, so one seed rebuilds the same patch.
//
// Threads: message thread only.

#include "generators/PatchSketch.h"

#include <array>
#include <vector>

namespace brimvale::presets
{
// The serial audio path of a recipe; tail < 0 when nothing leads it yet.
struct RecipeChain
{
    PatchSketch* sketch = nullptr;
    int tail = -1;

    // Adds the Audio Out in the column at that level, fed by the tail.
    void output (int column, float level) const;
};

// Cables the tail into the new module, which becomes the tail whether or not
// it could be added: a module that is missing leaves the chain cut there.
void appendToChain (PatchSketch& sketch, int& tail, int id);
void appendToChain (RecipeChain& chain, int id);

// The semitone lists the recipes offer their chord modules.
namespace chords
{
extern const std::vector<int> minor7, minor9, minor11, minor6add9, major7, major9, dominant9, sus11, lowMinor, lowMajor,
    spread;
}

// A Graphic Midi Add in column 0 with the first seven offsets (0 past the list).
int addChordNotes (PatchSketch& sketch, const std::vector<int>& notes);
// Feeds every DX operator and warp oscillator of the whole patch from the chord.
void connectChordToVoices (PatchSketch& sketch, int chord);

// r1..r4 then l1..l4 of a DX operator envelope.
using OperatorEnvelope = std::array<float, 8>;

int addDxOperator (PatchSketch& sketch, int column, float coarse, float fine, float level, const OperatorEnvelope& env,
                   int detune, float velSens, float feedback);
// Modulator (column 0) into carrier (column 1, level 99, output /2) into target; the carrier's id.
int addFmPair (PatchSketch& sketch, int target, float carrierCoarse, float carrierFine, const OperatorEnvelope& carrierEnv,
               float modCoarse, float modFine, float modLevel, const OperatorEnvelope& modEnv, int detune, float modVelSens,
               float modFeedback);

int addWahBlock (PatchSketch& sketch, int column, Dice& dice, bool lfo);
int addDelayBlock (PatchSketch& sketch, int column, Dice& dice, const char* left, const char* right, float wetLo, float wetHi);
int addChorusBlock (PatchSketch& sketch, int column, Dice& dice, float dryWet);
int addHallBlock (PatchSketch& sketch, int column, Dice& dice, float timeLo, float timeHi, float wetLo, float wetHi);

int addRandomAmpWarpVoice (PatchSketch& sketch, float shape, int transpose, int unison, float volume);
// The rolled-shape seed is drawn only when the module exists.
int addMultiLfoBlock (PatchSketch& sketch, Dice& dice, bool retrigger);

// The type id of a module in the patch, empty when there is none.
juce::String typeOfModule (const BrimvaleZuzaderAudioProcessor& processor, int moduleId);
} // namespace brimvale::presets
