// The spectral morph renderers, their gain tables and the oscillator's
// amount mappings: identities at neutral amounts, the kinds' fixed points,
// band limits, wrap guards and NaN-safe amounts.

#include "LumaroOscillatorRig.h"

#include "engine/RealFft.h"
#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/dsp/SpectralGainTables.h"
#include "hosted/lumaro/dsp/SpectralMorph.h"
#include "hosted/lumaro/engine/OscillatorAmounts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace LumaroTest;
namespace gains = brvl_lumaro::rozoz::spectral_gains;

namespace
{
// A frame with every harmonic at its own level and phase.
float richSample (int n, int f)
{
    // Sums harmonics 1 to 199, harmonic k at level 1/k and phase 0.37k + f, so a second frame
    // differs from the first in phase alone. The tests below stop at bin 200 because nothing is
    // written above 199.
    float x = 0.0f;
    for (int k = 1; k < 200; k += 1)
        x += (float) std::cos (2.0 * M_PI * k * n / 2048.0 + 0.37 * k + f) / (float) k;
    return 0.5f * x;
}

// Keeps the render's storage together with the pointer the renderer returned. Moving it keeps the
// vector's heap block, so a pointer into the buffer stays good; a copy would still point at the
// storage of the struct it was copied from.
struct LumaroSpectralMorphRendered
{
    std::vector<float> buffer = std::vector<float> ((size_t) FrameRender::kBufferSize);
    const float* frame = nullptr;
    // The returned pointer starts one guard sample before the cycle, so at(-1) is valid and reads
    // the wrapped neighbour of sample 0.
    float at (int n) const { return frame[n + 1]; }
};

// Renders one frame of the table's current block. The input holds a pointer into the table, so the
// table has to live until the call returns.
LumaroSpectralMorphRendered render (const Wavetable& table, int kind, float amount, int harmonics = 1024, int frame = 0, float phase = 0.5f)
{
    static brimvale::RealFft fft (11);
    // A fixed seed gives the kinds that draw random values the same table on each call, so their
    // renders can be compared.
    static auto random = RandomValues::getForSeed (4);
    LumaroSpectralMorphRendered r;
    SpectralMorphInput in;
    in.data = &table.currentBlock();
    in.frame = frame;
    in.amount = amount;
    in.harmonics = harmonics;
    in.random = random.get();
    in.phase = phase;
    r.frame = renderSpectralMorph (kind, in, r.buffer.data(), fft);
    return r;
}

// Skips the leading guard sample and transforms exactly one cycle of 2048 samples into 1025 bins,
// DC to Nyquist. The results are compared directly with the block's own magnitudes, without
// rescaling.
std::vector<std::complex<float>> binsOf (const LumaroSpectralMorphRendered& r)
{
    static brimvale::RealFft fft (11);
    std::vector<float> cycle (r.frame + 1, r.frame + 1 + 2048);
    std::vector<std::complex<float>> bins (1025);
    fft.forward (cycle.data(), bins.data());
    return bins;
}

// An ASSERT that fails here leaves only this helper, and the calling test goes on to its next
// kind. The step of 7 shares no factor with 2048, so the samples checked do not line up with a
// power-of-two pattern.
void expectSameCycle (const LumaroSpectralMorphRendered& r, const Wavetable& table, int frame, const char* what, float tolerance = 1e-4f)
{
    const float* cycle = table.currentBlock().frames[(size_t) frame].cycle;
    for (int n = 0; n < 2048; n += 7)
        ASSERT_NEAR (r.at (n), cycle[n], tolerance) << what << " sample " << n;
}
} // namespace

// The neutral amount depends on the kind: 0 for most of those listed, 0.5 for contrast and a ratio
// of 1 for the stretch. An unknown kind has to ignore its amount, hence the 0.7.
TEST (LumaroSpectralMorph, NeutralAmountsReproduceTheFrame)
{
    auto table = tableOf (richSample, 2);
    expectSameCycle (render (*table, 0, 0.0f), *table, 0, "copy");
    expectSameCycle (render (*table, 0, 0.0f, 1024, 1), *table, 1, "copy of frame 1");
    expectSameCycle (render (*table, 12, 0.0f), *table, 0, "data compress at 0");
    expectSameCycle (render (*table, 6, 0.0f), *table, 0, "random amplitudes at 0");
    expectSameCycle (render (*table, 16, 0.5f), *table, 0, "contrast at 0.5");
    expectSameCycle (render (*table, 3, 1.0f), *table, 0, "harmonic stretch by 1");
    expectSameCycle (render (*table, 9, 0.0f), *table, 0, "no dispersion");
    expectSameCycle (render (*table, 99, 0.7f), *table, 0, "an unknown kind copies");

    // The display has its own entry point, which takes the frame index directly and returns the
    // same layout, with one guard sample ahead of the cycle.
    std::vector<float> display ((size_t) FrameRender::kBufferSize);
    brimvale::RealFft fft (11);
    const float* shown = renderMorphedFrame (6, 0.0f, table->currentBlock(), 1, display.data(), fft);
    for (int n = 0; n < 2048; n += 13)
        ASSERT_NEAR (shown[n + 1], table->currentBlock().frames[1].cycle[n], 1e-4f) << "the display's render";

    auto one = tableOf (richSample, 1);
    const LumaroSpectralMorphRendered skew = render (*one, 11, 0.8f), copy = render (*one, 0, 0.0f);
    for (int n = 0; n < 2048; n += 11)
        EXPECT_EQ (skew.at (n), copy.at (n)) << "time skew on one frame plays the frame";
}

TEST (LumaroSpectralMorph, KindsKeepTheirFixedPointsAndTheBandLimit)
{
    auto table = tableOf (richSample);
    const auto& block = table->currentBlock().frames[0];
    // Rebuilds harmonic k as a complex bin: its magnitude is read at index 2k, the real and
    // imaginary parts of its unit phasor at 2k and 2k + 1.
    const auto source = [&] (int k) { return std::complex<float> (block.magnitudes[2 * k] * block.phasors[2 * k], block.magnitudes[2 * k] * block.phasors[2 * k + 1]); };

    // Low pass at 0 keeps DC and bin 1 only; high pass at 0 drops DC.
    const auto low = binsOf (render (*table, 7, 0.0f));
    EXPECT_NEAR (std::abs (low[1] - source (1)), 0.0f, 0.05f);
    for (int k = 2; k < 200; ++k)
        ASSERT_LT (std::abs (low[(size_t) k]), 0.05f) << k;
    const auto high = binsOf (render (*table, 8, 0.0f));
    EXPECT_NEAR (std::abs (high[0]), 0.0f, 0.05f);
    // Bin 1 comes through slightly reduced, so its level alone is compared; by bin 5 the harmonic
    // must be intact in level and phase.
    EXPECT_NEAR (std::abs (high[1]), std::abs (source (1)) * 0.99902f, 0.1f);
    EXPECT_NEAR (std::abs (high[5] - source (5)), 0.0f, 0.05f);

    // Phase dispersion leaves harmonics 1 and 47 where they were.
    for (float amount : { -0.05f, 0.02f, 0.05f })
    {
        // The differences are taken between complex bins, since a change of phase alone would not
        // show in the magnitudes.
        const auto d = binsOf (render (*table, 9, amount));
        EXPECT_NEAR (std::abs (d[1] - source (1)), 0.0f, 0.05f) << amount;
        EXPECT_NEAR (std::abs (d[47] - source (47)), 0.0f, 0.05f) << amount;
        // Without this check a kind that did nothing at all would pass the two lines above.
        EXPECT_GT (std::abs (d[30] - source (30)), 0.5f) << amount;
    }

    // Data compress at 1 removes what is below its threshold.
    const auto compressed = binsOf (render (*table, 12, 1.0f));
    for (int k = 1; k < 200; ++k)
    {
        // The threshold falls as k rises: about 224 at harmonic 1 and about 113 at harmonic 24.
        const float threshold = 234.0864f / std::pow ((float) k / 24.13f + 1.0f, 1.052f);
        // Harmonics within 7% of the threshold on either side are not checked, as rounding could
        // put them on either side of the cut.
        if (std::abs (source (k)) < 0.93f * threshold)
            ASSERT_LT (std::abs (compressed[(size_t) k]), 0.05f) << k;
        if (std::abs (source (k)) > 1.07f * threshold)
            ASSERT_NEAR (std::abs (compressed[(size_t) k] - source (k)), 0.0f, 0.1f) << k;
    }

    // No kind writes a partial above the limit, and the guards wrap.
    for (int kind = 0; kind <= 16; ++kind)
        for (float amount : { 0.0f, 0.3f, 1.0f, 4.0f, -2.0f, NAN, INFINITY })
        {
            const LumaroSpectralMorphRendered r = render (*table, kind, amount, 40, 0, 0.3f);
            const auto bins = binsOf (r);
            // The limit passed to the render is 40, so 41 is the first bin that must be empty. A
            // NaN bin fails as well, because a comparison with NaN is false.
            for (int k = 41; k < 1025; ++k)
                ASSERT_LT (std::abs (bins[(size_t) k]), 0.02f) << "kind " << kind << " amount " << amount << " bin " << k;
            for (int n = -1; n < 2050; ++n)
                ASSERT_TRUE (std::isfinite (r.frame[n + 1])) << kind << " " << amount;
            // The buffer holds four guard samples, the cycle at 4 to 2051, then four more. The
            // front guards repeat the cycle's last four samples (0 equals 2048) and the back
            // guards its first four (2052 equals 4), so interpolation can read across the seam.
            for (int i = 0; i < 4; ++i)
            {
                ASSERT_EQ (r.buffer[(size_t) i], r.buffer[(size_t) (2048 + i)]) << "front guard, kind " << kind;
                ASSERT_EQ (r.buffer[(size_t) (2052 + i)], r.buffer[(size_t) (4 + i)]) << "back guard, kind " << kind;
            }
        }
}

// The kinds that move or weigh harmonics, against their formulas on a frame
// whose harmonic k has its own level and phase: formant shift by 2 (bin k
// takes harmonic 2k, or the mean of 2k - 1 and 2k + 1 for odd k, times 2);
// the spectral flanger and phaser with the triangle shape at amount 0; the
// Shepard tone at amount 1 (odd bins gone, bin k at the level of k / 2); the
// smear's two chains at amount 0.5.
TEST (LumaroSpectralMorph, KindsMoveAndWeighHarmonicsAsTheirFormulasSay)
{
    using cf = std::complex<float>;
    auto table = tableOf (richSample);
    const auto& block = table->currentBlock().frames[0];
    const auto source = [&] (int k) { return cf (block.magnitudes[2 * k] * block.phasors[2 * k], block.magnitudes[2 * k] * block.phasors[2 * k + 1]); };
    const auto level = [&] (int k) { return block.magnitudes[2 * k]; };
    // Scaled by harmonic 1, the strongest of this frame, because the error of a float transform
    // grows with the largest bin.
    const float tolerance = 0.002f * level (1) + 0.02f;
    const auto triangle = [] (double y) { return (float) (1.0 - std::abs (2.0 * y - 1.0)); };
    const auto frac = [] (double x) { return x - std::floor (x); };

    for (int kind : { 1, 2 })
    {
        const auto bins = binsOf (render (*table, kind, 2.0f));
        // Stops at 90 so that the highest harmonic read, 2k + 1 = 179 for bin 89 and 2k = 180 for
        // bin 90, is still one the frame contains.
        for (int k = 1; k <= 90; ++k)
        {
            // For odd k the factor 2 cancels the half of the mean: bin 3 is harmonic 5 plus
            // harmonic 7, while bin 4 is twice harmonic 8.
            const cf expected = k % 2 == 0 ? 2.0f * source (2 * k) : source (2 * k - 1) + source (2 * k + 1);
            ASSERT_LT (std::abs (bins[(size_t) k] - expected), tolerance) << "kind " << kind << " bin " << k;
        }
    }

    const auto flanger = binsOf (render (*table, 14, 0.0f, 1024, 0, 0.25f));
    const auto phaser = binsOf (render (*table, 15, 0.0f, 1024, 0, 0.25f));
    for (int k = 1; k < 200; ++k)
    {
        // About 1.414. The flanger's triangle is laid over the harmonic number and the phaser's
        // over octaves: at harmonic 160 the flanger reads 0.25 + 0.25 = 0.5, the peak, for a gain
        // of 1.414; at harmonic 1 the phaser reads 0.25, for a gain of 0.707.
        const float norm = 1.0f / std::sqrt (0.5f);
        const cf f = source (k) * triangle (frac (k * 0.0015625 + 0.25)) * norm;
        const cf p = source (k) * triangle (frac (std::log2 ((double) k) * 0.1 + 0.25)) * norm;
        ASSERT_LT (std::abs (flanger[(size_t) k] - f), tolerance) << "flanger bin " << k;
        ASSERT_LT (std::abs (phaser[(size_t) k] - p), tolerance) << "phaser bin " << k;
    }

    const auto shepard = binsOf (render (*table, 10, 1.0f));
    for (int k = 1; k < 200; ++k)
        ASSERT_NEAR (std::abs (shepard[(size_t) k]), k % 2 == 0 ? level (k / 2) : 0.0f, tolerance) << "Shepard bin " << k;

    const auto smear = binsOf (render (*table, 5, 0.5f));
    for (int parity = 0; parity < 2; ++parity)
    {
        const float m = 0.5f;
        // The even and the odd harmonics run as separate chains, each seeded from harmonic 0 or 1.
        // For the odd chain, with levels L / k, this gives L/3 + (L/2 - L/3) / 2, about 0.417 L,
        // at bin 3.
        float chain = level (2 + parity) + ((1.0f - m) * level (parity) - level (2 + parity)) * m;
        for (int j = 1; 2 * j + parity < 200; ++j)
        {
            const int k = 2 * j + parity;
            // The chain supplies the level and the source harmonic keeps its phase; the floor
            // avoids a division by zero for an empty harmonic.
            const cf expected = chain * source (k) / std::max (level (k), 1.0e-9f);
            ASSERT_LT (std::abs (smear[(size_t) k] - expected), tolerance) << "smear bin " << k;
            // Advanced only after the comparison, as it now holds the level for bin k + 2. From
            // bin 3 to bin 5: 1.25 x 0.417 L, averaged with L/5, is about 0.360 L.
            chain = level (k + 2) + (((float) j + 0.25f) / (float) j * chain - level (k + 2)) * m;
        }
    }
}

// The spectral filter at amount 0.5 and phase 1 centres the triangle on
// octave 5.33 (harmonic 40.3) with a half-width of 1.25 octaves: harmonics
// outside 16.9..95.9 take the triangle's end value 0, those inside follow the
// triangle's slope.
TEST (LumaroSpectralMorph, SpectralFilterLaysTheShapeOverItsBand)
{
    auto table = tableOf (richSample);
    const auto& block = table->currentBlock().frames[0];
    const auto level = [&] (int k) { return block.magnitudes[2 * k]; };
    const auto bins = binsOf (render (*table, 13, 0.5f, 1024, 0, 1.0f));
    const double centre = 0.5 * 10.666667, half = 10.0 / 8.0;
    const auto triangle = [&] (int k) {
        // One half-width from the centre moves y by 0.5, to the triangle's zero. Harmonic 40 gives
        // y of about 0.495 and a value of 0.991; harmonic 80 gives 0.895 and 0.209.
        const double y = std::clamp (0.5 + (std::log2 ((double) k) - centre) * 0.5 / half, 0.0, 1.0);
        return 1.0 - std::abs (2.0 * y - 1.0);
    };
    // The peak gain is measured from the render, so this test checks the shape over the band and
    // not the filter's normalisation.
    const double gainAtCentre = std::abs (bins[40]) / level (40) / triangle (40);
    // A silent render would otherwise match a slope scaled by 0.
    ASSERT_GT (gainAtCentre, 0.1);
    for (int k = 1; k < 200; ++k)
    {
        const double gain = std::abs (bins[(size_t) k]) / level (k);
        if (k < 16 || k > 97)
            ASSERT_LT (gain, 0.002) << k;
        else
            ASSERT_NEAR (gain, gainAtCentre * triangle (k), 0.01 * gainAtCentre) << k;
    }
}

TEST (LumaroSpectralMorph, GainTablesAndAmountMappingsHoldTheirAnchors)
{
    EXPECT_FLOAT_EQ (gains::weightUpTo (11.0f), gains::totalWeight());
    EXPECT_FLOAT_EQ (gains::weightUpTo (0.0f), 1.0f) << "W[1] = 1";
    EXPECT_FLOAT_EQ (gains::harmonicWeights (3.0f, 11.0f).above, 0.0f);
    // At octave 1 the sum covers harmonics 1 and 2, weighted by h to the power -1.2: 1 + 0.435.
    EXPECT_NEAR (gains::harmonicWeights (1.0f, 11.0f).below, 1.0f + std::pow (2.0f, -1.2f), 1e-6f);
    EXPECT_NEAR (gains::normalisationTable (0.0f, 0.0f), 1.4119f, 1e-4f);
    EXPECT_NEAR (gains::normalisationTable (0.0f, 1.0f / 16.0f), 1.7253f, 1e-4f);
    EXPECT_NEAR (gains::normalisationTable (0.0f, 1.0f), 3.7623f, 1e-4f);
    EXPECT_NEAR (gains::normalisationTable (1.0f, 0.0f), 5.4222f, 1e-4f);
    EXPECT_NEAR (gains::normalisationTable (1.0f, 1.0f), 4.1076f, 1e-4f);
    EXPECT_TRUE (std::isfinite (gains::normalisationTable (NAN, NAN)));
    // The same middle amount at which the contrast kind reproduces the frame in the neutral test.
    for (float level : { 1.0e-6f, 0.01f, 1.0f })
        for (float harmonic : { 1.0f, 7.0f, 1024.0f })
            EXPECT_FLOAT_EQ (gains::contrastGain (0.5f, harmonic, level), 1.0f) << "the middle layer is flat";
    EXPECT_NEAR (std::log (gains::contrastGain (0.0f, 1.0f, 1.0f)), 1.013f, 1e-3f);
    EXPECT_NEAR (std::log (gains::contrastGain (0.0f, 1.0f, 1.0e-4f)), 1.488f, 1e-3f);
    EXPECT_NEAR (std::log (gains::contrastGain (1.0f, 1.0f, 1.0f)), -3.151f, 1e-3f);
    EXPECT_NEAR (std::log (gains::contrastGain (1.0f, 1.0f, 1.0e-4f)), -3.874f, 1e-3f);
    EXPECT_TRUE (std::isfinite (gains::contrastGain (NAN, NAN, NAN)));

    EXPECT_NEAR (fastExp2 (0.5f), std::sqrt (2.0f), 2e-4f);
    // The tolerance is relative: the value is about 0.0063, and an absolute 2e-4 would let an
    // error of 3% pass.
    EXPECT_NEAR (fastExp2 (-7.3f), std::exp2 (-7.3f), std::exp2 (-7.3f) * 2e-4f);
    EXPECT_FLOAT_EQ (fastLog2 (2.0f), 1.0000001f);
    EXPECT_TRUE (std::isfinite (fastExp2 (1000.0f)) && fastExp2 (-1000.0f) >= 0.0f);
    const poly_float vec = fastExp2 (poly_float (0.5f, -7.3f, 3.0f, 0.0f));
    EXPECT_NEAR (vec[0], fastExp2 (0.5f), 1e-6f);
    EXPECT_NEAR (vec[1], fastExp2 (-7.3f), 1e-9f);

    // Fills every row with one amount, shapes the rows in place and reads the last lane of the
    // last row, so shaping that stopped short of the end would show.
    auto shaped = [] (bool morph, int type, float a) {
        poly_float rows[kOscillatorRows];
        for (auto& r : rows)
            r = a;
        if (morph)
            shapeMorphAmounts (type, rows, kOscillatorRows, false);
        else
            shapeDistortionAmounts (type, rows, kOscillatorRows, false);
        return rows[kOscillatorRows - 1][3];
    };
    // The three anchors fit 16 to the power 2a - 1: the knob's middle is the ratio 1, at which the
    // stretch leaves the frame alone.
    EXPECT_NEAR (shaped (true, 3, 0.5f), 1.0f, 1e-4f);
    EXPECT_NEAR (shaped (true, 3, 0.0f), 1.0f / 16.0f, 1e-5f);
    EXPECT_NEAR (shaped (true, 3, 1.0f), 16.0f, 2e-3f);
    EXPECT_FLOAT_EQ (shaped (true, 10, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (shaped (false, 6, 1.0f), 4294967296.0f) << "not infinity";
    // This type runs downwards, from about 3.1e8 at amount 0 to 2 at amount 1.
    EXPECT_NEAR (shaped (false, 3, 1.0f), 2.0f, 1e-3f);
    EXPECT_NEAR (shaped (false, 3, 0.0f), 3.1e8f, 0.1e8f);
    EXPECT_FLOAT_EQ (shaped (false, 13, 0.3f), 0.3f);

    // The display's warps read the undistorted phase at the neutral amounts.
    for (uint32_t p : { 0u, 12345678u, 0x80000000u, 0xfff00000u })
    {
        // The unsigned difference wraps and the cast makes it a signed distance, so a result 3
        // below p reads as -3 and not as about 4.29e9.
        EXPECT_NEAR ((double) (int32_t) (warpPhase (1, p, 1.0f / 16.0f, 0) - p), 0.0, 64.0) << p;
        EXPECT_NEAR ((double) (int32_t) (warpPhase (4, p, 0.5f, 0) - p), 0.0, 512.0) << p;
        EXPECT_NEAR ((double) (int32_t) (warpPhase (5, p, 1.0f, 0) - p), 0.0, 512.0) << p;
    }
    EXPECT_EQ (distortionGain (6, 0, 0x80000000u), 0.0f);
    EXPECT_NEAR (distortionGain (2, 0x80000000u, 0), 1.0f, 1e-3f);
}

// The display renders with the harmonic limit 1025: the harmonic stretch
// then counts its source harmonics up to (1025 - 1) / m + 1, so a harmonic
// it moves to 1024.1 still leaves 0.9 of itself in the Nyquist bin, which
// draws as a cycle alternating sample by sample at half the harmonic's
// height (a Nyquist bin is not mirrored).
TEST (LumaroSpectralMorph, TheDisplaysStretchKeepsWhatLandsOnTheNyquistBin)
{
    // The last harmonic the stretch counts at this ratio: 1024 / 1.3 + 1 is 788.7. A limit of 1024
    // would give 787.9 and leave it out.
    constexpr int kHarmonic = 788;
    auto table = tableOf ([] (int n, int) { return 0.5f * (float) std::cos (2.0 * M_PI * kHarmonic * n / 2048.0); });
    const float level = table->currentBlock().frames[0].cycle[0];
    ASSERT_NEAR (level, 0.5f, 1e-3f);
    const float m = 1.3f;
    // 1 + 787 x 1.3 = 1024.1, so the share left in bin 1024 is 0.9.
    const float p = std::max (1.0f, 1.0f + (float) (kHarmonic - 1) * m);
    ASSERT_EQ ((int) p, 1024);
    const float share = 1.0f - (p - (float) (int) p);

    std::vector<float> display ((size_t) FrameRender::kBufferSize);
    brimvale::RealFft fft (11);
    const float* shown = renderMorphedFrame (3, m, table->currentBlock(), 0, display.data(), fft);
    // The expected height is 0.9 x 0.5 x 0.5 = 0.225. The odd step visits even and odd samples in
    // turn, so both signs are checked.
    for (int n = 0; n < 2048; n += 29)
        ASSERT_NEAR (shown[n + 1], (n % 2 == 0 ? 1.0f : -1.0f) * share * 0.5f * level, 2e-3f) << "sample " << n;
}
