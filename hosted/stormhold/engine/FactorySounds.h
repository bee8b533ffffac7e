#pragma once

// Stormhold's 28 built-in sounds, the two setters that make a modulator page
// an LFO or a stepper, and the name lists of the sound generator's genres and
// sound types.
//
// Threads: any; the lists are built once, on first use.

#include "hosted/stormhold/engine/Patch.h"

#include <array>
#include <functional>
#include <vector>

namespace brvl_stormhold::stormhold
{
struct FactorySound
{
    const char* name;
    const char* category; // "Bass", "Lead", "Pad", "Pluck", "Keys", "Sequence", "Effect", "Stab", "Organ"
    std::function<void (Patch&)> build; // writes the sound into a default sound
};

const std::vector<FactorySound>& getFactorySounds();

constexpr int numGenres = 12;
constexpr int numSoundTypes = 36;

// Clamped into their lists.
const char* genreName (int genre) noexcept;
const char* soundTypeName (int type) noexcept;
// The heading before types 0, 7, 14, 22, 27 and 35; null for the others.
const char* soundTypeGroup (int type) noexcept;

// Page 0..3 (modulators 5 to 8). `rate` 0..1 lies on a musical scale from
// 0.05 Hz to 32.7 Hz; the curves are LFO curves 0..34.
void setLfo (Patch& sound, int page, float rate, int curveA, int curveB, float morph);
// The first 16 values become the steps, one per sixteenth note; the loop
// covers the given steps.
void setStepper (Patch& sound, int page, const std::vector<float>& steps, float morph);
// The rate knob value `setLfo` writes for a rate position.
float lfoRateKnob (float rate) noexcept;

namespace factory
{
// The data the tool in tools/stormholdsounds writes.
const std::vector<FactorySound>& builtInSounds();
const std::vector<const char*>& adjectives();
const std::vector<std::vector<const char*>>& nounLists(); // by type range: 0..6, 7..13, 14..21, 22..26, 27..33, 34
const std::vector<std::vector<int>>& genreTypes();         // by genre; empty: any type 0..34
const std::array<float, 12>& genreTempo();

// The writes the built-in sounds are made of.
inline void knob (Patch& p, int index, float value) { p.knobs[(size_t) index] = value; }
inline void route (Patch& p, int knobIndex, int slot, int source, float depth)
{
    p.mods[(size_t) knobIndex].slots[(size_t) slot] = { source, depth };
}
inline void macroName (Patch& p, int macro, const char* name) { p.macroNames[(size_t) macro] = name; }
} // namespace factory
} // namespace brvl_stormhold::stormhold
