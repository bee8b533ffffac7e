// Gullwind's modulated and reverberant effect units, measured on the signal:
// phaser notches, chorus and ensemble taps, reverb arrivals and decay,
// Undertow's taps and resonant sweep, and Breeze Bands' bands and make-up.

#include "hosted/gullwind/engine/Effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

using namespace brvl_gullwind::gwnd;

namespace effect_chain_test
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;
using Complex = std::complex<double>;

void runBlocks (Effect& e, std::vector<float>& l, std::vector<float>& r, const float* params)
{
    for (size_t start = 0; start < l.size(); start += 512)
    {
        const int n = (int) std::min<size_t> (512, l.size() - start);
        e.setParams (params, 120.0);
        e.process (l.data() + start, r.data() + start, n);
    }
}

std::vector<float> sineWave (double hz, size_t n, float amplitude)
{
    std::vector<float> x (n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * (float) std::sin (2.0 * pi * hz * (double) i / rate);
    return x;
}

// The amplitude of a sine at `hz` within [centre - n/2, centre + n/2), through a Hann window.
double amplitudeAt (const std::vector<float>& x, size_t centre, size_t n, double hz)
{
    Complex sum;
    double weights = 0.0;
    const size_t start = centre - n / 2;
    for (size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) n);
        sum += w * (double) x[start + i] * std::polar (1.0, -2.0 * pi * hz * (double) (start + i) / rate);
        weights += w;
    }
    return 2.0 * std::abs (sum) / weights;
}

struct Echo
{
    double at, area;
};

Echo echoWithin (const std::vector<float>& x, int from, int to)
{
    double moment = 0.0, area = 0.0;
    for (int i = std::max (from, 0); i < std::min (to, (int) x.size()); ++i)
    {
        moment += i * (double) x[(size_t) i];
        area += x[(size_t) i];
    }
    return { area != 0.0 ? moment / area : -1.0, area };
}

// A tap written at n0 and read at n with a delay of delayAt(n) samples (the
// write before the read) arrives where n - delayAt(n) = n0.
template <typename DelayAt>
double arrival (double n0, DelayAt delayAt)
{
    double n = n0 + delayAt (n0);
    for (int i = 0; i < 50; ++i)
        n = n0 + delayAt (n);
    return n;
}

// Its density there: a delay that grows while it is read stretches the echo.
template <typename DelayAt>
double stretch (double n, DelayAt delayAt)
{
    return 1.0 / (1.0 - (delayAt (n + 0.5) - delayAt (n - 0.5)));
}

double wrapped (double phase) { return phase - std::floor (phase); }

// The state-variable filter's responses at tan(pi f / sr) / g.
Complex svfLow (double w, double k) { return 1.0 / Complex (1.0 - w * w, k * w); }
Complex svfBand (double w, double k) { return Complex (0.0, w) / Complex (1.0 - w * w, k * w); }
double warped (double hz) { return std::tan (pi * hz / rate); }

TEST (GullwindEffectChain, PhaserNotchesSitWhereTheEightStagesTurnOddHalfCycles)
{
    // Eight first-order all-passes on one coefficient a = (t - 1) / (t + 1),
    // t = tan(pi cutoff / sr), turn 16 atan(tan(pi f / sr) / t): the dry half
    // cancels the chain at 180, 540, 900 and 1260 degrees and adds to it at the
    // cutoff itself. The cutoff is 120 x 40^Manual x 2^(-2.5 Depth cos(2 pi phase)),
    // the LFO runs at 0.02 x 400^Rate Hz and the right side Spread/2 cycles on;
    // the chain output comes back a sample later, times (2 Feedback - 1) x 0.85.
    struct Case
    {
        float params[5];
        double atSeconds;
        size_t window;
        const char* what;
    };
    const Case cases[] = {
        { { 0.0f, 0.0f, 0.0f, 0.5f, 0.0f }, 0.6, 8192, "centre 120 Hz" },
        { { 0.0f, 0.0f, 0.5f, 0.5f, 0.0f }, 0.6, 8192, "centre 759 Hz" },
        { { 0.0f, 0.0f, 1.0f, 0.5f, 0.0f }, 0.6, 8192, "centre 4800 Hz" },
        { { 0.0f, 0.0f, 0.5f, 1.0f, 0.0f }, 0.6, 8192, "feedback +0.85" },
        { { 0.0f, 0.0f, 0.5f, 0.0f, 0.0f }, 0.6, 8192, "feedback -0.85" },
        { { 0.0f, 1.0f, 0.5f, 0.5f, 1.0f }, 0.15, 8192, "full depth at the start, the right side half a cycle on" },
        { { 0.0f, 1.0f, 0.0f, 0.5f, 0.0f }, 0.5, 32768, "a sweep below 40 Hz held there" },
        { { 0.5f, 1.0f, 0.5f, 0.5f, 0.0f }, 1.25, 2048, "the 0.4 Hz LFO half a cycle in" },
    };
    for (const auto& c : cases)
    {
        const auto* p = c.params;
        const double lfoHz = 0.02 * std::pow (400.0, (double) p[0]);
        const double centre = 120.0 * std::pow (40.0, (double) p[2]);
        const double feedback = (2.0 * p[3] - 1.0) * 0.85;
        const auto middle = (size_t) (c.atSeconds * rate);
        const size_t length = middle + c.window / 2 + 1;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double phase = wrapped ((double) (middle + 1) * lfoHz / rate + (ch == 1 ? 0.5 * p[4] : 0.0));
            const double cutoff =
                std::clamp (centre * std::pow (2.0, -0.5 * std::cos (2.0 * pi * phase) * p[1] * 5.0), 40.0, 0.4 * rate);
            const double t = warped (cutoff);
            const double a = (t - 1.0) / (t + 1.0);
            for (double turn : { 1.0, 3.0, 5.0, 7.0, 4.0 })
            {
                const double hz = std::atan (t * std::tan (turn * pi / 16.0)) * rate / pi;
                const Complex z1 = std::polar (1.0, -2.0 * pi * hz / rate);
                const Complex chain = std::pow ((a + z1) / (1.0 + a * z1), 8);
                const double expected = std::abs ((1.0 + chain / (1.0 - feedback * chain * z1)) * 0.5);

                Phaser phaser;
                phaser.prepare (rate);
                phaser.reset();
                auto l = sineWave (hz, length, 0.5f), r = l;
                runBlocks (phaser, l, r, p);
                const double measured = amplitudeAt (ch == 0 ? l : r, middle, c.window, hz) / 0.5;
                EXPECT_NEAR (measured, expected, 0.01 + 0.02 * expected)
                    << c.what << ", channel " << ch << ", cutoff " << cutoff << " Hz, at " << hz << " Hz";
            }
        }
    }
}

TEST (GullwindEffectChain, ChorusAndFlangerTapsLandAtTheirDelaysAndFeedBack)
{
    // Depth 0: one tap at the base delay (chorus 2 + 22 Delay ms, flanger
    // 0.3 + 6 Delay ms), half of it beside half the dry signal. The line is
    // written before it is read, so each pass round the feedback adds the delay
    // and one sample: echo j (from 1) at j D + j - 1, its area 0.5 x fb^(j - 1)
    // with fb = 0.6 Feedback (chorus) or (2 Feedback - 1) x 0.92 (flanger).
    struct Case
    {
        int mode;
        float delay, feedback;
        double baseMs, fb;
    };
    const Case cases[] = { { 0, 0.5f, 0.0f, 13.0, 0.0 }, { 0, 0.5f, 1.0f, 13.0, 0.6 },  { 0, 0.0f, 0.5f, 2.0, 0.3 },
                           { 0, 1.0f, 0.5f, 24.0, 0.3 }, { 2, 0.5f, 0.0f, 3.3, -0.92 }, { 2, 0.5f, 1.0f, 3.3, 0.92 },
                           { 2, 0.0f, 0.5f, 0.3, 0.0 },  { 2, 1.0f, 0.25f, 6.3, -0.46 } };
    for (const auto& c : cases)
    {
        Chorus chorus (c.mode);
        chorus.prepare (rate);
        chorus.reset();
        std::vector<float> l (4096), r (4096);
        l[0] = r[0] = 1.0f;
        const float params[5] = { 0.3f, 0.0f, c.delay, c.feedback, 0.0f };
        runBlocks (chorus, l, r, params);
        const double d = c.baseMs * rate / 1000.0;
        for (const auto* out : { &l, &r })
        {
            EXPECT_NEAR ((*out)[0], 0.5f, 1e-6f) << "half the dry signal";
            for (int j = 1; j <= 3; ++j)
            {
                const double at = j * d + j - 1;
                const auto echo = echoWithin (*out, (int) at - 2, (int) at + 4);
                const double area = 0.5 * std::pow (c.fb, j - 1);
                EXPECT_NEAR (echo.area, area, 1e-4) << "mode " << c.mode << " D " << d << " echo " << j;
                if (std::abs (area) > 1e-3)
                    EXPECT_NEAR (echo.at, at, 0.02) << "mode " << c.mode << " echo " << j;
            }
        }
    }

    // A 6 Hz sweep over 8 ms on a 2 ms base: the tap of an impulse written at
    // n0 is read where n - D(n) = n0, D(n) = (2 + 8 (0.5 + 0.5 sin(2 pi phase))) ms,
    // the right side Spread/2 cycles on.
    for (float spread : { 0.0f, 1.0f })
    {
        Chorus chorus (0);
        chorus.prepare (rate);
        chorus.reset();
        const int gap = 600;
        std::vector<float> l ((size_t) (gap * 40)), r (l.size());
        for (size_t i = 0; i < l.size(); i += gap)
            l[i] = r[i] = 1.0f;
        const auto input = l;
        const float params[5] = { 1.0f, 1.0f, 0.0f, 0.0f, spread };
        runBlocks (chorus, l, r, params);
        const double lfoHz = 0.03 * 200.0;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto wet = ch == 0 ? l : r;
            for (size_t i = 0; i < wet.size(); ++i)
                wet[i] = 2.0f * wet[i] - input[i];
            const double offset = ch == 0 ? 0.0 : 0.5 * spread;
            auto delayAt = [&] (double n) {
                return (2.0 + 8.0 * (0.5 + 0.5 * std::sin (2.0 * pi * ((n + 1.0) * lfoHz / rate + offset)))) * rate
                       / 1000.0;
            };
            for (int n0 = 0; n0 + gap <= (int) wet.size(); n0 += gap)
            {
                const auto echo = echoWithin (wet, n0 + 1, n0 + gap);
                EXPECT_NEAR (echo.at, arrival (n0, delayAt), 0.5)
                    << "spread " << spread << " channel " << ch << " at " << n0;
            }
        }
    }

    // Split Chorus: the lines carry what lies above 120 x 25^Split Hz, each side's
    // tap goes to the other side 7 ms later, and the low part stays dry.
    Chorus split (1);
    split.prepare (rate);
    split.reset();
    std::vector<float> l (1024), r (1024);
    l[0] = 1.0f;
    const float params[5] = { 0.3f, 0.0f, 0.0f, 0.0f, 0.0f };
    runBlocks (split, l, r, params);
    const double g = warped (120.0), k = 1.0 / 0.6;
    const double firstLow = g * g / (1.0 + g * (g + k));
    for (int i = 0; i < 336; ++i)
        ASSERT_EQ (r[(size_t) i], 0.0f) << i;
    EXPECT_NEAR (r[336], 0.5 * (1.0 - firstLow), 1e-6) << "half the high part of the left impulse, on the right";
    EXPECT_NEAR (l[0], 0.5 + 0.5 * firstLow, 1e-6) << "the low part plus half the high part";
    EXPECT_LT (std::abs (l[336]), 0.005f) << "the left tap went right";
}

TEST (GullwindEffectChain, EnsembleVoicesTapOneMonoLineAtTheirPhasesAndPans)
{
    // One line of (L + R) / 2; voice i (offset i/3) reads at
    // m (6 Depth + 0.5) + 8 ms, m = (sin(2 pi (phase2 + i/3)) Shimmer/4 + sin(2 pi (phase + i/3))) / 2 + 0.5,
    // the phases at 0.05 x 60^Rate Hz and 7.3 times that; pan g = (i - 1) Spread / 2
    // gives it (0.5 - g) on the left and (0.5 + g) on the right, and both sides
    // come out as half the dry signal plus 0.66 x the tone filter's low output.
    struct Case
    {
        float rateParam, shimmer;
        int n0;
    };
    for (const auto& c :
         { Case { 0.0f, 0.0f, 0 }, Case { 0.0f, 1.0f, 0 }, Case { 1.0f, 1.0f, 7000 }, Case { 1.0f, 0.0f, 10000 } })
    {
        Ensemble ensemble;
        ensemble.prepare (rate);
        ensemble.reset();
        std::vector<float> l ((size_t) c.n0 + 2048), r (l.size());
        l[(size_t) c.n0] = 1.0f;
        r[(size_t) c.n0] = 0.5f;
        const float params[5] = { c.rateParam, 1.0f, c.shimmer, 1.0f, 1.0f };
        runBlocks (ensemble, l, r, params);
        EXPECT_NEAR (l[(size_t) c.n0], 0.5f, 1e-6f);
        EXPECT_NEAR (r[(size_t) c.n0], 0.25f, 1e-6f);

        const double lfoHz = 0.05 * std::pow (60.0, (double) c.rateParam);
        double arrivals[3];
        for (int voice = 0; voice < 3; ++voice)
        {
            const double o = voice / 3.0;
            auto delayAt = [&] (double n) {
                const double phase = (n + 1.0) * lfoHz / rate, phase2 = (n + 1.0) * 7.3 * lfoHz / rate;
                const double m =
                    (std::sin (2.0 * pi * (phase2 + o)) * 0.25 * c.shimmer + std::sin (2.0 * pi * (phase + o))) * 0.5
                    + 0.5;
                return (m * 6.5 + 8.0) * rate / 1000.0;
            };
            arrivals[voice] = arrival (c.n0, delayAt);
            const double pan = (voice - 1) * 0.5;
            const double density = stretch (arrivals[voice], delayAt);
            for (int ch = 0; ch < 2; ++ch)
            {
                const double weight = 0.66 * 0.75 * (ch == 0 ? 0.5 - pan : 0.5 + pan) * density;
                const auto echo = echoWithin (ch == 0 ? l : r, (int) arrivals[voice] - 12, (int) arrivals[voice] + 13);
                EXPECT_NEAR (echo.area, weight, 0.003 + 0.03 * weight)
                    << "voice " << voice << " channel " << ch << " n0 " << c.n0;
                if (weight > 0.05)
                    EXPECT_NEAR (echo.at, arrivals[voice], 1.5)
                        << "voice " << voice << " channel " << ch << " n0 " << c.n0;
            }
        }
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                ASSERT_GT (std::abs (arrivals[a] - arrivals[b]), 60.0) << "the voices must be told apart";
    }
}

TEST (GullwindEffectChain, ReverbArrivesAfterItsPreDelayAndTankLinesAndDecaysInItsTime)
{
    // The pre-delay (at least one sample) feeds four diffusers that pass the
    // front of an impulse at once, then eight tank lines read before they are
    // written: the left side first hears line 0 (29.7 ms), the right line 1
    // (37.1 ms plus M sin(2 pi (phase + 1/8)) samples, M 12 in Velvet Hall and 4
    // otherwise, the phase at 0.37 Hz), each times Size + 0.6 and x 0.55 in the plate.
    struct Arrival
    {
        int mode;
        float preDelay, size;
    };
    for (const auto& c : { Arrival { 0, 0.0f, 0.4f }, Arrival { 0, 0.5f, 1.0f }, Arrival { 1, 0.0f, 0.4f },
                           Arrival { 2, 0.25f, 0.4f }, Arrival { 2, 0.0f, 0.0f } })
    {
        Reverb reverb (c.mode);
        reverb.prepare (rate);
        reverb.reset();
        std::vector<float> l (8192), r (8192);
        l[0] = 1.0f;
        const float params[5] = { 0.5f, c.preDelay, 0.0f, c.size, 0.0f };
        runBlocks (reverb, l, r, params);
        const double pre = std::max (1.0, 0.18 * c.preDelay * rate);
        const double scale = (c.size + 0.6) * (c.mode == 2 ? 0.55 : 1.0) * rate / 1000.0;
        const double depth = c.mode == 1 ? 12.0 : 4.0;
        const double left = std::floor (pre + 29.7 * scale) + 1.0;
        double right = std::floor (pre + 37.1 * scale) + 1.0;
        right =
            std::floor (pre + 37.1 * scale + depth * std::sin (2.0 * pi * ((right + 1.0) * 0.37 / rate + 0.125))) + 1.0;
        const auto firstHeard = [] (const std::vector<float>& x) {
            return (double) (std::find_if (x.begin(), x.end(), [] (float v) { return v != 0.0f; }) - x.begin());
        };
        EXPECT_EQ (firstHeard (l), left) << "mode " << c.mode << " pre " << pre;
        // That first sample: half the impulse, through four diffusers (g^4, g 0.6,
        // 0.7 or 0.75), half of it into line 0, read between two samples,
        // through the damping (1 - a), the line's gain and the low-cut's first step.
        const double g = c.mode == 0 ? 0.6 : (c.mode == 1 ? 0.7 : 0.75);
        const double d0 = 29.7 * scale;
        const double a = std::exp (-2.0 * pi * std::min (0.45 * rate, 20000.0 * (c.mode == 2 ? 1.3 : 1.0)) / rate);
        const double t60 = c.mode == 2 ? 0.4 * std::sqrt (12.0) : 0.6 * 4.0;
        const double lineGain = std::pow (10.0, -3.0 * d0 / (rate * t60));
        const double gc = warped (20.0), kc = 1.0 / 0.6, a1 = 1.0 / (1.0 + gc * (gc + kc));
        const double firstValue = 0.5 * 0.5 * std::pow (g, 4) * (left - d0 - pre) * (1.0 - a) * lineGain
                                  * (1.0 - kc * gc * a1 - gc * gc * a1) * 0.5;
        EXPECT_NEAR (l[(size_t) left], firstValue, 1e-3 * firstValue) << "mode " << c.mode;
        EXPECT_NEAR (firstHeard (r), right, 1.0) << "mode " << c.mode << " pre " << pre;
    }

    // Every pass round line i loses 60 dB x D_i / (sr T60): the tail of an
    // impulse (below 1 kHz, where damping and interpolation take little) falls
    // 30 dB in half of T60 = 0.6 x 16^Time s (0.4 x 12^Time s in the plate).
    struct Decay
    {
        int mode;
        float time;
        double t60;
    };
    for (const auto& c :
         { Decay { 0, 0.0f, 0.6 }, Decay { 0, 0.5f, 2.4 }, Decay { 0, 1.0f, 9.6 }, Decay { 1, 0.25f, 1.2 },
           Decay { 2, 0.0f, 0.4 }, Decay { 2, 0.5f, 0.4 * std::sqrt (12.0) }, Decay { 2, 1.0f, 4.8 } })
    {
        Reverb reverb (c.mode);
        reverb.prepare (rate);
        reverb.reset();
        std::vector<float> l ((size_t) ((1.6 * c.t60 + 0.2) * rate)), r (l.size());
        l[0] = r[0] = 1.0f;
        const float params[5] = { c.time, 0.0f, 0.0f, 0.4f, 0.0f };
        runBlocks (reverb, l, r, params);
        const double smoothing = 1.0 - std::exp (-2.0 * pi * 1000.0 / rate);
        double s1 = 0.0, s2 = 0.0;
        std::vector<double> energy (l.size());
        for (size_t i = 0; i < l.size(); ++i)
        {
            s1 += smoothing * ((double) l[i] + r[i] - s1);
            s2 += smoothing * (s1 - s2);
            energy[i] = s2 * s2;
        }
        for (size_t i = energy.size() - 1; i > 0; --i)
            energy[i - 1] += energy[i];
        const auto crossing = [&] (double db) {
            const double level = energy[0] * std::pow (10.0, db / 10.0);
            return (double) (std::find_if (energy.begin(), energy.end(), [level] (double e) { return e < level; })
                             - energy.begin());
        };
        const double measured = 2.0 * (crossing (-35.0) - crossing (-5.0)) / rate;
        EXPECT_NEAR (measured, c.t60, 0.05 * c.t60) << "mode " << c.mode << " time " << c.time;
    }
}

TEST (GullwindEffectChain, UndertowTapsWobbleAndItsLowPassSweepsAndDrifts)
{
    // The lines hold each side (no feedback) and are read at
    // (s2 x Wobble x 3 + 1) ms on the left and ((2 - s2) x Wobble x 3 + 1) ms on the
    // right, s2 = sin(2 pi phase2) + 1, phase2 at 0.37 x 0.03 x 40^Rate Hz; with Depth 0
    // the low-pass stays at 18 kHz and passes the whole tap.
    struct Taps
    {
        float rateParam, wobble;
        int n0;
    };
    for (const auto& c :
         { Taps { 0.0f, 0.0f, 0 }, Taps { 0.0f, 1.0f, 0 }, Taps { 1.0f, 1.0f, 27027 }, Taps { 1.0f, 1.0f, 81081 } })
    {
        Undertow undertow;
        undertow.prepare (rate);
        undertow.reset();
        std::vector<float> l ((size_t) c.n0 + 4096), r (l.size());
        l[(size_t) c.n0] = r[(size_t) c.n0] = 1.0f;
        const float params[5] = { 0.0f, c.rateParam, c.wobble, 0.0f, 0.0f };
        runBlocks (undertow, l, r, params);
        const double phase2Hz = 0.37 * 0.03 * std::pow (40.0, (double) c.rateParam);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto delayAt = [&] (double n) {
                const double s2 = std::sin (2.0 * pi * (n + 1.0) * phase2Hz / rate) + 1.0;
                return ((ch == 0 ? s2 : 2.0 - s2) * 6.0 * c.wobble * 0.5 + 1.0) * rate / 1000.0;
            };
            const auto echo = echoWithin (ch == 0 ? l : r, c.n0, c.n0 + 2400);
            EXPECT_NEAR (echo.area, stretch (arrival (c.n0, delayAt), delayAt), 0.01)
                << "channel " << ch << " n0 " << c.n0;
            EXPECT_NEAR (echo.at, arrival (c.n0, delayAt), 1.0) << "channel " << ch << " n0 " << c.n0;
        }
    }

    // The low-pass: base 18000 x 2^(((0.5 - 0.5 cos(2 pi phase)) x 0.6 + 0.4) x -6 Depth) Hz,
    // phase at 0.03 x 40^Rate Hz, Q 0.7 + 6 Resonance, the left side times
    // (1 + 0.3 Drift sin(2 pi phase2)) and the right (1 - 0.3 Drift sin(2 pi phase2)),
    // each kept within 10 Hz .. 0.45 sr. At its cutoff the low output rises to Q.
    struct Tone
    {
        float params[5];
        double atSeconds, hz;
    };
    const double top = 18000.0 * std::pow (2.0, -2.4);
    const Tone tones[] = { { { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 0.2, top },
                           { { 1.0f, 0.0f, 0.0f, 0.5f, 0.0f }, 0.2, top },
                           { { 1.0f, 0.0f, 0.0f, 0.5f, 0.0f }, 0.2, 2.0 * top },
                           { { 0.5f, 0.0f, 0.0f, 0.5f, 0.0f }, 0.2, 18000.0 * std::pow (2.0, -1.2) },
                           { { 1.0f, 1.0f, 0.0f, 0.5f, 0.0f }, 0.5 / 1.2, 18000.0 / 64.0 },
                           { { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f }, 0.25 / (0.37 * 0.03), 12600.0 } };
    for (const auto& c : tones)
    {
        const auto* p = c.params;
        const double sweepHz = 0.03 * std::pow (40.0, (double) p[1]);
        const auto middle = (size_t) (c.atSeconds * rate);
        const double phase = (double) (middle + 1) * sweepHz / rate, phase2 = 0.37 * phase;
        const double base =
            18000.0 * std::pow (2.0, ((0.5 - 0.5 * std::cos (2.0 * pi * phase)) * 0.6 + 0.4) * -6.0 * p[0]);
        const double drift = 0.3 * p[4] * std::sin (2.0 * pi * phase2);
        const double k = 1.0 / (0.7 + 6.0 * p[3]);

        Undertow undertow;
        undertow.prepare (rate);
        undertow.reset();
        auto l = sineWave (c.hz, middle + 1025, 0.1f), r = l;
        runBlocks (undertow, l, r, p);
        for (int ch = 0; ch < 2; ++ch)
        {
            const double cutoff = std::clamp ((ch == 0 ? 1.0 + drift : 1.0 - drift) * base, 10.0, 0.45 * rate);
            const double expected = std::abs (svfLow (warped (c.hz) / warped (cutoff), k));
            const double measured = amplitudeAt (ch == 0 ? l : r, middle, 2048, c.hz) / 0.1;
            EXPECT_NEAR (measured, expected, 0.02 * expected)
                << "channel " << ch << " cutoff " << cutoff << " at " << c.hz;
        }
    }
}

// Twelve bands drawn from the effects' generator seeded 5EED1234, as a reset
// draws them and as every 32nd sample moves them.
struct BandModel
{
    std::uint32_t state = 0x5EED1234u;
    struct Band
    {
        double home, speed, phase, previous[2], next[2], current[2];
    };
    Band bands[12];

    double draw()
    {
        state = state * 1664525u + 1013904223u;
        return (double) (state >> 8) * std::pow (2.0, -23.0) - 1.0;
    }

    void reset()
    {
        for (int i = 0; i < 12; ++i)
        {
            auto& b = bands[i];
            b.home = ((i + 0.5) / 12.0) * 2.0 - 1.0;
            b.speed = (draw() * 0.5 + 0.5) * 0.8 + 0.6;
            b.phase = draw() * 0.5 + 0.5;
            b.current[0] = b.previous[0] = b.home;
            b.next[0] = draw();
            b.current[1] = b.previous[1] = b.home;
            b.next[1] = draw();
        }
    }

    void step (double hz, double spread)
    {
        for (auto& b : bands)
        {
            b.phase += 32.0 / rate * hz * b.speed;
            if (b.phase >= 1.0)
            {
                b.phase -= std::floor (b.phase);
                b.previous[0] = b.next[0];
                b.previous[1] = b.next[1];
                const double r1 = draw();
                b.next[0] = std::clamp (0.5 * b.home + 0.7 * r1, -1.0, 1.0);
                const double r2 = draw();
                b.next[1] = std::clamp (0.5 * b.home + 0.7 * (spread * r2 + (1.0 - spread) * r1), -1.0, 1.0);
            }
            const double e = 0.5 - 0.5 * std::cos (pi * b.phase);
            for (int ch = 0; ch < 2; ++ch)
                b.current[ch] = b.previous[ch] + (b.next[ch] - b.previous[ch]) * e;
        }
    }

    double cutoff (int band, int ch, const float* p) const
    {
        const double centre = 200.0 * std::pow (30.0, (double) p[3]), span = 0.3 + 3.7 * p[1];
        return std::clamp (centre * std::pow (2.0, bands[band].current[ch] * span * 0.5), 10.0, 0.45 * rate);
    }
};

double bandK (const float* p) { return 1.0 / std::max (1.5 * std::pow (16.0, (double) p[2]), 0.3); }

TEST (GullwindEffectChain, BreezeBandsSplitAtTheirDrawnPositionsAndHoldTheirMakeUpLimits)
{
    // The first sample after a reset runs a control step and keeps the make-up
    // at 1, so an impulse comes out as the sum over the bands of k times a
    // band-pass's first sample, k g / (1 + g (g + k)), g = tan(pi cutoff / sr),
    // cutoff = 200 x 30^Centre x 2^(position x (0.3 + 3.7 Depth) / 2). A reset
    // draws on from where the last one stopped.
    struct First
    {
        int extraResets;
        float params[5];
    };
    for (const auto& c :
         { First { 0, { 0.5f, 0.5f, 0.5f, 0.5f, 0.0f } }, First { 1, { 0.5f, 1.0f, 0.25f, 0.3f, 1.0f } },
           First { 2, { 1.0f, 0.0f, 1.0f, 1.0f, 0.5f } }, First { 0, { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f } } })
    {
        const auto* p = c.params;
        BreezeBands unit;
        unit.prepare (rate);
        BandModel model;
        model.reset();
        for (int i = 0; i < c.extraResets; ++i)
        {
            unit.reset();
            model.reset();
        }
        model.step (0.02 * std::pow (100.0, (double) p[0]), p[4]);
        std::vector<float> l (32), r (32);
        l[0] = r[0] = 1.0f;
        runBlocks (unit, l, r, p);
        const double k = bandK (p);
        for (int ch = 0; ch < 2; ++ch)
        {
            double expected = 0.0;
            for (int b = 0; b < 12; ++b)
            {
                const double g = warped (model.cutoff (b, ch, p));
                expected += k * g / (1.0 + g * (g + k));
            }
            EXPECT_NEAR ((ch == 0 ? l : r)[0], expected, 1e-5 + 1e-4 * expected)
                << "resets " << c.extraResets << " channel " << ch;
        }
    }

    // The make-up gain, sqrt(input power / output power), stays within 0.25 .. 8:
    // a tone far below twelve narrow bands comes out 8 times what the bands pass,
    // and one at the centre of twelve wide bands heaped on each other a quarter of it.
    struct Limit
    {
        float params[5];
        double hz, gain;
    };
    const float limitLow[5] = { 0.0f, 0.0f, 0.0f, 0.5f, 0.0f };
    for (const auto& c :
         { Limit { { 0.0f, 0.0f, 1.0f, 1.0f, 0.0f }, 100.0, 8.0 },
           Limit {
               { limitLow[0], limitLow[1], limitLow[2], limitLow[3], limitLow[4] }, 200.0 * std::sqrt (30.0), 0.25 } })
    {
        const auto* p = c.params;
        const size_t middle = 6800, window = 4096;
        BreezeBands unit;
        unit.prepare (rate);
        BandModel model;
        model.reset();
        for (size_t i = 0; i <= middle; i += 32)
            model.step (0.02 * std::pow (100.0, (double) p[0]), p[4]);
        auto l = sineWave (c.hz, middle + window / 2 + 1, 0.5f), r = l;
        runBlocks (unit, l, r, p);
        const double k = bandK (p);
        for (int ch = 0; ch < 2; ++ch)
        {
            Complex passed;
            for (int b = 0; b < 12; ++b)
                passed += k * svfBand (warped (c.hz) / warped (model.cutoff (b, ch, p)), k);
            const double expected = c.gain * std::abs (passed);
            EXPECT_NEAR (amplitudeAt (ch == 0 ? l : r, middle, window, c.hz) / 0.5, expected, 0.03 * expected)
                << "gain " << c.gain << " channel " << ch;
        }
    }

    // From the lower limit's first step on (sample 32) the make-up goes 5 % of
    // the way to it each step: 0.25 + 0.75 x 0.95^m in step m. A sine fitted to
    // each step's 32 samples shows it beside a settled, unmoving band sum.
    {
        const float* p = limitLow;
        BreezeBands unit;
        unit.prepare (rate);
        const double hz = 200.0 * std::sqrt (30.0);
        auto l = sineWave (hz, 32 * 64, 0.5f), r = l;
        runBlocks (unit, l, r, p);
        const auto stepAmplitude = [&] (int m) {
            double ss = 0.0, sc = 0.0, cc = 0.0, ys = 0.0, yc = 0.0;
            for (int n = 32 * m; n < 32 * m + 32; ++n)
            {
                const double sn = std::sin (2.0 * pi * hz * n / rate), cn = std::cos (2.0 * pi * hz * n / rate);
                ss += sn * sn;
                sc += sn * cn;
                cc += cn * cn;
                ys += l[(size_t) n] * sn;
                yc += l[(size_t) n] * cn;
            }
            const double det = ss * cc - sc * sc;
            return std::hypot ((ys * cc - yc * sc) / det, (yc * ss - ys * sc) / det);
        };
        const auto makeUp = [] (int m) { return 0.25 + 0.75 * std::pow (0.95, m); };
        for (int m : { 20, 30, 45, 60 })
            EXPECT_NEAR (stepAmplitude (m) / stepAmplitude (15), makeUp (m) / makeUp (15), 0.002) << "step " << m;
    }

    // With Spread 0 each new right position follows the left one's draw, so once
    // every band has moved on twice both sides play the same bands; Spread 1 keeps
    // them apart.
    for (float spread : { 0.0f, 1.0f })
    {
        BreezeBands unit;
        unit.prepare (rate);
        auto l = sineWave (700.0, 3 * 48000, 0.5f), r = l;
        const float fast[5] = { 1.0f, 1.0f, 0.2f, 0.4f, spread };
        runBlocks (unit, l, r, fast);
        double apart = 0.0, level = 0.0;
        for (size_t i = l.size() - 9600; i < l.size(); ++i)
        {
            apart = std::max (apart, (double) std::abs (l[i] - r[i]));
            level = std::max (level, (double) std::abs (l[i]));
        }
        if (spread == 0.0f)
            EXPECT_LT (apart, 1e-4 * level);
        else
            EXPECT_GT (apart, 0.05 * level);
    }

    // The bands and the make-up move every 32 samples: a steady tone through
    // fast-moving bands picks up side tones sr/32 = 1500 Hz either side of it.
    BreezeBands unit;
    unit.prepare (rate);
    auto l = sineWave (1000.0, 48000, 0.5f), r = l;
    const float moving[5] = { 1.0f, 1.0f, 0.5f, 0.3f, 0.5f };
    runBlocks (unit, l, r, moving);
    for (const auto* out : { &l, &r })
    {
        const double centre = amplitudeAt (*out, 40000, 8192, 1000.0);
        for (double side : { 500.0, 2500.0 })
        {
            const double atStep = amplitudeAt (*out, 40000, 8192, side);
            EXPECT_GT (atStep, 1e-5 * centre) << side;
            EXPECT_GT (atStep, 10.0 * amplitudeAt (*out, 40000, 8192, side + 48.4)) << "side tones of a 31-sample step";
            EXPECT_GT (atStep, 10.0 * amplitudeAt (*out, 40000, 8192, side - 45.5)) << "side tones of a 33-sample step";
        }
    }
}
} // namespace effect_chain_test
