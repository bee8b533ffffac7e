// Lumaro's oversampling stages, crossover, effect-order and PCM codes,
// tangent tables and engine constants.

#include "hosted/lumaro/engine/Decimator.h"
#include "hosted/lumaro/engine/EngineTables.h"
#include "hosted/lumaro/engine/LinkwitzRiley.h"
#include "hosted/lumaro/engine/SampleCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <vector>

using namespace brvl_lumaro::rozoz;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// Base-rate stereo test signal fed block by block.
struct Feed : Processor
{
    Feed() : Processor (0, 1, false) {}
    Processor* clone() const override { return new Feed (*this); }
    void process (int) override {}
    // Fills the output directly, since process does nothing: call it before whatever is plugged
    // into the feed runs. The right lanes carry the inverted signal, and both halves of the vector
    // hold the same pair. The range start to start + n must lie inside the signal, as nothing
    // checks it.
    void write (const std::vector<float>& signal, int start, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const float x = signal[(size_t) (start + i)];
            outputBuffer()[i] = poly_float (x, -x, x, -x);
        }
    }
};

// A base-rate feed, upsampled by `factor` and decimated back.
struct RoundTrip
{
    Feed feed;
    Upsampler up;
    Decimator decimator;

    // The whole chain stays at the base rate of 44100 and only the factor raises the rate in
    // between. The upsampler keeps the address of feed, so a RoundTrip must stay where it was
    // built and not be copied.
    explicit RoundTrip (int factor)
    {
        up.setSampleRate (44100);
        up.setOversampleAmount (factor);
        up.plug (&feed, 0);
        decimator.setSampleRate (44100);
        decimator.plug (up.output(), 0);
        decimator.init();
    }
    void block (int n)
    {
        // The upsampler goes first because the decimator reads its output. Both calls take n in
        // base-rate samples, whatever the factor.
        up.process (n);
        decimator.process (n);
    }
};

// Root mean square of x from index from to the end. from must be below x.size(): at equality the
// division is 0 / 0, and beyond it the unsigned difference wraps.
double rms (const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return std::sqrt (sum / (double) (x.size() - from));
}

// Upsamples a sine by `factor` and decimates it back; returns the output.
std::vector<float> roundTrip (float frequency, int factor, int blocks = 200, int n = 64)
{
    std::vector<float> signal ((size_t) (blocks * n));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.5f * (float) std::sin (2.0 * kPi * frequency * (double) i / 44100.0);
    RoundTrip chain (factor);
    std::vector<float> out;
    for (int b = 0; b < blocks; ++b)
    {
        chain.feed.write (signal, b * n, n);
        chain.block (n);
        for (int i = 0; i < n; ++i)
        {
            const poly_float y = chain.decimator.outputBuffer()[i];
            EXPECT_EQ (y[0], y[2]) << "both halves carry the pair";
            out.push_back (y[0]);
        }
    }
    return out;
}
} // namespace

TEST (LumaroDecimator, UpsampledSineComesBackWithinATenthOfADecibel)
{
    for (int factor : { 2, 4, 8 })
    {
        const std::vector<float> out = roundTrip (1000.0f, factor);
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354, which is the 0 dB
        // reference. The first 2000 of the 12800 samples are left out so that the filters' start
        // does not count.
        const double gainDb = 20.0 * std::log10 (rms (out, 2000) / (0.5 / std::sqrt (2.0)));
        EXPECT_NEAR (gainDb, 0.0, 0.1) << "oversampling " << factor;
    }
}

TEST (LumaroDecimator, StagesFollowTheRatio)
{
    for (int factor : { 2, 8 })
    {
        RoundTrip chain (factor);
        chain.block (16);
        const Decimator& decimator = chain.decimator;
        // Each stage halves the rate, so a factor of 2 needs one stage and 8 needs three. The loop
        // also visits the stages beyond that count, which must be off and not sharp.
        const int stages = factor == 2 ? 1 : 3;
        EXPECT_EQ (decimator.activeStages(), stages);
        for (int j = 0; j < Decimator::kMaxStages; ++j)
        {
            EXPECT_EQ (decimator.stage (j)->isEnabled(), j < stages);
            EXPECT_EQ (decimator.stage (j)->sharpCutoff, j == stages - 1) << "only the last running stage is sharp";
        }
    }

    // With feed and decimator both at 44100 the ratio is 1. The signal is the whole numbers 1 to
    // 64, which floats hold exactly, so the comparison needs no tolerance.
    Feed same;
    same.setSampleRate (44100);
    Decimator copy;
    copy.setSampleRate (44100);
    copy.plug (&same, 0);
    copy.init();
    std::vector<float> signal (64);
    std::iota (signal.begin(), signal.end(), 1.0f);
    same.write (signal, 0, 64);
    copy.process (64);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (copy.outputBuffer()[i][0], signal[(size_t) i]) << "equal rates copy exactly";
}

// One half-band stage on its own, fed a sine at a fraction f of its input
// rate on both channels and a constant on the unused lanes: the two-section
// response passes f = 0.1 and buries f = 0.35 some 68 dB down; the sharp six
// sections pass f = 0.22 and take f = 0.28 below the float noise floor.
TEST (LumaroDecimator, AHalfbandStagePassesBelowAQuarterOfItsInputRateAndRejectsAbove)
{
    // Frequencies are fractions of the stage's input rate, where 0.25 is the highest the halved
    // output can carry. What gets through above it folds back: 0.35 would appear at 0.3 of the
    // output rate. A positive highestDb marks a passband case, and the last check relies on that
    // sign.
    const struct
    {
        bool sharp;
        double f, lowestDb, highestDb;
    } cases[] = { { false, 0.1, -0.02, 0.02 }, { false, 0.35, -200.0, -60.0 }, { false, 0.2, -0.03, 0.02 },
                  { true, 0.22, -0.02, 0.02 },  { true, 0.28, -200.0, -100.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "sharp " << c.sharp << " f " << c.f);
        Output source (2 * kMaxBlock);
        IirHalfbandDecimator stage;
        stage.sharpCutoff = c.sharp;
        stage.plug (&source, 0);
        // The stage turns 2n input samples into n output samples, so n is half a block and the
        // input is one full block.
        const int n = kMaxBlock / 2, blocks = 400;
        double sum0 = 0.0, sum1 = 0.0;
        // k runs on across the blocks, so the sine has no phase jump at block borders; a jump
        // would spread energy into the band being measured.
        int counted = 0, k = 0;
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < 2 * n; ++i, ++k)
            {
                const float x = (float) std::sin (2.0 * kPi * c.f * (double) k);
                source.buffer[i] = poly_float (x, 0.5f * x, 7.0f, -3.0f);
            }
            stage.process (n);
            for (int i = 0; i < n; ++i)
            {
                const poly_float y = stage.outputBuffer()[i];
                // Lanes 2 and 3 were fed the constants 7 and -3, so equality here shows that the
                // output repeats lanes 0 and 1 and that nothing of the unused input leaks through.
                ASSERT_EQ (y[0], y[2]);
                ASSERT_EQ (y[1], y[3]);
                // Only the second half of the blocks is measured, once the start of the filter has
                // died away.
                if (b >= blocks / 2)
                {
                    sum0 += (double) y[0] * y[0];
                    sum1 += (double) y[1] * y[1];
                    ++counted;
                }
            }
        }
        // 0.5 is the mean square of a full sine and 0.125 that of the half-amplitude right
        // channel. The 1e-30 keeps the logarithm finite: complete silence reads -300 dB, which
        // misses the -200 lower bound, so a stage that outputs nothing does not pass as good
        // rejection.
        const double db0 = 10.0 * std::log10 (sum0 / counted / 0.5 + 1e-30);
        const double db1 = 10.0 * std::log10 (sum1 / counted / 0.125 + 1e-30);
        EXPECT_GE (db0, c.lowestDb);
        EXPECT_LE (db0, c.highestDb);
        // In the passband both channels must show the same gain. In the stopband only a residue is
        // left, whose level need not match, so each is just held under the limit.
        if (c.highestDb > 0.0)
            EXPECT_NEAR (db1, db0, 0.01) << "both channels alike";
        else
            EXPECT_LE (db1, c.highestDb) << "both channels alike";
    }
}

TEST (LumaroDecimator, ReducedOversamplingTable)
{
    // Columns are requested factor, sample rate and expected factor. Rates near 96 kHz halve the
    // request and 192 kHz quarters it, so 8 becomes 2, but the result stays at least 1.
    const int cases[][3] = { { 2, 44100, 2 }, { 2, 48000, 2 }, { 2, 88200, 1 }, { 4, 96000, 2 },
                             { 4, 192000, 1 }, { 8, 192000, 2 }, { 1, 192000, 1 }, { 1, 44100, 1 } };
    for (const auto& c : cases)
        EXPECT_EQ (reducedOversampling (c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

TEST (LumaroCrossover, BandsSumFlat)
{
    LinkwitzRileyFilter crossover (1000.0f);
    crossover.setSampleRate (44100);
    Feed impulse;
    crossover.plug (&impulse, 0);
    constexpr int length = 4096;
    // The sum of the two bands is captured as an impulse response of 4096 samples, in 32 blocks.
    std::vector<float> input (length, 0.0f);
    input[0] = 1.0f;
    std::vector<float> summed;
    for (int b = 0; b < length / 128; ++b)
    {
        impulse.write (input, b * 128, 128);
        crossover.process (128);
        for (int i = 0; i < 128; ++i)
            summed.push_back (crossover.outputBuffer (0)[i][0] + crossover.outputBuffer (1)[i][0]);
    }
    for (double f : { 50.0, 300.0, 900.0, 1000.0, 1100.0, 3000.0, 10000.0, 18000.0 })
    {
        // One Fourier sum per frequency gives the response there. Only its magnitude is tested:
        // the summed bands may shift the phase, so the samples themselves need not match the
        // input.
        std::complex<double> h;
        for (int i = 0; i < length; ++i)
            h += (double) summed[(size_t) i] * std::polar (1.0, -2.0 * kPi * f * i / 44100.0);
        EXPECT_NEAR (20.0 * std::log10 (std::abs (h)), 0.0, 0.01) << f << " Hz";
    }

    std::vector<float> dc (1024, 0.25f);
    for (int b = 0; b < 8; ++b)
    {
        impulse.write (dc, b * 128, 128);
        crossover.process (128);
    }
    // Output 0 is the low band and output 1 the high band: a constant has to end up entirely in
    // the first.
    EXPECT_NEAR (crossover.outputBuffer (0)[127][0], 0.25f, 1e-4f);
    EXPECT_NEAR (crossover.outputBuffer (1)[127][0], 0.0f, 1e-4f);
}

TEST (LumaroCodes, EveryEffectOrderRoundTrips)
{
    int order[9];
    std::iota (order, order + 9, 0);
    EXPECT_EQ (encodeOrderToFloat (order), 0.0f);
    int count = 0;
    // A do-while, because the sorted order has to be tested before the first step.
    // next_permutation returns false on wrapping back to it, after 9! = 362880 orders. Floats hold
    // whole numbers up to 2^24 exactly, so each code survives the round trip.
    do
    {
        const float code = encodeOrderToFloat (order);
        int decoded[9];
        decodeFloatToOrder (decoded, code, 9);
        ASSERT_TRUE (std::equal (order, order + 9, decoded)) << code;
        ++count;
    } while (std::next_permutation (order, order + 9));
    EXPECT_EQ (count, 362880);

    int reversed[9] = { 8, 7, 6, 5, 4, 3, 2, 1, 0 };
    EXPECT_EQ (encodeOrderToFloat (reversed), 362879.0f);
    int lastTwo[9] = { 0, 1, 2, 3, 4, 5, 6, 8, 7 };
    EXPECT_EQ (encodeOrderToFloat (lastTwo), 1.0f);
    // Swapping the first two entries weighs 9! / 2 = 181440. The codes are therefore not positions
    // in sorted order, where this one would be 8! = 40320; changing the weights would alter the
    // meaning of stored codes.
    int firstTwo[9] = { 1, 0, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ (encodeOrderToFloat (firstTwo), 181440.0f);

    int eight[8];
    decodeFloatToOrder (eight, 0.0f, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (eight[i], i);

    // Damaged stored codes still give a permutation.
    for (float code : { -1.0f, -362879.0f, std::nanf (""), INFINITY, 1.0e12f, 362880.0f, 5.5f })
    {
        int decoded[9] = {};
        decodeFloatToOrder (decoded, code, 9);
        // After sorting, a permutation must read 0 to 8, which catches duplicates and values out
        // of range. Which order a damaged code yields is left open.
        std::sort (decoded, decoded + 9);
        for (int i = 0; i < 9; ++i)
            ASSERT_EQ (decoded[i], i) << code;
    }
}

TEST (LumaroCodes, Pcm)
{
    const float in[] = { 1.5f, -2.0f, 0.99999f, std::nanf (""), 0.0f, -1.0f };
    int16_t out[6];
    brvl_lumaro::floatToInt16 (out, in, 6);
    // Input is held to -1..1, scaled by 32767 and cut towards zero: 0.99999 gives 32766.67 and so
    // 32766. NaN lands on the lower limit, and -32768 is not produced here.
    EXPECT_EQ (out[0], 32767);
    EXPECT_EQ (out[1], -32767);
    EXPECT_EQ (out[2], 32766);
    EXPECT_EQ (out[3], -32767);
    EXPECT_EQ (out[4], 0);
    EXPECT_EQ (out[5], -32767);
    const int16_t pcm[] = { 32767, -32768, 0 };
    float back[3];
    brvl_lumaro::int16ToFloat (back, pcm, 3);
    EXPECT_EQ (back[0], 1.0f);
    // The way back divides by 32767 too, so -32768 comes out slightly below -1.
    EXPECT_LT (back[1], -1.0f);
    brvl_lumaro::int16ToFloat (back, pcm, 0);
}

TEST (LumaroTables, TangentTablesAndConstants)
{
    const auto& svf = svfTangentTable();
    // Entry i holds the curve at (i - 1) / 2047, and this curve stops at 0.499. Entry 1023 would
    // be at 0.49927, so from there on all entries equal tan(0.499 pi) = 318.31; entry 1022, at
    // 0.49878, is the last below it.
    for (int i = 1023; i < TangentTable::kEntries; ++i)
        ASSERT_NEAR (svf.entries[i], 318.31f, 0.02f) << i;
    EXPECT_NEAR (svf.entries[1022], 260.63f, 0.02f);
    const auto& ladder = ladderTangentTable();
    EXPECT_NEAR (ladder.entries[2048], 0.9477f, 1e-4f);
    // A read at 1 blends entries 2048 to 2051, so the table must go on past the end of the range.
    // Entry 0, at -1 / 2047, serves reads at 0 in the same way.
    EXPECT_NEAR (ladder.entries[2051], 0.9482f, 1e-4f);
    EXPECT_NEAR (ladder.entries[0], -0.00153f, 1e-5f);
    EXPECT_NEAR (svf.entries[0], -0.00153f, 1e-5f);
    // At 0 the blend covers entries 0 to 3 with fraction 0, which returns the second of them
    // exactly.
    EXPECT_EQ (svf.lookup (0.0f), svf.entries[1]);
    EXPECT_EQ (ladder.lookup (2.0f), ladder.lookup (1.0f));
    EXPECT_TRUE (std::isfinite (svf.lookup (std::nanf (""))));

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (constantOne().output()->buffer[0][i], 1.0f);
    EXPECT_EQ (constantTwo().output()->buffer[0][0], 2.0f);
    const FormantVowel* const* order0 = formantVowelOrder (0);
    const FormantVowel* const* order1 = formantVowelOrder (1);
    EXPECT_EQ (order0[0], &formantVowel (kVowelA));
    EXPECT_EQ (order1[0], &formantVowel (kVowelA));
    EXPECT_EQ (order0[1], &formantVowel (kVowelI));
    EXPECT_EQ (order1[1], &formantVowel (kVowelO));
    const auto& e = formantVowel (kVowelE).bands[0];
    const auto& o = formantVowel (kVowelO).bands[0];
    // These two vowels have the same centre in their first band and differ in its gain.
    EXPECT_EQ (e.centre->getValue()[0], o.centre->getValue()[0]);
    EXPECT_EQ (e.gain->getValue()[0], 0.0f);
    EXPECT_EQ (o.gain->getValue()[0], -2.0f);
    EXPECT_EQ (reverbAllpassDelays()[3][3], 997);
    EXPECT_EQ (mask21Bits()[0], 2097151);
}

// Between entries a read follows the table's own curve: p = 2048 x, the
// nearest entry k and the Catmull-Rom blend of entries k..k + 3 with f = p - k,
// where entry i holds the curve at (i - 1) / 2047; so a read at x is the curve
// at 2048 x / 2047 to the accuracy of a cubic through neighbouring entries.
TEST (LumaroTables, TangentReadsFollowTheCurveBetweenEntries)
{
    const auto svfCurve = [] (double x) { return std::tan (3.14159265358979 * std::min (x, 0.499)); };
    const auto ladderCurve = [] (double x) {
        const double t = 3.14159265358979 * x;
        return std::tan (t / (t + 1.0));
    };
    struct Case
    {
        const char* name;
        const TangentTable& table;
        double (*curve) (double);
        // The svf range ends at 0.48 because the curve then climbs too steeply for a cubic: its
        // last step before the cap goes from 260.63 to 318.31.
        double lo, hi;
    };
    const Case cases[] = {
        { "svf", svfTangentTable(), +svfCurve, 0.0, 0.48 },
        { "ladder", ladderTangentTable(), +ladderCurve, 0.0, 1.0 },
    };
    for (const auto& c : cases)
        for (int step = 0; step <= 400; ++step)
        {
            // Off the grid: a quarter, a half and three quarters between entries.
            const double x = c.lo + (c.hi - c.lo) * step / 400.0 + (0.25 + 0.25 * (step % 3)) / 2048.0;
            // The offset carries the last step past the end of the range, so that one is skipped.
            if (x > c.hi)
                continue;
            // At x = 0.25, p is 512 and the read returns entry 513, which holds the curve at 512 /
            // 2047, hence the factor 2048 / 2047.
            const double expected = c.curve (std::min (1.0, 2048.0 * x / 2047.0));
            ASSERT_NEAR (c.table.lookup ((float) x), expected, 2.0e-5 * std::max (1.0, std::abs (expected)))
                << c.name << " at " << x;
        }
}

TEST (LumaroTables, LaneConstants)
{
    EXPECT_EQ (laneMaskAll().bits(), 0xf);
    // Bit i stands for lane i: left is lanes 0 and 2, right 1 and 3, while a voice owns two
    // neighbouring lanes.
    EXPECT_EQ (laneMaskLeft().bits(), 0x5);
    EXPECT_EQ (laneMaskRight().bits(), 0xa);
    EXPECT_EQ (laneMaskFirstVoice().bits(), 0x3);
    EXPECT_EQ (laneMaskSecondVoice().bits(), 0xc);
    EXPECT_EQ ((~laneMaskFirstVoice()).bits(), laneMaskSecondVoice().bits());
    const poly_float split = stereoSplit();
    EXPECT_EQ (split[1], -1.0f);
    EXPECT_EQ (split[2], 1.0f);

    matrix m (poly_float (1, 2, 3, 4), poly_float (5, 6, 7, 8), poly_float (9, 10, 11, 12), poly_float (13, 14, 15, 16));
    m.transpose();
    EXPECT_EQ (m.row0[1], 5.0f);
    EXPECT_EQ (m.row3[0], 4.0f);

    // Both limits are inclusive and NaN gives the lower one. Clamping has to come before the
    // conversion, as casting an infinity or 1e20 to int is undefined.
    EXPECT_EQ (toIndex (std::nanf (""), 0, 8), 0);
    EXPECT_EQ (toIndex (-INFINITY, 0, 8), 0);
    EXPECT_EQ (toIndex (INFINITY, 0, 8), 8);
    EXPECT_EQ (toIndex (3.9f, 0, 8), 3);
    // A half rounds up here; rounding to even would give 2.
    EXPECT_EQ (toRoundedIndex (2.5f, 0, 8), 3);
    EXPECT_EQ (toRoundedIndex (1.0e20f, 0, 8), 8);
}
