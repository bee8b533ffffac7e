/*
 * Turns a row of a table of sound characters into a full set of patch parameter writes, or fills
 * the parameters almost freely at random. Each table row holds value ranges plus a word of feature
 * bits, and generatePatchOfKind reads it from top to bottom: defaults first, then general
 * settings, then bit-driven sections that may overwrite earlier values. Values pass through
 * Writer, which pairs the caller's random generator with the parameter store. Because the draws
 * form one running sequence, adding, removing or moving one changes what a given seed produces
 * from that point on. The two name makers draw from the generator passed to them and touch no
 * parameters.
 */
#include "hosted/wavelorn/model/PatchGenerator.h"

#include "hosted/wavelorn/model/HostParameters.h"
#include "hosted/wavelorn/model/PatchParameterLookups.h"
#include "hosted/wavelorn/model/PatchParameterTable.h"

namespace brvl_wavelorn::wavelorn
{
namespace
{
// Both ends are inclusive. A span of { 0, 0 } gives 0, and some sections read hi == 0 as "leave
// this part at its defaults".
struct Span
{
    int lo, hi;
};

// Rows are filled by position, so the field order here must match the order of the values in the
// table below.
struct PatchKind
{
    const char* name;
    // The semitone offset is added to 64 when written, so -12 becomes 52. The threshold is the
    // percentage of draws that keep WaveSelect at 0: with 75, only draws of 75 to 99 go on to pick
    // a wave.
    int semitone, waveThreshold;
    Span detune, pulseWidth, shape, cutoff, resonance;
    // A filterMode of -1 asks the generator to draw the mode instead of using a fixed one.
    int filterMode, routing;
    Span filterEnvAmount;
    // The four spans are attack, decay, sustain and release, in the order of the stage names used
    // when the ids are built.
    Span amp[4], filterEnv[4];
    Span sub, noise, ring, osc3, chorus, delaySend, reverbSend, distortion, phaser;
    // Written straight to UnisonMode. At 0 the unison detune and pan spread keep their defaults.
    int unison;
    // Bit numbers have no names; their meaning is the section of generatePatchOfKind that tests
    // them. "Bass", for example, sets bits 1, 14, 15 and 23.
    std::uint32_t flags;

    bool has (int bit) const noexcept { return (flags >> bit) & 1u; }
};

// name, semitone, wave threshold, detune, pulse width, shape, cutoff,
// resonance, filter mode, routing, filter env amount, amp ADSR, filter ADSR,
// sub, noise, ring, osc 3, chorus, delay send, reverb send, distortion,
// phaser, unison, flags
const PatchKind kinds[numPatchKinds] = {
    { "Bass", -12, 75, { 0, 6 }, { 40, 80 }, { 70, 127 }, { 40, 62 }, { 10, 45 }, 0, 0, { 25, 55 }, { { 0, 0 }, { 55, 85 }, { 70, 110 }, { 20, 45 } }, { { 0, 0 }, { 35, 60 }, { 0, 30 }, { 25, 45 } }, { 30, 70 }, { 0, 10 }, { 0, 0 }, { 0, 0 }, { 0, 15 }, { 0, 20 }, { 0, 20 }, { 0, 35 }, { 0, 0 }, 0, (1u << 1) | (1u << 14) | (1u << 15) | (1u << 23) },
    { "Sub Bass", -12, 30, { 0, 2 }, { 45, 55 }, { 0, 40 }, { 32, 52 }, { 5, 20 }, 0, 0, { 10, 35 }, { { 0, 4 }, { 60, 95 }, { 95, 127 }, { 25, 50 } }, { { 0, 0 }, { 40, 65 }, { 20, 50 }, { 25, 45 } }, { 70, 110 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 10 }, { 0, 12 }, { 0, 20 }, { 0, 20 }, { 0, 0 }, 0, (1u << 0) | (1u << 1) | (1u << 13) },
    { "Acid Bass", -12, 90, { 0, 3 }, { 45, 70 }, { 90, 127 }, { 30, 55 }, { 75, 110 }, 0, 0, { 45, 75 }, { { 0, 0 }, { 40, 70 }, { 10, 50 }, { 18, 35 } }, { { 0, 0 }, { 25, 50 }, { 0, 12 }, { 20, 38 } }, { 0, 30 }, { 0, 8 }, { 0, 0 }, { 0, 0 }, { 0, 8 }, { 0, 14 }, { 0, 6 }, { 20, 55 }, { 0, 0 }, 0, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 15) | (1u << 24) },
    { "Reese Bass", -12, 95, { 18, 45 }, { 40, 70 }, { 100, 127 }, { 35, 58 }, { 20, 55 }, 0, 0, { 20, 45 }, { { 0, 6 }, { 60, 95 }, { 90, 127 }, { 25, 50 } }, { { 0, 0 }, { 40, 70 }, { 40, 80 }, { 30, 50 } }, { 20, 60 }, { 0, 10 }, { 0, 0 }, { 0, 20 }, { 10, 45 }, { 0, 25 }, { 0, 25 }, { 10, 45 }, { 0, 25 }, 2, (1u << 1) | (1u << 15) },
    { "FM Bass", -12, 40, { 0, 4 }, { 45, 60 }, { 0, 50 }, { 45, 70 }, { 15, 50 }, 0, 0, { 25, 55 }, { { 0, 0 }, { 50, 80 }, { 60, 100 }, { 20, 40 } }, { { 0, 0 }, { 30, 55 }, { 0, 25 }, { 20, 40 } }, { 20, 60 }, { 0, 8 }, { 0, 0 }, { 0, 0 }, { 0, 15 }, { 0, 25 }, { 0, 25 }, { 0, 30 }, { 0, 0 }, 0, (1u << 1) | (1u << 9) | (1u << 14) },
    { "Wobble Bass", -12, 85, { 5, 20 }, { 40, 75 }, { 95, 127 }, { 35, 60 }, { 55, 95 }, 0, 0, { 35, 70 }, { { 0, 6 }, { 60, 95 }, { 95, 127 }, { 25, 45 } }, { { 0, 0 }, { 45, 70 }, { 60, 100 }, { 25, 45 } }, { 20, 60 }, { 0, 10 }, { 0, 0 }, { 0, 0 }, { 0, 20 }, { 0, 25 }, { 0, 25 }, { 15, 50 }, { 0, 0 }, 0, (1u << 1) | (1u << 3) | (1u << 15) },
    { "Lead", 0, 70, { 3, 12 }, { 45, 80 }, { 90, 127 }, { 70, 100 }, { 25, 65 }, 0, 0, { 20, 50 }, { { 0, 12 }, { 55, 90 }, { 95, 127 }, { 30, 55 } }, { { 0, 20 }, { 45, 75 }, { 50, 90 }, { 30, 55 } }, { 0, 25 }, { 0, 10 }, { 0, 0 }, { 0, 20 }, { 20, 60 }, { 20, 55 }, { 20, 55 }, { 0, 25 }, { 0, 20 }, 3, (1u << 0) | (1u << 1) | (1u << 5) },
    { "Sync Lead", 0, 60, { 0, 5 }, { 45, 80 }, { 85, 127 }, { 75, 105 }, { 20, 55 }, 0, 0, { 30, 65 }, { { 0, 10 }, { 50, 85 }, { 90, 127 }, { 28, 50 } }, { { 0, 15 }, { 40, 70 }, { 30, 70 }, { 28, 50 } }, { 0, 20 }, { 0, 8 }, { 0, 0 }, { 0, 0 }, { 10, 45 }, { 15, 50 }, { 15, 45 }, { 0, 30 }, { 0, 20 }, 0, (1u << 1) | (1u << 5) | (1u << 10) },
    { "Psy Lead", 0, 85, { 4, 16 }, { 40, 75 }, { 100, 127 }, { 60, 95 }, { 45, 85 }, 0, 0, { 35, 70 }, { { 0, 8 }, { 45, 75 }, { 60, 110 }, { 22, 42 } }, { { 0, 10 }, { 30, 60 }, { 20, 60 }, { 22, 42 } }, { 0, 25 }, { 0, 12 }, { 0, 20 }, { 0, 25 }, { 15, 50 }, { 25, 65 }, { 15, 45 }, { 15, 50 }, { 10, 40 }, 2, (1u << 0) | (1u << 1) | (1u << 2) | (1u << 15) },
    { "Hoover", -12, 90, { 20, 50 }, { 40, 70 }, { 100, 127 }, { 50, 80 }, { 40, 80 }, 0, 0, { 40, 75 }, { { 0, 10 }, { 55, 85 }, { 85, 120 }, { 30, 50 } }, { { 0, 10 }, { 40, 70 }, { 40, 80 }, { 30, 50 } }, { 10, 45 }, { 0, 10 }, { 0, 0 }, { 0, 20 }, { 20, 60 }, { 20, 55 }, { 20, 55 }, { 20, 60 }, { 0, 30 }, 4, (1u << 0) | (1u << 1) | (1u << 7) },
    { "Brass", 0, 80, { 3, 10 }, { 45, 70 }, { 85, 127 }, { 55, 85 }, { 15, 45 }, 0, 0, { 35, 65 }, { { 8, 25 }, { 50, 85 }, { 85, 120 }, { 30, 55 } }, { { 5, 20 }, { 40, 70 }, { 50, 90 }, { 30, 50 } }, { 0, 20 }, { 0, 10 }, { 0, 0 }, { 0, 20 }, { 15, 45 }, { 10, 40 }, { 25, 65 }, { 0, 25 }, { 0, 15 }, 2, 0u },
    { "Strings", 0, 85, { 5, 16 }, { 45, 75 }, { 90, 127 }, { 60, 90 }, { 10, 40 }, 0, 0, { 20, 45 }, { { 25, 55 }, { 60, 95 }, { 100, 127 }, { 45, 75 } }, { { 15, 40 }, { 50, 80 }, { 70, 110 }, { 40, 70 } }, { 0, 20 }, { 0, 12 }, { 0, 0 }, { 0, 25 }, { 30, 70 }, { 10, 40 }, { 35, 80 }, { 0, 15 }, { 0, 25 }, 4, (1u << 4) | (1u << 6) },
    { "Organ", 0, 25, { 0, 4 }, { 45, 60 }, { 0, 45 }, { 70, 105 }, { 5, 30 }, 0, 0, { 5, 25 }, { { 0, 6 }, { 70, 110 }, { 115, 127 }, { 10, 25 } }, { { 0, 0 }, { 50, 80 }, { 90, 127 }, { 15, 30 } }, { 50, 90 }, { 0, 8 }, { 0, 0 }, { 40, 90 }, { 25, 65 }, { 0, 25 }, { 15, 45 }, { 0, 25 }, { 0, 20 }, 0, (1u << 21) },
    { "Clav", 0, 75, { 0, 6 }, { 30, 55 }, { 95, 127 }, { 60, 90 }, { 35, 70 }, 0, 0, { 40, 70 }, { { 0, 0 }, { 35, 60 }, { 20, 55 }, { 15, 30 } }, { { 0, 0 }, { 22, 45 }, { 0, 15 }, { 15, 30 } }, { 0, 20 }, { 0, 10 }, { 0, 0 }, { 0, 0 }, { 10, 40 }, { 10, 40 }, { 10, 35 }, { 10, 40 }, { 10, 40 }, 0, (1u << 14) | (1u << 23) },
    { "Electric Piano", 0, 20, { 0, 4 }, { 45, 60 }, { 0, 40 }, { 60, 90 }, { 5, 30 }, 0, 0, { 20, 45 }, { { 0, 0 }, { 55, 85 }, { 35, 75 }, { 25, 45 } }, { { 0, 0 }, { 40, 65 }, { 10, 40 }, { 25, 45 } }, { 10, 40 }, { 0, 6 }, { 0, 0 }, { 0, 0 }, { 25, 60 }, { 10, 35 }, { 20, 55 }, { 0, 20 }, { 0, 15 }, 0, (1u << 9) | (1u << 14) },
    { "Pad", 0, 70, { 6, 20 }, { 40, 80 }, { 70, 127 }, { 55, 85 }, { 10, 40 }, 0, 0, { 20, 50 }, { { 45, 85 }, { 70, 110 }, { 100, 127 }, { 70, 105 } }, { { 30, 65 }, { 60, 95 }, { 80, 120 }, { 60, 95 } }, { 0, 25 }, { 0, 15 }, { 0, 0 }, { 0, 25 }, { 35, 80 }, { 15, 50 }, { 45, 95 }, { 0, 15 }, { 10, 40 }, 4, (1u << 4) | (1u << 5) | (1u << 6) },
    { "Warm Pad", 0, 80, { 4, 14 }, { 45, 70 }, { 60, 110 }, { 45, 72 }, { 8, 35 }, 0, 0, { 15, 40 }, { { 50, 90 }, { 70, 110 }, { 105, 127 }, { 75, 110 } }, { { 35, 70 }, { 60, 95 }, { 90, 127 }, { 65, 100 } }, { 20, 55 }, { 0, 12 }, { 0, 0 }, { 0, 20 }, { 40, 85 }, { 10, 40 }, { 50, 100 }, { 0, 12 }, { 10, 35 }, 3, (1u << 4) | (1u << 6) },
    { "Glass Pad", 12, 25, { 3, 12 }, { 45, 65 }, { 0, 45 }, { 75, 110 }, { 15, 45 }, 0, 0, { 15, 40 }, { { 40, 80 }, { 70, 110 }, { 95, 127 }, { 70, 105 } }, { { 25, 60 }, { 60, 95 }, { 80, 120 }, { 60, 95 } }, { 0, 15 }, { 0, 20 }, { 0, 25 }, { 0, 30 }, { 40, 85 }, { 20, 55 }, { 55, 105 }, { 0, 10 }, { 15, 50 }, 3, (1u << 5) | (1u << 6) | (1u << 8) },
    { "Choir", 0, 50, { 4, 14 }, { 45, 70 }, { 30, 90 }, { 55, 85 }, { 20, 50 }, 0, 0, { 15, 40 }, { { 40, 80 }, { 70, 110 }, { 105, 127 }, { 65, 100 } }, { { 30, 65 }, { 60, 95 }, { 90, 127 }, { 60, 95 } }, { 0, 15 }, { 0, 20 }, { 0, 0 }, { 0, 20 }, { 35, 75 }, { 10, 40 }, { 50, 100 }, { 0, 10 }, { 10, 35 }, 3, (1u << 6) | (1u << 16) },
    { "Drone", -12, 60, { 8, 30 }, { 40, 80 }, { 60, 127 }, { 35, 75 }, { 30, 75 }, -1, 0, { 20, 55 }, { { 60, 100 }, { 80, 120 }, { 110, 127 }, { 80, 120 } }, { { 40, 80 }, { 70, 110 }, { 90, 127 }, { 70, 110 } }, { 30, 80 }, { 0, 35 }, { 0, 35 }, { 0, 40 }, { 30, 80 }, { 20, 60 }, { 50, 110 }, { 0, 35 }, { 15, 55 }, 2, (1u << 6) | (1u << 20) | (1u << 22) },
    { "Pluck", 0, 65, { 2, 10 }, { 40, 70 }, { 70, 127 }, { 60, 95 }, { 20, 55 }, 0, 0, { 35, 70 }, { { 0, 0 }, { 35, 62 }, { 0, 30 }, { 20, 40 } }, { { 0, 0 }, { 22, 45 }, { 0, 10 }, { 18, 35 } }, { 0, 25 }, { 0, 20 }, { 0, 0 }, { 0, 20 }, { 15, 50 }, { 15, 50 }, { 25, 70 }, { 0, 20 }, { 0, 20 }, 2, (1u << 14) | (1u << 23) },
    { "Bell", 12, 15, { 0, 8 }, { 45, 60 }, { 0, 35 }, { 75, 110 }, { 10, 40 }, 0, 0, { 15, 40 }, { { 0, 0 }, { 60, 95 }, { 0, 25 }, { 45, 80 } }, { { 0, 0 }, { 40, 70 }, { 0, 20 }, { 35, 65 } }, { 0, 10 }, { 0, 10 }, { 20, 70 }, { 0, 30 }, { 10, 40 }, { 15, 50 }, { 40, 90 }, { 0, 10 }, { 0, 20 }, 0, (1u << 9) | (1u << 20) },
    { "Metallic", 0, 30, { 5, 25 }, { 40, 70 }, { 0, 60 }, { 65, 100 }, { 25, 65 }, -1, 2, { 25, 60 }, { { 0, 0 }, { 50, 85 }, { 10, 45 }, { 40, 75 } }, { { 0, 0 }, { 35, 65 }, { 0, 25 }, { 30, 60 } }, { 0, 15 }, { 0, 25 }, { 40, 95 }, { 0, 35 }, { 15, 50 }, { 20, 60 }, { 35, 85 }, { 0, 30 }, { 10, 45 }, 0, (1u << 11) | (1u << 17) | (1u << 20) },
    { "Stab", 0, 85, { 3, 12 }, { 40, 75 }, { 90, 127 }, { 55, 85 }, { 30, 65 }, 0, 0, { 40, 75 }, { { 0, 0 }, { 40, 65 }, { 0, 35 }, { 20, 40 } }, { { 0, 0 }, { 25, 48 }, { 0, 10 }, { 18, 35 } }, { 0, 25 }, { 0, 15 }, { 0, 0 }, { 0, 25 }, { 15, 50 }, { 20, 55 }, { 25, 65 }, { 10, 45 }, { 0, 25 }, 3, (1u << 14) | (1u << 15) },
    { "Blip", 12, 40, { 0, 8 }, { 35, 70 }, { 40, 110 }, { 70, 110 }, { 30, 70 }, -1, 0, { 45, 80 }, { { 0, 0 }, { 20, 42 }, { 0, 15 }, { 12, 28 } }, { { 0, 0 }, { 14, 32 }, { 0, 8 }, { 12, 25 } }, { 0, 15 }, { 0, 25 }, { 0, 30 }, { 0, 25 }, { 10, 40 }, { 25, 70 }, { 20, 60 }, { 0, 30 }, { 10, 45 }, 0, (1u << 2) | (1u << 14) },
    { "Arp", 0, 70, { 2, 12 }, { 40, 75 }, { 70, 127 }, { 60, 95 }, { 25, 60 }, 0, 0, { 35, 70 }, { { 0, 0 }, { 35, 60 }, { 0, 30 }, { 18, 35 } }, { { 0, 0 }, { 24, 48 }, { 0, 15 }, { 18, 35 } }, { 0, 25 }, { 0, 15 }, { 0, 0 }, { 0, 20 }, { 15, 50 }, { 25, 70 }, { 25, 70 }, { 0, 30 }, { 0, 25 }, 2, (1u << 2) | (1u << 14) },
    { "Reso Sweep", 0, 80, { 4, 16 }, { 40, 75 }, { 85, 127 }, { 25, 50 }, { 85, 120 }, 0, 0, { 70, 100 }, { { 10, 35 }, { 70, 110 }, { 100, 127 }, { 50, 85 } }, { { 45, 80 }, { 85, 120 }, { 90, 127 }, { 60, 95 } }, { 0, 25 }, { 0, 20 }, { 0, 0 }, { 0, 20 }, { 20, 60 }, { 20, 60 }, { 40, 95 }, { 10, 45 }, { 10, 45 }, 2, (1u << 1) | (1u << 22) },
    { "Riser", 0, 85, { 8, 30 }, { 40, 80 }, { 90, 127 }, { 20, 45 }, { 55, 95 }, 0, 0, { 85, 120 }, { { 60, 100 }, { 90, 127 }, { 115, 127 }, { 40, 75 } }, { { 80, 115 }, { 95, 127 }, { 110, 127 }, { 50, 85 } }, { 0, 25 }, { 20, 60 }, { 0, 25 }, { 0, 25 }, { 25, 70 }, { 25, 70 }, { 60, 110 }, { 10, 45 }, { 15, 55 }, 4, (1u << 19) | (1u << 22) },
    { "Formant", 0, 70, { 3, 14 }, { 40, 75 }, { 70, 127 }, { 55, 90 }, { 20, 55 }, 0, 0, { 20, 50 }, { { 15, 50 }, { 60, 95 }, { 90, 127 }, { 40, 75 } }, { { 10, 35 }, { 50, 80 }, { 60, 100 }, { 35, 70 } }, { 0, 20 }, { 0, 20 }, { 0, 0 }, { 0, 25 }, { 20, 60 }, { 20, 55 }, { 35, 85 }, { 0, 25 }, { 10, 40 }, 2, (1u << 3) | (1u << 16) },
    { "Noise FX", 0, 50, { 0, 20 }, { 40, 80 }, { 40, 110 }, { 30, 90 }, { 40, 90 }, -1, 0, { 50, 90 }, { { 20, 70 }, { 60, 110 }, { 60, 120 }, { 40, 90 } }, { { 15, 60 }, { 50, 95 }, { 40, 100 }, { 35, 80 } }, { 0, 10 }, { 95, 127 }, { 0, 30 }, { 0, 20 }, { 15, 55 }, { 25, 70 }, { 50, 110 }, { 0, 35 }, { 15, 55 }, 0, (1u << 3) | (1u << 12) },
    { "Atmosphere", 0, 45, { 6, 25 }, { 40, 80 }, { 30, 100 }, { 45, 90 }, { 25, 70 }, -1, 0, { 25, 60 }, { { 55, 100 }, { 80, 120 }, { 100, 127 }, { 80, 120 } }, { { 35, 75 }, { 70, 110 }, { 80, 127 }, { 65, 105 } }, { 0, 20 }, { 15, 50 }, { 0, 30 }, { 0, 30 }, { 35, 85 }, { 30, 80 }, { 70, 120 }, { 0, 25 }, { 20, 60 }, 3, (1u << 6) | (1u << 18) | (1u << 22) },
    { "Granular", 0, 55, { 3, 15 }, { 40, 75 }, { 40, 110 }, { 55, 95 }, { 20, 55 }, 0, 0, { 20, 50 }, { { 20, 60 }, { 70, 110 }, { 95, 127 }, { 60, 100 } }, { { 15, 45 }, { 55, 90 }, { 70, 110 }, { 50, 85 } }, { 0, 20 }, { 0, 30 }, { 0, 25 }, { 0, 25 }, { 20, 60 }, { 25, 65 }, { 45, 100 }, { 0, 25 }, { 10, 45 }, 2, (1u << 6) | (1u << 8) | (1u << 18) },
};

// makeKindPatchName draws an index below 20, so this list must keep 20 entries or that number must
// change with it.
const char* const characterWords[] = { "Tidal",  "Lagoon", "Drift", "Reef",    "Saline",  "Current", "Fathom",
                                       "Azure",  "Kelp",   "Undertow", "Cove", "Shoal",   "Brine",   "Glacier",
                                       "Abyssal", "Coral", "Marine", "Vapour",  "Brim",    "Deepwater" };
// Tied in the same way to the 10 in makeRandomPatchName.
const char* const wildWords[] = { "Unstable", "Feral",      "Broken Compass", "No Rules", "Wild Tide",
                                  "Rogue Wave", "Static Bloom", "Misfire",     "Accident", "Sea Fret" };

// Writes table values, and draws in the order the calls are made.
struct Writer
{
    // Writer holds references, so it must not outlive the store and generator given to it. Both
    // generators below keep it as a local.
    juce::AudioProcessorValueTreeState& parameters;
    juce::Random& random;
    bool skipGlobals;

    // Gives 0 to n - 1, so n must be at least 1.
    int r (int n) { return random.nextInt (n); }
    bool coin() { return random.nextBool(); }
    // The + 1 makes hi reachable: { 40, 80 } calls r (41) and yields 40 to 80. The max keeps the
    // argument positive if a span is ever reversed. One draw is used even for { 0, 0 }, so the
    // width of a span does not shift the later draws.
    int range (Span s) { return s.lo + r (std::max (1, s.hi - s.lo + 1)); }
    void set (const juce::String& id, int value)
    {
        // The value argument has been computed before this check runs, so skipping a global row
        // leaves the random sequence exactly as it would be with the write.
        if (skipGlobals)
            if (const int i = findPatchParameterIndex (id); i >= 0 && parameterScope (i) == ParameterScope::global)
                return;
        setPatchParameter (parameters, id, value);
    }
};
} // namespace

// Names follow table order, so a name's position is the index that generatePatchOfKind and
// makeKindPatchName expect.
juce::StringArray getPatchKindNames()
{
    juce::StringArray names;
    for (const auto& k : kinds)
        names.add (k.name);
    names.add ("Anything");
    names.add ("Super Random");
    return names;
}

// Later writes to the same id win, which is how the feature sections override the general ones.
// Moving a section above the line it overrides would undo its effect.
void generatePatchOfKind (juce::AudioProcessorValueTreeState& parameters, int kindIndex, juce::Random& random,
                          bool skipGlobals)
{
    // Also passes when no MessageManager exists, so code running without a message loop can call
    // this.
    jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::getInstance()->isThisTheMessageThread());
    Writer w { parameters, random, skipGlobals };
    // An index outside the table costs one extra draw to choose a kind. The same seed therefore
    // gives different values than asking for that kind directly. The chosen kind is not reported
    // back to the caller.
    if (kindIndex < 0 || kindIndex >= numPatchKinds)
        kindIndex = w.r (numPatchKinds);
    const auto& k = kinds[kindIndex];

    // Resetting first means that sections skipped below leave defaults rather than remains of the
    // previous patch. It uses no draws, and with skipGlobals the global rows are not reset either.
    for (const auto& row : getPatchParameterDefs())
        w.set (row.id, row.defaultValue);

    // Bit 7 wins over bit 8 if both are set. The result also selects which model-specific settings
    // are drawn in the loop.
    const int mode = k.has (7) ? 1 : k.has (8) ? 2 : 0;
    // Each oscillator makes its own draws, so the two share ranges but usually end up with
    // different values.
    for (const juce::String osc : { "Osc1", "Osc2" })
    {
        w.set (osc + "Mode", mode);
        w.set (osc + "Shape", w.range (k.shape));
        w.set (osc + "Pulsewidth", w.range (k.pulseWidth));
        // Takes one draw or two. With a threshold of 75, a first draw of 40 writes 0, while 80
        // leads to a second draw from 0 to 23.
        w.set (osc + "WaveSelect", w.r (100) >= k.waveThreshold ? w.r (24) : 0);
        w.set (osc + "Keyfollow", 96);
        if (mode == 1)
        {
            w.set (osc + "HypersawDensity", 60 + w.r (68));
            w.set (osc + "HypersawDetunespread", 45 + w.r (60));
        }
        else if (mode == 2)
        {
            w.set (osc + "WavetableWavetableselect", w.r (100));
            w.set (osc + "WavetableWavetableindex", w.r (128));
        }
    }
    // 64 stands for no transposition here, so a kind with semitone 12 writes 76.
    w.set ("Osc1Semitone", 64 + k.semitone);
    // Semitones of oscillator 2 above oscillator 1. Most kinds without bits 20 or 21 end at 0.
    int interval = 0;
    if (k.has (21))
        interval = 12;
    else
    {
        // Drawn before bit 20 is tested, since both branches use it: one looks at a single bit,
        // the other scales the whole number.
        const auto v = (juce::uint32) random.nextInt();
        if (k.has (20))
        {
            const auto x = (juce::uint32) random.nextInt();
            // Two independent coin flips give four intervals: 7 + 5 = 12, 7 + 14 = 21, 0 + 5 = 5
            // or 0 + 14 = 14.
            interval = ((v & 0x40000000u) != 0 ? 7 : 0) + ((x & 0x40000000u) != 0 ? 5 : 14);
        }
        else if ((int) (((juce::uint64) v * 100u) >> 32) < 15)
            interval = ((juce::uint32) random.nextInt() & 0x40000000u) != 0 ? 12 : 7;
    }
    // Provisional: the sections for bits 9 and 10 write this id again with intervals of their own.
    w.set ("Osc2Semitone", 64 + k.semitone + interval);
    w.set ("Osc2Detune", w.range (k.detune));
    // Yields 48 to 80, evenly spread around 64.
    w.set ("OscBalance", 48 + w.r (33));
    w.set ("SuboscillatorVolume", w.range (k.sub));
    w.set ("SuboscillatorShape", w.r (100) > 69 ? 1 : 0);
    w.set ("NoiseVolume", w.range (k.noise));
    w.set ("NoiseColor", 39 + w.r (50));
    w.set ("RingmodulatorVolume", w.range (k.ring));
    // Kinds whose span ends at 0 keep the default oscillator 3 settings and skip these three
    // draws. The pitch is either the kind's own offset or an octave above it.
    if (k.osc3.hi > 0)
    {
        w.set ("Osc3Mode", 1 + w.r (5));
        w.set ("Osc3Volume", w.range (k.osc3));
        w.set ("Osc3Semitone", k.semitone + (w.coin() ? 64 : 76));
    }
    // Replaces the volume drawn from the kind's span with 60 to 119.
    if (k.has (11))
        w.set ("RingmodulatorVolume", 60 + w.r (60));
    // Replaces the interval chosen above with an octave or a fifth. "Bell" sets bits 9 and 20, so
    // its four-way interval is drawn but this one is what remains.
    if (k.has (9))
    {
        w.set ("Osc2FmAmount", 45 + w.r (70));
        w.set ("OscFmMode", w.r (3));
        w.set ("FmFiltEnvAmt", 79 + w.r (40));
        w.set ("Osc2Semitone", 64 + k.semitone + (w.coin() ? 12 : 7));
    }
    // Puts oscillator 2 between 5 and 18 semitones above the kind's offset, so the synced pitch
    // never matches oscillator 1.
    if (k.has (10))
    {
        w.set ("Osc2Sync", 1);
        w.set ("Osc2Semitone", 64 + k.semitone + 5 + w.r (14));
        w.set ("Osc2HsawFiltEnvSyncFreq", 74 + w.r (40));
    }
    // Lowers the oscillators to 20 to 49 and lifts the noise to 100 to 127, replacing the noise
    // level drawn earlier from the span.
    if (k.has (12))
    {
        w.set ("OscMainvolume", 20 + w.r (30));
        w.set ("NoiseVolume", 100 + w.r (28));
    }
    if (k.has (15))
    {
        w.set ("SaturationCurve", 1 + w.r (6));
        w.set ("OscMainvolume", 75 + w.r (40));
    }
    w.set ("UnisonMode", k.unison);
    if (k.unison > 0)
    {
        w.set ("UnisonDetune", 20 + w.r (50));
        w.set ("UnisonPanSpread", 60 + w.r (68));
    }
    // For -1, about 40 percent of draws pick one of eight modes, with 0 among them; the rest use
    // 0. Both filters then receive the same mode.
    int filterMode = k.filterMode;
    if (filterMode < 0)
        filterMode = w.r (100) > 59 ? w.r (8) : 0;
    w.set ("Filter1Mode", filterMode);
    w.set ("Filter2Mode", filterMode);
    w.set ("FilterRouting", k.routing);
    w.set ("Cutoff", w.range (k.cutoff));
    w.set ("Filter1Resonance", w.range (k.resonance));
    w.set ("Filter1EnvAmt", w.range (k.filterEnvAmount));
    // With the link on, getInactiveReason treats Cutoff2 as having no effect, so only the link
    // offset is written, from 52 to 75.
    w.set ("Filter2CutoffLink", 1);
    w.set ("OffsetForFilterlink", 52 + w.r (24));
    w.set ("Flt1EnvamtVelocity", 64 + w.r (30));
    if (k.has (23))
        w.set ("Filter1Keyfollow", 84 + w.r (35));
    // Must follow the span-based writes, because it replaces resonance with 85 to 119 and envelope
    // amount with 80 to 124.
    if (k.has (22))
    {
        w.set ("Filter1Resonance", 85 + w.r (35));
        w.set ("Filter1EnvAmt", 80 + w.r (45));
    }
    // The names are joined to "AmpEnv" and "FilterEnv" to form the ids, and share the index i with
    // the kind's spans.
    const char* const stages[] = { "Attack", "Decay", "Sustain", "Release" };
    for (int i = 0; i < 4; ++i)
        w.set (juce::String ("AmpEnv") + stages[i], w.range (k.amp[i]));
    for (int i = 0; i < 4; ++i)
        w.set (juce::String ("FilterEnv") + stages[i], w.range (k.filterEnv[i]));
    w.set ("AmpVelocity", 74 + w.r (40));
    // Overrides the stages just written with long attacks and full sustain, so the level does not
    // drop once the rise has finished.
    if (k.has (19))
    {
        w.set ("AmpEnvAttack", 95 + w.r (25));
        w.set ("FilterEnvAttack", 100 + w.r (27));
        w.set ("AmpEnvSustain", 127);
        w.set ("FilterEnvSustain", 127);
    }
    // Half of these patches also set Lfo2Clock to 3 to 6. A clock above 0 makes the Lfo2Rate drawn
    // here inactive by the rule in getInactiveReason.
    if (k.has (3))
    {
        w.set ("Lfo2Rate", 25 + w.r (60));
        w.set ("Lfo2Shape", w.r (100) <= 69 ? w.r (2) : 4);
        w.set ("Cutoff1Lfo2Amount", 84 + w.r (44));
        if (w.coin())
            w.set ("Lfo2Clock", 3 + w.r (4));
    }
    if (k.has (4))
    {
        w.set ("Lfo1Rate", 20 + w.r (40));
        w.set ("Lfo1Shape", w.r (2));
        w.set ("PwLfo1Amount", 79 + w.r (40));
        w.set ("Lfo1Mode", 0);
    }
    if (k.has (5))
    {
        w.set ("Lfo3Rate", 55 + w.r (30));
        w.set ("Lfo3Destination", 1);
        w.set ("OscLfo3Amount", 8 + w.r (22));
        w.set ("Lfo3FadeInTime", 30 + w.r (50));
    }
    // Shares Lfo2Rate with the section for bit 3. No row sets both bits; one that did would keep
    // the slower rate from here.
    if (k.has (6))
    {
        w.set ("Lfo2Rate", 10 + w.r (35));
        w.set ("PanLfo2Amount", 76 + w.r (35));
    }
    // Written for every kind. The nonzero source also keeps the slot open to mutatePatch, which
    // leaves amounts alone in slots without a source.
    w.set ("Assign1Source", 3);
    w.set ("Assign1Destination", 24);
    w.set ("Assign1Amount", 84 + w.r (35));
    // The type is never 0, the value the inactive rules read as off, so ChorusMix alone decides
    // whether chorus is heard. DelayMode below follows the same pattern with DelaySend.
    w.set ("ChorusType", 1 + w.r (4));
    w.set ("ChorusMix", w.range (k.chorus));
    w.set ("ChorusRate", 30 + w.r (50));
    w.set ("ChorusDepth", 20 + w.r (60));
    w.set ("PhaserMix", w.range (k.phaser));
    w.set ("PhaserRate", 20 + w.r (50));
    // Shortens the tails: feedback is 10 to 34 instead of 30 to 84, and reverb time 15 to 44
    // instead of 40 to 109. The fixed reverb type takes no draw, so the dry path uses one draw
    // fewer.
    const bool dry = k.has (24);
    w.set ("DelayMode", 1 + w.r (5));
    w.set ("DelaySend", w.range (k.delaySend));
    w.set ("DelayFeedback", dry ? 10 + w.r (25) : 30 + w.r (55));
    w.set ("DelayClock", 3 + w.r (5));
    w.set ("DelayColor", dry ? 54 - w.r (20) : 44 + w.r (40));
    w.set ("ReverbMode", 1);
    w.set ("ReverbSend", w.range (k.reverbSend));
    w.set ("ReverbType", dry ? 0 : w.r (4));
    w.set ("ReverbTime", dry ? 15 + w.r (30) : 40 + w.r (70));
    w.set ("ReverbDamping", dry ? 60 + w.r (50) : 20 + w.r (70));
    if (k.distortion.hi > 0)
    {
        w.set ("DistortionCurve", 1 + w.r (8));
        w.set ("DistortionIntensity", w.range (k.distortion));
        w.set ("PatchDistortionMix", 70 + w.r (58));
    }
    // Both branches use the one filter bank, so bit 16 takes precedence over bit 17.
    if (k.has (16))
    {
        w.set ("FilterBankType", 3);
        w.set ("FilterBankFrequency", w.r (128));
        w.set ("FilterBankMix", 70 + w.r (58));
    }
    else if (k.has (17))
    {
        w.set ("FilterBankType", 4);
        w.set ("FilterBankFrequency", 30 + w.r (70));
        w.set ("FilterBankResonance", 50 + w.r (60));
        w.set ("FilterBankMix", 60 + w.r (60));
    }
    // A nonzero Atomizer is what makes the Granulator settings count: getEffectSectionOffReason
    // reports them as off when it is 0. About 30 percent also shift the pitch by 12 either side of
    // 64.
    if (k.has (18))
    {
        w.set ("Atomizer", 45 + w.r (60));
        w.set ("GranulatorGrains", 40 + w.r (80));
        w.set ("GranulatorSize", 30 + w.r (70));
        w.set ("GranulatorSpray", 20 + w.r (80));
        w.set ("GranulatorStereo", 50 + w.r (78));
        if (w.r (100) < 30)
            w.set ("GranulatorPitch", w.coin() ? 76 : 52);
    }
    if (w.r (100) < 35)
    {
        w.set ("CharacterType", w.r (9));
        w.set ("BassIntensity", 20 + w.r (60));
    }
    // The first matching bit wins. "Sub Bass" has bit 13 and gets 110, "Bass" has bit 15 and gets
    // 96, and a kind with none of the three gets 104.
    w.set ("PatchVolume", k.has (12) ? 120 : k.has (13) ? 110 : k.has (15) ? 96 : 104);
    w.set ("PunchIntensity", k.has (14) ? 45 + w.r (60) : 0);
    // The && stops before the draw when bit 1 is clear. With it set, about 70 percent of patches
    // get a mode from 1 to 4.
    w.set ("KeyMode", k.has (1) && w.r (100) < 70 ? 1 + w.r (4) : 0);
    w.set ("PortamentoTime", k.has (0) ? 25 + w.r (35) : 0);
    if (k.has (2))
    {
        w.set ("ArpMode", 1 + w.r (6));
        w.set ("ArpClock", 4 + w.r (3));
        w.set ("ArpOctaveRange", w.r (3));
        w.set ("ArpNoteLength", 40 + w.r (60));
        // Gives 1 in about 60 percent of cases and otherwise 2 to 63. Pattern 0 is left out
        // because it is the User pattern.
        w.set ("ArpPatternSelct", w.r (100) > 59 ? 2 + w.r (62) : 1);
        w.set ("ArpSwing", w.r (100) <= 39 ? 20 + w.r (60) : 0);
    }
}

// Draws every row over its full range, then writes selected ids again with narrower limits. The
// second pass has to come last, since it is what bounds levels, attack, delay feedback and reverb
// send.
void randomizeAllParameters (juce::AudioProcessorValueTreeState& parameters, juce::Random& random, bool skipGlobals)
{
    jassert (juce::MessageManager::getInstanceWithoutCreating() == nullptr
             || juce::MessageManager::getInstance()->isThisTheMessageThread());
    Writer w { parameters, random, skipGlobals };
    // Takes one draw per row whatever its width. The max covers a row whose maximum lies below its
    // minimum.
    for (const auto& row : getPatchParameterDefs())
        w.set (row.id, row.minValue + w.r (std::max (1, row.maxValue - row.minValue + 1)));
    w.set ("PatchVolume", 70 + w.r (30));
    w.set ("OscMainvolume", 50 + w.r (50));
    w.set ("AmpEnvAttack", w.r (60));
    w.set ("AmpEnvSustain", 60 + w.r (68));
    w.set ("AmpEnvRelease", 20 + w.r (60));
    w.set ("Cutoff", 60 + w.r (68));
    w.set ("DistortionIntensity", w.r (50));
    w.set ("Atomizer", w.r (60));
    w.set ("DelayFeedback", w.r (80));
    w.set ("ReverbSend", w.r (80));
    w.set ("KeyMode", w.r (100) > 69 ? 1 + w.r (4) : 0);
    // These rows were already given random values in the first loop; restoring them here, rather
    // than skipping them there, keeps one draw per row. Steps are recognised by display name, soft
    // knobs by id.
    for (const auto& row : getPatchParameterDefs())
        if (juce::String (row.name).startsWith ("Step ") || juce::String (row.id).startsWith ("SoftKnob"))
            w.set (row.id, row.defaultValue);
}

juce::String makeKindPatchName (int kind, juce::Random& random)
{
    // Drawn into a local before the word, which pins the order of the two draws. The number runs
    // from 10 to 98.
    const int number = 10 + random.nextInt (89);
    const juce::String word = characterWords[random.nextInt (20)];
    // Indices outside the table, including those of the last two menu names, give the neutral
    // word, as in "Tidal Patch 42".
    const juce::String kindName = kind >= 0 && kind < numPatchKinds ? kinds[kind].name : "Patch";
    return word + " " + kindName + " " + juce::String (number);
}

juce::String makeRandomPatchName (juce::Random& random)
{
    // Runs from 100 to 998, and is drawn before the word for the same reason as in
    // makeKindPatchName.
    const int number = 100 + random.nextInt (899);
    return juce::String (wildWords[random.nextInt (10)]) + " " + juce::String (number);
}

} // namespace brvl_wavelorn::wavelorn
