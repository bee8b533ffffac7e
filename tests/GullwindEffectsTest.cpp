// Gullwind's effect units and its envelope, LFO and filter primitives.

#include "hosted/gullwind/engine/Effects.h"
#include "hosted/gullwind/engine/GullwindNames.h"
#include "hosted/gullwind/engine/Modulators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>

using namespace brvl_gullwind::gwnd;

namespace
{
// Runs a unit over the two channels in blocks of 512.
void runUnit (Effect& e, std::vector<float>& l, std::vector<float>& r, const float* params, double bpm = 120.0)
{
    // Each block is at most 512 samples and the last takes what is left: 44100 samples make 86
    // full blocks and one of 68. The unit is carried from block to block without a reset, so
    // delays and phases must continue across the joins.
    for (size_t start = 0; start < l.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, l.size() - start);
        e.setParams (params, bpm);
        e.process (l.data() + start, r.data() + start, n);
    }
}

// Returns the index of the first sample whose magnitude exceeds the threshold, or -1 if none does,
// which also fails the callers' position checks.
int firstNonZero (const std::vector<float>& x, float threshold = 1e-6f)
{
    for (size_t i = 0; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return (int) i;
    return -1;
}
} // namespace

TEST (GullwindEffects, TypesMakeTheirUnits)
{
    // Types run from 1 to 17; 0 and anything outside that range give a null pointer.
    EXPECT_EQ (createEffect (0), nullptr);
    EXPECT_EQ (createEffect (18), nullptr);
    EXPECT_EQ (createEffect (-1), nullptr);
    struct Case
    {
        int type, mode;
    };
    // Types 2, 4 and 5 share one class and differ only in mode. Type 3, in the middle of that
    // range, is a different class, so the mode cannot be worked out from the type by subtraction.
    for (const auto& c : { Case { 2, 0 }, Case { 4, 1 }, Case { 5, 2 } })
    {
        auto unit = createEffect (c.type);
        auto* chorus = dynamic_cast<Chorus*> (unit.get());
        ASSERT_NE (chorus, nullptr);
        EXPECT_EQ (chorus->mode, c.mode);
    }
    for (const auto& c : { Case { 13, 0 }, Case { 14, 1 }, Case { 15, 2 } })
    {
        auto unit = createEffect (c.type);
        ASSERT_NE (dynamic_cast<Reverb*> (unit.get()), nullptr);
        EXPECT_EQ (dynamic_cast<Reverb*> (unit.get())->mode, c.mode);
    }
    EXPECT_NE (dynamic_cast<Ensemble*> (createEffect (3).get()), nullptr);
    EXPECT_NE (dynamic_cast<Multitap*> (createEffect (8).get()), nullptr);
    EXPECT_EQ (getEffectParamNames (0), juce::StringArray ({ "-", "-", "-", "-", "-" }));
    EXPECT_EQ (getEffectParamNames (18), getEffectParamNames (0));
    EXPECT_EQ (getEffectParamNames (7)[1], "Division");
    // One name for each type from 1 to 17, plus one for type 0, which has no unit.
    EXPECT_EQ (getEffectNames().size(), 18);
}

TEST (GullwindEffects, EveryUnitStaysFiniteAndBoundedAndQuietOnSilence)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int type = 1; type <= 17; ++type)
        {
            SCOPED_TRACE (juce::String (type) + " at " + juce::String (rate));
            auto unit = createEffect (type);
            unit->prepare (rate);
            unit->reset();
            // Seeding with the type repeats the same parameters and noise on every run, so a
            // failure can be reproduced, and gives a type the same five parameters at all three
            // rates.
            juce::Random random (type);
            float params[5];
            for (auto& p : params)
                p = random.nextFloat();
            // The fourth parameter stops at 0.8, so the bound of 20 below is checked only up to
            // that setting.
            params[3] = std::min (params[3], 0.8f);
            std::vector<float> l ((size_t) rate), r ((size_t) rate);
            // One second of input: an impulse, a short gap, noise up to the halfway point, then
            // silence in which tails and feedback can ring on.
            l[0] = r[0] = 1.0f;
            for (size_t i = 100; i < l.size() / 2; ++i)
            {
                l[i] = random.nextFloat() - 0.5f;
                r[i] = random.nextFloat() - 0.5f;
            }
            runUnit (*unit, l, r, params);
            for (size_t i = 0; i < l.size(); ++i)
            {
                ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
                // The bound covers both channels together. The input reaches 2 at the impulse and
                // at most 1 in the noise, which leaves room for resonance and feedback but not for
                // a runaway loop.
                ASSERT_LT (std::abs (l[i]) + std::abs (r[i]), 20.0f) << i;
            }
            // The unit may still hold the tail of the noise here. Only the last of the 4096 silent
            // samples is checked, so a brief settling after the reset is allowed.
            unit->reset();
            std::vector<float> zl (4096, 0.0f), zr (4096, 0.0f);
            runUnit (*unit, zl, zr, params);
            EXPECT_LT (std::abs (zl[4095]) + std::abs (zr[4095]), 1e-6f) << "reset leaves no sound behind";
            // Parameters that are not numbers, and an empty call, change nothing dangerous.
            const float bad[5] = { std::nanf (""), -5.0f, 9.0f, std::numeric_limits<float>::infinity(), 0.5f };
            std::vector<float> bl (512, 0.25f), br (512, 0.25f);
            unit->setParams (bad, std::nan (""));
            unit->process (bl.data(), br.data(), 0);
            unit->process (bl.data(), br.data(), 512);
            for (float v : bl)
                ASSERT_TRUE (std::isfinite (v));
        }
}

TEST (GullwindEffects, DelayTimesFollowTheTempoAndTheirLimits)
{
    // One beat at 120 BPM is 60 / 120 = 0.5 s.
    EXPECT_DOUBLE_EQ (SequenceDelay::stepSeconds (1.0f, 120.0), 0.5);
    EXPECT_DOUBLE_EQ (SequenceDelay::stepSeconds (1.0f, 10.0), 1.45) << "30 BPM at the slowest, then cut to 1.45 s";
    EXPECT_DOUBLE_EQ (SequenceDelay::stepSeconds (0.0f, 999.0), 0.03);
    // The rate does not rise steadily with its control: at 120 BPM it goes from 1 Hz at 0 to 16 Hz
    // at 0.45, then drops to 0.1 Hz at 0.5, where a different range begins.
    EXPECT_DOUBLE_EQ (RandomFilter::rateHz (0.0f, 120.0), 1.0);
    EXPECT_DOUBLE_EQ (RandomFilter::rateHz (0.45f, 120.0), 16.0);
    EXPECT_DOUBLE_EQ (RandomFilter::rateHz (0.5f, 120.0), 0.1);

    // A quarter-note echo at 120 BPM, half a second after the impulse.
    SequenceDelay pattern;
    pattern.prepare (48000.0);
    pattern.reset();
    std::vector<float> l (48000), r (48000);
    l[0] = r[0] = 1.0f;
    const float quarter[5] = { 0.0f, 1.0f, 0.0f, 0.5f, 0.0f };
    runUnit (pattern, l, r, quarter);
    // Leaves out sample 0, where the impulse itself sits, so that the search finds the echo; the +
    // 1 below restores the original index. 0.5 s at 48 kHz is sample 24000.
    std::vector<float> wet (l.begin() + 1, l.end());
    EXPECT_EQ (firstNonZero (wet, 1e-3f) + 1, 24000);

    // The longest right tap of the modulated delay at an odd rate lands at 2.25 s, not in the newest samples.
    const double rate = 59000.0;
    ModDelay delay;
    delay.prepare (rate);
    delay.reset();
    // 2.4 s leaves room after the latest tap, which is due at 2.25 x 59000 = 132750. The left tap
    // is due at 88500, and the tolerance is 1 ms, or 59 samples.
    std::vector<float> dl ((size_t) (rate * 2.4)), dr ((size_t) (rate * 2.4));
    dl[0] = dr[0] = 1.0f;
    const float longest[5] = { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    runUnit (delay, dl, dr, longest);
    EXPECT_NEAR (firstNonZero (dr, 1e-3f), 2.25 * rate, 0.001 * rate);
    EXPECT_NEAR (firstNonZero (dl, 1e-3f), 1.5 * rate, 0.001 * rate);
}

TEST (GullwindEffects, NeutralSettingsPassTheSignal)
{
    juce::Random random (3);
    std::vector<float> l (4096), r (4096);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = random.nextFloat() - 0.5f;
        r[i] = random.nextFloat() - 0.5f;
    }
    TiltEq tilt;
    tilt.prepare (48000.0);
    AutoPan pan;
    pan.prepare (48000.0);
    struct Case
    {
        Effect* unit;
        float params[5];
    };
    // The tilt is neutral with its controls centred, the pan with its second parameter, the depth,
    // at 0. The other values need not be neutral.
    for (const auto& c : { Case { &tilt, { 0.5f, 0.5f, 0.5f, 0.0f, 0.5f } }, Case { &pan, { 0.3f, 0.0f, 0.5f, 0.0f, 0.2f } } })
    {
        // Both units process their own copies, so the originals stay available for the comparison.
        auto pl = l, pr = r;
        runUnit (*c.unit, pl, pr, c.params);
        for (size_t i = 0; i < l.size(); ++i)
        {
            ASSERT_NEAR (pl[i], l[i], 1e-5f);
            ASSERT_NEAR (pr[i], r[i], 1e-5f);
        }
    }
}

TEST (GullwindEffects, EnvelopesStepThroughTheirSegments)
{
    // No segment times are set, so a step of one microsecond is enough to finish each segment and
    // the calls below land on one level after another. Levels are on a scale of 99, and next
    // returns them divided by 99.
    Envelope e;
    e.startLevel = 10;
    e.peakLevel = 99;
    e.kneeLevel = 50;
    e.sustainLevel = 30;
    e.endLevel = -20;
    e.start();
    EXPECT_FLOAT_EQ (e.next (0.000001f), 99.0f / 99.0f);
    EXPECT_FLOAT_EQ (e.next (0.000001f) * 99.0f, 50.0f);
    EXPECT_NEAR (e.next (0.000001f) * 99.0f, 30.0f, 1e-4f);
    EXPECT_EQ (e.stage, Envelope::sustaining);
    const auto held = e;
    // Sustain has no end of its own: five seconds leave the level untouched until release is
    // called.
    EXPECT_NEAR (e.next (5.0f) * 99.0f, 30.0f, 1e-4f);
    EXPECT_EQ (e.level, held.level);
    e.release (0.0f);
    // The end level may be negative, and reaching it makes the envelope idle.
    EXPECT_NEAR (e.next (0.000001f) * 99.0f, -20.0f, 1e-4f);
    EXPECT_TRUE (e.isIdle());
    e.release();
    EXPECT_TRUE (e.isIdle()) << "releasing an idle envelope does nothing";

    Envelope timed;
    timed.peakLevel = 99;
    timed.attackTime = 1.0f;
    timed.start();
    // The attack is linear: a quarter of its one second gives a quarter of the peak.
    EXPECT_NEAR (timed.next (0.25f), 0.25f, 1e-5f);
}

TEST (GullwindEffects, LfosShapeDelayAndFade)
{
    struct Case
    {
        int shape;
        float first, later; // at phase 0 and at 0.1
    };
    // At phase 0.1 the shapes give 4 x 0.1 = 0.4, 1 - 2 x 0.1 = 0.8, a constant 1, and sin(0.2 pi)
    // = 0.5878.
    for (const auto& c : { Case { 0, 0.0f, 0.4f }, Case { 1, 1.0f, 0.8f }, Case { 2, 1.0f, 1.0f }, Case { 3, 0.0f, 0.5878f } })
    {
        EXPECT_NEAR (lfoShapeValue (c.shape, 0.0f), c.first, 1e-4f) << c.shape;
        EXPECT_NEAR (lfoShapeValue (c.shape, 0.1f), c.later, 1e-4f) << c.shape;
    }
    Lfo lfo;
    lfo.shape = 2;
    lfo.frequency = 3.0f;
    lfo.offset = 0.5f;
    lfo.delayTime = 1.0f;
    lfo.fadeTime = 2.0f;
    lfo.reset (0.0f);
    // 99 steps reach 0.99 s, just short of the one second delay, so rounding in the summed time
    // cannot end it early.
    for (int i = 0; i < 99; ++i)
        ASSERT_EQ (lfo.next (0.01f), 0.0f);
    // These steps bring the time to 2 s, one second into the two second fade.
    for (int i = 0; i < 101; ++i)
        lfo.next (0.01f);
    // A step of zero reads the value without moving on. The sign depends on where the square wave
    // stands, so only the magnitude is compared.
    const float rising = std::abs (lfo.next (0.0f));
    EXPECT_GT (rising, 0.2f);
    EXPECT_LT (rising, 1.0f) << "halfway through its fade";

    Lfo sparse;
    sparse.shape = 14;
    sparse.frequency = 1.0f;
    sparse.reset (0.0f);
    int kept = 0;
    float value = sparse.next (0.0f);
    // At 1 Hz a step of one second is a whole cycle, so each call can bring one new value. A kept
    // value repeats exactly, and about 1400 of the 4000 cycles should keep theirs, with 160 either
    // way allowed.
    for (int cycle = 0; cycle < 4000; ++cycle)
    {
        const float next = sparse.next (1.0f);
        kept += next == value ? 1 : 0;
        value = next;
    }
    EXPECT_NEAR (kept / 4000.0, 0.35, 0.04);
}

TEST (GullwindEffects, FiltersKeepTheirLimits)
{
    auto coefficients = [] (float cutoff, float q) {
        SvfState s;
        s.setup (cutoff, q, 48000.0);
        return std::make_tuple (s.g, s.k, s.a1);
    };
    // Settings beyond a limit must give exactly the coefficients of the limit itself: 10 Hz and
    // 0.45 of the sample rate (21600 Hz here) for the cutoff, and 0.3 as the lowest Q.
    EXPECT_EQ (coefficients (5.0f, 0.7f), coefficients (10.0f, 0.7f));
    EXPECT_EQ (coefficients (0.6f * 48000.0f, 0.7f), coefficients (0.45f * 48000.0f, 0.7f));
    EXPECT_EQ (coefficients (1000.0f, 0.1f), coefficients (1000.0f, 0.3f));
    // A cutoff that is not a number counts as the lowest one. Had it reached the coefficients, the
    // comparison would fail, since NaN never equals itself.
    EXPECT_EQ (coefficients (std::nanf (""), 0.7f), coefficients (10.0f, 0.7f));

    Filter a, b;
    a.setup (2000.0f, 100.0f, 0.5f, 48000.0);
    b.setup (2000.0f, 9000.0f, 0.5f, 48000.0);
    for (int i = 0; i < 256; ++i)
    {
        const float x = std::sin (0.3f * i);
        ASSERT_EQ (a.process (x), b.process (x)) << "the low-pass pair ignores cutoff B";
    }
}

TEST (GullwindEffects, AutoPanSwingsAtItsRateAndTheDecimatorHoldsItsSteps)
{
    // Auto Pan on a steady 1 at full depth: L = 1 - 0.9 sin, R = 1 + 0.9 sin, so
    // R peaks at 1.9 a quarter cycle in and the two always add to 2. Free rate
    // 0.05 x 200^p1 Hz; locked to tempo, one cycle per 2^(round(4 p1) - 2) beats.
    struct PanCase
    {
        float rate, sync;
        double bpm;
        int period; // samples at 48 kHz
    };
    const PanCase pans[] = { { 1.0f, 0.0f, 120.0, 4800 },   // 10 Hz
                             { 0.5f, 1.0f, 120.0, 24000 },  // a beat at 120 BPM
                             { 0.25f, 1.0f, 120.0, 12000 }, // half a beat
                             { 0.5f, 1.0f, 90.0, 32000 } };
    for (const auto& c : pans)
    {
        AutoPan pan;
        pan.prepare (48000.0);
        const float params[5] = { c.rate, 1.0f, 0.0f, c.sync, 0.0f };
        // The buffers hold exactly one cycle, so each channel has a single peak and a single
        // trough to find.
        std::vector<float> l ((size_t) c.period, 1.0f), r ((size_t) c.period, 1.0f);
        runUnit (pan, l, r, params, c.bpm);
        const auto peak = std::max_element (r.begin(), r.end());
        EXPECT_NEAR (*peak, 1.9f, 1e-4f) << c.period;
        // For the 10 Hz case the right channel peaks around index 1199 of 4800.
        EXPECT_NEAR ((double) (peak - r.begin()), c.period / 4.0 - 1.0, 2.0) << c.period;
        EXPECT_NEAR (*std::min_element (l.begin(), l.end()), 0.1f, 1e-4f) << c.period;
        for (size_t i = 0; i < l.size(); i += 97)
            ASSERT_NEAR (l[i] + r[i], 2.0f, 1e-5f) << c.period;
    }

    // Decimator at its lowest clock (1000 Hz: a new held value every 48 samples
    // at 48 kHz), its top tone filter: a steady input settles on
    // round(tanh(drive x in) x 2^(12 p2 + 3)) / 2^(12 p2 + 3).
    struct StepCase
    {
        float bits, drive, input, expected;
    };
    // The first case: 0.2913 x 8 = 2.33 rounds to 2, and 2 / 8 = 0.25. The third: 0.6044 x 8 =
    // 4.84 rounds to 5, giving 0.625. The last has 2^15 = 32768 levels, so the rounding barely
    // shows.
    const StepCase steps[] = { { 0.0f, 0.0f, 0.3f, 0.25f },   // tanh 0.2913 on 8 levels
                               { 0.0f, 0.0f, 0.5f, 0.5f },    // tanh 0.4621
                               { 0.0f, 1.0f, 0.1f, 0.625f },  // drive 7: tanh 0.7 = 0.6044
                               { 1.0f, 0.0f, 0.3f, 0.2913208f } };
    for (const auto& c : steps)
    {
        Decimator unit;
        unit.prepare (48000.0);
        const float params[5] = { 0.0f, c.bits, 1.0f, c.drive, 0.0f };
        // 9600 samples are 200 held values, time for the tone filter to settle. The right channel
        // gets the negated input, which shows that rounding treats both signs alike.
        std::vector<float> l (9600, c.input), r (9600, -c.input);
        runUnit (unit, l, r, params);
        EXPECT_NEAR (l[40], 0.0f, 1e-6f) << "nothing held before the first clock";
        EXPECT_NEAR (l.back(), c.expected, 1e-4f) << c.input;
        EXPECT_NEAR (r.back(), -c.expected, 1e-4f) << c.input;
    }
}

// The voice filter's two sections: the low-pass pair at Q 0.54 and
// 0.6 + 22 r², or the low-pass at 0.707 + 6 r² into the high-pass at its own
// frequency with Q 0.707; each section the prewarped response
// 1 / (1 − w² + j w / Q), w = tan(π f / rate) / tan(π fc / rate).
TEST (GullwindEffects, TheVoiceFilterTypesGiveTheirSectionsResponses)
{
    const double rate = 48000.0, cutoff = 1500.0, highPass = 200.0;
    auto section = [&] (double hz, double fc, double q, bool high) {
        const double w = std::tan (M_PI * hz / rate) / std::tan (M_PI * fc / rate);
        // At the section's own frequency w is 1 and the magnitude equals Q. The high-pass is the
        // same response times -w².
        const std::complex<double> lp = 1.0 / std::complex<double> (1.0 - w * w, w / q);
        return high ? lp * -w * w : lp;
    };
    for (int type : { 0, 1 })
        for (float resonance : { 0.0f, 0.4f, 0.8f })
            for (double hz : { 60.0, highPass, 600.0, cutoff, 4000.0 })
            {
                SCOPED_TRACE (testing::Message()
                              << "type " << type << ", resonance " << resonance << ", at " << hz << " Hz");
                Filter filter;
                // The type is set before setup, which computes the sections from the cutoffs and
                // resonance.
                filter.type = type;
                filter.setup ((float) cutoff, (float) highPass, resonance, rate);
                const double r2 = (double) resonance * resonance;
                // For type 0 at the cutoff with resonance 0.8, the second Q is 0.6 + 22 x 0.64 =
                // 14.68, so the expected gain is 0.54 x 14.68, about 7.9.
                const std::complex<double> response =
                    type == 0 ? section (hz, cutoff, 0.54, false) * section (hz, cutoff, 0.6 + 22.0 * r2, false)
                              : section (hz, cutoff, 0.707 + 6.0 * r2, false) * section (hz, highPass, 0.707, true);
                const double amplitude = 0.1;
                std::complex<double> bin;
                const int n = 48000;
                for (int i = 0; i < n; ++i)
                {
                    const float y = filter.process ((float) (amplitude * std::sin (2.0 * M_PI * hz * i / rate)));
                    // The first half second is left out so the filter can settle. The second half
                    // holds whole cycles of every test frequency, 30 of them at 60 Hz, so
                    // correlating with that frequency picks up no leakage.
                    if (i >= n / 2)
                        bin += (double) y * std::polar (1.0, -2.0 * M_PI * hz * i / rate);
                }
                // A sine of amplitude A sums to A x 24000 / 2 over the 24000 samples, hence the
                // factor of 2. Taking the magnitude drops the phase, which is not compared.
                const double level = 2.0 * std::abs (bin) / (n / 2);
                // The tolerance is 1% of the expected gain, plus a small constant that keeps it
                // usable where the response is close to zero.
                EXPECT_NEAR (level / amplitude, std::abs (response), 0.01 * std::abs (response) + 1.0e-4);
            }
}
