// Bayrhythm's sound recipes against the numbers of their tables: the kick and
// percussion models settle on their base frequencies and end by their hold,
// tail and decay times; the claps start their bursts on the spacing and sit
// on their band; the hats end by their hold and decay and cut at their gate;
// the cymbals ring for their length, "Rev Crash" swells into its hit and the
// rides carry their bells; the bass and effect models play their pitches and
// lengths; the modal and fitted rows given in full show their
// bodies and gates; the machine models stop at their maximum lengths.
// Then a generated groove, rendered: its skeleton hits at the step times with
// the sounds of their lanes.

#include "SignalTestSupport.h"
#include "hosted/bayrhythm/engine/BayrhythmProcessor.h"
#include "hosted/bayrhythm/engine/DrumVoice.h"
#include "hosted/bayrhythm/engine/Pattern.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

using namespace brvl_bayrhythm;

namespace
{
constexpr double rate = 48000.0;
constexpr double pi = 3.14159265358979323846;

struct Hit
{
    std::vector<float> left, right;
    int activeSamples = 0;
    double maximumSeconds = 0.0;
};

Hit play (int lane, int model, float decay = 1.0f, bool second = false, double seconds = -1.0)
{
    DrumVoiceSettings settings;
    settings.model = model;
    settings.decay = decay;
    DrumVoice voice;
    voice.setSampleRate (rate);
    voice.trigger (lane, settings, 1.0f, second, 5);
    Hit hit;
    hit.maximumSeconds = voice.maximumSeconds();
    const int n = (int) ((seconds > 0.0 ? seconds : voice.maximumSeconds() + 0.05) * rate);
    for (int i = 0; i < n; ++i)
    {
        if (voice.isActive())
            ++hit.activeSamples;
        float l, r;
        voice.render (l, r);
        hit.left.push_back (l);
        hit.right.push_back (r);
    }
    return hit;
}

std::vector<float> slice (const std::vector<float>& x, double from, double to)
{
    const auto a = std::min (x.size(), (size_t) (from * rate)), b = std::min (x.size(), (size_t) (to * rate));
    return { x.begin() + (long) a, x.begin() + (long) b };
}

double frequencyBetween (const std::vector<float>& x, double from, double to)
{
    return brimvale::test::zeroCrossingFrequency (slice (x, from, to), rate);
}

std::vector<float> firstDifference (const std::vector<float>& x)
{
    std::vector<float> d (x.size(), 0.0f);
    for (size_t i = 1; i < x.size(); ++i)
        d[i] = x[i] - x[i - 1];
    return d;
}

double coefOf (double seconds) { return std::exp (-1.0 / (seconds * rate)); }
double coef60Of (double seconds) { return std::exp (-6.9 / (seconds * rate)); }

// The samples a voice sounds: up to the sample where its level, starting at 1
// and multiplied per sample by levelCoefficient(t), is below floor after
// the hold, or the first sample past its maximum length.
int expectedActive (double hold, double floor, double maximum, const std::function<double (double)>& levelCoefficient)
{
    double level = 1.0;
    for (int n = 0;; ++n)
    {
        const double t = n / rate;
        level *= levelCoefficient (t);
        if ((t > hold && level < floor) || t > maximum)
            return n + 1;
    }
}

// Float envelopes drift from the double ones over a long tail.
void expectLength (int active, int expected, const char* what)
{
    EXPECT_NEAR (active, expected, 8 + 0.003 * expected) << what;
}

// The centre, on a log scale, of the power between from and to Hz.
double logCentreOf (const std::vector<float>& x, double from, double to)
{
    constexpr int order = 10, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<double> power (size / 2, 0.0);
    for (size_t start = 0; start + size <= x.size(); start += size)
    {
        std::vector<float> frame (2 * size, 0.0f);
        for (int i = 0; i < size; ++i)
            frame[(size_t) i] = x[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * pi * i / size));
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int b = 0; b < size / 2; ++b)
            power[(size_t) b] += (double) frame[(size_t) b] * frame[(size_t) b];
    }
    double sum = 0.0, weighted = 0.0;
    for (int b = 1; b < size / 2; ++b)
    {
        const double f = b * rate / size;
        if (f >= from && f <= to)
        {
            // Bins lie evenly in frequency; weighted by 1 / f they lie evenly in log frequency.
            sum += power[(size_t) b] / f;
            weighted += power[(size_t) b] / f * std::log (f);
        }
    }
    return sum > 0.0 ? std::exp (weighted / sum) : 0.0;
}

// Power of one frequency over x (Hann window).
double powerAt (const std::vector<float>& x, double hz)
{
    double re = 0.0, im = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) x.size());
        re += w * x[i] * std::cos (2.0 * pi * hz * (double) i / rate);
        im += w * x[i] * std::sin (2.0 * pi * hz * (double) i / rate);
    }
    return re * re + im * im;
}

// Power of one frequency over x, against the power half a semitone to each side.
double toneProminence (const std::vector<float>& x, double hz)
{
    const double side = 0.5 * (powerAt (x, hz * std::pow (2.0, -0.5 / 12.0)) + powerAt (x, hz * std::pow (2.0, 0.5 / 12.0)));
    return powerAt (x, hz) / std::max (side, 1.0e-30);
}
} // namespace

TEST (BayrhythmRecipes, KicksSettleOnTheirBaseAndEndByTheirHoldAndTail)
{
    struct Row
    {
        int model;
        double f0, hold, tail;
    };
    const Row rows[] = {
        { 0, 50, 0.2, 0.02 }, { 1, 46, 0.33, 0.14 }, { 2, 56, 0.1, 0.03 },
        { 3, 48, 0, 0.45 },   { 6, 60, 0, 0.3 },     { 7, 52, 0.12, 0.25 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (soundModelName (0, row.model));
        // Six times as long: the body still sounds long after its sweep is over.
        const auto held = play (0, row.model, 6.0f, false, 0.7);
        EXPECT_NEAR (frequencyBetween (held.left, 0.3, 0.6), row.f0, 0.01 * row.f0);

        const auto hit = play (0, row.model);
        const double h = row.hold;
        EXPECT_NEAR (hit.maximumSeconds, 3.0 * row.tail + h + 0.05, 1.0e-6);
        const auto holdCoefficient = coefOf (std::max (4.0 * h, 0.05));
        const auto tailCoefficient = coef60Of (std::max (row.tail, 0.004));
        expectLength (hit.activeSamples,
                      expectedActive (h, 1.0e-4, hit.maximumSeconds,
                                      [&] (double t) { return t < h ? holdCoefficient : tailCoefficient; }),
                      "kick length");
    }
}

TEST (BayrhythmRecipes, PercussionSettlesOnItsFrequencyAndRingsForItsDecay)
{
    struct Row
    {
        int model;
        double frequency, decay;
    };
    const Row rows[] = { { 0, 196, 0.11 }, { 1, 118, 0.24 }, { 2, 392, 0.07 }, { 3, 820, 0.012 }, { 7, 105, 0.3 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (soundModelName (6, row.model));
        for (const bool second : { false, true })
        {
            const auto held = play (6, row.model, 6.0f, second, 0.35);
            const double want = row.frequency * (second ? 1.335 : 1.0);
            EXPECT_NEAR (frequencyBetween (held.left, 0.1, 0.3), want, 0.01 * want) << (second ? "second note" : "");
        }
        const auto hit = play (6, row.model);
        EXPECT_NEAR (hit.maximumSeconds, 8.0 * row.decay + 0.02, 1.0e-6);
        const auto c = coefOf (row.decay);
        expectLength (hit.activeSamples, expectedActive (0.01, 1.0e-4 * 1.000001, hit.maximumSeconds, [c] (double) { return c; }),
                      "percussion length");
    }
}

TEST (BayrhythmRecipes, ClapsBurstOnTheirSpacingSitOnTheirBandAndRingForTheirTail)
{
    struct Row
    {
        int model, bursts;
        double centre, tail, tailRatio;
    };
    const Row rows[] = {
        { 0, 3, 1550, 0.13, 1 }, { 1, 1, 1550, 0.06, 1 }, { 2, 3, 1550, 0.26, 0.7 }, { 3, 3, 3410, 0.11, 1 }
    };
    constexpr double spacing = 0.0095, window = 0.002;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (soundModelName (2, row.model));
        const auto hit = play (2, row.model);
        EXPECT_NEAR (hit.maximumSeconds, 7.0 * row.tail + 0.03, 1.0e-6);
        EXPECT_NEAR (hit.activeSamples, (int) std::ceil ((7.0 * row.tail + 0.03) * rate), 2);

        // A burst lifts the level at once; where no burst starts the level just
        // falls on. The first difference keeps the snare's low body out.
        const auto noise = firstDifference (hit.left);
        for (int i = 1; i <= 3; ++i)
        {
            const double at = i * spacing;
            const auto before = brimvale::test::rmsOf (noise, (size_t) ((at - window) * rate), (size_t) (at * rate));
            const auto after = brimvale::test::rmsOf (noise, (size_t) (at * rate), (size_t) ((at + window) * rate));
            if (i < row.bursts)
                EXPECT_GT (after, 3.0 * before) << "burst " << i;
            else
                EXPECT_LT (after, 1.5 * before) << "no burst " << i;
        }

        // The tail's band (the room's own low-passed noise aside).
        if (row.model != 2)
        {
            const double centre = row.centre * row.tailRatio;
            const auto tail = slice (hit.left, 0.03, 0.03 + std::min (0.2, 1.5 * row.tail));
            EXPECT_NEAR (logCentreOf (tail, centre / 4.0, centre * 4.0) / centre, 1.0, 0.1);
        }
    }
}

TEST (BayrhythmRecipes, HatsEndByTheirHoldAndDecayAndOpenHatsCutAtTheirGate)
{
    struct Row
    {
        int lane, model;
        double hold, decay, gate;
    };
    const Row rows[] = {
        { 3, 0, 0, 0.029, 0 },        { 3, 1, 0, 0.029, 0 },        { 3, 2, 0, 0.029, 0 },
        { 3, 3, 0, 0.012, 0 },        { 3, 6, 0, 0.045, 0 },        { 3, 7, 0, 0.02, 0 },
        { 4, 0, 0.035, 0.045, 0.19 }, { 4, 1, 0.035, 0.045, 0.19 }, { 4, 2, 0.035, 0.045, 0.19 },
        { 4, 3, 0.05, 0.11, 0 },      { 4, 6, 0.05, 0.4, 0 },       { 4, 7, 0.01, 0.16, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (laneName (row.lane)) + " " + soundModelName (row.lane, row.model));
        const auto hit = play (row.lane, row.model);
        EXPECT_NEAR (hit.maximumSeconds, 9.0 * row.decay + row.hold + 0.01, 1.0e-6);
        const auto c = coefOf (row.decay);
        const double h = row.hold;
        expectLength (hit.activeSamples,
                      expectedActive (h, 1.0e-4, hit.maximumSeconds, [c, h] (double t) { return t >= h ? c : 1.0; }),
                      "hat length");
        if (row.gate > 0.0)
        {
            EXPECT_GT (brimvale::test::peakOf (slice (hit.left, row.gate - 0.02, row.gate)), 1.0e-3f);
            const auto cut = slice (hit.left, row.gate + 0.012 + 1.0 / rate, 1.0);
            EXPECT_EQ (brimvale::test::peakOf (cut), 0.0f);
        }
    }
}

TEST (BayrhythmRecipes, CymbalsRingForTheirLengthTheReverseCrashSwellsAndRidesCarryTheirBells)
{
    struct Row
    {
        int model;
        double decay, bell1, bell2;
    };
    const Row rows[] = { { 0, 0.45, 2780, 4010 }, { 1, 0.33, 0, 0 }, { 2, 0.04, 0, 0 },
                         { 3, 0.25, 0, 0 },       { 6, 0.7, 2400, 3650 }, { 7, 0.8, 0, 0 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (soundModelName (5, row.model));
        const auto hit = play (5, row.model);
        const double reverse = row.model == 3 ? 0.65 : 0.0;
        EXPECT_NEAR (hit.maximumSeconds, 8.0 * row.decay + reverse + 0.02, 1.0e-6);
        EXPECT_NEAR (hit.activeSamples, (int) std::ceil ((8.0 * row.decay + reverse + 0.02) * rate), 2);

        if (row.model == 3)
        {
            // exp((t - 0.65) / 0.16): up by 0.3 s / 0.16 s, about 16 dB, from 0.3 s to 0.6 s.
            const auto early = brimvale::test::rmsOf (hit.left, (size_t) (0.30 * rate), (size_t) (0.32 * rate));
            const auto late = brimvale::test::rmsOf (hit.left, (size_t) (0.60 * rate), (size_t) (0.62 * rate));
            EXPECT_NEAR (brimvale::test::toDb (late / early), 20.0 * std::log10 (std::exp (0.3 / 0.16)), 3.0);
        }
        if (row.model != 2 && row.model != 3)
        {
            const auto body = slice (hit.left, 0.02, 0.12);
            for (const double bell : { 2780.0, 2400.0 })
            {
                if (bell == row.bell1)
                    EXPECT_GT (toneProminence (body, bell), 20.0) << bell;
                else
                    EXPECT_LT (toneProminence (body, bell), 5.0) << bell;
            }
        }
    }
}

TEST (BayrhythmRecipes, MachineModelsStopAtTheirMaximumLengths)
{
    struct Row
    {
        int lane, variant;
        double perDecay, fixed;
    };
    const Row rows[] = {
        { 0, 0, 2.5, 0.3 }, { 0, 1, 0.9, 0.2 }, { 0, 2, 0.3, 0.05 }, { 1, 0, 3.5, 0.3 }, { 1, 1, 3.5, 0.3 },
        { 1, 2, 3.5, 0.3 }, { 2, 0, 1.2, 0.1 }, { 2, 1, 1.2, 0.1 },  { 2, 2, 1.2, 0.1 }, { 3, 0, 0.5, 0.05 },
        { 3, 1, 0.5, 0.05 }, { 3, 2, 0.5, 0.05 }, { 4, 0, 2, 0.2 },  { 4, 1, 2, 0.2 },   { 4, 2, 2, 0.2 },
        { 5, 0, 6, 0.3 },   { 5, 1, 6, 0.3 },   { 5, 2, 6, 0.3 },    { 6, 0, 1.5, 0.1 }, { 6, 1, 0, 0.15 },
        { 6, 2, 1.2, 0.1 }, { 7, 0, 0, 0.25 },  { 7, 1, 0, 0.25 },   { 7, 2, 0.8, 0.05 },
    };
    for (const auto& row : rows)
        for (const float decay : { 1.0f, 2.0f })
        {
            DrumVoiceSettings settings;
            settings.model = 11 + row.variant;
            settings.decay = decay;
            DrumVoice voice;
            voice.setSampleRate (rate);
            voice.trigger (row.lane, settings, 1.0f, false, 1);
            EXPECT_NEAR (voice.maximumSeconds(), row.perDecay * decay + row.fixed, 1.0e-6)
                << soundModelName (row.lane, 11 + row.variant) << " at decay " << decay;
        }
}

// A generated bar of "Rolling" with no density or variation is the skeleton:
// the kick on every beat, the clap on two and four, the open hat on every
// off-beat eighth. At 120 BPM a step is 6000 samples.
TEST (BayrhythmRecipes, AGeneratedGroovePlaysItsSkeletonOnTheStepsWithItsLanesSounds)
{
    GeneratorParams params;
    params.style = 0;
    params.density = 0.0f;
    params.variation = 0.0f;
    params.bars = 1;
    const int sounds[8] = { 3 /* "Round" */, 0, 0 /* "Clap" */, 0, 0 /* "Metal" */, 2, 0, 0 };
    std::copy (std::begin (sounds), std::end (sounds), params.sounds);
    Pattern pattern;
    pattern.clear();
    generatePattern (pattern, params, 7919u, 255);

    const auto hitsOf = [&pattern] (int lane) {
        std::vector<int> steps;
        for (int s = 0; s < 16; ++s)
            if (pattern.steps[lane][s].velocity > 0)
                steps.push_back (s);
        return steps;
    };
    ASSERT_EQ (hitsOf (0), (std::vector<int> { 0, 4, 8, 12 }));
    ASSERT_EQ (hitsOf (2), (std::vector<int> { 4, 12 }));
    ASSERT_EQ (hitsOf (4), (std::vector<int> { 2, 6, 10, 14 }));
    for (int s : { 0, 4, 8, 12 })
        EXPECT_GT (pattern.steps[3][s].velocity, 0) << "closed hat " << s;
    for (int s : { 2, 6, 10, 14 })
        EXPECT_EQ (pattern.steps[3][s].velocity, 0) << "the open hat clears the closed hat at " << s;
    for (int s : hitsOf (0))
        EXPECT_TRUE (pattern.steps[0][s].velocity >= 114 && pattern.steps[0][s].velocity <= 127);

    constexpr int step = 6000;
    // Each lane alone, its delay send and top bus off, so its hits stand apart;
    // the drive's mix at 0 passes the lanes 15 samples late and untouched by
    // its auto gain.
    const auto render = [&] (int soloLane) {
        BayrhythmProcessor p;
        p.prepareToPlay (rate, 512);
        for (int lane = 0; lane < 8; ++lane)
        {
            p.setParameterPlain (laneParameterId (lane, "mute"), lane == soloLane ? 0.0f : 1.0f);
            p.setParameterPlain (laneParameterId (lane, "model"), (float) sounds[lane]);
        }
        p.setParameterPlain (laneParameterId (soloLane, "send"), 0.0f);
        p.setParameterPlain (laneParameterId (soloLane, "top"), 0.0f);
        p.setParameterPlain ("driveMix", 0.0f);
        p.setParameterPlain ("tempo", 120.0f);
        p.setParameterPlain ("swing", 50.0f);
        p.setPattern (pattern);
        p.setParameterPlain ("run", 1.0f);
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        std::vector<float> out;
        while ((int) out.size() < 19 * step)
        {
            p.processBlock (block, midi);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + 512);
        }
        return out;
    };
    // A hit starts where the lane rises past a hundredth of its loudest; the
    // kick before it has fallen some 67 dB by then.
    const auto onsetNear = [] (const std::vector<float>& x, int at) {
        const float threshold = 0.01f * brimvale::test::peakOf (x);
        for (int i = std::max (at - 200, 0); i < at + 400; ++i)
            if (std::abs (x[(size_t) i]) > threshold)
                return i;
        return -1;
    };
    const auto seconds = [] (int samples) { return samples / rate; };

    // Kick: 48 Hz, falling 60 dB in 0.45 s, each hit as loud as its velocity.
    const auto kick = render (0);
    EXPECT_LT (brimvale::test::peakOf (kick, 0, 5), 1.0e-6f);
    std::vector<double> kickPeaks, kickGains;
    for (int s : hitsOf (0))
    {
        SCOPED_TRACE ("kick at step " + std::to_string (s));
        const int onset = onsetNear (kick, s * step);
        ASSERT_GE (onset, s * step);
        EXPECT_LE (onset, s * step + 40);
        const double t0 = seconds (onset);
        EXPECT_NEAR (frequencyBetween (kick, t0 + 0.1, t0 + 0.45), 48.0, 1.0);
        const auto early = brimvale::test::rmsOf (kick, (size_t) (onset + 0.05 * rate), (size_t) (onset + 0.1 * rate));
        const auto late = brimvale::test::rmsOf (kick, (size_t) (onset + 0.25 * rate), (size_t) (onset + 0.3 * rate));
        EXPECT_NEAR (brimvale::test::toDb (late / early), -60.0 * 0.2 / 0.45, 2.0);
        kickPeaks.push_back (brimvale::test::peakOf (kick, (size_t) onset, (size_t) (onset + 0.1 * rate)));
        const double v = pattern.steps[0][s].velocity / 127.0;
        kickGains.push_back (0.88 * v * v * (2.0 - v) + 0.12);
    }
    for (size_t i = 1; i < kickPeaks.size(); ++i)
        EXPECT_NEAR (kickPeaks[i] / kickPeaks[0], kickGains[i] / kickGains[0], 0.02) << i;

    // Clap: silent until step 4, then three bursts 9.5 ms apart on each hit.
    const auto clap = render (2);
    const auto clapNoise = firstDifference (clap);
    EXPECT_EQ (brimvale::test::peakOf (clap, 0, 4 * step - 200), 0.0f);
    for (int s : hitsOf (2))
    {
        SCOPED_TRACE ("clap at step " + std::to_string (s));
        const int onset = onsetNear (clap, s * step);
        ASSERT_GE (onset, s * step);
        EXPECT_LE (onset, s * step + 40);
        for (int i = 1; i <= 3; ++i)
        {
            const auto at = (size_t) (onset + i * 0.0095 * rate);
            const auto before = brimvale::test::rmsOf (clapNoise, at - 96, at);
            const auto after = brimvale::test::rmsOf (clapNoise, at, at + 96);
            if (i < 3)
                EXPECT_GT (after, 3.0 * before) << "burst " << i;
            else
                EXPECT_LT (after, 1.5 * before) << "no burst " << i;
        }
    }

    // Open hat: each hit sounds, and is gone 0.19 s plus its 12 ms fade later.
    const auto hat = render (4);
    EXPECT_EQ (brimvale::test::peakOf (hat, 0, 2 * step - 200), 0.0f);
    for (int s : hitsOf (4))
    {
        SCOPED_TRACE ("open hat at step " + std::to_string (s));
        const int onset = onsetNear (hat, s * step);
        ASSERT_GE (onset, s * step);
        EXPECT_LE (onset, s * step + 40);
        EXPECT_GT (brimvale::test::peakOf (hat, (size_t) onset, (size_t) (onset + 0.15 * rate)), 1.0e-3f);
        // Up to the next hit, the step 2 of the next bar after step 14.
        ASSERT_LT ((s + 4) * step, (int) hat.size());
        EXPECT_LT (brimvale::test::peakOf (hat, (size_t) (s * step + 0.21 * rate), (size_t) ((s + 4) * step - 200)), 1.0e-5f);
    }
}

TEST (BayrhythmRecipes, BassAndEffectModelsPlayTheirPitchesAndLengths)
{
    // Pitched models, six times as long: their frequency once the pitch envelope is over.
    struct Pitch
    {
        int lane, model;
        double hz, secondHz;
    };
    const Pitch pitches[] = {
        { 1, 0, 55, 110 }, { 1, 1, 55, 110 }, { 1, 2, 55, 110 }, { 7, 3, 700, 700 } /* "Blip" ignores the second note */
    };
    for (const auto& row : pitches)
        for (const bool second : { false, true })
        {
            const auto held = play (row.lane, row.model, 6.0f, second, 0.5);
            const double want = second ? row.secondHz : row.hz;
            EXPECT_NEAR (frequencyBetween (held.left, 0.1, 0.4), want, 0.01 * want)
                << soundModelName (row.lane, row.model) << (second ? " second note" : "");
        }

    // "Metal" rings its four partials over 330 Hz, and nothing between them.
    const auto metal = slice (play (7, 7).left, 0.01, 0.31);
    for (const double ratio : { 1.0, 2.756, 5.404, 8.933 })
        EXPECT_GT (toneProminence (metal, 330.0 * ratio), 20.0) << ratio;
    for (const double ratio : { 2.0, 4.0 })
        EXPECT_LT (powerAt (metal, 330.0 * ratio), 1.0e-3 * powerAt (metal, 330.0)) << ratio;

    // Lengths: a hold (0 for none), the time the level starts to fall, its
    // per-sample coefficient after the hold (1 before it), and the maximum.
    struct Length
    {
        int lane, model;
        double hold, release;
        bool sixtyDb;
        double maximum;
    };
    const Length lengths[] = {
        { 1, 0, 0.14, 0.025, true, 0.34 }, { 1, 1, 0.14, 0.025, true, 0.34 }, { 1, 2, 0.14, 0.025, true, 0.34 },
        { 1, 7, 0.35, 0.05, true, 0.65 },  { 7, 0, 0.01, 0.07, false, 1.6 },  { 7, 1, 0.3, 0.04, true, 1.6 },
        { 7, 2, 0.01, 0.12, false, 1.6 },  { 7, 3, 0.01, 0.05, false, 1.6 },  { 7, 4, 0.03, 0.1, false, 1.6 },
        { 7, 6, 0.9, 0.006, true, 1.6 },   { 7, 7, 0.01, 0.45, false, 1.6 },
    };
    for (const auto& row : lengths)
    {
        SCOPED_TRACE (juce::String (laneName (row.lane)) + " " + soundModelName (row.lane, row.model));
        const auto hit = play (row.lane, row.model);
        EXPECT_NEAR (hit.maximumSeconds, row.maximum, 1.0e-6);
        // Held models keep their level through the hold; the others fall from the start.
        const bool held = row.sixtyDb;
        const double c = held ? coef60Of (row.release) : coefOf (row.release);
        const double h = row.hold;
        expectLength (hit.activeSamples,
                      expectedActive (h, 1.0e-4 * (row.lane == 1 ? 1.000001 : 1.0), hit.maximumSeconds,
                                      [=] (double t) { return held && t < h ? 1.0 : c; }),
                      "length");
    }
}

TEST (BayrhythmRecipes, TheModalAndFittedRowsGiveTheirBodiesAndGates)
{
    // Modal "Gated" (kick model 8) and fitted "Analog" (kick model 4): their
    // bodies at 40.128 Hz and 48.087 Hz once their sweeps are over.
    EXPECT_NEAR (frequencyBetween (play (0, 8, 6.0f, false, 1.0).left, 0.3, 0.9), 40.128, 0.2);
    EXPECT_NEAR (frequencyBetween (play (0, 4, 6.0f, false, 0.6).left, 0.2, 0.5), 48.087, 0.2);

    // Modal "Verb Clap" (clap model 9) ends 4 ms after its gate of 1.02025 s times decay.
    for (const float decay : { 1.0f, 0.5f })
    {
        const auto verb = play (2, 9, decay, false, 1.2);
        EXPECT_NEAR (verb.activeSamples / rate, 1.02025 * decay + 0.004, 2.0 / rate) << decay;
    }
}

// Two effect-lane edges: "Riser" sweeps its band-pass from 400 Hz to 20 times
// that over its hold (0.9 decay seconds), 400 x 20^(t / 0.9); "Metal" tuned three
// octaves up starts its fourth partial (330 x 8 x 8.933 Hz) above 0.45 of the
// sample rate, so that partial is silent from the trigger on while the lower
// ones ring.
TEST (BayrhythmRecipes, TheRiserSweepsOverItsHoldAndTooHighMetalPartialsStaySilent)
{
    const auto riser = play (7, 6).left;
    const struct
    {
        double from, to, hz;
    } windows[] = {
        { 0.0, 0.0427, 400.0 * std::pow (20.0, 0.0213 / 0.9) },
        { 0.4287, 0.4713, 400.0 * std::pow (20.0, 0.5) },
        { 0.8573, 0.9, 400.0 * std::pow (20.0, 0.8787 / 0.9) },
    };
    for (const auto& w : windows)
        EXPECT_NEAR (logCentreOf (slice (riser, w.from, w.to), 100.0, 20000.0), w.hz, 0.15 * w.hz)
            << "from " << w.from << " s";

    DrumVoiceSettings settings;
    settings.model = 7;
    settings.tune = 36.0f;
    DrumVoice voice;
    voice.setSampleRate (rate);
    voice.trigger (7, settings, 1.0f, false, 5);
    std::vector<float> metal;
    for (int i = 0; i < (int) (0.2 * rate); ++i)
    {
        float l, r;
        voice.render (l, r);
        metal.push_back (l);
    }
    const auto ringing = slice (metal, 0.03, 0.2); // the noise burst has gone
    const double lowest = powerAt (ringing, 330.0 * 8.0);
    EXPECT_GT (toneProminence (ringing, 330.0 * 8.0 * 5.404), 20.0) << "the third partial rings";
    EXPECT_LT (powerAt (ringing, 330.0 * 8.0 * 8.933), 1.0e-6 * lowest) << "the fourth is silent";
}

// A fitted preset's maximum length: 7 decay times the longer of each sounding
// oscillator's and noise band's two weighted decays, plus its attack (the
// first noise band also its claps' spacing times their count), the gate and
// its fade when shorter, then 0.05 s, and never above 12 s. Kick "Analog"
// rings on its first oscillator (0.999013 x 0.12213 s, attack 0.0003 s);
// "Analog Clap" on its first noise band (0.65667 x 0.267307 s, attack
// 0.0003 s, five claps 0.0116425 s apart); the bass "Analog" is gated at 0.3
// decay with a 0.02 s fade; the closed hat "Analog" lasts as its noise band
// (0.8 x 0.015 s, attack 0.0003 s), its longer metal bands not counted.
TEST (BayrhythmRecipes, AFittedPresetsMaximumLengthFollowsItsSourcesGateAndCap)
{
    const struct
    {
        const char* what;
        int lane;
        std::function<double (double)> seconds;
    } rows[] = {
        { "Kick Analog", 0, [] (double d) { return 7.0 * d * 0.999013 * 0.12213 + 0.0003 + 0.05; } },
        { "Analog Clap", 2,
          [] (double d) { return 7.0 * d * 0.65667 * 0.267307 + 0.0003 + 5.0 * 0.0116425 + 0.05; } },
        { "Bass Analog", 1, [] (double d) { return 0.3 * d + 0.02 + 0.05; } },
        { "Closed Hat Analog", 3, [] (double d) { return 7.0 * d * 0.8 * 0.015 + 0.0003 + 0.05; } },
    };
    for (const auto& row : rows)
        for (const float decay : { 1.0f, 2.0f })
            EXPECT_NEAR (play (row.lane, 4, decay, false, 0.01).maximumSeconds, row.seconds (decay), 1.0e-5)
                << row.what << " at decay " << decay;

    // At the longest decay no fitted model outlasts 12 s, and the longest
    // ringing ones are held there.
    double longest = 0.0;
    for (int lane = 0; lane < numLanes; ++lane)
        for (int model = 0; model < 11; ++model)
            if (presetIndexFor (lane, model) >= 0)
            {
                const double seconds = play (lane, model, 6.0f, false, 0.01).maximumSeconds;
                EXPECT_LE (seconds, 12.0) << laneName (lane) << " " << soundModelName (lane, model);
                longest = std::max (longest, seconds);
            }
    EXPECT_EQ (longest, 12.0);
}
