// Stormhold's tables: the band-limited levels, the slot identities, the
// procedural generator and its recipes, hostile recipes included.

#include "StormholdTestRig.h"

#include <cmath>
#include <complex>

using namespace stormhold_test;

namespace
{
// Magnitude of harmonic k of a 2048-sample cycle.
double harmonic (const float* x, int k)
{
    // A sine of amplitude A at harmonic k sums to A * 2048 / 2 in magnitude whatever its phase, so
    // the factor 2 / frameLength gives A back. At k = 0 the result would be twice the mean, so an
    // offset has to be measured with a plain sum.
    std::complex<double> sum;
    for (int j = 0; j < frameLength; ++j)
        sum += (double) x[j] * std::polar (1.0, -2.0 * 3.14159265358979323846 * k * j / frameLength);
    return 2.0 * std::abs (sum) / frameLength;
}

std::vector<float> recipeFrames (int kind, float a, float b, float c, int seed, int frames)
{
    return generateRecipeWavetable (kind, a, b, c, seed, frames);
}
} // namespace

TEST (StormholdWavetable, LevelsHoldTheirHarmonicsAndWrap)
{
    // A sine frame: the sine on every level.
    auto sine = makeWavetable ("sine", makeSineWave(), 1.0f);
    ASSERT_NE (sine, nullptr);
    EXPECT_EQ (sine->frameCount, 1);
    for (int L = 0; L < numTableLevels; ++L)
    {
        const float* level = sine->level (0, L);
        // Sample 512 is a quarter of the 2048-sample cycle, where the sine stands at its peak of
        // 1. The harmonic check ignores phase, so this one is needed to notice a shifted cycle.
        EXPECT_NEAR (level[512], 1.0f, 1.0e-5f) << L;
        EXPECT_NEAR (harmonic (level, 1), 1.0, 1.0e-6) << L;
    }

    // A saw frame plus an offset: level 2 holds exactly harmonics 1..7, no DC.
    auto saw = makeSawWave();
    for (auto& x : saw)
        x += 0.25f;
    auto table = makeWavetable ("saw", saw, 2.0f);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->cyclesPerFrame, 2.0f);
    const float* level2 = table->level (0, 2);
    double mean = 0.0;
    for (int j = 0; j < frameLength; ++j)
        mean += level2[j];
    EXPECT_NEAR (mean / frameLength, 0.0, 1.0e-6);
    // A saw between -1 and 1 has harmonic k at 2 / (pi k): about 0.637 for k = 1 and 0.091 for k =
    // 7. From 8 on next to nothing may be left, so the level has to end in a hard cut and not a
    // slope.
    for (int k = 1; k <= 7; ++k)
        EXPECT_NEAR (harmonic (level2, k), 2.0 / (3.14159265358979 * k), 1.0e-4) << k;
    for (int k = 8; k <= 20; ++k)
        EXPECT_LT (harmonic (level2, k), 1.0e-5) << k;
    // An ideal saw has about 6.4e-4 at harmonic 1000, so this floor shows that level 9 still
    // carries harmonics close to 1024, the most a 2048-sample cycle can hold.
    EXPECT_GT (harmonic (table->level (0, 9), 1000), 1.0e-4);

    // Each level has one sample past its cycle, equal to the first, so a reader that blends
    // samples j and j + 1 needs no wrap at j = 2047.
    for (int L = 0; L < numTableLevels; ++L)
        EXPECT_EQ (table->level (0, L)[0], table->level (0, L)[frameLength]) << L;
}

TEST (StormholdWavetable, WholeFramesOnly)
{
    // 4095 samples are one whole frame and 2047 left over, which add no frame. 2047 alone or an
    // empty vector give null rather than a table with a frameCount of 0.
    EXPECT_EQ (makeWavetable ("x", std::vector<float> (4095, 0.5f), 1.0f)->frameCount, 1);
    EXPECT_EQ (makeWavetable ("x", std::vector<float> (2047, 0.5f), 1.0f), nullptr);
    EXPECT_EQ (makeWavetable ("x", {}, 1.0f), nullptr);
    // A non-finite sample is dropped rather than spread over the frame.
    auto frames = makeSineWave();
    frames[100] = std::numeric_limits<float>::quiet_NaN();
    auto table = makeWavetable ("x", frames, 1.0f);
    for (float v : table->data)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (StormholdWavetable, SlotIdentities)
{
    const auto& names = wavetableNames();
    // Entries are pinned by index, so inserting or moving one shifts those after it and fails
    // here. Index 86 is the last slot; the generator test below takes 87 as outside.
    EXPECT_STREQ (names[0].shortName, "VA-PWM");
    EXPECT_STREQ (names[7].fileName, "polysaw i");
    EXPECT_EQ (names[7].divisor, 2.0f);
    EXPECT_STREQ (names[71].shortName, "A.I.");
    EXPECT_EQ (names[82].divisor, 16.0f);
    EXPECT_EQ (names[86].group, 4);
    EXPECT_EQ (names[50].group, 2);
}

TEST (StormholdGenerator, FrameCountsAndDeterminism)
{
    EXPECT_EQ (recipeFrames (3, 0.5f, 0.5f, 0.5f, 1, 1).size(), 2u * frameLength);
    EXPECT_EQ (recipeFrames (3, 0.5f, 0.5f, 0.5f, 1, 200).size(), 64u * frameLength);

    // Kinds 6, 10 and 11 follow the seed; the others ignore it.
    for (int kind = 0; kind <= 11; ++kind)
    {
        SCOPED_TRACE (kind);
        const auto once = recipeFrames (kind, 0.4f, 0.6f, 0.3f, 7, 4);
        EXPECT_EQ (once, recipeFrames (kind, 0.4f, 0.6f, 0.3f, 7, 4));
        const bool seeded = kind == 6 || kind == 10 || kind == 11;
        // One comparison checks both directions: seeds 7 and 8 must give different frames for the
        // three seeded kinds and exactly equal ones for the other nine.
        EXPECT_EQ (once != recipeFrames (kind, 0.4f, 0.6f, 0.3f, 8, 4), seeded);
        for (float x : once)
            ASSERT_TRUE (std::isfinite (x));
    }

    // Any kind outside 0..11 is kind 10.
    const auto ten = recipeFrames (10, 0.3f, 0.2f, 0.7f, 3, 3);
    for (int kind : { 12, -1, 1000 })
        EXPECT_EQ (recipeFrames (kind, 0.3f, 0.2f, 0.7f, 3, 3), ten) << kind;

    // Kind 10's phases: shared by all frames at c <= 0.5, one set per frame above.
    auto phaseOf = [] (const std::vector<float>& frames, int frame, int k) {
        std::complex<double> sum;
        for (int j = 0; j < frameLength; ++j)
            sum += (double) frames[(size_t) (frame * frameLength + j)] * std::polar (1.0, -2.0 * 3.14159265358979 * k * j / frameLength);
        return std::arg (sum);
    };
    // The two recipes differ only in c, one on each side of 0.5, so a phase change between frames
    // 0 and 2 comes from that rule alone. The fixed seed keeps the gap of more than 1e-2
    // repeatable.
    const auto shared = recipeFrames (10, 0.0f, 0.0f, 0.4f, 5, 3);
    const auto own = recipeFrames (10, 0.0f, 0.0f, 0.6f, 5, 3);
    EXPECT_NEAR (phaseOf (shared, 0, 1), phaseOf (shared, 2, 1), 1.0e-3);
    EXPECT_GT (std::abs (phaseOf (own, 0, 1) - phaseOf (own, 2, 1)), 1.0e-2);
}

TEST (StormholdGenerator, SpecialShapes)
{
    // Index 0: 32 pulse frames narrowing from 0.5 to 0.04 of the cycle.
    const auto pulse = generateWavetable (0);
    ASSERT_EQ (pulse.size(), 32u * frameLength);
    auto highShare = [&] (int frame) {
        int high = 0;
        // The share of samples above zero serves as the pulse width: 0.5 is 1024 samples and 0.04
        // about 82. The tolerance of 0.03 is some 61 samples.
        for (int j = 0; j < frameLength; ++j)
            high += pulse[(size_t) (frame * frameLength + j)] > 0.0f ? 1 : 0;
        return (double) high / frameLength;
    };
    EXPECT_NEAR (highShare (0), 0.5, 0.03);
    EXPECT_NEAR (highShare (31), 0.04, 0.03);

    // Index 2: square then saw, normalised (peak between 1 and 1.9).
    const auto squareSaw = generateWavetable (2);
    ASSERT_EQ (squareSaw.size(), 2u * frameLength);
    auto expectedSquare = makeSquareWave();
    normaliseFrames (expectedSquare);
    EXPECT_EQ (std::vector<float> (squareSaw.begin(), squareSaw.begin() + frameLength), expectedSquare);

    // Outside the slots: the first group's recipe of 16 frames.
    EXPECT_EQ (generateWavetable (87).size(), 16u * frameLength);
    EXPECT_EQ (generateWavetable (-5).size(), 16u * frameLength);
    for (int slot = 0; slot < numWavetableSlots; ++slot)
        EXPECT_GE (generateWavetable (slot).size(), 2u * frameLength) << slot;

    // Kind 11 at a = 1: the chord {0, 7, 12} at harmonics 16, 24, 32.
    const auto chord = recipeFrames (11, 1.0f, 0.0f, 0.0f, 1, 2);
    // The intervals are semitones above harmonic 16, rounded to whole harmonics: 16 * 2^(7/12) is
    // 23.97, so 24, and 12 semitones double it to 32. Harmonic 20 is where 4 semitones would land
    // (20.16), a note this chord lacks.
    const double root = harmonic (chord.data(), 16);
    EXPECT_GT (harmonic (chord.data(), 24), 0.5 * root);
    EXPECT_GT (harmonic (chord.data(), 32), 0.5 * root);
    EXPECT_LT (harmonic (chord.data(), 20), 1.0e-3 * root);
}

TEST (StormholdGenerator, KindSpectraFollowTheirAmplitudeLaws)
{
    // Ratios of harmonics within one frame (normalising scales a frame as a
    // whole), each from its kind's amplitude formula at the frame's position.
    const double pi = 3.14159265358979323846;
    struct Row
    {
        const char* what;
        int kind;
        float a, b, c;
        int frames, frame, k, reference;
        double ratio;
    };
    // Frame 0 sits at the start of the sweep and the last frame at its end, so frame 1 of 4 is a
    // third of the way. For the plain pulse, |sin(3 pi / 2)| / 3 over sin(pi / 2) gives 1/3. With
    // c = 0.5 the exponent grows by 1.5 * 2 / 124 = 0.024 from harmonic 1 to 3, which lowers the
    // ratio to about 0.325.
    const Row rows[] = {
        { "pulse at width 0.5: sin(pi k d) / k", 0, 0.5f, 0.0f, 0.0f, 2, 0, 3, 1, 1.0 / 3.0 },
        { "pulse: no even harmonics at width 0.5", 0, 0.5f, 0.0f, 0.0f, 2, 0, 2, 1, 0.0 },
        { "pulse with the c roll-off exp(-3ck / 4R)", 0, 0.5f, 0.0f, 0.5f, 2, 0, 3, 1, std::exp (-1.5 * 2.0 / 124.0) / 3.0 },
        { "hard sync at P = 1 is a falling saw", 1, 0.5f, 0.0f, 0.0f, 2, 0, 2, 1, std::sin (pi / 2048.0) / std::sin (2.0 * pi / 2048.0) },
        { "shape morph starts at the sine", 2, 1.0f, 0.0f, 0.0f, 4, 0, 3, 1, 0.0 },
        { "shape morph a third on is the triangle", 2, 1.0f, 0.0f, 0.0f, 4, 1, 3, 1, 1.0 / 9.0 },
        { "FM without index is a sine", 5, 0.0f, 0.5f, 0.0f, 2, 0, 2, 1, 0.0 },
        { "full reduction levels keep the saw", 8, 0.0f, 0.0f, 0.0f, 2, 0, 2, 1, 0.5 },
        { "drawbars at pull 1: the fundamental alone", 9, 1.0f, 0.5f, 0.0f, 2, 0, 2, 1, 0.0 },
        { "drawbar 3 at full pull: 1 / (1 + b)", 9, 1.0f, 0.5f, 0.0f, 2, 1, 3, 1, 1.0 / 1.5 },
        { "drawbar 16 at full pull: 1 / (1 + 8b)", 9, 1.0f, 0.5f, 0.0f, 2, 1, 16, 1, 1.0 / 5.0 },
        { "no drawbar for harmonic 5", 9, 1.0f, 0.5f, 0.0f, 2, 1, 5, 1, 0.0 },
        { "the 0.04 c bump at harmonic 40", 9, 1.0f, 0.5f, 1.0f, 2, 0, 40, 1, 0.04 / (1.0 + 0.04 * std::exp (-39.0 * 39.0 / 300.0)) },
        { "chord: the third at 0.8", 11, 0.0f, 0.0f, 0.0f, 2, 0, 19, 16, 0.8 },
        { "chord: the fifth at 0.8", 11, 0.0f, 0.0f, 0.0f, 2, 0, 24, 16, 0.8 },
        { "chord: the root's second partial 1.5 e^(-i/R) / i^T", 11, 0.0f, 0.0f, 0.0f, 2, 0, 32, 16, 1.5 * std::exp (-1.0) / std::pow (2.0, 2.6) },
    };
    for (const auto& row : rows)
    {
        const auto frames = recipeFrames (row.kind, row.a, row.b, row.c, 1, row.frames);
        const float* x = frames.data() + (size_t) row.frame * frameLength;
        // The tolerance is 0.2 % of the ratio but at least 2e-4, so that rows expecting 0 still
        // have some room: a ratio of 0.8 allows 1.6e-3.
        EXPECT_NEAR (harmonic (x, row.k) / harmonic (x, row.reference), row.ratio, 2.0e-3 * std::max (row.ratio, 0.1)) << row.what;
    }
}

TEST (StormholdGenerator, NormalisingFrames)
{
    struct Row
    {
        const char* what;
        std::function<float (int)> sample;
        float peakAfter;
    };
    // Silence has no peak to divide by and must stay at 0. The sine at 0.1 needs a gain of 10. The
    // pulse is high for 82 of 2048 samples, which makes its mean square 0.04 and its RMS 0.2.
    const Row rows[] = {
        { "silence stays silent", [] (int) { return 0.0f; }, 0.0f },
        { "a quiet sine ends at peak 1", [] (int j) { return 0.1f * std::sin (2.0f * 3.14159265f * j / 2048.0f); }, 1.0f },
        // Peak 1, RMS 0.2: the gain 2 is held to 1.9 / peak.
        { "a narrow pulse rises to 1.9", [] (int j) { return j < 82 ? 1.0f : 0.0f; }, 1.9f },
    };
    for (const auto& row : rows)
    {
        std::vector<float> frame (frameLength);
        for (int j = 0; j < frameLength; ++j)
            frame[(size_t) j] = row.sample (j);
        normaliseFrames (frame);
        float peak = 0.0f;
        for (float x : frame)
            peak = std::max (peak, std::abs (x));
        EXPECT_NEAR (peak, row.peakAfter, 1.0e-4f) << row.what;
    }
}

TEST (StormholdGenerator, HostileRecipesFinishQuicklyWithClampedValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Row
    {
        WavetableRecipe recipe;
        WavetableRecipe runs;
    };
    // Finite values outside 0..1 go to the nearer end, -0.05 to 0 and 1e9 to 1, but NaN and both
    // infinities become 0, so +inf does not end at 1. Frame counts are held to 2..64. The seed
    // passes unchanged, even the smallest int.
    const Row rows[] = {
        { { 3, 0.5f, 0.5f, 1.0e9f, 1, 64 }, { 3, 0.5f, 0.5f, 1.0f, 1, 64 } },
        { { 7, 0.5f, 0.5f, 1.0e9f, 1, 64 }, { 7, 0.5f, 0.5f, 1.0f, 1, 64 } },
        { { 6, nan, 0.5f, 6.0e8f, 1, 64 }, { 6, 0.0f, 0.5f, 1.0f, 1, 64 } },
        { { 10, -0.05f, inf, -inf, 1, 1000000 }, { 10, 0.0f, 0.0f, 0.0f, 1, 64 } },
        { { 11, 2.0f, -3.0f, nan, std::numeric_limits<int>::min(), -7 }, { 11, 1.0f, 0.0f, 0.0f, std::numeric_limits<int>::min(), 2 } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.recipe.kind);
        EXPECT_EQ (sanitisedRecipe (row.recipe), row.runs);
        // The generator builds from the clamped recipe alone, so the hostile
        // one does the bounded work of the one it equals.
        const auto frames = generateRecipeWavetable (row.recipe);
        EXPECT_EQ (frames.size(), (size_t) frameLength * (size_t) row.runs.frames);
        EXPECT_EQ (frames, generateRecipeWavetable (row.runs));
        for (float x : frames)
            ASSERT_TRUE (std::isfinite (x));
    }
}
