// The circulator's all-pass chain in lanes against the same arithmetic one
// channel and one stage at a time, in both encodings, bit for bit: a stage
// count that is not a multiple of the unrolling, a fused multiply-add or an
// operand order that crept in would each change low bits.

#include "engine/Lcg48.h"
#include "modules/fx/AllpassChain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using namespace brimvale;
using namespace brimvale::fxdsp;

namespace
{
constexpr int maxStages = 64;

struct Chain
{
    alignas (16) float state[maxStages][8] = {};
    alignas (16) float coef[maxStages][20] = {};
};

std::uint32_t bitsOf (float x)
{
    std::uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

// One channel through the stages as written out in the header's comment.
float scalarChain (float (*state)[8], const float (*coef)[20], int n, int ch, float x)
{
    for (int i = 0; i < n; ++i)
    {
        float& s1 = state[i][ch];
        float& s2 = state[i][4 + ch];
        const float* c = coef[i];
        const float v = ((x - c[apKG + ch] * s1) - s2) * c[apA + ch] * c[apG + ch];
        const float bp = s1 + v;
        s1 = v + bp;
        s2 = s2 + c[apTwoG + ch] * bp;
        x = x - c[apTwoK + ch] * bp;
    }
    return x;
}

// Random stages: g across the audible range and beyond, k from a sharp to a
// flat focus, and state as a signal leaves it.
Chain randomChain (Lcg48& random)
{
    auto uniform = [&random] (float lo, float hi) { return lo + (hi - lo) * Lcg48::toFloat (random.nextBits()); };
    Chain chain;
    for (int i = 0; i < maxStages; ++i)
        for (int ch = 0; ch < 2; ++ch)
        {
            const float g = uniform (0.001f, 6.0f), k = uniform (0.1f, 2.0f);
            chain.coef[i][apG + ch] = g;
            chain.coef[i][apA + ch] = 1.0f / (1.0f + g * (g + k));
            chain.coef[i][apKG + ch] = k + g;
            chain.coef[i][apTwoG + ch] = 2.0f * g;
            chain.coef[i][apTwoK + ch] = 2.0f * k;
            chain.state[i][ch] = uniform (-0.5f, 0.5f);
            chain.state[i][4 + ch] = uniform (-0.5f, 0.5f);
        }
    return chain;
}
} // namespace

TEST (CirculatorChain, LanesMatchTheScalarStagesBitForBitInBothEncodings)
{
    for (int n : { 0, 1, 2, 3, 4, 5, 7, 32, 63, 64 })
    {
        SCOPED_TRACE (n);
        Lcg48 random ((std::uint64_t) n + 1);
        auto uniform = [&random] (float lo, float hi) { return lo + (hi - lo) * Lcg48::toFloat (random.nextBits()); };
        Chain plain = randomChain (random);
        Chain vex = plain, scalar = plain;

        for (int s = 0; s < 300; ++s)
        {
            const float l = uniform (-1.0f, 1.0f), r = uniform (-1.0f, 1.0f);
            alignas (16) float y[4], yVex[4];
            _mm_store_ps (y, runAllpassChain (plain.state, plain.coef, n, _mm_setr_ps (l, r, 0.0f, 0.0f)));
            const float expected[2] = { scalarChain (scalar.state, scalar.coef, n, 0, l),
                                        scalarChain (scalar.state, scalar.coef, n, 1, r) };
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (bitsOf (y[ch]), bitsOf (expected[ch])) << "sample " << s << ", channel " << ch;
            ASSERT_EQ (y[2], 0.0f);
            ASSERT_EQ (y[3], 0.0f);
            if (hasThreeOperandEncoding())
            {
                _mm_store_ps (yVex, runAllpassChainVex (vex.state, vex.coef, n, _mm_setr_ps (l, r, 0.0f, 0.0f)));
                ASSERT_EQ (std::memcmp (y, yVex, sizeof (y)), 0) << "sample " << s;
            }
        }
        EXPECT_EQ (std::memcmp (plain.state, scalar.state, sizeof (plain.state)), 0);
        if (hasThreeOperandEncoding())
            EXPECT_EQ (std::memcmp (plain.state, vex.state, sizeof (plain.state)), 0);
    }
}

// The wavefront over runs of every length from one sample to the longest,
// against the scalar stages sample by sample: the same outputs and the same
// state after each run, bit for bit (a lane that moved on a sample it has
// not reached, or a stage fed one step late, changes them).
TEST (CirculatorChain, TheWavefrontMatchesTheScalarStagesOverRunsOfAnyLength)
{
    for (int n : { 1, 2, 3, 4, 5, 7, 8, 31, 32, 33, 63, 64 })
    {
        SCOPED_TRACE (n);
        Lcg48 random ((std::uint64_t) n + 101);
        auto uniform = [&random] (float lo, float hi) { return lo + (hi - lo) * Lcg48::toFloat (random.nextBits()); };
        Chain scalar = randomChain (random);
        AllpassWave wave, vexWave;
        for (int i = 0; i < maxStages; ++i)
            for (int ch = 0; ch < 2; ++ch)
            {
                if (i < n)
                    for (int offset : { apG, apA, apKG, apTwoG, apTwoK })
                        wave.coef[ch][i / 4][offset + i % 4] = scalar.coef[i][offset + ch];
                wave.s1[ch][i] = i < n ? scalar.state[i][ch] : 0.0f;
                wave.s2[ch][i] = i < n ? scalar.state[i][4 + ch] : 0.0f;
            }
        vexWave = wave;

        for (int length : { 1, 2, 3, 4, 5, 17, 31, 64, 64, 9 })
        {
            float x[2][64], y[2][64];
            for (int t = 0; t < length; ++t)
                for (int ch = 0; ch < 2; ++ch)
                    x[ch][t] = uniform (-1.0f, 1.0f);
            const float* const in[2] = { x[0], x[1] };
            float* const out[2] = { y[0], y[1] };
            runAllpassWave (wave, n, in, out, length);
            if (hasThreeOperandEncoding())
            {
                float yVex[2][64];
                float* const outVex[2] = { yVex[0], yVex[1] };
                runAllpassWaveVex (vexWave, n, in, outVex, length);
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (std::memcmp (y[ch], yVex[ch], sizeof (float) * (size_t) length), 0) << "length " << length;
            }
            for (int t = 0; t < length; ++t)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_EQ (bitsOf (y[ch][t]), bitsOf (scalarChain (scalar.state, scalar.coef, n, ch, x[ch][t])))
                        << "length " << length << ", sample " << t << ", channel " << ch;
            for (int i = 0; i < n; ++i)
                for (int ch = 0; ch < 2; ++ch)
                {
                    ASSERT_EQ (bitsOf (wave.s1[ch][i]), bitsOf (scalar.state[i][ch])) << "stage " << i;
                    ASSERT_EQ (bitsOf (wave.s2[ch][i]), bitsOf (scalar.state[i][4 + ch])) << "stage " << i;
                }
        }
    }
}
