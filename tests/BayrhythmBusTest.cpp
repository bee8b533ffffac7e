// Bayrhythm's bus, heard on the signal: the tempo delay's repeats through
// its feedback filter, ping-pong and plain, its glide to a new time and the
// groove box's Delay Time choices; the moving band-pass at the centre each
// shape and the bar clock put it, and its mix; and Crush on the bus drive
// of the groove box.

#include "SignalTestSupport.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"

#include <gtest/gtest.h>

#include <complex>

using namespace brvl_bayrhythm;
using namespace brimvale::test;

namespace
{
constexpr double busRate = 48000.0;
constexpr double busPi = juce::MathConstants<double>::pi;

// A one-pole low-pass y += c (x - y) at f.
std::complex<double> busOnePole (double c, double f)
{
    const auto z1 = std::polar (1.0, -2.0 * busPi * f / busRate);
    return c / (1.0 - (1.0 - c) * z1);
}
} // namespace

// A steady tone sent into the delay at 120 BPM with a time of one sixteenth
// (6000 samples; the tones fit whole cycles into it, so each repeat lands in
// phase): every repeat passes the 250 Hz high-pass and the tone low-pass
// (one-poles of 1 - exp (-2 pi f / rate)) and is scaled by the feedback.
// Plain, the left side alone sums to 1 / |1 - fb H|; ping-pong, the input
// enters on the left at half and each repeat crosses sides: left 0.5 / |1 -
// fb^2 H^2|, right fb |H| times that; the taps are scaled by the mix.
TEST (BayrhythmBusDelay, RepeatsSumThroughTheFeedbackFilter)
{
    const float feedback = 0.6f, tone = 3000.0f;
    const double c250 = 1.0 - std::exp (-2.0 * busPi * 250.0 / busRate);
    const double ct = 1.0 - std::exp (-2.0 * busPi * tone / busRate);
    for (bool ping : { false, true })
        for (double hz : { 200.0, 1000.0, 6000.0 })
        {
            SCOPED_TRACE (testing::Message() << (ping ? "ping-pong" : "plain") << " at " << hz << " Hz");
            BusEffects bus;
            bus.prepare (busRate);
            bus.settings.delaySixteenths = 1.0f;
            bus.settings.delayFeedback = feedback;
            bus.settings.delayTone = tone;
            bus.settings.delayMix = 0.4f;
            bus.settings.delayPing = ping;
            const auto input = sineTone (hz, busRate, 144000, 0.5f);
            std::vector<float> left, right;
            for (float x : input)
            {
                float l, r;
                bus.delay (x, 0.0f, 120.0, l, r);
                left.push_back (l);
                right.push_back (r);
            }
            const auto h = (1.0 - busOnePole (c250, hz)) * busOnePole (ct, hz);
            const double fb = feedback;
            const double expectedLeft =
                0.4 * (ping ? 0.5 / std::abs (1.0 - fb * fb * h * h) : 1.0 / std::abs (1.0 - fb * h));
            const double expectedRight = ping ? expectedLeft * fb * std::abs (h) : 0.0;
            EXPECT_NEAR (toneAmplitude (left, hz, busRate, 120000) / 0.5, expectedLeft, 2e-3 * expectedLeft);
            if (ping)
                EXPECT_NEAR (toneAmplitude (right, hz, busRate, 120000) / 0.5, expectedRight, 2e-3 * expectedRight);
            else
                EXPECT_EQ (peakOf (right), 0.0f) << "a plain delay keeps the sides apart";
        }
}

// A new time glides: each sample the length moves 0.0005 of the way to the
// new target. A click sent just as the time goes from one sixteenth to two
// (6000 to 12000 samples at 120 BPM) comes back where the gliding length
// first reaches back to it; one sent long after comes back 12000 samples on.
TEST (BayrhythmBusDelay, ANewTimeGlidesToItsLength)
{
    BusEffects bus;
    bus.prepare (busRate);
    bus.settings.delaySixteenths = 1.0f;
    bus.settings.delayFeedback = 0.0f;
    bus.settings.delayMix = 1.0f;
    bus.settings.delayPing = false;
    float l, r;
    for (int i = 0; i < 100; ++i)
        bus.delay (0.0f, 0.0f, 120.0, l, r);

    auto loudest = [&] (int samples, int clickAt) {
        std::vector<float> out;
        for (int i = 0; i < samples; ++i)
        {
            bus.delay (i == clickAt ? 1.0f : 0.0f, 0.0f, 120.0, l, r);
            out.push_back (l);
        }
        size_t best = 0;
        for (size_t i = 0; i < out.size(); ++i)
            if (std::abs (out[i]) > std::abs (out[best]))
                best = i;
        return std::make_pair ((double) best, out[best]);
    };

    bus.settings.delaySixteenths = 2.0f;
    // The click is written at sample 0 of the glide; sample k reads k minus
    // the length glided k + 1 times.
    double arrival = 0.0;
    for (int k = 1; k < 20000; ++k)
        if ((double) k - (12000.0 - 6000.0 * std::pow (1.0 - 0.0005, k + 1)) >= 0.0)
        {
            arrival = k;
            break;
        }
    ASSERT_GT (arrival, 6000.0);
    const auto gliding = loudest (20000, 0);
    EXPECT_NEAR (gliding.first, arrival, 1.0);
    EXPECT_GT (gliding.second, 0.4f);

    for (int i = 0; i < 40000; ++i) // the glide is done
        bus.delay (0.0f, 0.0f, 120.0, l, r);
    const auto settled = loudest (20000, 0);
    EXPECT_NEAR (settled.first, 12000.0, 0.5);
    EXPECT_NEAR (settled.second, 1.0f, 1e-3f);
}

namespace
{
// The band-pass's response at f: the state-variable filter's band output
// (the bilinear image of s / (s^2 + k s + 1) warped to its centre) times
// k (0.6 resonance + 1), with k = 1 / (9 resonance^2 + 0.6).
std::complex<double> busBandResponse (double centre, double resonance, double f)
{
    const double k = 1.0 / (9.0 * resonance * resonance + 0.6);
    const double r = std::tan (busPi * f / busRate) / std::tan (busPi * std::min (centre, 0.49 * busRate) / busRate);
    const std::complex<double> s (0.0, r);
    return k * (0.6 * resonance + 1.0) * s / (s * s + k * s + 1.0);
}

double busBandGain (double centre, double resonance, double f)
{
    return std::abs (busBandResponse (centre, resonance, f));
}

// The bus with only the band-pass working (phaser off, delay mix 0, Crush at
// mix 0 passing the sum undelayed, volume 1), a tone on the top bus at a
// held song position: the tone's gain through the chain.
double busGainAt (const BusEffects::Settings& settings, double position, double hz)
{
    BusEffects bus;
    bus.prepare (busRate);
    bus.settings = settings;
    bus.settings.phaserAmount = 0.0f;
    bus.settings.delayMix = 0.0f;
    bus.settings.drive.mode = brimvale::DriveSettings::crush;
    bus.settings.drive.mix = 0.0f;
    bus.settings.volume = 1.0f;
    const auto tone = sineTone (hz, busRate, 9600, 0.25f);
    std::vector<float> out;
    for (float x : tone)
    {
        float l, r;
        bus.process (0.0f, 0.0f, x, x, 0.0f, 0.0f, position, 120.0, l, r);
        out.push_back (l);
    }
    return toneAmplitude (out, hz, busRate, 4800) / 0.25;
}
} // namespace

// The band-pass sits at base x 2^(3 d motion), d by shape from the fraction
// of the cycle: sine sin (2 pi p), ramp 2 p - 1. The cycle is the song
// position in sixteenths over 16 times the Rate in bars (at least a quarter
// bar).
TEST (BayrhythmBusBandPass, MotionMovesTheCentreByShapeAndBar)
{
    struct Case
    {
        const char* what;
        int shape;
        float motion, bars;
        double position, d;
    };
    const Case cases[] = {
        { "sine at a quarter cycle", 0, 1.0f, 1.0f, 4.0, 1.0 },
        { "sine at three quarters", 0, 1.0f, 1.0f, 12.0, -1.0 },
        { "sine, half the motion", 0, 0.5f, 1.0f, 4.0, 1.0 },
        { "sine over two bars", 0, 1.0f, 2.0f, 4.0, std::sin (busPi / 4.0) },
        { "sine over half a bar, second cycle", 0, 1.0f, 0.5f, 10.0, std::sin (2.0 * busPi * 0.25) },
        { "a tenth of a bar counts as a quarter", 0, 1.0f, 0.1f, 1.0, 1.0 },
        { "ramp at an eighth", 1, 1.0f, 1.0f, 2.0, -0.75 },
        { "ramp at seven eighths", 1, 1.0f, 1.0f, 14.0, 0.75 },
        { "no motion", 1, 0.0f, 1.0f, 14.0, 0.0 },
    };
    const double base = 1000.0, resonance = 0.6;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BusEffects::Settings s;
        s.filterFreq = (float) base;
        s.filterReso = (float) resonance;
        s.filterMotion = c.motion;
        s.filterMix = 1.0f;
        s.filterShape = c.shape;
        s.filterBars = c.bars;
        const double centre = base * std::pow (2.0, 3.0 * c.d * c.motion);
        for (double probe : { centre / 2.0, centre, centre * 2.0 })
        {
            const double expected = busBandGain (centre, resonance, probe);
            EXPECT_NEAR (busGainAt (s, c.position, probe), expected, 0.01 * expected) << probe << " Hz";
        }
    }

    // Mix blends the band-pass into the input: x + mix (y - x).
    for (float mix : { 0.25f, 0.5f })
    {
        BusEffects::Settings s;
        s.filterFreq = (float) base;
        s.filterReso = (float) resonance;
        s.filterMotion = 0.0f;
        s.filterMix = mix;
        for (double probe : { base / 4.0, base, base * 4.0 })
        {
            const double expected = std::abs (1.0 + (double) mix * (busBandResponse (base, resonance, probe) - 1.0));
            EXPECT_NEAR (busGainAt (s, 0.0, probe), expected, 0.01 * expected)
                << "mix " << mix << " at " << probe << " Hz";
        }
    }
}

// The random walk: a new target from the walk's generator (xorshift 13, 17,
// 5 seeded 12648430, (x >> 8) 2^-23 - 1) each time the phase enters a new
// cycle, and within a cycle a half-cosine from the last target to the new
// one. One bus is held at points through its first three cycles.
TEST (BayrhythmBusBandPass, TheRandomWalkGlidesBetweenItsTargets)
{
    std::uint32_t x = 12648430u;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (double) (x >> 8) * std::ldexp (1.0, -23) - 1.0;
    };
    const double t1 = next(), t2 = next(), t3 = next();
    auto glide = [] (double from, double to, double p) {
        return from + (to - from) * (0.5 - 0.5 * std::cos (busPi * p));
    };
    struct Point
    {
        double phase, d;
    };
    const Point points[] = { { 0.0, 0.0 },
                             { 0.5, glide (0.0, t1, 0.5) },
                             { 0.9, glide (0.0, t1, 0.9) },
                             { 1.0, t1 },
                             { 1.3, glide (t1, t2, 0.3) },
                             { 2.0, t2 },
                             { 2.75, glide (t2, t3, 0.75) } };

    BusEffects bus;
    bus.prepare (busRate);
    auto& s = bus.settings;
    s.phaserAmount = 0.0f;
    s.delayMix = 0.0f;
    s.filterFreq = 1000.0f;
    s.filterReso = 0.6f;
    s.filterMotion = 1.0f;
    s.filterMix = 1.0f;
    s.filterShape = 2;
    const double low = 400.0, high = 2500.0;
    for (const auto& point : points)
    {
        SCOPED_TRACE (testing::Message() << "phase " << point.phase);
        const auto a = sineTone (low, busRate, 9600, 0.25f), b = sineTone (high, busRate, 9600, 0.25f);
        std::vector<float> out;
        for (size_t i = 0; i < a.size(); ++i)
        {
            float l = a[i] + b[i], r = l;
            bus.motionFilter (l, r, point.phase);
            out.push_back (l);
        }
        const double centre = 1000.0 * std::pow (2.0, 3.0 * point.d);
        for (double probe : { low, high })
        {
            const double expected = busBandGain (centre, 0.6, probe);
            EXPECT_NEAR (toneAmplitude (out, probe, busRate, 4800) / 0.25, expected, 0.01 * expected + 1e-3)
                << probe << " Hz, centre " << centre;
        }
    }
}

namespace
{
// The groove box playing its kick by key (36) at the first sample, with
// these drive settings; the left output.
std::vector<float> kickThroughTheDrive (float mode, float drive, float mix)
{
    BayrhythmProcessor p;
    p.prepareToPlay (busRate, 32);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> { { "phaser", 0.0f },
                                                                                { "filterMix", 0.0f },
                                                                                { "delayMix", 0.0f },
                                                                                { "driveMode", mode },
                                                                                { "drive", drive },
                                                                                { "driveMix", mix },
                                                                                { "volume", 100.0f } })
        p.setParameterPlain (id, value);
    juce::AudioBuffer<float> block (2, 32);
    std::vector<float> left;
    for (int b = 0; b < 150; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
        block.clear();
        p.processBlock (block, midi);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 32);
    }
    return left;
}
} // namespace

// Crush on the bus: a new value every 1 / 0.04^drive samples (25 at full
// drive, 5 at half); between them only the slow DC blocker and auto gain
// move it. At mix 0 it passes the bus undelayed, where Tube gives the same
// bus 15 samples later.
TEST (BayrhythmBusDrive, CrushHoldsOnItsGridAndPassesTheDryUndelayed)
{
    for (const auto& [drive, period] : { std::pair { 100.0f, 25 }, std::pair { 50.0f, 5 } })
    {
        SCOPED_TRACE (testing::Message() << "drive " << drive);
        const auto out = kickThroughTheDrive (3.0f, drive, 100.0f);
        ASSERT_GT (peakOf (out), 0.05f);
        // New values apart by whole holds (a value may come again), give or
        // take the sample the running phase's rounding moves one by. Within
        // a hold the DC blocker and auto gain move the output smoothly, so a
        // new value is a step that stands out of the slope on both sides.
        std::vector<size_t> steps;
        for (size_t i = 2; i + 1 < out.size(); ++i)
        {
            const double before = out[i - 1] - out[i - 2], step = out[i] - out[i - 1], after = out[i + 1] - out[i];
            const double creep = 0.2 * (std::abs (before) + std::abs (after)) + 1e-3;
            if (std::abs (step - before) > creep && std::abs (step - after) > creep)
                steps.push_back (i);
        }
        ASSERT_GT (steps.size(), 20u);
        for (size_t k = 1; k < steps.size(); ++k)
        {
            const double gap = (double) (steps[k] - steps[k - 1]);
            EXPECT_GE (gap, period - 1) << steps[k];
            EXPECT_NEAR (gap, period * std::round (gap / period), 1.0) << steps[k];
        }
    }

    const auto crushDry = kickThroughTheDrive (3.0f, 100.0f, 0.0f);
    const auto tubeDry = kickThroughTheDrive (0.0f, 100.0f, 0.0f);
    ASSERT_GT (peakOf (crushDry), 0.05f);
    for (size_t i = 0; i + 15 < crushDry.size(); ++i)
        ASSERT_EQ (tubeDry[i + 15], crushDry[i]) << i;
    EXPECT_EQ (peakOf (tubeDry, 0, 15), 0.0f);
}

namespace
{
// The groove box at Tempo 120 (stopped, so no pattern plays), its kick
// played by key at the first sample and sent whole to the delay; the phaser,
// band-pass and drive (Crush at mix 0) out of the way. The left output.
std::vector<float> kickIntoTheDelay (float delayTime, float delayMix)
{
    BayrhythmProcessor p;
    p.prepareToPlay (busRate, 256);
    for (const auto& [id, value] : std::vector<std::pair<const char*, float>> { { "tempo", 120.0f },
                                                                                { "phaser", 0.0f },
                                                                                { "filterMix", 0.0f },
                                                                                { "driveMode", 3.0f },
                                                                                { "driveMix", 0.0f },
                                                                                { "volume", 100.0f },
                                                                                { "l0send", 100.0f },
                                                                                { "delayTime", delayTime },
                                                                                { "delayMix", delayMix },
                                                                                { "delayFeedback", 0.0f },
                                                                                { "delayPing", 0.0f } })
        p.setParameterPlain (id, value);
    juce::AudioBuffer<float> block (2, 256);
    std::vector<float> left;
    for (int b = 0; b < 300; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, (juce::uint8) 110), 0);
        block.clear();
        p.processBlock (block, midi);
        left.insert (left.end(), block.getReadPointer (0), block.getReadPointer (0) + 256);
    }
    return left;
}
} // namespace

// The Delay Time choices "1/16" to "1/4 dot" are 1, 1.5, 2, 3, 4 and 6
// sixteenths, a sixteenth 15 / tempo seconds: at 120 BPM the kick comes back
// whole 6000, 9000, 12000, 18000, 24000 or 36000 samples later.
TEST (BayrhythmBusDelay, TheGrooveBoxsDelayTimeIsItsNoteLength)
{
    const auto dry = kickIntoTheDelay (0.0f, 0.0f);
    ASSERT_GT (peakOf (dry), 0.05f);
    const double sixteenths[] = { 1.0, 1.5, 2.0, 3.0, 4.0, 6.0 };
    for (int index = 0; index < 6; ++index)
    {
        SCOPED_TRACE (testing::Message() << "Delay Time " << index);
        const auto wet = kickIntoTheDelay ((float) index, 100.0f);
        const auto delay = (size_t) (sixteenths[index] * 15.0 / 120.0 * busRate);
        float worst = 0.0f;
        for (size_t i = 0; i < wet.size(); ++i)
            worst = std::max (worst, std::abs (wet[i] - dry[i] - (i >= delay ? dry[i - delay] : 0.0f)));
        EXPECT_LT (worst, 1e-5f) << "the echo comes " << delay << " samples late";
    }
}
