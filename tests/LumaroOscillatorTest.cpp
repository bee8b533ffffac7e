// The band-limited frame render of Lumaro's wavetable oscillator: harmonic
// limits, the padded cycle layout and the crossfade length.

#include "hosted/lumaro/dsp/FrameRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using brvl_lumaro::rozoz::FrameRender;

namespace
{
constexpr int kN = FrameRender::kFrameSize;

std::vector<std::complex<float>> spectrumOf (const std::vector<float>& cycle, brimvale::RealFft& fft)
{
    std::vector<std::complex<float>> bins ((size_t) FrameRender::kNumBins);
    fft.forward (cycle.data(), bins.data());
    return bins;
}

std::vector<float> sawCycle()
{
    std::vector<float> saw ((size_t) kN);
    for (int i = 0; i < kN; ++i)
        saw[(size_t) i] = 2.0f * (float) i / (float) kN - 1.0f;
    return saw;
}

float noteToCyclesPerSample (float note, int rate) { return 8.175799f * std::exp2 (note / 12.0f) / (float) rate; }
} // namespace

TEST (LumaroFrameRender, SawAtNote69StaysBelowHalfTheBaseRate)
{
    brimvale::RealFft fft (11);
    const auto saw = spectrumOf (sawCycle(), fft);
    for (int rate : { 44100, 88200 })
    {
        const int x = FrameRender::oversampleMultiplier (rate);
        const int limit = FrameRender::harmonicLimit (noteToCyclesPerSample (69.0f, rate), x);
        // 440 Hz: the highest partial kept is at most 22.05 kHz.
        EXPECT_LE (limit * 440.0, 22050.0) << rate;
        EXPECT_GE (limit, 49) << rate;

        std::vector<float> buffer ((size_t) FrameRender::kBufferSize, 7.0f);
        const float* frame = FrameRender::render (saw.data(), limit, buffer.data(), fft);
        std::vector<float> cycle (frame + 1, frame + 1 + kN);
        const auto out = spectrumOf (cycle, fft);
        double fundamental = std::abs (out[1]), above = 0.0;
        for (int k = 2; k < FrameRender::kNumBins; ++k)
        {
            if (k > limit)
                above = std::max (above, (double) std::abs (out[(size_t) k]));
            else
                EXPECT_NEAR (std::abs (out[(size_t) k]) * k, fundamental, fundamental * 1e-3) << "saw partial " << k;
        }
        EXPECT_LT (above, fundamental * 1e-5) << "no partial above the limit at " << rate;
    }
    EXPECT_EQ (FrameRender::fadeSamples (88200), 617);
    EXPECT_EQ (FrameRender::fadeSamples (44100), 308);
    for (int rate : { 0, -44100, 100 })
        EXPECT_EQ (FrameRender::fadeSamples (rate), 1) << "a crossfade always moves on, rate " << rate;
}

TEST (LumaroFrameRender, CosineTableGivesAFullLevelSineAndWrapsForTheFourPointRead)
{
    brimvale::RealFft fft (11);
    std::vector<float> cosine ((size_t) kN);
    for (int i = 0; i < kN; ++i)
        cosine[(size_t) i] = std::cos (2.0 * M_PI * i / kN);
    const auto bins = spectrumOf (cosine, fft);
    std::vector<float> buffer ((size_t) FrameRender::kBufferSize);
    const float* frame = FrameRender::render (bins.data(), FrameRender::harmonicLimit (440.0f / 44100.0f, 1), buffer.data(), fft);
    float peak = 0.0f;
    for (int i = 0; i < kN; ++i)
        peak = std::max (peak, std::abs (frame[i + 1]));
    EXPECT_NEAR (peak, 1.0f, 1e-4f);
    // Sample j sits at frame[j + 1]; reads from j - 1 to j + 2 wrap.
    EXPECT_FLOAT_EQ (frame[0], frame[kN]);
    for (int j = 0; j < 3; ++j)
        EXPECT_FLOAT_EQ (frame[kN + 1 + j], frame[1 + j]);
    EXPECT_EQ (FrameRender::silentFrame()[0], 0.0f);
    EXPECT_EQ (FrameRender::silentFrame()[kN + 3], 0.0f);
}

// The harmonic limit is worked out with the oscillator's fast log2 and exp2
// pair, whose small errors move it across a whole number at some pitches:
// there it keeps one harmonic more or one fewer than exact arithmetic would
// (the exact count in the comment). Notes 17.9 to 45.3 at 44.1, 48 and
// 88.2 kHz.
TEST (LumaroFrameRender, TheHarmonicLimitIsTheFastPairsAtPitchesWhereItDiffersFromExact)
{
    struct Case { float cyclesPerSample; int multiplier; int expected; };
    const Case cases[] = {
        { 0.000521348382f, 1, 958 }, // note 17.9 at 44.1 kHz, exact 959
        { 0.000804029114f, 1, 622 }, // note 25.4, exact 621
        { 0.00160805823f, 1, 311 },  // note 37.4, exact 310
        { 0.00253793132f, 1, 196 },  // note 45.3, exact 197
        { 0.000701280776f, 1, 713 }, // note 24.5 at 48 kHz, exact 712
        { 0.000260674191f, 2, 958 }, // note 17.9 at 88.2 kHz, exact 959
        { 440.0f / 44100.0f, 1, 50 }, // where both agree
        { 0.25f, 1, 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (FrameRender::harmonicLimit (c.cyclesPerSample, c.multiplier), c.expected)
            << c.cyclesPerSample << " x" << c.multiplier;
}

TEST (LumaroFrameRender, HostileFrequenciesGiveALimitWithoutUndefinedConversions)
{
    struct Case { float cyclesPerSample; int multiplier; int expected; };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        // A voice standing still (a negative frequency counts as 0) keeps none.
        { 0.0f, 1, 0 }, { -0.01f, 1, 0 }, { -0.0f, 4, 0 }, { nan, 1, 0 }, { inf, 1, 0 }, { -inf, 2, 0 },
        { 1e-30f, 1, 1024 }, { 0.5f, 1, 1 }, { 0.25f, 1, 2 }, { 0.25f, 0, 2 }, { 0.25f, 2, 1 }, { 0.9f, 1, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ (FrameRender::harmonicLimit (c.cyclesPerSample, c.multiplier), c.expected) << c.cyclesPerSample << " x" << c.multiplier;

    const struct { int rate, multiplier; } rates[] = { { 22050, 1 }, { 44100, 1 }, { 48000, 1 }, { 88200, 2 }, { 96000, 2 }, { 176400, 4 }, { 384000, 8 } };
    for (const auto& r : rates)
        EXPECT_EQ (FrameRender::oversampleMultiplier (r.rate), r.multiplier) << r.rate;

    // Out-of-range limits handed to the render are clamped, never overrun.
    brimvale::RealFft fft (11);
    const auto saw = spectrumOf (sawCycle(), fft);
    std::vector<float> buffer ((size_t) FrameRender::kBufferSize + 1, 0.0f);
    buffer.back() = 42.0f;
    for (int harmonics : { -5, 0, 5000 })
    {
        const float* frame = FrameRender::render (saw.data(), harmonics, buffer.data(), fft);
        for (int i = 0; i < kN + 4; ++i)
            ASSERT_TRUE (std::isfinite (frame[i]));
    }
    EXPECT_EQ (buffer.back(), 42.0f) << "the render stays inside its 4112 floats";
}
