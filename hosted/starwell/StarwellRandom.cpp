/*
 * Builds random patches by writing the parameter tree, and makes names for them. One path resets
 * the parameters to their defaults and then layers values drawn from one row of a recipe table;
 * the other rolls each parameter over its whole range and then narrows the ones listed after it.
 * Both write through one function that clamps to the parameter table's range and notifies the
 * host. Later writes replace earlier ones, so the order of the steps is part of the result. The
 * caller's generator is the only source of chance: the same generator state and kind give the same
 * patch, and an added or removed draw shifts the draws after it.
 */
#include "hosted/starwell/StarwellRandom.h"

#include "hosted/starwell/StarwellParameters.h"

namespace brvl_starwell::starwell
{
namespace
{
// Both ends are included. Equal ends give a fixed value, as { 0, 0 } does in many recipes.
struct Range
{
    int lo, hi;
};

// Bits that a recipe combines with |, each switching on extra steps in randomiseStarwellByKind.
// Some act in several places: flag_arp turns on the arpeggiator and also lowers the Env1Velocity
// range, and flag_fifths also forces three active oscillators.
enum : int
{
    flag_ring = 1 << 0,
    flag_fifths = 1 << 1,
    flag_dual = 1 << 2,
    flag_sweep = 1 << 3,
    flag_wobble = 1 << 4,
    flag_pwm = 1 << 5,
    flag_vibrato = 1 << 6,
    flag_arp = 1 << 7,
    flag_comb = 1 << 8,
    flag_autopan = 1 << 9,
    flag_gated = 1 << 10,
    flag_porta = 1 << 11,
    flag_repeat = 1 << 12,
    flag_swell = 1 << 13,
    flag_breath = 1 << 14,
    flag_fm = 1 << 15,
    flag_single = 1 << 16,
    flag_stack = 1 << 17,
};

// The rows below are filled by position, so a field that is moved or inserted here needs the same
// change in each row; neighbouring fields of the same type would otherwise swap without a compile
// error.
struct StarwellRecipe
{
    const char* name;
    const char* shortName;
    // octave applies to all three oscillators and osc3OctaveOffset is added for the third alone.
    // sawPercent is a chance from 0 to 100, rolled separately for each oscillator.
    int octave, osc3OctaveOffset, sawPercent;
    Range fine, pulseWidth, soften, cutoff, resonance;
    int slope;
    // Compared with a float drawn from 0 up to but not including 1, so 0.0 never passes and 1.0
    // always does. syncChance works the same way.
    float dualFilterChance;
    // filterEnv2 is an offset added to 64 before it is written, so 63 is the largest value that
    // still lands within 127. The other ranges here are written as drawn.
    Range drive, env1Attack, env1Decay, env1Sustain, env1Release, env2Attack, env2Decay, env2Sustain, env2Release,
        filterEnv2, reverbSend, delaySend, chorusSend, distortion;
    int unison;
    float syncChance;
    int flags;
};

// The row index is the kind number. It is also used as a literal in programVolume and in the kind
// tests of randomiseStarwellByKind (3, 4, 6, 7, 15, 17, 20, 29, 30 and the split above 6), so a
// row inserted in the middle shifts the meaning of those tests. Append new rows, or renumber the
// tests together with the table.
const StarwellRecipe recipes[starwellRecipeCount] = {
    { "Bass", "Bass", 1, 0, 70, { 1, 4 }, { 50, 80 }, { 100, 127 }, { 58, 76 }, { 15, 55 }, 2, 0.0f, { 10, 45 }, { 0, 0 }, { 55, 80 }, { 95, 120 }, { 20, 40 }, { 0, 0 }, { 40, 65 }, { 45, 80 }, { 25, 45 }, { 20, 40 }, { 0, 12 }, { 0, 0 }, { 0, 0 }, { 5, 30 }, 2, 0.0f, 0 },
    { "Sub Bass", "Sub", 0, 1, 20, { 0, 2 }, { 45, 55 }, { 60, 95 }, { 48, 62 }, { 5, 25 }, 2, 0.0f, { 0, 20 }, { 0, 4 }, { 60, 90 }, { 105, 127 }, { 20, 45 }, { 0, 0 }, { 50, 75 }, { 70, 100 }, { 30, 50 }, { 10, 25 }, { 0, 8 }, { 0, 0 }, { 0, 0 }, { 0, 18 }, 0, 0.0f, 0 },
    { "Acid Bass", "Acid", 1, 0, 85, { 0, 2 }, { 50, 70 }, { 110, 127 }, { 52, 72 }, { 75, 110 }, 2, 0.0f, { 25, 60 }, { 0, 0 }, { 40, 65 }, { 20, 60 }, { 18, 35 }, { 0, 0 }, { 30, 55 }, { 0, 25 }, { 20, 40 }, { 40, 62 }, { 5, 20 }, { 10, 35 }, { 0, 0 }, { 10, 35 }, 0, 0.0f, flag_porta },
    { "303", "303", 1, 0, 60, { 0, 0 }, { 48, 52 }, { 118, 127 }, { 40, 62 }, { 88, 118 }, 2, 0.0f, { 20, 55 }, { 0, 0 }, { 55, 80 }, { 105, 127 }, { 14, 26 }, { 0, 0 }, { 28, 50 }, { 0, 10 }, { 16, 30 }, { 48, 63 }, { 0, 15 }, { 5, 30 }, { 0, 0 }, { 15, 45 }, 0, 0.0f, flag_arp | flag_porta | flag_single },
    { "Wobble Bass", "Wobble", 1, 0, 75, { 2, 6 }, { 40, 75 }, { 105, 127 }, { 55, 78 }, { 55, 95 }, 2, 0.0f, { 15, 50 }, { 0, 6 }, { 60, 90 }, { 100, 127 }, { 20, 40 }, { 0, 0 }, { 50, 75 }, { 70, 100 }, { 25, 45 }, { 15, 30 }, { 0, 15 }, { 0, 20 }, { 0, 0 }, { 10, 40 }, 2, 0.0f, flag_wobble },
    { "Lead", "Lead", 2, 1, 60, { 1, 4 }, { 50, 80 }, { 105, 127 }, { 78, 100 }, { 25, 70 }, 2, 0.05f, { 5, 30 }, { 0, 12 }, { 55, 85 }, { 105, 127 }, { 30, 55 }, { 0, 25 }, { 45, 80 }, { 50, 90 }, { 30, 55 }, { 12, 32 }, { 15, 40 }, { 15, 45 }, { 0, 35 }, { 0, 20 }, 3, 0.1f, flag_vibrato },
    { "Sync Lead", "Sync", 2, 0, 55, { 0, 3 }, { 45, 80 }, { 110, 127 }, { 80, 104 }, { 20, 55 }, 1, 0.0f, { 5, 35 }, { 0, 10 }, { 50, 80 }, { 100, 127 }, { 28, 50 }, { 0, 20 }, { 45, 75 }, { 45, 85 }, { 28, 50 }, { 18, 42 }, { 12, 35 }, { 15, 45 }, { 0, 30 }, { 0, 25 }, 2, 1.0f, flag_vibrato },
    { "Flute", "Flute", 3, 0, 5, { 0, 2 }, { 46, 54 }, { 58, 82 }, { 62, 80 }, { 0, 15 }, 0, 0.0f, { 0, 0 }, { 28, 48 }, { 60, 85 }, { 108, 127 }, { 30, 52 }, { 25, 45 }, { 60, 85 }, { 95, 120 }, { 30, 50 }, { 6, 16 }, { 30, 65 }, { 5, 25 }, { 15, 50 }, { 0, 0 }, 0, 0.0f, flag_vibrato | flag_breath | flag_single },
    { "Sine Flute", "Sine", 3, 0, 0, { 0, 0 }, { 48, 52 }, { 80, 110 }, { 58, 72 }, { 0, 10 }, 2, 0.0f, { 0, 0 }, { 20, 45 }, { 50, 80 }, { 110, 127 }, { 70, 100 }, { 20, 40 }, { 40, 70 }, { 100, 127 }, { 40, 70 }, { 0, 0 }, { 40, 70 }, { 0, 20 }, { 0, 15 }, { 0, 0 }, 0, 0.0f, flag_breath | flag_stack },
    { "FM Classic", "FM", 2, 0, 10, { 0, 1 }, { 45, 55 }, { 115, 127 }, { 90, 120 }, { 0, 20 }, 0, 0.0f, { 0, 0 }, { 0, 10 }, { 70, 100 }, { 30, 80 }, { 45, 75 }, { 0, 0 }, { 45, 75 }, { 0, 30 }, { 40, 65 }, { 8, 20 }, { 30, 65 }, { 10, 40 }, { 10, 45 }, { 0, 0 }, 0, 0.0f, flag_fifths | flag_fm },
    { "Brass", "Brass", 2, 0, 85, { 1, 4 }, { 50, 75 }, { 110, 127 }, { 68, 88 }, { 10, 35 }, 1, 0.0f, { 0, 0 }, { 25, 45 }, { 55, 80 }, { 100, 122 }, { 35, 60 }, { 20, 40 }, { 55, 80 }, { 70, 100 }, { 40, 60 }, { 15, 35 }, { 15, 40 }, { 0, 20 }, { 35, 75 }, { 0, 0 }, 2, 0.0f, 0 },
    { "Strings", "Strings", 2, 1, 90, { 4, 9 }, { 45, 70 }, { 95, 120 }, { 70, 90 }, { 5, 28 }, 1, 0.05f, { 0, 0 }, { 35, 60 }, { 60, 90 }, { 105, 127 }, { 55, 85 }, { 30, 55 }, { 60, 90 }, { 90, 120 }, { 55, 80 }, { 8, 22 }, { 35, 70 }, { 0, 20 }, { 50, 95 }, { 0, 0 }, 4, 0.0f, flag_pwm },
    { "Organ", "Organ", 2, 2, 10, { 0, 2 }, { 45, 55 }, { 115, 127 }, { 76, 100 }, { 0, 20 }, 0, 0.0f, { 0, 15 }, { 0, 4 }, { 90, 120 }, { 120, 127 }, { 8, 22 }, { 0, 8 }, { 80, 110 }, { 110, 127 }, { 10, 25 }, { 4, 14 }, { 10, 35 }, { 0, 15 }, { 20, 60 }, { 0, 12 }, 0, 0.0f, 0 },
    { "Clav", "Clav", 2, 0, 25, { 0, 2 }, { 20, 40 }, { 115, 127 }, { 74, 96 }, { 35, 75 }, 2, 0.0f, { 10, 35 }, { 0, 0 }, { 42, 62 }, { 10, 45 }, { 18, 34 }, { 0, 0 }, { 32, 52 }, { 0, 25 }, { 20, 36 }, { 30, 52 }, { 10, 30 }, { 10, 35 }, { 0, 30 }, { 5, 25 }, 0, 0.0f, 0 },
    { "Electric Piano", "EP", 2, 1, 20, { 0, 2 }, { 35, 55 }, { 105, 125 }, { 72, 94 }, { 5, 25 }, 1, 0.0f, { 0, 12 }, { 0, 0 }, { 70, 95 }, { 25, 60 }, { 35, 60 }, { 0, 0 }, { 55, 80 }, { 15, 45 }, { 35, 55 }, { 16, 34 }, { 20, 50 }, { 0, 20 }, { 25, 65 }, { 0, 10 }, 0, 0.0f, 0 },
    { "Pad", "Pad", 2, 1, 50, { 4, 9 }, { 50, 80 }, { 85, 115 }, { 72, 92 }, { 5, 30 }, 1, 0.22f, { 0, 0 }, { 60, 92 }, { 70, 100 }, { 110, 127 }, { 75, 105 }, { 50, 85 }, { 70, 100 }, { 80, 115 }, { 70, 100 }, { 8, 22 }, { 45, 85 }, { 0, 25 }, { 55, 100 }, { 0, 0 }, 0, 0.0f, flag_pwm },
    { "Glass Pad", "Glass", 3, 0, 15, { 2, 6 }, { 18, 38 }, { 118, 127 }, { 92, 118 }, { 8, 30 }, 0, 0.12f, { 0, 0 }, { 45, 80 }, { 75, 105 }, { 95, 125 }, { 70, 105 }, { 40, 75 }, { 70, 100 }, { 75, 110 }, { 65, 95 }, { 6, 18 }, { 50, 90 }, { 15, 45 }, { 45, 90 }, { 0, 0 }, 2, 0.0f, flag_ring | flag_pwm },
    { "Warm Pad", "Warm", 2, 1, 45, { 5, 10 }, { 50, 75 }, { 68, 92 }, { 58, 74 }, { 5, 25 }, 2, 0.18f, { 0, 0 }, { 65, 95 }, { 75, 105 }, { 112, 127 }, { 80, 110 }, { 55, 85 }, { 75, 105 }, { 85, 118 }, { 75, 105 }, { 6, 18 }, { 45, 85 }, { 0, 20 }, { 55, 100 }, { 0, 0 }, 3, 0.0f, flag_pwm },
    { "Drone", "Drone", 1, 1, 60, { 6, 12 }, { 45, 80 }, { 95, 125 }, { 64, 88 }, { 25, 70 }, 2, 0.2f, { 0, 20 }, { 70, 105 }, { 80, 110 }, { 127, 127 }, { 85, 115 }, { 60, 95 }, { 80, 110 }, { 100, 127 }, { 80, 110 }, { 8, 20 }, { 40, 80 }, { 0, 25 }, { 40, 85 }, { 0, 15 }, 2, 0.0f, flag_fifths | flag_wobble },
    { "Choir", "Choir", 2, 1, 40, { 3, 8 }, { 40, 60 }, { 90, 115 }, { 74, 94 }, { 10, 35 }, 1, 1.0f, { 0, 0 }, { 45, 75 }, { 70, 100 }, { 108, 127 }, { 60, 95 }, { 40, 70 }, { 70, 100 }, { 85, 115 }, { 60, 90 }, { 6, 18 }, { 45, 85 }, { 0, 20 }, { 45, 90 }, { 0, 0 }, 3, 0.0f, flag_dual | flag_pwm },
    { "Pluck", "Pluck", 2, 0, 65, { 1, 4 }, { 50, 80 }, { 100, 127 }, { 82, 106 }, { 25, 65 }, 2, 0.0f, { 0, 10 }, { 0, 0 }, { 38, 58 }, { 0, 0 }, { 25, 45 }, { 0, 0 }, { 35, 60 }, { 0, 25 }, { 25, 45 }, { 30, 55 }, { 25, 55 }, { 10, 30 }, { 0, 35 }, { 0, 0 }, 0, 0.0f, flag_gated },
    { "Bell", "Bell", 3, 0, 15, { 0, 0 }, { 20, 45 }, { 100, 127 }, { 96, 120 }, { 0, 25 }, 0, 0.0f, { 0, 0 }, { 0, 0 }, { 85, 110 }, { 0, 18 }, { 75, 105 }, { 0, 0 }, { 75, 100 }, { 0, 20 }, { 70, 100 }, { 10, 25 }, { 40, 75 }, { 10, 35 }, { 0, 30 }, { 0, 0 }, 0, 0.0f, flag_ring | flag_fifths },
    { "Metallic", "Metal", 2, 1, 20, { 0, 3 }, { 15, 40 }, { 110, 127 }, { 88, 115 }, { 25, 60 }, 1, 0.1f, { 5, 30 }, { 0, 2 }, { 70, 100 }, { 0, 30 }, { 60, 95 }, { 0, 0 }, { 60, 90 }, { 0, 30 }, { 55, 85 }, { 15, 35 }, { 35, 75 }, { 15, 45 }, { 0, 35 }, { 5, 30 }, 0, 0.0f, flag_ring | flag_fifths | flag_comb },
    { "Stab", "Stab", 2, 0, 75, { 2, 6 }, { 45, 75 }, { 110, 127 }, { 76, 98 }, { 30, 70 }, 2, 0.1f, { 5, 30 }, { 0, 0 }, { 35, 55 }, { 0, 20 }, { 20, 38 }, { 0, 0 }, { 28, 48 }, { 0, 18 }, { 20, 38 }, { 32, 58 }, { 20, 50 }, { 10, 35 }, { 10, 45 }, { 0, 25 }, 3, 0.0f, 0 },
    { "Blip", "Blip", 3, 0, 40, { 0, 3 }, { 25, 60 }, { 115, 127 }, { 88, 115 }, { 35, 80 }, 2, 0.0f, { 0, 20 }, { 0, 0 }, { 22, 40 }, { 0, 0 }, { 14, 28 }, { 0, 0 }, { 20, 38 }, { 0, 10 }, { 14, 28 }, { 35, 60 }, { 15, 45 }, { 20, 55 }, { 0, 30 }, { 0, 20 }, 0, 0.0f, 0 },
    { "Arp", "Arp", 2, 1, 55, { 1, 4 }, { 45, 80 }, { 100, 127 }, { 76, 98 }, { 25, 65 }, 2, 0.05f, { 0, 15 }, { 0, 8 }, { 35, 55 }, { 30, 70 }, { 22, 40 }, { 0, 0 }, { 40, 65 }, { 45, 80 }, { 25, 45 }, { 22, 45 }, { 18, 45 }, { 25, 60 }, { 0, 35 }, { 0, 15 }, 0, 0.1f, flag_arp },
    { "Reso Sweep", "Sweep", 2, 1, 70, { 2, 6 }, { 45, 80 }, { 105, 127 }, { 40, 60 }, { 85, 120 }, 2, 0.0f, { 10, 40 }, { 10, 40 }, { 70, 100 }, { 100, 127 }, { 50, 80 }, { 60, 100 }, { 85, 115 }, { 60, 100 }, { 70, 100 }, { 45, 63 }, { 30, 70 }, { 15, 45 }, { 20, 60 }, { 5, 30 }, 2, 0.0f, flag_sweep | flag_wobble },
    { "Riser", "Riser", 1, 2, 60, { 3, 9 }, { 40, 80 }, { 90, 120 }, { 36, 56 }, { 60, 105 }, 2, 0.1f, { 5, 35 }, { 95, 120 }, { 90, 120 }, { 127, 127 }, { 40, 70 }, { 100, 124 }, { 95, 120 }, { 120, 127 }, { 50, 80 }, { 50, 63 }, { 45, 90 }, { 20, 55 }, { 30, 75 }, { 0, 25 }, 3, 0.0f, flag_sweep | flag_swell },
    { "Formant", "Vox", 2, 1, 65, { 2, 6 }, { 45, 75 }, { 95, 125 }, { 70, 95 }, { 30, 75 }, 1, 1.0f, { 0, 20 }, { 20, 55 }, { 60, 90 }, { 90, 125 }, { 45, 80 }, { 20, 50 }, { 60, 90 }, { 70, 110 }, { 45, 75 }, { 15, 38 }, { 30, 70 }, { 10, 40 }, { 25, 70 }, { 0, 15 }, 2, 0.0f, flag_dual | flag_wobble },
    { "Noise FX", "FX", 2, 2, 50, { 0, 0 }, { 30, 90 }, { 40, 110 }, { 62, 112 }, { 45, 100 }, 2, 0.25f, { 0, 40 }, { 0, 70 }, { 45, 95 }, { 40, 110 }, { 45, 95 }, { 0, 60 }, { 40, 90 }, { 30, 100 }, { 40, 90 }, { 20, 50 }, { 30, 80 }, { 20, 70 }, { 0, 45 }, { 10, 55 }, 0, 0.55f, flag_fifths | flag_wobble | flag_comb | flag_autopan },
    { "Atmosphere", "Atmos", 2, 2, 35, { 4, 10 }, { 30, 70 }, { 70, 110 }, { 66, 96 }, { 20, 60 }, 1, 0.3f, { 0, 15 }, { 70, 110 }, { 85, 115 }, { 90, 127 }, { 90, 120 }, { 60, 100 }, { 80, 115 }, { 70, 115 }, { 85, 115 }, { 12, 34 }, { 60, 105 }, { 30, 75 }, { 40, 95 }, { 0, 20 }, 2, 0.0f, flag_wobble | flag_pwm | flag_autopan | flag_repeat },
};

// The lengths of the three word lists are repeated as literals in the nextInt calls of the name
// functions. A longer list needs its literal raised too, or the added words are never picked.
const char* const kindNameWords[20] = { "Tidal",   "Lagoon",  "Drift",  "Reef",     "Saline",  "Current", "Fathom",
                                        "Azure",   "Kelp",    "Undertow", "Cove",   "Shoal",   "Brine",   "Glacier",
                                        "Marina",  "Trench",  "Estuary", "Harbour", "Spindrift", "Nautilus" };
const char* const superRandomNouns[12] = { "Tide",   "Signal",   "Specimen", "Anomaly", "Artefact", "Bloom",
                                           "Static", "Creature", "Weather",  "Machine", "Reef",     "Transmission" };
const char* const superRandomAdjectives[12] = { "Feral",    "Unstable", "Rogue",    "Broken",     "Mutant", "Accidental",
                                                "Untamed",  "Haywire",  "Improbable", "Stray",    "Volatile", "Wayward" };

// Output level for each recipe index, with 118 for the rows not listed. The short, low-sustain
// rows 20, 23 and 24 (Pluck, Stab, Blip) get 127, while the sustained Sub Bass at index 1 gets 96.
// It expects an index that is already resolved to a row.
int programVolume (int kind)
{
    switch (kind)
    {
        case 0: return 108;
        case 1: return 96;
        case 3: return 110;
        case 7: return 124;
        case 8: return 122;
        case 9: return 116;
        case 10: return 122;
        case 11: return 125;
        case 12: return 102;
        case 14: return 112;
        case 18: return 100;
        case 19: return 122;
        case 20: return 127;
        case 22: return 98;
        case 23: return 127;
        case 24: return 127;
        case 28: return 122;
        default: return 118;
    }
}

// Linear search by exact, case-sensitive id. A misspelt id stops a debug build at the assertion;
// in a release build it just gives -1, so check new ids in a debug run.
int numberOf (const char* id)
{
    for (const auto& row : starwellParamTable)
        if (std::strcmp (row.id, id) == 0)
            return row.number;
    jassertfalse;
    return -1;
}

// Sets parameters by id with values drawn from one generator.
struct Writer
{
    // Both members are borrowed from the caller. Draws advance the caller's own generator, so a
    // following call continues the sequence and does not repeat it.
    juce::AudioProcessorValueTreeState& apvts;
    juce::Random& rng;

    void set (const char* id, int value) { setStarwellParamByNumber (apvts, numberOf (id), value); }
    void setNumber (int number, int value) { setStarwellParamByNumber (apvts, number, value); }
    // The + 1 makes hi reachable: { 58, 76 } calls nextInt (19), which gives 0 to 18 and so 58 to
    // 76. The lower bound of 1 keeps the argument valid for a reversed range, which then yields
    // lo. A fixed range still uses up one draw.
    int in (Range r) { return r.lo + rng.nextInt (std::max (r.hi - r.lo + 1, 1)); }
    // Gives 0 to n - 1, so an expression such as 20 + w.next (40) covers 20 to 59. n must be above
    // zero.
    int next (int n) { return rng.nextInt (n); }
};
} // namespace

// The list position of a recipe equals its kind number, so a chosen index can be passed straight
// to randomiseStarwellByKind.
juce::StringArray starwellRandomKinds()
{
    juce::StringArray kinds;
    for (const auto& r : recipes)
        kinds.add (r.name);
    // This entry's index is starwellRecipeCount, which randomiseStarwellByKind treats as a request
    // to pick a row itself. The entry after it would be treated the same way there, so the caller
    // has to route that one to randomiseStarwellEverything.
    kinds.add ("Anything");
    kinds.add ("Super Random");
    return kinds;
}

// Takes a value in the parameter's own units, clamps it to the table row and converts it to the 0
// to 1 scale that setValueNotifyingHost expects. A number without a table row, or a row without a
// parameter in the tree, is ignored silently. The host is notified on each call, so a parameter
// written twice during one randomise is reported twice.
void setStarwellParamByNumber (juce::AudioProcessorValueTreeState& apvts, int number, int value)
{
    const int index = starwellParamIndex (number);
    if (index < 0)
        return;
    const auto& row = starwellParamTable[index];
    auto* parameter = apvts.getParameter (row.id);
    if (parameter == nullptr)
        return;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) juce::jlimit (row.min, row.max, value)));
}

// Gives the recipe path a known start: whatever a recipe doesn't write stays at its default and
// nothing leaks in from the previous patch.
void resetStarwellParameters (juce::AudioProcessorValueTreeState& apvts)
{
    for (const auto& row : starwellParamTable)
        setStarwellParamByNumber (apvts, row.number, row.defaultValue);
}

juce::String makeStarwellKindName (int kind, juce::Random& rng)
{
    // An index outside the table, including the two extra list entries, takes the short name of
    // row 0. The name describes the kind passed in, not a row that randomiseStarwellByKind picked
    // by itself.
    const auto* shortName = recipes[kind >= 0 && kind < starwellRecipeCount ? kind : 0].shortName;
    return juce::String (kindNameWords[rng.nextInt (20)]) + " " + shortName;
}

juce::String makeStarwellSuperRandomName (juce::Random& rng)
{
    // The noun is drawn before the adjective although it is printed second; swapping the two lines
    // would change the names that a given seed produces.
    const auto* noun = superRandomNouns[rng.nextInt (12)];
    const auto* adjective = superRandomAdjectives[rng.nextInt (12)];
    return juce::String (adjective) + " " + noun;
}

// No reset is needed first, because the loop writes each row of the parameter table. The writes
// after it replace some of those rolls with narrower ranges or fixed values, so they have to stay
// below the loop.
void randomiseStarwellEverything (juce::AudioProcessorValueTreeState& apvts, juce::Random& rng)
{
    Writer w { apvts, rng };
    // Both ends of the row's range can come up: a row from 0 to 3 calls next (4). The lower bound
    // of 1 keeps nextInt valid.
    for (const auto& row : starwellParamTable)
        w.setNumber (row.number, row.min + w.next (std::max (row.max - row.min + 1, 1)));
    // Gives 70 to 127, so the first oscillator keeps a substantial mix level whatever the loop
    // rolled for it.
    w.set ("Osc1MixLevel", 70 + w.next (58));
    w.set ("Env1Attack", w.next (90));
    w.set ("Env1Sustain", 40 + w.next (88));
    w.set ("Env1Release", 10 + w.next (90));
    w.set ("Env1SustainTime", 127);
    w.set ("Env1SustainRate", 58 + w.next (13));
    w.set ("FilterCutoffFreq", 45 + w.next (83));
    w.set ("FilterResonance", w.next (110));
    w.set ("FilterOSCsBypass", w.next (40));
    // The two feedback amounts are held below the top of the scale, at 0 to 84 for the delay and 0
    // to 79 for the chorus.
    w.set ("DelayFeedback", w.next (85));
    w.set ("ChorusFeedback", w.next (80));
    w.set ("CombFilterBoost", w.next (75));
    w.set ("EffectsBypass", 0);
    w.set ("EffectsDryLevel", 80 + w.next (48));
    w.set ("PartProgramVolume", 90 + w.next (25));
    w.set ("MasterVolumeLevel", 63);
    w.set ("Pan", 64);
    for (int k = 0; k < 3; ++k)
    {
        const int type = w.next (3);
        // Each oscillator owns a block of 40 parameter numbers, so these are 1, 41 and 81. The
        // roll of 0, 1 or 2 is mapped to 0, 1 or 4, which leaves out types 2 and 3.
        w.setNumber (1 + 40 * k, type == 2 ? 4 : type);
        w.setNumber (40 + 40 * k, 14);
    }
}

// Works from general to special: reset, oscillators, filter, envelopes, modulation, then effects,
// with flag and kind branches overriding broader values written before them. Check which earlier
// writes a block replaces before moving it.
void randomiseStarwellByKind (juce::AudioProcessorValueTreeState& apvts, int kind, juce::Random& rng)
{
    Writer w { apvts, rng };
    // A negative kind becomes row 0, and one past the table is swapped for a random row. The code
    // below relies on kind being a valid index from here on.
    kind = std::max (kind, 0);
    if (kind >= starwellRecipeCount)
        kind = w.next (starwellRecipeCount);
    resetStarwellParameters (apvts);
    const auto& r = recipes[kind];
    const auto has = [&r] (int flag) { return (r.flags & flag) != 0; };

    // flag_single wins over the two flags that force three oscillators; without any of them the
    // count is 2 or 3. The random draw happens only in that last case.
    const int active = has (flag_single) ? 1 : (has (flag_fifths) || has (flag_stack)) ? 3 : 2 + w.next (2);
    for (int k = 0; k < 3; ++k)
    {
        const int b = 40 * k;
        // next (100) gives 0 to 99, so a sawPercent of 70 writes 1 for the rolls 0 to 69, which is
        // 70 times in 100.
        w.setNumber (b + 1, w.next (100) < r.sawPercent ? 1 : 0);
        // The limit keeps a sum such as 2 + 2 for Noise FX within the octave range of 0 to 4.
        w.setNumber (b + 2, juce::jlimit (0, 4, r.octave + (k == 2 ? r.osc3OctaveOffset : 0)));
        w.setNumber (b + 3, 12);
        // Drawn for all three oscillators, though only the active second and third use it. They
        // move to opposite sides of the centre 64 by separate amounts: with { 4, 9 } they could
        // land on 73 and 60.
        const int x = w.in (r.fine);
        if (k < active)
        {
            w.setNumber (b + 4, k == 1 ? 64 + x : k == 2 ? 64 - x : 64);
            w.setNumber (b + 5, 85 + w.next (31));
        }
        else
        {
            w.setNumber (b + 4, 64);
            w.setNumber (b + 5, 0);
        }
        w.setNumber (b + 17, w.in (r.pulseWidth));
        w.setNumber (b + 38, w.in (r.soften));
        w.setNumber (b + 32, 0);
    }
    // Counted from the base of 12 used in the FM branch, the second oscillator goes 5 to 9
    // semitones up and the third exactly 12 up.
    if (has (flag_fifths))
    {
        w.set ("Osc2Semitone", 17 + w.next (5));
        w.set ("Osc3Semitone", 24);
    }
    // Writes falling mix levels for the upper two oscillators, 30 to 49 and then 10 to 24, over
    // the ones set in the loop.
    if (has (flag_stack))
    {
        w.set ("Osc2Semitone", 24);
        w.set ("Osc3Semitone", 24);
        w.set ("Osc2MixLevel", 30 + w.next (20));
        w.set ("Osc3MixLevel", 10 + w.next (15));
    }
    if (has (flag_ring))
        w.set ("RingMod1x3MixLevel", 50 + w.next (55));
    // Has to follow the flag_fifths block: FM Classic sets both flags, using flag_fifths to get
    // three active oscillators, and its semitones are then replaced here. Oscillators 1 and 2 get
    // a mix level of 0 and serve as modulators, while the third is heard at 100 to 127.
    if (has (flag_fm))
    {
        // Intervals in semitones above the base of 12, so a step of 7 writes 19. The octave is
        // listed twice and therefore comes up in 2 of 6 draws.
        static constexpr int steps[6] = { 0, 7, 12, 12, 19, 24 };
        w.set ("FM1x3", 1);
        if (rng.nextBool())
            w.set ("FM2x3", 1);
        w.set ("Osc1Semitone", 12 + steps[w.next (6)]);
        w.set ("Osc2Semitone", 12 + steps[w.next (6)]);
        w.set ("Osc3Semitone", 12);
        w.set ("Osc1MixLevel", 0);
        w.set ("Osc2MixLevel", 0);
        w.set ("Osc3MixLevel", 100 + w.next (28));
        w.set ("Osc1MixEnv2", 89 + w.next (30));
    }
    if (has (flag_breath))
        w.set ("NoiseMixLevel", 8 + w.next (22));
    if (r.syncChance > rng.nextFloat())
    {
        w.set ("Osc2Sync", 45 + w.next (61));
        w.set ("Osc2SyncSkew", w.next (81));
        w.set ("Osc2SyncFormantWidth", 30 + w.next (71));
        if (kind == 6)
            w.set ("Osc2SyncEnv2", 84 + w.next (35));
    }
    // Recipes with flag_breath have already received their noise level, so they are skipped here.
    // The rest get 0 apart from the three kinds that use noise; Pluck, for one, gets 0 to 24.
    if (! has (flag_breath))
        w.set ("NoiseMixLevel", kind == 29 ? 70 + w.next (50) : kind == 30 ? w.next (35) : kind == 20 ? w.next (25) : 0);
    w.set ("NoiseSoften", 60 + w.next (68));

    // The flag is tested first, so no float is drawn for recipes that carry it. Types 7 to 11 go
    // with a width setting; the plain branch leaves that width at its default.
    if (has (flag_dual) || r.dualFilterChance > rng.nextFloat())
    {
        w.set ("FilterType", 7 + w.next (5));
        w.set ("SpecialFilterWidth", 15 + w.next (60));
    }
    else
        w.set ("FilterType", kind == 29 ? 1 + w.next (6) : 0);
    w.set ("FilterSlope", r.slope);
    w.set ("FilterCutoffFreq", w.in (r.cutoff));
    w.set ("FilterResonance", w.in (r.resonance));
    w.set ("FilterQNormalise", has (flag_sweep) ? 90 + w.next (38) : 50 + w.next (61));
    w.set ("FilterOverdrive", w.in (r.drive));
    w.set ("FilterTracking", 74 + w.next (21));

    // The order attack, decay, sustain, release has to match the consecutive parameter numbers
    // from 201 and from 214, since the loops below map them by position.
    const Range env1[4] = { r.env1Attack, r.env1Decay, r.env1Sustain, r.env1Release };
    const Range env2[4] = { r.env2Attack, r.env2Decay, r.env2Sustain, r.env2Release };
    for (int i = 0; i < 4; ++i)
        w.setNumber (201 + i, w.in (env1[i]));
    for (int i = 0; i < 4; ++i)
        w.setNumber (214 + i, w.in (env2[i]));
    // General values for the third envelope. The flag_sweep block replaces three of them and the
    // flag_stack block all four, so both must come later.
    w.set ("Env3Attack", 20 + w.next (71));
    w.set ("Env3Decay", 40 + w.next (61));
    w.set ("Env3Sustain", 40 + w.next (71));
    w.set ("Env3Release", 40 + w.next (51));

    // 64 stands for no modulation: the { 0, 0 } of Sine Flute writes 64, and the { 40, 62 } of
    // Acid Bass writes 104 to 126.
    w.set ("FilterFreqEnv2", 64 + w.in (r.filterEnv2));
    w.set ("Env1Velocity", (has (flag_arp) || has (flag_swell)) ? 20 + w.next (40) : 40 + w.next (56));
    if (has (flag_swell))
    {
        w.set ("Env1SustainRate", 89 + w.next (30));
        w.set ("Env2SustainRate", 94 + w.next (34));
    }
    if (has (flag_repeat) && rng.nextBool())
        w.set ("Env3ADRepeat", 2 + w.next (6));

    // Gives both LFOs neutral random settings first. The pulse width and vibrato blocks then take
    // over LFO1 and the wobble block LFO2.
    for (const char* lfo : { "LFO1", "LFO2" })
    {
        const juce::String prefix (lfo);
        // The joined string is a temporary that lives until the end of the statement, which is
        // long enough for the lookup inside set. Don't keep the pointer beyond the call.
        w.set ((prefix + "Type").toRawUTF8(), w.next (4));
        w.set ((prefix + "Range").toRawUTF8(), 1);
        w.set ((prefix + "Speed").toRawUTF8(), 20 + w.next (60));
        w.set ((prefix + "Delay").toRawUTF8(), w.next (45));
        w.set ((prefix + "SoftenAmount").toRawUTF8(), w.next (80));
    }
    // The two widths are pushed to opposite sides of 64, to 76 to 103 and to 25 to 52, so they
    // move against each other. No current recipe pairs this flag with flag_vibrato, which shares
    // LFO1 and its type.
    if (has (flag_pwm))
    {
        w.set ("LFO1Type", 2);
        w.set ("LFO1Speed", 12 + w.next (28));
        w.set ("Osc1WidthLFO1", 76 + w.next (28));
        w.set ("Osc2WidthLFO1", 52 - w.next (28));
    }
    if (has (flag_vibrato))
    {
        w.set ("LFO1Type", 2);
        if (kind == 7)
        {
            w.set ("LFO1Delay", 55 + w.next (30));
            w.set ("LFO1FadeMode", 1);
            w.set ("LFO1Speed", 40 + w.next (20));
        }
        w.set ("Osc1PitchLFO1", 66 + w.next (6));
        w.set ("Osc2PitchLFO1", 66 + w.next (6));
    }
    if (has (flag_wobble))
    {
        w.set ("LFO2Type", kind == 4 ? 1 + w.next (2) : 2);
        if (kind == 4)
        {
            w.set ("LFO2Speed", 35 + w.next (35));
            w.set ("LFO2Sync", 4 + w.next (7));
        }
        else
            w.set ("LFO2Speed", 8 + w.next (34));
        w.set ("FilterFreqLFO2", 82 + w.next (35));
    }
    // Long attack and decay times on Env3 carry the slow filter movement, so this replaces the
    // general Env3 values from above.
    if (has (flag_sweep))
    {
        w.set ("FilterFreqEnv3", 99 + w.next (28));
        w.set ("Env3Attack", 70 + w.next (40));
        w.set ("Env3Decay", 80 + w.next (40));
        w.set ("Env3Sustain", 90 + w.next (38));
        w.set ("FilterResEnv3", 64 + w.next (25));
    }
    if (has (flag_stack))
    {
        w.set ("Env3Attack", w.next (4));
        w.set ("Env3Decay", w.next (11));
        w.set ("Env3Sustain", 122 + w.next (6));
        w.set ("Env3Release", 75 + w.next (31));
        // Drawn once outside the loop so that all three oscillators get the same pitch depth, 68
        // to 72, and stay in tune with each other while the envelope moves.
        const int d = w.next (5);
        for (const char* id : { "Osc1PitchEnv3", "Osc2PitchEnv3", "Osc3PitchEnv3" })
            w.set (id, 68 + d);
    }

    w.set ("UnisonVoices", r.unison);
    // Detune is held at 0 when the recipe has no unison voices; otherwise it is 18 to 67.
    w.set ("UnisonDetune", r.unison > 0 ? 18 + w.next (50) : 0);
    w.set ("PortamentoTime", has (flag_porta) ? 8 + w.next (30) : 0);
    w.set ("GlideType", kind > 6 ? 1 : 0);

    w.set ("ArpEnabled", has (flag_arp) ? 1 : 0);
    if (has (flag_arp))
    {
        // The 303 row gets a tighter pattern than the other arpeggiated kind: sync 4 to 6 instead
        // of 4 to 10, shorter gates, and an octave range of at most 1 instead of 2.
        if (kind == 3)
        {
            w.set ("ArpSync", 4 + w.next (3));
            w.set ("ArpGateTime", 30 + w.next (35));
            w.set ("ArpOctaveRange", w.next (2));
        }
        else
        {
            w.set ("ArpSync", 4 + w.next (7));
            w.set ("ArpGateTime", 40 + w.next (61));
            w.set ("ArpOctaveRange", w.next (3));
        }
        w.set ("ArpFillInNoteOrdering", w.next (6));
    }

    w.set ("EffectsDryLevel", 127);
    w.set ("EffectsBypass", 0);
    w.set ("FxOrder", w.next (19));
    w.set ("EffectsConfigMorphAmount", w.next (128));
    w.set ("ReverbSendLevel", w.in (r.reverbSend));
    w.set ("ReverbDecay", has (flag_gated) ? 20 + w.next (45) : 45 + w.next (70));
    w.set ("ReverbHFDamp", 35 + w.next (61));
    w.set ("ReverbEarlyRefLevel", 1 + w.next (5));
    // Types 0 to 3 come up only for flag_gated recipes, and there in about half the cases;
    // everything else gets 4 to 15.
    w.set ("ReverbType", (has (flag_gated) && rng.nextBool()) ? w.next (4) : 4 + w.next (12));
    w.set ("DelaySendLevel", w.in (r.delaySend));
    w.set ("DelayFeedback", 25 + w.next (46));
    w.set ("DelayHFDamp", 40 + w.next (56));
    w.set ("DelayWidth", 50 + w.next (78));
    // About 7 patches in 10 get a sync value of 4 to 11 and the rest get 0. DelayTime is drawn in
    // both cases.
    w.set ("DelaySync", 0.7f > rng.nextFloat() ? 4 + w.next (8) : 0);
    w.set ("DelayTime", 20 + w.next (71));
    w.set ("DelayRatio", w.next (11));
    w.set ("ChorusSendLevel", w.in (r.chorusSend));
    w.set ("ChorusType", (kind == 15 || kind == 17) ? 0 : w.next (3));
    w.set ("ChorusSpeed", 8 + w.next (38));
    w.set ("ChorusModDepth", 35 + w.next (61));
    w.set ("ChorusFeedback", w.next (56));
    w.set ("ChorusStereoWidth", 70 + w.next (58));
    w.set ("ChorusDelay", 20 + w.next (71));
    w.set ("DistortionLevel", w.in (r.distortion));
    w.set ("DistortionOutputLevel", 100);
    w.set ("DistortionGainCompensation", 80);
    // Recipes in octaves 0 and 1 get 69 to 82, higher ones 58 to 74, so the low sounds lean
    // towards more bass.
    w.set ("EQBass", r.octave <= 1 ? 69 + w.next (14) : 58 + w.next (17));
    w.set ("EQTreble", 56 + w.next (24));

    if (has (flag_comb))
    {
        w.set ("CombFilterBoost", 20 + w.next (61));
        w.set ("CombFilterFrequency", 10 + w.next (101));
        w.set ("CombFilterSpeed", 10 + w.next (71));
        w.set ("CombFilterDepth", 20 + w.next (81));
        w.set ("CombFilterSpread", 30 + w.next (81));
    }
    if (has (flag_autopan))
    {
        w.set ("PanType", w.next (4));
        w.set ("PanningSpeed", 20 + w.next (71));
        w.set ("PanningDepth", 30 + w.next (81));
    }
    w.set ("Pan", 64);
    // Uses the resolved kind, so a row picked at random also gets its own level.
    w.set ("PartProgramVolume", programVolume (kind));
    w.set ("MasterVolumeLevel", 68);
}
} // namespace brvl_starwell::starwell
