// Harmonara's sound builder, factory sounds, new sounds and the loudness
// normaliser.

#include <gtest/gtest.h>

#include "HarmonaraTestRig.h"
#include "hosted/harmonara/HarmonaraSounds.h"

#include <cmath>

using namespace HarmonaraTest;
using namespace brvl_harmonara;

namespace
{
// Everything a build writes: the state without the sound name.
juce::MemoryBlock soundOf (HarmonaraProcessor& p)
{
    p.setSoundName ("x");
    return stateOf (p);
}

juce::MemoryBlock built (int category, int variant, std::uint64_t seed)
{
    HarmonaraProcessor p;
    brimvale::Lcg48 random (seed);
    buildSound (p, random, category, variant);
    return soundOf (p);
}
} // namespace

// Seed 11 draws 0.00098539 first, so T = 2 + 1.5 x that = 2.00148, and
// 0.041631 next, so only odd harmonics of source 1 are drawn.
TEST (HarmonaraSounds, GlassBellsFollowsItsRecipeDrawForDraw)
{
    brimvale::Lcg48 probe (11);
    EXPECT_NEAR (probe.nextFloat(), 0.00098539f, 1e-7f);
    EXPECT_NEAR (probe.nextFloat(), 0.041631f, 1e-6f);

    HarmonaraProcessor p;
    brimvale::Lcg48 random (11);
    buildSound (p, random, 0, 0);
    EXPECT_NEAR (p.getPlainValue ("s1_ampD"), 2.00148f, 2e-5f);
    EXPECT_NEAR (p.getPlainValue ("s1_grp0_D"), 2.00148f, 2e-5f);
    EXPECT_EQ (p.getLevel (0, 0), 1.0f);
    int oddDrawn = 0;
    for (int n = 2; n <= 63; ++n)
    {
        if (n % 2 == 0 || n > 30)
            EXPECT_EQ (p.getLevel (0, n - 1), 0.0f) << n;
        else
            oddDrawn += p.getLevel (0, n - 1) > 0.0f ? 1 : 0;
        if (n % 2 == 1)
            EXPECT_EQ (p.getLevel (1, n - 1), 0.0f) << n; // source 2: even harmonics only
    }
    EXPECT_GT (oddDrawn, 0);
    EXPECT_EQ (p.getBus (0, 0), 0);
    EXPECT_EQ (p.getBus (0, 12), 3); // rule C: 13 and up on bus 3
    EXPECT_EQ (p.getPlainValue ("lfoTremolo"), 0.0f); // variant 0 stops before the LFO
    EXPECT_EQ (p.getSoundName(), "Init");
}

TEST (HarmonaraSounds, BuildsRepeatPerSeedAndOutOfRangeCategoriesBuildSweep)
{
    EXPECT_EQ (built (0, 0, 11), built (0, 0, 11));
    EXPECT_NE (built (0, 0, 11), built (0, 0, 12));
    EXPECT_EQ (built (12, 0, 5), built (11, 0, 5));
    EXPECT_EQ (built (-1, 0, 5), built (11, 0, 5));

    // What each category must keep, whatever the seed.
    for (std::uint64_t seed = 1; seed <= 12; ++seed)
    {
        HarmonaraProcessor p;
        brimvale::Lcg48 organ (seed);
        buildSound (p, organ, 1, (int) (seed % 2));
        EXPECT_EQ (p.getPlainValue ("s2_level"), 0.0f);
        EXPECT_GE (p.getLevel (0, 0), 0.7f);
        EXPECT_GE (p.getLevel (0, 1), 0.5f);
        for (int n : { 5, 7, 9, 11, 13, 20, 63 })
            EXPECT_EQ (p.getLevel (0, n - 1), 0.0f) << n;
        if (seed % 2 == 0)
            for (int i = 0; i < 63; ++i)
                ASSERT_EQ (p.getBus (0, i), 0);

        brimvale::Lcg48 brass (seed);
        buildSound (p, brass, 4, 0);
        EXPECT_EQ (p.getPlainValue ("s2_level"), 0.0f);

        // Temple Bell asks for bus decays up to 6 s; they end at 5 s.
        brimvale::Lcg48 temple (seed);
        buildSound (p, temple, 0, 1);
        EXPECT_LE (p.getPlainValue ("s1_grp0_D"), 5.0f);
        EXPECT_GE (p.getPlainValue ("s1_grp0_D"), 4.0f);
    }
}

TEST (HarmonaraSounds, NewSoundsAreNamedAfterCategoryAndSeed)
{
    struct Case
    {
        int category;
        juce::uint32 seed;
        const char* name;
    };
    for (auto c : { Case { 2, 7, "Pad 007" }, Case { 5, 1234567, "Choir 567" }, Case { 99, 42, "Sweep 042" },
                    Case { -5, 3, "Bell 003" } })
        EXPECT_EQ (newSoundName (c.category, c.seed), c.name);

    // The same suffix, different sounds; a new Bell of seed 11 draws its
    // variant first, so it is not "Glass Bells".
    HarmonaraProcessor p;
    juce::MemoryBlock sounds[3];
    for (int i = 0; i < 3; ++i)
    {
        makeNewSound (p, 2, (juce::uint32) (7 + 1000 * i));
        EXPECT_EQ (p.getSoundName(), "Pad 007");
        sounds[i] = soundOf (p);
    }
    EXPECT_NE (sounds[0], sounds[1]);
    EXPECT_NE (sounds[1], sounds[2]);
    makeNewSound (p, 0, 11);
    const auto newBell = soundOf (p);
    applyFactorySound (p, 0);
    EXPECT_EQ (p.getSoundName(), "Glass Bells");
    EXPECT_NE (soundOf (p), newBell);
}

TEST (HarmonaraSounds, FactorySoundsApplyByIndexAndComeOutBalanced)
{
    EXPECT_EQ (getFactorySounds().size(), (size_t) 20);
    EXPECT_EQ (getFactorySoundNames()[19], "Spectral Bloom");
    EXPECT_EQ (getSoundCategories().size(), 12);

    HarmonaraProcessor p;
    p.setSoundName ("Before");
    const auto before = stateOf (p);
    for (int index : { 20, -1 })
    {
        applyFactorySound (p, index);
        EXPECT_EQ (stateOf (p), before) << index;
    }
    const int version = p.getSoundNameVersion();
    for (int index : { 0, 8, 12, 19 })
    {
        applyFactorySound (p, index);
        EXPECT_EQ (p.getSoundName(), getFactorySounds()[(size_t) index].name);
        const float gain = p.getPlainValue ("masterGain");
        EXPECT_GE (gain, 0.02f);
        EXPECT_LE (gain, 1.5f);
        EXPECT_NE (gain, 0.7f) << index; // the normaliser set it
    }
    EXPECT_GT (p.getSoundNameVersion(), version);

    // A sound that renders silence keeps the gain it had.
    HarmonaraProcessor silent;
    set (silent, "s1_level", 0.0f);
    set (silent, "s2_level", 0.0f);
    silent.normaliseLoudness();
    EXPECT_EQ (silent.getPlainValue ("masterGain"), 0.7f);
}

// The test render: 216 blocks, note-on at 0 and the one note-off at offset
// 136 of block 172 (sample 88200).
TEST (HarmonaraSounds, NormaliserPlaysItsNoteForTwoSeconds)
{
    EXPECT_EQ (normaliserBlocks, 216);
    int offs = 0, ons = 0;
    for (int block = 0; block < normaliserBlocks; ++block)
    {
        juce::MidiBuffer midi;
        fillNormaliserMidi (block, midi);
        for (const auto m : midi)
        {
            if (m.getMessage().isNoteOn())
            {
                ++ons;
                EXPECT_EQ (block, 0);
                EXPECT_EQ (m.samplePosition, 0);
            }
            if (m.getMessage().isNoteOff())
            {
                ++offs;
                EXPECT_EQ (block, 172);
                EXPECT_EQ (m.samplePosition, 136);
                EXPECT_EQ (m.getMessage().getNoteNumber(), 60);
            }
        }
    }
    EXPECT_EQ (ons, 1);
    EXPECT_EQ (offs, 1);

    // A loud sound is turned down to about -15 dBFS of 100 ms RMS.
    HarmonaraProcessor p;
    set (p, "s2_level", 1.0f);
    p.normaliseLoudness();
    const float gain = p.getPlainValue ("masterGain");
    set (p, "masterGain", 1.0f);
    const auto left = renderNote (p, 44100.0, 60, 1.0, 512, 100.0f / 127.0f);
    double peak = 0.0;
    for (size_t start = 0; start + 4410 <= left.size(); start += 4410)
    {
        double sum = 0.0;
        for (size_t i = start; i < start + 4410; ++i)
            sum += (double) left[i] * left[i];
        peak = std::max (peak, std::sqrt (sum / 4410.0));
    }
    EXPECT_NEAR (gain, std::clamp (0.178 / peak, 0.02, 1.5), 1e-4);
}
