#pragma once

// The plain record the audio thread reads Gullwind's parameters from: at the
// start of every block one pass over the bindings copies each parameter's
// current value in, as the nearest integer (halves away from zero, 0 for a
// value that is not finite) or as a switch (on above 0.5).
//
// Threads: the bindings are made once, before the processor is published;
// afterwards only the audio thread refreshes and reads the record.

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

namespace brvl_gullwind::gwnd
{
struct LfoRecord
{
    int wave = 0, freq = 0, div = 0, fade = 0, delay = 0, ofs = 0;
    bool sync = false, key = false;
};

struct LayerRecord
{
    int hiWave = 0, loWave = 0, velSw = 0, hiLvl = 0, loLvl = 0, octave = 0, transpose = 0, tune = 0, delay = 0,
        velLo = 0, velHi = 0, pSlope = 0;
    bool hiRev = false, hiOfs = false, loRev = false, loOfs = false;
    int pegInt = 0, l1Pitch = 0, l2Pitch = 0;
    int fType = 0, fA = 0, fRes = 0, fB = 0, fTrim = 0, fKt = 0, fEgA = 0, fEgB = 0, fVelA = 0, fL1A = 0, fL2A = 0;
    int fegStart = 0, fegAttack = 0, fegBreak = 0, fegSustain = 0, fegRelease = 0;
    int fegAttackT = 0, fegDecayT = 0, fegSlopeT = 0, fegReleaseT = 0;
    int aegStart = 0, aegAttack = 0, aegBreak = 0, aegSustain = 0;
    int aegAttackT = 0, aegDecayT = 0, aegSlopeT = 0, aegReleaseT = 0;
    int aLvl = 0, aPan = 0, aVel = 0, aL1 = 0, aL2 = 0;
    LfoRecord lfo[2];
};

struct EffectSlotRecord
{
    int type = 0;
    int p[5] = {};
    int mix = 0, send = 0, ret = 0;
    bool on = false;
};

struct ParameterRecord
{
    int mode = 0, voiceMode = 0, porta = 0, bend = 0, volume = 0;
    bool legato = false, hold = false;
    int pegStart = 0, pegAttack = 0, pegRelease = 0, pegAttackT = 0, pegDecayT = 0, pegReleaseT = 0;
    int rtCutoff = 0, rtReso = 0, rtEgInt = 0, rtRelease = 0;
    LayerRecord layers[2];
    bool arpOn = false, arpLatch = false;
    int arpPat = 0, arpRes = 0, arpOct = 0, arpGate = 0, arpVel = 0, arpSwing = 0, arpTempo = 0;
    EffectSlotRecord slots[5]; // ifx1..ifx3, mfx1, mfx2
    int eqLo = 0, eqMid = 0, eqMidHz = 0, eqHi = 0;
};

struct ParameterBinding
{
    const std::atomic<float>* source = nullptr;
    int* intDestination = nullptr;
    bool* boolDestination = nullptr;
};

// The bindings of every bound field, in the record's order, with the fixed
// values of the slot blocks set (inserts: send and ret 0; sends: mix 100).
// An id missing from the tree is a construction error (asserted, skipped).
std::vector<ParameterBinding> bindParameters (juce::AudioProcessorValueTreeState& tree, ParameterRecord& record);

// One pass; no allocation, no lookups.
void refreshRecord (const std::vector<ParameterBinding>& bindings) noexcept;

// The nearest integer, halves away from zero; 0 for a value that is not finite.
int recordInt (float value) noexcept;
} // namespace brvl_gullwind::gwnd
