// Starwell's sound recipes: every row of the recipe table, rolled over many
// seeds, lands each parameter it names on exactly the range, value, share or
// flag the row gives, and leaves the parameters of flags it lacks alone; the
// draws every recipe makes land on their own spans.

#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellProcessor.h"
#include "hosted/starwell/StarwellRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace brvl_starwell::starwell;

namespace
{
// Both ends belong to the span, so { 0, 0 } pins a single value. The order lo, hi matters because
// spans are filled by position throughout the table and the checks.
struct Span
{
    int lo, hi;
};

// One recipe row: name, short name, octave, oscillator 3 octave offset, saw
// percent, fine, pulse width, soften, cutoff, resonance, slope, dual-filter
// chance, drive, the two envelopes, filter envelope 2, reverb, delay and chorus
// sends, distortion, unison, sync chance, flags, and the kind's program volume.
struct Row
{
    // Rows are filled by position, so a member added, removed or moved here shifts each value
    // after it in the table. Two neighbouring spans that trade places would still compile.
    const char* name;
    const char* shortName;
    // osc3Offset is added to octave and the sum is held to 0..4. sawPercent is a chance per
    // oscillator, checked as a share over the types of all three together.
    int octave, osc3Offset, sawPercent;
    // fine is a distance from the centre 64, not a stored value: { 1, 4 } means 65..68 for
    // oscillator 2, tuned up, and 60..63 for oscillator 3, tuned down.
    Span fine, pulseWidth, soften, cutoff, resonance;
    int slope;
    float dualChance;
    // The envelope spans run attack, decay, sustain, release, first for envelope 1 and then for
    // envelope 2. filterEnv2 is a distance above 64 like fine; the others here are compared with
    // the parameter as it stands.
    Span drive, env1Attack, env1Decay, env1Sustain, env1Release, env2Attack, env2Decay, env2Sustain, env2Release,
        filterEnv2, reverbSend, delaySend, chorusSend, distortion;
    int unison;
    float syncChance;
    // Words separated by spaces, matched whole and with their case. Some behaviour hangs on the
    // row's number instead of a flag, so two rows with the same flags can still be checked
    // differently.
    const char* flags;
    int programVolume;
};

// A row's index is the kind passed to the randomiser. The test also names rows by number: 3 is
// 303, 4 Wobble Bass, 6 Sync Lead, 7 Flute, 15 Pad, 17 Warm Pad, 20 Pluck, 29 Noise FX and 30
// Atmosphere. Inserting or moving a row means changing those numbers too.
const Row rows[] = {
    { "Bass", "Bass", 1, 0, 70, { 1, 4 }, { 50, 80 }, { 100, 127 }, { 58, 76 }, { 15, 55 }, 2, 0.0f, { 10, 45 }, { 0, 0 }, { 55, 80 }, { 95, 120 }, { 20, 40 }, { 0, 0 }, { 40, 65 }, { 45, 80 }, { 25, 45 }, { 20, 40 }, { 0, 12 }, { 0, 0 }, { 0, 0 }, { 5, 30 }, 2, 0.0f, "", 108 },
    { "Sub Bass", "Sub", 0, 1, 20, { 0, 2 }, { 45, 55 }, { 60, 95 }, { 48, 62 }, { 5, 25 }, 2, 0.0f, { 0, 20 }, { 0, 4 }, { 60, 90 }, { 105, 127 }, { 20, 45 }, { 0, 0 }, { 50, 75 }, { 70, 100 }, { 30, 50 }, { 10, 25 }, { 0, 8 }, { 0, 0 }, { 0, 0 }, { 0, 18 }, 0, 0.0f, "", 96 },
    { "Acid Bass", "Acid", 1, 0, 85, { 0, 2 }, { 50, 70 }, { 110, 127 }, { 52, 72 }, { 75, 110 }, 2, 0.0f, { 25, 60 }, { 0, 0 }, { 40, 65 }, { 20, 60 }, { 18, 35 }, { 0, 0 }, { 30, 55 }, { 0, 25 }, { 20, 40 }, { 40, 62 }, { 5, 20 }, { 10, 35 }, { 0, 0 }, { 10, 35 }, 0, 0.0f, "porta", 118 },
    { "303", "303", 1, 0, 60, { 0, 0 }, { 48, 52 }, { 118, 127 }, { 40, 62 }, { 88, 118 }, 2, 0.0f, { 20, 55 }, { 0, 0 }, { 55, 80 }, { 105, 127 }, { 14, 26 }, { 0, 0 }, { 28, 50 }, { 0, 10 }, { 16, 30 }, { 48, 63 }, { 0, 15 }, { 5, 30 }, { 0, 0 }, { 15, 45 }, 0, 0.0f, "arp porta single", 110 },
    { "Wobble Bass", "Wobble", 1, 0, 75, { 2, 6 }, { 40, 75 }, { 105, 127 }, { 55, 78 }, { 55, 95 }, 2, 0.0f, { 15, 50 }, { 0, 6 }, { 60, 90 }, { 100, 127 }, { 20, 40 }, { 0, 0 }, { 50, 75 }, { 70, 100 }, { 25, 45 }, { 15, 30 }, { 0, 15 }, { 0, 20 }, { 0, 0 }, { 10, 40 }, 2, 0.0f, "wobble", 118 },
    { "Lead", "Lead", 2, 1, 60, { 1, 4 }, { 50, 80 }, { 105, 127 }, { 78, 100 }, { 25, 70 }, 2, 0.05f, { 5, 30 }, { 0, 12 }, { 55, 85 }, { 105, 127 }, { 30, 55 }, { 0, 25 }, { 45, 80 }, { 50, 90 }, { 30, 55 }, { 12, 32 }, { 15, 40 }, { 15, 45 }, { 0, 35 }, { 0, 20 }, 3, 0.1f, "vibrato", 118 },
    { "Sync Lead", "Sync", 2, 0, 55, { 0, 3 }, { 45, 80 }, { 110, 127 }, { 80, 104 }, { 20, 55 }, 1, 0.0f, { 5, 35 }, { 0, 10 }, { 50, 80 }, { 100, 127 }, { 28, 50 }, { 0, 20 }, { 45, 75 }, { 45, 85 }, { 28, 50 }, { 18, 42 }, { 12, 35 }, { 15, 45 }, { 0, 30 }, { 0, 25 }, 2, 1.0f, "vibrato", 118 },
    { "Flute", "Flute", 3, 0, 5, { 0, 2 }, { 46, 54 }, { 58, 82 }, { 62, 80 }, { 0, 15 }, 0, 0.0f, { 0, 0 }, { 28, 48 }, { 60, 85 }, { 108, 127 }, { 30, 52 }, { 25, 45 }, { 60, 85 }, { 95, 120 }, { 30, 50 }, { 6, 16 }, { 30, 65 }, { 5, 25 }, { 15, 50 }, { 0, 0 }, 0, 0.0f, "vibrato breath single", 124 },
    { "Sine Flute", "Sine", 3, 0, 0, { 0, 0 }, { 48, 52 }, { 80, 110 }, { 58, 72 }, { 0, 10 }, 2, 0.0f, { 0, 0 }, { 20, 45 }, { 50, 80 }, { 110, 127 }, { 70, 100 }, { 20, 40 }, { 40, 70 }, { 100, 127 }, { 40, 70 }, { 0, 0 }, { 40, 70 }, { 0, 20 }, { 0, 15 }, { 0, 0 }, 0, 0.0f, "breath stack", 122 },
    { "FM Classic", "FM", 2, 0, 10, { 0, 1 }, { 45, 55 }, { 115, 127 }, { 90, 120 }, { 0, 20 }, 0, 0.0f, { 0, 0 }, { 0, 10 }, { 70, 100 }, { 30, 80 }, { 45, 75 }, { 0, 0 }, { 45, 75 }, { 0, 30 }, { 40, 65 }, { 8, 20 }, { 30, 65 }, { 10, 40 }, { 10, 45 }, { 0, 0 }, 0, 0.0f, "fifths fm", 116 },
    { "Brass", "Brass", 2, 0, 85, { 1, 4 }, { 50, 75 }, { 110, 127 }, { 68, 88 }, { 10, 35 }, 1, 0.0f, { 0, 0 }, { 25, 45 }, { 55, 80 }, { 100, 122 }, { 35, 60 }, { 20, 40 }, { 55, 80 }, { 70, 100 }, { 40, 60 }, { 15, 35 }, { 15, 40 }, { 0, 20 }, { 35, 75 }, { 0, 0 }, 2, 0.0f, "", 122 },
    { "Strings", "Strings", 2, 1, 90, { 4, 9 }, { 45, 70 }, { 95, 120 }, { 70, 90 }, { 5, 28 }, 1, 0.05f, { 0, 0 }, { 35, 60 }, { 60, 90 }, { 105, 127 }, { 55, 85 }, { 30, 55 }, { 60, 90 }, { 90, 120 }, { 55, 80 }, { 8, 22 }, { 35, 70 }, { 0, 20 }, { 50, 95 }, { 0, 0 }, 4, 0.0f, "pwm", 125 },
    { "Organ", "Organ", 2, 2, 10, { 0, 2 }, { 45, 55 }, { 115, 127 }, { 76, 100 }, { 0, 20 }, 0, 0.0f, { 0, 15 }, { 0, 4 }, { 90, 120 }, { 120, 127 }, { 8, 22 }, { 0, 8 }, { 80, 110 }, { 110, 127 }, { 10, 25 }, { 4, 14 }, { 10, 35 }, { 0, 15 }, { 20, 60 }, { 0, 12 }, 0, 0.0f, "", 102 },
    { "Clav", "Clav", 2, 0, 25, { 0, 2 }, { 20, 40 }, { 115, 127 }, { 74, 96 }, { 35, 75 }, 2, 0.0f, { 10, 35 }, { 0, 0 }, { 42, 62 }, { 10, 45 }, { 18, 34 }, { 0, 0 }, { 32, 52 }, { 0, 25 }, { 20, 36 }, { 30, 52 }, { 10, 30 }, { 10, 35 }, { 0, 30 }, { 5, 25 }, 0, 0.0f, "", 118 },
    { "Electric Piano", "EP", 2, 1, 20, { 0, 2 }, { 35, 55 }, { 105, 125 }, { 72, 94 }, { 5, 25 }, 1, 0.0f, { 0, 12 }, { 0, 0 }, { 70, 95 }, { 25, 60 }, { 35, 60 }, { 0, 0 }, { 55, 80 }, { 15, 45 }, { 35, 55 }, { 16, 34 }, { 20, 50 }, { 0, 20 }, { 25, 65 }, { 0, 10 }, 0, 0.0f, "", 112 },
    { "Pad", "Pad", 2, 1, 50, { 4, 9 }, { 50, 80 }, { 85, 115 }, { 72, 92 }, { 5, 30 }, 1, 0.22f, { 0, 0 }, { 60, 92 }, { 70, 100 }, { 110, 127 }, { 75, 105 }, { 50, 85 }, { 70, 100 }, { 80, 115 }, { 70, 100 }, { 8, 22 }, { 45, 85 }, { 0, 25 }, { 55, 100 }, { 0, 0 }, 0, 0.0f, "pwm", 118 },
    { "Glass Pad", "Glass", 3, 0, 15, { 2, 6 }, { 18, 38 }, { 118, 127 }, { 92, 118 }, { 8, 30 }, 0, 0.12f, { 0, 0 }, { 45, 80 }, { 75, 105 }, { 95, 125 }, { 70, 105 }, { 40, 75 }, { 70, 100 }, { 75, 110 }, { 65, 95 }, { 6, 18 }, { 50, 90 }, { 15, 45 }, { 45, 90 }, { 0, 0 }, 2, 0.0f, "ring pwm", 118 },
    { "Warm Pad", "Warm", 2, 1, 45, { 5, 10 }, { 50, 75 }, { 68, 92 }, { 58, 74 }, { 5, 25 }, 2, 0.18f, { 0, 0 }, { 65, 95 }, { 75, 105 }, { 112, 127 }, { 80, 110 }, { 55, 85 }, { 75, 105 }, { 85, 118 }, { 75, 105 }, { 6, 18 }, { 45, 85 }, { 0, 20 }, { 55, 100 }, { 0, 0 }, 3, 0.0f, "pwm", 118 },
    { "Drone", "Drone", 1, 1, 60, { 6, 12 }, { 45, 80 }, { 95, 125 }, { 64, 88 }, { 25, 70 }, 2, 0.2f, { 0, 20 }, { 70, 105 }, { 80, 110 }, { 127, 127 }, { 85, 115 }, { 60, 95 }, { 80, 110 }, { 100, 127 }, { 80, 110 }, { 8, 20 }, { 40, 80 }, { 0, 25 }, { 40, 85 }, { 0, 15 }, 2, 0.0f, "fifths wobble", 100 },
    { "Choir", "Choir", 2, 1, 40, { 3, 8 }, { 40, 60 }, { 90, 115 }, { 74, 94 }, { 10, 35 }, 1, 1.0f, { 0, 0 }, { 45, 75 }, { 70, 100 }, { 108, 127 }, { 60, 95 }, { 40, 70 }, { 70, 100 }, { 85, 115 }, { 60, 90 }, { 6, 18 }, { 45, 85 }, { 0, 20 }, { 45, 90 }, { 0, 0 }, 3, 0.0f, "dual pwm", 122 },
    { "Pluck", "Pluck", 2, 0, 65, { 1, 4 }, { 50, 80 }, { 100, 127 }, { 82, 106 }, { 25, 65 }, 2, 0.0f, { 0, 10 }, { 0, 0 }, { 38, 58 }, { 0, 0 }, { 25, 45 }, { 0, 0 }, { 35, 60 }, { 0, 25 }, { 25, 45 }, { 30, 55 }, { 25, 55 }, { 10, 30 }, { 0, 35 }, { 0, 0 }, 0, 0.0f, "gated", 127 },
    { "Bell", "Bell", 3, 0, 15, { 0, 0 }, { 20, 45 }, { 100, 127 }, { 96, 120 }, { 0, 25 }, 0, 0.0f, { 0, 0 }, { 0, 0 }, { 85, 110 }, { 0, 18 }, { 75, 105 }, { 0, 0 }, { 75, 100 }, { 0, 20 }, { 70, 100 }, { 10, 25 }, { 40, 75 }, { 10, 35 }, { 0, 30 }, { 0, 0 }, 0, 0.0f, "ring fifths", 118 },
    { "Metallic", "Metal", 2, 1, 20, { 0, 3 }, { 15, 40 }, { 110, 127 }, { 88, 115 }, { 25, 60 }, 1, 0.1f, { 5, 30 }, { 0, 2 }, { 70, 100 }, { 0, 30 }, { 60, 95 }, { 0, 0 }, { 60, 90 }, { 0, 30 }, { 55, 85 }, { 15, 35 }, { 35, 75 }, { 15, 45 }, { 0, 35 }, { 5, 30 }, 0, 0.0f, "ring fifths comb", 98 },
    { "Stab", "Stab", 2, 0, 75, { 2, 6 }, { 45, 75 }, { 110, 127 }, { 76, 98 }, { 30, 70 }, 2, 0.1f, { 5, 30 }, { 0, 0 }, { 35, 55 }, { 0, 20 }, { 20, 38 }, { 0, 0 }, { 28, 48 }, { 0, 18 }, { 20, 38 }, { 32, 58 }, { 20, 50 }, { 10, 35 }, { 10, 45 }, { 0, 25 }, 3, 0.0f, "", 127 },
    { "Blip", "Blip", 3, 0, 40, { 0, 3 }, { 25, 60 }, { 115, 127 }, { 88, 115 }, { 35, 80 }, 2, 0.0f, { 0, 20 }, { 0, 0 }, { 22, 40 }, { 0, 0 }, { 14, 28 }, { 0, 0 }, { 20, 38 }, { 0, 10 }, { 14, 28 }, { 35, 60 }, { 15, 45 }, { 20, 55 }, { 0, 30 }, { 0, 20 }, 0, 0.0f, "", 127 },
    { "Arp", "Arp", 2, 1, 55, { 1, 4 }, { 45, 80 }, { 100, 127 }, { 76, 98 }, { 25, 65 }, 2, 0.05f, { 0, 15 }, { 0, 8 }, { 35, 55 }, { 30, 70 }, { 22, 40 }, { 0, 0 }, { 40, 65 }, { 45, 80 }, { 25, 45 }, { 22, 45 }, { 18, 45 }, { 25, 60 }, { 0, 35 }, { 0, 15 }, 0, 0.1f, "arp", 118 },
    { "Reso Sweep", "Sweep", 2, 1, 70, { 2, 6 }, { 45, 80 }, { 105, 127 }, { 40, 60 }, { 85, 120 }, 2, 0.0f, { 10, 40 }, { 10, 40 }, { 70, 100 }, { 100, 127 }, { 50, 80 }, { 60, 100 }, { 85, 115 }, { 60, 100 }, { 70, 100 }, { 45, 63 }, { 30, 70 }, { 15, 45 }, { 20, 60 }, { 5, 30 }, 2, 0.0f, "sweep wobble", 118 },
    { "Riser", "Riser", 1, 2, 60, { 3, 9 }, { 40, 80 }, { 90, 120 }, { 36, 56 }, { 60, 105 }, 2, 0.1f, { 5, 35 }, { 95, 120 }, { 90, 120 }, { 127, 127 }, { 40, 70 }, { 100, 124 }, { 95, 120 }, { 120, 127 }, { 50, 80 }, { 50, 63 }, { 45, 90 }, { 20, 55 }, { 30, 75 }, { 0, 25 }, 3, 0.0f, "sweep swell", 118 },
    { "Formant", "Vox", 2, 1, 65, { 2, 6 }, { 45, 75 }, { 95, 125 }, { 70, 95 }, { 30, 75 }, 1, 1.0f, { 0, 20 }, { 20, 55 }, { 60, 90 }, { 90, 125 }, { 45, 80 }, { 20, 50 }, { 60, 90 }, { 70, 110 }, { 45, 75 }, { 15, 38 }, { 30, 70 }, { 10, 40 }, { 25, 70 }, { 0, 15 }, 2, 0.0f, "dual wobble", 122 },
    { "Noise FX", "FX", 2, 2, 50, { 0, 0 }, { 30, 90 }, { 40, 110 }, { 62, 112 }, { 45, 100 }, 2, 0.25f, { 0, 40 }, { 0, 70 }, { 45, 95 }, { 40, 110 }, { 45, 95 }, { 0, 60 }, { 40, 90 }, { 30, 100 }, { 40, 90 }, { 20, 50 }, { 30, 80 }, { 20, 70 }, { 0, 45 }, { 10, 55 }, 0, 0.55f, "fifths wobble comb autopan", 118 },
    { "Atmosphere", "Atmos", 2, 2, 35, { 4, 10 }, { 30, 70 }, { 70, 110 }, { 66, 96 }, { 20, 60 }, 1, 0.3f, { 0, 15 }, { 70, 110 }, { 85, 115 }, { 90, 127 }, { 90, 120 }, { 60, 100 }, { 80, 115 }, { 70, 115 }, { 85, 115 }, { 12, 34 }, { 60, 105 }, { 30, 75 }, { 40, 95 }, { 0, 20 }, 2, 0.0f, "wobble pwm autopan repeat", 118 },
};

// The count has to suit the checks on span ends and shares. With 64 equally likely values, one
// given end is missed by 500 draws about once in 2600 cases; a share of 0.5 has a standard
// deviation near 0.022, which the tolerance of 0.07 covers three times over. The seeds are fixed,
// so a result repeats from run to run.
constexpr int seeds = 500;

struct Rolls
{
    // Each list gets one value per seed, in seed order, so the same index in two lists means the
    // same roll. The checks that pair parameters rely on this.
    std::map<juce::String, std::vector<int>> values;

    // An unknown id fails the test but does not stop it. The empty list is static so that the
    // returned reference stays valid after the call.
    const std::vector<int>& of (const char* id) const
    {
        const auto found = values.find (id);
        EXPECT_NE (found, values.end()) << id;
        static const std::vector<int> none;
        return found == values.end() ? none : found->second;
    }
};

// Seeds scattered over the generator's whole state: a small seed's first
// draws are small, and seeds in a row draw values in a row.
juce::int64 spreadSeed (int seed)
{
    // The mixing is done unsigned because overflow then wraps by definition, where signed overflow
    // would be undefined. Each step can be undone, so different seeds stay different. Zero would
    // stay zero; rollKind counts from 1.
    auto z = (juce::uint64) seed * 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return (juce::int64) (z ^ (z >> 31));
}

// Rolls one recipe once per seed and records each table parameter after each roll. One processor
// serves all the seeds, so a parameter that a roll does not write still holds what the roll before
// left in it, and a missing reset shows up in the lists.
Rolls rollKind (int kind)
{
    StarwellProcessor processor;
    Rolls rolls;
    for (int seed = 1; seed <= seeds; ++seed)
    {
        // A fresh generator per seed keeps a roll's draws independent of how many draws the
        // earlier rolls made.
        juce::Random rng (spreadSeed (seed));
        randomiseStarwellByKind (processor.apvts, kind, rng);
        // The host value runs from 0 to 1, so it is turned back into the parameter's own units and
        // rounded before it is stored. An id without a parameter gets no list, and asking for it
        // later fails in Rolls::of.
        for (const auto& def : starwellParamTable)
            if (auto* parameter = processor.apvts.getParameter (def.id))
                rolls.values[def.id].push_back (juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
    }
    return rolls;
}

// Looks the id up by its text in the parameter table. An unknown id is reported as a failure and
// yields 0..0, so the caller carries on with a span clamped to zero.
Span limitsOf (const char* id)
{
    for (const auto& def : starwellParamTable)
        if (juce::String (def.id) == id)
            return { def.min, def.max };
    ADD_FAILURE() << id;
    return { 0, 0 };
}

// Every roll inside the span (limited to the parameter's range) and both
// ends reached.
void expectSpan (const std::vector<int>& values, Span want, const juce::String& what)
{
    // The ASSERT leaves this helper, not the calling test. It has to come first, because
    // minmax_element on an empty list returns the end iterator, which must not be dereferenced.
    ASSERT_FALSE (values.empty()) << what;
    const auto [lo, hi] = std::minmax_element (values.begin(), values.end());
    // Comparing the two extremes is enough: when the lowest and highest rolls equal the ends, the
    // rolls between them lie inside the span as well.
    EXPECT_EQ (*lo, want.lo) << what;
    EXPECT_EQ (*hi, want.hi) << what;
}

// Clamps the wanted span to the parameter's own limits before comparing, as a stored value cannot
// lie beyond them. With limits of 0..100, a wanted 90..127 would be checked as 90..100.
void expectSpan (const Rolls& rolls, const char* id, Span want)
{
    const auto limits = limitsOf (id);
    expectSpan (rolls.of (id), { juce::jlimit (limits.lo, limits.hi, want.lo), juce::jlimit (limits.lo, limits.hi, want.hi) },
                id);
}

// Wants the same value on each roll. all_of is true for an empty list, but a missing id has by
// then been reported by Rolls::of.
void expectAll (const Rolls& rolls, const char* id, int want)
{
    const auto& values = rolls.of (id);
    EXPECT_TRUE (std::all_of (values.begin(), values.end(), [want] (int v) { return v == want; }))
        << id << " should always be " << want;
}

// Every roll inside the span; both ends reached when the span is narrow
// enough for the seeds to reach them (64 values or fewer).
void expectWithin (const Rolls& rolls, const char* id, Span want)
{
    // The bounds are checked against the span as written, without clamping it to the parameter's
    // limits. The first value outside leaves the helper, so the check on the ends does not run
    // after it.
    const auto& values = rolls.of (id);
    ASSERT_FALSE (values.empty()) << id;
    for (int v : values)
        ASSERT_TRUE (v >= want.lo && v <= want.hi) << id << " " << v;
    // The difference is one less than the number of values: { 20, 79 } has 60 values and must show
    // both ends, while { 20, 90 } has 71 and is checked for its bounds alone.
    if (want.hi - want.lo < 64)
        expectSpan (rolls, id, want);
}

// Turns stored values into distances from a centre so that they can be compared with a row's span.
// With offset 64 and sign -1, a stored 60 becomes 4; with sign 1, a stored 68 becomes 4. Order and
// length are kept.
std::vector<int> shifted (const std::vector<int>& values, int offset, int sign)
{
    std::vector<int> out;
    for (int v : values)
        out.push_back (sign * (v - offset));
    return out;
}

// The divisor is at least 1, so an empty list gives a share of 0 and not a division by zero.
double shareOf (const std::vector<int>& values, std::function<bool (int)> test)
{
    return (double) std::count_if (values.begin(), values.end(), test) / (double) std::max<size_t> (values.size(), 1);
}

// The parameter is a row index. The fixture holds no state; each instance makes its own processor
// and rolls in rollKind.
class StarwellRecipeRows : public ::testing::TestWithParam<int>
{
};

// Rolls one row's recipe 500 times and runs each check on that one set of lists. Most checks
// record a failure and go on, so one run shows every parameter that moved. Where a flag is
// missing, the else branch matters as much as the flag's own: it proves the recipe leaves the
// parameter at its neutral value.
TEST_P (StarwellRecipeRows, EveryParameterTheRowNamesLandsOnItsRangeValueOrShare)
{
    const int kind = GetParam();
    const auto& row = rows[kind];
    const auto flags = juce::StringArray::fromTokens (row.flags, " ", "");
    const auto has = [&flags] (const char* flag) { return flags.contains (flag); };
    // The helpers report a parameter id but do not know the row, so the trace adds the row's name
    // to their failures.
    SCOPED_TRACE (row.name);

    // Ties the row's position to the randomiser's own order; if the two drift apart, this check
    // names the cause before the ranges start to fail.
    EXPECT_EQ (starwellRandomKinds()[kind], row.name);
    juce::Random nameRng (kind + 1);
    // The ending is what gets checked, as the part before it depends on the generator. The space
    // before the short name makes it a word of its own, so "EP" is not matched at the end of a
    // longer word.
    EXPECT_TRUE (makeStarwellKindName (kind, nameRng).endsWith (juce::String (" ") + row.shortName));

    const auto rolls = rollKind (kind);

    // Oscillators: octaves, semitones, types, fine tune, mix, width, soften, sync.
    expectAll (rolls, "Osc1Octave", row.octave);
    expectAll (rolls, "Osc2Octave", row.octave);
    // jlimit takes the limits first and the value last. Organ gives 2 + 2 = 4, the highest octave
    // allowed; Riser gives 1 + 2 = 3.
    expectAll (rolls, "Osc3Octave", juce::jlimit (0, 4, row.octave + row.osc3Offset));
    // The types of the three oscillators are pooled, giving 1500 draws per row, which allows a
    // tolerance as small as 0.03. Type 1 is the saw: Bass, at 70 percent, must land between 0.67
    // and 0.73.
    std::vector<int> types;
    for (const char* id : { "Osc1Type", "Osc2Type", "Osc3Type" })
        for (int v : rolls.of (id))
        {
            EXPECT_TRUE (v == 0 || v == 1) << id << " " << v;
            types.push_back (v);
        }
    EXPECT_NEAR (shareOf (types, [] (int v) { return v == 1; }), row.sawPercent / 100.0, 0.03);

    // These flags make the third oscillator sound on each roll. In other rows it may be silent,
    // and then its tuning and level have to be judged together.
    const bool three = has ("fifths") || has ("stack");
    expectAll (rolls, "Osc1FineTune", 64);
    if (has ("single"))
    {
        expectAll (rolls, "Osc2FineTune", 64);
        expectAll (rolls, "Osc3FineTune", 64);
    }
    else
    {
        // Oscillator 2 is tuned up and oscillator 3 down by the same span. Drone's { 6, 12 } gives
        // 70..76 and 52..58. When the third oscillator is optional its tuning is checked further
        // down, next to its level.
        expectSpan (shifted (rolls.of ("Osc2FineTune"), 64, 1), row.fine, "Osc2FineTune - 64");
        if (three)
            expectSpan (shifted (rolls.of ("Osc3FineTune"), 64, -1), row.fine, "64 - Osc3FineTune");
    }

    const Span oscLevel { 85, 115 };
    if (has ("fm"))
    {
        // An fm row takes oscillators 1 and 2 out of the mix, so the third is the one left with a
        // level. It is tested before the other flags because FM Classic also carries "fifths".
        expectAll (rolls, "Osc1MixLevel", 0);
        expectAll (rolls, "Osc2MixLevel", 0);
        expectSpan (rolls, "Osc3MixLevel", { 100, 127 });
        expectAll (rolls, "FM1x3", 1);
    }
    else
    {
        expectAll (rolls, "FM1x3", 0);
        expectSpan (rolls, "Osc1MixLevel", oscLevel);
        if (has ("single"))
        {
            expectAll (rolls, "Osc2MixLevel", 0);
            expectAll (rolls, "Osc3MixLevel", 0);
        }
        else if (has ("stack"))
        {
            // The levels of a stack fall from one oscillator to the next without overlapping:
            // 85..115, then 30..49, then 10..24.
            expectSpan (rolls, "Osc2MixLevel", { 30, 49 });
            expectSpan (rolls, "Osc3MixLevel", { 10, 24 });
        }
        else
        {
            expectSpan (rolls, "Osc2MixLevel", oscLevel);
            const auto& mix3 = rolls.of ("Osc3MixLevel");
            const auto& fine3 = rolls.of ("Osc3FineTune");
            if (three)
                expectSpan (mix3, oscLevel, "Osc3MixLevel");
            else
            {
                // Two or three oscillators, half the time each; a silent third stays in tune.
                std::vector<int> activeFine;
                // Both lists were filled in the same pass, so index i is one roll's level and
                // tuning.
                for (size_t i = 0; i < mix3.size(); ++i)
                {
                    // Zero can stand for silent because a sounding oscillator starts at 85.
                    if (mix3[i] == 0)
                        EXPECT_EQ (fine3[i], 64);
                    else
                    {
                        EXPECT_TRUE (mix3[i] >= oscLevel.lo && mix3[i] <= oscLevel.hi) << mix3[i];
                        // Silent rolls are left out here: their 64 would count as a distance of 0
                        // and fall below a row such as Pad, which starts at 4.
                        activeFine.push_back (64 - fine3[i]);
                    }
                }
                // With 500 rolls this accepts from 215 to 285 silent ones.
                EXPECT_NEAR (shareOf (mix3, [] (int v) { return v == 0; }), 0.5, 0.07);
                expectSpan (activeFine, row.fine, "64 - Osc3FineTune of a third oscillator");
            }
        }
    }

    // Against the 12 that plain rows hold, these steps are 0, 7 and 12 semitones higher.
    const std::vector<int> fmSteps { 12, 19, 24 };
    const auto expectFmStep = [&rolls, &fmSteps] (const char* id) {
        for (int v : rolls.of (id))
            EXPECT_NE (std::find (fmSteps.begin(), fmSteps.end(), v), fmSteps.end()) << id << " " << v;
    };
    // fm comes first again. FM Classic has "fifths" too, yet its third oscillator stays at 12,
    // where the fifths branch would want 24.
    if (has ("fm"))
    {
        expectFmStep ("Osc1Semitone");
        expectFmStep ("Osc2Semitone");
        expectAll (rolls, "Osc3Semitone", 12);
    }
    else
    {
        expectAll (rolls, "Osc1Semitone", 12);
        if (has ("stack"))
            expectAll (rolls, "Osc2Semitone", 24);
        else if (has ("fifths"))
            expectSpan (rolls, "Osc2Semitone", { 17, 21 });
        else
            expectAll (rolls, "Osc2Semitone", 12);
        // Stack and fifths rows share the third oscillator at 24, an octave above the plain 12;
        // they differ in the second, which is 24 in a stack and 17..21 with fifths.
        expectAll (rolls, "Osc3Semitone", three ? 24 : 12);
    }

    // Each oscillator has to reach both ends on its own. Pooling the three lists would hide one
    // that is stuck or drawn from a narrower span.
    for (const char* id : { "Osc1PulseWidth", "Osc2PulseWidth", "Osc3PulseWidth" })
        expectSpan (rolls, id, row.pulseWidth);
    for (const char* id : { "Osc1Soften", "Osc2Soften", "Osc3Soften" })
        expectSpan (rolls, id, row.soften);

    expectAll (rolls, "Osc1Sync", 0);
    expectAll (rolls, "Osc3Sync", 0);
    const auto& sync = rolls.of ("Osc2Sync");
    // Any value other than 0 counts as sync being on. Noise FX, at 0.55, must land between 0.50
    // and 0.60.
    EXPECT_NEAR (shareOf (sync, [] (int v) { return v != 0; }), row.syncChance, 0.05);
    for (int v : sync)
        EXPECT_TRUE (v == 0 || (v >= 45 && v <= 105)) << v;
    // The ends are demanded when each roll draws a sync value. At a lower chance the zeros would
    // become the minimum, and Lead's 0.1 leaves about 50 draws for 61 possible values.
    if (row.syncChance >= 1.0f)
        expectSpan (rolls, "Osc2Sync", { 45, 105 });

    // Filter.
    const auto& filterType = rolls.of ("FilterType");
    // Types 7 to 11 count as dual filters. The same test decides further down which rolls must
    // have a filter width.
    const auto isDual = [] (int v) { return v >= 7 && v <= 11; };
    if (has ("dual"))
        expectSpan (rolls, "FilterType", { 7, 11 });
    else
    {
        // Without the "dual" flag a row can still draw a dual filter by chance: Pad's 0.22 must
        // land between 0.17 and 0.27.
        EXPECT_NEAR (shareOf (filterType, isDual), row.dualChance, 0.05);
        std::vector<int> single;
        for (int v : filterType)
            if (! isDual (v))
                single.push_back (v);
        // Noise FX alone varies its single filter type, over 1..6. In the other rows a single
        // filter must be type 0. The dual rolls were taken out first, since their 7..11 would
        // break either check.
        if (kind == 29)
            expectSpan (single, { 1, 6 }, "FilterType of a single filter");
        else
            EXPECT_TRUE (std::all_of (single.begin(), single.end(), [] (int v) { return v == 0; }));
    }
    expectAll (rolls, "FilterSlope", row.slope);
    expectSpan (rolls, "FilterCutoffFreq", row.cutoff);
    expectSpan (rolls, "FilterResonance", row.resonance);
    expectSpan (rolls, "FilterOverdrive", row.drive);
    // The stored amount is centred on 64, so Riser's { 50, 63 } is read back as 114..127.
    expectSpan (shifted (rolls.of ("FilterFreqEnv2"), 64, 1), row.filterEnv2, "FilterFreqEnv2 - 64");

    // Envelopes.
    expectSpan (rolls, "Env1Attack", row.env1Attack);
    expectSpan (rolls, "Env1Decay", row.env1Decay);
    // Equal ends make this a fixed value: Pluck's { 0, 0 } wants a sustain of 0 on each roll, and
    // Drone's { 127, 127 } wants 127.
    expectSpan (rolls, "Env1Sustain", row.env1Sustain);
    expectSpan (rolls, "Env1Release", row.env1Release);
    expectSpan (rolls, "Env2Attack", row.env2Attack);
    expectSpan (rolls, "Env2Decay", row.env2Decay);
    expectSpan (rolls, "Env2Sustain", row.env2Sustain);
    expectSpan (rolls, "Env2Release", row.env2Release);

    // Sends, distortion, unison, level.
    expectSpan (rolls, "ReverbSendLevel", row.reverbSend);
    expectSpan (rolls, "DelaySendLevel", row.delaySend);
    expectSpan (rolls, "ChorusSendLevel", row.chorusSend);
    expectSpan (rolls, "DistortionLevel", row.distortion);
    expectAll (rolls, "UnisonVoices", row.unison);
    // Detune is drawn when the row asks for unison voices. Without them it must be 0, even though
    // the roll could have drawn a value with no audible effect.
    if (row.unison > 0)
        expectSpan (rolls, "UnisonDetune", { 18, 67 });
    else
        expectAll (rolls, "UnisonDetune", 0);
    expectAll (rolls, "PartProgramVolume", row.programVolume);
    expectAll (rolls, "Pan", 64);
    expectAll (rolls, "MasterVolumeLevel", 68);
    // The low rows, octave 0 or 1, get more bass. That takes in Drone and Riser as well as the
    // basses. The two spans overlap at 69..74, so it is the ends that tell them apart.
    expectSpan (rolls, "EQBass", row.octave <= 1 ? Span { 69, 82 } : Span { 58, 74 });
    // Kinds 0 to 6, from Bass to Sync Lead, want 0; from Flute at 7 onwards the value is 1. This
    // follows the row order, not a flag.
    expectAll (rolls, "GlideType", kind > 6 ? 1 : 0);

    // Flags: what each one sets, and what is left when it is missing.
    if (has ("ring"))
        expectSpan (rolls, "RingMod1x3MixLevel", { 50, 104 });
    else
        expectAll (rolls, "RingMod1x3MixLevel", 0);
    if (has ("sweep"))
    {
        // The first of these two is drawn in each row and sweep just raises its span from 50..110
        // to 90..127. The second leaves its centre of 64 for sweep rows alone.
        expectSpan (rolls, "FilterQNormalise", { 90, 127 });
        expectSpan (rolls, "FilterFreqEnv3", { 99, 126 });
    }
    else
    {
        expectSpan (rolls, "FilterQNormalise", { 50, 110 });
        expectAll (rolls, "FilterFreqEnv3", 64);
    }
    // Against the centre 64 this is a depth of 18 to 52 upwards. The lower end is above 64, so a
    // wobble row cannot roll a depth of nothing.
    if (has ("wobble"))
        expectSpan (rolls, "FilterFreqLFO2", { 82, 116 });
    else
        expectAll (rolls, "FilterFreqLFO2", 64);
    if (has ("pwm"))
    {
        // The two spans mirror each other around 64: oscillator 1 gets 12 to 39 above it and
        // oscillator 2 gets 12 to 39 below, so their widths are moved in opposite directions.
        expectSpan (rolls, "Osc1WidthLFO1", { 76, 103 });
        expectSpan (rolls, "Osc2WidthLFO1", { 25, 52 });
    }
    else
    {
        expectAll (rolls, "Osc1WidthLFO1", 64);
        expectAll (rolls, "Osc2WidthLFO1", 64);
    }
    if (has ("vibrato"))
    {
        // A shallow depth, 2 to 7 above the centre, so that each vibrato row moves the pitch at
        // least a little.
        expectSpan (rolls, "Osc1PitchLFO1", { 66, 71 });
        expectSpan (rolls, "Osc2PitchLFO1", { 66, 71 });
    }
    else
    {
        expectAll (rolls, "Osc1PitchLFO1", 64);
        expectAll (rolls, "Osc2PitchLFO1", 64);
    }
    expectAll (rolls, "ArpEnabled", has ("arp") ? 1 : 0);
    if (has ("comb"))
        expectSpan (rolls, "CombFilterBoost", { 20, 80 });
    else
        expectAll (rolls, "CombFilterBoost", 0);
    if (has ("autopan"))
        expectSpan (rolls, "PanningDepth", { 30, 110 });
    else
        expectAll (rolls, "PanningDepth", 0);
    // Pluck is the gated row. The usual span holds 70 values and still has to show both ends here,
    // as expectSpan has no limit on width.
    expectSpan (rolls, "ReverbDecay", has ("gated") ? Span { 20, 64 } : Span { 45, 114 });
    if (has ("porta"))
        expectSpan (rolls, "PortamentoTime", { 8, 37 });
    else
        expectAll (rolls, "PortamentoTime", 0);
    if (has ("repeat"))
    {
        // A repeat is set on about half the rolls, with 2..7 as its values. The zeros are counted
        // first and then filtered out, or they would be taken for the low end; a 1 would fail.
        const auto& repeat = rolls.of ("Env3ADRepeat");
        EXPECT_NEAR (shareOf (repeat, [] (int v) { return v == 0; }), 0.5, 0.07);
        std::vector<int> set;
        std::copy_if (repeat.begin(), repeat.end(), std::back_inserter (set), [] (int v) { return v != 0; });
        expectSpan (set, { 2, 7 }, "Env3ADRepeat");
    }
    else
        expectAll (rolls, "Env3ADRepeat", 0);
    // The swell row is Riser: 94..127 is 30 to 63 above the centre, while the other rows hold the
    // centre itself.
    if (has ("swell"))
        expectSpan (rolls, "Env2SustainRate", { 94, 127 });
    else
        expectAll (rolls, "Env2SustainRate", 64);
    // The draws every recipe makes, and what the flags and kinds change in them.
    expectWithin (rolls, "NoiseSoften", { 60, 127 });
    expectWithin (rolls, "FilterTracking", { 74, 94 });
    // The || binds tighter than the ?:, so either flag selects the lower span. It applies to 303,
    // Arp and Riser.
    expectWithin (rolls, "Env1Velocity", has ("arp") || has ("swell") ? Span { 20, 59 } : Span { 40, 95 });
    if (has ("swell"))
        expectWithin (rolls, "Env1SustainRate", { 89, 118 });
    else
        expectAll (rolls, "Env1SustainRate", 64);
    if (has ("stack"))
    {
        expectWithin (rolls, "Env3Attack", { 0, 3 });
        expectWithin (rolls, "Env3Decay", { 0, 10 });
        expectWithin (rolls, "Env3Sustain", { 122, 127 });
        expectWithin (rolls, "Env3Release", { 75, 105 });
        expectWithin (rolls, "Osc1PitchEnv3", { 68, 72 });
        // Comparing whole lists demands the same value on each seed, not merely the same span: the
        // three oscillators must be bent by one shared draw, or the stack would drift apart.
        EXPECT_EQ (rolls.of ("Osc2PitchEnv3"), rolls.of ("Osc1PitchEnv3"));
        EXPECT_EQ (rolls.of ("Osc3PitchEnv3"), rolls.of ("Osc1PitchEnv3"));
    }
    else
    {
        // The sweep span has 40 values and must show both ends; the usual one has 71 and is
        // checked for its bounds alone.
        expectWithin (rolls, "Env3Attack", has ("sweep") ? Span { 70, 109 } : Span { 20, 90 });
        expectWithin (rolls, "Env3Decay", has ("sweep") ? Span { 80, 119 } : Span { 40, 100 });
        expectWithin (rolls, "Env3Sustain", has ("sweep") ? Span { 90, 127 } : Span { 40, 110 });
        expectWithin (rolls, "Env3Release", { 40, 90 });
        expectAll (rolls, "Osc1PitchEnv3", 64);
    }
    // The span begins at the centre, so a sweep row may leave the resonance unmoved or raise it by
    // up to 24.
    if (has ("sweep"))
        expectWithin (rolls, "FilterResEnv3", { 64, 88 });
    else
        expectAll (rolls, "FilterResEnv3", 64);

    // A dual filter gets its width; a single one keeps the default.
    const auto& width = rolls.of ("SpecialFilterWidth");
    // Width and type are paired roll by roll. As the processor is reused between seeds, a single
    // filter that follows a dual one shows 0 here if the recipe clears the width again.
    for (size_t i = 0; i < width.size(); ++i)
        if (isDual (filterType[i]))
            EXPECT_TRUE (width[i] >= 15 && width[i] <= 74) << width[i];
        else
            EXPECT_EQ (width[i], 0);

    if (has ("fm"))
        EXPECT_NEAR (shareOf (rolls.of ("FM2x3"), [] (int v) { return v == 1; }), 0.5, 0.07);
    else
        expectAll (rolls, "FM2x3", 0);
    // Sync Lead is picked by number because no flag in its row stands for this. Its spread is 20
    // to 54 above the centre.
    if (kind == 6)
        expectWithin (rolls, "Osc2SyncEnv2", { 84, 118 });
    else
        expectAll (rolls, "Osc2SyncEnv2", 64);

    // The LFOs: a triangle for pulse-width and vibrato motion, a flute's delayed fade-in, the wobble's sync.
    expectAll (rolls, "LFO1Range", 1);
    expectAll (rolls, "LFO2Range", 1);
    expectWithin (rolls, "LFO1SoftenAmount", { 0, 79 });
    expectWithin (rolls, "LFO2SoftenAmount", { 0, 79 });
    expectWithin (rolls, "LFO2Delay", { 0, 44 });
    // Strings, the pads with "pwm" and the vibrato rows need a fixed shape for LFO 1; the rest may
    // draw any of the four types.
    if (has ("pwm") || has ("vibrato"))
        expectAll (rolls, "LFO1Type", 2);
    else
        expectWithin (rolls, "LFO1Type", { 0, 3 });
    // Flute is picked by number, since "breath" would also catch Sine Flute, which keeps the
    // ordinary delay and fade mode.
    if (kind == 7)
    {
        expectWithin (rolls, "LFO1Delay", { 55, 84 });
        expectAll (rolls, "LFO1FadeMode", 1);
        expectWithin (rolls, "LFO1Speed", { 40, 59 });
    }
    else
    {
        expectWithin (rolls, "LFO1Delay", { 0, 44 });
        expectAll (rolls, "LFO1FadeMode", 0);
        // Rows with "pwm" move more slowly: 12..39 against 20..79.
        expectWithin (rolls, "LFO1Speed", has ("pwm") ? Span { 12, 39 } : Span { 20, 79 });
    }
    // Five other rows carry the "wobble" flag too, but Wobble Bass is the one whose LFO 2 is
    // synced. The others run at a slow free speed with sync at 0, so the number has to be tested
    // before the flag.
    if (kind == 4)
    {
        expectWithin (rolls, "LFO2Type", { 1, 2 });
        expectWithin (rolls, "LFO2Speed", { 35, 69 });
        expectWithin (rolls, "LFO2Sync", { 4, 10 });
    }
    else
    {
        if (has ("wobble"))
        {
            expectAll (rolls, "LFO2Type", 2);
            expectWithin (rolls, "LFO2Speed", { 8, 41 });
        }
        else
        {
            expectWithin (rolls, "LFO2Type", { 0, 3 });
            expectWithin (rolls, "LFO2Speed", { 20, 79 });
        }
        expectAll (rolls, "LFO2Sync", 0);
    }

    // The arpeggiator: "303" at 16th to 16th . over one or two octaves, "Arp" at 16th to 4th over one to three.
    if (has ("arp"))
    {
        // The two arp rows share the low end and differ at the top: 303 must stop at 6, while Arp
        // must reach 10.
        expectWithin (rolls, "ArpSync", kind == 3 ? Span { 4, 6 } : Span { 4, 10 });
        expectWithin (rolls, "ArpGateTime", kind == 3 ? Span { 30, 64 } : Span { 40, 100 });
        expectWithin (rolls, "ArpOctaveRange", kind == 3 ? Span { 0, 1 } : Span { 0, 2 });
        expectWithin (rolls, "ArpFillInNoteOrdering", { 0, 5 });
    }
    else
        for (const char* id : { "ArpSync", "ArpGateTime", "ArpOctaveRange", "ArpFillInNoteOrdering" })
            expectAll (rolls, id, 0);

    // The effects.
    expectAll (rolls, "EffectsDryLevel", 127);
    expectAll (rolls, "EffectsBypass", 0);
    expectWithin (rolls, "FxOrder", { 0, 18 });
    // The full span holds 128 values, so this checks bounds and does not ask for both ends.
    expectWithin (rolls, "EffectsConfigMorphAmount", { 0, 127 });
    expectWithin (rolls, "ReverbHFDamp", { 35, 95 });
    expectWithin (rolls, "ReverbEarlyRefLevel", { 1, 5 });
    const auto& reverbType = rolls.of ("ReverbType");
    if (has ("gated"))
    {
        // A gated row takes a type below 4 on about half its rolls and one from 4..15 on the
        // others. That is why the whole span then starts at 0, while the other rows must stay at 4
        // or above.
        EXPECT_NEAR (shareOf (reverbType, [] (int v) { return v < 4; }), 0.5, 0.07);
        expectWithin (rolls, "ReverbType", { 0, 15 });
    }
    else
        expectWithin (rolls, "ReverbType", { 4, 15 });
    expectWithin (rolls, "DelayFeedback", { 25, 70 });
    expectWithin (rolls, "DelayHFDamp", { 40, 95 });
    expectWithin (rolls, "DelayWidth", { 50, 127 });
    const auto& delaySync = rolls.of ("DelaySync");
    // The 0.06 tolerance accepts from 120 to 180 unsynced rolls out of 500. The values 1 to 3 are
    // refused below, so a synced delay starts at 4.
    EXPECT_NEAR (shareOf (delaySync, [] (int v) { return v == 0; }), 0.3, 0.06);
    for (int v : delaySync)
        EXPECT_TRUE (v == 0 || (v >= 4 && v <= 11)) << "DelaySync " << v;
    expectWithin (rolls, "DelayTime", { 20, 90 });
    expectWithin (rolls, "DelayRatio", { 0, 10 });
    // These are Pad and Warm Pad. Glass Pad sits between them at 16 and draws its type like the
    // other rows.
    if (kind == 15 || kind == 17)
        expectAll (rolls, "ChorusType", 0);
    else
        expectWithin (rolls, "ChorusType", { 0, 2 });
    expectWithin (rolls, "ChorusSpeed", { 8, 45 });
    expectWithin (rolls, "ChorusModDepth", { 35, 95 });
    expectWithin (rolls, "ChorusFeedback", { 0, 55 });
    expectWithin (rolls, "ChorusStereoWidth", { 70, 127 });
    expectWithin (rolls, "ChorusDelay", { 20, 90 });
    expectAll (rolls, "DistortionOutputLevel", 100);
    expectAll (rolls, "DistortionGainCompensation", 80);
    expectWithin (rolls, "EQTreble", { 56, 79 });
    if (has ("comb"))
    {
        // These four spans hold 71 values or more, so they are checked for bounds alone. The
        // boost, checked earlier with expectSpan, has to reach both of its ends.
        expectWithin (rolls, "CombFilterFrequency", { 10, 110 });
        expectWithin (rolls, "CombFilterSpeed", { 10, 80 });
        expectWithin (rolls, "CombFilterDepth", { 20, 100 });
        expectWithin (rolls, "CombFilterSpread", { 30, 110 });
    }
    else
        for (const char* id : { "CombFilterFrequency", "CombFilterSpeed", "CombFilterDepth", "CombFilterSpread" })
            expectAll (rolls, id, 0);
    if (has ("autopan"))
    {
        // The four pan types must show both ends; the 71 speeds need to stay inside their bounds.
        expectWithin (rolls, "PanType", { 0, 3 });
        expectWithin (rolls, "PanningSpeed", { 20, 90 });
    }
    else
    {
        expectAll (rolls, "PanType", 0);
        expectAll (rolls, "PanningSpeed", 0);
    }

    // Noise comes from the "breath" flag for the two flutes and from the row number for Noise FX,
    // Atmosphere and Pluck. The last two start at 0, so some of their rolls have no noise; the
    // remaining rows must have none on any roll.
    if (has ("breath"))
        expectSpan (rolls, "NoiseMixLevel", { 8, 29 });
    else if (kind == 29)
        expectSpan (rolls, "NoiseMixLevel", { 70, 119 });
    else if (kind == 30)
        expectSpan (rolls, "NoiseMixLevel", { 0, 34 });
    else if (kind == 20)
        expectSpan (rolls, "NoiseMixLevel", { 0, 24 });
    else
        expectAll (rolls, "NoiseMixLevel", 0);
}

// Range leaves out its upper end, so the indices run from 0 to the last row and a row added to the
// table is picked up here without a change.
INSTANTIATE_TEST_SUITE_P (Rows, StarwellRecipeRows, ::testing::Range (0, (int) std::size (rows)),
                          [] (const ::testing::TestParamInfo<int>& info) {
                              // Test names may not contain spaces, so "Sub Bass" becomes
                              // "SubBass". The result must also be unique, which means two rows
                              // cannot share a name.
                              return juce::String (rows[info.param].name).removeCharacters (" ").toStdString();
                          });

// Guards the table's length, which the row tests cannot do: they run over the rows that exist, so
// a recipe without a row would go unchecked.
TEST (StarwellRecipeRowsTable, HoldsOneRowPerRecipe)
{
    EXPECT_EQ ((int) std::size (rows), starwellRecipeCount);
    // The list of kinds has two entries more than there are recipes. The row tests compare names
    // from index 0 upwards, so the recipes have to come first in it.
    EXPECT_EQ (starwellRandomKinds().size(), starwellRecipeCount + 2);
}
} // namespace
