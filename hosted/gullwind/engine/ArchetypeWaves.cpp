/*
 * Turns an archetype number and a seed into a WaveSpec. makeArchetypeWave seeds one
 * ArchetypeRandom and hands it by reference to a single procedure, which takes a catalogue recipe
 * and overwrites chosen fields with drawn values. Fields it leaves alone keep the recipe's values.
 * The order and number of draws is part of the result: moving, adding or dropping one changes what
 * is drawn after it, and so the wave behind a stored pair.
 */
#include "hosted/gullwind/engine/ArchetypeWaves.h"

#include "hosted/gullwind/engine/WaveCatalogue.h"

#include <array>
#include <cmath>

namespace brvl_gullwind::gwnd
{
// The pair is folded into k with unsigned 32-bit arithmetic that wraps, so negative archetypes and
// large seeds are valid input. A zero state would stay zero through every step; the added constant
// keeps archetype 0 with seed 0, where k is 0, from starting there.
ArchetypeRandom::ArchetypeRandom (int archetype, std::uint32_t seed) noexcept
{
    const std::uint32_t k = (std::uint32_t) archetype * 97u - seed * 0x61C8864Fu;
    state = (std::uint64_t) k * 0x9e3779b97f4a7c15ull + 0x632be59bd9b4e019ull;
    step();
    step();
}

float ArchetypeRandom::uniformOf (float u, float lo, float hi) noexcept
{
    const float range = hi - lo;
    const float scaled = u * range;
    return lo + scaled;
}

// Spreads u evenly over ratios instead of differences, so each octave gets the same share. For 200
// to 2500 the ratio is 12.5, and u = 0.5 yields about 707 rather than the midpoint 1350. Both
// bounds have to be above zero.
float ArchetypeRandom::logUniformOf (float u, float lo, float hi) noexcept
{
    const float ratio = hi / lo;
    const float power = std::pow (ratio, u);
    return lo * power;
}

// Both ends can come up. For 2 to 5 the count is 4, and u = 0.99 gives about 3.96, cut to 3, hence
// 5. The shrink factor holds the product under count; it also sends a u exactly on a boundary
// down, so u = 0.5 gives 1.99998 and hence 3, not 4.
int ArchetypeRandom::randIntOf (float u, int lo, int hi) noexcept
{
    const float count = (float) (hi - lo + 1);
    const float scaled = u * count;
    const float shrunk = scaled * 0.99999f;
    return lo + (int) shrunk;
}

float ArchetypeRandom::uniform (float lo, float hi) noexcept
{
    const float u = draw();
    return uniformOf (u, lo, hi);
}

float ArchetypeRandom::logUniform (float lo, float hi) noexcept
{
    const float u = draw();
    return logUniformOf (u, lo, hi);
}

int ArchetypeRandom::randInt (int lo, int hi) noexcept
{
    const float u = draw();
    return randIntOf (u, lo, hi);
}

// Shifts each level but the first by at most amount * sqrt(0.2 + i / 32) either way. With amount 6
// that is about 2.9 at i = 1 and 5.0 at i = 16. It spends numPartialLevels - 1 draws, so changing
// that constant also shifts what callers draw afterwards.
void jitterPartials (WaveSpec& spec, ArchetypeRandom& random, float amount)
{
    for (int i = 1; i < WaveSpec::numPartialLevels; ++i)
    {
        const float u = random.draw();
        const float a = (float) i * 0.03125f + 0.2f;
        const float twice = u + u;
        const float b = (twice - 1.0f) * amount;
        const float p = std::sqrt (a) * b;
        spec.partialLevels[(size_t) i] = p + spec.partialLevels[(size_t) i];
    }
}

juce::String getArchetypeName (int index)
{
    static const char* const names[numArchetypes] = { "Air Pad", "Glass Vox",    "Voice",        "Breath Flute",
                                                      "Wave Sweep", "Clicks",    "Strings",      "Super Saw",
                                                      "Ghost",   "Noise Spectrum", "Digital Bell", "Bubbles",
                                                      "Surf",    "Whale" };
    // The limit 13 is the table's last index, and the names follow the case order in
    // makeArchetypeWave, so a new archetype touches all three.
    return names[index < 0 ? 0 : (index > 13 ? 13 : index)];
}

namespace
{
using R = ArchetypeRandom;

// Draws n values first, so the later ones can go to the first-listed fields.
template <size_t n>
std::array<float, n> drawGroup (ArchetypeRandom& random)
{
    std::array<float, n> d {};
    for (auto& u : d)
        u = random.draw();
    return d;
}

WaveSpec airPad (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? airyVox() : whitePad();
    jitterPartials (s, r, 6.0f);
    s.unison = r.randInt (2, 5);
    s.unisonDetune = r.uniform (5.0f, 16.0f);
    s.noiseLevel = r.uniform (-26.0f, -10.0f);
    s.noiseLowCut = r.logUniform (200.0f, 2500.0f);
    s.noisePitched = r.uniform (0.0f, 0.7f);
    if (r.chance (0.5f))
    {
        // The five draws happen before the count is checked, so loopLength comes from the same
        // draw whether or not the recipe had room for another sweep.
        const auto d = drawGroup<5> (r);
        if (s.sweepCount < 2)
            addSweep (s, R::logUniformOf (d[4], 600.0f, 1500.0f), R::logUniformOf (d[3], 2500.0f, 7000.0f),
                      R::uniformOf (d[2], 0.4f, 1.0f), R::uniformOf (d[1], 4.0f, 12.0f), 1.0f,
                      R::randIntOf (d[0], 0, 3), 0.0f);
    }
    s.loopLength = r.uniform (2.0f, 3.6f);
    return s;
}

WaveSpec glassVox (ArchetypeRandom& r)
{
    WaveSpec s = glassChoir();
    for (int p = 2; p <= 8; ++p)
    {
        const float u = r.draw();
        const float scaled = u * 36.0f;
        const float shifted = scaled - 50.0f;
        // The range drops by 2 per partial: p = 2 falls in -54 to -18, p = 8 in -66 to -30. Entry
        // 0 keeps the recipe's level.
        s.partialLevels[(size_t) p - 1] = shifted - (float) (2 * p);
    }
    s.unison = r.randInt (2, 3);
    s.unisonDetune = r.uniform (3.0f, 9.0f);
    s.vibratoDepth = r.uniform (0.0f, 5.0f);
    s.loopLength = r.uniform (1.8f, 3.2f);
    return s;
}

WaveSpec voice (ArchetypeRandom& r)
{
    static const float vowels[5][3] = {
        { 760, 1150, 2500 }, { 330, 870, 2250 }, { 500, 1700, 2500 }, { 300, 2200, 2900 }, { 600, 950, 2450 },
    };
    WaveSpec s = r.chance (0.5f) ? softAh() : choirOoh();
    const auto d = drawGroup<4> (r);
    const int a = R::randIntOf (d[0], 0, 4);
    const int b = R::randIntOf (d[1], 0, 4);
    const float g1 = R::uniformOf (d[2], -10.0f, -2.0f);
    const float g2 = R::uniformOf (d[3], -24.0f, -12.0f);
    s.formantCount = 4;
    s.formantFreq = { vowels[a][0], vowels[a][1], vowels[a][2], 3400.0f };
    s.formantWidth = { 130.0f, 200.0f, 280.0f, 380.0f };
    s.formantGain = { 0.0f, g1, g2, -26.0f };
    // Equal vowels skip the chance draw as well, because && stops early, so the later fields then
    // use earlier draws. Without the morph, the target fields and the rate stay as the recipe set
    // them.
    if (a != b && r.chance (0.6f))
    {
        const int rate = r.randInt (1, 2);
        // The fourth formant has the same frequency, width and gain at both ends, so only the
        // lower three differ.
        s.formantFreqTo = { vowels[b][0], vowels[b][1], vowels[b][2], 3400.0f };
        s.formantWidthTo = { 130.0f, 200.0f, 280.0f, 380.0f };
        s.formantGainTo = { 0.0f, -6.0f, -18.0f, -26.0f };
        s.formantMorphRate = (float) rate;
    }
    s.unison = r.randInt (1, 4);
    s.unisonDetune = r.uniform (4.0f, 12.0f);
    s.loopLength = r.uniform (1.8f, 3.0f);
    return s;
}

WaveSpec breathFlute (ArchetypeRandom& r)
{
    WaveSpec s = bambooBreath();
    jitterPartials (s, r, 5.0f);
    s.noiseLevel = r.uniform (-18.0f, -8.0f);
    s.noiseHighCut = r.logUniform (1500.0f, 6000.0f);
    s.vibratoDepth = r.uniform (5.0f, 25.0f);
    s.vibratoRate = r.uniform (0.5f, 5.5f);
    s.loopLength = r.uniform (1.2f, 2.4f);
    return s;
}

WaveSpec waveSweep (ArchetypeRandom& r)
{
    WaveSpec s = tideSweep();
    s.sweepCount = 1;
    const auto d = drawGroup<6> (r);
    auto& first = s.sweeps[0];
    // The two ranges don't overlap, so from is always below to.
    first.from = R::logUniformOf (d[5], 150.0f, 600.0f);
    first.to = R::logUniformOf (d[4], 2500.0f, 10000.0f);
    first.width = R::uniformOf (d[3], 0.2f, 0.6f);
    first.gain = R::uniformOf (d[2], 14.0f, 26.0f);
    first.rate = (float) R::randIntOf (d[1], 1, 2);
    first.phase = 0.0f;
    first.shape = R::randIntOf (d[0], 0, 3);
    if (r.chance (0.6f))
    {
        s.sweepCount = 2;
        const auto e = drawGroup<7> (r);
        auto& second = s.sweeps[1];
        second.from = R::logUniformOf (e[6], 500.0f, 2000.0f);
        second.to = R::logUniformOf (e[5], 4000.0f, 12000.0f);
        second.width = R::uniformOf (e[4], 0.2f, 0.5f);
        second.gain = R::uniformOf (e[3], 8.0f, 18.0f);
        second.rate = (float) R::randIntOf (e[2], 1, 3);
        second.shape = R::randIntOf (e[1], 0, 3);
        second.phase = e[0];
    }
    // Both values are drawn in their own statements because C++ doesn't fix the order in which
    // function arguments are evaluated, and swapped draws would give another wave.
    const float even = r.chance (0.3f) ? -12.0f : 0.0f;
    const float slope = r.uniform (-7.0f, -3.0f);
    setPartialLaw (s, slope, even);
    for (auto& level : s.partialLevels)
    {
        const float cut = r.uniform (8.0f, 16.0f);
        level -= cut;
    }
    s.loopLength = r.uniform (1.0f, 2.6f);
    return s;
}

WaveSpec clicks (ArchetypeRandom& r)
{
    if (r.chance (0.35f))
    {
        WaveSpec s = dolphinClicks();
        s.eventHarmonics[0] = 0.0f;
        for (int entry : { 2, 4, 6, 8, 10 })
            s.eventHarmonics[(size_t) entry] = r.uniform (-30.0f, -3.0f);
        s.callPitch = r.logUniform (900.0f, 3200.0f);
        s.eventRate = r.logUniform (12.0f, 34.0f);
        s.callPhrases = r.randInt (1, 3);
        s.callLength = r.uniform (1.0f, 3.0f);
        s.callContour = r.uniform (0.1f, 0.5f);
        s.loopLength = r.uniform (4.5f, 7.0f);
        return s;
    }
    WaveSpec s = sonarClicks();
    for (auto& level : s.eventHarmonics)
        level = r.uniform (-64.0f, -6.0f);
    if (r.chance (0.5f))
        s.eventHold = r.uniform (0.02f, 0.07f);
    else
        s.eventHold = 0.0f;
    // Has to follow the loop, which would overwrite it. One of the first four entries ends at 0,
    // above the -6 ceiling of the drawn ones.
    s.eventHarmonics[(size_t) r.randInt (0, 3)] = 0.0f;
    s.eventRate = r.logUniform (1.5f, 8.0f);
    // Starting at 1 leaves out the empty mask, so at least one of the low eight bits is set.
    s.accentMask = r.randInt (1, 255);
    s.eventDecay = r.logUniform (0.005f, 0.05f);
    s.loopLength = r.uniform (1.5f, 3.0f);
    return s;
}

WaveSpec strings (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? ensembleStrings() : analogStrings();
    s.unison = r.randInt (3, 5);
    s.unisonDetune = r.uniform (6.0f, 18.0f);
    s.vibratoDepth = r.uniform (0.0f, 8.0f);
    // Otherwise the recipe's own noise fields remain, and loopLength comes two draws sooner.
    if (r.chance (0.4f))
    {
        s.noiseLevel = r.uniform (-24.0f, -14.0f);
        s.noiseLowCut = r.logUniform (2000.0f, 5000.0f);
        s.noiseHighCut = 16000.0f;
    }
    s.loopLength = r.uniform (2.0f, 3.6f);
    return s;
}

WaveSpec saws (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.6f) ? superSaw() : detunedPwm();
    s.unison = r.randInt (3, 5);
    s.unisonDetune = r.uniform (8.0f, 32.0f);
    return s;
}

WaveSpec ghost (ArchetypeRandom& r)
{
    WaveSpec s = breakwaterWhistle();
    s.vibratoDepth = r.uniform (6.0f, 40.0f);
    // With a count of 1, only slot 0 counts, and it is rewritten below.
    s.sweepCount = 1;
    s.vibratoRate = r.uniform (0.3f, 2.0f);
    const auto d = drawGroup<5> (r);
    auto& sweep = s.sweeps[0];
    sweep.from = R::logUniformOf (d[4], 600.0f, 2000.0f);
    sweep.to = R::logUniformOf (d[3], 3000.0f, 9000.0f);
    sweep.width = R::uniformOf (d[2], 0.3f, 0.7f);
    sweep.rate = 1.0f;
    sweep.gain = R::uniformOf (d[1], 6.0f, 16.0f);
    sweep.phase = 0.0f;
    sweep.shape = R::randIntOf (d[0], 0, 3);
    s.loopLength = r.uniform (2.4f, 4.0f);
    return s;
}

WaveSpec noiseSpectra (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? noiseSpectrum() : airVortex();
    s.noisePitchWidth = r.logUniform (0.015f, 0.15f);
    s.sweepCount = 1;
    s.noisePitched = r.uniform (0.3f, 1.0f);
    const auto d = drawGroup<6> (r);
    auto& sweep = s.sweeps[0];
    sweep.from = R::logUniformOf (d[5], 200.0f, 1500.0f);
    sweep.to = R::logUniformOf (d[4], 3000.0f, 12000.0f);
    sweep.width = R::uniformOf (d[3], 0.3f, 0.9f);
    sweep.gain = R::uniformOf (d[2], 8.0f, 20.0f);
    sweep.rate = (float) R::randIntOf (d[1], 1, 2);
    sweep.phase = 0.0f;
    sweep.shape = R::randIntOf (d[0], 0, 3);
    s.loopLength = r.uniform (2.0f, 4.0f);
    return s;
}

WaveSpec bells (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? digitalBell() : glassBell();
    const auto c = drawGroup<2> (r);
    // The first draw picks a low or a high band, and nothing between 0.03 and 0.1 comes out. Draws
    // of 0.2 and 0.5 give 0.015; 0.7 and 0.5 give 0.2.
    s.inharmonicity = c[0] < 0.5f ? R::uniformOf (c[1], 0.0f, 0.03f) : R::uniformOf (c[1], 0.1f, 0.3f);
    jitterPartials (s, r, 10.0f);
    s.decayTime = r.uniform (1.5f, 6.0f);
    return s;
}

WaveSpec bubbles (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? bubbleChoir() : reefSparkle();
    s.eventRate = r.logUniform (6.0f, 40.0f);
    const float n = r.uniform (1.0f, 4.0f);
    s.bubbleMinRatio = n;
    const float spread = r.uniform (2.0f, 8.0f);
    // Scaling the lower ratio keeps the upper one at least twice as large: n = 3 with a spread of
    // 4 gives 3 to 12.
    s.bubbleMaxRatio = spread * n;
    s.bubbleGlide = r.uniform (0.05f, 0.35f);
    s.eventDecay = r.logUniform (0.01f, 0.08f);
    return s;
}

WaveSpec surf (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? surfSwell() : streamFlow();
    s.ampLfoDepth = r.uniform (4.0f, 16.0f);
    s.loopLength = r.uniform (3.0f, 7.0f);
    s.noiseHighCut = r.logUniform (3000.0f, 12000.0f);
    return s;
}

WaveSpec whale (ArchetypeRandom& r)
{
    WaveSpec s = r.chance (0.5f) ? whaleSong() : dolphinWhistle();
    s.vibratoDepth = r.uniform (60.0f, 300.0f);
    s.vibratoRate = r.uniform (0.15f, 1.5f);
    s.loopLength = r.uniform (2.5f, 6.0f);
    return s;
}
} // namespace

WaveSpec makeArchetypeWave (int archetype, std::uint32_t seed)
{
    ArchetypeRandom r (archetype, seed);
    WaveSpec s;
    switch (archetype)
    {
        case 0: s = airPad (r); break;
        case 1: s = glassVox (r); break;
        case 2: s = voice (r); break;
        case 3: s = breathFlute (r); break;
        case 4: s = waveSweep (r); break;
        case 5: s = clicks (r); break;
        case 6: s = strings (r); break;
        case 7: s = saws (r); break;
        case 8: s = ghost (r); break;
        case 9: s = noiseSpectra (r); break;
        case 10: s = bells (r); break;
        case 11: s = bubbles (r); break;
        case 12: s = surf (r); break;
        // Out-of-range numbers share this procedure, yet the number still goes into the seeding,
        // so 13 and 20 with the same seed start from different states.
        default: s = whale (r); break;
    }
    // Set last, since the procedure's result replaces the whole of s. Seeds from 0x80000000 up are
    // stored as negative numbers, 0xFFFFFFFF as -1.
    s.seed = (int) seed;
    return s;
}
} // namespace brvl_gullwind::gwnd
