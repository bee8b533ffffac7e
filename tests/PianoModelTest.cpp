// The piano model: a struck note sounds at its pitch, rings with decaying
// coupled strings, is stopped by the dampers on release, and the coupled
// unison modes add up to the strings' summed weights.

#include "SignalTestSupport.h"

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "modules/physical/PianoModel.h"
#include "modules/physical/PianoVoicings.h"

#include <complex>
#include <cstring>

#include <gtest/gtest.h>

using namespace brimvale;
using brimvale::physical::PianoModel;
using brimvale::test::ModuleDriver;
using brimvale::test::rmsOf;

namespace
{
constexpr double rate = 48000.0;

const char* const pianoTypes[] = { "osc.piano", "osc.feltpiano", "osc.midpiano", "osc.hardpiano" };
} // namespace

TEST (PianoModel, EveryVoicingStrikesRingsAndStaysFinite)
{
    for (const char* id : pianoTypes)
        for (int note : { 21, 45, 69, 96, 108 })
        {
            SCOPED_TRACE (juce::String (id) + " note " + juce::String (note));
            ModuleDriver d (id, rate);
            d->beginBlock();
            d->noteOn (0, note, false);
            d->setVelocity (0, 0.8f);
            const auto y = d.runVoice (0, (int) rate);
            ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 64.0f; }));
            EXPECT_GT (rmsOf (y, 0, 4800), 1e-4);
            auto* piano = dynamic_cast<PianoModel*> (d.module.get());
            ASSERT_NE (piano, nullptr);
            EXPECT_EQ (piano->getNoteState (0), 2); // the hammer has left
        }
}

TEST (PianoModel, A4SoundsAtItsPitchAndDecays)
{
    ModuleDriver d ("osc.midpiano", rate);
    d->noteOn (0, 69, false);
    d->setVelocity (0, 0.7f);
    const auto y = d.runVoice (0, (int) rate * 3);
    const std::vector<float> early (y.begin() + 4800, y.begin() + 4800 + 24000);
    double best = 0.0, bestHz = 0.0;
    for (double hz = 420.0; hz <= 460.0; hz += 0.25)
        if (const double a = test::toneAmplitude (early, hz, rate); a > best)
            best = a, bestHz = hz;
    EXPECT_NEAR (bestHz, 440.0, 440.0 * 0.005);
    EXPECT_GT (best, 2.0 * test::toneAmplitude (early, 330.0, rate));
    EXPECT_LT (rmsOf (y, 120000, 144000), 0.7 * rmsOf (y, 4800, 28800));
}

TEST (PianoModel, DampersStopAReleasedNoteAndDamperZeroLetsItRing)
{
    auto tailAfterRelease = [] (float damper) {
        ModuleDriver d ("osc.midpiano", rate);
        d.set ("damper", damper);
        d->noteOn (0, 60, false);
        d->setVelocity (0, 0.8f);
        const auto held = d.runVoice (0, 9600);
        d->noteOff (0);
        const auto tail = d.runVoice (0, 24000);
        return rmsOf (tail, 19200, 24000) / rmsOf (held, 4800, 9600);
    };
    EXPECT_LT (tailAfterRelease (100.0f), 0.03);
    EXPECT_GT (tailAfterRelease (0.0f), 0.3);

    ModuleDriver d ("osc.midpiano", rate);
    d.set ("damper", 1.0f);
    EXPECT_EQ (d->getReleaseSeconds(), 20.0);
    d.set ("damper", 100.0f);
    EXPECT_NEAR (d->getReleaseSeconds(), 8.983 / 7.11 + 0.045 + 0.15, 1e-9);
    ModuleDriver hard ("osc.hardpiano", rate); // undamped treble keeps at least 4 s
    EXPECT_EQ (hard->getReleaseSeconds(), 4.0);
}

// Env In multiplies the output only while it is patched (unpatched, the
// piano rings by itself); "voices" at 1 fades the older voice out over 4 ms
// when a new note starts on another voice.
TEST (PianoModel, EnvInScalesOnlyWhenPatchedAndOneVoiceFadesTheOlder)
{
    auto strike = [] (bool patched, float env) {
        ModuleDriver d ("osc.midpiano", rate);
        d.connect (1, patched);
        d->noteOn (0, 60, false);
        return d.runVoice (0, 4800, [&] (int) { d.inputs[1].left = env; });
    };
    const auto free = strike (false, 0.25f), scaled = strike (true, 0.25f), shut = strike (true, 0.0f);
    ASSERT_GT (rmsOf (free, 0, 4800), 0.01);
    for (size_t i = 0; i < free.size(); ++i)
    {
        ASSERT_FLOAT_EQ (scaled[i], 0.25f * free[i]) << i;
        ASSERT_EQ (shut[i], 0.0f) << i;
    }

    for (float voices : { 1.0f, 24.0f })
    {
        SCOPED_TRACE (voices);
        ModuleDriver d ("osc.midpiano", rate);
        d.set ("voices", voices);
        d->noteOn (0, 60, false);
        d.runVoice (0, 2400);
        d->noteOn (1, 67, false);
        d.runVoice (1, 1);
        const auto older = d.runVoice (0, 480); // 10 ms, the fade takes 4
        const auto newer = d.runVoice (1, 480);
        EXPECT_GT (rmsOf (newer, 0, 480), 0.01);
        if (voices == 1.0f)
            EXPECT_EQ (rmsOf (older, 240, 480), 0.0);
        else
            EXPECT_GT (rmsOf (older, 240, 480), 0.01);
    }
}

TEST (PianoModel, NoteOffBeforeTheStrikeLeavesTheDampersUp)
{
    ModuleDriver d ("osc.midpiano", rate);
    d->noteOn (0, 60, false);
    d->noteOff (0); // before the first processing: nothing struck yet
    const auto y = d.runVoice (0, 24000);
    EXPECT_GT (rmsOf (y, 19200, 24000), 0.3 * rmsOf (y, 2400, 7200));
}

TEST (PianoModel, RestrikingCrossfadesIntoTheOtherSlot)
{
    ModuleDriver d ("osc.midpiano", rate);
    d->noteOn (0, 60, false);
    d.runVoice (0, 4800);
    d->noteOn (0, 60, false);
    const auto y = d.runVoice (0, 4800);
    EXPECT_LT (test::largestStep (y), 0.5f);
    EXPECT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v); }));
}

TEST (PianoModel, ModelChoiceSwitchesVoicingAtBlockStartAndHardTrimApplies)
{
    auto play = [] (const char* id, float model) {
        ModuleDriver d (id, rate);
        if (model >= 0.0f)
            d.set ("model", model);
        d->beginBlock();
        d->noteOn (0, 60, false);
        d->setVelocity (0, 0.8f);
        return d.runVoice (0, 9600);
    };
    EXPECT_EQ (play ("osc.piano", 0.0f), play ("osc.feltpiano", -1.0f));
    const auto hard = play ("osc.piano", 2.0f), reference = play ("osc.hardpiano", -1.0f);
    EXPECT_NEAR (test::toDb (rmsOf (hard, 0, hard.size()) / rmsOf (reference, 0, reference.size())), -6.5, 0.01);
}

TEST (PianoModel, CoupledModesAddUpToTheSummedWeights)
{
    using cd = std::complex<double>;
    const double omega = 2.0 * juce::MathConstants<double>::pi * 220.0;
    for (int strings : { 2, 3 })
        for (double detune : { 0.015, 0.5 }) // the model always spreads unisons by 0.015 cent
        {
            cd lambda[3], mu[3], left[3], right[3];
            const double gl[3] = { 0.7, 0.5, 0.6 }, gr[3] = { 0.3, 0.6, 0.4 }, beta[3] = { 1.05, 0.93, 1.0 };
            for (int i = 0; i < strings; ++i)
                lambda[i] = cd (-0.3, omega * std::pow (2.0, (i - 1) * detune / 1200.0));
            ASSERT_TRUE (PianoModel::coupleStrings (strings, lambda, 0.4, gl, gr, beta, mu, left, right));
            cd sumL = 0.0, sumR = 0.0;
            double wantL = 0.0, wantR = 0.0, slowest = 1e9, fastest = 0.0;
            for (int j = 0; j < strings; ++j)
            {
                sumL += left[j];
                sumR += right[j];
                wantL += beta[j] * gl[j];
                wantR += beta[j] * gr[j];
                slowest = juce::jmin (slowest, -mu[j].real());
                fastest = juce::jmax (fastest, -mu[j].real());
            }
            EXPECT_NEAR (sumL.real(), wantL, 1e-6) << strings << " " << detune;
            EXPECT_NEAR (sumR.real(), wantR, 1e-6);
            EXPECT_NEAR (sumL.imag(), 0.0, 1e-6);
            if (detune < 0.1) // nearly in tune: the common mode takes the full loss, the rest the strings' own
            {
                EXPECT_NEAR (fastest, 0.3 + strings * 0.4, 1e-3);
                EXPECT_NEAR (slowest, 0.3, 1e-3);
            }
        }
}

namespace
{
// The middle upright with voicing position `position` set to `value`.
std::unique_ptr<ModuleDriver> uprightWith (int position, double value, double sampleRate = rate)
{
    auto d = std::make_unique<ModuleDriver> ("osc.midpiano", sampleRate);
    auto table = physical::getMidVoicing();
    table[(size_t) position] = value;
    dynamic_cast<PianoModel&> (**d).setVoicing (table.data());
    return d;
}

std::vector<float> strike (ModuleDriver& d, int note, float velocity, int samples)
{
    d->noteOn (0, note, false);
    d->setVelocity (0, velocity);
    return d.runVoice (0, samples);
}

std::vector<float> minus (const std::vector<float>& a, const std::vector<float>& b)
{
    std::vector<float> d (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        d[i] = a[i] - b[i];
    return d;
}
} // namespace

// Where the felt is stiff the contact's sub-steps split into micro-steps, so
// a hard blow on a very stiff felt still leaves the string: the contact ends
// with the note ringing, never in the runaway that would silence it.
TEST (PianoModel, AHardBlowOnAVeryStiffFeltRebounds)
{
    for (double stiffer : { 1000.0, 3000.0, 10000.0 })
        for (int note : { 21, 45, 69, 93, 108 })
        {
            SCOPED_TRACE ("felt " + std::to_string (stiffer) + " times stiffer, note " + std::to_string (note));
            ModuleDriver d ("osc.midpiano", rate);
            auto table = physical::getMidVoicing();
            for (int i = 63; i <= 69; ++i)
                table[(size_t) i] += std::log (stiffer);
            auto& piano = dynamic_cast<PianoModel&> (*d);
            piano.setVoicing (table.data());
            d.set ("hardness", 100.0f);
            const auto y = strike (d, note, 1.0f, (int) (0.2 * rate));
            EXPECT_EQ (piano.getNoteState (0), 2) << "the hammer has left and the note rings";
            ASSERT_TRUE (
                std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 64.0f; }));
            EXPECT_GT (rmsOf (y, 4800, y.size()), 1e-4);
        }
}

// Phantom partials, the sum-frequency products of the first eight partials,
// come in with amount s = V0 / 4.8 x voicing 136 x clamp((72 - P) / 36):
// none from note 72 up, and in proportion to voicing 136 below it.
TEST (PianoModel, PhantomPartialsSoundBelowNote72InProportionToTheirAmount)
{
    for (int note : { 72, 79, 96 })
    {
        SCOPED_TRACE (note);
        EXPECT_EQ (strike (*uprightWith (136, 0.0), note, 0.9f, 9600),
                   strike (*uprightWith (136, 1.0), note, 0.9f, 9600));
    }
    for (int note : { 36, 48, 60, 66 })
    {
        SCOPED_TRACE (note);
        const auto none = strike (*uprightWith (136, 0.0), note, 0.9f, 9600);
        const auto some = minus (strike (*uprightWith (136, 0.5), note, 0.9f, 9600), none);
        const auto twice = minus (strike (*uprightWith (136, 1.0), note, 0.9f, 9600), none);
        const double level = rmsOf (some, 0, some.size());
        EXPECT_GT (level, 1e-6);
        EXPECT_NEAR (rmsOf (twice, 0, twice.size()) / level, 2.0, 0.02);
    }
    // The products are oscillators of their own.
    auto with = uprightWith (136, 1.0), without = uprightWith (136, 0.0);
    strike (*with, 40, 0.9f, 4800);
    strike (*without, 40, 0.9f, 4800);
    auto& a = dynamic_cast<PianoModel&> (**with);
    auto& b = dynamic_cast<PianoModel&> (**without);
    ASSERT_EQ (a.getNoteState (0), 2);
    EXPECT_GT (a.getNoteOscillators (0), b.getNoteOscillators (0));
}

// Once the hammer has left, a pitch offset reaches the ringing partials at
// their next coefficient update (at most 16 samples later): A4 bent up a
// fifth sounds at 659 Hz and no longer at 440 Hz.
TEST (PianoModel, RingingPartialsFollowAPitchOffset)
{
    ModuleDriver d ("osc.midpiano", rate);
    strike (d, 69, 0.7f, (int) (0.2 * rate));
    auto& piano = dynamic_cast<PianoModel&> (*d);
    ASSERT_EQ (piano.getNoteState (0), 2);
    const double fifth = 440.0 * std::pow (2.0, 7.0 / 12.0);
    const auto before = d.runVoice (0, 9600);
    EXPECT_GT (test::toneAmplitude (before, 440.0, rate), 5.0 * test::toneAmplitude (before, fifth, rate));

    d.inputs[0].left = 7.0f / 60.0f;
    const auto after = d.runVoice (0, 16 + 9600);
    const double bent = test::toneAmplitude (after, fifth, rate, 16), unbent = test::toneAmplitude (after, 440.0, rate, 16);
    EXPECT_GT (bent, 5.0 * unbent);
    EXPECT_GT (bent, 0.3 * test::toneAmplitude (before, 440.0, rate));
}

// A newer strike on the voice hands the ringing note 60 per second of extra
// decay: a C4 struck over by a C6 is gone (below 2 %) a fifth of a second
// later, where on its own it still rings at more than half its level.
TEST (PianoModel, AStruckOverNoteDiesAwayQuickly)
{
    const double c4 = 440.0 * std::pow (2.0, -9.0 / 12.0);
    auto c4Level = [&] (bool strikeOver) {
        ModuleDriver d ("osc.midpiano", rate);
        strike (d, 60, 0.8f, (int) (0.2 * rate));
        const auto before = d.runVoice (0, 4800);
        if (strikeOver)
        {
            d->noteOn (0, 84, false);
            d->setVelocity (0, 0.8f);
        }
        const auto after = d.runVoice (0, (int) (0.2 * rate) + 4800);
        return test::toneAmplitude (after, c4, rate, after.size() - 4800) / test::toneAmplitude (before, c4, rate);
    };
    EXPECT_GT (c4Level (false), 0.5);
    EXPECT_LT (c4Level (true), 0.02);
}

// Every 64 samples the oscillators that fell below 3e-6 of the loudest
// partial's amplitude are dropped; a record with nothing left to hear ends.
// A note that had no partial to strike rings on with its body alone.
TEST (PianoModel, FadedOscillatorsArePrunedAndADampedNoteEnds)
{
    ModuleDriver d ("osc.midpiano", rate);
    strike (d, 60, 0.8f, (int) (0.1 * rate));
    auto& piano = dynamic_cast<PianoModel&> (*d);
    ASSERT_EQ (piano.getNoteState (0), 2);
    const int early = piano.getNoteOscillators (0);
    d.runVoice (0, (int) (4.0 * rate));
    const int later = piano.getNoteOscillators (0);
    EXPECT_LT (later, early) << "the upper partials have died away";
    EXPECT_EQ (later % 8, 0);

    // Released, the dampers take it: the record ends and stays silent.
    d->noteOff (0);
    int endedAt = -1;
    for (int block = 0; block < 20 && endedAt < 0; ++block)
    {
        d.runVoice (0, (int) rate);
        if (piano.getNoteState (0) == 0)
            endedAt = block;
    }
    ASSERT_GE (endedAt, 0) << "still ringing 20 s after the release";
    const auto after = d.runVoice (0, 4800);
    EXPECT_EQ (test::peakOf (after), 0.0f);

    // At 22.05 kHz the top key's first partial lies above the limit: no
    // partial, no threshold, the body rings on in its record.
    ModuleDriver top ("osc.midpiano", 22050.0);
    strike (top, 127, 0.8f, 22050);
    auto& bare = dynamic_cast<PianoModel&> (*top);
    EXPECT_EQ (bare.getNotePartials (0), 0);
    top.runVoice (0, 5 * 22050);
    EXPECT_EQ (bare.getNoteState (0), 2);
}

TEST (GrandPiano, BothVoicingsSoundAndStayFinite)
{
    for (float mode : { 0.0f, 1.0f })
        for (int note : { 21, 40, 64, 100 })
        {
            ModuleDriver d ("osc.grand", rate);
            d.set ("mode", mode);
            d->beginBlock();
            d->noteOn (0, note, false);
            d->setVelocity (0, 1.0f);
            std::vector<float> l, r;
            for (int i = 0; i < 24000; ++i)
            {
                const auto f = d.voice (0);
                l.push_back (f.left);
                r.push_back (f.right);
            }
            ASSERT_TRUE (std::all_of (l.begin(), l.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 64.0f; }));
            EXPECT_GT (rmsOf (l, 0, 4800), 1e-4) << mode << " " << note;
            EXPECT_NE (l, r); // the mic pair and the pans make it stereo
        }
}

// The sympathetic strings ring on after the note that fed them, but the voice
// keeps the engine's answers: it is freed once its release time has passed.
TEST (GrandPiano, PedalDownRingOutlivesTheNoteButNotItsVoice)
{
    MidiControllerState controllers;
    controllers.sustain = true;
    ModuleDriver d ("osc.grand", rate);
    d->controllers = &controllers;
    d.set ("damper", 100.0f);
    d->beginBlock();
    d->noteOn (0, 48, false);
    d->setVelocity (0, 1.0f);
    d.runVoice (0, 24000);
    d->noteOff (0);
    const auto tail = d.runVoice (0, 48000);
    // The dampers stop the string; the undamped sympathetic strings ring on.
    EXPECT_GT (rmsOf (tail, 40000, 48000), 1e-6);
    EXPECT_FALSE (d->hasVoiceRelease());
    EXPECT_FALSE (d->isVoiceStillSounding (0));

    d.set ("strings", 0.0f);
    d.voice (0);
    EXPECT_LT (std::abs (d.outputs[0].left), 1e-3f);
}

// A reset or a new preparation forgets every voice's key: the key played
// before rings sympathetically again, as in a piano just made.
TEST (GrandPiano, ResetAndPreparationForgetTheKeysOfAllVoices)
{
    MidiControllerState controllers;
    controllers.sustain = true; // every string undamped but the held ones
    const auto play = [&controllers] (ModuleDriver& d) {
        d->controllers = &controllers;
        d->beginBlock();
        d->noteOn (1, 48, false);
        d->setVelocity (1, 1.0f);
        return d.runVoice (1, 24000);
    };
    ModuleDriver fresh ("osc.grand", rate);
    const auto heard = play (fresh);

    for (const bool prepareAgain : { false, true })
    {
        SCOPED_TRACE (prepareAgain ? "prepare" : "reset");
        ModuleDriver used ("osc.grand", rate);
        used->controllers = &controllers;
        used->beginBlock();
        // Keys an octave above and a fifth above that, left sounding on
        // voices 0 and 23 (64 samples: the key states are looked at every 64).
        used->noteOn (0, 60, false);
        used->noteOn (23, 67, false);
        for (int i = 0; i < 64 * 40; ++i)
        {
            used.voice (0);
            used.voice (23);
        }
        if (prepareAgain)
            used->prepare (rate);
        else
            used->reset();
        const auto y = play (used);
        float worst = 0.0f;
        for (size_t i = 0; i < y.size(); ++i)
            worst = std::max (worst, std::abs (y[i] - heard[i]));
        EXPECT_LT (worst, 1e-6f);
    }
}

//==============================================================================
// The two grand voicings and the three upright ones, row by row as their
// tables give them (positions 50 and 133 hold int32 pairs).
namespace
{
struct VoicingRow
{
    int first, last;
    std::vector<std::vector<double>> columns;
};

void expectVoicingRows (const std::vector<VoicingRow>& rows,
                        const std::vector<std::pair<const char*, const brimvale::physical::PianoVoicingTable*>>& voicings)
{
    int covered = 0;
    for (const auto& row : rows)
        for (size_t c = 0; c < voicings.size(); ++c)
        {
            const auto& table = *voicings[c].second;
            const auto& values = row.columns[c];
            SCOPED_TRACE (juce::String (voicings[c].first) + " positions " + juce::String (row.first) + "-" + juce::String (row.last));
            if (row.first == 50 || row.first == 133)
            {
                int a = -1, b = -1;
                brimvale::physical::unpackInt32Pair (table[(size_t) row.first], a, b);
                EXPECT_EQ (a, (int) values[0]);
                EXPECT_EQ (b, (int) values[1]);
                covered += c == 0 ? 1 : 0;
                continue;
            }
            ASSERT_EQ ((int) values.size(), row.last - row.first + 1);
            for (int p = row.first; p <= row.last; ++p)
                EXPECT_DOUBLE_EQ (table[(size_t) p], values[(size_t) (p - row.first)]) << "position " << p;
            covered += c == 0 ? row.last - row.first + 1 : 0;
        }
    EXPECT_EQ (covered, brimvale::physical::pianoVoicingSize);
}
} // namespace

TEST (GrandPiano, VoicingTablesHoldEveryRow)
{
    const std::vector<VoicingRow> rows = {
        { 0, 6, { { 24, 36, 48, 60, 72, 84, 96 }, { 21, 30, 42, 57, 72, 87, 105 } } },
        { 7, 13, { { 0.00016, 4.7e-05, 0.00012, 0.00035, 0.00108, 0.003, 0.005 }, { 0.00015, 7.1e-05, 5.7e-05, 0.000248, 0.00085, 0.00236, 0.0076 } } },
        { 14, 20, { { -10, -1, -1, -0.5, 0.5, 4, 12 }, { -17, -3, -2, -1, 1.5, 4.5, 27 } } },
        { 21, 27, { { 2.05, 1.62, 1.12, 0.64, 0.33, 0.165, 0.075 }, { 2.1, 1.75, 1.3, 0.8, 0.38, 0.16, 0.06 } } },
        { 28, 34, { { 0.055, 0.026, 0.011, 0.0062, 0.0045, 0.0039, 0.0035 }, { 0.06, 0.03, 0.014, 0.0068, 0.0045, 0.0039, 0.0035 } } },
        { 35, 41, { { 0.122, 0.122, 0.122, 0.122, 0.117, 0.11, 0.095 }, { 0.122, 0.122, 0.122, 0.122, 0.117, 0.105, 0.09 } } },
        { 42, 48, { { 0.36, 0.48, 0.56, 0.72, 1.35, 2.5, 4.2 }, { 0.5, 0.38, 0.91, 1.27, 1.35, 1.25, 1.8 } } },
        { 49, 49, { { 0.6 }, { 0.6 } } },
        { 50, 50, { { 23, 41 }, { 23, 41 } } },
        { 51, 52, { { -0.22, 0.22 }, { -0.22, 0.22 } } },
        { 53, 55, { { -0.28, 0.04, 0.3 }, { -0.28, 0.04, 0.3 } } },
        { 56, 62, { { 0.0108, 0.0098, 0.0091, 0.0086, 0.0079, 0.0072, 0.0066 }, { 0.011, 0.0102, 0.0094, 0.0087, 0.00886, 0.00744, 0.00644 } } },
        { 63, 69, { { 24.4, 22.8, 25.2, 23.4, 24.9, 24, 25 }, { 20.9, 19.25, 20.65, 24.2, 23.5, 27.1, 24.6 } } },
        { 70, 70, { { 2.5 }, { 2.5 } } },
        { 71, 71, { { 0.4 }, { 0.4 } } },
        { 72, 79, { { 35, 70, 140, 300, 700, 1600, 4000, 10000 }, { 35, 70, 140, 300, 700, 1600, 4000, 10000 } } },
        { 80, 87, { { -54, -31, -36.5, -39.5, -36, -39.5, -48.5, -93 }, { -49.5, -25.9, -26.9, -33.2, -46.7, -47.8, -68.3, -82.6 } } },
        { 88, 94, { { 9.5, 8.3, 6.7, 9, 5.8, 5.2, 13.5 }, { 3.5, 5.5, 1, -2.8, 7.6, 10.5, 28.8 } } },
        { 95, 95, { { 9 }, { 9 } } },
        { 96, 96, { { 30 }, { 30 } } },
        { 97, 97, { { 1500 }, { 1500 } } },
        { 98, 98, { { 1.2 }, { 1.2 } } },
        { 99, 108, { { 52, 66.5, 78, 89.5, 104, 121, 139, 166, 196, 231 }, { 52, 66.5, 78, 89.5, 104, 121, 139, 166, 196, 231 } } },
        { 109, 118, { { 0.6, 1, 0.95, 0.85, 0.75, 0.65, 0.5, 0.42, 0.35, 0.3 }, { 0.6, 1, 0.95, 0.85, 0.75, 0.65, 0.5, 0.42, 0.35, 0.3 } } },
        { 119, 119, { { 1.3 }, { 1.3 } } },
        { 120, 120, { { 34 }, { 34 } } },
        { 121, 121, { { 0.16 }, { 0.027 } } },
        { 122, 122, { { 0.22 }, { 0.22 } } },
        { 123, 123, { { 0.36 }, { 0.25 } } },
        { 124, 124, { { 420 }, { 220 } } },
        { 125, 125, { { 0.5 }, { 0.5 } } },
        { 126, 126, { { 0.06 }, { 0.06 } } },
        { 127, 127, { { 0 }, { 0.05 } } },
        { 128, 128, { { 6000 }, { 1000 } } },
        { 129, 129, { { 0.015 }, { 0.08 } } },
        { 130, 130, { { 10.5 }, { 10.5 } } },
        { 131, 131, { { 9 }, { 9 } } },
        { 132, 132, { { 0.04 }, { 0.04 } } },
        { 133, 133, { { 88, 0 }, { 88, 0 } } },
        { 134, 134, { { 0.35 }, { 0.35 } } },
        { 135, 135, { { 1.2 }, { 2.7 } } },
        { 136, 136, { { 0.07 }, { 0.07 } } },
        { 137, 143, { { 0, 0, 0, 0, 0, 0, 0 }, { 0.5, 0.5, 0.6, 0.8, 1, 1.2, 1.2 } } },
        { 144, 150, { { 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 1.8, 7, 15.6, 2.2 } } },
        { 151, 157, { { 0, 0, 0, 0, 0, 0, 0 }, { -60, -60, -50, -30, -19.4, 0.8, 6.7 } } },
        { 158, 158, { { 0 }, { 2500 } } },
        { 159, 159, { { 300 }, { 3000 } } },
        { 160, 160, { { 1 }, { 1 } } },
        { 161, 170, { { 21, 24, 30, 36, 42, 48, 93, 96, 108, 0 }, { 21, 23, 24, 30, 36, 40, 45, 93, 96, 108 } } },
        { 171, 180, { { -1.5, -3, -3, -2, -0.5, 0, 0, -2, -7, 0 }, { -3, -3.5, -6, -7, -4, -2, -0.5, 0, -2, -7 } } },
        { 181, 186, { { 85, 89, 91, 97, 101, 104 }, { 86, 90, 100, 108, 0, 0 } } },
        { 187, 192, { { 0, -16, -28, -28, -14, -4 }, { 0, -12, -22, -22, 0, 0 } } },
    };
    expectVoicingRows (rows, { { "Clear", &brimvale::physical::getGrandClearVoicing() },
                               { "Felt", &brimvale::physical::getGrandFeltVoicing() } });
}

TEST (PianoModel, UprightVoicingTablesHoldEveryRow)
{
    const std::vector<VoicingRow> rows = {
        { 0, 6, { { 24, 36, 48, 60, 72, 84, 96 }, { 36, 48, 60, 72, 84, 96, 108 }, { 24, 36, 48, 60, 72, 84, 98 } } },
        { 7, 13, { { 0.0001, 8e-05, 0.000105, 0.00033, 0.00087, 0.0017, 0.0038 }, { 8.1e-05, 0.000107, 0.00032, 0.00092, 0.0025, 0.006, 0.014 }, { 8.5e-05, 4.6e-05, 0.00011, 0.00033, 0.0009, 0.0027, 0.0075 } } },
        { 14, 20, { { -7, 2, -2, -1, 1.4, 5.7, 17 }, { -2.5, -1, -1, -1, 4, 12, 25 }, { -5, -1, -1, 0, 1.5, 6, 20 } } },
        { 21, 27, { { 1.7, 1.3, 0.95, 0.62, 0.38, 0.18, 0.055 }, { 1.3, 0.95, 0.62, 0.38, 0.18, 0.055, 0.055 }, { 2, 1.5, 1.05, 0.65, 0.38, 0.19, 0.07 } } },
        { 28, 34, { { 0.06, 0.03, 0.012, 0.0063, 0.0045, 0.0039, 0.0035 }, { 0.03, 0.012, 0.0063, 0.0045, 0.0039, 0.0035, 0.0035 }, { 0.06, 0.03, 0.012, 0.0063, 0.0045, 0.0039, 0.0035 } } },
        { 35, 41, { { 0.125, 0.125, 0.125, 0.125, 0.12, 0.115, 0.11 }, { 0.125, 0.125, 0.125, 0.12, 0.115, 0.11, 0.11 }, { 0.125, 0.125, 0.125, 0.125, 0.12, 0.115, 0.11 } } },
        { 42, 48, { { 0.55, 0.8, 0.75, 0.6, 0.9, 3, 3.8 }, { 0.4878, 1.466, 1.718, 1.852, 2.739, 1.288, 11.57 }, { 0.7667, 1.308, 1.13, 1.379, 3.075, 4.154, 1.595 } } },
        { 49, 49, { { 0.9 }, { 0.7 }, { 1.49e-09 } } },
        { 50, 50, { { 29, 41 }, { 29, 41 }, { 28, 44 } } },
        { 51, 52, { { -0.3, 0.3 }, { -0.15, 0.15 }, { -0.1, 0.1 } } },
        { 53, 55, { { -0.4, 0.05, 0.45 }, { -0.2, 0.025, 0.225 }, { -0.12, 0.015, 0.15 } } },
        { 56, 62, { { 0.006, 0.0049, 0.0036, 0.00297, 0.0026, 0.0023, 0.0022 }, { 0.0049, 0.0036, 0.00297, 0.0026, 0.0023, 0.0022, 0.0022 }, { 0.01, 0.0095, 0.009, 0.0087, 0.008, 0.0073, 0.0068 } } },
        { 63, 69, { { 18.6, 18.6, 18.6441, 19.8141, 20.9841, 22.1541, 23.3241 }, { 20.99, 19.75, 20.16, 19.99, 21.8, 23, 24.2 }, { 24.8, 22.92, 25.51, 23.56, 25.17, 24.2, 25.3 } } },
        { 70, 70, { { 2.5 }, { 2.5 }, { 2.5 } } },
        { 71, 71, { { 0.4 }, { 0.4 }, { 0.4 } } },
        { 72, 79, { { 60, 150, 300, 600, 1200, 2400, 4800, 9600 }, { 35, 70, 140, 300, 700, 1600, 4000, 10000 }, { 35, 70, 140, 300, 700, 1600, 4000, 10000 } } },
        { 80, 87, { { -23.3, -30.7, -38.2, -41, -42.6, -44, -66.4, -88.9 }, { -30.5, -18.66, -25.67, -37.27, -48.45, -51.16, -53.06, -69.73 }, { -59.31, -33.54, -37.39, -41.32, -41.18, -44.67, -49, -78 } } },
        { 88, 94, { { 6, 7.5, 4.9, 9.4, 10.8, 10.4, 22.9 }, { -2.135, -0.7422, 3.799, 12.85, 12.86, 24.69, -10.36 }, { 9.541, 8.302, 6.729, 9.259, 5.664, 4.857, 14.38 } } },
        { 95, 95, { { 9 }, { 9 }, { 9 } } },
        { 96, 96, { { 30 }, { 30 }, { 30 } } },
        { 97, 97, { { 1500 }, { 1500 }, { 1500 } } },
        { 98, 98, { { 1.2 }, { 1.2 }, { 1.2 } } },
        { 99, 108, { { 58.3, 73.5, 77.8, 82.5, 87.3, 103.8, 116.8, 123.5, 130.9, 138.8 }, { 58.3, 73.5, 77.8, 82.5, 87.3, 103.8, 116.8, 123.5, 130.9, 138.8 }, { 58.3, 73.5, 77.8, 82.5, 87.3, 103.8, 116.8, 123.5, 130.9, 138.8 } } },
        { 109, 118, { { 0.55, 1, 1, 0.9, 0.7, 0.7, 0.45, 0.4, 0.35, 0.3 }, { 0.55, 1, 1, 0.9, 0.7, 0.7, 0.45, 0.4, 0.35, 0.3 }, { 0.55, 1, 1, 0.9, 0.7, 0.7, 0.45, 0.4, 0.35, 0.3 } } },
        { 119, 119, { { 1.1 }, { 1.1 }, { 1.1 } } },
        { 120, 120, { { 30 }, { 30 }, { 30 } } },
        { 121, 121, { { 0.14 }, { 0.14 }, { 0.14 } } },
        { 122, 122, { { 1.4 }, { 0.6088 }, { 0.202 } } },
        { 123, 123, { { 0 }, { 0.5445 }, { 0.4022 } } },
        { 124, 124, { { 1000 }, { 350 }, { 450 } } },
        { 125, 125, { { 0.7 }, { 0.5 }, { 0.5 } } },
        { 126, 126, { { 0.03 }, { 0.06 }, { 0.06 } } },
        { 127, 127, { { 0 }, { 0.0006 }, { 0 } } },
        { 128, 128, { { 6000 }, { 6000 }, { 6000 } } },
        { 129, 129, { { 0.015 }, { 0.1 }, { 0.015 } } },
        { 130, 130, { { 16 }, { 7.11 }, { 10.83 } } },
        { 131, 131, { { 14 }, { 6.221 }, { 9.48 } } },
        { 132, 132, { { 0.045 }, { 0.045 }, { 0.045 } } },
        { 133, 133, { { 127, 0 }, { 127, 0 }, { 90, 0 } } },
        { 134, 134, { { 0.25 }, { 0.25 }, { 0.25 } } },
        { 135, 135, { { 0 }, { 5.1 }, { 1.9 } } },
        { 136, 192, { { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } } },
    };
    expectVoicingRows (rows, { { "Felt", &brimvale::physical::getFeltVoicing() },
                               { "Mid", &brimvale::physical::getMidVoicing() },
                               { "Hard", &brimvale::physical::getHardVoicing() } });
}

namespace
{
struct GrandRun
{
    std::vector<float> left, right;
};

// One struck note on voice 0 of a fresh grand.
GrandRun playGrand (int note, int voicing, float mics, float lid, float strings, int samples, bool sustain = false)
{
    MidiControllerState controllers;
    controllers.sustain = sustain;
    ModuleDriver d ("osc.grand", rate);
    d->controllers = &controllers;
    d.set ("mode", (float) voicing);
    d.set ("mics", mics);
    d.set ("lid", lid);
    d.set ("strings", strings);
    d->beginBlock();
    d->noteOn (0, note, false);
    d->setVelocity (0, 1.0f);
    GrandRun run;
    for (int i = 0; i < samples; ++i)
    {
        const auto f = d.voice (0);
        run.left.push_back (f.left);
        run.right.push_back (f.right);
    }
    return run;
}

// The voice's own signal `delay` samples back, read with linear
// interpolation from `direct` (the same note heard through a delay of one).
double delayedRead (const std::vector<float>& direct, int i, double delay)
{
    const double pos = i - delay;
    const double base = std::floor (pos), t = pos - base;
    const auto at = [&direct] (double m) { // the voice's own sample m
        const auto k = (long) m + 1;
        return k >= 0 && k < (long) direct.size() ? (double) direct[(size_t) k] : 0.0;
    };
    return at (base) + (at (base + 1) - at (base)) * t;
}

float worstOf (const std::vector<float>& y, const std::function<double (int)>& expected)
{
    double worst = 0.0;
    for (int i = 0; i < (int) y.size(); ++i)
        worst = std::max (worst, std::abs (y[(size_t) i] - expected (i)));
    return (float) worst;
}

float peakOf (const std::vector<float>& y)
{
    float p = 0.0f;
    for (float v : y)
        p = std::max (p, std::abs (v));
    return p;
}
} // namespace

// Mics 70 %: a spacing of 0.0016 s × 0.7, turned by the key and limited to a
// tenth (Felt) or a fifth (Clear) of the note's period. With Mics 0 both
// sides hear the voice one sample late, which the delays are measured against.
TEST (GrandPiano, MicPairDelaysEachSideByTheKeysSpacing)
{
    struct Case
    {
        int note, voicing;
        double leftDelay, rightDelay;
    };
    const Case cases[] = {
        { 24, 1, 1.0, 54.76 },        // bass: the whole spacing on the right
        { 64, 0, 27.88, 27.88 },      // middle: centred
        { 100, 1, 28.7901, 26.9699 }, // treble, Felt: a tenth of the period
        { 100, 0, 29.7002, 26.0598 }, // treble, Clear: a fifth
    };
    const int n = 6000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("note " + juce::String (c.note) + " voicing " + juce::String (c.voicing));
        const auto direct = playGrand (c.note, c.voicing, 0.0f, 0.0f, 0.0f, n);
        const auto spaced = playGrand (c.note, c.voicing, 70.0f, 0.0f, 0.0f, n);
        const float peak = peakOf (direct.left);
        ASSERT_GT (peak, 1e-3f);
        EXPECT_LT (worstOf (spaced.left, [&] (int i) { return delayedRead (direct.left, i, c.leftDelay); }), 1e-4f * peak);
        EXPECT_LT (worstOf (spaced.right, [&] (int i) { return delayedRead (direct.right, i, c.rightDelay); }), 1e-4f * peak);
        // Half a sample off is plainly heard in the signal.
        EXPECT_GT (worstOf (spaced.right, [&] (int i) { return delayedRead (direct.right, i, c.rightDelay + 0.5); }),
                   1e-3f * peak);
    }
}

// Mics and Lid are read when a voice's note changes: turned while a note
// sounds they leave it as it is, and the voice's next note takes them.
TEST (GrandPiano, MicsAndLidActFromTheVoicesNextNote)
{
    const auto play = [] (bool turn) {
        ModuleDriver d ("osc.grand", rate);
        d.set ("mics", 0.0f);
        d.set ("lid", 0.0f);
        d.set ("strings", 0.0f);
        d->beginBlock();
        d->noteOn (0, 24, false);
        d->setVelocity (0, 1.0f);
        std::vector<float> right;
        for (int i = 0; i < 8000; ++i)
        {
            if (turn && i == 2000)
            {
                d.set ("mics", 100.0f);
                d.set ("lid", 100.0f);
            }
            if (i == 4000)
                d->noteOn (0, 36, false);
            right.push_back (d.voice (0).right);
        }
        return right;
    };
    const auto still = play (false), turned = play (true);
    float before = 0.0f, after = 0.0f;
    for (int i = 0; i < 8000; ++i)
        (i < 4000 ? before : after) = std::max (i < 4000 ? before : after, std::abs (turned[(size_t) i] - still[(size_t) i]));
    EXPECT_EQ (before, 0.0f);
    EXPECT_GT (after, 1e-3f * peakOf (still));
}

// Lid 100 %: 0.75 of a 5.5 kHz one-pole of the reflection, 3.1 ms (left) and
// 4.3 ms (right) back, each turned by 0.4 ms across the keys, 0.8 of its own
// side and 0.2 of the other.
TEST (GrandPiano, LidReflectionArrivesLowPassedAndCrossMixed)
{
    for (const int note : { 24, 64, 108 })
    {
        SCOPED_TRACE ("note " + juce::String (note));
        const double d = juce::jlimit (-1.0, 1.0, (note - 64.0) / 40.0);
        const double leftLid = rate * (0.0031 + 0.0004 * d), rightLid = rate * (0.0043 - 0.0004 * d);
        const double k = 0.5132225945; // 1 - e^(-2π 5500 / 48000)
        const int n = 6000;
        const auto direct = playGrand (note, 1, 0.0f, 0.0f, 0.0f, n);
        const auto lid = playGrand (note, 1, 0.0f, 100.0f, 0.0f, n);
        std::vector<double> wantL ((size_t) n), wantR ((size_t) n);
        double sl = 0.0, sr = 0.0;
        for (int i = 0; i < n; ++i)
        {
            sl += (0.8 * delayedRead (direct.left, i, leftLid) + 0.2 * delayedRead (direct.right, i, leftLid) - sl) * k;
            sr += (0.8 * delayedRead (direct.right, i, rightLid) + 0.2 * delayedRead (direct.left, i, rightLid) - sr) * k;
            wantL[(size_t) i] = 0.75 * sl + direct.left[(size_t) i];
            wantR[(size_t) i] = 0.75 * sr + direct.right[(size_t) i];
        }
        const float peak = peakOf (direct.left);
        ASSERT_GT (peak, 1e-3f);
        EXPECT_LT (worstOf (lid.left, [&] (int i) { return wantL[(size_t) i]; }), 1e-4f * peak);
        EXPECT_LT (worstOf (lid.right, [&] (int i) { return wantR[(size_t) i]; }), 1e-4f * peak);
    }
}

namespace
{
// The sympathetic bank alone: the same note with Strings at 100 % minus
// Strings at 0 (the bank is the only difference, and the voice runs it).
std::vector<float> bankOf (int note, bool sustain, int samples)
{
    const auto with = playGrand (note, 1, 70.0f, 50.0f, 100.0f, samples, sustain);
    const auto without = playGrand (note, 1, 70.0f, 50.0f, 0.0f, samples, sustain);
    std::vector<float> b ((size_t) samples);
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = with.left[i] - without.left[i];
    return b;
}

// The strongest tone within a few hertz of `hz` (a string's partial with its
// key's tuning and stiffness lies that close).
double toneNear (const std::vector<float>& x, double hz)
{
    double best = 0.0;
    for (double f = hz - 4.0; f <= hz + 4.0; f += 0.25)
        best = std::max (best, test::toneAmplitude (x, f, rate));
    return best;
}
} // namespace

// Pedal up only the strings above note 88 have no dampers; pedal down all but
// the held key's ring along. C2's strike sounds C3's string (its second
// partial); C6's sounds C7's.
TEST (GrandPiano, SympatheticStringsRingWhereTheyAreUndamped)
{
    const int n = 36000;
    // From 0.1 s on, under a Hann window, so that the loud treble strings do
    // not leak into the quiet bins.
    const auto window = [] (const std::vector<float>& b) {
        std::vector<float> y (b.begin() + 4800, b.end());
        for (size_t i = 0; i < y.size(); ++i)
            y[i] *= (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) y.size()));
        return y;
    };
    const auto lowDown = window (bankOf (36, true, n)), lowUp = window (bankOf (36, false, n));
    const auto c3 = 130.81; // key 48's first partial
    EXPECT_GT (toneNear (lowDown, c3), 1e-3);
    EXPECT_LT (toneNear (lowUp, c3), toneNear (lowDown, c3) * 0.01);

    const auto highUp = window (bankOf (84, false, n));
    // Key 96 of the Felt voicing: +15.75 cents, stiffness B = 0.00498.
    const auto c7 = 2093.005 * std::pow (2.0, 15.75 / 1200.0) * std::sqrt (1.00498);
    EXPECT_GT (toneNear (highUp, c7), 1e-7);
    // Key 72, below the dampers' top, stays silent with the pedal up.
    EXPECT_LT (toneNear (highUp, 523.25), toneNear (highUp, c7) * 0.01);
}

namespace
{
// Key 100's string heard in the bank while E6 (note 88) rings, with keys 76
// and 81 (whose partials lie on key 100's) held by voices that never sound,
// and key 100 itself held the same way or not.
double keyHundredRing (bool sustain, bool holdKeyHundred)
{
    const auto run = [&] (float strings) {
        MidiControllerState controllers;
        controllers.sustain = sustain;
        ModuleDriver d ("osc.grand", rate);
        d->controllers = &controllers;
        d.set ("strings", strings);
        d->beginBlock();
        d->noteOn (1, 81, false);
        d->noteOn (2, 76, false);
        if (holdKeyHundred)
            d->noteOn (3, 100, false);
        d->noteOn (0, 88, false);
        d->setVelocity (0, 1.0f);
        return d.runVoice (0, 36000);
    };
    const auto with = run (100.0f), without = run (0.0f);
    std::vector<float> bank (with.size() - 4800);
    for (size_t i = 0; i < bank.size(); ++i)
        bank[i] = (with[i + 4800] - without[i + 4800])
                  * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) bank.size()));
    // Key 100 of the Felt voicing: +20.75 cents, stiffness B = 0.006144.
    return toneNear (bank, 2637.02 * std::pow (2.0, 20.75 / 1200.0) * std::sqrt (1.006144));
}
} // namespace

// Pedal up the undamped top takes a quarter of the input it takes pedal
// down; a held key's own string takes none.
TEST (GrandPiano, HeldKeysTakeNoInputAndThePedalUpTopAQuarter)
{
    const double up = keyHundredRing (false, false), down = keyHundredRing (true, false);
    ASSERT_GT (up, 1e-9);
    EXPECT_NEAR (down / up, 4.0, 0.2);
    EXPECT_LT (keyHundredRing (false, true), 0.01 * up);
    EXPECT_LT (keyHundredRing (true, true), 0.01 * down);
}

// A voicing switch at block start retunes the sympathetic strings: key 100
// is +20.75 cents with B = 0.006144 in Felt, +12 cents with B = 0.005 in
// Clear, some 15 Hz lower.
TEST (GrandPiano, SwitchingTheVoicingRetunesTheSympatheticStrings)
{
    struct Case
    {
        int voicing;
        double keyHundredHz;
    };
    const Case cases[] = {
        { 1, 2637.02 * std::pow (2.0, 20.75 / 1200.0) * std::sqrt (1.006144) }, // Felt, about 2676.9 Hz
        { 0, 2637.02 * std::pow (2.0, 12.0 / 1200.0) * std::sqrt (1.005) },     // Clear, about 2662.0 Hz
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.voicing == 1 ? "Felt" : "Clear");
        // The note is struck, then stopped by its dampers: what rings on in
        // the bank afterwards are the strings' own frequencies.
        const auto run = [&c] (float strings) {
            ModuleDriver d ("osc.grand", rate);
            d.set ("strings", strings);
            d.set ("damper", 200.0f);
            d->beginBlock(); // loads Felt, the default
            d.set ("mode", (float) c.voicing);
            d->beginBlock();
            d->noteOn (0, 88, false);
            d->setVelocity (0, 1.0f);
            d.runVoice (0, 14400);
            d->noteOff (0);
            d.runVoice (0, 14400);
            return d.runVoice (0, 48000);
        };
        const auto with = run (100.0f), without = run (0.0f);
        std::vector<float> bank (with.size());
        for (size_t i = 0; i < bank.size(); ++i)
            bank[i] = (with[i] - without[i])
                      * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (double) i / (double) bank.size()));
        double best = 0.0, bestHz = 0.0;
        for (double hz = 2600.0; hz <= 2720.0; hz += 0.25)
            if (const double a = test::toneAmplitude (bank, hz, rate); a > best)
                best = a, bestHz = hz;
        EXPECT_NEAR (bestHz, c.keyHundredHz, 1.0);
    }
}

// Strings at 0 silences the ring at once but keeps it: turned up again, the
// strings sound on from where they were, not from silence.
TEST (GrandPiano, StringsAtZeroSilencesTheRingButKeepsIt)
{
    MidiControllerState controllers;
    controllers.sustain = true;
    ModuleDriver ringing ("osc.grand", rate), dry ("osc.grand", rate);
    for (auto* d : { &ringing, &dry })
    {
        (*d)->controllers = &controllers;
        d->set ("strings", d == &ringing ? 100.0f : 0.0f);
        (*d)->beginBlock();
        (*d)->noteOn (0, 36, false);
        (*d)->setVelocity (0, 1.0f);
    }
    std::vector<float> bank;
    const auto run = [&] (int samples) {
        for (int i = 0; i < samples; ++i)
            bank.push_back (ringing.voice (0).left - dry.voice (0).left);
    };
    run (24000);
    ringing.set ("strings", 0.0f);
    run (2400);
    ringing.set ("strings", 100.0f);
    run (480);

    const double before = rmsOf (bank, 24000 - 480, 24000);
    ASSERT_GT (before, 1e-4);
    EXPECT_EQ (rmsOf (bank, 24000, 26400), 0.0); // silent while Strings is 0
    const double after = rmsOf (bank, 26400, 26880);
    EXPECT_GT (after, before * 0.6);
    EXPECT_LT (after, before * 1.5);
}

//==============================================================================
#include "modules/physical/ResynthPianoModel.h"

namespace
{
template <typename T>
T fieldAt (const unsigned char* block, size_t offset)
{
    T v;
    std::memcpy (&v, block + offset, sizeof (T));
    return v;
}
} // namespace

TEST (ResynthPiano, BuiltInBlockHoldsTheThirtyThreeNotesInTheStoredLayout)
{
    using brimvale::physical::ResynthPianoModel;
    using brimvale::physical::resynthPianoModelData;
    ASSERT_EQ ((int) brimvale::physical::resynthPianoModelDataSize, 304416);
    const unsigned char* block = resynthPianoModelData;
    EXPECT_EQ (juce::String::fromUTF8 (reinterpret_cast<const char*> (block), 4), "BRVN");
    struct HeaderField
    {
        size_t offset;
        std::uint32_t value;
    };
    for (const auto& f : { HeaderField { 4, 2 }, HeaderField { 8, 33 }, HeaderField { 12, 48 }, HeaderField { 16, 64 },
                           HeaderField { 20, 2646 }, HeaderField { 24, 16 }, HeaderField { 28, 0 } })
        EXPECT_EQ (fieldAt<std::uint32_t> (block, f.offset), f.value) << "header offset " << f.offset;
    EXPECT_NEAR (fieldAt<float> (block, 32), 0.004f, 1e-7f);            // envelope time 1
    EXPECT_NEAR (fieldAt<float> (block, 32 + 4 * 46), 30.0f, 1e-4f);    // envelope time 47
    EXPECT_NEAR (fieldAt<float> (block, 220), 30.0f, 1e-4f);            // first band edge
    EXPECT_NEAR (fieldAt<float> (block, 220 + 4 * 16), 18000.0f, 0.1f); // last band edge

    // The 33 records in stored order: note, layer, partial count, and the
    // fundamental (to 3 decimals), inharmonicity and attack scale (to 3 or 4
    // digits) each is stored with.
    struct Record
    {
        int note, layer, partials;
        double f0, inharmonicity, attackGain;
    };
    const Record expected[33] = {
        { 21, 3, 64, 27.365, 0.000141, 0.0647 }, { 21, 5, 64, 27.364, 0.000141, 0.2181 },
        { 22, 3, 64, 29.014, 0.000137, 0.0506 }, { 33, 3, 64, 54.888, 3.73e-05, 0.0647 },
        { 33, 5, 64, 54.904, 3.71e-05, 0.2474 }, { 34, 3, 64, 58.150, 4.28e-05, 0.0666 },
        { 34, 5, 64, 58.173, 4.11e-05, 0.2473 }, { 35, 5, 64, 61.665, 4.66e-05, 0.1933 },
        { 46, 5, 64, 116.498, 5.13e-05, 0.1340 }, { 47, 3, 64, 123.417, 5.35e-05, 0.0424 },
        { 48, 3, 64, 130.706, 7.9e-05, 0.0373 }, { 51, 5, 64, 155.388, 0.000135, 0.1014 },
        { 52, 5, 64, 164.701, 0.000133, 0.1217 }, { 63, 5, 43, 310.942, 0.000384, 0.3451 },
        { 64, 5, 41, 329.538, 0.000397, 0.2912 }, { 67, 5, 34, 391.848, 0.000603, 0.3373 },
        { 68, 3, 33, 415.101, 0.000648, 0.0645 }, { 69, 3, 31, 439.603, 0.000748, 0.0913 },
        { 87, 5, 12, 1250.815, 0.00192, 0.2122 }, { 88, 3, 13, 1324.929, 0.0005, 0.0430 },
        { 88, 5, 11, 1325.984, 0.00252, 0.1350 }, { 92, 5, 9, 1674.721, 0.00265, 0.0587 },
        { 97, 5, 7, 2237.898, 0.00598, 0.1031 }, { 98, 3, 6, 2379.380, 0.00494, 0.0293 },
        { 98, 5, 6, 2379.346, 0.00494, 0.0799 }, { 99, 3, 6, 2523.908, 0.00502, 0.0392 },
        { 99, 5, 6, 2523.906, 0.00502, 0.1220 }, { 101, 5, 5, 2841.210, 0.00506, 0.0697 },
        { 102, 3, 5, 3006.785, 0.0067, 0.0253 }, { 102, 5, 5, 3006.786, 0.00694, 0.0647 },
        { 104, 3, 4, 3381.657, 0.00758, 0.0564 }, { 105, 5, 4, 3591.531, 0.00827, 0.0996 },
        { 108, 5, 3, 4292.170, 0.01, 0.0649 },
    };
    const auto& model = brimvale::physical::getResynthPianoModel();
    ASSERT_TRUE (model.usable);
    ASSERT_EQ (model.records.size(), 33u);
    EXPECT_EQ (model.soft.size(), 13u);
    EXPECT_EQ (model.loud.size(), 20u);
    for (int i = 0; i < 33; ++i)
    {
        SCOPED_TRACE ("record " + juce::String (i));
        const auto& r = model.records[(size_t) i];
        const auto& e = expected[i];
        EXPECT_EQ (r.note, e.note);
        EXPECT_EQ (r.layer, e.layer);
        EXPECT_EQ (r.partialCount, e.partials);
        EXPECT_NEAR (r.f0, e.f0, 0.0006);
        EXPECT_NEAR (r.inharmonicity, e.inharmonicity, 0.005 * e.inharmonicity);
        EXPECT_NEAR (r.attackGain, e.attackGain, 0.0005 * e.attackGain + 1e-7);
        EXPECT_NEAR (r.cents, 1200.0 * std::log2 (e.f0 / (440.0 * std::pow (2.0, (e.note - 69) / 12.0))), 0.01);
        // The attack is scaled by its gain: no sample beyond it.
        EXPECT_EQ (r.attack.size(), 2646u);
        EXPECT_TRUE (std::all_of (r.attack.begin(), r.attack.end(),
                                  [&] (float v) { return std::isfinite (v) && std::abs (v) <= r.attackGain * 1.0001f; }));
        EXPECT_GT (r.envelopes[0][1], r.envelopes[0][47]);
    }

    // The header is not read, so another magic changes nothing; a block
    // shorter than the layout is refused without a read past its end.
    std::vector<unsigned char> copy (block, block + 304416);
    copy[0] = 'X';
    const auto renamed = brimvale::physical::loadResynthPianoModel (copy.data(), copy.size());
    ASSERT_TRUE (renamed.usable);
    EXPECT_EQ (renamed.records[17].envelopes[0][5], model.records[17].envelopes[0][5]);
    EXPECT_FALSE (brimvale::physical::loadResynthPianoModel (block, 1000).usable);
}

// The resynthesis data's noise bands hold the power each band of the note's
// own hammer and thump noise has (the mono sound the attack keeps), so the
// noise floor carries on from the attack at its level. Measured here on the
// analysis's attack through a Hann-windowed DFT, against the analysed band
// powers averaged over the same window; then the built-in block against the
// analysis.
TEST (ResynthPiano, AnalysedNoiseBandsHoldTheBandPowerOfTheAttacksNoise)
{
    constexpr double analysisRate = 44100.0;
    constexpr int start = 441, length = 2048, points = 48;
    const float edges[] = { 1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };
    constexpr int bands = 4;
    float times[points];
    for (int j = 0; j < points; ++j)
        times[j] = (float) ((start + (j + 0.5) * length / points) / analysisRate);

    for (const float velocity : { 0.35f, 0.85f })
    {
        SCOPED_TRACE ("velocity " + juce::String (velocity));
        auto module = createModule (getModuleRegistry(), "osc.grand");
        auto* piano = dynamic_cast<PianoModel*> (module.get());
        ASSERT_NE (piano, nullptr);
        piano->setParameter ("mode", 0.0f);
        piano->prepare (analysisRate);
        piano->beginBlock();
        auto analysis = std::make_unique<PianoModel::NoteAnalysis>();
        piano->analyseNote (60, velocity, times, points, edges, bands, 2646, *analysis);
        ASSERT_EQ (analysis->attack.size(), 2646u);

        std::vector<double> window ((size_t) length);
        double windowPower = 0.0;
        for (int n = 0; n < length; ++n)
        {
            window[(size_t) n] = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (n + 0.5) / length);
            windowPower += window[(size_t) n] * window[(size_t) n];
        }
        double measured[bands] = {}, strongest = 0.0;
        for (int k = 1; k < length / 2; ++k)
        {
            const double hz = k * analysisRate / length;
            std::complex<double> sum;
            for (int n = 0; n < length; ++n)
                sum += window[(size_t) n] * (double) analysis->attack[(size_t) (start + n)]
                       * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * n / length);
            for (int b = 0; b < bands; ++b)
                if (hz >= edges[b] && hz < edges[b + 1])
                    measured[b] += 2.0 * std::norm (sum) / (length * windowPower);
        }
        for (double m : measured)
            strongest = std::max (strongest, m);
        ASSERT_GT (strongest, 1e-14);

        for (int b = 0; b < bands; ++b)
        {
            if (measured[b] < strongest * 1e-3)
                continue; // too far below the rest to measure through the window's leakage
            double weighted = 0.0, weights = 0.0;
            for (int j = 0; j < points; ++j)
            {
                const double w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * (j + 0.5) / points);
                weighted += w * w * std::pow (10.0, analysis->noiseDb[b][j] / 10.0);
                weights += w * w;
            }
            EXPECT_NEAR (10.0 * std::log10 (weighted / weights), 10.0 * std::log10 (measured[b]), 2.0)
                << "band " << edges[b] << " to " << edges[b + 1] << " Hz";
        }
    }

    // The built-in block holds those band powers: a soft and a loud record
    // analysed again at the block's own times and bands, to the half-dB step.
    using brimvale::physical::ResynthPianoModel;
    float blockTimes[ResynthPianoModel::envelopePoints], blockEdges[ResynthPianoModel::noiseBands + 1];
    brimvale::physical::resynthPianoTimesAndEdges (blockTimes, blockEdges);
    const auto& model = brimvale::physical::getResynthPianoModel();
    for (const int record : { 9, 8 })
    {
        SCOPED_TRACE ("record " + juce::String (record));
        const auto& stored = model.records[(size_t) record];
        auto module = createModule (getModuleRegistry(), "osc.grand");
        auto* piano = dynamic_cast<PianoModel*> (module.get());
        ASSERT_NE (piano, nullptr);
        piano->setParameter ("mode", 0.0f);
        piano->setParameter ("partials", 4.0f);
        piano->prepare (analysisRate);
        piano->beginBlock();
        auto analysis = std::make_unique<PianoModel::NoteAnalysis>();
        piano->analyseNote (stored.note, stored.layer < 4 ? 0.35f : 0.85f, blockTimes, ResynthPianoModel::envelopePoints,
                            blockEdges, ResynthPianoModel::noiseBands, ResynthPianoModel::attackLength, *analysis);
        for (int b = 0; b < ResynthPianoModel::noiseBands; ++b)
            for (int j = 0; j < ResynthPianoModel::envelopePoints; ++j)
                ASSERT_NEAR (stored.noise[b][j], juce::jlimit (-160.0, -32.5, analysis->noiseDb[b][j]), 0.26)
                    << "band " << b << ", point " << j;
    }
}

// The model is built into the program: placing the first card and playing it
// analyses no piano note, on the message thread or anywhere else.
TEST (ResynthPiano, PlacingTheFirstCardTakesTheBuiltInModelAndPlays)
{
    const int analysedBefore = PianoModel::getAnalysedNoteCount();
    BrimvaleZuzaderAudioProcessor p;
    const int piano = p.addModule ("osc.resynthpiano", 0, 0);
    const int out = p.addModule ("io.audioOut", 400, 0);
    ASSERT_GT (piano, 0);
    ASSERT_TRUE (p.addCable (piano, "audioOut", out, "audioIn"));
    p.prepareToPlay (rate, 512);
    EXPECT_EQ (PianoModel::getAnalysedNoteCount(), analysedBefore);

    std::vector<float> left;
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, 0.9f), 0);
    for (int block = 0; block < 48; ++block)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        midi.clear();
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    EXPECT_EQ (PianoModel::getAnalysedNoteCount(), analysedBefore);
    const std::vector<float> steady (left.begin() + 4800, left.end());
    ASSERT_GT (rmsOf (steady, 0, steady.size()), 1e-3);
    double best = 0.0, bestHz = 0.0;
    for (double hz = 420.0; hz <= 460.0; hz += 0.5)
        if (const double a = test::toneAmplitude (steady, hz, rate); a > best)
            best = a, bestHz = hz;
    EXPECT_NEAR (bestHz, 440.0, 3.0);
}

TEST (ResynthPiano, PlaysTheNoteAndReleases)
{
    ModuleDriver d ("osc.resynthpiano", rate);
    d->noteOn (0, 69, false);
    d->setVelocity (0, 0.9f);
    const auto y = d.runVoice (0, 24000);
    ASSERT_TRUE (std::all_of (y.begin(), y.end(), [] (float v) { return std::isfinite (v) && std::abs (v) < 8.0f; }));
    const std::vector<float> steady (y.begin() + 4800, y.end());
    double best = 0.0, bestHz = 0.0;
    for (double hz = 420.0; hz <= 460.0; hz += 0.5)
        if (const double a = test::toneAmplitude (steady, hz, rate); a > best)
            best = a, bestHz = hz;
    EXPECT_NEAR (bestHz, 440.0, 3.0);
    d->noteOff (0);
    const auto tail = d.runVoice (0, 96000);
    EXPECT_LT (rmsOf (tail, 90000, 96000), 0.01 * rmsOf (y, 4800, 24000) + 1e-7);
}

// Velocity sensitivity 0 % plays every note as the loudest; the dampers stop
// a released key at "release", the top keys (89 and up, no dampers) ring on
// for at least 3 s.
TEST (ResynthPiano, VelocitySensitivityAndTheUndampedTop)
{
    const auto play = [] (int note, float velocity, float sensitivity, float release, int heldFor, int after) {
        ModuleDriver d ("osc.resynthpiano", rate);
        d.set ("velocity", sensitivity);
        d.set ("release", release);
        d->noteOn (0, note, false);
        d->setVelocity (0, velocity);
        auto y = d.runVoice (0, heldFor);
        d->noteOff (0);
        const auto tail = d.runVoice (0, after);
        y.insert (y.end(), tail.begin(), tail.end());
        return y;
    };
    EXPECT_EQ (play (60, 0.1f, 0.0f, 0.25f, 9600, 0), play (60, 1.0f, 0.0f, 0.25f, 9600, 0));
    const auto soft = play (60, 0.1f, 80.0f, 0.25f, 9600, 0), loud = play (60, 1.0f, 80.0f, 0.25f, 9600, 0);
    EXPECT_LT (rmsOf (soft, 2400, 9600), 0.3 * rmsOf (loud, 2400, 9600)) << "at 80 % a soft key plays softer";

    struct Case
    {
        int note;
        bool ringsOn;
    };
    for (const auto& c : { Case { 60, false }, Case { 88, false }, Case { 89, true }, Case { 96, true } })
    {
        SCOPED_TRACE (c.note);
        const int held = 24000; // 0.5 s, then 0.5 s released
        const auto y = play (c.note, 0.9f, 80.0f, 0.03f, held, 24000);
        const double before = rmsOf (y, 14400, 24000), later = rmsOf (y, held + 14400, held + 24000);
        ASSERT_GT (before, 1e-5);
        if (c.ringsOn)
            EXPECT_GT (later, 0.01 * before);
        else
            EXPECT_LT (later, 1e-3 * before);
    }
}
