// Wavelorn's arpeggiator and effect values: the step lengths at a tempo,
// the note order of every mode, the generated rhythms, a key released
// mid-run, and the delay and shifter values the effect section derives.

#include "WavelornTestRig.h"

#include "hosted/wavelorn/engine/EffectUnits.h"
#include "hosted/wavelorn/engine/LayerPart.h"

#include <complex>
#include <set>

using namespace WavelornTest;

namespace
{
struct ArpRun
{
    std::vector<std::int64_t> stepSamples;
    std::vector<int> notes;
};

// Renders one sample at a time and records each step's sample and the note
// it sounds; `atStep` runs before step k is taken.
template <typename EngineType>
ArpRun runArp (Rig<EngineType>& rig, int steps, const std::function<void (int)>& atStep = {})
{
    ArpRun run;
    auto last = rig.engine.stepCounter;
    for (std::int64_t s = 0; (int) run.stepSamples.size() < steps && s < (std::int64_t) steps * 6000; ++s)
    {
        rig.render (1);
        if (rig.engine.stepCounter != last)
        {
            last = rig.engine.stepCounter;
            run.stepSamples.push_back (s);
            run.notes.push_back (rig.engine.arpSoundingCount > 0 ? rig.engine.arpSoundingNotes[0] : -1);
            if (atStep)
                atStep ((int) run.stepSamples.size());
        }
    }
    return run;
}

template <typename EngineType>
void setUpArp (Rig<EngineType>& rig, int mode)
{
    rig.engine.hostTempoValid = true;
    rig.engine.hostTempo = 120.0;
    rig.live.set ("ArpMode", (float) mode);
    rig.live.set ("ArpClock", 4.0f); // 1/16
    rig.live.set ("ArpSwing", 0.0f);
    rig.render (16);
    for (int n : { 60, 64, 67 })
        rig.note (n);
}
} // namespace

TEST (WavelornArpeggiator, SixteenthsAt120BpmAlternate5512And5513Samples)
{
    // 1/16 at 120 BPM is 5512.5 samples. The restart leaves the countdown at
    // 0 and the first tick lowers it before it takes the step, so the first
    // step is one sample short; from then on the half sample carries over.
    auto check = [] (auto& rig) {
        setUpArp (rig, 1);
        const auto run = runArp (rig, 10);
        ASSERT_EQ (run.stepSamples.size(), 10u);
        EXPECT_EQ (run.stepSamples.front(), 0) << "the first step falls on the note-on's sample";
        std::vector<std::int64_t> gaps;
        for (size_t i = 1; i < run.stepSamples.size(); ++i)
            gaps.push_back (run.stepSamples[i] - run.stepSamples[i - 1]);
        EXPECT_EQ (gaps, (std::vector<std::int64_t> { 5512, 5512, 5513, 5512, 5513, 5512, 5513, 5512, 5513 }));
        EXPECT_EQ (run.stepSamples[9] - run.stepSamples[1], 4 * 11025) << "eight steps after the first are one bar";
        EXPECT_EQ (run.notes, (std::vector<int> { 60, 64, 67, 60, 64, 67, 60, 64, 67, 60 })) << "Up";
    };
    Rig<NativeEngine> native (44100.0);
    check (native);
    Rig<OriginalEngine> original (44100.0);
    check (original);
}

TEST (WavelornArpeggiator, UpAndDownTurnsAtBothEndsAndAReleasedKeyNeverIndexesPastTheList)
{
    Rig<NativeEngine> rig (44100.0);
    setUpArp (rig, 3);
    const auto run = runArp (rig, 9);
    EXPECT_EQ (run.notes, (std::vector<int> { 60, 64, 67, 64, 60, 64, 67, 64, 60 }));

    // At the top (the index on the last note), the top key goes: the list
    // shrinks under the index and the run turns within it.
    Rig<NativeEngine> released (44100.0);
    setUpArp (released, 3);
    const auto cut = runArp (released, 8, [&] (int step) {
        if (step == 3)
            released.release (67);
    });
    EXPECT_EQ (cut.notes[2], 67);
    for (size_t i = 3; i < cut.notes.size(); ++i)
        EXPECT_TRUE (cut.notes[i] == 60 || cut.notes[i] == 64) << i << ": " << cut.notes[i];
    EXPECT_GE (released.engine.stepIndex, 0);
    EXPECT_LT (released.engine.stepIndex, 2);

    // Every mode, with keys going one by one mid-run down to none.
    for (int mode = 1; mode <= 7; ++mode)
    {
        SCOPED_TRACE (mode);
        Rig<NativeEngine> r (44100.0);
        setUpArp (r, mode);
        for (int b = 0; b < 600; ++b)
        {
            if (b == 150)
                r.release (64);
            if (b == 300)
                r.release (60);
            if (b == 450)
                r.release (67);
            r.render (64);
            ASSERT_TRUE (allFinite (r.buffer));
        }
        EXPECT_EQ (r.engine.arpSoundingCount, 0) << "nothing left sounding once every key is up";
    }
}

TEST (WavelornEffects, DelayClockAndShifterValues)
{
    // 1/16 at 120 BPM is 125 ms in both engines.
    Rig<NativeEngine> native;
    native.engine.hostTempoValid = true;
    native.engine.hostTempo = 120.0;
    native.live.set ("DelayClock", 3.0f);
    native.render (64);
    EXPECT_FLOAT_EQ (native.engine.layerParams[0].effects.delayTime, 125.0f);
    Rig<OriginalEngine> original;
    original.engine.hostTempoValid = true;
    original.engine.hostTempo = 120.0;
    original.live.set ("DelayClock", 3.0f);
    original.live.set ("DelayMode", 1.0f);
    original.render (64);
    EXPECT_FLOAT_EQ (original.engine.layerParams[0].effects.delayLeftTime, 125.0f);
    EXPECT_FLOAT_EQ (original.engine.layerParams[0].effects.delayRightTime, 125.0f);

    const struct
    {
        float position, hz;
    } shifts[] = { { 0.5f, 0.0f }, { 0.0f, -2500.0f }, { 1.0f, 2500.0f }, { 0.75f, 625.0f }, { 0.25f, -625.0f } };
    for (const auto& s : shifts)
        EXPECT_FLOAT_EQ (brvl_wavelorn::FrequencyShifter::shiftForPosition (s.position), s.hz) << s.position;
}

// The notes each mode plays from a held chord, step by step: the order of
// the list, the octaves above it, the keys the list leaves out and the
// chord's own limits.
TEST (WavelornArpeggiator, EachModePlaysItsListInOrder)
{
    const int maxStepNotes = 16;
    struct Case
    {
        const char* what;
        int mode;
        int octaveRange; // "ArpOctaveRange": 0 is one octave
        std::vector<int> keys;
        std::vector<std::vector<int>> steps; // the notes sounding at each step
    };
    std::vector<int> twenty;
    for (int k = 40; k < 60; ++k)
        twenty.push_back (k);
    std::vector<int> lowest16 (twenty.begin(), twenty.begin() + 16);
    const Case cases[] = {
        { "Down starts at the top and wraps", 2, 0, { 60, 64, 67 }, { { 67 }, { 64 }, { 60 }, { 67 } } },
        { "Up over two octaves leaves out what passes 127",
          1,
          1,
          { 60, 64, 120 },
          { { 60 }, { 64 }, { 120 }, { 72 }, { 76 }, { 60 } } },
        { "As Played keeps the order the keys went down", 4, 0, { 67, 60, 64 }, { { 67 }, { 60 }, { 64 }, { 67 } } },
        { "Chord alternates its octaves and holds its top at 127",
          6,
          1,
          { 64, 60, 120 },
          { { 60, 64, 120 }, { 72, 76, 127 }, { 60, 64, 120 } } },
        { "Chord sounds the lowest sixteen of twenty keys", 6, 0, twenty, { lowest16, lowest16 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Rig<NativeEngine> rig (44100.0);
        rig.engine.hostTempoValid = true;
        rig.engine.hostTempo = 120.0;
        rig.live.set ("ArpMode", (float) c.mode);
        rig.live.set ("ArpOctaveRange", (float) c.octaveRange);
        rig.live.set ("ArpClock", 4.0f);
        rig.render (16);
        for (int k : c.keys)
            rig.note (k);
        std::vector<std::vector<int>> steps;
        auto last = rig.engine.stepCounter;
        for (int s = 0; s < 6000 * (int) c.steps.size() && steps.size() < c.steps.size(); ++s)
        {
            rig.render (1);
            if (rig.engine.stepCounter == last)
                continue;
            last = rig.engine.stepCounter;
            const int count = std::min (rig.engine.arpSoundingCount, maxStepNotes);
            std::vector<int> notes (rig.engine.arpSoundingNotes, rig.engine.arpSoundingNotes + count);
            std::sort (notes.begin(), notes.end());
            steps.push_back (notes);
        }
        EXPECT_EQ (steps, c.steps);
    }
}

// A generated rhythm of the native engine always sounds its first step of
// every sixteen and leaves some of the others silent.
TEST (WavelornArpeggiator, GeneratedRhythmsSoundEverySixteenthStepFromTheFirst)
{
    Rig<NativeEngine> rig (44100.0);
    setUpArp (rig, 1);
    rig.live.set ("ArpPatternSelct", 5.0f);
    const auto run = runArp (rig, 33);
    ASSERT_EQ (run.notes.size(), 33u);
    for (size_t step : { 0u, 16u, 32u })
        EXPECT_NE (run.notes[step], -1) << step;
    EXPECT_NE (std::count (run.notes.begin(), run.notes.end(), -1), 0) << "a rhythm, not every step";
}

namespace
{
// Piecewise linear through (x, y) points, holding the ends outside.
double through (const std::vector<std::pair<double, double>>& points, double x)
{
    if (x <= points.front().first)
        return points.front().second;
    for (size_t i = 1; i < points.size(); ++i)
        if (x <= points[i].first)
        {
            const auto [x0, y0] = points[i - 1];
            const auto [x1, y1] = points[i];
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        }
    return points.back().second;
}

std::vector<std::pair<double, double>> atIntensities (std::array<double, 5> y)
{
    return { { 0, y[0] }, { 32, y[1] }, { 64, y[2] }, { 80, y[3] }, { 127, y[4] } };
}
} // namespace

// Types 1 to 6 drive the level the voices had before the part's gain
// (x t, t = 1 / (0.85 G)) through their curve at a drive interpolated in log
// and a level in dB, and restore it with u = 1 / t; 7 rectifies about an
// offset, 8 quantises, 9 holds, 10 and 11 filter.
TEST (WavelornModelledEffects, DistortionTypesFollowTheirCurvesAndTables)
{
    struct Shaper
    {
        std::array<double, 5> drive, level;
        std::function<double (double)> curve;
    };
    const auto tanh = [] (double y) { return std::tanh (y); };
    const std::array<Shaper, 6> shapers { {
        { { 1.13, 1.54, 2.25, 2.42, 3.2 }, { 0.6, -0.3, -0.25, 0.07, -2.13 }, tanh },
        { { 1.25, 1.63, 1.9, 2.74, 2.82 }, { -0.5, -0.24, -1.26, -1.54, -1.56 }, tanh },
        { { 1.9, 2.7, 3.58, 3.8, 4.47 }, { -1.0, -1.74, -1.2, -1.0, -1.96 }, tanh },
        { { 6.26, 7.83, 10.5, 15.8, 27.2 }, { -4.54, -5.18, -5.99, -6.26, -7.18 }, [] (double y) { return std::atan (y); } },
        { { 1.78, 5.22, 15.8, 59.6, 64.9 }, { -1.36, -3.34, -5.12, -5.69, -5.19 },
          [] (double y) { return juce::jlimit (-1.0, 1.0, y); } },
        { { 3.11, 5.07, 6.35, 10.65, 23.0 }, { -4.96, -5.26, -7.45, -7.44, -8.63 }, [] (double y) { return std::sin (y); } },
    } };
    const double rate = 48000.0;
    for (const float gain : { 1.0f / 0.85f, 2.0f })
    {
        const double t = 1.0 / (0.85 * gain), u = 1.0 / t;
        for (int type = 1; type <= 6; ++type)
            for (const double S : { 0.0, 20.0, 32.0, 50.0, 64.0, 100.0, 127.0 })
                for (const float x : { 0.05f, 0.4f, -0.9f })
                {
                    const auto& shaper = shapers[(size_t) type - 1];
                    std::array<double, 5> logs;
                    for (size_t i = 0; i < 5; ++i)
                        logs[i] = std::log (shaper.drive[i]);
                    const double D = std::exp (through (atIntensities (logs), S));
                    const double H = std::pow (10.0, through (atIntensities (shaper.level), S) / 20.0);
                    ModelledDistortion d;
                    float l = x, r = -x;
                    d.process (type, (float) (S / 127.0), gain, rate, l, r);
                    const double expected = shaper.curve (x * t * D) * H * u;
                    ASSERT_NEAR (l, expected, 1e-4 + 1e-4 * std::abs (expected))
                        << "type " << type << " at " << S << ", x " << x << ", gain " << gain;
                    ASSERT_NEAR (r, shaper.curve (-x * t * D) * H * u, 1e-4 + 1e-4 * std::abs (expected));
                }

        // 7: y = (|x t - a| - a) E through a DC blocker, turned over; on a
        // fresh unit the first sample is -y u.
        // (84.79 and 84.81 sit either side of a = 0.95, where E jumps.)
        for (const double S : { 0.0, 84.79, 84.81, 90.0, 104.0, 127.0 })
        {
            const double a = through ({ { 0, 1.05 }, { 80, 1.05 }, { 104, 0.55 }, { 127, 0.0 } }, S);
            double sum = 0.0, squares = 0.0;
            for (int k = 0; k < 64; ++k)
            {
                const double v = std::abs ((k + 0.5) / 32.0 - 1.0 - a);
                sum += v;
                squares += v * v;
            }
            const double sigma = std::sqrt (std::max (squares / 64.0 - (sum / 64.0) * (sum / 64.0), 1e-9));
            const double E = 0.57735 / sigma * (a > 0.95 ? 0.85 : 1.05);
            ModelledDistortion d;
            float l = 0.3f, r = -0.6f;
            d.process (7, (float) (S / 127.0), gain, rate, l, r);
            EXPECT_NEAR (l, -(std::abs (0.3 * t - a) - a) * E * u, 2e-3) << "rectifier at " << S;
            EXPECT_NEAR (r, -(std::abs (-0.6 * t - a) - a) * E * u, 2e-3) << "rectifier at " << S;
        }

        // 8: round (x t w) / w V u with w = 2^((127 - S) / 8) 0.75.
        for (const double S : { 0.0, 64.0, 100.0, 118.0, 127.0 })
        {
            const double w = std::exp2 ((127.0 - S) / 8.0) * 0.75;
            const double V = S <= 100.0 ? std::pow (10.0, 0.2 / 20.0) : std::pow (10.0, (S - 100.0) * 1.4 / 27.0 / 20.0);
            ModelledDistortion d;
            float l = 0.337f, r = -0.71f;
            d.process (8, (float) (S / 127.0), gain, rate, l, r);
            EXPECT_NEAR (l, std::round (0.337 * t * w) / w * V * u, 1e-5) << "bit reducer at " << S;
            EXPECT_NEAR (r, std::round (-0.71 * t * w) / w * V * u, 1e-5) << "bit reducer at " << S;
        }
    }

    // 9: at S = 127 each pair is held for 58 samples; up to 80 nothing is held.
    for (const auto [S, hold] : { std::pair { 127.0, 58 }, { 80.0, 1 }, { 96.0, 4 } })
    {
        ModelledDistortion d;
        std::vector<float> out;
        for (int i = 0; i < 400; ++i)
        {
            float l = (float) i, r = (float) -i;
            d.process (9, (float) (S / 127.0), 1.0f, rate, l, r);
            out.push_back (l);
        }
        if (hold == 1)
        {
            for (int i = 0; i < 400; ++i)
                ASSERT_EQ (out[(size_t) i], (float) i);
            continue;
        }
        std::vector<int> changes;
        for (size_t i = 1; i < out.size(); ++i)
            if (out[i] != out[i - 1])
                changes.push_back ((int) i);
        ASSERT_GE (changes.size(), 3u);
        for (size_t k = 1; k < changes.size(); ++k)
            EXPECT_EQ (changes[k] - changes[k - 1], hold) << "S " << S;
    }

    // 10 and 11: one-pole at 2^e Hz (tan-warped, so the low-pass is 3 dB down
    // there); 11 above 112 lowers its high-pass by up to 13 dB; at c = 0
    // both pass the input.
    const auto sineGain = [&] (int type, double S, double hz) {
        ModelledDistortion d;
        double in = 0.0, out = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const float x = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
            float l = x, r = x;
            d.process (type, (float) (S / 127.0), 1.0f, rate, l, r);
            if (i >= 24000)
            {
                in += (double) x * x;
                out += (double) l * l;
            }
        }
        return std::sqrt (out / in);
    };
    const double lowCut = std::exp2 (9.88), highCut = std::exp2 (9.5);
    EXPECT_NEAR (sineGain (10, 64.0, lowCut), std::sqrt (0.5), 0.01) << "low-pass at 2^9.88 Hz";
    EXPECT_NEAR (sineGain (11, 64.0, highCut), std::sqrt (0.5), 0.01) << "high-pass at 2^9.5 Hz";
    EXPECT_NEAR (sineGain (11, 127.0, 8000.0) / sineGain (11, 112.0, 8000.0), std::pow (10.0, -13.0 / 20.0), 1e-3);
    EXPECT_NEAR (sineGain (11, 120.0, 8000.0) / sineGain (11, 112.0, 8000.0), std::pow (10.0, -13.0 * 8.0 / 15.0 / 20.0),
                 1e-3);
    for (int type : { 10, 11 })
    {
        ModelledDistortion d;
        float l = 0.42f, r = -0.13f;
        d.process (type, 0.0f, 1.0f, rate, l, r);
        EXPECT_EQ (l, 0.42f);
        EXPECT_EQ (r, -0.13f);
    }
}

// The phaser's stages are RBJ all-passes at base x 2^(l depth + d_i), the
// right side 0.147 octave higher, l the LFO's triangle; recomputed every 16
// samples from the first.
TEST (WavelornModelledEffects, PhaserStagesSitWhereTheTriangleAndSpreadPutThem)
{
    const double rate = 48000.0;
    EffectFields e;
    e.phaserStageCount = 4;
    e.phaserBaseFrequency = 400.0f;
    e.phaserStageSpread = 0.5f;
    e.phaserQ = 1.3f;
    e.phaserLfoDepth = 2.0f;
    e.phaserLfoRate = 60.0f; // a cycle in 800 samples
    ModelledPhaser p;
    p.sampleRate = rate;
    p.reset();
    const auto check = [&] (double phase, const char* when) {
        const double l = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
        for (int i = 0; i < 4; ++i)
            for (int side = 0; side < 2; ++side)
            {
                const double hz = 400.0 * std::exp2 (l * 2.0 + (i - 1.5) * 0.5 + (side == 1 ? 0.147 : 0.0));
                const double w = juce::MathConstants<double>::twoPi * hz / rate, alpha = std::sin (w) / (2.0 * 1.3);
                const auto& s = p.stages[side][i];
                EXPECT_NEAR (s.b0, (1.0 - alpha) / (1.0 + alpha), 1e-5) << when << ", stage " << i << " side " << side;
                EXPECT_NEAR (s.b1, -2.0 * std::cos (w) / (1.0 + alpha), 1e-5) << when << ", stage " << i;
                EXPECT_EQ (s.a1, s.b1);
                EXPECT_EQ (s.a2, s.b0);
            }
    };
    float l = 0.0f, r = 0.0f;
    p.process (e, l, r);
    check (60.0 / rate, "the first sample");
    for (int i = 1; i < 16; ++i)
        p.process (e, l, r);
    check (60.0 / rate, "until the 16th sample");
    p.process (e, l, r);
    check (17 * 60.0 / rate, "the 17th sample");
    for (int i = 17; i < 17 + 16 * 30; ++i)
        p.process (e, l, r);
    check ((17 + 16 * 30) * 60.0 / rate, "past the turn of the triangle");

    // Without feedback the cascade passes a steady tone at its level.
    ModelledPhaser q;
    q.sampleRate = rate;
    q.reset();
    e.phaserLfoRate = 0.0f;
    double in = 0.0, out = 0.0;
    for (int i = 0; i < 48000; ++i)
    {
        float a = (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate), b = a;
        q.process (e, a, b);
        if (i >= 24000)
        {
            const double x = std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate);
            in += x * x;
            out += (double) a * a;
        }
    }
    EXPECT_NEAR (std::sqrt (out / in), 1.0, 1e-3) << "all-passes";
}

// The chorus reads each side base +- m x g ms back, m = min (2 base, 10 depth),
// mixes cos (e) dry and 0.9 sin (e) wet, and feeds the taps back; its random
// shapes draw from the 48-bit generator seeded 24301.
TEST (WavelornModelledEffects, ChorusTapsMixesAndRandomShapes)
{
    const double rate = 48000.0;
    const auto impulse = [&] (float baseMs, float depth, float feedback, float mix, int samples) {
        ModelledChorus c;
        c.prepare (rate);
        std::vector<float> left, right;
        for (int i = 0; i < samples; ++i)
        {
            float l = i == 0 ? 1.0f : 0.0f, r = l;
            c.process (l, r, rate, 0.01f, baseMs, depth, feedback, mix, 3); // square, the first half: g = +1
            left.push_back (l);
            right.push_back (r);
        }
        return std::pair { left, right };
    };
    {
        // 5 ms base, depth 0.2: m = 2 ms, so 7 ms left and 3 ms right.
        const auto [left, right] = impulse (5.0f, 0.2f, 0.0f, 1.0f, 1000);
        EXPECT_NEAR (left[336], 0.9f, 1e-3f);
        EXPECT_NEAR (right[144], 0.9f, 1e-3f);
        EXPECT_NEAR (left[144], 0.0f, 1e-3f);
        EXPECT_NEAR (left[0], 0.0f, 1e-6f) << "fully wet";
        // 1 ms base, depth 1: m = min (2, 10) = 2 ms; the right delay floors
        // at 0.05 ms, 2.4 samples, read between its neighbours.
        const auto [l2, r2] = impulse (1.0f, 1.0f, 0.0f, 1.0f, 400);
        EXPECT_NEAR (l2[144], 0.9f, 1e-3f);
        EXPECT_NEAR (r2[2], 0.9f * 0.6f, 1e-3f);
        EXPECT_NEAR (r2[3], 0.9f * 0.4f, 1e-3f);
    }
    {
        const auto [left, right] = impulse (5.0f, 0.2f, 0.5f, 0.5f, 1000);
        const float dry = (float) std::cos (juce::MathConstants<double>::pi / 4.0);
        const float wet = 0.9f * (float) std::sin (juce::MathConstants<double>::pi / 4.0);
        EXPECT_NEAR (left[0], dry, 1e-5f);
        EXPECT_NEAR (left[336], wet, 1e-3f);
        EXPECT_NEAR (left[672], wet * 0.5f, 1e-3f) << "fed back once";
    }

    // S&H: each cycle takes a new value 2 r - 1, r from the 48-bit step, and
    // the one before becomes the previous.
    ModelledChorus c;
    c.prepare (rate);
    std::vector<std::pair<double, double>> drawn; // current, previous
    for (int i = 0; i < 480 * 5 + 240; ++i)
    {
        const float before = c.current;
        float l = 0.0f, r = 0.0f;
        c.process (l, r, rate, 100.0f, 5.0f, 0.2f, 0.0f, 1.0f, 4);
        if (c.current != before)
            drawn.emplace_back (c.current, c.previous);
    }
    ASSERT_EQ (drawn.size(), 5u) << "one draw a cycle";
    std::uint64_t seed = 24301;
    double previous = 0.0;
    for (size_t cycle = 0; cycle < drawn.size(); ++cycle)
    {
        seed = (seed * 25214903917ULL + 11ULL) & ((1ULL << 48) - 1);
        const double value = 2.0 * std::min ((double) (std::uint32_t) (seed >> 16) * 0x1.0p-32, 0.9999999) - 1.0;
        EXPECT_NEAR (drawn[cycle].first, value, 1e-6) << "cycle " << cycle;
        EXPECT_NEAR (drawn[cycle].second, previous, 1e-6);
        previous = value;
    }
}

// The delay's output taps sit at their times, its feedback tap at the
// feedback time, on both sides.
TEST (WavelornModelledEffects, DelayTapsAndFeedbackSitAtTheirTimes)
{
    const double rate = 48000.0;
    EffectFields e;
    e.delayLeftTime = 10.0f;
    e.delayRightTime = 20.0f;
    e.delayFeedbackTime = 10.0f;
    e.delayFeedbackAmount = 0.5f;
    e.delayLfoDepth = 0.0f;
    e.delayColourKind = 0;
    ModelledDelay d;
    d.prepare (rate);
    std::vector<float> left, right;
    for (int i = 0; i < 2400; ++i)
    {
        float l = 0.0f, r = 0.0f;
        d.process (i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f, l, r, e);
        left.push_back (l);
        right.push_back (r);
    }
    // Left: the tap at 10 ms hears the impulse, then its echoes every 10 ms.
    for (const auto [at, level] : { std::pair { 480, 1.0f }, { 960, 0.5f }, { 1440, 0.25f } })
        EXPECT_NEAR (left[(size_t) at], level, 1e-3f) << "left " << at;
    // Right: the buffer echoes every 10 ms; the tap 20 ms back hears them.
    for (const auto [at, level] : { std::pair { 960, 1.0f }, { 1440, 0.5f }, { 1920, 0.25f } })
        EXPECT_NEAR (right[(size_t) at], level, 1e-3f) << "right " << at;
    EXPECT_NEAR (right[480], 0.0f, 1e-4f);
}

// The reverb's combs are 1327 .. 2269 samples at 44.1 kHz scaled to the rate,
// each with the gain 10^(-3 L / (sr decay)), all 1 past 200 s.
TEST (WavelornModelledEffects, ReverbLinesAndTheirDecay)
{
    const double rate = 48000.0;
    const int lengths[] { 1327, 1453, 1601, 1733, 1867, 1999, 2143, 2269 };
    const int allPasses[] { 142, 107, 379, 277 };
    ModelledReverb rv;
    rv.prepare (rate);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ ((int) rv.combs[i].size(), (int) (lengths[i] * rate / 44100.0));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ ((int) rv.allPasses[i].size(), (int) (allPasses[i] * rate / 44100.0));
    EXPECT_EQ ((int) rv.preDelay[0].size(), (int) (0.4 * rate) + 2);
    for (const float decay : { 0.01f, 2.5f, 250.0f })
    {
        float l = 0.0f, r = 0.0f;
        rv.process (0.0f, 0.0f, l, r, decay, 0.0f, 0.0f, 0);
        for (int i = 0; i < 8; ++i)
        {
            const double L = (double) rv.combs[i].size();
            const double expected = decay > 200.0f ? 1.0 : std::pow (10.0, -3.0 * L / (rate * std::max (decay, 0.05f)));
            EXPECT_NEAR (rv.gains[i], expected, 1e-6) << "decay " << decay << ", line " << i;
        }
    }

    // The tail falls 60 dB over the decay: compare the level a decay apart.
    ModelledReverb tail;
    tail.prepare (rate);
    const float decay = 1.0f;
    std::vector<double> energy;
    for (int i = 0; i < (int) (2.5 * rate); ++i)
    {
        float l = 0.0f, r = 0.0f;
        tail.process (i == 0 ? 1.0f : 0.0f, i == 0 ? -0.5f : 0.0f, l, r, decay, 0.0f, 0.0f, 0);
        if (i % 4800 == 0)
            energy.push_back (0.0);
        energy.back() += (double) l * l + (double) r * r;
    }
    // Windows of 0.1 s: from 0.5 s to 1.5 s the level falls by about 60 dB.
    const double fall = 10.0 * std::log10 (energy[5] / energy[15]);
    EXPECT_NEAR (fall, 60.0, 6.0);
}

//==============================================================================
namespace
{
// Every stage of the chain off.
std::vector<std::pair<const char*, float>> chainOff()
{
    return { { "DistortionCurve", 0 }, { "FilterBankType", 0 }, { "VocoderMode", 0 }, { "BassIntensity", 0 },
             { "LoweqGain", 64 },      { "MideqGain", 64 },      { "HigheqGain", 64 },  { "PhaserMix", 0 },
             { "ChorusMix", 0 },       { "DelaySend", 0 },       { "ReverbSend", 0 },   { "Atomizer", 0 },
             { "InputRingmodulator", 0 } };
}

// One part's effect chain on its own, with the values a patch gives it and
// every stage not named there off.
template <typename EngineType>
struct ChainRig
{
    static constexpr bool original = std::is_same_v<EngineType, OriginalEngine>;

    ChainRig (double rate, std::initializer_list<std::pair<const char*, float>> values) : rig (rate), part (! original)
    {
        for (const auto& [id, v] : chainOff())
            rig.live.set (id, v);
        for (const auto& [id, v] : values)
            rig.live.set (id, v);
        rig.render();
        params = rig.engine.layerParams[0];
        context.random = &random;
        part.context = &context;
        part.createEffectModules();
        context.distortionDrive = part.rackModule (LayerPart::distortion)->getParameterIndex ("drive");
        context.phaserDryWet = part.rackModule (LayerPart::phaser)->getParameterIndex ("dryWet");
        context.chorusDryWet = part.rackModule (LayerPart::chorus)->getParameterIndex ("dryWet");
        context.combFreq = part.rackModule (LayerPart::comb)->getParameterIndex ("freq");
        context.vowelVowel = part.rackModule (LayerPart::vowel)->getParameterIndex ("vowel");
        part.prepare (rate);
        part.layerParams = &params;
        part.applyEffectValues (params);
        part.gain = 1.0f;
    }

    float process (float x)
    {
        float l = x, r = x;
        part.processEffects (true, l, r, modulation);
        return l;
    }

    Rig<EngineType> rig;
    LayerParams params;
    juce::Random random { 11 };
    EffectContext context;
    LayerPart part;
    float modulation[numEffectModulations] = {};
};

// Peak level of a sine at `hz` after a second through the chain.
template <typename EngineType>
double sineGain (ChainRig<EngineType>& c, double hz, double rate)
{
    double peak = 0.0;
    const int n = (int) rate;
    for (int i = 0; i < n + (int) (0.1 * rate); ++i)
    {
        const float y = c.process (0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate));
        if (i >= n)
            peak = std::max (peak, (double) std::abs (y));
    }
    return peak / 0.5;
}
} // namespace

// With every effect off the native chain passes the pair untouched; the
// modelled chain always passes its presence peak, +1.6 dB at 5 kHz.
TEST (WavelornEffectChain, EverythingOffPassesThePairOrThePresencePeak)
{
    const double rate = 44100.0;
    ChainRig<NativeEngine> native (rate, {});
    for (int i = 0; i < 4000; ++i)
    {
        const float x = 0.7f * (float) std::sin (0.0371 * i) + 0.2f * (float) std::sin (1.91 * i);
        ASSERT_EQ (native.process (x), x) << i;
    }
    const struct
    {
        double hz, gainDb, tolerance;
    } points[] = { { 5000.0, 1.6, 0.02 }, { 100.0, 0.0, 0.05 } };
    for (const auto& p : points)
    {
        ChainRig<OriginalEngine> original (rate, {});
        EXPECT_NEAR (juce::Decibels::gainToDecibels (sineGain (original, p.hz, rate)), p.gainDb, p.tolerance)
            << p.hz << " Hz";
    }
}

// At full send the modelled delay and reverb leave only their own output;
// one step below, and in the native engine at any send, the dry pair stays.
TEST (WavelornEffectChain, AFullSendMutesTheDryPairInTheModelledEngineOnly)
{
    const double rate = 44100.0;
    // 343 ms of delay, 60 ms of reverb pre-delay: the first 40 ms hold only
    // the dry pair, or nothing.
    const int early = (int) (0.04 * rate);
    const struct
    {
        const char *mode, *send;
    } sends[] = { { "DelayMode", "DelaySend" }, { "ReverbMode", "ReverbSend" } };
    for (const auto& s : sends)
    {
        SCOPED_TRACE (s.send);
        const std::initializer_list<std::pair<const char*, float>> shared { { s.mode, 1 }, { "DelayTime", 64 },
                                                                            { "DelayFeedback", 0 },
                                                                            { "ReverbPredelay", 20 } };
        ChainRig<OriginalEngine> full (rate, shared);
        full.params.effects.delaySend = full.params.effects.reverbSend = 0.0f;
        (s.send[0] == 'D' ? full.params.effects.delaySend : full.params.effects.reverbSend) = 1.0f;
        ChainRig<OriginalEngine> below (rate, shared);
        below.params.effects.delaySend = below.params.effects.reverbSend = 0.0f;
        (s.send[0] == 'D' ? below.params.effects.delaySend : below.params.effects.reverbSend) = 126.0f / 127.0f;
        ChainRig<NativeEngine> native (rate, shared);
        native.params.effects.delaySend = native.params.effects.reverbSend = 0.0f;
        (s.send[0] == 'D' ? native.params.effects.delaySend : native.params.effects.reverbSend) = 1.0f;
        double belowPeak = 0.0;
        for (int i = 0; i < early; ++i)
        {
            const float x = 0.5f * (float) std::sin (0.05 * i);
            ASSERT_EQ (full.process (x), 0.0f) << i;
            belowPeak = std::max (belowPeak, (double) std::abs (below.process (x)));
            ASSERT_NEAR (native.process (x), x, 1.0e-6f) << i;
        }
        EXPECT_GT (belowPeak, 0.45);
    }
}

// After a send returns to 0 its stage rings on for floor(T x rate) - 1
// samples and then stops: delay 12 s, reverb 30 s (modelled) or 20 s
// (native).
TEST (WavelornEffectChain, SendTailsRingForTheirLengthThenStop)
{
    const juce::ScopedNoDenormals noDenormals;
    const double rate = 8000.0;
    auto run = [rate] (auto& c, float& send, double seconds) {
        juce::Random noise (5);
        send = 0.5f;
        for (int i = 0; i < (int) rate; ++i)
            c.process (noise.nextFloat() - 0.5f);
        send = 0.0f;
        const int n = (int) (seconds * rate);
        double lastRinging = 0.0, afterwards = 0.0;
        for (int k = 1; k <= n + 200; ++k)
        {
            const double y = std::abs (c.process (0.0f));
            if (k >= n - 100 && k <= n - 1)
                lastRinging = std::max (lastRinging, y);
            if (k >= n)
                afterwards = std::max (afterwards, y);
        }
        EXPECT_GT (lastRinging, 1.0e-7) << "still ringing in its last samples";
        EXPECT_EQ (afterwards, 0.0) << "stopped";
    };
    {
        SCOPED_TRACE ("modelled delay");
        ChainRig<OriginalEngine> c (rate, { { "DelayMode", 1 }, { "DelayTime", 127 }, { "DelayFeedback", 127 } });
        run (c, c.params.effects.delaySend, 12.0);
    }
    {
        SCOPED_TRACE ("native delay");
        ChainRig<NativeEngine> c (rate, { { "DelayMode", 1 }, { "DelayTime", 127 }, { "DelayFeedback", 127 } });
        run (c, c.params.effects.delaySend, 12.0);
    }
    {
        SCOPED_TRACE ("modelled reverb");
        ChainRig<OriginalEngine> c (rate, { { "ReverbMode", 1 }, { "ReverbTime", 127 } });
        run (c, c.params.effects.reverbSend, 30.0);
    }
    {
        SCOPED_TRACE ("native reverb");
        ChainRig<NativeEngine> c (rate, { { "ReverbMode", 1 }, { "ReverbTime", 127 } });
        run (c, c.params.effects.reverbSend, 20.0);
    }
}

// The effect fields a patch gives, both engines, against the conversion of
// each field.
TEST (WavelornEffects, EffectFieldsFromThePatchValues)
{
    struct Case
    {
        std::vector<std::pair<const char*, float>> values;
        std::function<float (const EffectFields&)> field;
        float native, original;
    };
    const float third = 2.0f / 3.0f - 1.0f;
    const float none = std::numeric_limits<float>::quiet_NaN(); // a field the engine does not have
    const Case cases[] = {
        { { { "DistortionCurve", 30 } }, [] (auto& e) { return (float) e.distortionCurve; }, 25, 25 },
        { { { "FilterBankType", 14 } }, [] (auto& e) { return (float) e.filterBankType; }, 11, 11 },
        { { { "CharacterType", 12 } }, [] (auto& e) { return (float) e.characterType; }, 8, 8 },
        { { { "VocoderBands", 10 } }, [] (auto& e) { return e.vocoderBands; }, 0, 0 },
        { { { "VocoderBands", 11 } }, [] (auto& e) { return e.vocoderBands; }, 1, 1 },
        { { { "VocoderBands", 21 } }, [] (auto& e) { return e.vocoderBands; }, 1, 1 },
        { { { "VocoderBands", 22 } }, [] (auto& e) { return e.vocoderBands; }, 2, 2 },
        { { { "VocoderAttack", 127 }, { "VocoderRelease", 127 } }, [] (auto& e) { return e.vocoderAttack + e.vocoderRelease; }, 599.1f, 599.1f },
        // Unlinked, the modulator centre is its own; linked, the carrier's
        // within two octaves; either way 100 .. 5000 Hz.
        { { { "VocoderLink", 0 }, { "VocoderModulatorCenterFrequency", 127 } }, [] (auto& e) { return e.vocoderModCentre; }, 5000, 5000 },
        { { { "VocoderLink", 0 }, { "VocoderModulatorCenterFrequency", 0 } }, [] (auto& e) { return e.vocoderModCentre; }, 100, 100 },
        { { { "VocoderLink", 1 }, { "VocoderCarrierCenterFrequency", 0 }, { "VocoderModulatorFrequencyOffset", 127 } },
          [] (auto& e) { return e.vocoderModCentre; }, 391.4289f, 391.4289f }, // 100 x 2^(2 x 63 / 64)
        { { { "VocoderLink", 1 }, { "VocoderCarrierCenterFrequency", 0 }, { "VocoderModulatorFrequencyOffset", 0 } },
          [] (auto& e) { return e.vocoderModCentre; }, 100, 100 },
        { { { "CharacterType", 7 }, { "BassIntensity", 127 }, { "BassTune", 127 } }, [] (auto& e) { return e.widenerWidth; }, 200, 200 },
        { { { "CharacterType", 7 }, { "BassIntensity", 127 }, { "BassTune", 127 } }, [] (auto& e) { return e.widenerBassMono; }, 260, 260 },
        { { { "CharacterType", 6 }, { "BassIntensity", 127 }, { "BassTune", 127 } }, [] (auto& e) { return e.widenerBassMono; }, 0, 0 },
        // The modelled engine's high band past 0.45 x rate (here 48 kHz)
        // gives no gain.
        { { { "HigheqFrequency", 127 }, { "HigheqGain", 127 } }, [] (auto& e) { return e.eqOn ? 1.0f : 0.0f; }, 1, 0 },
        { { { "HigheqFrequency", 64 }, { "HigheqGain", 127 } }, [] (auto& e) { return e.eqOn ? 1.0f : 0.0f; }, 1, 1 },
        { { { "PhaserMode", 9 } }, [] (auto& e) { return e.phaserStages; }, 5, 5 },
        { { { "PhaserRate", 127 } }, [] (auto& e) { return e.phaserRate; }, 10, 10 },
        { { { "ChorusType", 0 } }, [] (auto& e) { return (float) e.chorusType; }, 0, 1 },
        { { { "ChorusType", 6 }, { "ChorusRate", 127 } }, [] (auto& e) { return e.chorusRate; }, 20, 20 },
        { { { "ChorusType", 6 }, { "ChorusRate", 0 } }, [] (auto& e) { return e.chorusRate; }, 0.7f, 0.7f },
        { { { "ChorusType", 2 }, { "ChorusLfoShape", 5 } }, [] (auto& e) { return e.chorusLfoShape; }, 1, 5 },
        { { { "ChorusType", 1 }, { "ChorusLfoShape", 5 } }, [] (auto& e) { return e.chorusLfoShape; }, 3, 5 },
        { { { "ChorusType", 5 } }, [] (auto& e) { return e.chorusVoices + 10 * e.chorusSpread; }, 1, 1 },
        { { { "ChorusType", 3 } }, [] (auto& e) { return e.chorusVoices; }, 4, 4 },
        { { { "ChorusType", 4 } }, [] (auto& e) { return e.chorusVoices; }, 3, 3 },
        { { { "ChorusDelay", 0 } }, [] (auto& e) { return e.chorusBaseDelay; }, 1, 0.1f },
        { { { "ChorusDelay", 127 } }, [] (auto& e) { return e.chorusBaseDelay; }, 20, 20 },
        // Delay modes: the native ratio and tap mode, the modelled taps at
        // T = 343 ms ("DelayTime" 64).
        { { { "DelayMode", 2 } }, [] (auto& e) { return e.delayRatio * 10 + e.delayTapMode; }, -3, none },
        { { { "DelayMode", 3 } }, [] (auto& e) { return e.delayRatio * 10 + e.delayTapMode; }, -0.5f, none },
        { { { "DelayMode", 4 } }, [] (auto& e) { return e.delayRatio * 10 + e.delayTapMode; }, -2, none },
        { { { "DelayMode", 5 } }, [] (auto& e) { return e.delayRatio * 10 + e.delayTapMode; }, 0.75f, none },
        { { { "DelayMode", 13 } }, [] (auto& e) { return e.delayRatio; }, third, none },
        { { { "DelayMode", 12 } }, [] (auto& e) { return e.delayRatio; }, 0.5f, none },
        { { { "DelayMode", 13 }, { "DelayTime", 64 } }, [] (auto& e) { return e.delayLeftTime + e.delayFeedbackTime; }, none, 1029 },
        { { { "DelayMode", 13 }, { "DelayTime", 64 } }, [] (auto& e) { return e.delayRightTime; }, none, 343 },
        { { { "DelayMode", 2 }, { "DelayTime", 64 } }, [] (auto& e) { return e.delayRightTime; }, none, 171.5f },
        { { { "DelayTime", 127 }, { "DelayClock", 0 } }, [] (auto& e) { return e.delayTime; }, 1500, none },
        { { { "DelayTime", 0 }, { "DelayClock", 0 } }, [] (auto& e) { return e.delayTime; }, 1, none },
        { { { "DelayType", 3 }, { "DelayTapeDelayModulation", 127 } }, [] (auto& e) { return e.tapeWow; }, 100, 100 },
        { { { "DelayType", 1 }, { "DelayTapeDelayModulation", 127 } }, [] (auto& e) { return e.tapeWow + e.tapeFlutter + e.tapeDrive; }, 135, 135 },
        { { { "DelayType", 0 }, { "DelayTapeDelayModulation", 127 } }, [] (auto& e) { return e.tapeWow + e.tapeFlutter + e.tapeDrive; }, 0, 0 },
        { { { "ReverbMode", 1 }, { "ReverbFeedback", 127 } }, [] (auto& e) { return e.reverbFeedback; }, 0, 0 },
        { { { "ReverbMode", 2 }, { "ReverbFeedback", 127 } }, [] (auto& e) { return e.reverbFeedback; }, 90, 90 },
        { { { "ReverbType", 3 }, { "ReverbTime", 127 } }, [] (auto& e) { return e.reverbRoomSize + e.reverbDecay; }, 120, 120 },
        { { { "ReverbType", 0 }, { "ReverbTime", 0 } }, [] (auto& e) { return e.reverbRoomSize + e.reverbDecay; }, 10.3f, 10.3f },
        { { { "ReverbPredelay", 127 } }, [] (auto& e) { return e.reverbPreDelay; }, 200, 200 },
        { { { "ReverbPredelay", 46 } }, [] (auto& e) { return e.reverbPreDelay; }, 100, 100 },
        { { { "SecondOutputBalance", 64 } }, [] (auto& e) { return e.secondOutputBalance; }, 0, 0 },
        { { { "SecondOutputBalance", 0 } }, [] (auto& e) { return e.secondOutputBalance; }, 0, 0 },
        { { { "SecondOutputBalance", 127 } }, [] (auto& e) { return e.secondOutputBalance; }, 63.0f / 64, 63.0f / 64 },
        { { { "GranulatorSize", 127 }, { "GranulatorFreeze", 1 } }, [] (auto& e) { return e.grainSize + e.grainFreeze; }, 501, 501 },
        { { { "GranulatorPitch", 0 }, { "GranulatorGrains", 127 } }, [] (auto& e) { return e.grainPitch + e.grains; }, 0, 0 },
    };
    auto check = [&] (auto& rig, bool isOriginal) {
        for (const auto& c : cases)
        {
            LiveValues fresh;
            rig.live.values.swap (fresh.values);
            rig.engine.bindPatchParameters ([&rig] (const juce::String& id) { return rig.live.find (id); });
            for (const auto& [id, v] : c.values)
                rig.live.set (id, v);
            rig.render();
            const float expected = isOriginal ? c.original : c.native;
            const auto& e = rig.engine.layerParams[0].effects;
            if (std::isnan (expected))
                continue;
            EXPECT_NEAR (c.field (e), expected, 1e-3f * std::max (1.0f, std::abs (expected)))
                << c.values[0].first << " " << c.values[0].second << (isOriginal ? " original" : " native");
        }
    };
    Rig<NativeEngine> native;
    check (native, false);
    Rig<OriginalEngine> original;
    check (original, true);
}

// The modelled chorus, delay and reverb are linear: a loud signal fed back
// rings up to the level its feedback gives, however high that is.
TEST (WavelornModelledEffects, LoudSignalsRingUpToTheirFeedbackLevel)
{
    const double rate = 48000.0;
    {
        // A constant 1 through a fixed 5 ms tap fed back at 0.95 settles at
        // 1 / (1 - 0.95) = 20 in the line; the full mix gives 0.9 of it.
        ModelledChorus c;
        c.prepare (rate);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < (int) rate; ++i)
        {
            l = r = 1.0f;
            c.process (l, r, rate, 0.5f, 5.0f, 0.0f, 0.95f, 1.0f, 0);
        }
        EXPECT_NEAR (l, 0.9f * 20.0f, 0.2f);
        EXPECT_NEAR (r, 0.9f * 20.0f, 0.2f);
    }
    {
        // 3 into a 10 ms delay fed back at 0.88: 3 / 0.12 = 25.
        EffectFields e;
        e.delayLeftTime = e.delayRightTime = e.delayFeedbackTime = 10.0f;
        e.delayFeedbackAmount = 0.88f;
        e.delayLfoDepth = 0.0f;
        e.delayColourKind = 0;
        ModelledDelay d;
        d.prepare (rate);
        float l = 0.0f, r = 0.0f;
        for (int i = 0; i < (int) rate; ++i)
            d.process (3.0f, 3.0f, l, r, e);
        EXPECT_NEAR (l, 25.0f, 0.1f);
        EXPECT_NEAR (r, 25.0f, 0.1f);
    }
    {
        // A decaying reverb: an impulse 1000 times larger comes out 1000
        // times larger.
        auto response = [rate] (float size) {
            ModelledReverb v;
            v.prepare (rate);
            std::vector<float> out;
            for (int i = 0; i < 8000; ++i)
            {
                float l = 0.0f, r = 0.0f;
                v.process (i == 0 ? size : 0.0f, i == 0 ? size : 0.0f, l, r, 2.0f, 0.0f, 0.0f, 0);
                out.push_back (l);
            }
            return out;
        };
        const auto unit = response (1.0f), loud = response (1000.0f);
        double peak = 0.0, worst = 0.0;
        for (size_t i = 0; i < unit.size(); ++i)
        {
            peak = std::max (peak, (double) std::abs (loud[i]));
            worst = std::max (worst, (double) std::abs (loud[i] - 1000.0f * unit[i]));
        }
        EXPECT_GT (peak, 16.0);
        EXPECT_LT (worst, 1.0e-4 * peak);
    }
}

// Swing stretches the even steps by 1 + s and shortens the odd ones by
// 1 - s, counting from step 0; a note lasts its share of its step, and a
// very short clock still gives steps of 16 samples and notes of 8.
TEST (WavelornArpeggiator, SwingNoteLengthAndTheShortestStepsAndNotes)
{
    struct Run
    {
        std::vector<std::int64_t> steps, noteEnds;
    };
    auto run = [] (auto& rig, double tempo, float swing, float noteLength, int steps) {
        rig.engine.hostTempoValid = true;
        rig.engine.hostTempo = tempo;
        rig.live.set ("ArpMode", 1.0f);
        rig.live.set ("ArpClock", 4.0f); // a quarter beat
        rig.live.set ("ArpPatternSelct", 1.0f);
        rig.live.set ("ArpSwing", swing);
        rig.live.set ("ArpNoteLength", noteLength);
        rig.render (16);
        rig.note (60);
        Run r;
        auto last = rig.engine.stepCounter;
        bool sounding = false;
        for (std::int64_t s = 0; (int) r.steps.size() < steps && s < 200000; ++s)
        {
            rig.render (1);
            if (sounding && rig.engine.arpSoundingCount == 0)
                r.noteEnds.push_back (s);
            if (rig.engine.stepCounter != last)
            {
                last = rig.engine.stepCounter;
                r.steps.push_back (s);
            }
            sounding = rig.engine.arpSoundingCount > 0;
        }
        return r;
    };
    const double quarter = 0.25 * 60.0 / 120.0 * 44100.0; // 5512.5 samples
    const struct
    {
        bool original;
        float swing, share; // "ArpSwing", and the swing it gives
    } swings[] = { { false, 127.0f, 0.33f }, { false, 63.5f, 0.165f }, { true, 127.0f, 0.5f }, { true, 64.0f, 32.0f / 127.0f } };
    for (const auto& sw : swings)
    {
        SCOPED_TRACE (std::string (sw.original ? "original " : "native ") + std::to_string (sw.swing));
        Run r;
        if (sw.original)
        {
            Rig<OriginalEngine> rig (44100.0);
            r = run (rig, 120.0, sw.swing, 64.0f, 9);
        }
        else
        {
            Rig<NativeEngine> rig (44100.0);
            r = run (rig, 120.0, sw.swing, 64.0f, 9);
        }
        ASSERT_EQ (r.steps.size(), 9u);
        // Step 0 is one sample short (the countdown starts at 0); the others
        // fall within a sample of their share.
        for (size_t k = 1; k + 1 < r.steps.size(); ++k)
        {
            const double expected = quarter * ((k % 2) == 0 ? 1.0 + sw.share : 1.0 - sw.share);
            EXPECT_NEAR ((double) (r.steps[k + 1] - r.steps[k]), expected, 1.0) << "step " << k;
        }
        EXPECT_NEAR ((double) (r.steps[0 + 1] - r.steps[0]), quarter * (1.0 + sw.share) - 1.0, 1.0);
        EXPECT_NEAR ((double) (r.steps[8] - r.steps[0]), 8 * quarter - 1.0, 1.0) << "a bar is still a bar";
        // "ArpNoteLength" 64: 0.05 + 0.95 x 64 / 127 of the step.
        ASSERT_GE (r.noteEnds.size(), 2u);
        const double share = 0.05 + 0.95 * 64.0 / 127.0;
        EXPECT_NEAR ((double) (r.noteEnds[1] - r.steps[1]), share * quarter * (1.0 - sw.share), 1.0);
    }

    // At 100000 BPM a quarter beat is 6.6 samples: steps of 16, and notes
    // of the shortest length last 8.
    Rig<NativeEngine> fast (44100.0);
    const auto r = run (fast, 100000.0, 0.0f, 0.0f, 6);
    ASSERT_EQ (r.steps.size(), 6u);
    for (size_t k = 1; k + 1 < r.steps.size(); ++k)
        EXPECT_EQ (r.steps[k + 1] - r.steps[k], 16) << k;
    ASSERT_GE (r.noteEnds.size(), 3u);
    EXPECT_EQ (r.noteEnds[1] - r.steps[1], 8);
    EXPECT_EQ (r.noteEnds[2] - r.steps[2], 8);
}

//==============================================================================
namespace
{
// Level of a sine of `hz` in x (Goertzel), as an amplitude.
double toneLevel (const std::vector<float>& x, double hz, double rate)
{
    const double w = juce::MathConstants<double>::twoPi * hz / rate, k = 2.0 * std::cos (w);
    double s1 = 0.0, s2 = 0.0;
    for (const float v : x)
    {
        const double s0 = v + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt (std::max (power, 0.0)) / (double) x.size();
}

// The left and right outputs for a sine of `hz` in both channels, after a
// second of settling.
std::pair<std::vector<float>, std::vector<float>> throughChain (ChainRig<NativeEngine>& c, double hz, double rate,
                                                                int keep)
{
    std::vector<float> left, right;
    const int settle = (int) rate;
    for (int i = 0; i < settle + keep; ++i)
    {
        float l = (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / rate), r = l;
        c.part.processEffects (true, l, r, c.modulation);
        if (i >= settle)
        {
            left.push_back (l);
            right.push_back (r);
        }
    }
    return { left, right };
}

// The pole filters' cutoff for a "FilterBankFrequency" value.
double filterbankCutoff (float value)
{
    return juce::jlimit (20.0, 20000.0, 25.9 * std::exp2 (127.0 * (value / 127.0) / 12.9));
}
} // namespace

// The ring modulator multiplies by its own sine from the first sample on,
// at the frequency the position gives, the right one shifted by the stereo
// phase.
TEST (WavelornFilterbank, RingModulatorRunsAtItsFrequencyFromTheFirstSample)
{
    const double rate = 48000.0;
    for (const float phaseValue : { 64.0f, 127.0f, 0.0f })
    {
        ChainRig<NativeEngine> c (rate, { { "FilterBankType", 1 }, { "FilterBankMix", 127 },
                                          { "FilterBankFrequency", 63.5f }, { "FilterBankStereoPhase", phaseValue } });
        const double hz = 20.0 * std::exp2 (9.97 * 0.5);
        const double p = juce::jlimit (-1.0, 1.0, (phaseValue - 64.0) / 64.0);
        for (int i = 0; i < 2000; ++i)
        {
            float l = 0.5f, r = 0.5f;
            c.part.processEffects (true, l, r, c.modulation);
            const double theta = juce::MathConstants<double>::twoPi * hz * (i + 1) / rate;
            ASSERT_NEAR (l, 0.5 * std::sin (theta), 2e-4) << "left " << i << " at phase " << phaseValue;
            ASSERT_NEAR (r, 0.5 * std::sin (theta + juce::MathConstants<double>::pi * p), 2e-4)
                << "right " << i << " at phase " << phaseValue;
        }
    }
}

// The shifter moves a tone by |d| x d x 2500 Hz, d = 2 x position - 1, and
// keeps only that one side: the mirrored band stays 40 dB down.
TEST (WavelornFilterbank, FrequencyShifterMovesAToneToOneSideOnly)
{
    const double rate = 48000.0;
    const struct
    {
        float value;
        double tone, shift;
    } shifts[] = { { 127.0f, 1000.0, 2500.0 }, { 0.0f, 4000.0, -2500.0 },  { 95.25f, 1000.0, 625.0 },
                   { 127.0f, 5000.0, 2500.0 }, { 127.0f, 10000.0, 2500.0 }, { 0.0f, 12000.0, -2500.0 },
                   { 63.5f, 3000.0, 0.0 } };
    for (const auto& s : shifts)
    {
        ChainRig<NativeEngine> c (rate, { { "FilterBankType", 2 }, { "FilterBankMix", 127 },
                                          { "FilterBankFrequency", s.value } });
        const auto [left, right] = throughChain (c, s.tone, rate, 9600);
        const double heard = toneLevel (left, s.tone + s.shift, rate);
        EXPECT_NEAR (heard, 1.0, 0.02) << s.tone << " Hz shifted " << s.shift;
        if (s.shift != 0.0)
        {
            EXPECT_LT (toneLevel (left, std::abs (s.tone - s.shift), rate), 0.01) << s.tone << " Hz mirrored";
            EXPECT_LT (toneLevel (left, s.tone, rate), 0.01) << s.tone << " Hz itself";
        }
        EXPECT_NEAR (toneLevel (right, s.tone + s.shift, rate), heard, 1e-3) << "both channels";
    }
}

// The pole filters at their cutoff: a one-pole gives 1 / (1 + j), so n poles
// -3.01 n dB, and a fractional count blends the last two stages; the
// resonance adds 2 t of the input at the cutoff once t is above 0.01; the
// stereo phase moves the right cutoff by 2^p.
TEST (WavelornFilterbank, PoleFiltersAndResonanceAtTheCutoff)
{
    const double rate = 48000.0;
    const std::complex<double> H (0.5, -0.5); // a one-pole at its cutoff
    const float at = 64.0f;
    const double fc = filterbankCutoff (at);
    const struct
    {
        int type;
        float poles, slope, resonance;
        std::complex<double> response;
    } cases[] = {
        { 9, 0.0f, 0.0f, 0.0f, H },
        { 9, 127.0f, 0.0f, 0.0f, std::pow (H, 6) },
        { 9, 63.5f, 0.0f, 0.0f, std::pow (H, 3) * (1.0 + 0.5 * (H - 1.0)) },
        { 10, 0.0f, 0.0f, 0.0f, 1.0 - H },
        { 7, 0.0f, 0.0f, 0.0f, std::pow (H, 4) },
        { 7, 0.0f, 127.0f, 0.0f, std::pow (1.0 - H, 4) },
        { 9, 0.0f, 0.0f, 1.0f, H },                          // t = 1/127: nothing added
        { 9, 0.0f, 0.0f, 127.0f, H + 2.0 },                  // t = 1
        { 9, 0.0f, 0.0f, 32.0f, H + 2.0 * (32.0 / 127.0) },
    };
    for (const auto& k : cases)
    {
        ChainRig<NativeEngine> c (rate, { { "FilterBankType", (float) k.type }, { "FilterBankMix", 127 },
                                          { "FilterBankFrequency", at }, { "FilterBankPoles", k.poles },
                                          { "FilterBankSlope", k.slope }, { "FilterBankResonance", k.resonance } });
        const auto [left, right] = throughChain (c, fc, rate, 4800);
        EXPECT_NEAR (juce::Decibels::gainToDecibels (toneLevel (left, fc, rate)),
                     juce::Decibels::gainToDecibels (std::abs (k.response)), 0.05)
            << "type " << k.type << " poles " << k.poles << " slope " << k.slope << " resonance " << k.resonance;
    }

    // Stereo phase 127 (p = 63 / 64): the right one-pole cuts 2^p higher.
    ChainRig<NativeEngine> c (rate, { { "FilterBankType", 9 }, { "FilterBankMix", 127 }, { "FilterBankFrequency", at },
                                      { "FilterBankPoles", 0 }, { "FilterBankResonance", 0 },
                                      { "FilterBankStereoPhase", 127 } });
    const double rightCut = fc * std::exp2 (63.0 / 64.0);
    const auto [left, right] = throughChain (c, rightCut, rate, 4800);
    EXPECT_NEAR (toneLevel (right, rightCut, rate), std::abs (H), 2e-3);
    EXPECT_LT (toneLevel (left, rightCut, rate), 0.5);
}

// With hold the pattern plays on after the keys go up, and the next key
// starts a new list of its own; the pattern starts over only when no
// arpeggiator note sounds at that moment. Switching the arpeggiator off
// ends its notes within the next block.
TEST (WavelornArpeggiator, HoldKeepsThePatternAndSwitchingOffEndsIt)
{
    Rig<NativeEngine> rig (44100.0);
    setUpArp (rig, 1);
    rig.live.set ("ArpHoldEnable", 1.0f);
    rig.render (16); // the chord of setUpArp sounds from here
    const auto played = [&rig] (int samples) {
        std::set<int> notes;
        for (int i = 0; i < samples; ++i)
        {
            rig.render (1);
            for (int k = 0; k < rig.engine.arpSoundingCount; ++k)
                notes.insert (rig.engine.arpSoundingNotes[k]);
        }
        return notes;
    };
    EXPECT_EQ (played (3 * 5513), (std::set<int> { 60, 64, 67 }));
    for (int n : { 60, 64, 67 })
        rig.release (n);
    EXPECT_EQ (played (3 * 5513), (std::set<int> { 60, 64, 67 })) << "held after the keys went up";

    // A new key while a note sounds: a list of its own, the steps go on.
    while (rig.engine.arpSoundingCount == 0)
        rig.render (1);
    const auto counter = rig.engine.stepCounter;
    rig.note (72);
    rig.render (1);
    EXPECT_EQ (rig.engine.stepCounter, counter) << "no restart while a note sounds";
    EXPECT_EQ (rig.engine.arpNoteCount, 1);
    rig.release (72);
    while (rig.engine.stepCounter == counter)
        rig.render (1); // the note that was sounding ends with its step
    EXPECT_EQ (played (3 * 5513), (std::set<int> { 72 }));

    // A new key between two notes: the pattern starts over at once.
    while (rig.engine.arpSoundingCount > 0)
        rig.render (1);
    rig.note (48);
    rig.render (1);
    EXPECT_EQ (rig.engine.stepCounter, 1) << "the first step, on the key's own sample";
    EXPECT_EQ (rig.engine.arpSoundingCount, 1);
    EXPECT_EQ (rig.engine.arpSoundingNotes[0], 48);

    // Off: nothing the arpeggiator started sounds after the next block, and
    // switched on again with no key down it plays nothing.
    rig.live.set ("ArpMode", 0.0f);
    rig.render (64);
    EXPECT_EQ (rig.engine.arpSoundingCount, 0);
    for (int v = 0; v < engineVoices; ++v)
        EXPECT_FALSE (rig.engine.voices[v].active && rig.engine.voices[v].gate) << "voice " << v;
    rig.live.set ("ArpMode", 1.0f);
    rig.render (64);
    EXPECT_TRUE (played (3 * 5513).empty());
}

// An endless reverb (decay above 200 s) keeps all it is fed: a steady input
// would pile up in its lines without end. Its lines stay within 16, so what
// comes out stays within the five lines each output sums.
TEST (WavelornModelledEffects, AnEndlessReverbDoesNotPileUpASteadyInput)
{
    const double rate = 44100.0;
    ModelledReverb v;
    v.prepare (rate);
    double peak = 0.0;
    for (int i = 0; i < (int) (20 * rate); ++i)
    {
        float l = 0.0f, r = 0.0f;
        v.process (0.5f, 0.5f, l, r, 300.0f, 0.0f, 0.0f, 0);
        peak = std::max (peak, (double) std::max (std::abs (l), std::abs (r)));
    }
    EXPECT_LE (peak, 5.0 * 16.0);
    EXPECT_GT (peak, 1.0) << "and it rings";
}
