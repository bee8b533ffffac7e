// The innermost loop of Lumaro's wavetable oscillator, called directly:
// empty runs, held and backward phases, exact reads at the cycle's ends,
// crossfades and the final unison mix, a single voice's modulator reaching
// all four lanes, and the octave-shift reads that play the cycles
// undistorted whatever the distortion mode.

#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/engine/WaveRenderKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
using namespace brvl_lumaro::rozoz;
using kernel::Shape;

constexpr int kBlock = 64;

// One cycle in the layout the kernels read: four wrapped samples either
// side of the 2048; the read pointer sits three floats in.
struct Cycle
{
    explicit Cycle (int harmonic, float level = 1.0f) : buffer ((size_t) FrameRender::kBufferSize, 0.0f)
    {
        for (int k = 0; k < 2048; ++k)
            buffer[(size_t) k + 4] = level * (float) std::cos (2.0 * M_PI * harmonic * k / 2048.0);
        for (int i = 0; i < 4; ++i)
        {
            buffer[(size_t) i] = buffer[(size_t) 2048 + i];
            buffer[(size_t) 2052 + i] = buffer[(size_t) 4 + i];
        }
    }
    const float* frame() const { return buffer.data() + 3; }
    std::vector<float> buffer;
};

struct KernelRun
{
    KernelRun()
    {
        increments.assign (kBlock, poly_float (1.0e7f, 1.3e7f, 0.7e7f, 2.1e7f));
        modulation.assign (kBlock, _mm_setr_epi32 (0, 1 << 24, -(1 << 25), 3 << 22));
        modulator.assign (kBlock, poly_float (0.3f, -0.6f, 0.9f, -0.2f));
        params.start = 0;
        params.end = kBlock;
        params.rampLength = kBlock;
        params.phase = _mm_setr_epi32 (0, 1 << 30, INT32_MIN, -(1 << 29));
        params.increments = increments.data();
        params.phaseModulation = reinterpret_cast<const __m128i*> (modulation.data());
        params.modulator = modulator.data();
        params.crossfadeLength = 200;
        params.crossfadePosition = _mm_set1_epi32 (20);
        setFrames (from.frame(), to.frame());
        output.assign (kBlock, poly_float());
    }
    void setFrames (const float* a, const float* b)
    {
        for (int l = 0; l < 4; ++l)
        {
            params.fromFrames[l] = a;
            params.toFrames[l] = b;
        }
    }
    template <WaveRenderMode mode, Shape shape>
    uint32_t run (int lane = 0)
    {
        alignas (16) uint32_t phases[4];
        _mm_store_si128 ((__m128i*) phases, kernel::renderWaveLanes<mode, shape, false> (params, output.data(), nullptr));
        return phases[lane];
    }

    Cycle from { 1 }, to { 3, 0.5f };
    std::vector<poly_float> increments, modulator, output;
    std::vector<poly_lane_int> modulation;
    WaveRenderParams params;
};

template <WaveRenderMode mode>
std::vector<poly_float> octaveRun (bool distorted)
{
    KernelRun k;
    k.params.octaveUp = poly_lane_mask (true, false, true, false);
    k.params.octaveDown = poly_lane_mask (false, true, true, false);
    if (distorted)
    {
        // Offsets and amounts every warp would read.
        k.params.phaseOffsetStart = _mm_setr_epi32 (1 << 28, -(1 << 27), 5 << 26, 0);
        k.params.phaseOffsetEnd = _mm_setr_epi32 (-(1 << 29), 1 << 27, 3 << 26, 1 << 30);
        k.params.distortionStart = poly_float (0.1f, 0.7f, 2.0f, 0.4f);
        k.params.distortionEnd = poly_float (0.3f, 0.5f, 1.5f, 0.9f);
    }
    k.run<mode, Shape::Octave>();
    return k.output;
}

void expectSameOutput (const std::vector<poly_float>& a, const std::vector<poly_float>& b, const char* what)
{
    for (int i = 0; i < kBlock; ++i)
        for (int l = 0; l < 4; ++l)
            ASSERT_EQ (a[(size_t) i][l], b[(size_t) i][l]) << what << " sample " << i << " lane " << l;
}
} // namespace

TEST (LumaroRenderKernel, EmptyRunsHeldAndBackwardPhasesAndExactReads)
{
    {
        SCOPED_TRACE ("start equal to end writes nothing");
        KernelRun k;
        k.params.start = k.params.end = 10;
        k.output.assign (kBlock, poly_float (7.0f));
        EXPECT_EQ ((k.run<WaveRenderMode::Sync, Shape::Crossfade> (2)), 0x80000000u);
        for (const auto& v : k.output)
            ASSERT_EQ (v[0], 7.0f);
    }
    {
        SCOPED_TRACE ("a zero increment holds the phase; phase 0 reads cycle sample 0 exactly");
        KernelRun k;
        k.increments.assign (kBlock, poly_float (0.0f));
        k.modulation.assign (kBlock, _mm_setzero_si128());
        EXPECT_EQ ((k.run<WaveRenderMode::None, Shape::Plain>()), 0u);
        for (const auto& v : k.output)
            ASSERT_EQ (v[0], 1.0f);
    }
    {
        SCOPED_TRACE ("a negative increment runs the phase backwards through 0");
        KernelRun k;
        k.increments.assign (kBlock, poly_float (-1000.0f));
        EXPECT_EQ ((k.run<WaveRenderMode::None, Shape::Plain>()), (uint32_t) (0u - 1000u * (uint32_t) kBlock));
    }
    {
        SCOPED_TRACE ("index 2047 reads into the wrapped samples");
        KernelRun k;
        k.increments.assign (kBlock, poly_float (0.0f));
        k.modulation.assign (kBlock, _mm_setzero_si128());
        // Half way between sample 2047 and sample 0 of the cycle.
        k.params.phase = _mm_set1_epi32 ((int32_t) (0u - (1u << 20)));
        k.run<WaveRenderMode::None, Shape::Plain>();
        EXPECT_NEAR (k.output[0][0], std::cos (2.0 * M_PI * 2047.5 / 2048.0), 1.0e-5);
    }
}

TEST (LumaroRenderKernel, CrossfadesAndTheFinalMix)
{
    // A crossfade between a cycle and itself is the plain read.
    KernelRun plain, fade;
    plain.setFrames (plain.from.frame(), plain.from.frame());
    fade.setFrames (fade.from.frame(), fade.from.frame());
    plain.run<WaveRenderMode::Bend, Shape::Plain>();
    fade.run<WaveRenderMode::Bend, Shape::Crossfade>();
    for (int i = 0; i < kBlock; ++i)
        for (int l = 0; l < 4; ++l)
            ASSERT_NEAR (fade.output[(size_t) i][l], plain.output[(size_t) i][l], 1.0e-6f);

    // The crossfade weight starts one step past its position and rises by
    // one step per sample.
    KernelRun k;
    k.increments.assign (kBlock, poly_float (0.0f));
    k.modulation.assign (kBlock, _mm_setzero_si128());
    k.run<WaveRenderMode::None, Shape::Crossfade>();
    for (int i = 0; i < kBlock; i += 21)
    {
        const float v = (float) (20 + 1 + i) / 200.0f;
        EXPECT_NEAR (k.output[(size_t) i][0], 1.0f + v * (0.5f - 1.0f), 1.0e-5f) << i;
    }

    // Final mix: the other groups scaled by their gain, this group's read
    // by the first gain, both stepped before use. With the others at 0 and
    // the first at 1 only this group is left; a silent cycle leaves the
    // others' sum scaled.
    KernelRun mix;
    mix.output.assign (kBlock, poly_float (5.0f));
    poly_float first (1.0f), others (0.0f);
    const FinalMixGains gains { &first, poly_float (0.0f), &others, poly_float (0.0f) };
    kernel::renderWaveLanes<WaveRenderMode::None, Shape::Plain, true> (mix.params, mix.output.data(), &gains);
    KernelRun alone;
    alone.run<WaveRenderMode::None, Shape::Plain>();
    expectSameOutput (mix.output, alone.output, "others at 0");

    KernelRun quiet;
    quiet.setFrames (FrameRender::silentFrame(), FrameRender::silentFrame());
    quiet.output.assign (kBlock, poly_float (5.0f));
    poly_float one (1.0f), half (0.25f);
    const FinalMixGains ramp { &one, poly_float (0.0f), &half, poly_float (0.25f / kBlock) };
    kernel::renderWaveLanes<WaveRenderMode::None, Shape::Plain, true> (quiet.params, quiet.output.data(), &ramp);
    EXPECT_FLOAT_EQ (quiet.output[0][1], 5.0f * (0.25f + 0.25f / kBlock));
    EXPECT_FLOAT_EQ (quiet.output[kBlock - 1][3], 5.0f * 0.5f);
    EXPECT_FLOAT_EQ (half[0], 0.5f) << "the gain is left at its last value";
}

// With one synth voice playing all four lanes carry its unison voices, and
// its modulator (in its own two lanes) reaches the other two.
TEST (LumaroRenderKernel, ASingleVoicesModulatorReachesAllFourLanes)
{
    auto runWith = [] (poly_float m, auto mode) {
        KernelRun k;
        k.modulator.assign (kBlock, m);
        k.increments.assign (kBlock, poly_float (1.0e7f));
        k.modulation.assign (kBlock, _mm_setzero_si128());
        k.params.phase = _mm_setzero_si128();
        k.params.distortionStart = k.params.distortionEnd = poly_float (0.7f);
        k.run<decltype (mode)::value, Shape::Plain>();
        return k.output;
    };
    using FmFirst = std::integral_constant<WaveRenderMode, WaveRenderMode::FmFromFirstVoice>;
    using FmSecond = std::integral_constant<WaveRenderMode, WaveRenderMode::FmFromSecondVoice>;
    using FmLanes = std::integral_constant<WaveRenderMode, WaveRenderMode::FmPerLane>;
    using RmFirst = std::integral_constant<WaveRenderMode, WaveRenderMode::RmFromFirstVoice>;
    using RmSecond = std::integral_constant<WaveRenderMode, WaveRenderMode::RmFromSecondVoice>;
    using RmLanes = std::integral_constant<WaveRenderMode, WaveRenderMode::RmPerLane>;
    const poly_float m (0.3f, -0.6f, 99.0f, -42.0f), other (-77.0f, 55.0f, 0.3f, -0.6f), copied (0.3f, -0.6f, 0.3f, -0.6f);
    expectSameOutput (runWith (m, FmFirst()), runWith (copied, FmLanes()), "FM from the first voice");
    expectSameOutput (runWith (other, FmSecond()), runWith (copied, FmLanes()), "FM from the second voice");
    expectSameOutput (runWith (m, RmFirst()), runWith (copied, RmLanes()), "RM from the first voice");
    expectSameOutput (runWith (other, RmSecond()), runWith (copied, RmLanes()), "RM from the second voice");
    // A modulator of 1 rings nothing: RM plays the undistorted cycle.
    const auto rm = runWith (poly_float (1.0f), RmLanes());
    KernelRun none;
    none.increments.assign (kBlock, poly_float (1.0e7f));
    none.modulation.assign (kBlock, _mm_setzero_si128());
    none.params.phase = _mm_setzero_si128();
    none.run<WaveRenderMode::None, Shape::Plain>();
    expectSameOutput (rm, none.output, "RM by 1");
}

// The octave-shift reads (the Shepard tone's crossfade after an octave
// step) apply no warp, no gain and no distortion phase, whatever the mode.
TEST (LumaroRenderKernel, OctaveShiftReadsPlayTheCyclesUndistortedInEveryMode)
{
    const auto plain = octaveRun<WaveRenderMode::None> (false);
    expectSameOutput (octaveRun<WaveRenderMode::None> (true), plain, "None");
    expectSameOutput (octaveRun<WaveRenderMode::Sync> (true), plain, "Sync");
    expectSameOutput (octaveRun<WaveRenderMode::Formant> (true), plain, "Formant");
    expectSameOutput (octaveRun<WaveRenderMode::Quantize> (true), plain, "Quantize");
    expectSameOutput (octaveRun<WaveRenderMode::Bend> (true), plain, "Bend");
    expectSameOutput (octaveRun<WaveRenderMode::Squeeze> (true), plain, "Squeeze");
    expectSameOutput (octaveRun<WaveRenderMode::Pulse> (true), plain, "Pulse");
    expectSameOutput (octaveRun<WaveRenderMode::FmPerLane> (true), plain, "FM");
    expectSameOutput (octaveRun<WaveRenderMode::RmPerLane> (true), plain, "RM");

    // The cycle faded from is read at twice the phase in octave-up lanes and
    // half of it in octave-down lanes; the new one at the phase itself.
    KernelRun k;
    k.increments.assign (kBlock, poly_float (0.0f));
    k.modulation.assign (kBlock, _mm_setzero_si128());
    k.params.crossfadePosition = _mm_set1_epi32 (-1); // the first weight is 0: only the old cycle
    k.params.phase = _mm_set1_epi32 (1 << 29);        // an eighth of a cycle
    k.params.octaveUp = poly_lane_mask (true, false, false, false);
    k.params.octaveDown = poly_lane_mask (false, true, false, false);
    k.run<WaveRenderMode::None, Shape::Octave>();
    EXPECT_NEAR (k.output[0][0], std::cos (M_PI / 2.0), 1.0e-5) << "twice an eighth";
    EXPECT_NEAR (k.output[0][1], std::cos (M_PI / 8.0), 1.0e-5) << "half an eighth";
    EXPECT_NEAR (k.output[0][2], std::cos (M_PI / 4.0), 1.0e-5) << "no shift";
}

namespace
{
// The mode formulas worked one lane at a time, in double precision.
int32_t int32Of (double x)
{
    if (! (x >= -2147483648.0 && x < 2147483648.0))
        return INT32_MIN;
    return (int32_t) std::nearbyint (x);
}

double signedOf (uint32_t u) { return (double) (int32_t) u; }

struct ModeStep
{
    uint32_t r;
    float g;
};

ModeStep expectedStep (WaveRenderMode mode, uint32_t p, uint32_t c, double e, double m)
{
    const double two32 = 4294967296.0, two31 = 2147483648.0;
    switch (mode)
    {
        case WaveRenderMode::Sync:
        case WaveRenderMode::Formant:
        {
            const uint32_t r = 16u * (uint32_t) int32Of (signedOf (p + 0x80000000u) * e) + c + 0x80000000u;
            float g = 1.0f;
            if (mode == WaveRenderMode::Formant)
            {
                const double x = signedOf (p + 0x7fffffffu) / 8589934592.0 + 0.25;
                const double y = x * (8.0 - 16.0 * std::abs (x));
                g = (float) (y * (0.776 + 0.224 * std::abs (y)));
            }
            return { r, g };
        }
        case WaveRenderMode::Quantize:
        {
            const double o = signedOf (c) / two32;
            const int32_t k = int32Of (signedOf (p) * e / two32 + o);
            return { (uint32_t) int32Of (two32 * ((double) k - o) / e), 1.0f };
        }
        case WaveRenderMode::Bend:
        {
            const double x = signedOf (p - c) / two32 + 0.5, x2 = x * x, x3 = x2 * x;
            const double a = 2.0 * (e - e * e);
            const double y = x3 + (x2 - x3) * (a + 3.0 * e) + (x - 2.0 * x2 + x3) * (3.0 * e - a);
            return { (uint32_t) int32Of (two32 * (y - 0.5)) + c, 1.0f };
        }
        case WaveRenderMode::Squeeze:
        {
            const double d = signedOf (p - c), a = std::abs (d);
            const double s = e * 1073741824.0 < a ? two31 - (two31 - a) / (2.0 - e) : a / e;
            return { (uint32_t) int32Of (d > 0.0 ? s : -s) + c, 1.0f };
        }
        case WaveRenderMode::Pulse:
        {
            const double d = std::clamp (signedOf (p) * e, -two31, two31);
            const int32_t k = int32Of (d);
            return { (uint32_t) k + c, k == INT32_MIN ? 0.0f : 1.0f };
        }
        case WaveRenderMode::FmPerLane:
            return { p + c + 48u * (uint32_t) int32Of (e * m * 536870912.0), 1.0f };
        case WaveRenderMode::RmPerLane:
            return { p + c, (float) (1.0 + e * (m - 1.0)) };
        default:
            return { p + c, 1.0f };
    }
}

template <WaveRenderMode mode>
void expectModeFollowsItsFormula (const char* name, float amount)
{
    SCOPED_TRACE (name);
    const uint32_t phases[] = { 0u, 0x12345678u, 0x40000000u, 0x7fffff00u, 0x80000000u, 0x9abcdef0u, 0xc0000000u, 0xfffff000u };
    const uint32_t offsets[] = { 0u, 0x20000000u, 0xe0000000u, 0x05000000u };
    const poly_float modulator (0.3f, -0.6f, 0.9f, -0.2f);
    for (uint32_t p : phases)
    {
        alignas (16) uint32_t pLanes[4] = { p, p + 0x01000000u, p - 0x03000000u, p ^ 0x00ff0000u };
        alignas (16) uint32_t cLanes[4] = { offsets[0], offsets[1], offsets[2], offsets[3] };
        __m128 g = _mm_set1_ps (1.0f);
        const __m128i r = kernel::readPosition<mode> (_mm_load_si128 ((const __m128i*) pLanes), _mm_load_si128 ((const __m128i*) cLanes),
                                                      _mm_set1_ps (amount), &modulator, 0, g);
        alignas (16) uint32_t rLanes[4];
        alignas (16) float gLanes[4];
        _mm_store_si128 ((__m128i*) rLanes, r);
        _mm_store_ps (gLanes, g);
        for (int l = 0; l < 4; ++l)
        {
            const auto want = expectedStep (mode, pLanes[l], cLanes[l], amount, modulator[l]);
            // Float arithmetic in the kernel: within 1/4,000,000 of a cycle.
            EXPECT_LE (std::abs ((double) (int32_t) (rLanes[l] - want.r)), 1024.0)
                << "phase " << pLanes[l] << " offset " << cLanes[l] << " lane " << l;
            EXPECT_NEAR (gLanes[l], want.g, 2.0e-6f) << "phase " << pLanes[l] << " lane " << l;
        }
    }
}
} // namespace

// Each distortion mode at an amount that changes the sound, read position
// and gain against the formulas; Quantize's reads lie on its grid.
TEST (LumaroRenderKernel, EveryDistortionModeFollowsItsFormulaAtAWorkingAmount)
{
    expectModeFollowsItsFormula<WaveRenderMode::Sync> ("Sync", 0.3f);
    expectModeFollowsItsFormula<WaveRenderMode::Formant> ("Formant", 0.3f);
    expectModeFollowsItsFormula<WaveRenderMode::Quantize> ("Quantize", 5.0f);
    expectModeFollowsItsFormula<WaveRenderMode::Bend> ("Bend", 0.8f);
    expectModeFollowsItsFormula<WaveRenderMode::Bend> ("Bend", 0.2f);
    expectModeFollowsItsFormula<WaveRenderMode::Squeeze> ("Squeeze", 0.6f);
    expectModeFollowsItsFormula<WaveRenderMode::Squeeze> ("Squeeze", 1.7f);
    expectModeFollowsItsFormula<WaveRenderMode::Pulse> ("Pulse", 2.0f);
    expectModeFollowsItsFormula<WaveRenderMode::Pulse> ("Pulse", 0.5f);
    expectModeFollowsItsFormula<WaveRenderMode::FmPerLane> ("FM", 0.2f);
    expectModeFollowsItsFormula<WaveRenderMode::RmPerLane> ("RM", 0.4f);

    // Quantize at 5 steps with an offset of an eighth of a cycle: every read
    // lands on (j - 1/8) / 5 of a cycle.
    const poly_float none;
    for (uint32_t p = 0; p < 0xff000000u; p += 0x0b000000u)
    {
        __m128 g = _mm_set1_ps (1.0f);
        const __m128i r = kernel::readPosition<WaveRenderMode::Quantize> (_mm_set1_epi32 ((int) p), _mm_set1_epi32 (1 << 29),
                                                                          _mm_set1_ps (5.0f), &none, 0, g);
        alignas (16) int32_t lanes[4];
        _mm_store_si128 ((__m128i*) lanes, r);
        const double j = std::nearbyint ((double) (int32_t) p / 4294967296.0 * 5.0 + 0.125);
        if ((j - 0.125) / 5.0 >= 0.5)
        {
            // A grid point past half a cycle is beyond the 32-bit range: the
            // conversion gives the half-cycle point.
            EXPECT_EQ (lanes[0], INT32_MIN) << "phase " << p;
            continue;
        }
        const double steps = (double) lanes[0] / 4294967296.0 * 5.0 + 0.125;
        EXPECT_NEAR (steps, j, 1.0e-5) << "phase " << p;
        // The nearest grid point to the phase itself.
        EXPECT_LE (std::abs ((double) (int32_t) ((uint32_t) lanes[0] - p)), 4294967296.0 / 10.0 + 1024.0) << "phase " << p;
    }
}
