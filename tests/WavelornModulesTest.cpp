// Wavelorn's own modules and the behaviours of the copies that the engines
// rely on, checked on their signals.

#include "hosted/wavelorn/engine/LornwaveEnvelopes.h"
#include "hosted/wavelorn/engine/LornwaveLfoModule.h"
#include "hosted/wavelorn/engine/LornwaveOscModule.h"
#include "hosted/wavelorn/model/ModuleFactory.h"
#include "hosted/wavelorn/modules/LornwaveDistortionModule.h"

#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace brvl_wavelorn;
namespace wlb = brvl_wavelorn::brimvale;
using Frame = wlb::StereoFrame;

namespace
{
template <typename T>
std::unique_ptr<T> make (const char* id, double rate = 48000.0)
{
    auto m = brvl_wavelorn::ModuleFactory::instance().createInstance (id);
    auto* typed = dynamic_cast<T*> (m.get());
    EXPECT_NE (typed, nullptr) << id;
    m.release();
    std::unique_ptr<T> result (typed);
    result->prepare (rate);
    return result;
}

Frame voiceSample (wlb::SynthModule& m, int v = 0)
{
    Frame in[4], out[4];
    m.processVoice (v, in, out);
    return out[0];
}

double frequencyByCrossings (const std::vector<float>& x, double rate)
{
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (first < 0)
                first = (int) i;
            last = (int) i;
            ++count;
        }
    return count > 1 ? (count - 1) * rate / (last - first) : 0.0;
}
} // namespace

TEST (WavelornModules, LornwaveOscillatorPlaysA4AtPitchAndStartsItsStackReproducibly)
{
    auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave");
    osc->setParameter ("wave", 0.0f);  // sine
    osc->setParameter ("shape", 0.0f); // the table wave alone
    osc->setParameter ("drift", 0.0f);
    osc->noteOn (0, 69, false);
    osc->setVelocity (0, 1.0f);
    std::vector<float> x;
    for (int i = 0; i < 48000; ++i)
        x.push_back (voiceSample (*osc).left);
    EXPECT_NEAR (frequencyByCrossings (x, 48000.0), 440.0, 0.05);
    float peak = 0.0f;
    for (float s : x)
        peak = std::max (peak, std::abs (s));
    // One partial centred: equal-power gains of 0.70710677, full level otherwise.
    EXPECT_NEAR (peak, 0.8f * 0.70710677f, 1e-3f);

    auto phasesAfterReset = [] (wavelorn::LornwaveOscModule& o) {
        o.reset();
        o.resetVoice (3);
        o.noteOn (3, 60, false);
        std::vector<double> p;
        for (int k = 0; k < 9; ++k)
            p.push_back (o.getPartialPhase (3, k));
        return p;
    };
    const auto a = phasesAfterReset (*osc), b = phasesAfterReset (*osc);
    EXPECT_EQ (a, b);
    EXPECT_NE (a[0], a[1]);
}

// The oscillator's models by their formulas, one partial at a known phase
// (Init Phase 0.25, no drift, so the partial sits in the centre with gains
// of 0.70710677): "Multi Saw" plays the saw whatever Shape and Formant say;
// "Classic" at Shape 1 plays the pulse only (+-0.5 at a width of 0.5); the
// stack's level is 1/sqrt(N), so N partials in step sound sqrt(N) louder;
// Sync Out puts 0/1 pulses on the right; FM below 0.05 Hz holds there
// unless the FM may go through zero, when the phase runs backwards.
TEST (WavelornModules, LornwaveOscillatorModelsStackLevelsSyncOutAndFmFloor)
{
    constexpr double rate = 48000.0, inc = 440.0 / rate;
    auto play = [] (std::initializer_list<std::pair<const char*, float>> settings, int samples) {
        auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave", rate);
        osc->setParameter ("drift", 0.0f);
        osc->setParameter ("initPhase", 0.25f);
        for (const auto& [id, value] : settings)
            osc->setParameter (id, value);
        osc->noteOn (0, 69, false);
        osc->setVelocity (0, 1.0f);
        std::vector<Frame> out;
        for (int i = 0; i < samples; ++i)
            out.push_back (voiceSample (*osc));
        return out;
    };
    // At sample k (from 1) the phase is 0.25 + k x 440/48000; the 3 ms gate
    // ramp is open from sample 144.
    auto phaseAt = [] (int k) {
        const double x = 0.25 + k * inc;
        return x - std::floor (x);
    };
    const double centre = 0.8 * 0.70710677;
    for (const int k : { 200, 230, 260 })
    {
        SCOPED_TRACE (k);
        const double x = phaseAt (k);
        const double saw = -(2.0 * x - 1.0);
        for (const auto& settings : { std::pair { 0.0f, 2.0f }, std::pair { 1.0f, 0.5f } })
        {
            const auto multi = play ({ { "mode", 1.0f }, { "shape", settings.first }, { "formant", settings.second } }, k);
            EXPECT_NEAR (multi.back().left, centre * saw, 1e-4);
        }
        const auto pulse = play ({ { "mode", 0.0f }, { "shape", 1.0f } }, k);
        EXPECT_NEAR (pulse.back().left, centre * (x < 0.5 ? 0.5 : -0.5), 1e-4);
        const double single = play ({ { "mode", 1.0f } }, k).back().left;
        for (int n = 2; n <= 9; ++n) // no spread: every partial in the centre
            EXPECT_NEAR (play ({ { "mode", 1.0f }, { "unison", (float) n }, { "spread", 0.0f } }, k).back().left,
                         single * std::sqrt ((double) n), 1e-4)
                << n;
    }

    const auto synced = play ({ { "syncOut", 1.0f } }, 4800);
    int pulses = 0;
    float loudest = 0.0f;
    for (const auto& f : synced)
    {
        ASSERT_TRUE (f.right == 0.0f || f.right == 1.0f) << f.right;
        pulses += f.right == 1.0f ? 1 : 0;
        loudest = std::max (loudest, std::abs (f.left));
    }
    EXPECT_NEAR (pulses, 44, 1) << "one reset a cycle of 440 Hz";
    EXPECT_GT (loudest, 0.1f);

    for (const bool throughZero : { false, true })
    {
        SCOPED_TRACE (throughZero);
        auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave", rate);
        osc->setParameter ("drift", 0.0f);
        osc->setParameter ("initPhase", 0.25f);
        osc->throughZeroFm = throughZero;
        osc->inputConnected[0] = true;
        osc->noteOn (0, 69, false);
        osc->setVelocity (0, 1.0f);
        Frame in[3], out[1];
        in[0] = { -2.0f, -2.0f }; // 440 x (1 - 2) = -440 Hz
        for (int i = 0; i < 10; ++i)
            osc->processVoice (0, in, out);
        const double moved = osc->getPartialPhase (0, 0) - 0.25;
        EXPECT_NEAR (moved, throughZero ? -10.0 * inc : 10.0 * 0.05 / rate, 1e-9);
    }
}

// Hard sync resets the oscillator at every wrap of its sync oscillator. The
// plain path jumps there; the band-limited path (the modelled engine's)
// smooths the jump with a residual, so far less of the sound lies away from
// the harmonics of the sync frequency; and it runs its sync oscillator from
// the note's own frequency, unmoved by FM.
TEST (WavelornModules, TheBandLimitedSyncPathKeepsTheResetsClean)
{
    constexpr double rate = 48000.0;
    const auto play = [] (bool bandLimited, float fm, std::vector<float>* pulses) {
        auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave", rate);
        for (auto [id, v] : { std::pair { "drift", 0.0f }, { "mode", 0.0f }, { "shape", 0.5f }, { "sync", 1.0f },
                              { "syncRatio", 2.7f }, { "syncOut", pulses != nullptr ? 1.0f : 0.0f } })
            osc->setParameter (id, v);
        osc->bandLimitedSync = bandLimited;
        osc->inputConnected[0] = fm != 0.0f;
        osc->noteOn (0, 81, false); // 880 Hz: the sync oscillator at 2376 Hz
        osc->setVelocity (0, 1.0f);
        std::vector<float> left;
        Frame in[3] {}, out[1];
        in[0] = { fm, fm };
        for (int i = 0; i < 48000; ++i)
        {
            osc->processVoice (0, in, out);
            left.push_back (out[0].left);
            if (pulses != nullptr)
                pulses->push_back (out[0].right);
        }
        return left;
    };
    // Share of the energy more than 6 bins from every multiple of 2376 Hz.
    const auto inharmonic = [] (const std::vector<float>& x) {
        constexpr int order = 15, n = 1 << order;
        std::vector<float> data ((size_t) n * 2, 0.0f);
        for (int i = 0; i < n; ++i)
        {
            const double t = 2.0 * 3.141592653589793 * i / (n - 1);
            data[(size_t) i] = (float) (x[(size_t) (4800 + i)]
                                        * (0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t)));
        }
        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());
        double harmonic = 0.0, other = 0.0;
        for (int b = 7; b < n / 2; ++b) // the constant part left out
        {
            const double f = b * rate / n, k = std::round (f / 2376.0);
            const double e = (double) data[(size_t) b] * data[(size_t) b];
            (k >= 1.0 && std::abs (f - k * 2376.0) <= 6.0 * rate / n ? harmonic : other) += e;
        }
        return other / (harmonic + other);
    };
    const double plain = inharmonic (play (false, 0.0f, nullptr)), smooth = inharmonic (play (true, 0.0f, nullptr));
    EXPECT_GT (plain, 1.0e-4);
    EXPECT_LT (smooth, 0.1 * plain) << "plain " << plain << ", band-limited " << smooth;

    for (bool bandLimited : { false, true })
    {
        std::vector<float> pulses;
        play (bandLimited, 1.0f, &pulses); // FM In 1: the oscillator at twice the note
        int count = 0;
        for (float v : pulses)
            count += v == 1.0f ? 1 : 0;
        EXPECT_NEAR (count, bandLimited ? 2376 : 4752, 2) << (bandLimited ? "band-limited" : "plain");
    }
}

// The copied granulation draws from seed 27262 after every reset: the first
// grain starts once L + 3 samples are recorded, at (W - 2) x u1 of the
// window, and (the spawn timer having run below 0 while it waited) a second
// one a sample later at its own draw, each Hann-windowed over L samples and
// read at 2^0 = 1 frame a sample; the third starts L - 2 samples later. A
// ramp input shows where each grain reads.
TEST (WavelornModules, TheCopiedGranulationIsPinnedToItsSeed)
{
    auto g = make<wlb::SynthModule> ("fx.granulation", 48000.0);
    for (auto [id, v] : { std::pair { "grains", 1.0f }, { "size", 10.0f }, { "position", 50.0f }, { "spray", 100.0f },
                          { "window", 1.0f }, { "pitch", 0.0f }, { "pitchDisp", 0.0f }, { "stereo", 0.0f },
                          { "dryWet", 100.0f } })
        g->setParameter (id, v);
    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run));
        g->reset();
        juce::Random seeded (27262);
        float u[6];
        for (auto& x : u)
            x = std::min (seeded.nextFloat(), 0.9999999f);
        constexpr int L = 480, first = L + 2;
        const double starts[2] = { (L + 1) * (double) u[0], (L + 2) * (double) u[3] };
        std::vector<float> y;
        for (int n = 0; n < 1000; ++n)
        {
            Frame in[1], out[1];
            in[0] = { (float) n * 1.0e-4f, (float) n * 1.0e-4f };
            g->process (in, out);
            y.push_back (out[0].left);
        }
        for (int n : { first - 1, first, first + 1, first + 120, first + 240, first + 360, first + 477 })
        {
            double expected = 0.0;
            for (int k = 0; k < 2; ++k)
            {
                const int age = n - first - k;
                if (age < 0 || age >= L)
                    continue;
                const double w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * age / L);
                expected += w * (starts[k] + age) * 1.0e-4;
            }
            EXPECT_NEAR (y[(size_t) n], expected, 2.0e-6 + 1.0e-5 * expected) << "sample " << n;
        }
    }
}

// Glide in single-voice play: with "voices" 1 and a glide of at least
// 0.5 ms a new note starts from the last one played and closes on its own
// with a time constant of the glide time (100 ms after the note, 1/e of the
// octave is left); with two voices, or a shorter glide, the pitch jumps.
TEST (WavelornModules, LornwaveOscillatorGlidesOnlyWithOneVoice)
{
    constexpr double rate = 48000.0;
    const struct
    {
        float voices, glideMs;
        double hz;
    } cases[] = {
        { 1.0f, 100.0f, 440.0 * std::pow (2.0, -1.0 / std::exp (1.0)) },
        { 2.0f, 100.0f, 440.0 },
        { 1.0f, 0.4f, 440.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.voices) + " voices, " + juce::String (c.glideMs) + " ms");
        auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave", rate);
        osc->setParameter ("drift", 0.0f);
        osc->setParameter ("initPhase", 0.25f);
        osc->setParameter ("voices", c.voices);
        osc->setParameter ("glide", c.glideMs);
        osc->noteOn (0, 57, false);
        osc->setVelocity (0, 1.0f);
        for (int i = 0; i < 2000; ++i)
            voiceSample (*osc);
        osc->noteOn (0, 69, false);
        for (int i = 0; i < 4799; ++i)
            voiceSample (*osc);
        const double before = osc->getPartialPhase (0, 0);
        voiceSample (*osc);
        double step = osc->getPartialPhase (0, 0) - before;
        step -= std::floor (step);
        EXPECT_NEAR (step * rate, c.hz, 0.05);
    }
}

TEST (WavelornModules, LornwaveOscillatorVoiceLimitFadesTheOldestNote)
{
    auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave");
    osc->setParameter ("voices", 3.0f);
    for (int v = 0; v < 4; ++v)
    {
        osc->noteOn (v, 60 + v, false);
        osc->setVelocity (v, 1.0f);
    }
    EXPECT_TRUE (osc->allocator.muted[0]);
    int steps = 0;
    while (osc->allocator.gain[0] > 0.0f && steps < 1000)
    {
        voiceSample (*osc, 0);
        ++steps;
    }
    EXPECT_NEAR (steps, 192, 1); // 4 ms at 48 kHz
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (voiceSample (*osc, 0).left, 0.0f);
}

TEST (WavelornModules, LornwaveOscillatorSurvivesNonFiniteFm)
{
    auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave");
    osc->inputConnected[0] = true;
    osc->throughZeroFm = true;
    osc->noteOn (0, 60, false);
    osc->setVelocity (0, 1.0f);
    Frame in[3], out[1];
    for (int i = 0; i < 2000; ++i)
    {
        in[0].left = i == 100 ? std::numeric_limits<float>::quiet_NaN() : (i % 7) * -0.9f;
        osc->processVoice (0, in, out);
        ASSERT_TRUE (std::isfinite (out[0].left) && std::isfinite (out[0].right)) << i;
    }
}

TEST (WavelornModules, TheSubOscillatorIsPlainEqualTemperament)
{
    for (auto [note, hz] : { std::pair { 69, 440.0 }, std::pair { 57, 220.0 } })
    {
        auto osc = brvl_wavelorn::ModuleFactory::instance().createInstance ("osc.basic");
        osc->prepare (48000.0);
        osc->noteOn (0, note, false);
        osc->setVelocity (0, 1.0f);
        std::vector<float> x;
        for (int i = 0; i < 48000; ++i)
            x.push_back (voiceSample (*osc).left);
        EXPECT_NEAR (frequencyByCrossings (x, 48000.0), hz, 0.05) << note;
    }
}

TEST (WavelornModules, MeasuredEnvelopeRatesAndReleaseTimes)
{
    struct Case
    {
        float release;
        double seconds;
    };
    for (auto c : { Case { 25.0f, 3.2 }, Case { 0.5f, 80.0 }, Case { 20.0f, 4.0 } })
    {
        auto env = make<wavelorn::MeasuredEnvModule> ("util.measuredenv");
        env->setParameter ("release", c.release);
        EXPECT_DOUBLE_EQ (env->releaseSeconds(), c.seconds) << c.release;
    }
    // 25 dB/s from full level down to a sustain of 0.1 (-20 dB) takes 0.8 s.
    auto env = make<wavelorn::MeasuredEnvModule> ("util.measuredenv");
    env->setParameter ("attack", 0.05f);
    env->setParameter ("decay", 25.0f);
    env->setParameter ("sustain", 0.1f);
    env->noteOn (0, 60, false);
    int n = 0;
    while (env->getStage (0) != wavelorn::EnvelopeStage::sustain && n < 100000)
    {
        voiceSample (*env);
        ++n;
    }
    EXPECT_NEAR (n, 0.8 * 48000.0, 10.0);

    // A rising sustain of +6 dB/s climbs from full level (6 dB in 1 s would
    // be about twice) but stops at 1.16; -6 dB/s halves it in a second.
    for (const float slope : { 6.0f, -6.0f })
    {
        auto rising = make<wavelorn::MeasuredEnvModule> ("util.measuredenv");
        rising->setParameter ("attack", 0.05f);
        rising->setParameter ("sustainTime", slope);
        rising->noteOn (0, 60, false);
        for (int i = 0; i < 4800 + 48; ++i) // a 0.05 ms attack, then about 0.1 s of sustain
            voiceSample (*rising);
        EXPECT_NEAR (rising->getLevel (0), std::pow (10.0f, slope * 0.1f / 20.0f), 0.003f) << slope;
        float highest = 0.0f;
        for (int i = 0; i < 48000 * 2; ++i)
            highest = std::max (highest, voiceSample (*rising).left);
        if (slope > 0.0f)
            EXPECT_NEAR (highest, 1.16f, 1e-4f);
        else
            EXPECT_NEAR (rising->getLevel (0), std::pow (10.0f, -6.0f * 2.1f / 20.0f), 0.01f);
    }
}

TEST (WavelornModules, EnvelopeSegmentsRunInTheirTimes)
{
    const double rate = 48000.0;
    {
        // Measured release of 20 dB/s: 80 dB in 4 s, idle on the next sample.
        auto env = make<wavelorn::MeasuredEnvModule> ("util.measuredenv", rate);
        env->setParameter ("release", 20.0f);
        env->setParameter ("attack", 0.05f);
        EXPECT_DOUBLE_EQ (env->releaseSeconds(), 4.0);
        env->noteOn (0, 60, false);
        for (int i = 0; i < 100; ++i)
            voiceSample (*env);
        ASSERT_EQ (env->getLevel (0), 1.0f); // sustain 1: decay ends at once
        env->noteOff (0);
        int n = 0;
        while (env->getStage (0) != wavelorn::EnvelopeStage::idle && n < 300000)
        {
            voiceSample (*env);
            ++n;
        }
        EXPECT_NEAR (n, 4.0 * rate, 2.0);
        env->noteOff (0);
        EXPECT_EQ (env->getStage (0), wavelorn::EnvelopeStage::idle); // an idle voice stays idle
    }
    {
        // Lornwave sustain time +0.5: the whole sweep 0 -> 1 takes 30 * 0.125 + 0.02 s.
        auto env = make<wavelorn::LornwaveEnvModule> ("util.lornwaveenv", rate);
        env->setParameter ("attack", 0.1f);
        env->setParameter ("decay", 0.1f);
        env->setParameter ("sustain", 0.0f);
        env->setParameter ("sustainTime", 0.5f);
        env->noteOn (0, 60, false);
        int n = 0;
        while (env->getStage (0) != wavelorn::EnvelopeStage::sustain && n < 10000)
        {
            voiceSample (*env);
            ++n;
        }
        const float start = env->getLevel (0);
        const int sweep = (int) (rate * 0.25 * 3.77);
        for (int i = 0; i < sweep; ++i)
            voiceSample (*env);
        EXPECT_NEAR (env->getLevel (0) - start, 0.25f, 0.002f);
    }
    {
        // Sustain at 0 with no slope settles on exactly 0, not on denormals.
        auto env = make<wavelorn::LornwaveEnvModule> ("util.lornwaveenv", rate);
        env->setParameter ("sustain", 0.0f);
        env->noteOn (0, 60, false);
        for (int i = 0; i < (int) rate * 3; ++i)
            voiceSample (*env);
        EXPECT_EQ (env->getLevel (0), 0.0f);
    }
}

// A held sustain follows its control by 0.2 % of the distance per sample,
// all the way: a sustain turned down to 0 keeps its level on the way there.
TEST (WavelornModules, AHeldSustainFollowsItsControlAllTheWayDown)
{
    const auto settleThenLower = [] (wlb::SynthModule& env, wavelorn::EnvelopeModuleBase& stages) {
        env.setParameter ("attack", 0.1f);
        env.setParameter ("decay", 100.0f); // 100 ms, or 100 dB/s: both reach 0.5 within a second
        env.setParameter ("sustain", 0.5f);
        env.noteOn (0, 60, false);
        for (int n = 0; stages.getStage (0) != wavelorn::EnvelopeStage::sustain && n < 200000; ++n)
            voiceSample (env);
        EXPECT_EQ (stages.getLevel (0), 0.5f);
        env.setParameter ("sustain", 0.0f);
        for (int i = 0; i < 7000; ++i)
            voiceSample (env);
        return stages.getLevel (0);
    };
    const double expected = 0.5 * std::pow (0.998, 7000.0); // about 4e-7
    auto lornwave = make<wavelorn::LornwaveEnvModule> ("util.lornwaveenv");
    EXPECT_NEAR (settleThenLower (*lornwave, *lornwave), expected, 0.01 * expected);
    auto measured = make<wavelorn::MeasuredEnvModule> ("util.measuredenv");
    EXPECT_NEAR (settleThenLower (*measured, *measured), expected, 0.01 * expected);
}

// The Lornwave decay takes the distance to the sustain level to 1 % in its
// time and ends once it is under 0.0001, however long the decay and however
// high the sustain level.
TEST (WavelornModules, ALongDecayReachesItsSustain)
{
    struct Case
    {
        double rate;
        float decayMs, sustain;
    };
    for (const auto& c : { Case { 48000.0, 100.0f, 0.7f }, Case { 48000.0, 1000.0f, 0.5f },
                           Case { 44100.0, 5000.0f, 0.8f }, Case { 96000.0, 20000.0f, 0.95f } })
    {
        auto env = make<wavelorn::LornwaveEnvModule> ("util.lornwaveenv", c.rate);
        env->setParameter ("attack", 0.1f);
        env->setParameter ("decay", c.decayMs);
        env->setParameter ("sustain", c.sustain);
        env->setParameter ("sustainTime", -1.0f);
        env->noteOn (0, 60, false);
        while (env->getStage (0) == wavelorn::EnvelopeStage::attack)
            voiceSample (*env);
        const double perMs = c.rate * 0.001;
        for (int i = 0; i < (int) std::lround (c.decayMs * perMs); ++i)
            voiceSample (*env);
        const float onePercent = c.sustain + 0.01f * (1.0f - c.sustain);
        EXPECT_NEAR (env->getLevel (0), onePercent, 0.0005f * (1.0f - c.sustain)) << c.decayMs << " ms";
        // The rest of the way, from e^-4.6 (1 - s) to 0.0001, at 4.6 per decay time.
        const double rest = std::log (0.0001 / (std::exp (-4.6) * (1.0 - c.sustain))) / -4.6 * c.decayMs * perMs;
        int n = 0;
        while (env->getStage (0) == wavelorn::EnvelopeStage::decay && n < (int) (2.0 * rest) + 10)
        {
            voiceSample (*env);
            ++n;
        }
        EXPECT_NEAR (n, rest, 2.0 + 0.001 * rest) << c.decayMs << " ms";
        ASSERT_EQ (env->getStage (0), wavelorn::EnvelopeStage::sustain) << c.decayMs << " ms";
        // And its Sustain Time acts: at -1 the level falls 1 / (0.02 s) per second.
        for (int i = 0; i < (int) (0.01 * c.rate); ++i)
            voiceSample (*env);
        EXPECT_NEAR (env->getLevel (0), c.sustain - 0.5f, 0.001f) << c.decayMs << " ms";
    }
}

TEST (WavelornModules, LfoKeytriggerOneShotAndShapes)
{
    auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo");
    lfo->setParameter ("keytrigger", 0.25f);
    lfo->setParameter ("rate", 0.001f);
    lfo->noteOn (0, 60, false);
    EXPECT_NEAR (voiceSample (*lfo).left, 1.0f, 1e-6f); // a sine restarted at its peak

    lfo->setParameter ("keytrigger", -1.0f);
    lfo->setParameter ("shape", 1.0f);
    lfo->setParameter ("envMode", 1.0f);
    lfo->setParameter ("rate", 100.0f);
    lfo->noteOn (1, 60, false);
    for (int i = 0; i < 2000; ++i)
        voiceSample (*lfo, 1);
    EXPECT_EQ (voiceSample (*lfo, 1).left, -1.0f); // held at phase 1 of the triangle
    EXPECT_EQ (lfo->getPhase (1), 1.0);

    lfo->setParameter ("shape", 500.0f); // beyond the list: the last table wave
    lfo->setParameter ("envMode", 0.0f);
    EXPECT_TRUE (std::isfinite (voiceSample (*lfo, 2).left));

    // Rate 0 still moves the shared phase by the 0.001 Hz floor.
    lfo->setParameter ("rate", 0.0f);
    const double before = lfo->sharedPhase;
    lfo->advanceSharedPhase();
    EXPECT_NEAR (lfo->sharedPhase - before, 0.001 / 48000.0, 1e-12);
}

// "Mono" reads the one shared phase in every voice and leaves it to the
// engine to move; Phase Spread moves voice n on by n x spread / 16 of a
// cycle at its note-on; the modelled engine's shapes start the sine at its
// minimum, square or soften it by Symmetry, and let the saw fall.
TEST (WavelornModules, LfoMonoPhasePhaseSpreadAndTheModelledShapes)
{
    const double twoPi = 2.0 * M_PI;
    {
        auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo");
        lfo->setParameter ("mode", 1.0f);
        lfo->sharedPhase = 0.3;
        lfo->setParameter ("keytrigger", 0.7f);
        lfo->noteOn (2, 60, false);
        for (int voice : { 0, 2, 9 })
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR (voiceSample (*lfo, voice).left, std::sin (twoPi * 0.3), 1e-6) << voice;
        EXPECT_EQ (lfo->sharedPhase, 0.3) << "the voices do not move the shared phase";
    }
    {
        auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo");
        lfo->setParameter ("keytrigger", 0.0f);
        lfo->setParameter ("phaseSpread", 0.5f);
        for (int voice : { 0, 3, 20 })
        {
            lfo->noteOn (voice, 60, false);
            EXPECT_NEAR (lfo->getPhase (voice), std::fmod (voice * 0.5 * 0.0625, 1.0), 1e-12) << voice;
        }
    }
    struct Case
    {
        float shape, symmetry, phase;
        double expected;
    };
    const auto tri = [] (double p) { return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p; };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f, -1.0 },
        { 0.0f, 0.0f, 0.3f, -std::cos (twoPi * 0.3) },
        { 0.0f, 0.475f, 0.1f, -1.0 }, // squared, then held to -1..1
        { 0.0f, 0.475f, 0.2f, -std::cos (twoPi * 0.2) / 0.5 },
        { 0.0f, -0.475f, 0.2f, -std::cos (twoPi * 0.2) + 0.5 * (tri (0.2) + std::cos (twoPi * 0.2)) },
        { 2.0f, 0.0f, 0.25f, 0.5 },
        { 2.0f, 0.0f, 0.75f, -0.5 },
    };
    for (const auto& c : cases)
    {
        auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo");
        lfo->modelledShapes = true;
        lfo->setParameter ("rate", 0.001f);
        lfo->setParameter ("shape", c.shape);
        lfo->setParameter ("symmetry", c.symmetry);
        lfo->setParameter ("keytrigger", c.phase);
        lfo->noteOn (0, 60, false);
        EXPECT_NEAR (voiceSample (*lfo).left, c.expected, 1e-4) << "shape " << c.shape << ", symmetry " << c.symmetry
                                                                 << ", phase " << c.phase;
    }
}

// Symmetry moves the middle of the cycle to 0.5 y + 0.5 of the period; the
// random shapes draw from the generator that reset seeds with 496, sample
// and hold on every wrap and the smoothed one gliding by 8 x inc a sample;
// the modelled envelope mode runs its one cycle 1.75 times faster from 0 to
// 2 and restarts at 0 on a new note; the user's table is read negated.
TEST (WavelornModules, LfoSkewRandomShapesModelledEnvelopeAndUserTable)
{
    constexpr double rate = 48000.0;
    {
        struct Case
        {
            float phase;
            double expected;
        };
        // Triangle, symmetry 0.5: the skew point sits at 0.75.
        for (const auto& c : { Case { 0.375f, 0.0 }, Case { 0.75f, 1.0 }, Case { 0.875f, 0.0 }, Case { 0.1875f, -0.5 } })
        {
            auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo", rate);
            lfo->setParameter ("rate", 0.001f);
            lfo->setParameter ("shape", 1.0f);
            lfo->setParameter ("symmetry", 0.5f);
            lfo->setParameter ("keytrigger", c.phase);
            lfo->noteOn (0, 60, false);
            EXPECT_NEAR (voiceSample (*lfo).left, c.expected, 1e-4) << "phase " << c.phase;
        }
    }
    {
        // Sample and hold at 187.5 Hz (inc 2^-8): a new value on each wrap, every 256 samples.
        auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo", rate);
        lfo->reset();
        lfo->setParameter ("rate", 187.5f);
        lfo->setParameter ("shape", 4.0f);
        lfo->setParameter ("keytrigger", 0.0f);
        lfo->noteOn (0, 60, false);
        juce::Random reference (496);
        float held = 0.0f;
        std::vector<int> changes;
        for (int i = 0; i < 1024; ++i)
        {
            const float v = voiceSample (*lfo).left;
            if (v != held)
            {
                changes.push_back (i);
                EXPECT_FLOAT_EQ (v, reference.nextFloat() * 2.0f - 1.0f) << i;
                held = v;
            }
        }
        EXPECT_EQ (changes, (std::vector<int> { 255, 511, 767, 1023 }));
    }
    {
        // Smoothed random at 46.875 Hz (inc 2^-10): after the first wrap it
        // glides toward the drawn target by 8 x 2^-10 of the distance a sample.
        auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo", rate);
        lfo->reset();
        lfo->setParameter ("rate", 46.875f);
        lfo->setParameter ("shape", 5.0f);
        lfo->setParameter ("keytrigger", 0.0f);
        lfo->noteOn (0, 60, false);
        const float target = juce::Random (496).nextFloat() * 2.0f - 1.0f;
        std::vector<float> out;
        for (int i = 0; i < 1600; ++i)
            out.push_back (voiceSample (*lfo).left);
        EXPECT_EQ (out[1022], 0.0f) << "nothing drawn before the first wrap";
        for (const int k : { 1, 100, 500 })
            EXPECT_NEAR (out[(size_t) (1022 + k)], target * (1.0 - std::pow (1.0 - 0.0078125, k)), 2e-4) << k;
    }
    {
        // The modelled one-shot: a triangle at 100 Hz ends after
        // 48000 / 175 = 274.3 samples, running from 0 up to 2 and back to 0.
        auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo", rate);
        lfo->modelledEnvMode = true;
        lfo->setParameter ("rate", 100.0f);
        lfo->setParameter ("shape", 1.0f);
        lfo->setParameter ("envMode", 1.0f);
        lfo->setParameter ("keytrigger", 0.3f);
        lfo->noteOn (0, 60, false);
        lfo->setParameter ("keytrigger", -1.0f);
        lfo->noteOn (0, 60, false); // a new note starts the envelope at 0 even without a keytrigger
        float peak = -10.0f;
        int samples = 0;
        while (lfo->getPhase (0) < 1.0 && samples < 1000)
        {
            peak = std::max (peak, voiceSample (*lfo).left);
            ++samples;
        }
        EXPECT_EQ (samples, 275);
        EXPECT_NEAR (peak, 2.0f, 0.01f);
        EXPECT_NEAR (voiceSample (*lfo).left, 0.0f, 1e-6f) << "held at the triangle's end, raised by 1";
    }
    {
        // A table wave of the user's table reads negated; of the built-in one as it is.
        WaveTable table;
        for (int i = 0; i < WaveTable::rowLength; ++i)
            table.row (10, 0)[i] = 0.25f + (float) i / WaveTable::rowLength;
        for (const bool user : { false, true })
        {
            auto lfo = make<wavelorn::LornwaveLfoModule> ("util.lornwavelfo", rate);
            if (user)
                lfo->waveTable.store (&table);
            lfo->setParameter ("rate", 0.001f);
            lfo->setParameter ("shape", 14.0f); // table wave 10
            lfo->setParameter ("keytrigger", 0.5f);
            lfo->noteOn (0, 60, false);
            const auto& read = user ? table : *buildWaveformTables();
            const float expected = readWaveform (read, 10, 0.5, 0) * (user ? -1.0f : 1.0f);
            EXPECT_NEAR (voiceSample (*lfo).left, expected, 1e-4f) << (user ? "user table" : "built-in");
        }
    }
}

TEST (WavelornModules, DistortionFoldsAreBoundedForAnyInput)
{
    for (float x : { 1e6f, -1e6f, 3.0f, -0.75f, 1.5f, std::numeric_limits<float>::infinity(),
                     -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN() })
    {
        for (float y : { wavelorn::foldIntoUnit (x), wavelorn::sawtoothFold (x) })
        {
            EXPECT_TRUE (std::isfinite (y)) << x;
            EXPECT_LE (std::abs (y), 1.0f) << x;
        }
    }
    EXPECT_FLOAT_EQ (wavelorn::foldIntoUnit (1.5f), 0.5f);
    EXPECT_FLOAT_EQ (wavelorn::foldIntoUnit (-1.5f), -0.5f);
    EXPECT_FLOAT_EQ (wavelorn::sawtoothFold (-0.75f), 0.5f);

    auto holdLength = [] (float tone) {
        wavelorn::LornwaveDistortionModule::ChannelState s;
        int changes = 0;
        for (int i = 0; i < 640; ++i)
        {
            const float before = s.held;
            wavelorn::LornwaveDistortionModule::curve (18, (float) (i + 1), tone, s);
            changes += s.held != before ? 1 : 0;
        }
        return 640 / changes;
    };
    EXPECT_EQ (holdLength (1.0f), 2);
    EXPECT_EQ (holdLength (0.0f), 32);

    auto d = make<wavelorn::LornwaveDistortionModule> ("fx.lornwavedistortion");
    d->setParameter ("level", 1.0f);
    d->setParameter ("drive", 2.0f);
    Frame in[1] { { 0.25f, -0.25f } }, out[1];
    d->process (in, out);
    EXPECT_FLOAT_EQ (out[0].left, 0.5f); // curve Off: input times drive
    EXPECT_FLOAT_EQ (out[0].right, -0.5f);
}

TEST (WavelornModules, CopiedModuleFacts)
{
    {
        // The vocoder's banks at 48 kHz, heard through the signal: a carrier
        // holding a tone on every carrier band and a modulator tone on one mod
        // band let through only that band. Default layout: 16 bands from
        // 850 / 5.1 to 850 * 5.1; 8 bands span the same range; a mod bank
        // centred an octave up hears its first band at twice the frequency.
        struct Case
        {
            const char* what;
            float bandsChoice, modCentre;
            int modBand, outBand;
        };
        const Case cases[] = {
            { "16 bands, lowest", 1.0f, 850.0f, 0, 0 },
            { "16 bands, middle", 1.0f, 850.0f, 7, 7 },
            { "16 bands, highest", 1.0f, 850.0f, 15, 15 },
            { "8 bands", 0.0f, 850.0f, 3, 3 },
            { "mod bank an octave up", 1.0f, 1700.0f, 0, 0 },
            { "mod bank an octave up, further in", 1.0f, 1700.0f, 9, 9 },
        };
        constexpr double rate = 48000.0;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const int n = c.bandsChoice == 0.0f ? 8 : 16;
            auto bandHz = [n] (double centre, int i) {
                const double lowest = centre / 5.1, highest = centre * 5.1;
                return lowest * std::pow (highest / lowest, (double) i / (n - 1));
            };
            auto m = brvl_wavelorn::ModuleFactory::instance().createInstance ("fx.voxmire");
            m->setParameter ("bands", c.bandsChoice);
            m->setParameter ("modCentre", c.modCentre);
            m->prepare (rate);
            const double modHz = bandHz (c.modCentre, c.modBand);
            const int samples = 24000;
            std::vector<float> outL;
            Frame in[2], out[1];
            for (int i = 0; i < samples; ++i)
            {
                if (i % 32 == 0)
                    m->beginBlock();
                float carrier = 0.0f;
                for (int b = 0; b < n; ++b)
                    carrier += 0.02f * (float) std::sin (2.0 * 3.141592653589793 * bandHz (850.0, b) * i / rate);
                const float mod = 0.5f * (float) std::sin (2.0 * 3.141592653589793 * modHz * i / rate);
                in[0] = { carrier, carrier };
                in[1] = { mod, mod };
                m->process (in, out);
                outL.push_back (out[0].left);
            }
            auto level = [&] (int band) {
                const double hz = bandHz (850.0, band), w = 2.0 * 3.141592653589793 * hz / rate;
                std::complex<double> sum;
                for (int i = samples / 2; i < samples; ++i)
                    sum += (double) outL[(size_t) i] * std::polar (1.0, -w * i);
                return std::abs (sum);
            };
            const double own = level (c.outBand);
            EXPECT_GT (own, 0.0);
            for (int b = 0; b < n; ++b)
                if (std::abs (b - c.outBand) >= 3)
                    EXPECT_GT (own, 8.0 * level (b)) << "band " << b;
        }
    }
    {
        // The arpeggiator walks the sorted notes from the second entry in "Up".
        auto arp = brvl_wavelorn::ModuleFactory::instance().createInstance ("util.arp");
        arp->setTempo (120.0);
        for (int n : { 64, 60, 67 })
            arp->addHeldNote (n);
        std::vector<int> played;
        int gap = 0, firstStep = -1;
        for (int i = 0; i < 48000 && played.size() < 4; ++i)
        {
            int on = -1, off = -1;
            arp->getNotes (48000.0, off, on);
            if (on >= 0)
            {
                if (firstStep < 0)
                    firstStep = i;
                else if (gap == 0)
                    gap = i - firstStep;
                played.push_back (on);
            }
        }
        EXPECT_EQ (played, std::vector<int> ({ 64, 67, 60, 64 }));
        EXPECT_NEAR (gap, 6000, 1);
    }
    {
        // Tape wobble repeats itself after a reset.
        auto run = [] (wlb::SynthModule& m) {
            m.reset();
            std::vector<float> out;
            Frame in[1], o[1];
            for (int i = 0; i < 4000; ++i)
            {
                in[0] = { std::sin (i * 0.05f), std::cos (i * 0.03f) };
                m.process (in, o);
                out.push_back (o[0].left);
            }
            return out;
        };
        auto tape = brvl_wavelorn::ModuleFactory::instance().createInstance ("fx.tapewobble");
        tape->prepare (44100.0);
        tape->setParameter ("dropouts", 40.0f);
        EXPECT_EQ (run (*tape), run (*tape));
    }
    {
        // Noise after a voice reset gives the same stream every time.
        auto noise = brvl_wavelorn::ModuleFactory::instance().createInstance ("osc.noise");
        noise->prepare (48000.0);
        auto stream = [&] {
            noise->resetVoice (0);
            std::vector<float> s;
            for (int i = 0; i < 16; ++i)
                s.push_back (voiceSample (*noise).left);
            return s;
        };
        const auto a = stream();
        EXPECT_EQ (a, stream());
        const std::uint32_t next = 2654435769u * 1664525u + 1013904223u;
        EXPECT_FLOAT_EQ (a[0], 0.8f * (float) (std::int32_t) next / 2147483648.0f);
    }
}

// "osc.noise" per voice: the generator seeded (voice + 1) x 2654435769 at a
// voice reset, stepped by x 1664525 + 1013904223 and read as a signed value
// over 2^31; "Pink" runs it through three one-pole states; Level scales it.
// With "voices" 2 a third note fades the oldest out, and letting go of a
// newer one brings the oldest back.
TEST (WavelornModules, NoiseIsTheGeneratorsStreamWhiteOrPinkPerVoice)
{
    for (const int voice : { 0, 5 })
        for (const float type : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (juce::String (voice) + (type > 0.0f ? " pink" : " white"));
            auto noise = brvl_wavelorn::ModuleFactory::instance().createInstance ("osc.noise");
            noise->prepare (48000.0);
            noise->setParameter ("type", type);
            noise->setParameter ("level", 0.5f);
            noise->resetVoice (voice);
            std::uint32_t seed = (std::uint32_t) (voice + 1) * 2654435769u;
            float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f;
            for (int i = 0; i < 64; ++i)
            {
                seed = seed * 1664525u + 1013904223u;
                const float w = (float) (std::int32_t) seed * (1.0f / 2147483648.0f);
                float expected = w;
                if (type > 0.0f)
                {
                    b0 = 0.99765f * b0 + 0.099046f * w;
                    b1 = 0.963f * b1 + 0.2965164f * w;
                    b2 = 0.57f * b2 + 1.0526913f * w;
                    expected = (b0 + b1 + b2 + 0.1848f * w) * 0.35f;
                }
                const auto out = voiceSample (*noise, voice);
                ASSERT_FLOAT_EQ (out.left, 0.5f * expected) << i;
                ASSERT_EQ (out.right, out.left) << i;
            }
        }

    auto noise = brvl_wavelorn::ModuleFactory::instance().createInstance ("osc.noise");
    noise->prepare (48000.0);
    noise->setParameter ("voices", 2.0f);
    noise->reset();
    for (int v = 0; v < 3; ++v)
        noise->noteOn (v, 60 + v, false);
    float oldest = 0.0f, newest = 0.0f;
    for (int i = 0; i < 194; ++i) // 4 ms at 48 kHz, and the rounding of the steps
    {
        oldest = std::abs (voiceSample (*noise, 0).left);
        newest = std::max (newest, std::abs (voiceSample (*noise, 2).left));
    }
    EXPECT_EQ (oldest, 0.0f) << "faded out in 4 ms";
    EXPECT_GT (newest, 0.1f);
    noise->noteOff (1);
    float back = 0.0f;
    for (int i = 0; i < 192; ++i)
        back = std::max (back, std::abs (voiceSample (*noise, 0).left));
    EXPECT_GT (back, 0.1f) << "the oldest is in again";
}

TEST (WavelornModules, FormantShiftReadsTheBandOfThePlayedPitch)
{
    // In the wavetable model a formant of 4 reads the row four times per
    // cycle; the band level is still the one of the pitch played: at about
    // 1975 Hz level 5, not the level 7 of four times that pitch.
    auto osc = make<wavelorn::LornwaveOscModule> ("osc.lornwave");
    osc->setParameter ("mode", 2.0f);
    osc->setParameter ("wave", 40.0f);
    osc->setParameter ("shape", 0.0f);
    osc->setParameter ("drift", 0.0f);
    osc->setParameter ("formant", 4.0f);
    osc->setParameter ("initPhase", 0.25f);
    osc->noteOn (0, 95, false);
    osc->setVelocity (0, 1.0f);
    const double f = 440.0 * std::exp2 ((95.0f - 69.0) / 12.0);
    const int level = selectMipLevel (f, 48000.0);
    ASSERT_EQ (level, 5);
    ASSERT_EQ (selectMipLevel (4.0 * f, 48000.0), 7);
    double phase = 0.25;
    for (int i = 0; i < 600; ++i)
    {
        const float out = voiceSample (*osc).left;
        phase += f / 48000.0;
        phase -= std::floor (phase);
        if (i < 200)
            continue; // the 3 ms gate ramp
        const float expected =
            0.8f * std::sqrt (0.5f) * readWaveform (*buildWaveformTables(), 40, std::fmod (4.0 * phase, 1.0), level);
        ASSERT_NEAR (out, expected, 1e-5f) << i;
    }
}
