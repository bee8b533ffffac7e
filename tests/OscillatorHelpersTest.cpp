// The building blocks of the oscillator modules: voice helpers, tables and
// their hand-off between threads, saved state texts and the card displays.

#include "engine/Microtuning.h"
#include "engine/ModuleRegistry.h"
#include "modules/envutil/VectorPad.h"
#include "modules/osc/AcidVoice.h"
#include "modules/osc/AdditiveDisplay.h"
#include "modules/osc/ChordWavetableModule.h"
#include "modules/osc/EmbeddedWaveSnapshot.h"
#include "modules/osc/SingleCycleWave.h"
#include "modules/osc/OscVoiceHelpers.h"
#include "modules/osc/TranswaveModule.h"
#include "modules/osc/WarpOscModule.h"
#include "modules/osc/WarpTables.h"

#include "ConditionWait.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

using namespace brimvale;

namespace
{
constexpr double rate = 48000.0;

std::unique_ptr<SynthModule> make (const juce::String& id)
{
    auto m = createModule (getModuleRegistry(), id);
    if (m != nullptr)
        m->prepare (rate);
    return m;
}

template <typename T>
std::unique_ptr<T> makeAs (const juce::String& id)
{
    auto m = make (id);
    return std::unique_ptr<T> (dynamic_cast<T*> (m.release()));
}

std::vector<StereoFrame> renderVoice (SynthModule& m, int count, int voice = 0)
{
    std::vector<StereoFrame> in ((size_t) m.getNumInputFrames()), out ((size_t) m.getNumOutputFrames());
    std::vector<StereoFrame> result;
    for (int i = 0; i < count; ++i)
    {
        if (i % 64 == 0)
            m.beginBlock();
        m.processVoice (voice, in.data(), out.data());
        result.push_back (out[0]);
    }
    return result;
}

double rms (const std::vector<StereoFrame>& x, bool right, size_t from = 0)
{
    double s = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        s += right ? x[i].right * x[i].right : x[i].left * x[i].left;
    return std::sqrt (s / (double) std::max<size_t> (1, x.size() - from));
}

// Counts pixels of one colour (ignoring alpha differences of a few steps).
int countPixels (const juce::Image& image, juce::Colour colour)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            if (std::abs (p.getRed() - colour.getRed()) < 12 && std::abs (p.getGreen() - colour.getGreen()) < 12
                && std::abs (p.getBlue() - colour.getBlue()) < 12)
                ++n;
        }
    return n;
}

// The setting of the pending table of a table oscillator, -1 without one.
template <typename Module, typename Field>
std::function<int (const SynthModule&)> pendingBuiltFrom (Field field)
{
    return [field] (const SynthModule& m) {
        auto t = dynamic_cast<const Module&> (m).getPendingTable();
        return t != nullptr ? (int) ((*t).*field) : -1;
    };
}

juce::Image paintOf (juce::Component& c, int w, int h)
{
    c.setSize (w, h);
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}
} // namespace

//==============================================================================
TEST (OscVoiceHelpers, WavefoldReflectsThenClips)
{
    struct Case { float x; int folds; float expected; };
    const Case cases[] = { { 1.5f, 1, 0.5f },  { -2.5f, 1, 0.5f }, { 2.5f, 1, -0.5f }, { 7.5f, 1, -0.5f },
                           { 9.0f, 1, 1.0f },  { 9.5f, 1, 1.0f },  { 20.0f, 1, 1.0f }, { -20.0f, 1, -1.0f },
                           { 9.5f, 2, 0.5f },  { 0.3f, 4, 0.3f } };
    for (auto& c : cases)
        EXPECT_FLOAT_EQ (wavefold (c.x, c.folds), c.expected) << c.x << " folds " << c.folds;
    EXPECT_TRUE (std::isfinite (wavefold (std::numeric_limits<float>::quiet_NaN(), 2)));
}

TEST (OscVoiceHelpers, PolyBlepShapesMatchTheNaiveOnesAwayFromTheEdges)
{
    for (int i = 5; i < 95; ++i)
    {
        const double t = i / 100.0 + 0.003;
        EXPECT_NEAR (polyBlepSaw (t, 0.001), 2.0 * t - 1.0, 1e-6);
        EXPECT_FLOAT_EQ (polyBlepPulse (t, 0.001, 0.5), t < 0.5 ? 1.0f : -1.0f);
    }
    // At an edge the residual takes the jump halfway.
    EXPECT_NEAR (polyBlepSaw (0.0, 0.01), 0.0, 1e-6);
    EXPECT_NEAR (polyBlepPulse (0.5, 0.01, 0.5), 0.0, 1e-6);
    EXPECT_EQ (dxVelocity (0.0f), 1);
    EXPECT_EQ (dxVelocity (1.0f), 127);
}

TEST (OscVoiceHelpers, GlideRecordsTheLastPitchOnlyInMono)
{
    VoiceGlide glide;
    glide.target[0] = 72.0f;
    EXPECT_EQ (glide.next (0, 0.2f, true, true, rate), 72.0f); // below 0.5 ms: a jump
    EXPECT_TRUE (glide.dirty);
    EXPECT_EQ (glide.last, 72.0f);

    VoiceGlide poly;
    poly.target[0] = 40.0f;
    EXPECT_EQ (poly.next (0, 100.0f, false, true, rate), 40.0f);
    EXPECT_FALSE (poly.dirty);

    VoiceGlide slow;
    slow.target[0] = 72.0f;
    const float first = slow.next (0, 100.0f, true, true, rate);
    EXPECT_GT (first, 60.0f);
    EXPECT_LT (first, 60.1f);
    EXPECT_EQ (slow.next (0, 100.0f, true, false, rate), first); // muted voice holds
}

// The drift wanders towards a target it holds for 0.15 to 0.45 s, drawn
// evenly from -1 to 1, moving 3/sr of the way there each sample. The target
// is read back from two successive values, (next - now)·sr/3 + now.
TEST (OscVoiceHelpers, PitchDriftHoldsEachTargetForAThirdOfASecondOrSo)
{
    constexpr double sr = 500.0;
    PitchDrift drift;
    drift.state = 0x2545F491u;
    std::vector<float> values;
    for (int i = 0; i < (int) (120.0 * sr); ++i)
        values.push_back (drift.next (sr));

    std::vector<double> targets;
    std::vector<int> holds;
    int held = 0;
    for (size_t i = 0; i + 1 < values.size(); ++i)
    {
        ASSERT_LE (std::abs (values[i]), 1.0f);
        const double target = values[i] + ((double) values[i + 1] - values[i]) * sr / 3.0;
        if (targets.empty() || std::abs (target - targets.back()) > 1.0e-4)
        {
            if (! targets.empty())
                holds.push_back (held);
            targets.push_back (target);
            held = 0;
        }
        ++held;
    }
    // The first target is drawn on the first call, so it holds from sample 0;
    // the last one is cut off by the end of the run.
    ASSERT_GT (holds.size(), 200u);
    double meanHold = 0.0;
    for (int h : holds)
    {
        EXPECT_GE (h, (int) (0.15 * sr) - 1);
        EXPECT_LE (h, (int) (0.45 * sr) + 1);
        meanHold += h / sr / (double) holds.size();
    }
    EXPECT_NEAR (meanHold, 0.3, 0.02);

    double mean = 0.0, lowest = 1.0, highest = -1.0;
    int aboveHalf = 0;
    for (double t : targets)
    {
        EXPECT_GE (t, -1.0 - 1.0e-4);
        EXPECT_LT (t, 1.0 + 1.0e-4);
        mean += t / (double) targets.size();
        lowest = std::min (lowest, t);
        highest = std::max (highest, t);
        aboveHalf += t > 0.5 ? 1 : 0;
    }
    EXPECT_NEAR (mean, 0.0, 0.1);
    EXPECT_LT (lowest, -0.9);
    EXPECT_GT (highest, 0.9);
    EXPECT_NEAR (aboveHalf / (double) targets.size(), 0.25, 0.06);
}

TEST (OscVoiceHelpers, DualVcoVoiceFootagesShiftByOctaves)
{
    // 32' two octaves down, 4' one up, relative to 8'.
    auto cycles = [] (int footage) {
        DualVcoVoice v;
        v.reset (1);
        int wraps = 0;
        double last = v.phase1;
        for (int i = 0; i < 48000; ++i)
        {
            v.render (rate, 69.0, 0.0, 1, 0.0f, footage, 0, 0.0f, 1, 0.0f, 1.0f, 0.0f, 0.0f);
            if (v.phase1 < last)
                ++wraps;
            last = v.phase1;
        }
        return wraps;
    };
    EXPECT_NEAR (cycles (2), 440, 1);
    EXPECT_NEAR (cycles (0), 110, 1);
    EXPECT_NEAR (cycles (3), 880, 1);
}

//==============================================================================
TEST (WarpTables, ShapesAreBandLimitedAndScaled)
{
    const auto& shapes = getWarpShapeTables();
    const float* sine = shapes[0].level (0, 0);
    for (int n = 0; n <= 2048; ++n)
        EXPECT_NEAR (sine[n], std::sin (juce::MathConstants<double>::twoPi * n / 2048.0), 1e-4);

    // Odd harmonics only: the second half cycle mirrors the first.
    const float* square = shapes[3].level (0, 2);
    for (int n = 0; n < 1024; ++n)
        EXPECT_NEAR (square[n], -square[n + 1024], 1e-4);

    // Band level 10 holds the fundamental alone: a pure sinusoid.
    const float* sawTop = shapes[2].level (0, 10);
    double peak = 0.0, energy = 0.0;
    for (int n = 0; n < 2048; ++n)
    {
        peak = std::max (peak, (double) std::abs (sawTop[n]));
        energy += sawTop[n] * sawTop[n];
    }
    EXPECT_NEAR (energy / 2048.0, peak * peak / 2.0, peak * peak * 1e-3);

    float full = 0.0f;
    for (int n = 0; n < 2048; ++n)
        full = std::max (full, std::abs (shapes[2].level (0, 0)[n]));
    EXPECT_NEAR (full, 1.0f, 1e-5f);
}

TEST (WarpTables, RandomAmpRowsAndSilentSpectra)
{
    const auto& g = getRandomAmpTable();
    for (int a = 0; a < 9; ++a)
    {
        EXPECT_EQ (g[(size_t) a][0], 1.0f);
        const float c = juce::jmin (2.5f * a / 8.0f, 1.0f);
        EXPECT_GE (g[(size_t) a][1], (1.0f - c) + 0.35f * c - 1e-6f);
    }
    for (int k = 0; k <= 1024; ++k)
        EXPECT_EQ (g[0][(size_t) k], 1.0f);

    WarpTableSet silent;
    silent.build (WarpSpectrum (65));
    for (int n = 0; n <= 2048; ++n)
        EXPECT_EQ (silent.level (4, 3)[n], 0.0f);

    // 64 harmonics: band levels 0 to 4 are the same table.
    WarpTableSet custom;
    custom.build (defaultWarpSpectrum());
    for (int n = 0; n <= 2048; n += 7)
        EXPECT_FLOAT_EQ (custom.level (0, 4)[n], custom.level (0, 0)[n]);
}

TEST (WarpOscillator, StateTextRoundTripsAndRefusesDamagedNumbers)
{
    auto m = makeAs<WarpOscModule> ("osc.warp");
    const auto text = m->saveExtraState();
    ASSERT_TRUE (text.startsWith ("warp1;A:"));
    const auto a = text.fromFirstOccurrenceOf (";A:", false, false).upToFirstOccurrenceOf (";", false, false);
    const auto b = text.fromFirstOccurrenceOf (";B:", false, false);
    EXPECT_EQ (juce::StringArray::fromTokens (a, ",", {}).size(), 128);
    EXPECT_EQ (a, b);

    auto other = makeAs<WarpOscModule> ("osc.warp");
    other->restoreExtraState ("warp1;A:0,0.5,nan,inf,1e300,-1e300;B:");
    const auto& s = other->getCustomA();
    EXPECT_EQ (s[1], std::complex<float> (0.0f, 0.5f));
    EXPECT_EQ (s[2], std::complex<float> (0.0f, 0.0f));
    EXPECT_TRUE (std::isfinite (s[3].real()) && std::isfinite (s[3].imag()));
    EXPECT_LE (std::abs (s[3].real()), 1.0e6f);
    EXPECT_EQ (other->getCustomB()[1], s[1]); // empty B list: B = A

    // Damaged or foreign texts change nothing.
    const auto before = other->saveExtraState();
    for (auto* t : { "warp1;A:;B:", "CBO1 5", "", "warp1;B:1,2" })
    {
        other->restoreExtraState (t);
        EXPECT_EQ (other->saveExtraState(), before) << t;
    }

    // A huge list is read only as far as the 64 harmonics go.
    std::string huge ("warp1;A:");
    for (int i = 0; i < 200000; ++i)
        huge += "0.25,";
    other->restoreExtraState (juce::String (huge));
    EXPECT_EQ (other->getCustomA().size(), 65u);
    EXPECT_EQ (other->getCustomA()[64], std::complex<float> (0.25f, 0.25f));
}

// Each warp mode bends the phase of a sine by its own formula: one copy of
// the Sine shape, read sample by sample against sin (2 pi warp (x)) at three
// warp amounts.
TEST (WarpOscillator, EveryWarpModeBendsThePhaseByItsFormula)
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
    const auto sine = [&] (double y) { return std::sin (twoPi * y); };
    const auto frac = [] (double y) { return y - std::floor (y); };
    using Formula = std::function<double (double x, double u)>;
    const std::pair<const char*, Formula> modes[] = {
        { "Warp Off", [&] (double x, double) { return sine (x); } },
        { "Sync", [&] (double x, double u) { return sine (frac (x * (1 + 7 * u))); } },
        { "Bend", [&] (double x, double u) { return sine (x + u * (std::pow (x, 4.0) - x)); } },
        { "Squeeze",
          [&] (double x, double u) {
              const double d = 0.5 - 0.45 * u;
              return sine (x < d ? 0.5 * x / d : 0.5 + 0.5 * (x - d) / (1 - d));
          } },
        { "Pulse",
          [&] (double x, double u) {
              const double w = 1 - 0.9 * u;
              return x < w ? sine (x / w) : 0.0;
          } },
        { "Formant",
          [&] (double x, double u) {
              const double n = std::min (4 * u, 1.0);
              return sine (frac (x * (1 + 7 * u))) * (1 - n + n * (0.5 - 0.5 * std::cos (twoPi * x)));
          } },
        { "Quantize",
          [&] (double x, double u) {
              const double n = std::round (std::exp2 (10 - 9 * u));
              return sine (std::floor (n * x) / n);
          } },
        { "Mirror",
          [&] (double x, double u) {
              const double t = x < 0.5 ? 2 * x : 2 - 2 * x;
              return sine (frac (x + u * (t - x)));
          } },
    };
    const double inc = noteToFrequency (60.0) / rate;
    for (int mode = 0; mode < 8; ++mode)
        for (const double u : { 0.25, 0.6, 1.0 })
        {
            SCOPED_TRACE (std::string (modes[mode].first) + " at " + std::to_string (u));
            auto m = make ("osc.warp");
            m->setParameter ("shape", 0.0f);
            m->setParameter ("unison", 1.0f);
            m->setParameter ("morphType", 0.0f);
            m->setParameter ("volume", 1.0f);
            m->setParameter ("warpMode", (float) mode);
            m->setParameter ("warp", (float) (u * 100.0));
            m->noteOn (0, 60, false);
            m->setVelocity (0, 1.0f);
            const auto out = renderVoice (*m, 9600);

            // The gate fade is in by the second half.
            std::vector<double> expected;
            double p = 0.0;
            for (int i = 0; i < 9600; ++i)
            {
                p += inc;
                p -= std::floor (p);
                expected.push_back (modes[mode].second (p, u));
            }
            // One centred copy at volume 1 plays at level 1.
            double worst = 0.0;
            for (int i = 4800; i < 9600; ++i)
                worst = std::max (worst, std::abs (out[(size_t) i].left - expected[(size_t) i]));
            EXPECT_LT (worst, 1.0e-3);
        }
}

// Unison copies start at phases drawn afresh for every instance: two
// oscillators of one patch start apart, whatever their seeds.
TEST (WarpOscillator, UnisonCopiesOfTwoInstancesStartApart)
{
    auto a = make ("osc.warp"), b = make ("osc.warp");
    for (auto* m : { a.get(), b.get() })
    {
        m->setParameter ("unison", 4.0f);
        m->setParameter ("detune", 0.0f);
        m->noteOn (0, 60, false);
        m->setVelocity (0, 1.0f);
    }
    EXPECT_NE (renderVoice (*a, 256)[255].left, renderVoice (*b, 256)[255].left);
}

TEST (WarpOscillator, UnisonThreeAtFullSpreadLeansRight)
{
    // The centre copy is centred and both outer copies pan to +1.
    auto m = make ("osc.warp");
    m->setParameter ("unison", 3.0f);
    m->setParameter ("spread", 100.0f);
    m->setParameter ("detune", 200.0f);
    m->noteOn (0, 60, false);
    m->setVelocity (0, 1.0f);
    const auto out = renderVoice (*m, 48000);
    EXPECT_GT (rms (out, true, 480), 1.5 * rms (out, false, 480));

    m->setParameter ("unison", 4.0f);
    m->noteOn (1, 60, false);
    m->setVelocity (1, 1.0f);
    const auto even = renderVoice (*m, 48000, 1);
    EXPECT_NEAR (rms (even, true, 480) / rms (even, false, 480), 1.0, 0.35);
}

//==============================================================================
TEST (ChordTables, GeneratorIsDeterministicAndBounded)
{
    const auto a = buildChordTable (1234, 0, 0, 1, 55, 60);
    const auto b = buildChordTable (1234, 0, 0, 1, 55, 60);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (a->samples, b->samples);
    EXPECT_EQ (a->chordRow, b->chordRow);
    EXPECT_LE (a->chordRow, 7);
    EXPECT_GE (a->keyCount, 1);
    EXPECT_LE (a->keyCount, 4);
    EXPECT_EQ (a->stepCount, 9);
    EXPECT_GT (a->partialCount, 0);
    for (auto v : a->samples)
        ASSERT_TRUE (v >= -1.5f && v <= 1.5f);

    const auto saw = buildChordTable (77, 9, 5, 0, 100, 5);
    EXPECT_EQ (saw->frameCount, 1);
    EXPECT_EQ (saw->stepCount, 1);
    EXPECT_EQ (saw->keyCount, 1);

    EXPECT_NE (buildChordTable (1235, 0, 0, 1, 55, 60)->samples, a->samples);
}

namespace
{
// Harmonic magnitudes 1..maxHarmonic of one stored 2048-sample cycle.
std::vector<double> harmonicsOf (const float* cycle, int maxHarmonic)
{
    std::vector<double> mags ((size_t) maxHarmonic + 1, 0.0);
    for (int k = 1; k <= maxHarmonic; ++k)
    {
        double re = 0.0, im = 0.0;
        for (int t = 0; t < 2048; ++t)
        {
            const double w = 2.0 * juce::MathConstants<double>::pi * k * t / 2048.0;
            re += cycle[t] * std::cos (w);
            im += cycle[t] * std::sin (w);
        }
        mags[(size_t) k] = std::sqrt (re * re + im * im) / 1024.0;
    }
    return mags;
}
} // namespace

// A one-key table holds one spectrum: its lowest harmonic (1, 2, 3, 4 or 6
// times the note) is the loudest, nothing lies above the top harmonic Bright
// sets (48 + 152 x bright), and every other harmonic sits on a pitch class
// of the chord, within a third of a semitone up to harmonic 40 and a fifth
// of one above it. "Saw" and "Square" are k^e with e in -1.15 .. -0.9, the
// square's even harmonics silent.
TEST (ChordTables, FramesHoldTheirChordsHarmonicsUpToTheBrightLimit)
{
    struct Case
    {
        int chord, bright, top;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { 2, 100, 200, { 0, 3, 7, 10 } }, { 5, 0, 48, { 0, 4, 7, 11 } }, { 8, 50, 124, { 0, 7 } },
        { 6, 100, 200, { 0, 2, 7 } },
    };
    for (const auto& c : cases)
        for (std::uint32_t seed : { 5u, 49333u, 0xdeadbeefu })
        {
            const auto table = buildChordTable (seed, c.chord, 1, 0, c.bright, 100);
            ASSERT_EQ (table->frameCount, 1);
            const auto mags = harmonicsOf (table->block (0, 0), 260);
            int root = 0;
            while (root < 260 && mags[(size_t) root] < 1.0e-3)
                ++root;
            EXPECT_TRUE (root == 1 || root == 2 || root == 3 || root == 4 || root == 6) << root;
            for (int k = root + 1; k <= 260; ++k)
            {
                const double m = mags[(size_t) k];
                if (m < 1.0e-4 * mags[(size_t) root])
                    continue;
                EXPECT_LE (m, mags[(size_t) root] * 1.001) << "chord " << c.chord << " seed " << seed << " k " << k;
                EXPECT_LE (k, c.top) << "chord " << c.chord << " seed " << seed;
                const double pc = std::fmod (12.0 * std::log2 ((double) k), 12.0);
                double distance = 12.0;
                for (int note : c.notes)
                    distance = std::min ({ distance, std::abs (pc - note), 12.0 - std::abs (pc - note) });
                EXPECT_LE (distance, k > 40 ? 0.2101 : 0.3301) << "chord " << c.chord << " seed " << seed << " k " << k;
            }
        }

    for (int chord : { 9, 10 })
    {
        const auto table = buildChordTable (77, chord, 3, 0, 50, 60);
        ASSERT_EQ (table->frameCount, 1);
        const auto mags = harmonicsOf (table->block (0, 0), 130);
        const double e = std::log2 (mags[chord == 9 ? 2 : 3] / mags[1]) / (chord == 9 ? 1.0 : std::log2 (3.0));
        EXPECT_GE (e, -1.1501);
        EXPECT_LE (e, -0.8999);
        for (int k = 1; k <= 130; ++k)
        {
            if (chord == 10 && k % 2 == 0)
                EXPECT_LT (mags[(size_t) k], 1.0e-5 * mags[1]) << k;
            else if (k <= 124)
                EXPECT_NEAR (mags[(size_t) k] / mags[1], std::pow ((double) k, e), 1.0e-3) << chord << " k " << k;
            else
                EXPECT_LT (mags[(size_t) k], 1.0e-5 * mags[1]) << k;
        }
    }
}

// A frame is scaled so that its peak is 0.97 or its RMS 0.3, whichever is
// lower, summed in 32-bit floats: here 700 samples at 1 come first and the
// squares of the 1348 small ones after them fall below the sum's last bit.
TEST (ChordTables, FrameGainLimitsPeakAndRmsIn32BitFloats)
{
    std::vector<float> cycle (2048, 0.005f);
    std::fill (cycle.begin(), cycle.begin() + 700, 1.0f);
    EXPECT_FLOAT_EQ (chordFrameGain (cycle.data()), 0.3f / (std::sqrt (700.0f / 2048.0f) + 0.000000001f));

    std::vector<float> spike (2048, 0.0f);
    spike[10] = -2.0f;
    EXPECT_FLOAT_EQ (chordFrameGain (spike.data()), 0.97f / 2.0f);

    const std::vector<float> silent (2048, 0.0f);
    EXPECT_TRUE (std::isfinite (chordFrameGain (silent.data())));
}

TEST (ChordTables, StateTextSeedsAndRoll)
{
    auto m = makeAs<ChordWavetableModule> ("osc.chordwavetable");
    EXPECT_EQ (m->saveExtraState(), "CBO1 49333");
    m->restoreExtraState ("CBO1 4294967295");
    EXPECT_EQ (m->getSeed(), 4294967295u);
    EXPECT_EQ (m->getPendingTable()->seed, 4294967295u);
    for (auto* t : { "CBO1 0", "CBO1 abc", "CBO1", "XYZ 17" })
    {
        m->restoreExtraState (t);
        EXPECT_EQ (m->getSeed(), 4294967295u) << t;
    }
    const auto before = m->getPendingTable();
    m->buttonPressed ("roll");
    EXPECT_NE (m->getSeed(), 0u);
    EXPECT_NE (m->getPendingTable(), before);
}

TEST (ChordTables, UnisonTwoPansBothVoicesLeft)
{
    auto m = make ("osc.chordwavetable");
    m->setParameter ("unison", 2.0f);
    m->noteOn (0, 60, false);
    m->setVelocity (0, 1.0f);
    const auto out = renderVoice (*m, 4800);
    EXPECT_GT (rms (out, false, 480), 3.0 * rms (out, true, 480));
}

// Each Stack choice puts the unison voices at its own intervals above the
// note, repeating its cycle past its length, with Detune spreading them from
// -Detune to +Detune cents. The "Square" table has odd harmonics only, so a
// voice an octave up shows as a partial the lowest voice cannot make.
TEST (ChordTables, StackPutsTheUnisonVoicesOnItsIntervals)
{
    struct Case
    {
        int stack, unison;
        std::vector<double> semitones; // stack offset of voice i
    };
    const double fifth = 12.0 * std::log2 (3.0), third = 12.0 * std::log2 (5.0);
    const Case cases[] = {
        { 0, 2, { 0.0, 0.0 } },
        { 1, 4, { 0.0, 12.0, 0.0, 12.0 } },
        { 2, 4, { 0.0, 12.0, 24.0, 0.0 } },
        { 3, 3, { 0.0, 7.0, 0.0 } },
        { 4, 3, { 0.0, 7.0, 12.0 } },
        { 5, 4, { 0.0, 4.0, 7.0, 0.0 } },
        { 6, 3, { 0.0, 3.0, 7.0 } },
        { 7, 4, { 0.0, 12.0, fifth, 24.0 } },
        { 8, 3, { 0.0, fifth, third } },
    };
    const double detuneCents = 100.0, note = 45.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stack " + std::to_string (c.stack) + ", unison " + std::to_string (c.unison));
        auto m = makeAs<ChordWavetableModule> ("osc.chordwavetable");
        for (auto [id, v] : { std::pair { "chord", 10.0f }, { "keys", 1.0f }, { "morphType", 0.0f },
                              { "spread", 0.0f }, { "detune", (float) detuneCents }, { "volume", 1.0f },
                              { "stack", (float) c.stack }, { "unison", (float) c.unison } })
            m->setParameter (id, v);
        m->rebuildTable();
        m->noteOn (0, (int) note, false);
        m->setVelocity (0, 1.0f);
        const auto out = renderVoice (*m, 4800 + 48000);
        std::vector<float> left;
        for (size_t i = 4800; i < out.size(); ++i)
            left.push_back (out[i].left);
        const test::WindowedSpectrum spectrum (left, rate, 0, 0);

        std::vector<double> at;
        for (int i = 0; i < c.unison; ++i)
        {
            const double g = 2.0 * i / (c.unison - 1) - 1.0;
            at.push_back (440.0 * std::pow (2.0, (note - 69.0 + c.semitones[(size_t) i] + g * detuneCents * 0.01) / 12.0));
        }
        const double lowest = spectrum.level (at[0]);
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_GT (spectrum.level (at[i]), lowest - 6.0) << "voice " << i << " is not at " << at[i] << " Hz";
        // A quarter tone below the lowest voice there is nothing.
        EXPECT_LT (spectrum.level (at[0] * std::pow (2.0, -0.5 / 12.0)), lowest - 20.0);
    }
}

// A host's automation or a render changes what shapes a generated table on a
// thread of its own, with no card open: the table is rebuilt all the same and
// the voice plays the new one.
TEST (TableOscillators, ATableSettingChangedOnAnotherThreadIsRebuiltWithoutACard)
{
    struct Case
    {
        const char* id;
        const char* param;
        float value;
        std::function<int (const SynthModule&)> builtFrom;
    };
    const Case cases[] = {
        { "osc.transwave", "archetype", 9.0f, pendingBuiltFrom<TranswaveModule> (&TranswaveModule::Table::archetype) },
        { "osc.transwave", "frames", 1.0f, pendingBuiltFrom<TranswaveModule> (&TranswaveModule::Table::frames) },
        { "osc.chordwavetable", "chord", 10.0f, pendingBuiltFrom<ChordWavetableModule> (&ChordWavetableModule::Table::chord) },
        { "osc.chordwavetable", "bright", 5.0f, pendingBuiltFrom<ChordWavetableModule> (&ChordWavetableModule::Table::bright) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + c.param);
        auto m = make (c.id);
        ASSERT_NE (m, nullptr);
        const auto play = [&m] {
            m->resetVoice (0);
            m->noteOn (0, 45, false);
            m->setVelocity (0, 1.0f);
            return renderVoice (*m, 4096);
        };
        const auto before = play();
        ASSERT_GT (rms (before, false, 512), 0.01);

        std::thread automation ([&] { m->setParameter (c.param, c.value); });
        automation.join();
        ASSERT_TRUE (test::waitUntil ([&] { return c.builtFrom (*m) == (int) c.value; }));

        const auto after = play();
        double difference = 0.0;
        for (size_t i = 512; i < after.size(); ++i)
            difference = std::max (difference, (double) std::abs (after[i].left - before[i].left));
        EXPECT_GT (difference, 0.05) << "the voice still plays the old table";
    }
}

TEST (TableHandoff, TheAudioSideNeverHoldsTheLastReference)
{
    TableHandoff<int> handoff;
    auto first = std::make_shared<const int> (1);
    std::weak_ptr<const int> watchFirst = first;
    handoff.publish (std::move (first));
    handoff.takeOver();
    ASSERT_NE (handoff.getCurrent(), nullptr);
    EXPECT_EQ (*handoff.getCurrent(), 1);

    handoff.publish (std::make_shared<const int> (2));
    EXPECT_FALSE (watchFirst.expired()); // still the audio side's table
    handoff.takeOver();
    EXPECT_EQ (*handoff.getCurrent(), 2);
    EXPECT_FALSE (watchFirst.expired()); // parked, not freed by the audio side

    handoff.collectRetired();
    EXPECT_TRUE (watchFirst.expired());
    handoff.releaseAll();
    EXPECT_EQ (handoff.getCurrent(), nullptr);
}

TEST (EmbeddedWaveSnapshot, TakesOnceAndRetiresToTheMessageThread)
{
    SynthModule module;
    EmbeddedWaveSnapshot snapshot;
    auto wave = std::make_shared<juce::AudioBuffer<float>> (1, 100);
    wave->clear();
    std::weak_ptr<juce::AudioBuffer<float>> watch = wave;
    module.setEmbeddedSample (std::move (wave), 44100.0);

    snapshot.take (module);
    EXPECT_EQ (snapshot.getLength(), 100);

    module.setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (1, 50), 44100.0);
    {
        // While the message thread holds the lock the hand-off waits.
        const juce::SpinLock::ScopedLockType hold (module.sampleLock);
        snapshot.take (module);
        EXPECT_EQ (snapshot.getLength(), 100);
    }
    snapshot.take (module);
    EXPECT_EQ (snapshot.getLength(), 50);
    EXPECT_FALSE (watch.expired());
    snapshot.collectRetired();
    EXPECT_TRUE (watch.expired());
    snapshot.release();
    EXPECT_EQ (snapshot.getSamples(), nullptr);
}

//==============================================================================
TEST (OscillatorDisplays, ChordTableDisplayDrawsTheTableAndOnlyItsBackgroundOnceTheModuleIsGone)
{
    auto m = makeAs<ChordWavetableModule> ("osc.chordwavetable");
    auto display = m->createExtraContentComponent();
    ASSERT_NE (display, nullptr);
    EXPECT_EQ (m->getExtraContentHeight(), 84);
    EXPECT_GT (countPixels (paintOf (*display, 300, 84), juce::Colour (0xffb98cff)), 50);
    paintOf (*display, 8, 6);

    m.reset();
    const auto image = paintOf (*display, 300, 84);
    EXPECT_EQ (countPixels (image, juce::Colour (0xffb98cff)), 0);
    EXPECT_GT (countPixels (image, juce::Colour (0xff141218)), 20000);
}

TEST (OscillatorDisplays, TranswaveDisplayShowsThePublishedFrame)
{
    auto m = std::make_unique<TranswaveModule>();
    auto display = m->createExtraContentComponent();
    ASSERT_NE (display, nullptr);
    paintOf (*display, 300, 80); // "building..." with no table

    auto table = std::make_shared<TranswaveModule::Table>();
    table->frameCount = 1;
    table->seed = 0x1F;
    table->archetypeIndex = 3;
    table->frameData.resize (1);
    for (auto& level : table->frameData[0].levels)
        for (int i = 0; i < 256; ++i)
            level.push_back ((float) std::sin (juce::MathConstants<double>::twoPi * i / 256.0));
    m->publishTable (table);
    m->setDisplayedPosition (std::numeric_limits<float>::quiet_NaN());
    EXPECT_GT (countPixels (paintOf (*display, 300, 80), juce::Colour (0xff8db3e7)), 50);
    paintOf (*display, 12, 5);

    // Rebuilds go through the generator only when seed or values change.
    int builds = 0;
    m->setTableBuilder ([&builds] (std::uint32_t seed, int archetype, int frames) {
        ++builds;
        auto t = std::make_shared<TranswaveModule::Table>();
        t->seed = seed;
        t->archetype = archetype;
        t->frames = frames;
        return std::shared_ptr<const TranswaveModule::Table> (t);
    });
    m->rebuildTable();
    m->rebuildTable();
    EXPECT_EQ (builds, 1);
    m->setSeed (99);
    m->rebuildTable();
    EXPECT_EQ (builds, 2);

    m.reset();
    EXPECT_EQ (countPixels (paintOf (*display, 300, 80), juce::Colour (0xff8db3e7)), 0);
}

// At 300 x 84 the caption row is y 4..16, the wave area y 17..73 (its middle
// at 45.5, a sample s at 45.5 - 27.36 s) and the bar y 74..79.
TEST (OscillatorDisplays, TranswaveDisplayRoundsItsCornersAndHalfFramesToEven)
{
    auto m = std::make_unique<TranswaveModule>();
    auto display = m->createExtraContentComponent();
    ASSERT_NE (display, nullptr);

    // Six frames, each level 0 constant: frame 2 lies on the pixel row 30,
    // frame 3 on the row 60, the others on the middle.
    const float onRow30 = 15.0f / 27.36f;
    auto table = std::make_shared<TranswaveModule::Table>();
    table->frameCount = 6;
    table->seed = 0xabc1f;
    table->archetypeIndex = 3;
    table->frameData.resize (6);
    for (int f = 0; f < 6; ++f)
        for (auto& level : table->frameData[(size_t) f].levels)
            level.assign (256, f == 2 ? onRow30 : f == 3 ? -onRow30 : 0.0f);
    m->publishTable (table);
    m->setDisplayedPosition (0.5f); // 2.5 frames in
    const auto image = paintOf (*display, 300, 84);

    const juce::Colour background (0xff141414), wave (0xff8db3e7), bar (0xff00ffff);
    auto rowHas = [&image] (int y, juce::Colour c) {
        int n = 0;
        for (int x = 6; x < 294; ++x)
            n += image.getPixelAt (x, y) == c ? 1 : 0;
        return n;
    };
    EXPECT_GT (rowHas (30, wave), 250) << "frame 2 is drawn";
    EXPECT_EQ (rowHas (60, wave), 0) << "not frame 3";

    // The background is a rounded rectangle of corner 4: its corner pixels
    // stay almost clear while the edges between them are filled. The track
    // and the position bar have corners of 2.
    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 299, 0 }, std::pair { 0, 83 }, std::pair { 299, 83 } })
        EXPECT_LT (image.getPixelAt (x, y).getAlpha(), 0x46) << x << ", " << y;
    for (auto [x, y] : { std::pair { 150, 0 }, std::pair { 0, 40 }, std::pair { 298, 40 }, std::pair { 150, 83 } })
        EXPECT_EQ (image.getPixelAt (x, y), background) << x << ", " << y;
    EXPECT_EQ (image.getPixelAt (8, 76), bar);
    EXPECT_NE (image.getPixelAt (6, 74), bar) << "the position bar's corner";
    EXPECT_NE (image.getPixelAt (293, 74), image.getPixelAt (250, 77)) << "the track's corner";

    // The seed is written in upper case: the caption row is what the two
    // texts drawn as such give, and differs from a lower-case seed.
    auto caption = [] (const juce::String& seed) {
        juce::Image reference (juce::Image::ARGB, 300, 84, true);
        juce::Graphics g (reference);
        g.setColour (juce::Colour (0xff141414));
        g.fillRoundedRectangle (0.0f, 0.0f, 300.0f, 84.0f, 4.0f);
        g.setFont (juce::Font (11.0f));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0xb2));
        const juce::Rectangle<int> row (6, 4, 288, 13);
        g.drawText (TranswaveModule::getArchetypeNames()[4] + "  6 frames", row, juce::Justification::centredLeft, false);
        g.drawText ("seed " + seed, row, juce::Justification::centredRight, false);
        return reference;
    };
    auto sameRow = [&image] (const juce::Image& reference) {
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 300; ++x)
                if (image.getPixelAt (x, y) != reference.getPixelAt (x, y))
                    return false;
        return true;
    };
    EXPECT_TRUE (sameRow (caption ("ABC1F")));
    EXPECT_FALSE (sameRow (caption ("abc1f")));
}

TEST (OscillatorDisplays, AdditiveBarsDrawAndEditTheSelectedSet)
{
    auto m = makeAs<AdditiveModule> ("osc.additive");
    m->setParameter ("partials", 0.0f);
    AdditiveDisplay display (*m);
    display.setSize (160, 72);
    const auto bars = paintOf (display, 160, 72);
    EXPECT_GT (countPixels (bars, juce::Colour (0xffe58ac4)), 10);
    // The background is a rounded rectangle of corner 3 over the whole area:
    // black at alpha 140 along the top edge, the corner pixels left almost clear.
    for (auto edge : { juce::Point<int> (5, 0), juce::Point<int> (80, 0), juce::Point<int> (154, 0) })
        EXPECT_EQ (bars.getPixelAt (edge.x, edge.y).getARGB(), 0x8c000000u) << edge.toString();
    for (auto corner : { juce::Point<int> (0, 0), juce::Point<int> (159, 0), juce::Point<int> (0, 71), juce::Point<int> (159, 71) })
        EXPECT_LT (bars.getPixelAt (corner.x, corner.y).getAlpha(), 0x46) << corner.toString();

    // Press on partial 2 at level 1, one drag event on partial 6 at level 0.
    display.press ({ 2 * 10 + 5, 0 });
    display.drag ({ 6 * 10 + 5, 72 });
    const float expected[] = { 1.0f, 0.75f, 0.5f, 0.25f, 0.0f };
    for (int k = 2; k <= 6; ++k)
        EXPECT_FLOAT_EQ (m->getKnobValue (AdditiveModule::partialParamId (0, k)), expected[k - 2]) << k;

    // Outside the display: clamped to the first/last partial and to 0..1.
    display.press ({ -50, -10 });
    EXPECT_FLOAT_EQ (m->getKnobValue ("a16_0"), 1.0f);
    display.press ({ 500, 500 });
    EXPECT_FLOAT_EQ (m->getKnobValue ("a16_15"), 0.0f);

    m->setParameter ("a64_3", 0.9f);
    display.resetLevels();
    EXPECT_FLOAT_EQ (m->getKnobValue ("a16_1"), 0.5f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("a16_15"), 1.0f / 16.0f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("a64_3"), 0.9f);

    m.reset();
    display.press ({ 10, 10 });
    EXPECT_EQ (countPixels (paintOf (display, 160, 72), juce::Colour (0xffe58ac4)), 0);
}

TEST (VectorMixer, SharesFollowTheDotAndThePadSetsIt)
{
    auto m = makeAs<VectorModule> ("util.vector");
    m->setParameter ("glide", 0.0f);
    StereoFrame in[4] = { { 1, 1 }, { 2, 2 }, { 4, 4 }, { 8, 8 } };
    StereoFrame out[5];

    struct Case { float x, y, a, b, c, d; };
    const Case cases[] = { { -1, 0, 1, 0, 0, 0 }, { 0, 1, 0, 1, 0, 0 }, { 1, 0, 0, 0, 1, 0 },
                           { 0, -1, 0, 0, 0, 1 }, { 0, 0, 0.25f, 0.25f, 0.25f, 0.25f }, { 1, 1, 0, 0.5f, 0.5f, 0 } };
    for (auto& c : cases)
    {
        m->setParameter ("x", c.x);
        m->setParameter ("y", c.y);
        m->process (in, out);
        EXPECT_FLOAT_EQ (out[1].left, c.a);
        EXPECT_FLOAT_EQ (out[2].left, c.b);
        EXPECT_FLOAT_EQ (out[3].left, c.c);
        EXPECT_FLOAT_EQ (out[4].left, c.d);
        EXPECT_FLOAT_EQ (out[0].left, c.a * 1 + c.b * 2 + c.c * 4 + c.d * 8);
    }

    // With the default glide each voice glides from its own position.
    m->setParameter ("glide", 5.0f);
    m->setParameter ("x", 0.0f);
    m->setParameter ("y", 0.0f);
    m->reset();
    m->setParameter ("x", -1.0f);
    m->processVoice (3, in, out);
    EXPECT_GT (out[1].left, 0.25f);
    EXPECT_LT (out[1].left, 0.3f);

    VectorPad pad (*m);
    pad.setSize (290, 214);
    pad.setFrom ({ 145.0f + 85.0f, 107.0f - 42.5f });
    EXPECT_FLOAT_EQ (m->getKnobValue ("x"), 1.0f);
    EXPECT_FLOAT_EQ (m->getKnobValue ("y"), 0.5f);
    pad.centre();
    EXPECT_EQ (m->getKnobValue ("x"), 0.0f);
    paintOf (pad, 290, 214);
}

TEST (CrossModulation, ResetLeavesNothingOfTheEarlierGraph)
{
    auto m = make ("fx.anyfm");
    m->setParameter ("dryWet", 100.0f);
    m->setParameter ("depth", 100.0f);
    StereoFrame in[3], out[1];
    for (int i = 0; i < 3000; ++i)
    {
        in[0] = { 0.5f, 0.5f };
        in[1] = { 1.0f, 1.0f };
        m->process (in, out);
    }
    EXPECT_NE (out[0].left, 0.0f);

    m->reset();
    // Carrier n * 0.001 with the modulator at 1: after the reset the tap at
    // depth 100 reads 924 samples back, from the start, with no glide.
    std::vector<float> wet;
    for (int n = 0; n < 1500; ++n)
    {
        in[0] = { n * 0.001f, n * 0.001f };
        in[1] = { 1.0f, 1.0f };
        m->process (in, out);
        wet.push_back (out[0].left);
    }
    for (int n = 0; n < 900; ++n)
        ASSERT_NEAR (wet[(size_t) n], 0.0f, 1e-6f) << n;
    EXPECT_NEAR (wet[1200], 276 * 0.001f, 1e-5f);
}

//==============================================================================
TEST (AcidVoice, TablesKeepTheirLevelAndSlidesNeedASoundingNote)
{
    // The saw is the plain harmonic sum (peak pi/2 plus the Gibbs overshoot),
    // not the library's 1/N-scaled inverse transform.
    const auto& t = getAcidWavetables();
    float peak = 0.0f;
    for (int i = 0; i < AcidWavetables::size; ++i)
        peak = std::max (peak, std::abs (t.table[0][0][i]));
    EXPECT_NEAR (peak, juce::MathConstants<float>::halfPi * 1.18f, 0.05f);
    float fundamental = 0.0f;
    for (int i = 0; i < AcidWavetables::size; ++i)
        fundamental = std::max (fundamental, std::abs (t.table[1][11][i]));
    EXPECT_NEAR (fundamental, 1.0f, 1e-3f);

    AcidVoice voice;
    voice.prepare (rate);
    const AcidVoiceControls controls;
    voice.startNote (220.0, false, true, controls); // slide while idle: a plain note
    EXPECT_NEAR (voice.getPitch(), std::log2 (220.0), 1e-9);
    for (int i = 0; i < 100; ++i)
        voice.render (controls, 0.0);
    voice.startNote (440.0, false, true, controls); // slide from a sounding note
    voice.render (controls, 0.0);
    EXPECT_GT (voice.getPitch(), std::log2 (220.0));
    EXPECT_LT (voice.getPitch(), std::log2 (440.0));

    voice.releaseGate();
    for (int i = 0; i < 48000 && ! voice.isIdle(); ++i)
        voice.render (controls, 0.0);
    EXPECT_TRUE (voice.isIdle());
    EXPECT_EQ (voice.render (controls, 0.0), 0.0f);
}

TEST (AcidVoice, AccentedNotesAreLouder)
{
    auto loudness = [] (bool accent) {
        auto m = make ("osc.acid303");
        m->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) (accent ? 127 : 60)));
        StereoFrame in[2], out[1];
        double e = 0.0;
        for (int i = 0; i < 4800; ++i)
        {
            m->process (in, out);
            e += out[0].left * out[0].left;
        }
        return e;
    };
    EXPECT_GT (loudness (true), 1.5 * loudness (false));
}

TEST (NoiseSource, AVoiceRepeatsItsStreamAfterAReset)
{
    auto m = make ("osc.noise");
    m->reset();
    m->noteOn (2, 60, false);
    const auto a = renderVoice (*m, 500, 2);
    m->resetVoice (2);
    m->noteOn (2, 60, false);
    const auto b = renderVoice (*m, 500, 2);
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (a[i].left, b[i].left);

    // Pink is smoother than white: less energy in sample-to-sample steps.
    m->setParameter ("type", 1.0f);
    m->resetVoice (2);
    const auto pink = renderVoice (*m, 4000, 2);
    double steps = 0.0, power = 0.0;
    for (size_t i = 1; i < pink.size(); ++i)
    {
        steps += std::pow (pink[i].left - pink[i - 1].left, 2.0);
        power += pink[i].left * pink[i].left;
    }
    EXPECT_LT (steps / power, 1.0);
}

TEST (PhaseDistortion, SawPulseIsSilentForTheSecondHalfAtZeroDcw)
{
    auto m = make ("osc.pd");
    m->setParameter ("dcw", 0.0f);
    m->setParameter ("mode", 4.0f);
    m->resetVoice (0);
    m->noteOn (0, 69, false);
    m->setVelocity (0, 1.0f);
    const auto out = renderVoice (*m, 4800);
    int zeros = 0;
    for (size_t i = 480; i < out.size(); ++i)
        zeros += out[i].left == 0.0f ? 1 : 0;
    EXPECT_NEAR ((double) zeros / (out.size() - 480), 0.5, 0.02);
}

namespace
{
// The phase distortion shapes written out from their definitions, for one
// phase v and one bend b (the DCW fraction, 0 to 0.999).
double pdReference (int mode, double v, double b)
{
    constexpr double tau = 6.283185307179586, pi = 3.141592653589793;
    const double d = std::max ((1.0 - b) * 0.5, 0.001);
    const double w = v < d ? v * 0.5 / d : (v - d) * 0.5 / (1.0 - d) + 0.5;
    const double r = std::sin ((b * 15.0 + 1.0) * tau * v);
    switch (mode)
    {
        case 0: return -std::cos (tau * w);
        case 1:
            if (v < d)
                return -std::cos (tau * v * 0.5 / d);
            if (v < 0.5)
                return -std::cos (pi);
            if (v < d + 0.5)
                return -std::cos (tau * ((v - 0.5) * 0.5 / d + 0.5));
            return -std::cos (tau);
        case 2: return -std::cos (v < d ? tau * v / d : tau);
        case 3: return -std::cos (2.0 * tau * w);
        case 4: return v < 0.5 + b * 0.5 ? -std::cos (tau * w) : 0.0;
        case 5: return (1.0 - v) * r;
        case 6: return (1.0 - std::cos (tau * v)) * 0.5 * r;
        default: return (1.0 - std::abs (2.0 * v - 1.0)) * r;
    }
}

// Renders a voice of "osc.pd" on A1 (55 Hz) and compares it, sample by sample
// once the 3 ms gate fade is done, with the reference shape at volume 0.8.
// `dcwAt` gives the bend the reference uses at each sample.
double pdWorstError (SynthModule& m, double sampleRate, int mode, int count,
                     const std::function<double (int)>& dcwAt)
{
    m.setParameter ("mode", (float) mode);
    m.resetVoice (0);
    m.noteOn (0, 33, false);
    m.setVelocity (0, 1.0f);
    const auto out = renderVoice (m, count);
    const auto settled = (size_t) std::ceil (sampleRate * 0.004);
    double phase = 0.0, worst = 0.0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        phase += 55.0 / sampleRate;
        phase -= std::floor (phase);
        if (i < settled)
            continue;
        const double expected = 0.8 * pdReference (mode, phase, dcwAt ((int) i));
        worst = std::max (worst, std::abs (out[i].left - expected));
        EXPECT_EQ (out[i].left, out[i].right);
    }
    return worst;
}
} // namespace

// Every mode against its definition, at bends that cover the identity warp,
// the middle and the top of the range, where the knee rests on its floor of a
// thousandth of the cycle (from DCW 99.8 on; DCW 100 plays as 99.9). At 55 Hz
// about one cycle in two puts a sample in the half-thousandth the floor adds.
TEST (PhaseDistortion, EveryModeFollowsItsShapeAcrossTheDcwRange)
{
    auto m = make ("osc.pd");
    ASSERT_NE (m, nullptr);
    struct Case { float dcw; double b; };
    const Case cases[] = { { 0.0f, 0.0 }, { 37.0f, 0.37 }, { 80.0f, 0.8 }, { 99.8f, 0.998 }, { 100.0f, 0.999 } };
    for (int mode = 0; mode < 8; ++mode)
        for (const auto& c : cases)
        {
            m->setParameter ("dcw", c.dcw);
            const double worst = pdWorstError (*m, rate, mode, 48000, [&] (int) { return c.b; });
            EXPECT_LT (worst, 2.0e-5) << "mode " << mode << " dcw " << c.dcw;
        }

}

// A DCW jump is followed with a 12 ms time constant at every rate; a voice
// reset restarts the smoothing from the knob, so a fresh voice starts on the
// knob's shape without a sweep.
TEST (PhaseDistortion, DcwJumpsAreSmoothedOverTwelveMilliseconds)
{
    for (double sampleRate : { 44100.0, 96000.0 })
    {
        auto m = createModule (getModuleRegistry(), "osc.pd");
        ASSERT_NE (m, nullptr);
        m->prepare (sampleRate);
        m->setParameter ("dcw", 0.0f);
        m->setParameter ("mode", 0.0f);
        m->resetVoice (0);
        m->noteOn (0, 69, false);
        m->setVelocity (0, 1.0f);

        // Run 10 ms on DCW 0, then jump to 100 and follow 40 ms more.
        const int before = (int) (sampleRate * 0.010);
        const int after = (int) (sampleRate * 0.040);
        std::vector<StereoFrame> in ((size_t) m->getNumInputFrames()), out ((size_t) m->getNumOutputFrames());
        const double k = 1.0 - std::exp (-1.0 / (sampleRate * 0.012));
        double smoothed = 0.0, phase = 0.0, worst = 0.0, atTwelve = 0.0;
        for (int i = 0; i < before + after; ++i)
        {
            if (i == before)
                m->setParameter ("dcw", 100.0f);
            if (i % 64 == 0)
                m->beginBlock();
            m->processVoice (0, in.data(), out.data());
            phase += 440.0 / sampleRate;
            phase -= std::floor (phase);
            if (i >= before)
                smoothed += (100.0 - smoothed) * k;
            if (i == before + (int) std::lround (sampleRate * 0.012) - 1)
                atTwelve = smoothed;
            if (i < (int) (sampleRate * 0.004))
                continue;
            const double b = std::min (smoothed * 0.01, 0.999);
            worst = std::max (worst, std::abs (out[0].left - 0.8 * pdReference (0, phase, b)));
        }
        EXPECT_NEAR (atTwelve, 63.2, 0.2) << sampleRate;
        EXPECT_LT (worst, 5.0e-4) << sampleRate;

        // A reset voice starts on the knob's value: full DCW from the first sample.
        EXPECT_LT (pdWorstError (*m, sampleRate, 0, 4000, [] (int) { return 0.999; }), 2.0e-5) << sampleRate;
    }
}

TEST (UnisonOscillator, OneCopyIsCentredAtTheNormalisedLevel)
{
    auto m = make ("osc.unison");
    m->setParameter ("unison", 1.0f);
    m->noteOn (0, 45, false);
    m->setVelocity (0, 1.0f);
    const auto out = renderVoice (*m, 9600);
    double peak = 0.0;
    for (size_t i = 480; i < out.size(); ++i)
    {
        peak = std::max (peak, (double) std::abs (out[i].left));
        ASSERT_FLOAT_EQ (out[i].left, out[i].right);
    }
    EXPECT_NEAR (peak, 1.4 * std::sqrt (0.5) * 0.7, 0.01);

    m->setParameter ("unison", 4.0f);
    m->setParameter ("blend", 0.0f);
    const auto silent = renderVoice (*m, 480);
    EXPECT_EQ (rms (silent, false), 0.0);
}

// The oscillators' sine replaces the library's: over a dense grid of phases it
// must stay far below the float output's resolution (-120 dBFS is 1e-6).
TEST (SingleCycleWave, SineOfCycleMatchesTheLibrarySine)
{
    double worst = 0.0;
    float worstFloat = 0.0f;
    constexpr int steps = 1 << 20;
    for (int i = 0; i < steps; ++i)
    {
        const double p = (i + 0.37) / steps;
        const double exact = std::sin (juce::MathConstants<double>::twoPi * p);
        worst = std::max (worst, std::abs (brimvale::sineOfCycle (p) - exact));
        worstFloat = std::max (worstFloat, std::abs ((float) brimvale::sineOfCycle (p) - (float) exact));
    }
    EXPECT_LT (worst, 1.0e-13);
    EXPECT_LE (worstFloat, 6.0e-8f); // at most one float step
    for (double p : { 0.0, 0.25, 0.5, 0.75 })
        EXPECT_NEAR (brimvale::sineOfCycle (p), std::sin (juce::MathConstants<double>::twoPi * p), 1.0e-13);
}

// The looped cycle reads only the frames that are there and wraps to frame 0.
TEST (SingleCycleWave, CycleSampleInterpolatesAndLoops)
{
    const float data[] = { 0.0f, 1.0f, -1.0f, 0.5f };
    EXPECT_FLOAT_EQ (brimvale::cycleSample (data, 4, 4, 0.125), 0.5f);
    EXPECT_FLOAT_EQ (brimvale::cycleSample (data, 4, 4, 0.875), 0.25f); // 0.5 towards frame 0
    EXPECT_FLOAT_EQ (brimvale::cycleSample (data, 2, 4, 0.375), 0.5f);  // frame 2 is missing: read as 0
    EXPECT_EQ (brimvale::cycleSample (nullptr, 0, 4, 0.5), 0.0f);
    EXPECT_EQ (brimvale::basicWave (4, 0.125, [] { return 0.75f; }), 0.75f);
    EXPECT_EQ (brimvale::basicWave (2, 0.75, [] { return 0.0f; }), 0.5f);
}
