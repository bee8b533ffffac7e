// Bayrhythm's drum voices, curves and lane samples: every model of every lane
// sounds, stays finite and ends; the velocity curve, chokes, the sample
// family's cut, fade and tone filter; curve and sample texts and their
// damaged forms.

#include "BayrhythmTestSupport.h"
#include "SignalTestSupport.h"
#include "hosted/bayrhythm/engine/DrumVoice.h"

#include <gtest/gtest.h>

using namespace brvl_bayrhythm;

namespace
{
// The engine rate the tests run at, and the factor that turns seconds into sample counts: a 4 ms
// fade is 0.004 * 48000 = 192 samples.
constexpr double rate = 48000.0;

// Builds a sine of amplitude 0.5. The second channel runs one radian ahead of the first, so a
// stereo sample has two different sides and is not folded into mono the way identical sides are.
SamplePtr sineSample (int frames, double sampleRate = rate, float frequency = 1000.0f, bool stereo = false)
{
    juce::AudioBuffer<float> buffer (stereo ? 2 : 1, frames);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (c, i, 0.5f * std::sin (6.283185307f * frequency * (float) i / (float) sampleRate + (float) c));
    // The last argument turns trimming off, so the sample keeps the exact frame count the tests
    // calculate with.
    return SampleData::fromAudio (buffer, sampleRate, false);
}

// The two output channels of a stretch of rendering, with the number of render calls that began
// while the voice was active. The tests read sound lengths from that count rather than from the
// audio.
struct Render
{
    std::vector<float> left, right;
    int activeSamples = 0;
};

// Renders on from wherever the voice stands and leaves it there, so successive calls on one voice
// cover successive stretches of the same sound.
Render play (DrumVoice& voice, int samples)
{
    Render r;
    for (int i = 0; i < samples; ++i)
    {
        // Asked before render, so the call during which the voice ends is still counted. A sample
        // with 4800 samples to play therefore counts 4801.
        if (voice.isActive())
            ++r.activeSamples;
        float l, rr;
        voice.render (l, rr);
        r.left.push_back (l);
        r.right.push_back (rr);
    }
    return r;
}

// Plays one hit on a fresh voice, so nothing carries over between calls. With samples at zero or
// below, it renders the voice's own maximum length plus 50 ms, enough to include the end.
Render hit (int lane, DrumVoiceSettings settings, float velocity = 1.0f, bool second = false, int seed = 3,
            int samples = -1)
{
    DrumVoice voice;
    voice.setSampleRate (rate);
    voice.trigger (lane, settings, velocity, second, seed);
    // The maximum length is asked after trigger, when the voice knows which sound and settings it
    // plays.
    const int n = samples > 0 ? samples : (int) ((voice.maximumSeconds() + 0.05) * rate);
    return play (voice, n);
}
} // namespace

TEST (BayrhythmVoice, EveryModelOfEveryLaneSoundsStaysFiniteAndEnds)
{
    // A tenth of a second of sine for the sampled model. Without a sample that model stays
    // inactive, and the check for a minimum peak would fail.
    const auto sample = sineSample (4800);
    for (int lane = 0; lane < numLanes; ++lane)
        for (int model = 0; model < numModels; ++model)
            for (auto [tune, tone] : { std::pair { 0.0f, 0.5f }, std::pair { 36.0f, 1.0f }, std::pair { -36.0f, 0.0f },
                                       std::pair { 36.0f, 0.0f } })
                {
                    // The plain setting plays to its end; the extremes for a while.
                    const bool whole = tune == 0.0f;
                    DrumVoiceSettings s;
                    s.model = model;
                    s.tune = tune;
                    s.tone = tone;
                    s.decay = 1.0f;
                    s.sample = sample;
                    DrumVoice voice;
                    voice.setSampleRate (rate);
                    voice.trigger (lane, s, 1.0f, false, 11);
                    const double longest = voice.maximumSeconds();
                    // Checked before rendering, so a runaway length stops the test instead of
                    // filling memory. At 12.5 s a whole render is at most about 601,000 samples.
                    ASSERT_LE (longest, 12.5) << lane << "/" << model;
                    // The plain setting gets 20 ms past its maximum length, so the voice must have
                    // ended by then. The extremes stop at 0.25 s, or 12000 samples, which keeps
                    // the many combinations quick.
                    const auto r = play (voice, (int) ((whole ? longest + 0.02 : std::min (longest, 0.25)) * rate));
                    float peak = 0.0f;
                    for (size_t i = 0; i < r.left.size(); ++i)
                    {
                        // Tested sample by sample, before the peak is taken: comparisons with a
                        // NaN are false, so std::max could pass over one and leave the peak
                        // looking normal.
                        ASSERT_TRUE (std::isfinite (r.left[i]) && std::isfinite (r.right[i]))
                            << soundModelName (lane, model) << " tune " << tune << " tone " << tone;
                        peak = std::max ({ peak, std::abs (r.left[i]), std::abs (r.right[i]) });
                    }
                    // A loose ceiling, far above full scale. It catches a sound that runs away at
                    // extreme tune or tone, not one that is merely loud.
                    EXPECT_LT (peak, 16.0f) << soundModelName (lane, model);
                    // A shortened render may stop while the voice still sounds, so the checks on
                    // audibility and ending apply to the plain setting only.
                    if (! whole)
                        continue;
                    EXPECT_GT (peak, 0.01f) << laneName (lane) << " " << soundModelName (lane, model);
                    EXPECT_FALSE (voice.isActive()) << "ended by its maximum length: " << soundModelName (lane, model);
                }
}

TEST (BayrhythmVoice, NamesAndFamiliesFollowTheModelNumber)
{
    EXPECT_STREQ (soundModelName (0, 11), "808 Kick");
    EXPECT_STREQ (soundModelName (1, 0), "Sub");
    EXPECT_STREQ (soundModelName (9, 13), "707 Tamb");
    // A lane and a model that are both out of range still give a name, not a null pointer or a
    // read outside the tables.
    EXPECT_STREQ (soundModelName (-3, 99), "Sample");
    struct Case
    {
        int lane, model, family, preset;
    };
    // The same model number can belong to different families on different lanes: model 4 is fitted
    // on lane 0 but synthesized on lane 7. Only the fitted cases have a preset index; the others
    // expect -1.
    for (auto c : { Case { 0, 4, DrumVoice::fitted, 0 }, Case { 2, 6, DrumVoice::fitted, 5 },
                    Case { 6, 6, DrumVoice::fitted, 14 }, Case { 7, 5, DrumVoice::fitted, 15 },
                    Case { 7, 4, DrumVoice::synthesized, -1 }, Case { 3, 8, DrumVoice::modal, -1 },
                    Case { 5, 12, DrumVoice::machine, -1 }, Case { 1, 10, DrumVoice::sampled, -1 } })
    {
        EXPECT_EQ (presetIndexFor (c.lane, c.model), c.preset) << c.lane << "/" << c.model;
        DrumVoiceSettings s;
        s.model = c.model;
        s.sample = sineSample (100);
        DrumVoice voice;
        voice.trigger (c.lane, s, 1.0f, false, 1);
        EXPECT_EQ (voice.family(), c.family) << c.lane << "/" << c.model;
    }
}

TEST (BayrhythmVoice, VelocityZeroStillPlaysAt012)
{
    struct Case
    {
        float velocity, gain;
    };
    // Velocities outside 0 to 1 are held to the nearer end, and a NaN counts as zero. Half
    // velocity gives 0.88 * 0.375 + 0.12 = 0.45, so the curve lies below a straight line there.
    for (auto c : { Case { 0.0f, 0.12f }, Case { -1.0f, 0.12f }, Case { std::nanf (""), 0.12f }, Case { 1.0f, 1.0f },
                    Case { 2.0f, 1.0f }, Case { 0.5f, 0.88f * 0.25f * 1.5f + 0.12f } })
    {
        DrumVoice voice;
        voice.trigger (0, {}, c.velocity, false, 1);
        EXPECT_FLOAT_EQ (voice.velocityGain(), c.gain) << c.velocity;
        float l, r;
        voice.render (l, r);
        EXPECT_TRUE (voice.isActive());
    }
}

TEST (BayrhythmVoice, AChokeOf4MsFadesOver192SamplesAndALongerOneDoesNotSlowIt)
{
    DrumVoiceSettings s;
    s.model = 1; // "Long" kick: rings far past the fade
    DrumVoice voice;
    voice.setSampleRate (rate);
    voice.trigger (0, s, 1.0f, false, 1);
    // Lets the sound get under way, so the choke starts in the middle of the note.
    play (voice, 100);
    voice.fadeOut (0.004f);
    // These 50 samples already belong to the fade. Their result is dropped, so the final check
    // adds the 50 back.
    play (voice, 50);
    // If this call restarted the fade, it would last 4800 samples and the voice would still be
    // active at the end.
    voice.fadeOut (0.1f); // a slower choke leaves the running fade alone
    // About 142 samples of the fade remain, so 200 are enough to run past its end.
    const auto r = play (voice, 200);
    // 192 fade steps in all (the last one silent), give or take the float sum of the steps.
    EXPECT_NEAR (r.activeSamples + 50, 192, 1);
    EXPECT_FALSE (voice.isActive());
}

TEST (BayrhythmVoice, ARetriggerRestartsAtOnceFromTheBeginning)
{
    DrumVoiceSettings s;
    DrumVoice fresh, reused;
    fresh.setSampleRate (rate);
    reused.setSampleRate (rate);
    // The reused voice first plays another hit with another seed, so that oscillators, envelopes
    // and noise have all moved on before the retrigger.
    reused.trigger (0, s, 1.0f, false, 9);
    play (reused, 3000);
    reused.trigger (0, s, 1.0f, false, 4);
    fresh.trigger (0, s, 1.0f, false, 4);
    const auto a = play (reused, 2000), b = play (fresh, 2000);
    // Compared for exact equality, with no tolerance: any state left over from the first hit would
    // show as a difference in some sample.
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
}

TEST (BayrhythmVoice, TheBassSubSitsAt55HzItsSecondNoteAnOctaveUpAndTuneMovesIt)
{
    struct Case
    {
        float tune;
        bool second;
        double hz;
    };
    // Tune counts in semitones: +12 doubles 55 Hz to 110, and +36 gives 55 * 8 = 440. The second
    // note doubles the pitch as well.
    for (auto c : { Case { 0.0f, false, 55.0 }, Case { 0.0f, true, 110.0 }, Case { 12.0f, false, 110.0 },
                    Case { 36.0f, false, 440.0 }, Case { 60.0f, false, 440.0 } /* tune stops at +36 */ })
    {
        DrumVoiceSettings s;
        s.model = 0;
        s.tune = c.tune;
        const auto r = hit (1, s, 1.0f, c.second, 1, (int) (0.14 * rate));
        // Drops the first 50 ms, so the start of the note does not disturb the count. Of 6720
        // samples 4320 remain, close to five cycles at 55 Hz.
        const std::vector<float> held (r.left.begin() + 2400, r.left.end());
        // The tolerance grows with the pitch, staying just under one percent: 0.5 Hz at 55 Hz and
        // 4 Hz at 440 Hz.
        EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (held, rate), c.hz, 0.5 * c.hz / 55.0)
            << c.tune << (c.second ? " second" : "");
    }
}

TEST (BayrhythmVoice, The707KickTakesOnlyMultiplesOf128ths)
{
    DrumVoiceSettings s;
    s.model = 13;
    const auto r = hit (0, s, 1.0f);
    for (float x : r.left)
    {
        // Divides out the gain of 1.6 and counts in 128ths. An output of 0.4 gives 0.4 / 1.6 * 128
        // = 32 steps, while a value between two steps would leave a fraction. The small tolerance
        // covers float rounding.
        const float steps = x / 1.6f * 128.0f;
        ASSERT_NEAR (steps, std::round (steps), 1.0e-3f);
    }
}

namespace
{
// The level of a stretch given in seconds; 0.1 to 0.15 covers samples 4800 to 7200.
double windowRms (const std::vector<float>& x, double from, double to)
{
    return brimvale::test::rmsOf (x, (size_t) (from * rate), (size_t) (to * rate));
}
} // namespace

// The machine models' pitches: each tone's strongest partial where its
// recipe puts it, at the second note where it moves, and a tune of +12
// doubles it.
TEST (BayrhythmVoice, TheMachineModelsSoundAtTheirRecipesPitches)
{
    // Each row gives the stretch to analyse in seconds and the pitch expected there. The second
    // note is not always the same interval: the low toms move by 1.5 (81 to 121.5 Hz), the 909 Tom
    // by 1.35 (130 to 175.5 Hz).
    const struct
    {
        int lane, model;
        const char* name;
        bool second;
        float tune;
        double from, to, hz;
    } cases[] = {
        { 0, 11, "808 Kick", false, 0.0f, 0.08, 0.4, 53.0 },
        { 1, 11, "808 Boom", false, 0.0f, 0.1, 0.6, 55.0 },
        { 1, 12, "808 Low Tom", false, 0.0f, 0.02, 0.3, 81.0 },
        { 1, 12, "808 Low Tom", true, 0.0f, 0.02, 0.3, 121.5 },
        { 1, 12, "808 Low Tom", false, 12.0f, 0.02, 0.3, 162.0 },
        { 1, 13, "909 Low Tom", false, 0.0f, 0.2, 0.6, 82.0 },
        { 1, 13, "909 Low Tom", true, 0.0f, 0.2, 0.6, 123.0 },
        { 6, 13, "909 Tom", false, 0.0f, 0.15, 0.45, 130.0 },
        { 6, 13, "909 Tom", true, 0.0f, 0.15, 0.45, 175.5 },
        { 2, 11, "808 Snare", false, 0.0f, 0.01, 0.15, 172.0 },
        { 6, 11, "808 Cowbell", false, 0.0f, 0.01, 0.3, 540.0 },
        { 7, 11, "808 Clave", false, 0.0f, 0.0, 0.05, 2500.0 },
        { 7, 11, "808 Clave", false, 12.0f, 0.0, 0.05, 5000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.name << (c.second ? " second" : "") << " tune " << c.tune);
        // Ties the row's numbers to its name, so a reordered model list fails here and not as a
        // puzzling wrong pitch.
        ASSERT_STREQ (soundModelName (c.lane, c.model), c.name);
        DrumVoiceSettings s;
        s.model = c.model;
        s.tune = c.tune;
        // Renders one sample beyond the end of the analysed stretch, so the stretch lies wholly
        // inside the audio.
        const auto r = hit (c.lane, s, 1.0f, c.second, 3, (int) (c.to * rate) + 1);
        const double found = brimvale::test::strongestFrequencyNear (r.left, rate, c.hz, 0.25, (size_t) (c.from * rate),
                                                                     (size_t) (c.to * rate));
        EXPECT_NEAR (found, c.hz, c.hz * 0.01);
    }
    // 808 Snare's second sine and 808 Cowbell's second square are there too.
    {
        // These partials sit beside the stronger ones measured above, hence the narrower search of
        // 0.05 instead of 0.25. Both searches skip the first 480 samples, the 10 ms of the attack.
        DrumVoiceSettings s;
        s.model = 11;
        const auto snare = hit (2, s, 1.0f, false, 3, (int) (0.15 * rate));
        EXPECT_NEAR (brimvale::test::strongestFrequencyNear (snare.left, rate, 330.0, 0.05, 480, 7200), 330.0, 3.3);
        const auto bell = hit (6, s, 1.0f, false, 3, (int) (0.3 * rate));
        EXPECT_NEAR (brimvale::test::strongestFrequencyNear (bell.left, rate, 800.0, 0.05, 480), 800.0, 8.0);
    }
}

// Their envelopes and filters: an exponential body whose time scales with
// Decay, and a clave that rings as its resonance (Q = 30 tone + 55 at
// 2.5 kHz) says, cut at 0.25 s whatever the decay.
TEST (BayrhythmVoice, TheMachineModelsDecayAsTheirEnvelopesAndRingAsTheirFilters)
{
    for (const float decay : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (decay);
        DrumVoiceSettings s;
        s.model = 12; // 808 Low Tom: sine x exp(-t / (0.075 decay))
        s.decay = decay;
        const auto r = hit (1, s, 1.0f, false, 3, (int) (0.4 * rate));
        // The two windows lie 0.1 s apart, so their ratio depends on the decay time alone and the
        // overall level cancels out. It should be exp(1.333) = 3.79 at decay 1 and exp(0.667) =
        // 1.95 at decay 2.
        const double ratio = windowRms (r.left, 0.1, 0.15) / windowRms (r.left, 0.2, 0.25);
        EXPECT_NEAR (ratio, std::exp (0.1 / (0.075 * decay)), 0.05 * std::exp (0.1 / (0.075 * decay)));
    }
    for (const float tone : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (tone);
        DrumVoiceSettings s;
        s.model = 11; // 808 Clave
        s.tone = tone;
        const auto r = hit (7, s, 1.0f, false, 3, (int) (0.3 * rate));
        // A resonance of quality Q at frequency f dies away with the time constant Q / (pi f). At
        // tone 0 that is 55 / 7854 = 7.0 ms, and at tone 1 it is 85 / 7854 = 10.8 ms.
        const double q = 30.0 * tone + 55.0, tau = q / (juce::MathConstants<double>::pi * 2500.0);
        // Windows 10 ms apart, early enough that the ring is still well above silence. The
        // expected ratio is about 4.17 at tone 0 and 2.52 at tone 1.
        const double ratio = windowRms (r.left, 0.005, 0.01) / windowRms (r.left, 0.015, 0.02);
        EXPECT_NEAR (ratio, std::exp (0.01 / tau), 0.1 * std::exp (0.01 / tau));
    }
    for (const float decay : { 0.3f, 1.0f, 3.0f })
    {
        SCOPED_TRACE (decay);
        DrumVoiceSettings s;
        s.model = 11;
        s.decay = decay;
        // Half a second is rendered, twice the expected length, so a voice that stretched with the
        // decay would be counted as too long.
        const auto clave = hit (7, s, 1.0f, false, 3, (int) (0.5 * rate));
        EXPECT_NEAR ((double) clave.activeSamples / rate, 0.25, 2.0 / rate);
        // The settings are reused with only the model changed, so the rim is tested at the same
        // decay. Model 12 is the rim on lane 6 but the low tom on lane 1.
        s.model = 12; // 808 Rim: 0.15 s
        const auto rim = hit (6, s, 1.0f, false, 3, (int) (0.5 * rate));
        EXPECT_NEAR ((double) rim.activeSamples / rate, 0.15, 2.0 / rate);
    }
}

TEST (BayrhythmVoice, AModalSoundEndsFourMillisecondsAfterItsGate)
{
    DrumVoiceSettings s;
    s.model = 8; // "Gated": gate 0.229138 s
    DrumVoice voice;
    voice.setSampleRate (rate);
    voice.trigger (0, s, 1.0f, false, 1);
    const auto r = play (voice, (int) rate);
    // Gate and fade together make 0.233138 s, or about 11190.6 samples. The tolerance of two
    // samples leaves room for rounding each part to whole samples.
    EXPECT_NEAR ((double) r.activeSamples / rate, 0.229138 + 0.004, 2.0 / rate);
}

TEST (BayrhythmVoice, TheSampleFamilyCutsFadesAndFiltersByTone)
{
    // A sample of n frames plays n - 1 output samples, so 4801 frames give a round 4800. By the
    // same rule a single frame has nothing to play.
    const auto sample = sineSample (4801);
    DrumVoiceSettings s;
    s.model = sampleModel;
    s.sample = sample;

    // Tone 0.5 leaves the sample as it is (flat curve, full velocity) until the 3 ms fade.
    const auto whole = hit (4, s);
    // The closing fade takes 3 ms, or 144 samples, so the exact comparison stops at sample 4656.
    for (int i = 0; i < 4800 - 144; ++i)
        ASSERT_EQ (whole.left[(size_t) i], sample->left[(size_t) i]) << i;
    EXPECT_EQ (whole.activeSamples, 4800 + 1) << "4800 played, then the call that finds the end";

    s.decay = 0.5f; // the first half, with its fade at the cut
    const auto half = hit (4, s);
    EXPECT_EQ (half.activeSamples, 2400 + 1);
    // The last sample before the cut. Unfaded, the sine would stand at about -0.065 here, so the
    // limit of 0.01 proves the fade and not a lucky zero crossing.
    EXPECT_LT (std::abs (half.left[2399]), 0.01f);
    s.decay = 2.0f; // once, whole
    EXPECT_EQ (hit (4, s).activeSamples, 4800 + 1);

    struct Case
    {
        float tone;
        int mode;
        float corner;
    };
    // Mode 1 is the middle setting that leaves the sample untouched. It has no corner to compare,
    // so the 0.0 in its row is not used.
    for (auto c : { Case { 0.0f, 0, 78.125f }, Case { 1.0f, 2, 5120.0f }, Case { 0.5f, 1, 0.0f } })
    {
        s.tone = c.tone;
        DrumVoice voice;
        voice.setSampleRate (rate);
        voice.trigger (0, s, 1.0f, false, 1);
        EXPECT_EQ (voice.sampleFilterMode(), c.mode);
        if (c.mode != 1)
            EXPECT_NEAR (voice.sampleFilterCorner(), c.corner, 0.01f);
    }

    // No sample, or a single frame, stays silent and inactive.
    for (SamplePtr none : { SamplePtr(), SamplePtr (std::make_shared<SampleData> (SampleData { { 0.5f }, {}, rate })) })
    {
        s.sample = none;
        DrumVoice voice;
        voice.trigger (2, s, 1.0f, false, 1);
        EXPECT_FALSE (voice.isActive());
        // Starts from 1 so that the zeros below prove render writes both outputs even when the
        // voice is inactive.
        float l = 1, r = 1;
        voice.render (l, r);
        EXPECT_EQ (l, 0.0f);
        EXPECT_EQ (r, 0.0f);
    }
}

//==============================================================================
TEST (BayrhythmCurve, EvaluatesNormalisesAndReadsItsText)
{
    EXPECT_EQ (Curve().toText(), "0.0000:1.0000,1.0000:1.0000");
    const auto fade = Curve::makePreset (1);
    // A straight fall from 1 to 0 would give 0.875 here, so this preset drops faster at its start.
    // Positions outside 0 to 1 take the value of the nearer end.
    EXPECT_FLOAT_EQ (fade.evaluate (0.125f), 0.75f);
    EXPECT_FLOAT_EQ (fade.evaluate (-1.0f), 1.0f);
    EXPECT_FLOAT_EQ (fade.evaluate (2.0f), 0.0f);

    Curve step;
    step.count = 4;
    // The two points at x = 0.5 carry different values. Evaluating between them must not divide by
    // their zero distance.
    const float xs[4] = { 0, 0.5f, 0.5f, 1 }, ys[4] = { 1, 1, 0.2f, 0.2f };
    std::copy (xs, xs + 4, step.x);
    std::copy (ys, ys + 4, step.y);
    EXPECT_FLOAT_EQ (step.evaluate (0.25f), 1.0f);
    EXPECT_FLOAT_EQ (step.evaluate (0.5001f), 0.2f) << "two points at one x make a step";

    // Normalising brings the number of points into 2 to 16, whatever count was set.
    Curve one;
    one.count = 1;
    one.normalise();
    EXPECT_EQ (one.count, 2);
    Curve many;
    many.count = 20;
    // A NaN position in the middle must not upset the ordering; the ends still come out at exactly
    // 0 and 1.
    many.x[3] = std::nanf ("");
    many.normalise();
    EXPECT_EQ (many.count, 16);
    EXPECT_EQ (many.x[0], 0.0f);
    EXPECT_EQ (many.x[15], 1.0f);

    struct Case
    {
        const char* text;
        int count; // 0: nothing read
    };
    // Twenty evenly spaced points, more than a curve holds. The text is still accepted, but only
    // 16 points remain.
    juce::String twenty;
    for (int i = 0; i < 20; ++i)
        twenty << (i > 0 ? "," : "") << juce::String (i / 19.0, 3) << ":0.5";
    // Any length of number is read whole, as "%f" reads it: a first point
    // written with 100000 zeros is still one point, and the second follows.
    const auto padded = "0." + juce::String::repeatedString ("0", 100000) + ":1,1:0.25";
    // A single point or an unreadable number refuses the whole text, while "nan" and "inf" are
    // read as numbers and then have to be made finite. The table holds raw pointers into twenty
    // and padded, so both strings must outlive the loop.
    for (auto c : { Case { "0:1,0.5:0.25,1:0", 3 }, Case { "0:1", 0 }, Case { "", 0 }, Case { "x:1,1:1", 0 },
                    Case { "nan:1,1:1", 2 }, Case { "0:inf,1:-inf", 2 }, Case { twenty.toRawUTF8(), 16 },
                    Case { padded.toRawUTF8(), 2 } })
    {
        const auto curve = Curve::fromText (c.text);
        ASSERT_EQ (curve.has_value(), c.count > 0) << c.text;
        if (! curve)
            continue;
        EXPECT_EQ (curve->count, c.count) << c.text;
        for (int i = 0; i < curve->count; ++i)
        {
            // Whatever the text said, an accepted curve has finite points, values within 0 to 1
            // and positions that never go backwards.
            EXPECT_TRUE (std::isfinite (curve->x[i]) && std::isfinite (curve->y[i])) << c.text;
            EXPECT_GE (curve->y[i], 0.0f);
            EXPECT_LE (curve->y[i], 1.0f);
            if (i > 0)
                EXPECT_GE (curve->x[i], curve->x[i - 1]);
        }
        // Compares text with text, not the floats: writing rounds to a few decimals, so only the
        // written form can be expected to repeat exactly.
        const auto again = Curve::fromText (curve->toText());
        ASSERT_TRUE (again.has_value());
        EXPECT_EQ (again->toText(), curve->toText()) << "the text round-trips";
    }
}

TEST (BayrhythmSampleData, BuildsTrimsAndRefusesBadAudio)
{
    juce::AudioBuffer<float> stereo (2, 1000);
    stereo.clear();
    for (int i = 200; i < 600; ++i)
        for (int c = 0; c < 2; ++c)
            stereo.setSample (c, i, 0.3f);
    // Put into both channels at the same frame, so the sides still count as identical and the
    // result is still mono.
    stereo.setSample (0, 300, std::nanf (""));
    stereo.setSample (1, 300, std::nanf (""));
    const auto trimmed = SampleData::fromAudio (stereo, 48000.0, true);
    ASSERT_NE (trimmed, nullptr);
    EXPECT_TRUE (trimmed->right.empty()) << "identical sides are stored as mono";
    // Frames 200 to 599 hold the sound, and 240 frames, 5 ms at 48 kHz, are kept after it. Nothing
    // is kept before it, so index 100 below is original frame 300, where the NaN was.
    EXPECT_EQ (trimmed->frames(), 400 + 240);
    EXPECT_EQ (trimmed->left[100], 0.0f) << "a value that is not a number becomes 0";

    juce::AudioBuffer<float> silence (1, 1000);
    silence.clear();
    EXPECT_EQ (SampleData::fromAudio (silence, 48000.0, true), nullptr);
    // The same audio is refused at 800 Hz and accepted at 192 kHz, so the refusal comes from the
    // rate alone.
    EXPECT_EQ (SampleData::fromAudio (stereo, 800.0, false), nullptr);
    EXPECT_NE (SampleData::fromAudio (stereo, 192000.0, false), nullptr);
    // One frame is too short to be a sample, in line with the voice, which plays nothing from one.
    EXPECT_EQ (SampleData::fromAudio (juce::AudioBuffer<float> (1, 1), 48000.0, false), nullptr);
}

TEST (BayrhythmSampleData, TheSampleTextRoundTripsAndDamagedTextsGiveNothing)
{
    // Stereo with differing sides and a rate other than the engine's, so that a lost channel or an
    // assumed 48 kHz would show.
    const auto sample = sineSample (3000, 44100.0, 440.0f, true);
    const auto text = encodeSampleText (*sample);
    ASSERT_TRUE (text.isNotEmpty());
    const auto back = decodeSampleText (text);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->frames(), sample->frames());
    EXPECT_EQ (back->sampleRate, 44100.0);
    EXPECT_EQ (back->right.size(), sample->right.size());
    // The tolerance is one step of 16-bit audio, so the text may round each value but not drift
    // further.
    for (int i = 0; i < sample->frames(); ++i)
        ASSERT_NEAR (back->left[(size_t) i], sample->left[(size_t) i], 1.0f / 32768.0f);
    EXPECT_EQ (encodeSampleText (*back), text) << "a decoded sample encodes to the same text";

    // A sample of a single frame has no text form: encoding gives an empty string, which decodes
    // to nothing in turn.
    EXPECT_TRUE (encodeSampleText (SampleData { { 0.1f }, {}, 48000.0 }).isEmpty());

    // Its header announces 0x7ffffff0 bytes, which at 4 bytes a frame is about 537 million frames,
    // and only one frame follows. The reader must give nothing for it.
    const auto forged = test::forgedWaveText();
    // The last entry is the good text cut in half: a truncated sample must give nothing, not a
    // shorter sound.
    for (const juce::String& bad : { forged, juce::String ("not base64 !"), juce::String ("QUJD"), juce::String(),
                                     text.substring (0, text.length() / 2) })
        EXPECT_EQ (decodeSampleText (bad), nullptr) << bad.substring (0, 40);
}

// A sound file becomes a lane sample of at most its first ten seconds, from
// its first sound to 5 ms after its last: a 30-second stereo take that sounds
// from 0.5 s on keeps 9.5 s; one that stops at 2 s keeps 1.5 s and 5 ms; a
// silent file, a folder and a missing file give nothing.
TEST (BayrhythmSampleData, AFileLoadsAsAtMostItsFirstTenSecondsTrimmed)
{
    // createTempFile only picks an unused path, so the directory has to be created before files go
    // into it.
    const auto dir = juce::File::createTempFile ("bayrhythm-load");
    ASSERT_TRUE (dir.createDirectory());
    constexpr double fileRate = 8000.0;
    // Frame counts follow from 8000 frames a second. The long file keeps 9.5 s, or 76000 frames;
    // the short one keeps 1.5 s and 5 ms, or 12000 + 40. A count of 0 means that nothing loads.
    const struct
    {
        const char* name;
        double seconds, soundFrom, soundTo;
        int frames;
    } cases[] = { { "long.wav", 30.0, 0.5, 30.0, 76000 }, { "short.wav", 30.0, 0.5, 2.0, 12040 },
                  { "silent.wav", 3.0, 0.0, 0.0, 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const int length = (int) (c.seconds * fileRate);
        juce::AudioBuffer<float> audio (2, length);
        audio.clear();
        // The silent file starts and stops at 0, so this loop does not run and the cleared buffer
        // is written as it is.
        for (int i = (int) (c.soundFrom * fileRate); i < (int) (c.soundTo * fileRate); ++i)
        {
            // Different levels on the two sides keep the sample stereo and would reveal swapped
            // channels.
            audio.setSample (0, i, 0.5f);
            audio.setSample (1, i, -0.25f);
        }
        const auto file = dir.getChildFile (c.name);
        {
            // The block ends the writer's life before the file is loaded. Its destructor completes
            // the WAV header and closes the stream, which the writer took over when it was
            // created.
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                wav.createWriterFor (new juce::FileOutputStream (file), fileRate, 2, 16, {}, 0));
            ASSERT_NE (writer, nullptr);
            ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, length));
        }
        const auto sample = loadSampleFile (file);
        if (c.frames == 0)
        {
            EXPECT_EQ (sample, nullptr);
            continue;
        }
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->sampleRate, fileRate);
        EXPECT_EQ (sample->frames(), c.frames);
        ASSERT_EQ ((int) sample->right.size(), c.frames);
        // The very first frame already has the full level, which shows that the leading half
        // second of silence is gone. The tolerance covers the 16-bit rounding in the file.
        EXPECT_NEAR (sample->left.front(), 0.5f, 1e-3f);
        EXPECT_NEAR (sample->right.front(), -0.25f, 1e-3f);
    }
    // Tried while the folder still exists; after the deletion below it would only repeat the
    // missing file case.
    EXPECT_EQ (loadSampleFile (dir), nullptr);
    EXPECT_EQ (loadSampleFile (dir.getChildFile ("missing.wav")), nullptr);
    dir.deleteRecursively();
}
