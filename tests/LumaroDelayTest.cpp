// Lumaro's ring memories and delay line.

#include "hosted/lumaro/dsp/Delay.h"
#include "hosted/lumaro/engine/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace brvl_lumaro::rozoz;

TEST (LumaroDelay, RingsArePowersOfTwoFoundWithIntegers)
{
    const std::pair<unsigned, unsigned> cases[] = { { 15361, 16384 }, { 32768, 32768 }, { 40000, 65536 },
                                                    { 176400, 262144 }, { 16385, 32768 }, { 1, 4 }, { 0, 4 } };
    for (auto [request, size] : cases)
    {
        EXPECT_EQ (ringSizeFor (request), size) << request;
        StereoMemory memory (request);
        EXPECT_EQ (memory.getSize(), size);
        EXPECT_EQ (memory.getBitmask(), size - 1);
    }
}

TEST (LumaroDelay, AReadAtPeriodPReturnsWhatWasPushedPPlusOneSamplesBefore)
{
    Memory memory (64);
    for (int i = 0; i < 200; ++i)
    {
        memory.push (poly_float ((float) i, (float) -i, (float) (2 * i), 0.5f));
        // Both halves of the doubled ring stay equal.
        const int o = memory.getOffset();
        ASSERT_EQ (memory.lane (0)[o], memory.lane (0)[o + 64]);
    }
    const poly_float v = memory.readInterpolated (10.0f);
    EXPECT_FLOAT_EQ (v[0], 189.0f);
    EXPECT_FLOAT_EQ (v[1], -189.0f);
    EXPECT_FLOAT_EQ (v[2], 378.0f);
    // A fractional period interpolates a straight line exactly.
    EXPECT_NEAR (memory.readInterpolated (10.25f)[0], 188.75f, 1e-4f);
    EXPECT_NEAR (memory.readInterpolated (10.5f)[0], 188.5f, 1e-4f);
}

namespace
{
struct DelayRig
{
    explicit DelayRig (Delay<StereoMemory>& d) : delay (d)
    {
        delay.plug (&audio, Delay<StereoMemory>::kAudio);
        for (int i = 1; i < Delay<StereoMemory>::kNumInputs; ++i)
            delay.plug (controls[i].output(), i);
        delay.setSampleRate (44100);
    }
    Delay<StereoMemory>& delay;
    Output audio { kMaxBlock };
    Value controls[Delay<StereoMemory>::kNumInputs];
};
} // namespace

TEST (LumaroDelay, WetAndDryAreExactAtTheEndsAndLanesTwoAndThreeStayDry)
{
    Delay<StereoMemory> delay (40000);
    DelayRig rig (delay);
    rig.controls[Delay<StereoMemory>::kStyle].set (7.0f); // plain
    rig.controls[Delay<StereoMemory>::kFrequency].set (441.0f); // 100 samples
    rig.controls[Delay<StereoMemory>::kWet].set (0.0f);
    for (int i = 0; i < 64; ++i)
        rig.audio.buffer[i] = poly_float ((float) i, 1.0f, 2.0f, 3.0f);
    delay.process (64); // the weights ramp in from zero after construction
    delay.process (64);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (delay.outputBuffer()[i][0], (float) i);
        ASSERT_EQ (delay.outputBuffer()[i][3], 3.0f);
    }
    rig.controls[Delay<StereoMemory>::kWet].set (1.0f);
    delay.process (64);
    delay.process (64);
    // Fully wet, the dry weight is exactly 0: lanes 2 and 3 have no memory
    // and read 0.
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (delay.outputBuffer()[i][2], 0.0f);
        ASSERT_EQ (delay.outputBuffer()[i][3], 0.0f);
    }
}

TEST (LumaroDelay, PeriodTargetsAreClampedToTheRing)
{
    Delay<StereoMemory> delay (176400);
    DelayRig rig (delay);
    rig.controls[Delay<StereoMemory>::kFrequency].set (0.0f);
    for (int b = 0; b < 200; ++b)
        delay.process (128);
    EXPECT_NEAR (delay.getPeriod()[0], 262144.0f - 3.0f, 1.0f);
    rig.controls[Delay<StereoMemory>::kFrequency].set (1.0e7f);
    for (int b = 0; b < 2000; ++b)
        delay.process (128);
    EXPECT_NEAR (delay.getPeriod()[0], 3.0f, 0.01f);
    EXPECT_EQ (delay.getPeriod()[2], delay.getPeriod()[0]);
}

TEST (LumaroDelay, NonFiniteInputFallsSilentAndTheLineRecovers)
{
    Delay<StereoMemory> delay (40000);
    DelayRig rig (delay);
    rig.controls[Delay<StereoMemory>::kWet].set (0.5f);
    rig.controls[Delay<StereoMemory>::kFeedback].set (0.9f);
    rig.controls[Delay<StereoMemory>::kFrequency].set (441.0f);
    for (int i = 0; i < 128; ++i)
        rig.audio.buffer[i] = i == 5 ? poly_float (NAN) : poly_float (0.1f);
    delay.process (128);
    for (int b = 0; b < 20; ++b)
    {
        for (int i = 0; i < 128; ++i)
            rig.audio.buffer[i] = 0.1f;
        delay.process (128);
        for (int i = 0; i < 128; ++i)
            ASSERT_FALSE (delay.outputBuffer()[i].anyNonFinite());
    }
    EXPECT_GT (std::abs (delay.outputBuffer()[127][0]), 0.01f);
}

// Ping-pong: the mid of the input enters the right line, and each echo
// crosses to the other channel.
TEST (LumaroDelay, PingPongEchoesCrossBetweenTheChannels)
{
    Delay<StereoMemory> delay (40000);
    DelayRig rig (delay);
    rig.controls[Delay<StereoMemory>::kStyle].set (2.0f);
    rig.controls[Delay<StereoMemory>::kFrequency].set (441.0f); // 100 samples
    rig.controls[Delay<StereoMemory>::kFrequencyAux].set (441.0f);
    rig.controls[Delay<StereoMemory>::kWet].set (1.0f);
    rig.controls[Delay<StereoMemory>::kFeedback].set (0.5f);
    rig.controls[Delay<StereoMemory>::kFilterCutoff].set (60.0f);
    rig.controls[Delay<StereoMemory>::kFilterSpread].set (1.0f); // the band spans everything
    for (int i = 0; i < 128; ++i)
        rig.audio.buffer[i] = 0.0f;
    for (int b = 0; b < 400; ++b) // the frequency settles
        delay.process (128);
    std::vector<poly_float> out;
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 128; ++i)
            rig.audio.buffer[i] = b == 0 && i == 0 ? poly_float (1.0f, 0.0f, 0.0f, 0.0f) : poly_float (0.0f);
        delay.process (128);
        for (int i = 0; i < 128; ++i)
            out.push_back (delay.outputBuffer()[i]);
    }
    auto loudest = [&] (int lane, int from, int to) {
        int at = from;
        for (int i = from; i < to; ++i)
            if (std::abs (out[(size_t) i][lane]) > std::abs (out[(size_t) at][lane]))
                at = i;
        return at;
    };
    const int firstRight = loudest (1, 50, 150), secondLeft = loudest (0, 150, 250);
    EXPECT_NEAR (firstRight, 101, 3);
    EXPECT_NEAR (secondLeft, 202, 5);
    EXPECT_GT (std::abs (out[(size_t) firstRight][1]), 10.0f * std::abs (out[(size_t) firstRight][0]));
    EXPECT_GT (std::abs (out[(size_t) secondLeft][0]), 10.0f * std::abs (out[(size_t) secondLeft][1]));
}

namespace
{
// Blocks of 128 until the delay's frequency has settled on its target.
void settle (Delay<StereoMemory>& delay, DelayRig& rig, float input)
{
    for (int i = 0; i < 128; ++i)
        rig.audio.buffer[i] = poly_float (input);
    for (int b = 0; b < 400; ++b)
        delay.process (128);
}
} // namespace

// Style 5 feeds the line through one low-pass step (v = g (x - s), y = v + s,
// s = y + v) whose corner follows Damping from MIDI note 60 to 136 (held to
// 0.4535 x rate), g = tan(d / (d + 1)) with d = pi fc / rate. That step is
// g (1 + z^-1) / (1 - (1 - 2g) z^-1): a tone comes back with its magnitude.
TEST (LumaroDelay, TheDampedStyleLowPassesWhatItFeedsBack)
{
    constexpr double rate = 44100.0, pi = 3.141592653589793;
    for (float damping : { 0.0f, 0.5f, 1.0f })
        for (double f : { 200.0, 1000.0, 5000.0 })
        {
            SCOPED_TRACE ("damping " + std::to_string (damping) + " at " + std::to_string (f) + " Hz");
            Delay<StereoMemory> delay (40000);
            DelayRig rig (delay);
            rig.controls[Delay<StereoMemory>::kStyle].set (5.0f);
            rig.controls[Delay<StereoMemory>::kFrequency].set (441.0f);
            rig.controls[Delay<StereoMemory>::kWet].set (1.0f);
            rig.controls[Delay<StereoMemory>::kDamping].set (damping);
            long long n = 0;
            std::complex<double> tone;
            int measured = 0;
            for (int b = 0; b < 800; ++b)
            {
                for (int i = 0; i < 128; ++i, ++n)
                    rig.audio.buffer[i] = poly_float ((float) (0.1 * std::sin (2.0 * pi * f * (double) n / rate)));
                delay.process (128);
                if (b < 400)
                    continue;
                for (int i = 0; i < 128; ++i)
                {
                    tone += (double) delay.outputBuffer()[i][0] * std::polar (1.0, -2.0 * pi * f * (double) (n - 128 + i) / rate);
                    ++measured;
                }
            }
            const double fc = std::min (8.175799 * std::exp2 ((60.0 + 76.0 * damping) / 12.0), 0.45351472 * rate);
            const double d = pi * fc / rate, g = std::tan (d / (d + 1.0)), w = 2.0 * pi * f / rate;
            const double expected = 2.0 * g * std::cos (0.5 * w)
                                    / std::sqrt (1.0 + (1.0 - 2.0 * g) * (1.0 - 2.0 * g) - 2.0 * (1.0 - 2.0 * g) * std::cos (w));
            EXPECT_NEAR (2.0 * std::abs (tone) / measured / 0.1, expected, 0.002);
        }
}

// What a saturating style pushes passes the soft clip: the identity within
// +-0.66, then the rational knee that approaches about 1.0026.
TEST (LumaroDelay, TheSoftClipIsTheIdentityUpTo066AndKneesAboveIt)
{
    const std::pair<float, float> cases[] = { { 0.3f, 0.3f },          { 0.66f, 0.66f },         { 0.8f, 0.7925208f },
                                              { 1.0f, 0.9190268f },    { -1.0f, -0.9190268f },   { 2.0f, 0.9998307f },
                                              { 10.0f, 1.0013172f },   { 100.0f, 1.0025867f } };
    for (auto [x, y] : cases)
    {
        Delay<StereoMemory> delay (40000);
        DelayRig rig (delay);
        rig.controls[Delay<StereoMemory>::kStyle].set (6.0f);
        rig.controls[Delay<StereoMemory>::kFrequency].set (441.0f);
        rig.controls[Delay<StereoMemory>::kWet].set (1.0f);
        settle (delay, rig, x);
        EXPECT_NEAR (delay.outputBuffer()[127][0], y, 1.0e-5f) << x;
        EXPECT_NEAR (delay.outputBuffer()[127][1], y, 1.0e-5f) << x;
    }
}

// After a hard reset the gain in front of the band filter starts from 0 and
// ramps to its value over the first block: the echo of a steady input rises
// across that block and is whole from the next one on.
TEST (LumaroDelay, TheBandGainFadesInOverTheBlockAfterAReset)
{
    Delay<StereoMemory> delay (40000);
    DelayRig rig (delay);
    rig.controls[Delay<StereoMemory>::kStyle].set (0.0f);
    rig.controls[Delay<StereoMemory>::kFrequency].set (441.0f); // a period of 100 samples
    rig.controls[Delay<StereoMemory>::kWet].set (1.0f);
    rig.controls[Delay<StereoMemory>::kFilterCutoff].set (60.0f);
    rig.controls[Delay<StereoMemory>::kFilterSpread].set (1.0f); // the band spans everything
    settle (delay, rig, 0.0f);
    delay.resetAll();
    std::vector<float> out;
    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 128; ++i)
            rig.audio.buffer[i] = poly_float (b < 2 ? 0.5f : 0.0f);
        delay.process (128);
        for (int i = 0; i < 128; ++i)
            out.push_back (delay.outputBuffer()[i][0]);
    }
    // What was pushed at sample k comes out at k + 101 (the band's lower
    // edge, held at about 1 Hz, takes a few hundredths off it by the end).
    const auto echo = [&] (int k) { return out[(size_t) (k + 101)]; };
    EXPECT_LT (std::abs (echo (0)), 0.01f);
    EXPECT_NEAR (echo (63), 0.5f * 64.0f / 128.0f, 0.01f);
    EXPECT_NEAR (echo (127), 0.5f, 0.015f);
    for (int k = 140; k < 256; ++k)
        ASSERT_NEAR (echo (k), 0.5f, 0.025f) << k;
}
