// Kestrel's random presets: the menu, names, the zero-variation roll, and
// what every roll keeps tame.

#include "KestrelTestRig.h"

#include "hosted/kestrel/KestrelRandomPresets.h"

#include <gtest/gtest.h>

#include <regex>

using namespace KestrelTest;

TEST (KestrelRandomPresets, FactoryTableHasItsCountsAndTheMenuItsEntries)
{
    int counts[numCategories] {};
    for (const auto& p : factoryPrograms)
    {
        // The category is checked before it indexes counts, and a failed ASSERT leaves the test,
        // so a value outside the range cannot write past the array.
        ASSERT_GE (p.category, 0);
        ASSERT_LT (p.category, numCategories);
        ++counts[p.category];
        // A NaN fails here too, because both comparisons are false for it.
        for (float v : p.values) ASSERT_TRUE (v >= 0.0f && v <= 1.0f);
    }
    const int expected[numCategories] = { 79, 45, 14, 33, 41, 41, 60, 9, 33, 29 };
    for (int c = 0; c < numCategories; ++c) EXPECT_EQ (counts[c], expected[c]) << c;
    ASSERT_EQ (getRandomMenu().size(), 14u);
    EXPECT_STREQ (getRandomMenu()[13].label, "Blend two presets");
    EXPECT_STREQ (getRandomMenu()[12].heading, "Variations");
}

TEST (KestrelRandomPresets, ZeroVariationGivesAFactoryProgramAndANameOfItsCategory)
{
    std::mt19937 rng (7);
    const auto rolled = rollRandomPreset (0, defaultValues(), 0.0f, rng);
    EXPECT_TRUE (std::regex_match (rolled.name, std::regex ("LD [A-Z][a-z]+ [A-Z][a-z]+")));
    bool found = false;
    // The values are compared exactly, float by float, so at variation 0 a roll must be an
    // unaltered copy of a program of category 0, not merely a close one.
    for (const auto& p : factoryPrograms)
        found = found || (p.category == 0 && std::equal (rolled.values.begin(), rolled.values.end(), p.values));
    EXPECT_TRUE (found);
    // Out-of-range indexes act as the nearest entry.
    EXPECT_EQ (rollRandomPreset (-3, defaultValues(), 0.5f, rng).name.substr (0, 3), "LD ");
    // Index 20 is past the last entry, 13, so it rolls "Blend two presets", whose names start with
    // "MIX ". In the same way -3 becomes entry 0 and gives "LD ".
    EXPECT_EQ (rollRandomPreset (20, defaultValues(), 0.5f, rng).name.substr (0, 4), "MIX ");
}

TEST (KestrelRandomPresets, EveryRollStaysTameAndSuperRandomStaysInKey)
{
    std::mt19937 rng (11);
    ParameterValues current = defaultValues();
    // 0.2 lies below the 0.3 floor that the other rolls keep for this value, so a mutation that
    // raised the volume into that range would show up.
    current[59] = 0.2f;
    for (int round = 0; round < 40; ++round)
        for (int menu = 0; menu < 14; ++menu)
        {
            const auto r = rollRandomPreset (menu, current, 0.7f, rng);
            EXPECT_EQ (r.values[86], 1.0f);
            EXPECT_EQ (r.values[87], 1.0f);
            EXPECT_LE (r.values[41], 0.6f);
            EXPECT_LE (r.values[76], 0.6f);
            if (menu == 12)
            {
                EXPECT_EQ (r.values[59], 0.2f); // a mutation keeps the volume
                for (int kept : { 4, 5, 6, 45, 46, 47, 48, 50, 51, 52, 53, 54, 55, 56, 63 })
                    EXPECT_EQ (r.values[(size_t) kept], current[(size_t) kept]) << kept;
            }
            else
                EXPECT_TRUE (r.values[59] >= 0.3f && r.values[59] <= 0.95f);
            if (menu == 11)
            {
                // 0.484375 is 31/64, which a float holds exactly, so plain equality is enough.
                EXPECT_EQ (r.values[55], 0.484375f);
                EXPECT_EQ (r.values[92], 0.0f);
                for (int semi : { 4, 5, 6 })
                {
                    const auto text = formatParameterValue (semi, r.values[(size_t) semi]);
                    EXPECT_TRUE (text == "-12" || text == "0" || text == "12") << text;
                }
            }
        }
}

TEST (KestrelRandomPresets, MutationMarksTheNameOnceAndTheProcessorStoresTheMenu)
{
    KestrelProcessor p;
    int calls = 0;
    p.setProgramChangeCallback ([&] { ++calls; });
    p.randomizeProgram (12, 0.5f);
    EXPECT_EQ (p.programName, "Init *");
    p.randomizeProgram (12, 0.5f);
    // The name already ends in the mark, so a second mutation must not turn it into "Init * *".
    EXPECT_EQ (p.programName, "Init *");
    p.randomizeProgram (20, 3.0f);
    // The processor stores both arguments as they were given. Only the roll moves 20 to the
    // nearest entry, as the "MIX " name shows.
    EXPECT_EQ (p.randomMenu, 20);
    EXPECT_EQ (p.randomVariation, 3.0f);
    EXPECT_TRUE (p.programName.startsWith ("MIX "));
    EXPECT_EQ (calls, 3);
}

// A mutation moves the current sound by random amounts scaled by
// 0.05 + 0.95 x strength: even a strength of 0 moves it, about a twentieth as
// far as a strength of 1, and the pitch stays where it was.
TEST (KestrelRandomPresets, MutationMovesEvenAtZeroStrengthAndScalesWithIt)
{
    const auto current = defaultValues();
    double moved[2] {};
    for (int strength = 0; strength < 2; ++strength)
    {
        // Both strengths start from the same seed, so the difference between the two sums comes
        // from the strength and not from other random numbers.
        std::mt19937 rng (23);
        for (int round = 0; round < 200; ++round)
        {
            const auto r = rollRandomPreset (12, current, (float) strength, rng);
            EXPECT_TRUE (r.name.empty());
            for (int semi : { 4, 5, 6 })
                EXPECT_EQ (r.values[(size_t) semi], current[(size_t) semi]);
            for (int i = 0; i < numParameters; ++i)
                moved[strength] += std::abs (r.values[(size_t) i] - current[(size_t) i]);
        }
    }
    EXPECT_GT (moved[0], 0.0) << "a strength of 0 still moves the sound";
    // By the formula the ratio is 0.05 / (0.05 + 0.95) = 0.05, which lies inside the window of
    // 0.02 to 0.12. If a strength of 1 moved nothing, the division would give infinity or NaN and
    // fail the upper bound.
    const double ratio = moved[0] / moved[1];
    EXPECT_GT (ratio, 0.02);
    EXPECT_LT (ratio, 0.12);
}
