/*
 * Turns plain numbers into list names and into the modulator settings of a patch. The name lookups
 * clamp their index into the list, while the group lookup gives null for a type that starts no
 * group. `setLfo` and `setStepper` write one modulator page in place, and `setLfo` takes its rate
 * knob from `lfoRateKnob`. Neither reports an error: a page outside 0..3 lands on the nearest one.
 */
#include "hosted/stormhold/engine/FactorySounds.h"

#include <algorithm>
#include <cmath>

namespace brvl_stormhold::stormhold
{
const std::vector<FactorySound>& getFactorySounds() { return factory::builtInSounds(); }

const char* genreName (int genre) noexcept
{
    static const char* const names[numGenres] = { "Any Genre", "Dubstep",  "Drum & Bass",        "House",
                                                  "Techno",    "Trance",   "Electro",            "Hip Hop / Downbeat",
                                                  "Ambient",   "Industrial", "Synthwave",        "Dub Techno" };
    return names[std::clamp (genre, 0, numGenres - 1)];
}

const char* soundTypeName (int type) noexcept
{
    static const char* const names[numSoundTypes] = {
        "Sub Bass",     "Analog Bass",   "Digital Bass",  "Growl Bass", "Wobble Bass",   "Reese Bass",
        "Acid Line",    "Mono Lead",     "Poly Lead",     "Huge Lead",  "Dirty Lead",    "Sync Lead",
        "Soft Lead",    "Vox Lead",      "Deep Pad",      "Evolving Pad", "Bright Pad",  "Airy Pad",
        "Dirty Pad",    "Chord Pad",     "Strings",       "Choir",      "Keys",          "Organ",
        "Mallet & Bell", "Pluck",        "Brass",         "Sequence",   "Trance Gate",   "Stab",
        "Percussive",   "Sweep & Riser", "Fernhollow",    "Sound FX",   "Dub Techno Chord", "Anything",
    };
    return names[std::clamp (type, 0, numSoundTypes - 1)];
}

const char* soundTypeGroup (int type) noexcept
{
    switch (type)
    {
        case 0: return "Bass";
        case 7: return "Lead";
        case 14: return "Pad";
        case 22: return "Keys & Plucks";
        case 27: return "Rhythm & FX";
        case 35: return "Other";
        default: return nullptr;
    }
}

// Finds the segment the rate lies in, interpolates the frequency there on a log scale, then
// inverts a knob law of 12 octaves centred on 1.0221 Hz. Rate 0.5 gives 3.88 Hz, and log2 (3.88 /
// 1.0221) / 12 + 0.5 is about 0.66. A rate that is not finite counts as 0, which is 0.05 Hz.
float lfoRateKnob (float rate) noexcept
{
    static constexpr double x[5] = { 0.0, 0.25, 0.5, 0.75, 1.0 };
    static constexpr double hz[5] = { 0.05, 1.66, 3.88, 11.3, 32.7 };
    const double r = std::isfinite (rate) ? std::clamp ((double) rate, 0.0, 1.0) : 0.0;
    // A rate on a break point belongs to the lower segment.
    int s = 0;
    // Stopping at 3 keeps s + 1 inside the five-point tables.
    while (s < 3 && r > x[s + 1])
        ++s;
    const double f = std::exp (std::log (hz[s]) + (std::log (hz[s + 1]) - std::log (hz[s])) * (r - x[s]) / (x[s + 1] - x[s]));
    return (float) std::clamp (std::log2 (f / 1.0221) / 12.0 + 0.5, 0.0, 1.0);
}

// Leaves `modSync` alone, so a caller that wants a synced LFO sets it itself, as `growlBass` does.
void setLfo (Patch& sound, int page, float rate, int curveA, int curveB, float morph)
{
    const int m = std::clamp (page, 0, 3);
    sound.modType[(size_t) m] = 0;
    sound.knobs[(size_t) (knob::modRate + m)] = lfoRateKnob (rate);
    sound.knobs[(size_t) (knob::modAmp + m)] = 1.0f;
    sound.knobs[(size_t) (knob::modMorph + m)] = morph;
    sound.lfo[(size_t) m].curveA = curveA;
    sound.lfo[(size_t) m].curveB = curveB;
}

void setStepper (Patch& sound, int page, const std::vector<float>& steps, float morph)
{
    const int m = std::clamp (page, 0, 3);
    sound.modType[(size_t) m] = 1;
    auto& step = sound.step[(size_t) m];
    const size_t n = std::min<size_t> (steps.size(), numPageSteps);
    for (size_t i = 0; i < n; ++i)
    {
        step.values[i] = steps[i];
        step.ampMod[i] = false;
        // A morph above 0 turns glide on for the written steps; steps past n keep what they held.
        step.glide[i] = morph > 0.0f;
    }
    step.loopStart = 0;
    // An empty list gives -1, clamped to a one-step loop at 0; 20 values give 15.
    step.loopEnd = std::clamp ((int) steps.size() - 1, 0, 15);
    sound.knobs[(size_t) (knob::modAmp + m)] = 1.0f;
    sound.knobs[(size_t) (knob::modMorph + m)] = morph;
    sound.knobs[(size_t) (knob::modSync + m)] = 1.0f;
    sound.syncNumerator[(size_t) m] = 1;
    sound.syncDenominator[(size_t) m] = 16;
}
} // namespace brvl_stormhold::stormhold
