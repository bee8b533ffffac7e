// Binspread on the signal and in its state: the flat curve one frame less a
// sample late at the window's 0.9995, widths 0 and 2, Side In never heard,
// the curve ramps, the state block and hostile blocks whose size field lies.

#include "hosted/binspread/BinspreadProcessor.h"
#include "BinwiseTestRig.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace BinwiseTest;
using brvl_binspread::BinspreadAudioProcessor;

namespace
{
// Plays known signals through a Binspread processor and compares its sound, its curve and its
// saved state with values worked out here. The test signals are plain functions of the sample
// index, so the expected output at t follows from the input at t minus the latency, split into mid
// and side. Widths go in through setCurveRange or a state block and come back through copyCurve. A
// change of FFT size has to come before the widths, because a new size resets the curve.
constexpr double rate = 48000.0;

juce::MemoryBlock saveOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// 4097 is 8192 / 2 + 1, the bin count of the largest size used here. The vector starts at zero, so
// a 1 read above the current last bin was written by copyCurve, and comparing whole vectors covers
// those bins too.
std::vector<float> curveOf (BinspreadAudioProcessor& p)
{
    std::vector<float> curve (4097);
    p.copyCurve (curve.data());
    return curve;
}

// Builds a state by hand: a 32-bit size, then one float for each bin. The size field and the real
// length are separate arguments, so a block can claim one size and carry another; bytes that no
// width covers stay zero.
juce::MemoryBlock stateBlock (juce::int32 size, const std::vector<float>& widths, size_t bytes)
{
    juce::MemoryBlock block (bytes, true);
    auto* raw = static_cast<char*> (block.getData());
    if (bytes >= 4)
    {
        // The cast keeps the bit pattern, so -4 is stored as 0xfffffffc.
        const auto littleEndian = juce::ByteOrder::swapIfBigEndian ((juce::uint32) ((juce::uint32) size));
        std::memcpy (raw, &littleEndian, 4);
    }
    // Stops at the last width that fits whole: in 64 bytes i ends at 14, as 4 + 56 + 4 = 64, which
    // makes 15 widths.
    for (size_t i = 0; i < widths.size() && 4 + 4 * i + 4 <= bytes; ++i)
        std::memcpy (raw + 4 + 4 * i, &widths[i], 4);
    return block;
}

// The channels differ so that mid and side both carry both tones; with equal channels the side
// would be zero and no width could be heard.
const Signal wideStereo = [] (int t, int c) {
    return c == 0 ? sine (500.0, rate, t, 0.5f) : sine (500.0, rate, t, 0.2f) + sine (2300.0, rate, t, 0.2f);
};

// The side bus is enabled before prepareToPlay, so the processor is prepared with its final
// channel count.
std::unique_ptr<BinspreadAudioProcessor> makeBinspread (bool sideInput = false)
{
    auto p = std::make_unique<BinspreadAudioProcessor>();
    if (sideInput)
        EXPECT_TRUE (p->getBus (true, 1)->enable (true));
    p->prepareToPlay (rate, 32);
    return p;
}
} // namespace

// The output should be mid + width * side on the left and mid - width * side on the right. For L =
// 0.5 and R = 0.2 the mid is 0.35 and the side 0.15: width 0 gives 0.35 on both, width 1 gives the
// input back, width 2 gives 0.65 and 0.05.
TEST (BinspreadAudio, WidthsScaleTheSideOneFrameLessASampleLate)
{
    struct Case
    {
        float width;
        float sideGain;
    };
    for (auto c : { Case { 1.0f, 1.0f }, Case { 0.0f, 0.0f }, Case { 2.0f, 2.0f } })
    {
        auto p = makeBinspread();
        EXPECT_EQ (p->getLatencySamples(), 2047);
        // Bin 4096 lies above 1024, the last bin at size 2048; the range is clamped, so this sets
        // the whole curve.
        p->setCurveRange (0, 4096, c.width, c.width);
        const int lag = 2047;
        const auto out = play (*p, 8 * 2048, wideStereo);
        float before = 0.0f, worst = 0.0f, lowest = 2.0f, highest = 0.0f;
        for (int t = 0; t < 8 * 2048; ++t)
        {
            // The output has to stay silent until the latency has passed. Skipping these samples
            // also keeps t - lag from going negative below.
            if (t < lag)
            {
                before = std::max (before, std::abs (out.left[(size_t) t]));
                continue;
            }
            const float mid = (wideStereo (t - lag, 0) + wideStereo (t - lag, 1)) * 0.5f;
            const float side = (wideStereo (t - lag, 0) - wideStereo (t - lag, 1)) * 0.5f;
            // Rising over the first 3N/4 samples as the overlapping frames begin.
            const auto share = (float) startShare (t - lag, 2048);
            const float wantL = share * (mid + c.sideGain * side), wantR = share * (mid - c.sideGain * side);
            worst =
                std::max ({ worst, std::abs (out.left[(size_t) t] - wantL), std::abs (out.right[(size_t) t] - wantR) });
            // The ratio is taken where the expected sample is large; near a zero crossing a tiny
            // error would swing it widely.
            if (std::abs (wantL) > 0.3f)
            {
                lowest = std::min (lowest, out.left[(size_t) t] / wantL);
                highest = std::max (highest, out.left[(size_t) t] / wantL);
            }
        }
        EXPECT_LT (before, 1.0e-6f) << c.width;
        // The symmetric Hann's four overlapping squares at 1/1.5 sum to just
        // under one: 0.9995 at 2048.
        EXPECT_LT (worst, 1.5e-3f) << c.width;
        // The ratio pins the scale more tightly than the absolute error does. A gain of 1.0005 is
        // off by less than 0.0004 at the highest peak, about 0.75, and would pass the bound above,
        // but it fails the 1.0001 here.
        EXPECT_GT (lowest, 0.9990f) << c.width;
        EXPECT_LT (highest, 1.0001f) << c.width;
        if (c.width == 0.0f)
            for (int t = lag; t < 8 * 2048; ++t)
                ASSERT_NEAR (out.left[(size_t) t], out.right[(size_t) t], 1.0e-6f) << t;
    }
}

// Each bin takes its own width: a curve at one width up to a bin and another
// above it narrows the 500 Hz side and widens the 2300 Hz side apart, at any
// frame size, and leaves the mid alone.
TEST (BinspreadAudio, EachBinTakesItsOwnWidth)
{
    struct Case
    {
        int size;
        float below, above; // widths below and above 1 kHz
    };
    for (const auto& c : { Case { 2048, 0.0f, 2.0f }, Case { 2048, 1.5f, 0.25f }, Case { 512, 2.0f, 0.0f }, Case { 8192, 0.5f, 1.0f } })
    {
        auto p = makeBinspread();
        // The size is set first, since a new size flattens the curve and would wipe widths set
        // earlier.
        p->setFftSize (c.size);
        // At 2048 a bin is 23.4375 Hz wide, so 1000 Hz is 42.67 and the split is bin 43. The tones
        // sit near bins 21 and 98, far enough from it that each is governed by one width. At 512
        // the split is 11, between bins 5.3 and 24.5.
        const int split = juce::roundToInt (1000.0 / (rate / c.size));
        p->setCurveRange (0, split, c.below, c.below);
        p->setCurveRange (split + 1, 4096, c.above, c.above);
        // Four frames cover the latency and the fade-in. The 48000 samples after them are one
        // second, which holds whole cycles of both tones.
        const int length = 4 * c.size + 48000;
        const auto out = play (*p, length, wideStereo);
        std::vector<float> mid, side;
        for (int t = 4 * c.size; t < length; ++t)
        {
            mid.push_back ((out.left[(size_t) t] + out.right[(size_t) t]) * 0.5f);
            side.push_back ((out.left[(size_t) t] - out.right[(size_t) t]) * 0.5f);
        }
        // In: side 0.15 at 500 Hz and 0.1 at 2300 Hz, mid 0.35 and 0.1.
        const auto level = [] (const std::vector<float>& x, double hz) { return brimvale::test::toneAmplitude (x, hz, rate); };
        // With widths 1.5 and 0.25 the side should measure 0.225 at 500 Hz and 0.025 at 2300 Hz.
        EXPECT_NEAR (level (side, 500.0), 0.15 * c.below, 2e-3) << c.size << " " << c.below;
        EXPECT_NEAR (level (side, 2300.0), 0.1 * c.above, 2e-3) << c.size << " " << c.above;
        EXPECT_NEAR (level (mid, 500.0), 0.35, 2e-3) << c.size;
        EXPECT_NEAR (level (mid, 2300.0), 0.1, 2e-3) << c.size;
    }
}

TEST (BinspreadAudio, SideInIsOnlyAnalysedAndShownNeverHeard)
{
    const Signal loud = [] (int t, int c) { return sine (c == 0 ? 3000.0 : 150.0, rate, t, 0.8f); };
    auto with = makeBinspread (true);
    auto without = makeBinspread (false);
    const auto a = play (*with, 6 * 2048, wideStereo, loud);
    const auto b = play (*without, 6 * 2048, wideStereo);
    // Compared exactly: the slightest trace of Side In in the output would break the equality.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    std::vector<float> spectrum (4097);
    with->copySideInSpectrum (spectrum.data(), 4097);
    // 3000 / 23.4375 is exactly bin 128. The high reading there shows that Side In did arrive, so
    // the equal outputs do not come from a dead input.
    const int bin3000 = juce::roundToInt (3000.0 / (rate / 2048.0));
    EXPECT_GT (spectrum[(size_t) bin3000], 10.0f);
    // The vector still holds the loud reading, so a zero has to come from this call.
    without->copySideInSpectrum (spectrum.data(), 4097);
    EXPECT_EQ (spectrum[(size_t) bin3000], 0.0f);
}

TEST (BinspreadCurve, RampsClampTheirBinsAndWidths)
{
    BinspreadAudioProcessor p;
    // The bins are given in reverse, and each width stays with its own bin: 10 gets 2, 5 gets 0,
    // with a step of 0.4 between.
    p.setCurveRange (10, 5, 2.0f, 0.0f);
    auto curve = curveOf (p);
    for (int i = 5; i <= 10; ++i)
        EXPECT_FLOAT_EQ (curve[(size_t) i], 0.4f * (float) (i - 5)) << i;
    // A ramp of one bin takes the first width, here 3.5 clamped to 2, and not the second, 0.5.
    p.setCurveRange (7, 7, 3.5f, 0.5f);
    EXPECT_FLOAT_EQ (curveOf (p)[7], 2.0f);
    // The ramp runs between the widths as given; each bin is clamped after.
    p.setCurveRange (20, 28, -2.0f, 6.0f);
    curve = curveOf (p);
    // The slope is 8 / 8 = 1 a bin, so bin 23 is -2 + 3 = 1. Clamping the ends to 0 and 2 first
    // would give 0.75 there.
    for (auto [bin, width] : { std::pair { 20, 0.0f }, { 22, 0.0f }, { 23, 1.0f }, { 24, 2.0f }, { 28, 2.0f } })
        EXPECT_FLOAT_EQ (curve[(size_t) bin], width) << bin;
    // Ranges wholly outside fold onto the nearest end bin, 0 or 1024, and leave the neighbours
    // alone.
    p.setCurveRange (-50, -20, 0.25f, 0.25f);
    p.setCurveRange (5000, 90000, 1.5f, 1.5f);
    curve = curveOf (p);
    EXPECT_FLOAT_EQ (curve[0], 0.25f);
    EXPECT_FLOAT_EQ (curve[1], 1.0f);
    EXPECT_FLOAT_EQ (curve[1024], 1.5f);
    EXPECT_FLOAT_EQ (curve[1025], 1.0f);
    p.resetCurve();
    EXPECT_EQ (curveOf (p), std::vector<float> (4097, 1.0f));
    // A new size starts flat; a size that is not one of the eight changes nothing.
    p.setCurveRange (3, 3, 0.0f, 0.0f);
    p.setFftSize (64);
    EXPECT_EQ (p.fftSize, 2048);
    EXPECT_FLOAT_EQ (curveOf (p)[3], 0.0f);
    p.setFftSize (32);
    EXPECT_EQ (p.numBins, 17);
    EXPECT_EQ (p.getLatencySamples(), 31);
    EXPECT_FLOAT_EQ (curveOf (p)[3], 1.0f);
}

TEST (BinspreadState, TheBlockRoundTripsAndShortBlocksAreIgnored)
{
    BinspreadAudioProcessor a;
    a.setCurveRange (0, 1024, 0.0f, 2.0f);
    const auto saved = saveOf (a);
    // 4 bytes of size and 1025 widths of 4 bytes each.
    EXPECT_EQ (saved.getSize(), 4104u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (saved.getData()), 2048u);

    BinspreadAudioProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (curveOf (b), curveOf (a));
    EXPECT_EQ (saveOf (b), saved);

    BinspreadAudioProcessor c;
    c.setCurveRange (9, 9, 0.5f, 0.5f);
    const auto before = saveOf (c);
    // One byte short of the full block, then too short even for the size field.
    c.setStateInformation (saved.getData(), 4103);
    c.setStateInformation (saved.getData(), 3);
    EXPECT_EQ (saveOf (c), before);

    // Another size switches first (flattening) and then takes the widths.
    BinspreadAudioProcessor big;
    big.setFftSize (8192);
    big.setCurveRange (4000, 4096, 0.0f, 0.0f);
    const auto bigState = saveOf (big);
    c.setStateInformation (bigState.getData(), (int) bigState.getSize());
    EXPECT_EQ (c.fftSize, 8192);
    EXPECT_EQ (c.getLatencySamples(), 8191);
    EXPECT_EQ (curveOf (c), curveOf (big));
}

TEST (BinspreadState, BlocksWhoseSizeFieldLiesChangeNothingAndTheSoundStays)
{
    const std::vector<float> manyWidths (8193, 0.5f);
    struct Case
    {
        const char* what;
        juce::MemoryBlock block;
    };
    // The length alone would not refuse these. For -4, s / 2 + 1 is -1 width; for 0 it is 1, which
    // fits. The 16384 and 64 blocks have just the length their size asks for, but those sizes are
    // not supported. For 2^31 - 2 there would be 2^30 widths, whose byte count of 2^32 wraps to 0
    // in 32 bits.
    const Case cases[] = {
        { "s = -4", stateBlock (-4, manyWidths, 64) },
        { "s = 16384 in 32,776 bytes", stateBlock (16384, manyWidths, 32776) },
        { "s = 2^31 - 2", stateBlock (0x7ffffffe, manyWidths, 64) },
        { "s = 64", stateBlock (64, manyWidths, 4 + 4 * 33) },
        { "s = 0", stateBlock (0, manyWidths, 64) },
    };
    for (const auto& c : cases)
    {
        auto p = makeBinspread();
        p->setCurveRange (0, 1024, 0.0f, 0.0f);
        const auto before = saveOf (*p);
        p->setStateInformation (c.block.getData(), (int) c.block.getSize());
        EXPECT_EQ (saveOf (*p), before) << c.what;
        const auto out = play (*p, 4 * 2048, wideStereo);
        EXPECT_TRUE (allFinite (out)) << c.what;
        EXPECT_NEAR (out.left[6000], out.right[6000], 1.0e-6f) << c.what; // still mono
    }

    // Widths that are not finite take 1; others are clamped into 0..2.
    std::vector<float> widths (1025, 0.5f);
    widths[1] = std::numeric_limits<float>::quiet_NaN();
    // Minus infinity becomes 1, not 0, so the check for finite values has to come before the
    // clamp.
    widths[2] = -std::numeric_limits<float>::infinity();
    widths[3] = 7.0f;
    widths[4] = -1.0f;
    const auto odd = stateBlock (2048, widths, 4104);
    auto p = makeBinspread();
    p->setStateInformation (odd.getData(), (int) odd.getSize());
    const auto curve = curveOf (*p);
    EXPECT_EQ (std::vector<float> (curve.begin(), curve.begin() + 5),
               (std::vector<float> { 0.5f, 1.0f, 1.0f, 2.0f, 0.0f }));
    EXPECT_TRUE (allFinite (play (*p, 4 * 2048, wideStereo)));
}

TEST (BinspreadProcessor, ReportsItselfAndAcceptsStereoWithAnOptionalSideChain)
{
    BinspreadAudioProcessor p;
    EXPECT_EQ (p.getName(), "Binspread");
    EXPECT_TRUE (p.getParameters().isEmpty());
    EXPECT_EQ (p.getLatencySamples(), 2047);
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, side, out;
        bool accepted;
    };
    const Case cases[] = {
        { Set::stereo(), Set::disabled(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::disabled(), Set::mono(), false },
        { Set::stereo(), Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (acceptsLayout (p, c.in, c.side, c.out), c.accepted) << c.in.getDescription();
    }
}

// Side In is the mean of its two channels when it has two, and its one
// channel as it is when it has one: a tone on both channels reads as the
// tone, on the left only as half of it, on a mono Side In as the tone.
TEST (BinspreadAudio, AStereoSideInIsTheMeanOfItsChannelsAndAMonoOneIsTakenAsItIs)
{
    struct Case
    {
        const char* what;
        bool mono, rightSilent;
        float share;
    };
    const Signal tone = [] (int t, int) { return sine (3000.0, rate, t, 0.5f); };
    const int bin3000 = juce::roundToInt (3000.0 / (rate / 2048.0));
    float reference = 0.0f;
    // The case with both channels has to stay first: its reading becomes the reference that the
    // others are divided by.
    for (const auto& c : { Case { "stereo, both channels", false, false, 1.0f },
                           Case { "stereo, left only", false, true, 0.5f }, Case { "mono", true, false, 1.0f } })
    {
        auto p = std::make_unique<BinspreadAudioProcessor>();
        auto* side = p->getBus (true, 1);
        ASSERT_TRUE (side->setCurrentLayout (c.mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo()));
        ASSERT_EQ (p->getTotalNumInputChannels(), c.mono ? 3 : 4) << c.what;
        p->prepareToPlay (rate, 32);
        play (*p, 8 * 2048, wideStereo, [&] (int t, int channel) { return c.rightSilent && channel == 1 ? 0.0f : tone (t, channel); });
        std::vector<float> spectrum (4097);
        p->copySideInSpectrum (spectrum.data(), 4097);
        if (reference == 0.0f)
            reference = spectrum[(size_t) bin3000];
        ASSERT_GT (reference, 10.0f);
        // With the right channel silent the mean is (x + 0) / 2, and the reading halves with it,
        // so the spectrum is a linear magnitude and not in decibels.
        EXPECT_NEAR (spectrum[(size_t) bin3000] / reference, c.share, 1.0e-3f) << c.what;
    }
}
