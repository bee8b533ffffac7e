// Chorus, flanger, ensemble, rotary, ring modulation, vocoder, pitch shifter,
// circulator and retuner: LFO rates, delay ranges, band layouts, shifted
// pitch and behaviour on broken input, measured on the signal.

#include "EffectTestRig.h"
#include "modules/fx/SpectralLockModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brimvale;
using namespace brimvale::effecttest;

namespace
{
constexpr double twoPi = 6.283185307179586;

// Frequency of the strongest component of `track` (sampled at `rate`) between
// lo and hi, from a fine scan of its Hann-windowed spectrum.
double peakFrequency (const std::vector<double>& track, double rate, double lo, double hi)
{
    const size_t n = track.size();
    double mean = 0.0;
    for (double v : track)
        mean += v;
    mean /= (double) n;
    double best = lo, bestLevel = -1.0;
    for (int k = 0; k <= 600; ++k)
    {
        const double f = lo + (hi - lo) * k / 600.0, w = twoPi * f / rate;
        double re = 0.0, im = 0.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double h = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) (n - 1));
            re += h * (track[i] - mean) * std::cos (w * (double) i);
            im += h * (track[i] - mean) * std::sin (w * (double) i);
        }
        if (re * re + im * im > bestLevel)
        {
            bestLevel = re * re + im * im;
            best = f;
        }
    }
    return best;
}

// A sawtooth of period P in 0..1 read through a delay d gives back
// ((n - d) mod P) / P, so wherever the tap lies inside one tooth the delay is
// (n mod P) - P * wet exactly, for linear and cubic reads alike.
struct DelayTracker
{
    static constexpr int period = 4096, margin = 400, decimation = 16;

    // `wetOf` turns (output, input) into the delayed signal alone.
    template <typename WetOf>
    static std::vector<double> run (ModuleRig& rig, int samples, bool rightChannel, WetOf wetOf)
    {
        std::vector<double> track;
        double last = std::numeric_limits<double>::quiet_NaN();
        std::vector<size_t> gaps;
        for (int s = 0; s < samples; ++s)
        {
            const int phase = s % period;
            const float x = (float) phase / (float) period;
            const auto o = rig.step (x, x);
            if (s % decimation != 0)
                continue;
            if (phase >= margin)
                last = (double) phase - period * (double) wetOf (rightChannel ? o.right : o.left, x);
            else
                gaps.push_back (track.size());
            track.push_back (last);
        }
        // Bridge the gaps after each tooth with the value that follows them.
        for (size_t i = track.size(); i-- > 0;)
            if (std::isnan (track[i]) || (i + 1 < track.size() && std::find (gaps.begin(), gaps.end(), i) != gaps.end()))
                track[i] = i + 1 < track.size() ? track[i + 1] : 0.0;
        return track;
    }
};

float wetOnly (float out, float) { return out; }

ModuleRig& full (ModuleRig& rig, const char* mixId) { return rig.set (mixId, 100.0f); }
} // namespace

TEST (ModulationEffects, LfoRatesAtTheDefaultsAndTheEnsembleShimmer)
{
    constexpr double sr = 8000.0;
    struct Case
    {
        const char* type;
        const char* mixId;
        const char* mode; // ensemble mode, or nullptr
        float modeValue;
        double expectedHz;
        bool measureFast;
    };
    const Case cases[] = {
        { "fx.flanger", "dryWet", nullptr, 0, 0.25, false },
        { "fx.chorus", "dryWet", nullptr, 0, 0.5, false },
        { "fx.liquidchor", "dryWet", nullptr, 0, 0.5, false },
        // Speed 3.5: 0.08 x 31.25^0.35 Hz and 9.3 times that.
        { "fx.ensemble", "mix", "mode", 0.0f, 0.2669, false },
        { "fx.ensemble", "mix", "mode", 2.0f, 2.482, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + (c.measureFast ? " fast" : ""));
        ModuleRig rig (c.type, sr);
        full (rig, c.mixId);
        if (c.mode != nullptr)
            rig.set (c.mode, c.modeValue).set ("spread", 0.0f);
        const bool ensemble = c.mode != nullptr;
        const auto track = DelayTracker::run (rig, (int) (26.0 * sr), false, [ensemble] (float out, float in) {
            return ensemble ? out - 0.5f * in : out;
        });
        const double rate = sr / DelayTracker::decimation;
        const double found = peakFrequency (track, rate, c.expectedHz * 0.6, c.expectedHz * 1.4);
        EXPECT_NEAR (found, c.expectedHz, c.expectedHz * 0.01);
    }
}

TEST (ModulationEffects, RotorSpeedsForSlowAndFast)
{
    constexpr double sr = 8000.0;
    struct Case
    {
        float speed;
        bool horn;
        double expectedHz;
    };
    const Case cases[] = { { 1, false, 0.588 }, { 2, false, 6.37 }, { 1, true, 0.792 }, { 2, true, 7.68 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.horn ? "horn " : "drum ") + juce::String (c.speed));
        ModuleRig rig ("fx.rotary", sr);
        rig.set ("speed", c.speed).set ("hornWidth", 0.0f).set ("drumWidth", c.horn ? 0.0f : 50.0f);
        rig.set ("drumThrob", c.horn ? 0.0f : 50.0f).set ("hornDepth", 0.0f);
        rig->reset();
        // The drum turns a constant into a level swing; the horn swings the
        // level of a treble tone, read as the RMS of 5 ms blocks.
        std::vector<double> track;
        const int block = 40;
        double energy = 0.0;
        const int total = (int) (24.0 * sr);
        for (int s = 0; s < total; ++s)
        {
            const float x = c.horn ? 0.3f * (float) std::sin (twoPi * 2000.0 * s / sr) : 0.5f;
            const float y = rig.step (x, x).left;
            energy += (double) y * y;
            if ((s + 1) % block == 0)
            {
                track.push_back (c.horn ? std::sqrt (energy / block) : y);
                energy = 0.0;
            }
        }
        const double found = peakFrequency (track, sr / block, c.expectedHz * 0.6, c.expectedHz * 1.4);
        EXPECT_NEAR (found, c.expectedHz, c.expectedHz * 0.01);
    }
}

// Stopped, the horn stands at its start angle of 1.6 rad, and its Doppler copy
// is the treble delayed by (Horn Depth / 100)^2 x rate / 760 x (cos^3 1.6 + 1)
// samples, read between two samples. With no throb and no width the output is
// 0.95 x (input + that copy); at Horn Depth 0 the copy is the treble itself.
TEST (ModulationEffects, TheHornsDopplerCopyLagsByItsDepthSquared)
{
    constexpr double sr = 48000.0;
    const auto run = [] (float depth) {
        ModuleRig rig ("fx.rotary", sr);
        rig.set ("speed", 0.0f).set ("hornDepth", depth).set ("hornThrob", 0.0f).set ("drumThrob", 0.0f);
        rig.set ("hornWidth", 0.0f).set ("drumWidth", 0.0f).set ("mix", 100.0f);
        rig->reset();
        return impulseResponse (rig, 400).left;
    };
    // The treble of the impulse, from the output at Horn Depth 0.
    const auto flat = run (0.0f);
    std::vector<double> treble (flat.size());
    for (size_t n = 0; n < flat.size(); ++n)
        treble[n] = flat[n] / 0.95 - (n == 0 ? 1.0 : 0.0);
    const double hc = std::cos (1.6);
    for (const float depth : { 50.0f, 100.0f })
    {
        SCOPED_TRACE (depth);
        const double d = (depth / 100.0) * (depth / 100.0) * sr / 760.0 * (hc * hc * hc + 1.0);
        const int whole = (int) d;
        const double t = d - whole;
        const auto y = run (depth);
        for (size_t n = 0; n < y.size(); ++n)
        {
            const auto at = [&] (int k) { return k >= 0 ? treble[(size_t) k] : 0.0; };
            const double copy = at ((int) n - whole) + t * (at ((int) n - whole - 1) - at ((int) n - whole));
            ASSERT_NEAR (y[n], 0.95 * ((n == 0 ? 1.0 : 0.0) + copy), 1e-5) << n;
        }
    }
}

// Horn Width pans the horn by (Horn Width / 100)^2 x sin of its angle: with
// the rotors stopped at the start angle (horn 1.6 rad, drum 0, so the drum's
// sine and its width count nothing), no Doppler copy and no throb, left and
// right are 0.95 x (input + treble) ± 0.95 x w^2 x 2 treble x sin 1.6.
TEST (ModulationEffects, HornWidthPansTheHornBySquareOfTheWidth)
{
    const auto run = [] (float hornWidth) {
        ModuleRig rig ("fx.rotary", 48000.0);
        rig.set ("speed", 0.0f).set ("hornDepth", 0.0f).set ("hornThrob", 0.0f).set ("drumThrob", 0.0f);
        rig.set ("hornWidth", hornWidth).set ("drumWidth", 100.0f).set ("mix", 100.0f);
        rig->reset();
        return impulseResponse (rig, 300);
    };
    const auto centred = run (0.0f);
    for (const float width : { 50.0f, 100.0f })
    {
        SCOPED_TRACE (width);
        const auto y = run (width);
        const double pan = (width / 100.0) * (width / 100.0) * std::sin (1.6);
        for (size_t n = 0; n < y.left.size(); ++n)
        {
            const double treble = centred.left[n] / 0.95 - (n == 0 ? 1.0 : 0.0);
            ASSERT_NEAR (y.left[n], centred.left[n] + 0.95 * pan * 2.0 * treble, 1e-5) << n;
            ASSERT_NEAR (y.right[n], centred.left[n] - 0.95 * pan * 2.0 * treble, 1e-5) << n;
        }
    }
}

TEST (ModulationEffects, RotorsCoastToAStopWithInertia)
{
    ModuleRig rig ("fx.rotary", 8000.0);
    rig.set ("speed", 1.0f).set ("hornWidth", 0.0f).set ("hornDepth", 0.0f);
    rig->reset();
    for (int s = 0; s < 8000; ++s)
        rig.step (0.5f, 0.5f);
    rig.set ("speed", 0.0f);
    for (int s = 0; s < 8 * 8000; ++s)
        rig.step (0.5f, 0.5f);
    // Stopped: the output holds the rotors' last angles.
    const float held = rig.step (0.5f, 0.5f).left;
    for (int s = 0; s < 4000; ++s)
        EXPECT_NEAR (rig.step (0.5f, 0.5f).left, held, 1e-4f);
}

TEST (ModulationEffects, DelayRangesOfFlangerAndChorus)
{
    constexpr double sr = 44100.0;
    struct Case
    {
        const char* type;
        const char* timeId;
        float timeMs, depth;
        double lowSamples, highSamples;
    };
    // Flanger: (v depth + 1) Manual, never below 0.05 ms, in a 25 ms line.
    // Chorus: (0.9 v depth + 1) Base Delay, never below 0.5 ms, in 60 ms.
    const Case cases[] = { { "fx.flanger", "manual", 2.0f, 50.0f, 44.1, 132.3 },
                           { "fx.flanger", "manual", 10.0f, 100.0f, 2.205, 882.0 },
                           { "fx.flanger", "manual", 5.0f, 0.0f, 220.5, 220.5 },
                           { "fx.chorus", "baseDelay", 20.0f, 100.0f, 88.2, 1675.8 },
                           { "fx.chorus", "baseDelay", 1.0f, 100.0f, 22.05, 83.79 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " " + juce::String (c.timeMs));
        ModuleRig rig (c.type, sr);
        rig.set ("dryWet", 100.0f).set (c.timeId, c.timeMs).set ("depth", c.depth).set ("rate", 0.1f);
        double lo = 1e9, hi = -1e9;
        const int samples = (int) (10.5 * sr);
        for (int s = 0; s < samples; ++s)
        {
            const int phase = s % DelayTracker::period;
            const float x = (float) phase / DelayTracker::period;
            const float y = rig.step (x, x).left;
            if (phase < 2000)
                continue;
            const double d = phase - DelayTracker::period * (double) y;
            lo = std::min (lo, d);
            hi = std::max (hi, d);
        }
        EXPECT_NEAR (lo, c.lowSamples, 0.6);
        EXPECT_NEAR (hi, c.highSamples, 0.6);
    }
}

TEST (ModulationEffects, ChorusSpreadHalfACycleOpposesTheSides)
{
    ModuleRig rig ("fx.chorus", 8000.0);
    rig.set ("dryWet", 100.0f).set ("spread", 100.0f);
    const auto left = DelayTracker::run (rig, 40000, false, wetOnly);
    ModuleRig other ("fx.chorus", 8000.0);
    other.set ("dryWet", 100.0f).set ("spread", 100.0f);
    const auto right = DelayTracker::run (other, 40000, true, wetOnly);
    // Base 7 ms, depth 0.45: the sides sum to twice the base everywhere.
    for (size_t i = 100; i < left.size(); i += 50)
        EXPECT_NEAR (left[i] + right[i], 2.0 * 56.0, 0.5) << i;
}

TEST (ModulationEffects, DryWetZeroAndFixedDelaysPassTheInput)
{
    struct Case
    {
        const char* type;
        const char* mixId;
        float mixValue;
    };
    const Case cases[] = { { "fx.flanger", "dryWet", 0 }, { "fx.chorus", "dryWet", 0 }, { "fx.liquidchor", "dryWet", 0 },
                           { "fx.ensemble", "mix", 0 },   { "fx.rotary", "mix", 0 },    { "fx.circulator", "mix", 0 } };
    filtertest::TestNoise noise;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        ModuleRig rig (c.type);
        rig.set (c.mixId, c.mixValue);
        for (int s = 0; s < 4000; ++s)
        {
            const float l = 0.5f * noise.next(), r = 0.5f * noise.next();
            const auto o = rig.step (l, r);
            ASSERT_FLOAT_EQ (o.left, l);
            ASSERT_FLOAT_EQ (o.right, r);
        }
    }

    // Time 1 = Time 2 is one fixed delay whatever the LFO does.
    ModuleRig liquid ("fx.liquidchor", 8000.0);
    liquid.set ("dryWet", 100.0f).set ("time1", 5.0f).set ("time2", 5.0f).set ("speed", 5.0f);
    const auto track = DelayTracker::run (liquid, 20000, true, wetOnly);
    for (size_t i = 30; i < track.size(); ++i)
        ASSERT_NEAR (track[i], 40.0, 1e-2);
}

TEST (ModulationEffects, EnsemblePhaseModeWithoutDepthIsOneTapOnBothSides)
{
    // Phase mode at Depth 0: every tap reads the same 2.2 ms, so Spread has
    // nothing to set apart and a mono input leaves with left equal to right.
    for (float spread : { 0.0f, 50.0f, 100.0f })
    {
        SCOPED_TRACE (spread);
        ModuleRig rig ("fx.ensemble");
        rig.set ("mode", 1).set ("depth", 0).set ("spread", spread).set ("mix", 100);
        filtertest::TestNoise noise;
        double energy = 0.0;
        for (int s = 0; s < 4000; ++s)
        {
            const float x = 0.5f * noise.next(); // mono: the dry half must match too
            const auto o = rig.step (x, x);
            ASSERT_FLOAT_EQ (o.left, o.right) << s;
            energy += (double) o.left * o.left;
        }
        EXPECT_GT (energy, 1.0);
    }
}

// Chorus and Phase modes read two taps half a cycle apart, d = base ± sweep
// x sin; the matrix sends left (A - B) s + (C + A) / 2 and right
// (B - A) s + (B + C) / 2 with C their mean and s = Spread / 2. Read through
// a ramp, the sides' delays are base ± (sweep (2 s + 1/2)) x sin, opposite.
// (A tap d samples behind the advanced write position holds the input of
// d - 1 samples ago.)
TEST (ModulationEffects, EnsembleMatrixSpreadsTheTwoTapsApart)
{
    constexpr double sr = 8000.0;
    struct Case
    {
        float mode, spread;
        double baseMs, swingMs;
    };
    const Case cases[] = { { 0, 0, 7.0, 1.6 }, { 0, 100, 7.0, 4.8 }, { 1, 0, 2.2, 0.9 }, { 1, 50, 2.2, 1.8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.mode) + " at spread " + juce::String (c.spread));
        std::vector<double> sides[2];
        for (int side = 0; side < 2; ++side)
        {
            ModuleRig rig ("fx.ensemble", sr);
            rig.set ("mode", c.mode).set ("speed", 10.0f).set ("depth", 100.0f).set ("spread", c.spread);
            rig.set ("mix", 100.0f);
            sides[side] = DelayTracker::run (rig, (int) (1.3 * sr), side == 1,
                                             [] (float out, float in) { return out - 0.5f * in; });
        }
        // Past the first tenth of a second, 2.5 Hz: over three cycles.
        const size_t from = (size_t) (0.1 * sr / DelayTracker::decimation);
        for (int side = 0; side < 2; ++side)
        {
            const auto first = sides[side].begin() + (long) from;
            const auto [lo, hi] = std::minmax_element (first, sides[side].end());
            EXPECT_NEAR ((*hi - *lo) / 2.0, c.swingMs * 0.001 * sr, 0.03 * c.swingMs * 0.001 * sr) << side;
            EXPECT_NEAR ((*hi + *lo) / 2.0, c.baseMs * 0.001 * sr - 1.0, 0.3) << side;
        }
        for (size_t i = from; i < sides[0].size(); ++i)
            ASSERT_NEAR (sides[0][i] + sides[1][i], 2.0 * (c.baseMs * 0.001 * sr - 1.0), 0.3) << i;
    }
}

// Ensemble mode: three taps a third of a cycle apart, each swept by the slow
// LFO (weight 0.75) and the shimmer at 9.3 times its rate (weight 0.25, a
// quarter cycle ahead); left is A and C with A - B spread, right B and C with
// B - A, A the first tap, C the second, B the third.
TEST (ModulationEffects, EnsembleModeMixesItsThreeTapsIntoTheTwoSides)
{
    constexpr double sr = 8000.0, base = 7.0, sweep = 3.2;
    const double r = 0.08 * std::pow (31.25, 0.35);
    for (const float spread : { 0.0f, 100.0f })
    {
        SCOPED_TRACE (spread);
        const double s = spread / 100.0 * 0.5;
        for (int side = 0; side < 2; ++side)
        {
            ModuleRig rig ("fx.ensemble", sr);
            rig.set ("mode", 2.0f).set ("speed", 3.5f).set ("depth", 100.0f).set ("spread", spread).set ("mix", 100.0f);
            const auto track = DelayTracker::run (rig, (int) (4.0 * sr), side == 1,
                                                  [] (float out, float in) { return out - 0.5f * in; });
            for (size_t j = 0; j < track.size(); ++j)
            {
                const int n = (int) j * DelayTracker::decimation;
                if (n % DelayTracker::period < DelayTracker::margin)
                    continue; // bridged over the ramp's reset
                double d[3];
                for (int k = 0; k < 3; ++k)
                {
                    const double slow = (n + 1) * r / sr + k / 3.0, fast = 0.25 + (n + 1) * 9.3 * r / sr + k / 3.0;
                    const double m = 0.75 * std::sin (twoPi * slow) + 0.25 * std::sin (twoPi * fast);
                    d[k] = (m * sweep + base) * 0.001 * sr;
                }
                const double expected = side == 0 ? (d[0] - d[2]) * s + (d[1] + d[0]) / 2.0
                                                  : (d[2] - d[0]) * s + (d[2] + d[1]) / 2.0;
                // The tap d samples behind the advanced write position holds
                // the input of d - 1 samples ago.
                ASSERT_NEAR (track[j], expected - 1.0, 0.3) << side << " at " << n;
            }
        }
    }
}

TEST (ModulationEffects, EnsembleAtFullMixKeepsHalfTheDry)
{
    // Phase mode at Depth 0 reads one 2.2 ms tap on both sides.
    ModuleRig rig ("fx.ensemble", 48000.0);
    rig.set ("mode", 1.0f).set ("depth", 0.0f).set ("spread", 100.0f);
    const auto y = impulseResponse (rig, 400);
    EXPECT_NEAR (y.left[0], 0.5f, 1e-6f);
    const int peak = peakIndex (y.left, 1);
    EXPECT_NEAR (peak, 0.0022 * 48000.0, 2.0);
    for (size_t i = 0; i < y.left.size(); ++i)
        ASSERT_FLOAT_EQ (y.left[i], y.right[i]);
}

TEST (RingMod, TwoSinesGiveTheirSumAndDifference)
{
    constexpr double sr = 48000.0;
    struct Case
    {
        float depth;
        bool patched;
        double sum, difference, carrier; // expected component amplitudes
    };
    // A = 0.8 sin 1000 Hz, B = 0.5 sin 300 Hz.
    const Case cases[] = { { 100, true, 0.2, 0.2, 0.0 }, { 50, true, 0.1, 0.1, 0.4 }, { 100, false, 0.0, 0.0, 0.8 },
                           { 0, true, 0.0, 0.0, 0.8 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.depth) + (c.patched ? " patched" : " open"));
        ModuleRig rig ("util.ringmod", sr);
        rig.set ("depth", c.depth).connect (1, c.patched);
        std::vector<float> y;
        for (int s = 0; s < 4800; ++s)
        {
            rig.in[0].left = rig.in[0].right = 0.8f * (float) std::sin (twoPi * 1000.0 * s / sr);
            rig.in[1].left = rig.in[1].right = 0.5f * (float) std::sin (twoPi * 300.0 * s / sr);
            y.push_back (rig.step()[0].left);
        }
        auto amplitude = [&] (double f) { return 2.0 * componentAt (y, f, sr, 0, 4800) / 4800.0; };
        EXPECT_NEAR (amplitude (1300.0), c.sum, 1e-3);
        EXPECT_NEAR (amplitude (700.0), c.difference, 1e-3);
        EXPECT_NEAR (amplitude (1000.0), c.carrier, 1e-3);
        EXPECT_NEAR (amplitude (300.0), 0.0, 1e-3);
    }
}

// The browser shows the catalogue's own words (Wavelorn's copy of the type
// carries the same).
TEST (RingMod, TheBrowserTextIsTheCatalogueText)
{
    const auto* entry = findModuleType (getModuleRegistry(), "util.ringmod");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (
        entry->info.description,
        juce::String ("Multiplies In A by In B, with Depth blending from clean A to full ring modulation (classic "
                      "AM in between). In B reads as silence when unpatched. Flexible: two per-voice oscillators "
                      "ring-modulate per note."));
}

TEST (RingMod, RunsPerVoiceAsWellAsGlobally)
{
    ModuleRig rig ("util.ringmod", 48000.0, 5);
    EXPECT_EQ (rig->getVoiceMode(), 2);
    rig.connect (1);
    rig.in[0] = { 0.5f, -0.5f };
    rig.in[1] = { 0.5f, 0.25f };
    const auto o = rig.step()[0];
    EXPECT_FLOAT_EQ (o.left, 0.25f);
    EXPECT_FLOAT_EQ (o.right, -0.125f);
}

// FM as an effect, mode by mode. Phase Mod reads the carrier 1024 samples
// back, moved by modulator x Mod Gain x Depth (x Env In when patched); Ring
// Mod is 2 x Mod Gain x modulator x carrier, ignoring Depth and Env In;
// Feedback ignores Mod In, reads its own delayed output and clips at 0.75.
TEST (AnyFM, EachModeShapesTheCarrierAsItSays)
{
    constexpr double sr = 48000.0;
    const auto carrier = [] (int s) { return (float) (s % 3000) / 3000.0f - 0.5f; };

    struct Tap
    {
        const char* what;
        float modulator, depth, modGain, env; // env < 0: Env In unpatched
        int delay;                            // samples the carrier comes out late
    };
    const Tap taps[] = { { "silent modulator", 0.0f, 50.0f, 1.0f, -1.0f, 1024 },
                         { "positive swing", 0.5f, 100.0f, 1.0f, -1.0f, 974 },
                         { "through zero", -0.5f, 100.0f, 1.0f, -1.0f, 1074 },
                         { "mod gain", 0.5f, 100.0f, 4.0f, -1.0f, 824 },
                         { "half envelope", 0.5f, 100.0f, 1.0f, 0.5f, 999 },
                         { "closed envelope", 0.5f, 1000.0f, 12.0f, 0.0f, 1024 } };
    for (const auto& t : taps)
    {
        SCOPED_TRACE (t.what);
        ModuleRig rig ("fx.anyfm", sr);
        rig.set ("mode", 0.0f).set ("depth", t.depth).set ("modGain", t.modGain).set ("dryWet", 100.0f);
        rig.connect (0).connect (1).connect (2, t.env >= 0.0f);
        rig->reset();
        for (int s = 0; s < 6000; ++s)
        {
            rig.in[0] = { carrier (s), carrier (s + 1500) };
            rig.in[1] = { t.modulator, t.modulator };
            rig.in[2] = { t.env, t.env };
            const auto o = rig.step()[0];
            if (s >= 2000)
            {
                ASSERT_NEAR (o.left, carrier (s - t.delay), 1e-5f) << s;
                ASSERT_NEAR (o.right, carrier (s + 1500 - t.delay), 1e-5f) << s;
            }
        }
    }

    {
        SCOPED_TRACE ("dry/wet halfway mixes at equal power");
        ModuleRig rig ("fx.anyfm", sr);
        rig.set ("mode", 0.0f).set ("dryWet", 50.0f).connect (0).connect (1);
        rig->reset();
        const float half = std::sqrt (0.5f);
        for (int s = 0; s < 3000; ++s)
        {
            rig.in[0] = { carrier (s), carrier (s) };
            const auto o = rig.step()[0];
            if (s >= 1024)
                ASSERT_NEAR (o.left, half * (carrier (s) + carrier (s - 1024)), 1e-5f) << s;
        }
    }

    {
        SCOPED_TRACE ("ring mod: sum and difference, Depth and Env In ignored");
        ModuleRig rig ("fx.anyfm", sr);
        rig.set ("mode", 1.0f).set ("depth", 0.0f).set ("modGain", 1.5f).set ("dryWet", 100.0f);
        rig.connect (0).connect (1).connect (2);
        rig->reset();
        std::vector<float> y;
        for (int s = 0; s < 4800; ++s)
        {
            const float c = 0.5f * (float) std::sin (twoPi * 1000.0 * s / sr);
            const float m = 0.4f * (float) std::sin (twoPi * 300.0 * s / sr);
            rig.in[0] = { c, c };
            rig.in[1] = { m, m };
            rig.in[2] = { 0.0f, 0.0f };
            y.push_back (rig.step()[0].left);
        }
        auto amplitude = [&] (double f) { return 2.0 * componentAt (y, f, sr, 0, 4800) / 4800.0; };
        // 2 x 1.5 x 0.4 x 0.5 = 0.6, split evenly between 1300 and 700 Hz.
        EXPECT_NEAR (amplitude (1300.0), 0.3, 1e-3);
        EXPECT_NEAR (amplitude (700.0), 0.3, 1e-3);
        EXPECT_NEAR (amplitude (1000.0), 0.0, 1e-3);
        EXPECT_NEAR (amplitude (300.0), 0.0, 1e-3);
    }

    {
        SCOPED_TRACE ("feedback: its own output moves the tap, Mod In does nothing, the output clips at 0.75");
        std::vector<float> runs[2];
        for (int run = 0; run < 2; ++run)
        {
            ModuleRig rig ("fx.anyfm", sr);
            rig.set ("mode", 2.0f).set ("depth", 200.0f).set ("modGain", 1.0f).set ("dryWet", 100.0f);
            rig.connect (0).connect (1);
            rig->reset();
            filtertest::TestNoise noise;
            for (int s = 0; s < 6000; ++s)
            {
                const float c = 1.2f * (float) std::sin (twoPi * 220.0 * s / sr);
                rig.in[0] = { c, c };
                const float m = run == 0 ? 0.0f : noise.next();
                rig.in[1] = { m, m };
                runs[run].push_back (rig.step()[0].left);
            }
        }
        float peak = 0.0f, moved = 0.0f;
        for (int s = 0; s < 6000; ++s)
        {
            ASSERT_EQ (runs[0][(size_t) s], runs[1][(size_t) s]) << s;
            peak = std::max (peak, std::abs (runs[0][(size_t) s]));
            if (s >= 1100)
                moved = std::max (moved, std::abs (runs[0][(size_t) s]
                                                   - juce::jlimit (-0.75f, 0.75f, 1.2f * (float) std::sin (twoPi * 220.0 * (s - 1024) / sr))));
        }
        EXPECT_FLOAT_EQ (peak, 0.75f);
        EXPECT_GT (moved, 0.05f) << "the fed-back output swings the tap away from the plain delay";
    }
}

namespace
{
// A tone of frequency f fed as both carrier and modulator: its level at the
// output after 0.15 s of settling, over the next 0.1 s.
double vocodedToneLevel (ModuleRig& rig, double f, double sr)
{
    const int settle = (int) (0.15 * sr), length = (int) (0.1 * sr);
    std::vector<float> y;
    for (int s = 0; s < settle + length; ++s)
    {
        const float x = 0.2f * (float) std::sin (twoPi * f * (double) s / sr);
        rig.in[1] = { x, x };
        rig.in[0] = { x, x };
        const float o = rig.step()[0].left;
        if (s >= settle)
            y.push_back (o);
    }
    return componentAt (y, f, sr, 0, length);
}
} // namespace

TEST (Vocoder, BandsSitFromNinetyTo7500Hz)
{
    constexpr double sr = 48000.0;
    for (int choice = 0; choice < 3; ++choice)
    {
        const int n = 8 << choice;
        SCOPED_TRACE (n);
        const double r = std::pow (250.0 / 3.0, 1.0 / (n - 1));
        auto levelAt = [&] (double f) {
            ModuleRig rig ("fx.voxmire", sr);
            rig.set ("bands", (float) choice).set ("bright", 0.0f).set ("level", 0.25f);
            return vocodedToneLevel (rig, f, sr);
        };
        // At a centre one band carries the tone; halfway between two the
        // neighbours' carrier phases cancel.
        for (int i = 0; i < n; i += std::max (1, n / 8))
        {
            const double centre = 90.0 * std::pow (r, i);
            const double between = centre * std::sqrt (r);
            const double here = levelAt (centre);
            if (i + 1 < n)
                EXPECT_GT (here, 2.0 * levelAt (between)) << centre;
        }
        const double top = levelAt (7500.0);
        EXPECT_GT (top, 2.0 * levelAt (7500.0 * r));
        EXPECT_GT (top, 2.0 * levelAt (7500.0 / std::sqrt (r)));
    }
}

// A change of Bands while the bank runs rebuilds it at the next block: a tone
// on an 8-band centre that falls between two of the 32 bands comes through
// before the switch and not after it.
TEST (Vocoder, ChangingBandsWhilePlayingRebuildsTheBank)
{
    constexpr double sr = 48000.0;
    const double r32 = std::pow (250.0 / 3.0, 1.0 / 31.0);
    const double f = 90.0 * std::pow (r32, 13.5); // 8-band index 3.05
    ModuleRig rig ("fx.voxmire", sr);
    rig.set ("bands", 0.0f).set ("bright", 0.0f).set ("level", 0.25f);
    auto levelFor = [&] { return vocodedToneLevel (rig, f, sr); };
    const double eight = levelFor();
    rig.set ("bands", 2.0f);
    const double thirtyTwo = levelFor();
    EXPECT_GT (eight, 2.0 * thirtyTwo);
}

TEST (PitchShifter, ShiftsA440HzToneByTheSemitonesAsked)
{
    constexpr double sr = 48000.0;
    struct Case
    {
        float pitch;
        float algorithm;
        double expected;
    };
    const Case cases[] = { { 12, 1, 880.0 }, { 12, 0, 880.0 }, { -12, 1, 220.0 }, { 7, 1, 440.0 * std::pow (2.0, 7.0 / 12.0) } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitch) + (c.algorithm > 0.5f ? " correlated" : " grains"));
        ModuleRig rig ("fx.pitchshift", sr);
        rig.set ("pitch", c.pitch).set ("algorithm", c.algorithm).set ("mix", 100.0f);
        rig->reset();
        std::vector<float> y;
        const int total = (int) (1.0 * sr);
        for (int s = 0; s < total; ++s)
            y.push_back (rig.step (0.5f * (float) std::sin (twoPi * 440.0 * s / sr)).left);
        // Grains splice at random phases, so the level is read in short
        // windows rather than over one long coherent stretch.
        const int window = 1200;
        double shifted = 0.0, original = 0.0;
        for (int start = (int) (0.5 * sr); start + window <= total; start += window)
        {
            shifted += 2.0 * componentAt (y, c.expected, sr, start, window) / window;
            original += 2.0 * componentAt (y, 440.0, sr, start, window) / window;
        }
        const int windows = (total - (int) (0.5 * sr)) / window;
        EXPECT_GT (shifted / windows, 0.15);
        EXPECT_GT (shifted, 10.0 * original);
    }
}

TEST (PitchShifter, UnshiftedMatchesTheDelayedDry)
{
    // Pitch 0: the wet path is the input delayed, and Match lines the dry up
    // with it, so half and half keeps the tone's level.
    ModuleRig rig ("fx.pitchshift", 48000.0);
    rig.set ("mix", 50.0f);
    rig->reset();
    std::vector<float> y;
    for (int s = 0; s < 48000; ++s)
        y.push_back (rig.step (0.5f * (float) std::sin (twoPi * 440.0 * s / 48000.0)).left);
    EXPECT_NEAR (2.0 * componentAt (y, 440.0, 48000.0, 24000, 19200) / 19200, 0.5, 0.05);
}

// An upward shift first low-passes what goes onto the delay line at 0.47 of
// the rate over the ratio (eight poles), so a high tone shifted past the
// Nyquist frequency does not fold back; a tone that fits still passes.
TEST (PitchShifter, AnUpwardShiftFiltersWhatWouldFoldOver)
{
    constexpr double sr = 48000.0;
    struct Case
    {
        float pitch;
        double toneHz;
        double lowest, highest; // output level (rms) over the second half second
    };
    const Case cases[] = {
        { 24, 10000.0, 0.0, 0.02 },  // 40 kHz would fold to 8 kHz; the filter sits at 5640 Hz
        { 12, 8000.0, 0.2, 1.0 },    // 16 kHz fits; the filter sits at 11280 Hz
        { -24, 10000.0, 0.2, 1.0 },  // downward: unfiltered
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.pitch) + " st, " + juce::String (c.toneHz) + " Hz");
        ModuleRig rig ("fx.pitchshift", sr);
        rig.set ("pitch", c.pitch).set ("mix", 100.0f);
        rig->reset();
        std::vector<float> y;
        for (int s = 0; s < (int) sr; ++s)
            y.push_back (rig.step (0.5f * (float) std::sin (twoPi * c.toneHz * s / sr)).left);
        double power = 0.0;
        for (size_t i = y.size() / 2; i < y.size(); ++i)
            power += (double) y[i] * y[i];
        const double level = std::sqrt (power / (double) (y.size() - y.size() / 2));
        EXPECT_GE (level, c.lowest);
        EXPECT_LE (level, c.highest);
    }
}

TEST (Circulator, StaysBelowFullScaleAndPassesAtDepthZero)
{
    ModuleRig rig ("fx.circulator");
    rig.set ("feedback", 90.0f).set ("focus", 100.0f);
    filtertest::TestNoise noise;
    for (int s = 0; s < 20000; ++s)
    {
        const auto o = rig.step (20.0f * noise.next(), 20.0f * noise.next());
        ASSERT_LT (std::abs (o.left), 1.0f);
        ASSERT_LT (std::abs (o.right), 1.0f);
    }
    ModuleRig pass ("fx.circulator");
    pass.set ("depth", 0.0f);
    for (int s = 0; s < 2000; ++s)
    {
        const float x = 0.9f * noise.next();
        ASSERT_FLOAT_EQ (pass.step (x, x).left, x);
    }
}

TEST (Circulator, KeyModeFollowsTheLastHeldNote)
{
    // One stage mixed half and half with the dry signal notches the centre
    // (the stage turns it by 180 degrees).
    ModuleRig rig ("fx.circulator", 48000.0);
    rig.set ("mode", 2.0f).set ("focus", 100.0f).set ("depth", 1.0f).set ("mix", 50.0f);
    auto expectCentre = [&rig] (double hz) {
        const double at = rig.measureGainDb (hz, 0.1, 0.2);
        EXPECT_LT (at, -20.0) << hz;
        EXPECT_GT (rig.measureGainDb (hz * 1.06, 0.1, 0.2), at + 10.0) << hz;
        EXPECT_GT (rig.measureGainDb (hz / 1.06, 0.1, 0.2), at + 10.0) << hz;
    };
    struct Step
    {
        juce::MidiMessage message;
        double expectedHz;
    };
    const Step steps[] = { { juce::MidiMessage::noteOn (1, 48, 1.0f), 130.81 },
                           { juce::MidiMessage::noteOn (1, 52, 1.0f), 164.81 },
                           { juce::MidiMessage::noteOff (1, 52), 130.81 },
                           { juce::MidiMessage::noteOff (1, 48), 130.81 } };
    expectCentre (261.63); // no note yet: C4
    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.message.getDescription());
        rig->handleMidi (s.message);
        expectCentre (s.expectedHz);
    }
}

TEST (Retuner, BandTableAndDefaultRange)
{
    ModuleRig rig ("fx.spectrallock", 48000.0);
    auto& m = dynamic_cast<SpectralLockModule&> (*rig);
    EXPECT_EQ (m.getBandCount(), 228);
    EXPECT_NEAR (m.getBand (0).centreHz, 60.0f, 1e-4f);
    EXPECT_NEAR (m.getBand (227).centreHz, 4745.8f, 0.2f);
    rig.step (0.0f);
    EXPECT_EQ (m.getFirstActive(), 5);
    EXPECT_EQ (m.getLastActive(), 187);
    EXPECT_EQ (rig->getLatencySamples(), 0);
}

// The control update's clamps and weights: the active range of a narrow or
// empty band span, the target frequency held to 10 Hz .. 0.45 of the rate,
// and the tilt weight of the lowest and highest bands.
TEST (Retuner, RangeTargetAndTiltLimits)
{
    struct Case
    {
        const char* what;
        double rate;
        std::vector<std::pair<const char*, float>> knobs;
        int first, last;
    };
    const Case ranges[] = {
        { "both ends at 60 Hz", 48000.0, { { "rangeLo", 60.0f }, { "rangeHi", 60.0f } }, 0, 14 },
        { "no centre inside", 48000.0, { { "rangeLo", 4000.0f }, { "rangeHi", 4020.0f } }, 219, 219 },
    };
    for (const auto& c : ranges)
    {
        SCOPED_TRACE (c.what);
        ModuleRig rig ("fx.spectrallock", c.rate);
        for (const auto& [id, v] : c.knobs)
            rig.set (id, v);
        rig.step (0.0f);
        auto& m = dynamic_cast<SpectralLockModule&> (*rig);
        EXPECT_EQ (m.getFirstActive(), c.first);
        EXPECT_EQ (m.getLastActive(), c.last);
    }

    // Identity matrix: band 0 hears note 35, the top band note 110; bend and
    // pitch move them four octaves down or up.
    const struct
    {
        double rate;
        float shift;
        int band;
        float hz;
    } targets[] = { { 48000.0, -24.0f, 0, 10.0f }, { 22050.0, 24.0f, 227, 0.45f * 22050.0f } };
    for (const auto& t : targets)
    {
        SCOPED_TRACE (t.band);
        ModuleRig rig ("fx.spectrallock", t.rate);
        rig.set ("rangeLo", 60.0f).set ("rangeHi", 4800.0f).set ("pitch", t.shift).set ("bendRange", 24.0f);
        rig.set ("bend", t.shift > 0.0f ? 100.0f : -100.0f);
        for (int c = 0; c < 12; ++c)
            rig.set ("matrix" + juce::String (c), (float) c);
        rig.step (0.0f);
        auto& m = dynamic_cast<SpectralLockModule&> (*rig);
        EXPECT_NEAR (m.getBand (t.band).targetHz, t.hz, 0.01f);
    }

    const struct
    {
        float tilt, lowest, highest;
    } tilts[] = { { 0.0f, 1.0f, 1.0f }, { 100.0f, 0.1096f, 5.599f }, { -100.0f, 8.0f, 0.1786f } };
    for (const auto& t : tilts)
    {
        SCOPED_TRACE (t.tilt);
        ModuleRig rig ("fx.spectrallock", 48000.0);
        rig.set ("tilt", t.tilt);
        rig.step (0.0f);
        auto& m = dynamic_cast<SpectralLockModule&> (*rig);
        EXPECT_NEAR (m.getBandWeight (0), t.lowest, 0.002f);
        EXPECT_NEAR (m.getBandWeight (227), t.highest, 0.002f);
    }
}

// A tone for 0.3 s, then silence. Live, the bands fall silent with it;
// frozen, they keep singing at their last level; frozen with Isolate at
// 100 %, the tone is ducked away once the mid range's slow envelope (120 ms)
// has fallen below 0.0006, about 0.8 s into the silence.
TEST (Retuner, FreezeHoldsTheBandsAndIsolateDucksASilentRange)
{
    constexpr double sr = 48000.0;
    const struct
    {
        float freeze, isolate;
        bool sings;
    } cases[] = { { 0.0f, 0.0f, false }, { 1.0f, 0.0f, true }, { 1.0f, 100.0f, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.freeze) + " / " + juce::String (c.isolate));
        ModuleRig rig ("fx.spectrallock", sr);
        rig.set ("muteLow", 1.0f).set ("muteHigh", 1.0f);
        rig->reset();
        float late = 0.0f;
        for (int s = 0; s < (int) (1.6 * sr); ++s)
        {
            if (s == (int) (0.3 * sr))
            {
                rig.set ("freeze", c.freeze);
                rig.set ("isolate", c.isolate);
            }
            const float x = s < (int) (0.3 * sr) ? 0.3f * (float) std::sin (twoPi * 440.0 * s / sr) : 0.0f;
            const auto o = rig.step (x);
            if (s > (int) (1.3 * sr))
                late = std::max (late, std::abs (o.left));
        }
        if (c.sings)
            EXPECT_GT (late, 0.05f);
        else
            EXPECT_LT (late, 1e-3f);
    }
}

// Low CPU runs the bank on alternate samples where the rate allows it
// (above 28.8 kHz); at 22.05 kHz the switch changes nothing.
TEST (Retuner, LowCpuOnlyWhereTheRateAllowsIt)
{
    for (const double sr : { 22050.0, 48000.0 })
    {
        SCOPED_TRACE (sr);
        ModuleRig full ("fx.spectrallock", sr), half ("fx.spectrallock", sr);
        half.set ("lowcpu", 1.0f);
        full->reset();
        half->reset();
        filtertest::TestNoise noise;
        int differ = 0;
        for (int s = 0; s < 4000; ++s)
        {
            const float x = 0.3f * noise.next();
            if (full.step (x).left != half.step (x).left)
                ++differ;
        }
        if (sr < 28800.0)
            EXPECT_EQ (differ, 0);
        else
            EXPECT_GT (differ, 3000);
    }
}

TEST (Retuner, MixZeroIsTheInputAndAmountZeroTheRecombinedBands)
{
    filtertest::TestNoise noise;
    ModuleRig dry ("fx.spectrallock");
    dry.set ("mix", 0.0f);
    dry->reset();
    for (int s = 0; s < 2000; ++s)
    {
        const float x = 0.5f * noise.next();
        ASSERT_FLOAT_EQ (dry.step (x, -x).left, x);
    }

    // Amount 0 leaves the crossovers' sum: an allpass of the input, so the
    // level of a tone stays.
    ModuleRig rig ("fx.spectrallock");
    rig.set ("amount", 0.0f);
    rig->reset();
    EXPECT_NEAR (rig.measureGainDb (440.0, 0.1, 0.2), 0.0, 0.1);
}

TEST (Retuner, BandsAboveTheRateNeverRun)
{
    // At 8 kHz the upper bands lie above half the rate; a range reaching
    // them still gives a finite, bounded sound.
    ModuleRig rig ("fx.spectrallock", 8000.0);
    rig.set ("rangeLo", 1000.0f).set ("rangeHi", 4800.0f);
    rig->reset();
    filtertest::TestNoise noise;
    for (int s = 0; s < 16000; ++s)
    {
        const auto o = rig.step (0.5f * noise.next());
        ASSERT_TRUE (std::isfinite (o.left) && std::abs (o.left) < 4.0f) << s;
    }
    auto& m = dynamic_cast<SpectralLockModule&> (*rig);
    EXPECT_LT (m.getBand (m.getLastActive()).centreHz, 3600.0f);
}

TEST (Retuner, MidiModePullsBandsToTheNearestHeldNote)
{
    ModuleRig rig ("fx.spectrallock", 48000.0);
    auto& m = dynamic_cast<SpectralLockModule&> (*rig);
    EXPECT_TRUE (m.takesNotesWhenGlobal());
    rig.set ("midi", 1.0f).set ("rangeLo", 60.0f).set ("rangeHi", 4800.0f);
    rig.step (0.0f);
    EXPECT_FALSE (m.isFollowingMidi()); // nothing held: matrix mode

    auto bandHearing = [&m] (int note) {
        for (int n = 0; n < m.getBandCount(); ++n)
            if ((int) std::lround (m.getBand (n).heardNote) == note)
                return n;
        return -1;
    };
    m.noteOn (3, 60, false);
    m.noteOn (4, 64, false);
    rig.step (0.0f);
    EXPECT_TRUE (m.isFollowingMidi());
    EXPECT_NEAR (m.getBand (bandHearing (62)).targetHz, 261.63f, 0.05f); // a tie goes to the lower note
    EXPECT_TRUE (m.getBand (bandHearing (71)).excluded);
    m.noteOn (5, 65, false);
    rig.step (0.0f);
    EXPECT_FALSE (m.getBand (bandHearing (71)).excluded);
    m.noteOff (24); // outside the voices: nothing
    m.noteOff (5);
    rig.step (0.0f);
    EXPECT_TRUE (m.getBand (bandHearing (71)).excluded);
}

TEST (Retuner, MatrixMovesATone)
{
    // With the Octaves matrix and root C, an E (329.6 Hz) sings at C.
    constexpr double sr = 48000.0;
    ModuleRig rig ("fx.spectrallock", sr);
    rig.set ("muteLow", 1.0f).set ("muteHigh", 1.0f);
    for (int c = 0; c < 12; ++c)
        rig.set ("matrix" + juce::String (c), 0.0f);
    rig->reset();
    std::vector<float> y;
    for (int s = 0; s < (int) (0.6 * sr); ++s)
        y.push_back (rig.step (0.3f * (float) std::sin (twoPi * 329.63 * s / sr)).left);
    const int start = (int) (0.3 * sr), length = (int) (0.25 * sr);
    EXPECT_GT (componentAt (y, 261.63, sr, start, length), 5.0 * componentAt (y, 329.63, sr, start, length));
}

TEST (ModulationEffects, NonFiniteInputGivesFiniteBoundedOutput)
{
    const char* types[] = { "fx.flanger", "fx.chorus",   "fx.liquidchor", "fx.ensemble", "fx.circulator",  "fx.rotary",
                            "fx.anyfm",   "util.ringmod", "fx.voxmire",   "fx.wah",      "fx.pitchshift", "fx.spectrallock" };
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity() };
    for (const char* type : types)
    {
        SCOPED_TRACE (type);
        ModuleRig rig (type);
        for (int i = 0; i < rig->getNumInputFrames(); ++i)
            rig.connect (i);
        rig->reset();
        filtertest::TestNoise noise;
        float lastPeak = 0.0f;
        for (int s = 0; s < 24000; ++s)
        {
            const bool broken = s >= 4000 && s < 4200;
            for (auto& frame : rig.in)
            {
                const float x = broken ? bad[s % 3] : 0.3f * noise.next();
                frame = { x, broken && s % 2 ? 0.1f : x };
            }
            const auto& out = rig.step();
            for (const auto& o : out)
            {
                ASSERT_TRUE (std::isfinite (o.left) && std::isfinite (o.right)) << s;
                ASSERT_LT (std::max (std::abs (o.left), std::abs (o.right)), 8.0f) << s;
            }
            if (s > 20000)
                lastPeak = std::max (lastPeak, std::abs (out[0].left));
        }
        EXPECT_GT (lastPeak, 1e-4f); // still sounding afterwards
    }
}

// Feedback: with Depth 0 (flanger) or Time 1 = Time 2 (BrimChorus) the delay
// is fixed, and an impulse comes back as echoes falling by g = feedback ×
// 0.95 each; the BrimChorus writes its last wet sample back one sample later,
// so its echoes lie d + 1 apart. Feedback never lets a line pass ±4.
TEST (ModulatedDelays, FeedbackEchoesAndTheLineClamp)
{
    struct Case
    {
        const char* type;
        std::vector<std::pair<const char*, float>> settings;
        float g;
        int first, spacing;
    };
    const std::vector<Case> cases = {
        { "fx.flanger", { { "depth", 0.0f }, { "manual", 2.0f }, { "feedback", 60.0f } }, 0.57f, 96, 96 },
        { "fx.flanger", { { "depth", 0.0f }, { "manual", 2.0f }, { "feedback", -100.0f } }, -0.95f, 96, 96 },
        { "fx.liquidchor", { { "time1", 2.0f }, { "time2", 2.0f }, { "feedback", 50.0f } }, 0.475f, 96, 97 },
        { "fx.liquidchor", { { "time1", 2.0f }, { "time2", 2.0f }, { "feedback", 95.0f } }, 0.9025f, 96, 97 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.type) + " g " + juce::String (c.g));
        ModuleRig rig (c.type);
        rig.set ("dryWet", 100.0f);
        for (const auto& [id, value] : c.settings)
            rig.set (id, value);
        std::vector<float> y;
        for (int i = 0; i < 600; ++i)
            y.push_back (rig.step (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f).left);
        for (int i = 0; i < 600; ++i)
        {
            const int k = i >= c.first && (i - c.first) % c.spacing == 0 ? (i - c.first) / c.spacing : -1;
            const float expected = k >= 0 ? std::pow (c.g, (float) k) : 0.0f;
            ASSERT_NEAR (y[(size_t) i], expected, 1e-5f) << i;
        }

        // A loud input at the highest feedback, its sign turning every delay
        // length under negative feedback: the line stops at 4.
        ModuleRig loud (c.type);
        loud.set ("dryWet", 100.0f);
        for (const auto& [id, value] : c.settings)
            loud.set (id, value);
        loud.set ("feedback", c.g < 0.0f ? -100.0f : std::string (c.type) == "fx.flanger" ? 100.0f : 95.0f);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float x = c.g < 0.0f && (i / c.spacing) % 2 == 1 ? -3.0f : 3.0f;
            peak = std::max (peak, std::abs (loud.step (x, x).left));
        }
        EXPECT_LE (peak, 4.0f);
        EXPECT_GT (peak, 3.9f);
    }
}

// BrimChorus's LR Phase: read through a slow ramp (out = in delayed, so the
// delay is the difference over the slope), the right delay runs the given
// part of a cycle from the left: equal at 0 and 360 degrees, mirrored inside
// Time 1..Time 2 at 180, a quarter cycle on (u_L² + u_R² = 1) at 90.
TEST (ModulatedDelays, BrimChorusLrPhaseOffsetsTheRightSweep)
{
    constexpr double slope = 1.0e-4, t1 = 2.0, t2 = 12.0, sr = 48000.0;
    for (const float degrees : { 0.0f, 90.0f, 180.0f, 360.0f })
    {
        SCOPED_TRACE (degrees);
        ModuleRig rig ("fx.liquidchor");
        rig.set ("dryWet", 100.0f).set ("time1", (float) t1).set ("time2", (float) t2).set ("speed", 2.0f);
        rig.set ("lrPhase", degrees);
        double lowest = 1.0e9, highest = -1.0e9;
        for (int n = 0; n < 24000; ++n)
        {
            const float x = (float) (n * slope);
            const auto o = rig.step (x, x);
            if (n < 2000)
                continue;
            // u in -1..1 across Time 1..Time 2.
            const auto u = [&] (float out) {
                const double ms = (x - out) / slope / sr * 1000.0;
                return (2.0 * ms - t1 - t2) / (t2 - t1);
            };
            const double uL = u (o.left), uR = u (o.right);
            lowest = std::min (lowest, uL);
            highest = std::max (highest, uL);
            if (degrees == 0.0f || degrees == 360.0f)
                ASSERT_NEAR (uR, uL, 0.01) << n;
            else if (degrees == 180.0f)
                ASSERT_NEAR (uR, -uL, 0.01) << n;
            else
                ASSERT_NEAR (uL * uL + uR * uR, 1.0, 0.02) << n;
        }
        EXPECT_NEAR (lowest, -1.0, 0.01);
        EXPECT_NEAR (highest, 1.0, 0.01);
    }
}
