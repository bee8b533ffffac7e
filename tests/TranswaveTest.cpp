// The transwave table generator (deterministic from its seed, band-limited
// levels, normalised frames) and the oscillator around it: level choice,
// scanning, the seed in the saved state.

#include "SignalTestSupport.h"
#include "modules/osc/TranswaveModule.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace brimvale;
using Table = TranswaveModule::Table;

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<TranswaveModule> makeTranswave()
{
    auto m = createModule (getModuleRegistry(), "osc.transwave");
    auto* t = dynamic_cast<TranswaveModule*> (m.get());
    if (t == nullptr)
        return nullptr;
    m.release();
    std::unique_ptr<TranswaveModule> result (t);
    result->prepare (rate);
    result->beginBlock();
    return result;
}

// Largest difference between two tables, or infinity when their shapes differ.
double tableDifference (const Table& a, const Table& b)
{
    if (a.frameCount != b.frameCount || a.archetypeIndex != b.archetypeIndex
        || a.frameData.size() != b.frameData.size())
        return std::numeric_limits<double>::infinity();
    double d = 0.0;
    for (size_t f = 0; f < a.frameData.size(); ++f)
        for (size_t j = 0; j < (size_t) Table::numLevels; ++j)
        {
            const auto& x = a.frameData[f].levels[j];
            const auto& y = b.frameData[f].levels[j];
            if (x.size() != y.size())
                return std::numeric_limits<double>::infinity();
            for (size_t i = 0; i < x.size(); ++i)
                d = std::max (d, (double) std::abs (x[i] - y[i]));
        }
    return d;
}

// Share of a cycle's energy in harmonics above `highest` (the cycle's length a power of two).
double energyAbove (const std::vector<float>& cycle, int highest)
{
    const int n = (int) cycle.size();
    const int order = juce::roundToInt (std::log2 ((double) n));
    std::vector<float> data ((size_t) n * 2, 0.0f);
    std::copy (cycle.begin(), cycle.end(), data.begin());
    juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
    double above = 0.0, total = 0.0;
    for (int k = 1; k < n / 2; ++k)
    {
        const double e = (double) data[(size_t) k] * data[(size_t) k];
        total += e;
        if (k > highest)
            above += e;
    }
    return above / std::max (total, 1e-30);
}
} // namespace

//==============================================================================
TEST (TranswaveGenerator, TheSameInputsGiveTheSameTableDrawForDraw)
{
    struct Case
    {
        std::uint32_t seed;
        int archetype, frames;
    };
    const Case cases[] = { { 23063, 0, 0 }, { 3000000000u, 5, 2 }, { 7, 11, 1 }, { 991, 9, 1 }, { 12, 1, 1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.seed) + " " + juce::String (c.archetype) + " " + juce::String (c.frames));
        const auto a = transwave::generateTable (c.seed, c.archetype, c.frames);
        const auto b = transwave::generateTable (c.seed, c.archetype, c.frames);
        // Floating-point functions may differ between platforms, not between runs.
        EXPECT_LE (tableDifference (*a, *b), 1.0e-6);
        EXPECT_EQ (a->seed, c.seed);
        EXPECT_EQ (a->archetype, c.archetype);
        EXPECT_EQ (a->frames, c.frames);
        if (c.archetype > 0)
            EXPECT_EQ (a->archetypeIndex, c.archetype - 1);
    }
    EXPECT_GT (tableDifference (*transwave::generateTable (1, 4, 1), *transwave::generateTable (2, 4, 1)), 1.0e-3);

    // The table of a new module, pinned so that a change in the draw order shows up.
    const auto fresh = transwave::generateTable (TranswaveModule::defaultSeed, 0, 0);
    EXPECT_EQ (fresh->archetypeIndex, 0);
    EXPECT_EQ (fresh->frameCount, 128);
    const float pinned[] = { -0.07563f, -0.18489f, -0.20629f, -0.14604f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (fresh->frameData[0].levels[0][(size_t) i], pinned[i], 2.0e-4f) << i;
}

// The draws the Part fixes for "Auto", worked out here from the 48-bit
// generator itself: the archetype is the first draw, u * 12 >> 32; the frame
// count the next one, lo + (hi - lo) * min(u * 2^-32, 0.9999999) rounded to
// even, from the archetype's "Frames when Auto" range.
TEST (TranswaveGenerator, AutoArchetypeAndFramesAreTheSeedsFirstDraws)
{
    struct Range
    {
        float lo, hi;
    };
    const Range autoFrames[12] = { { 96, 200 },  { 96, 140 }, { 120, 200 }, { 96, 140 }, { 96, 200 },  { 96, 140 },
                                   { 120, 200 }, { 96, 140 }, { 120, 209 }, { 96, 200 }, { 120, 209 }, { 96, 174 } };
    auto draw = [] (std::uint64_t& state) {
        state = (state * 0x5DEECE66DULL + 11ULL) & ((1ULL << 48) - 1);
        return (std::uint32_t) (state >> 16);
    };
    auto frameCount = [&] (std::uint64_t& state, int archetype) {
        const float f = std::min ((float) draw (state) / 4294967296.0f, 0.9999999f);
        const auto& r = autoFrames[archetype];
        return juce::jlimit (4, 256, (int) std::nearbyint (r.lo + (r.hi - r.lo) * f));
    };

    for (std::uint32_t seed : { 1u, 23063u, 3000000000u, 4294967295u })
    {
        SCOPED_TRACE (seed);
        std::uint64_t state = seed;
        const int archetype = (int) (((std::uint64_t) draw (state) * 12u) >> 32);
        const int frames = frameCount (state, archetype);
        const auto table = transwave::generateTable (seed, 0, 0);
        EXPECT_EQ (table->archetypeIndex, archetype);
        EXPECT_EQ (table->frameCount, frames);
        EXPECT_EQ ((int) table->frameData.size(), frames);

        // A chosen archetype draws nothing for itself: the frame count is the first draw.
        for (int choice : { 3, 9 })
        {
            std::uint64_t fixed = seed;
            EXPECT_EQ (transwave::generateTable (seed, choice, 0)->frameCount, frameCount (fixed, choice - 1))
                << "archetype " << choice;
        }
    }
}

TEST (TranswaveGenerator, FrameCountsFollowTheChoiceAndAutoDrawsOneMore)
{
    const int fixed[] = { 0, 16, 32, 64, 128, 256 };
    for (int choice = 1; choice <= 5; ++choice)
        EXPECT_EQ (transwave::generateTable (5, 5, choice)->frameCount, fixed[choice]);

    for (std::uint32_t seed = 1; seed <= 5; ++seed)
    {
        const auto t = transwave::generateTable (seed, 5, 0); // "Unrelated"
        EXPECT_GE (t->frameCount, 96);
        EXPECT_LE (t->frameCount, 200);
        // With the count fixed at the same value the draws after it shift.
        const int index =
            (int) std::distance (std::begin (fixed), std::find (std::begin (fixed), std::end (fixed), t->frameCount));
        if (index < 6)
            EXPECT_GT (tableDifference (*t, *transwave::generateTable (seed, 5, index)), 1.0e-3);
    }
}

TEST (TranswaveGenerator, LevelsAreBandLimitedAndFramesNormalised)
{
    for (const int archetype : { 1, 3, 6, 10, 11 })
    {
        SCOPED_TRACE (archetype);
        const auto t = transwave::generateTable (77, archetype, 1);
        ASSERT_EQ (t->frameCount, 16);
        for (int f = 0; f < t->frameCount; f += 5)
        {
            const auto& frame = t->frameData[(size_t) f];
            float peak = 0.0f;
            double squares = 0.0;
            for (float v : frame.levels[0])
            {
                peak = std::max (peak, std::abs (v));
                squares += (double) v * v;
            }
            const double r = std::sqrt (squares / 2048.0);
            EXPECT_LE (peak, 0.97f + 1e-4f);
            EXPECT_LE (r, 0.3 + 1e-4);
            EXPECT_TRUE (std::abs (peak - 0.97f) < 1e-3f || std::abs (r - 0.3) < 1e-3);

            for (int j = 1; j < Table::numLevels; ++j)
            {
                const auto& level = frame.levels[(size_t) j];
                ASSERT_EQ ((int) level.size(), Table::lengthOfLevel (j));
                EXPECT_LE (energyAbove (level, Table::harmonicsOfLevel (j)), 1e-8) << "level " << j;
            }
        }
    }
}

TEST (TranswaveGenerator, SparseArchetypesKeepFewHarmonics)
{
    struct Case
    {
        int index;
        int most;
    };
    for (const auto c : { Case { 2, 14 }, Case { 7, 9 } }) // Bell Stack, Organ Drawbar
    {
        const auto& archetype = transwave::getArchetype (c.index);
        for (std::uint64_t seed = 1; seed < 6; ++seed)
        {
            Lcg48 r (seed);
            const auto set = transwave::makePartialSet (r, archetype);
            std::vector<float> spectrum;
            Lcg48 picks (seed + 977);
            transwave::renderPartialSpectrum (set, spectrum, -1.0f, c.most, &picks, archetype, nullptr);
            const auto kept = std::count_if (spectrum.begin(), spectrum.end(), [] (float a) { return a > 0.0f; });
            EXPECT_GE (kept, 1);
            EXPECT_LE (kept, c.most);
            EXPECT_EQ (spectrum[0], 0.0f);
        }
    }
}

// Each call builds a new table, the same one sample for sample for the same inputs.
TEST (TranswaveGenerator, EveryCallBuildsANewTableOfItsInputs)
{
    const auto a = generateTranswaveTable (4242, 3, 1);
    const auto b = generateTranswaveTable (4242, 3, 1);
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);
    EXPECT_NE (a.get(), b.get());
    EXPECT_EQ (tableDifference (*a, *b), 0.0);
    EXPECT_EQ (a->seed, 4242u);
    EXPECT_EQ (a->archetype, 3);
    EXPECT_EQ (a->frames, 1);
}

//==============================================================================
TEST (TranswaveOscillator, TheLevelKeepsEveryHarmonicBelowTheLimit)
{
    struct Case
    {
        double hz;
        int level;
    };
    // At 44.1 kHz the limit is 19845 Hz; level 5, 31 harmonics, is the last
    // resort for every note above 315 Hz.
    const Case cases[] = { { 9.0, 0 },     { 100.0, 3 },  { 300.0, 4 },   { 315.0, 4 },
                           { 316.0, 5 },   { 711.0, 5 },  { 2000.0, 5 },  { 30000.0, 5 } };
    for (const auto& c : cases)
    {
        const int j = Table::levelForFrequency (c.hz, 44100.0);
        EXPECT_EQ (j, c.level) << c.hz << " Hz";
        if (j < 5)
            EXPECT_LE (Table::harmonicsOfLevel (j) * c.hz, 0.45 * 44100.0);
    }
    EXPECT_EQ (Table::numLevels, 6);
    EXPECT_EQ (Table::harmonicsOfLevel (5), 31);
    EXPECT_EQ (Table::lengthOfLevel (5), 64);
}

TEST (TranswaveOscillator, ScanModesMoveTheDisplayedPosition)
{
    struct Case
    {
        float mode, position, time;
        int samples;
        float expected;
    };
    const Case cases[] = {
        { 4.0f, 0.0f, 0.05f, 4800, 1.0f }, // Once stops at the end
        { 3.0f, 0.0f, 0.05f, 2400, 1.0f }, // Ping-Pong turns after 2400 samples at 48 kHz
        { 3.0f, 0.0f, 0.05f, 4800, 0.0f }, // ... and is back at the start
        { 3.0f, 0.0f, 0.05f, 1200, 0.5f },   { 1.0f, 100.0f, 0.05f, 1200, 0.5f }, // Forward from 100 % wraps
        { 2.0f, 0.0f, 0.05f, 600, 0.75f },                                        // Backward runs down from the end
        { 0.0f, 100.0f, 0.05f, 1200, 1.0f },                                      // Off holds the knob
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " / " + juce::String (c.samples));
        auto m = makeTranswave();
        m->setParameter ("scanMode", c.mode);
        m->setParameter ("position", c.position);
        m->setParameter ("scanTime", c.time);
        m->noteOn (0, 60, false);
        m->setVelocity (0, 1.0f);
        StereoFrame in[2] {}, out[1] {};
        for (int i = 0; i < c.samples; ++i)
            m->processVoice (0, in, out);
        EXPECT_NEAR (m->getDisplayedPosition(), c.expected, 2e-3f);
    }

    // Pos Mod scales and inverts the Pos In signal; without voices the knob shows.
    auto m = makeTranswave();
    m->setParameter ("scanMode", 0.0f);
    m->setParameter ("position", 50.0f);
    m->noteOn (0, 60, false);
    StereoFrame in[2] { { 0.3f, 0.3f }, {} }, out[1] {};
    m->processVoice (0, in, out);
    EXPECT_NEAR (m->getDisplayedPosition(), 0.8f, 1e-5f);
    m->setParameter ("posDepth", -100.0f);
    m->processVoice (0, in, out);
    EXPECT_NEAR (m->getDisplayedPosition(), 0.2f, 1e-5f);
    m->beginBlock();
    m->setParameter ("position", 25.0f);
    m->beginBlock();
    EXPECT_NEAR (m->getDisplayedPosition(), 0.25f, 1e-6f);
}

TEST (TranswaveOscillator, TheSeedRoundTripsAndDamagedStatesKeepIt)
{
    auto m = makeTranswave();
    EXPECT_EQ (m->saveExtraState(), "TW1 23063");
    ASSERT_NE (m->getPendingTable(), nullptr);
    EXPECT_EQ (m->getPendingTable()->seed, 23063u);

    m->restoreExtraState ("TW1 3000000000");
    EXPECT_EQ (m->getSeed(), 3000000000u);
    EXPECT_EQ (m->saveExtraState(), "TW1 3000000000");
    EXPECT_EQ (m->getPendingTable()->seed, 3000000000u);

    // Frames changed off the message thread: the state restore rebuilds for it.
    m->setParameter ("frames", 1.0f);
    for (auto* bad : { "TW2 5", "TW1", "TW1 0", "TW1 x12", "TW1 -0", "" })
    {
        m->restoreExtraState (bad);
        EXPECT_EQ (m->getSeed(), 3000000000u) << bad;
    }
    EXPECT_EQ (m->getPendingTable()->frameCount, 16);

    // The second token is read as an unsigned 32-bit decimal number: its
    // leading digits, taken modulo 2^32.
    const std::pair<const char*, std::uint32_t> read[] = {
        { "TW1 12x", 12u },
        { "TW1 4294967297", 1u },
        { "TW1 99999999999", 1215752191u },
        { "TW1 -1", 4294967295u },
        { "TW1 +77", 77u },
    };
    for (auto [text, seed] : read)
    {
        m->restoreExtraState (text);
        EXPECT_EQ (m->getSeed(), seed) << text;
        EXPECT_EQ (m->getPendingTable()->seed, seed) << text;
    }

    const auto before = m->getSeed();
    m->buttonPressed ("roll");
    EXPECT_NE (m->getSeed(), 0u);
    EXPECT_NE (m->getSeed(), before);
    EXPECT_EQ (m->getPendingTable()->seed, m->getSeed());
}
