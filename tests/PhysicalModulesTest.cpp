// Domain facts of the triggered drum-like sources and the sustained models:
// trigger edges, pool voices, pitch of the plucked string, modal partials,
// drop pitch of the droplet generator, and the bowed and blown waveguides.

#include "SignalTestSupport.h"
#include "modules/physical/TriggeredVoices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace brimvale;
using brimvale::test::ModuleDriver;
using brimvale::test::rmsOf;

namespace
{
constexpr double rate = 48000.0;

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

std::vector<float> runWithTrigger (ModuleDriver& d, int n, const std::function<float (int)>& trig)
{
    return d.runVoice (0, n, [&] (int i) { d.inputs[0].left = trig (i); });
}

// Fundamental from the strongest autocorrelation lag between 0.7 and 1.4 times
// the expected period, refined by a parabola: robust against strong harmonics.
double periodFrequency (const std::vector<float>& x, size_t from, double expectedHz)
{
    const int lo = (int) (rate / (expectedHz * 1.4)), hi = (int) (rate / (expectedHz * 0.7)) + 1;
    const size_t n = x.size() - from - (size_t) hi - 1;
    auto corr = [&] (int lag) {
        double s = 0.0;
        for (size_t i = 0; i < n; ++i)
            s += (double) x[from + i] * x[from + i + (size_t) lag];
        return s;
    };
    int best = lo;
    double bestValue = -1e300;
    for (int lag = lo; lag <= hi; ++lag)
        if (const double c = corr (lag); c > bestValue)
            bestValue = c, best = lag;
    const double a = corr (best - 1), b = bestValue, c = corr (best + 1);
    const double denom = a - 2.0 * b + c;
    const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return rate / (best + shift);
}

const char* const triggeredTypes[] = { "osc.kick", "osc.snare", "osc.hats", "osc.clap", "osc.modaldrum", "osc.pluck" };
} // namespace

//==============================================================================
TEST (TriggeredVoices, RestartOnlyOnARisingEdgeAboveHalf)
{
    for (const char* id : triggeredTypes)
    {
        SCOPED_TRACE (id);
        ModuleDriver d (id, rate);
        EXPECT_EQ (d->getVoiceMode(), 2);
        EXPECT_TRUE (d->takesNotesWhenGlobal());

        // Exactly 0.5 is not high.
        EXPECT_EQ (test::peakOf (runWithTrigger (d, 4800, [] (int) { return 0.5f; })), 0.0f);

        // One edge, then held high: one hit that dies away, never restarted.
        const auto held = runWithTrigger (d, (int) rate * 12, [] (int) { return 1.0f; });
        EXPECT_GT (test::peakOf (held, 0, 4800), 0.01f);
        EXPECT_TRUE (allFinite (held));
        EXPECT_LT (rmsOf (held, held.size() - 4800, held.size()), 0.02 * rmsOf (held, 0, 4800));

        // Falling to 0.5 and rising again restarts it.
        const auto again = runWithTrigger (d, 4800, [] (int i) { return i < 10 ? 0.5f : 0.7f; });
        EXPECT_GT (test::peakOf (again, 10), 0.01f);
    }
}

TEST (TriggeredVoices, PoolVoicesNeverSeeTheTriggerAndFollowVelocity)
{
    // Click 0: the click's noise differs between instances.
    ModuleDriver d ("osc.kick", rate), solo ("osc.kick", rate), ref ("osc.kick", rate);
    for (auto* k : { &d, &solo, &ref })
        k->set ("click", 0.0f);
    auto& m = *d;
    // The engine's hand-over of a note to pool voice 3 at velocity 0.5.
    m.voiceInUse[3] = m.voiceGate[3] = true;
    m.voiceVelocity[3] = 0.5f;
    m.heldSlotCount = 1;
    m.noteOn (3, 60, false);

    solo->noteOn (3, 60, false);

    // Trig In stays low: only the pool voice sounds, at half its own level.
    d.inputs[0].left = 0.0f;
    float pooled = 0.0f, own = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        pooled = juce::jmax (pooled, std::abs (d.global().left));
        own = juce::jmax (own, std::abs (solo.voice (3).left));
    }
    EXPECT_NEAR (pooled, 0.5f * own, 1e-4f);

    // A high Trig In restarts voice 0 only; the pool voice's copy of it is 0,
    // so the pool voice keeps decaying instead of restarting.
    ref.inputs[0].left = 1.0f;
    d.inputs[0].left = 1.0f;
    for (int i = 0; i < 200; ++i)
    {
        const float both = d.global().left;
        const float voice0 = ref.voice (0).left;
        const float pool = 0.5f * solo.voice (3).left;
        ASSERT_NEAR (both, voice0 + pool, 1e-4f) << i;
    }
}

TEST (TriggeredVoices, VoicesLimitMutesTheOlderHit)
{
    ModuleDriver d ("osc.modaldrum", rate);
    d.set ("voices", 1.0f);
    d->noteOn (1, 60, false);
    d.runVoice (1, 100);
    d->noteOn (2, 60, false);
    std::vector<float> first;
    for (int i = 0; i < 960; ++i)
    {
        first.push_back (d.voice (1).left);
        d.voice (2);
    }
    EXPECT_EQ (test::peakOf (first, 480), 0.0f); // faded out within 4 ms
}

// A voice that the limit muted and whose gain has reached 0 takes nothing
// from the trigger, not even its value: a trigger that went high meanwhile
// still strikes once the voice is heard again.
TEST (TriggeredVoices, AMutedSilentVoiceNeitherSeesNorKeepsTheTrigger)
{
    ModuleDriver d ("osc.kick", rate);
    d.set ("voices", 1.0f);
    d.set ("decay", 20.0f);
    d->noteOn (1, 60, false);
    d.runVoice (1, 24000); // the hit has died away
    d->noteOn (2, 60, false); // mutes voice 1
    d.runVoice (1, 480, [&] (int) { d.inputs[0].left = 0.0f; }); // its 4 ms fade
    const auto muted = d.runVoice (1, 480, [&] (int) { d.inputs[0].left = 1.0f; });
    EXPECT_EQ (test::peakOf (muted), 0.0f);

    d->resetVoice (2); // voice 1 is the only one held again
    const auto heard = d.runVoice (1, 2400, [&] (int) { d.inputs[0].left = 1.0f; });
    EXPECT_GT (test::peakOf (heard), 0.1f) << "the rise that arrived while muted strikes now";
}

TEST (DrumVoices, ReleaseTimesFollowTheLongestDecay)
{
    struct Case { const char* id; const char* param; float ms; double seconds; };
    const Case cases[] = { { "osc.kick", "decay", 400.0f, 0.4 * 6.91 + 0.05 },
                           { "osc.snare", "noiseDecay", 1000.0f, 1.0 * 6.91 + 0.05 },
                           { "osc.hats", "decay", 10.0f, 0.01 * 6.91 + 0.05 },
                           { "osc.clap", "tailDecay", 220.0f, 0.22 * 6.91 + 0.15 },
                           { "osc.modaldrum", "decay", 600.0f, 0.6 * 6.91 + 0.05 } };
    for (const auto& c : cases)
    {
        ModuleDriver d (c.id, rate);
        d.set (c.param, c.ms);
        EXPECT_NEAR (d->getReleaseSeconds(), c.seconds, 1e-5) << c.id;
    }
}

// At 22.05 kHz the brightest Tone asks the snare's wire filter for 8800 Hz,
// where it could not run; the cutoff is held at 4851 Hz and the hit stays
// finite and within the drive's bound.
TEST (DrumVoices, TheSnaresBrightestToneAtALowRateStaysFinite)
{
    ModuleDriver d ("osc.snare", 22050.0);
    d.set ("tone", 100.0f);
    d.set ("snap", 100.0f);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 22050);
    ASSERT_TRUE (allFinite (y));
    EXPECT_LE (test::peakOf (y), 1.0f / std::tanh (1.0f) + 1e-4f);
    EXPECT_GT (test::peakOf (y), 0.01f);
}

TEST (DrumVoices, KickWithoutDropOrClickIsAConstantSine)
{
    ModuleDriver d ("osc.kick", rate);
    d.set ("drop", 0.0f);
    d.set ("click", 0.0f);
    d.set ("drive", 0.0f);
    d.set ("tune", 100.0f);
    d.set ("decay", 2000.0f);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 24000);
    EXPECT_NEAR (test::zeroCrossingFrequency (y, rate), 100.0, 0.2);
    EXPECT_LE (test::peakOf (y), 1.0f / std::tanh (1.0f) + 1e-4f);
}

TEST (DrumVoices, ClapBurstsSpreadThenTail)
{
    ModuleDriver d ("osc.clap", rate);
    d.set ("spread", 10.0f);
    d.set ("burstDecay", 1.0f);
    d.set ("tailMix", 0.0f);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 2400);
    // Each burst starts loud and decays within a millisecond or two.
    for (int burst = 0; burst < 3; ++burst)
    {
        const size_t at = (size_t) (burst * 480);
        EXPECT_GT (rmsOf (y, at + 10, at + 60), 10.0 * rmsOf (y, at + 300, at + 470)) << burst;
    }
    EXPECT_LT (test::peakOf (y, 1500), 0.01f); // tail muted by Tail Mix 0
}

// Snap 0 leaves only the two shells, at Tune and Tune x 1.4983, each decaying
// with Shell Dec; the wires' band-passed noise is mixed out.
TEST (DrumVoices, SnareShellsSitAtTuneAndItsDetunedPartner)
{
    ModuleDriver d ("osc.snare", rate);
    d.set ("snap", 0.0f);
    d.set ("drive", 0.0f);
    d.set ("tune", 200.0f);
    d.set ("shellDecay", 800.0f);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 96000);
    const std::vector<float> start (y.begin(), y.begin() + 19200);
    const double low = test::toneAmplitude (start, 200.0, rate), high = test::toneAmplitude (start, 299.66, rate);
    EXPECT_NEAR (high / low, 1.0, 0.1);
    for (double off : { 150.0, 250.0, 350.0 })
        EXPECT_LT (test::toneAmplitude (start, off, rate), 0.1 * low) << off;
    // Shell Dec 800 ms: once the shells are quiet enough for the tanh to be
    // nearly straight, 0.2 s later they are exp (-0.2 / 0.8) as loud.
    EXPECT_NEAR (rmsOf (y, 86400, 91200) / rmsOf (y, 76800, 81600), std::exp (-0.2 / 0.8), 0.01);
}

// The hats: the envelope falls by e over Decay while the six squares run on,
// and a restart touches only the envelope, so two hits on one voice sound
// different (their phases and filters carry on).
TEST (DrumVoices, HatsDecayWithDecayAndKeepTheirPhasesAcrossHits)
{
    ModuleDriver d ("osc.hats", rate);
    d.set ("decay", 500.0f);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 52800);
    // Past the loud start the tanh is nearly straight: 0.5 s later, e times quieter.
    EXPECT_NEAR (rmsOf (y, 50400, 52800) / rmsOf (y, 26400, 28800), std::exp (-1.0), 0.04);

    d.set ("decay", 20.0f);
    d->noteOn (0, 60, false);
    const auto first = d.runVoice (0, 4800);
    d->noteOn (0, 60, false);
    const auto second = d.runVoice (0, 4800);
    EXPECT_GT (rmsOf (first, 0, 480), 0.05);
    double difference = 0.0;
    for (size_t i = 0; i < 480; ++i)
        difference += std::abs ((double) first[i] - second[i]);
    EXPECT_GT (difference / 480.0, 0.01) << "a second hit restarts the envelope only";
}

//==============================================================================
// The loop gain falls by 60 dB over Decay: at 100 Hz and 44.1 kHz with Decay
// 50 ms each period of 441 samples comes back 0.001^(441 / 2205) = 0.251 as
// loud (Damp 0 leaves the loop filter transparent).
TEST (Pluck, EachPeriodReturnsAtTheLoopGainOfItsDecay)
{
    constexpr double sr = 44100.0;
    ModuleDriver d ("osc.pluck", sr);
    d.set ("damp", 0.0f);
    d.set ("decay", 50.0f);
    d.set ("note", 43.0f);
    d.inputs[1].left = (float) ((12.0 * std::log2 (100.0 / 440.0) + 69.0 - 43.0) / 60.0); // 100 Hz
    const auto y = runWithTrigger (d, 441 * 8, [] (int) { return 1.0f; });
    for (int period = 2; period < 6; ++period)
        EXPECT_NEAR (rmsOf (y, (size_t) (441 * (period + 1)), (size_t) (441 * (period + 2)))
                         / rmsOf (y, (size_t) (441 * period), (size_t) (441 * (period + 1))),
                     std::pow (0.001, 441.0 / 2205.0), 0.01)
            << period;
}

//==============================================================================
TEST (Pluck, A4SoundsAt440AndDecays)
{
    for (float damp : { 0.0f, 30.0f })
    {
        ModuleDriver d ("osc.pluck", rate);
        d.set ("damp", damp);
        d.set ("decay", 3000.0f);
        d->noteOn (0, 69, false);
        const auto y = d.runVoice (0, (int) rate * 2);
        const double hz = periodFrequency (std::vector<float> (y.begin(), y.begin() + 28800), 4800, 440.0);
        // The loop filter's delay flattens the pitch slightly when it damps.
        EXPECT_NEAR (hz, 440.0, damp == 0.0f ? 0.5 : 440.0 * 0.01) << damp;
        EXPECT_LT (rmsOf (y, 86400, 96000), 0.5 * rmsOf (y, 2400, 12000));
        EXPECT_TRUE (allFinite (y));
    }
}

TEST (Pluck, TriggerUsesTheNoteParameterAndPitchIn)
{
    ModuleDriver d ("osc.pluck", rate);
    d.set ("note", 57.0f); // A3
    d.set ("damp", 0.0f);
    d.inputs[1].left = 12.0f / 60.0f;
    const auto y = runWithTrigger (d, 24000, [] (int) { return 1.0f; });
    EXPECT_NEAR (periodFrequency (y, 2400, 440.0), 440.0, 0.5);
    EXPECT_NEAR (d->getReleaseSeconds(), 2.2, 1e-6);
}

//==============================================================================
TEST (ModalDrum, HarmonicModesAtInharmZeroAndNoteOffset)
{
    ModuleDriver d ("osc.modaldrum", rate);
    // The exciter is noise: a fixed seed keeps the take, and its margins, the same on every run.
    dynamic_cast<physical::TriggeredVoiceModule&> (*d).setNoiseSeed (1);
    d.set ("inharm", 0.0f);
    d.set ("tune", 150.0f);
    d.set ("decay", 3000.0f);
    d->noteOn (0, 72, false); // an octave above Tune
    const auto y = d.runVoice (0, 48000);
    const double fundamental = test::toneAmplitude (y, 300.0, rate, 2400);
    EXPECT_GT (fundamental, 10.0 * test::toneAmplitude (y, 450.0, rate, 2400));
    EXPECT_GT (test::toneAmplitude (y, 600.0, rate, 2400), 10.0 * test::toneAmplitude (y, 750.0, rate, 2400));
    EXPECT_LE (test::peakOf (y), 1.0f);
}

TEST (ModalDrum, NoiseOnPitchInNeverRunsAway)
{
    ModuleDriver d ("osc.modaldrum", 44100.0);
    dynamic_cast<physical::TriggeredVoiceModule&> (*d).setNoiseSeed (1);
    juce::Random noise (7);
    d->noteOn (0, 72, false);
    for (int i = 0; i < 44100; ++i)
    {
        d.inputs[1].left = noise.nextFloat() * 2.0f - 1.0f;
        const auto f = d.voice (0);
        ASSERT_TRUE (std::isfinite (f.left) && std::abs (f.left) <= 1.0f) << i;
    }

    // The resonators that ran away start again from rest, but the voice keeps
    // its note: a trigger edge (which leaves the note offset) strikes it an
    // octave above Tune.
    d.set ("inharm", 0.0f);
    d.inputs[1].left = 0.0f;
    const auto y = d.runVoice (0, 44100, [&] (int i) { d.inputs[0].left = i < 4410 ? 0.0f : 1.0f; });
    const std::vector<float> struck (y.begin() + 4410, y.end());
    EXPECT_GT (test::toneAmplitude (struck, 240.0, 44100.0, 441), 3.0 * test::toneAmplitude (struck, 120.0, 44100.0, 441));
}

// A strike adds its burst to modes that still ring: the second of two
// strikes 10 ms apart sounds as the first one's ring plus a strike from rest.
TEST (ModalDrum, ASecondStrikeAddsToTheRingingModes)
{
    auto take = [] (bool strikeTwice, bool clearBetween) {
        ModuleDriver d ("osc.modaldrum", rate);
        dynamic_cast<physical::TriggeredVoiceModule&> (*d).setNoiseSeed (5);
        d.set ("decay", 2000.0f);
        d->noteOn (0, 60, false);
        d.runVoice (0, 480);
        if (clearBetween)
            d->resetVoice (0);
        if (strikeTwice)
            d->noteOn (0, 60, false);
        return d.runVoice (0, 4800);
    };
    const auto once = take (false, false), twice = take (true, false), fromRest = take (true, true);
    const double ring = rmsOf (once, 480, once.size());
    ASSERT_GT (ring, 1e-3);
    std::vector<float> added (twice.size());
    for (size_t i = 0; i < twice.size(); ++i)
        added[i] = twice[i] - fromRest[i];
    EXPECT_GT (rmsOf (added, 480, added.size()), 0.5 * ring);
}

// Inharm 100 % stretches partial k to k^1.6 of the fundamental, and a mode at
// or above 0.45 of the sample rate is skipped: at 44.1 kHz with a 1550 Hz
// fundamental the modes sit at 1550, 4699, 8990 and 14245 Hz, and the fifth,
// at 20352 Hz, stays silent although Bright 100 % gives it the largest input.
TEST (ModalDrum, InharmStretchesThePartialsAndModesNearNyquistAreSkipped)
{
    constexpr double sr = 44100.0;
    ModuleDriver d ("osc.modaldrum", sr);
    dynamic_cast<physical::TriggeredVoiceModule&> (*d).setNoiseSeed (3);
    d.set ("tune", 775.0f);
    d.set ("inharm", 100.0f);
    d.set ("bright", 100.0f);
    d.set ("decay", 400.0f);
    d.set ("hit", 0.0f);
    d.inputs[1].left = 0.2f; // 12 semitones up: 1550 Hz
    const auto y = runWithTrigger (d, 8820, [] (int) { return 1.0f; });
    const std::vector<float> ring (y.begin() + 64, y.begin() + 4474);
    const double f0 = 1550.0;
    const double fourth = test::toneAmplitude (ring, f0 * std::pow (4.0, 1.6), sr);
    EXPECT_GT (test::toneAmplitude (ring, f0 * std::pow (2.0, 1.6), sr), 10.0 * test::toneAmplitude (ring, 2.0 * f0, sr));
    EXPECT_GT (fourth, 0.01);
    EXPECT_LT (test::toneAmplitude (ring, f0 * std::pow (5.0, 1.6), sr), 0.02 * fourth);
}

//==============================================================================
TEST (Plinkfall, BySizeDropsRingAtThreeOverTheRadius)
{
    ModuleDriver d ("osc.plinkfall", rate);
    d.set ("tune", 0.0f);
    d.set ("size", 5.0f);
    d.set ("sizeVar", 0.0f);
    d.set ("rateVar", 0.0f);
    d.set ("rise", 0.0f);
    d.set ("width", 0.0f);
    d.set ("rate", 100.0f);
    d->noteOn (0, 60, false);
    std::vector<float> left, right;
    for (int i = 0; i < 4800; ++i)
    {
        const auto f = d.voice (0);
        left.push_back (f.left);
        right.push_back (f.right);
    }
    EXPECT_EQ (left, right); // centred drops
    EXPECT_NEAR (test::zeroCrossingFrequency (std::vector<float> (left.begin() + 60, left.begin() + 900), rate), 600.0, 6.0);
    // The drop dies within its life of 5 tau + 10 ms, before the next drip.
    EXPECT_LT (test::peakOf (left, 3500, 4790), 1e-3f);
    EXPECT_TRUE (d->sumsVoicesAtFullLevel());
}

// Rate 100 ms with Rate Var 0 at 44.1 kHz drips every 4410 samples, the first
// at the note-on; a 5 mm drop lives 5 x 11 ms + 10 ms, so each has died before
// the next. With Density 1 and drips every 441 samples, a drip while the drop
// rings is lost: the next drop falls at the first drip after its end.
// Tune By Key (the default) drips at the pitch of the key: with Size Var 0
// there is no detune, so note 69 rings at 440 Hz at the By Key level of 0.5
// (Bright 50 %), well above the 0.07 of a 5 mm drop's own pitch.
TEST (Plinkfall, ByKeyDropsRingAtTheKeysPitch)
{
    ModuleDriver d ("osc.plinkfall", rate);
    for (const auto& [id, v] : { std::pair<const char*, float> { "size", 5.0f }, { "sizeVar", 0.0f }, { "rateVar", 0.0f },
                                 { "rise", 0.0f }, { "width", 0.0f }, { "rate", 500.0f }, { "volume", 1.0f } })
        d.set (id, v);
    EXPECT_EQ (d->getKnobValue ("tune"), 1.0f);
    d->noteOn (0, 69, false);
    d->setVelocity (0, 1.0f);
    const auto y = d.runVoice (0, 2400);
    EXPECT_NEAR (test::zeroCrossingFrequency (std::vector<float> (y.begin() + 60, y.begin() + 1500), rate), 440.0, 4.0);
    EXPECT_GT (test::peakOf (y, 0, 600), 0.2f);
    EXPECT_LT (test::peakOf (y, 0, 600), 0.55f);
}

TEST (Plinkfall, DripClockAndDensity)
{
    constexpr double sr = 44100.0;
    const auto play = [] (float rateMs, float density, int samples) {
        ModuleDriver d ("osc.plinkfall", sr);
        for (const auto& [id, v] : { std::pair<const char*, float> { "tune", 0.0f }, { "size", 5.0f }, { "sizeVar", 0.0f },
                                     { "rateVar", 0.0f }, { "rise", 0.0f }, { "width", 0.0f } })
            d.set (id, v);
        d.set ("rate", rateMs);
        d.set ("density", density);
        d->noteOn (0, 60, false);
        return d.runVoice (0, samples);
    };
    const auto y = play (100.0f, 16.0f, 4410 * 4);
    for (int k = 1; k < 4; ++k)
    {
        const size_t at = (size_t) (4410 * k);
        EXPECT_LT (test::peakOf (y, at - 60, at), 1e-4f) << k;
        EXPECT_GT (test::peakOf (y, at, at + 200), 0.01f) << k;
    }
    EXPECT_GT (test::peakOf (y, 0, 200), 0.01f);

    // The first drop ends at (5 x 0.011 + 0.01) s = 2866 samples; the drip at
    // 7 x 441 = 3087 starts the next one.
    const auto one = play (10.0f, 1.0f, 4410);
    EXPECT_LT (test::peakOf (one, 2870, 3087), 1e-4f);
    EXPECT_GT (test::peakOf (one, 3087, 3300), 0.01f);
    // Sixteen drops a drip overlap: the gap the single drop leaves silent
    // still sounds (their sizes are drawn at random, so only well above
    // the silence is asked).
    const auto many = play (10.0f, 16.0f, 4410);
    EXPECT_GT (test::peakOf (many, 2870, 3087), 1e-3f);
}

TEST (Plinkfall, StreamRunsWhileGateHighAndEnvInScalesIt)
{
    ModuleDriver d ("osc.plinkfall", rate);
    d.set ("rate", 10.0f);
    d.connect (1);
    d.inputs[1].left = 0.0f;
    const auto silent = runWithTrigger (d, 4800, [] (int) { return 1.0f; });
    EXPECT_EQ (test::peakOf (silent), 0.0f);
    d.inputs[1].left = 1.0f;
    const auto loud = runWithTrigger (d, 4800, [] (int) { return 1.0f; });
    EXPECT_GT (test::peakOf (loud), 0.001f);
    EXPECT_TRUE (allFinite (loud));
}

//==============================================================================
TEST (SustainedModels, BowAndBlowSpeakAtThePlayedPitch)
{
    // The clarinet's reed closes under full breath (it chokes from about 80 %),
    // so it is played at half breath.
    struct Case { const char* id; const char* choice; float value; int note; double hz; double tolerance; float breath; };
    const Case cases[] = { { "osc.bowed", "mode", 0.0f, 57, 220.0, 0.03, 0.0f },
                           { "osc.bowed", "mode", 1.0f, 45, 110.0, 0.05, 0.0f },
                           { "osc.wind", "instrument", 0.0f, 69, 440.0, 0.05, 85.0f },
                           { "osc.wind", "instrument", 2.0f, 57, 220.0, 0.05, 50.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        ModuleDriver d (c.id, rate);
        d.set (c.choice, c.value);
        if (juce::String (c.id) == "osc.wind")
        {
            d.set ("vibrato", 0.0f);
            d.set ("breath", c.breath);
        }
        d->noteOn (0, c.note, false);
        d->setVelocity (0, 1.0f);
        const auto y = d.runVoice (0, (int) rate);
        EXPECT_TRUE (allFinite (y));
        EXPECT_LE (test::peakOf (y), 0.7f + 1e-5f); // tanh bounds it to Volume
        EXPECT_GT (rmsOf (y, 24000, 48000), 0.005);
        const double hz = periodFrequency (y, 24000, c.hz);
        EXPECT_NEAR (hz, c.hz, c.hz * c.tolerance);

        // Released, the drive falls and the waveguide rings out.
        d->noteOff (0);
        const auto tail = d.runVoice (0, (int) rate);
        EXPECT_LT (rmsOf (tail, 40000, 48000), 0.1 * rmsOf (y, 24000, 48000));
    }
}

// The summed breath pressure is limited to 1, so Breath from 100 % up to 150 %
// blows the same pipe sample for sample; below 100 % it differs. With Env In
// patched the breath is Env In times the velocity at once, so an Env In of 0
// keeps the pipe silent although the note is held.
TEST (SustainedModels, WindBreathAboveFullAndEnvIn)
{
    const auto blow = [] (float breath, bool envPatched) {
        ModuleDriver d ("osc.wind", rate);
        d.set ("breath", breath);
        if (envPatched)
        {
            d.connect (0);
            d.inputs[0].left = 0.0f;
        }
        d->noteOn (0, 69, false);
        d->setVelocity (0, 1.0f);
        return d.runVoice (0, 9600);
    };
    const auto full = blow (100.0f, false);
    EXPECT_GT (rmsOf (full, 4800, 9600), 0.005);
    EXPECT_EQ (blow (150.0f, false), full);
    EXPECT_EQ (blow (125.0f, false), full);
    EXPECT_NE (blow (90.0f, false), full);
    EXPECT_EQ (test::peakOf (blow (100.0f, true)), 0.0f);
}

namespace
{
// One bowed note (velocity 1) for `n` samples; `setUp` sets the knobs and
// inputs first.
std::vector<float> bow (int note, int n, const std::function<void (ModuleDriver&)>& setUp = {})
{
    ModuleDriver d ("osc.bowed", rate);
    if (setUp)
        setUp (d);
    d->noteOn (0, note, false);
    d->setVelocity (0, 1.0f);
    return d.runVoice (0, n);
}

// The first sample that is not silent.
int firstSound (const std::vector<float>& y)
{
    for (size_t i = 0; i < y.size(); ++i)
        if (y[i] != 0.0f)
            return (int) i;
    return -1;
}
} // namespace

// The bow's first wave reaches the output through the bridge side, Lb
// samples behind the bow: Lb = max(beta x N, 2) with N = sr / f - 1 (8 to
// 4092) and beta the position (2 % to 50 %). The reading there is first not
// silent on the first sample n with n > Lb - 1.
TEST (SustainedModels, TheBowSitsItsPositionOfTheLoopFromTheBridge)
{
    struct Case
    {
        int note;
        float position;
    };
    const Case cases[] = {
        { 57, 14.0f }, { 57, 50.0f }, { 57, 2.0f }, { 45, 30.0f }, { 33, 25.0f }, { 120, 20.0f }
    }; // note 120: N is held at 8, Lb at 2
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("note " + std::to_string (c.note) + " at " + std::to_string (c.position) + " %");
        const double f = 440.0 * std::pow (2.0, (c.note - 69) / 12.0);
        const double n = juce::jlimit (8.0, 4092.0, rate / f - 1.0);
        const double lb = juce::jmax (juce::jlimit (0.02, 0.5, c.position * 0.01) * n, 2.0);
        const int expected = (int) std::floor (lb - 1.0) + 1;
        const auto y = bow (c.note, 2000, [&] (ModuleDriver& d) { d.set ("position", c.position); });
        EXPECT_EQ (firstSound (y), expected) << "Lb " << lb;
    }
}

// The bow pressure is Press Mod x Pressure In + Pressure, held to 0..1: the
// same pressure reached either way bows the same string sample for sample.
TEST (SustainedModels, PressureInAddsToPressureAndTheSumIsHeldWithinItsRange)
{
    const auto withPressure = [] (float pressure, float pressMod, std::optional<float> pressIn) {
        return bow (57, 24000, [=] (ModuleDriver& d) {
            d.set ("pressure", pressure);
            d.set ("pressMod", pressMod);
            if (pressIn)
            {
                d.connect (0);
                d.inputs[0].left = *pressIn;
            }
        });
    };
    const auto half = withPressure (50.0f, 0.0f, std::nullopt);
    EXPECT_EQ (withPressure (25.0f, 100.0f, 0.25f), half);
    EXPECT_EQ (withPressure (75.0f, -100.0f, 0.25f), half);
    EXPECT_EQ (withPressure (50.0f, 50.0f, 0.0f), half);
    const auto full = withPressure (100.0f, 0.0f, std::nullopt), none = withPressure (0.0f, 0.0f, std::nullopt);
    EXPECT_NE (full, half);
    EXPECT_NE (none, half);
    EXPECT_EQ (withPressure (100.0f, 100.0f, 1.0f), full) << "above 1 it stays 1";
    EXPECT_EQ (withPressure (0.0f, -100.0f, 1.0f), none) << "below 0 it stays 0";
}

// With Env In patched the drive follows it instead of the key: held at 0 the
// bow stays silent on a held note, held at 1 it keeps bowing after the
// note-off, where the key's own envelope lets the string ring out.
TEST (SustainedModels, EnvInPatchedDrivesTheBowInsteadOfTheKey)
{
    const auto play = [] (std::optional<float> envIn) {
        ModuleDriver d ("osc.bowed", rate);
        if (envIn)
        {
            d.connect (1);
            d.inputs[1].left = *envIn;
        }
        d->noteOn (0, 57, false);
        d->setVelocity (0, 1.0f);
        auto y = d.runVoice (0, 24000);
        d->noteOff (0);
        const auto after = d.runVoice (0, 48000);
        y.insert (y.end(), after.begin(), after.end());
        return y;
    };
    EXPECT_EQ (test::peakOf (play (0.0f)), 0.0f);

    const auto keyed = play (std::nullopt), held = play (1.0f);
    const double keyedLevel = rmsOf (keyed, 12000, 24000), heldLevel = rmsOf (held, 12000, 24000);
    ASSERT_GT (keyedLevel, 0.005);
    ASSERT_GT (heldLevel, 0.005);
    EXPECT_LT (rmsOf (keyed, 24000 + 36000, 72000), 0.1 * keyedLevel) << "released, the string rings out";
    EXPECT_GT (rmsOf (held, 24000 + 36000, 72000), 0.5 * heldLevel) << "Env In keeps it bowed";
}
