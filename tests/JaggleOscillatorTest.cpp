// Jaggle's folding oscillator and chain, in both arithmetic forms: the fold
// rule, where an additive saw's harmonics land, the lane sine against the C
// library's, sample-and-hold, bit reduction and the sample modes.

#include "SignalTestSupport.h"
#include "hosted/jaggle/JaggleOscillator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brvl_jaggle;
using brimvale::test::toneAmplitude;

namespace
{
template <Form form>
std::vector<float> renderMode (int mode, float f, float limit, double rate, int n, float fmAmount = 0.0f,
                               float fmRatio = 2.0f, const SampleView& sample = {})
{
    OscState s;
    std::vector<float> y ((size_t) n);
    for (auto& v : y)
        v = renderOscillator<form> (s, mode, f, fmAmount, fmRatio, limit, rate, sample);
    return y;
}

// The additive saw written out plainly: the C library's sine, the phases in
// the owner's arithmetic, the sum in order.
template <Form form>
float plainAdditive (OscState& s, float f, float fmAmount, float fmRatio, float limit, double sr)
{
    const float g = std::sin (6.28318530717958647692f * s.fmPhase);
    const float fm = form == Form::voice ? (float) ((double) s.fmPhase + (double) f * (double) fmRatio / sr)
                                         : s.fmPhase + f * fmRatio / (float) sr;
    s.fmPhase = fm >= 1.0f ? fm - 1.0f : fm;
    const float m = f + g * fmAmount * f;
    float sum = 0.0f;
    for (int k = 1; k <= numHarmonics; ++k)
    {
        float& phase = s.harmonicPhases[k - 1];
        sum += (float) std::sin (2.0 * juce::MathConstants<double>::pi * (double) phase) / (float) k;
        const float hz = foldAroundLimit ((float) k * m, limit);
        if (form == Form::voice)
        {
            phase = (float) ((double) phase + (double) hz / sr);
            if (phase >= 1.0f)
                phase -= 1.0f;
        }
        else
        {
            phase += hz / (float) sr;
            phase -= std::floor (phase);
        }
    }
    return 0.5f * sum;
}
} // namespace

TEST (JaggleOscillator, FoldsEveryFrequencyBackBelowTheLimit)
{
    struct Case
    {
        float x, limit, expected;
    };
    const Case cases[] = {
        { 880.0f, 1000.0f, 880.0f },  { 1320.0f, 1000.0f, 680.0f }, { 1760.0f, 1000.0f, 240.0f },
        { 2000.0f, 1000.0f, 0.0f },   { 2200.0f, 1000.0f, 200.0f }, { -300.0f, 1000.0f, 300.0f },
        { 3000.0f, 1000.0f, 1000.0f }, // an odd multiple folds to the limit itself
        { 30000.0f, 22000.0f, 30000.0f }, { -300.0f, 22050.0f, -300.0f }, // no folding at all
        { 440.0f, 1.0f, 0.0f },       { 440.0f, 0.5f, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (foldAroundLimit (c.x, c.limit), c.expected) << c.x << " at " << c.limit;
}

TEST (JaggleOscillator, AdditiveA4AtLimit1000SoundsEachHarmonicWhereItFolds)
{
    // One second at 48 kHz: every frequency below sits on a whole cycle.
    for (const auto& y : { renderMode<Form::voice> (1, 440.0f, 1000.0f, 48000.0, 48000),
                           renderMode<Form::module> (1, 440.0f, 1000.0f, 48000.0, 48000) })
    {
        // Harmonics 1 to 5 at 440, 880, 680, 240 and 200 Hz, about 0.5 / k.
        const std::pair<double, double> partials[] = {
            { 440.0, 0.5 }, { 880.0, 0.25 }, { 680.0, 0.5 / 3 }, { 240.0, 0.125 }, { 200.0, 0.1 }
        };
        for (const auto& [hz, amplitude] : partials)
            EXPECT_NEAR (toneAmplitude (y, hz, 48000.0), amplitude, 0.25 * amplitude) << hz;
        // Nothing above the limit, nor the unfolded third harmonic.
        for (double hz : { 1320.0, 1760.0, 2200.0, 5000.0 })
            EXPECT_LT (toneAmplitude (y, hz, 48000.0), 1.0e-3) << hz;
    }
}

// The saw and the sine step at the folded frequency: 1320 Hz under a limit
// of 1000 sounds at 680 Hz, 1900 Hz at 100 Hz. The saw 2 x phase - 1 rises
// (its fundamental 2 / pi); the sine is whole.
TEST (JaggleOscillator, SawAndSineSoundAtTheirFoldedFrequency)
{
    struct Case
    {
        int mode;
        float f, limit;
        double heard, level;
    };
    const Case cases[] = {
        { 0, 1320.0f, 1000.0f, 680.0, 2.0 / juce::MathConstants<double>::pi },
        { 0, 1900.0f, 1000.0f, 100.0, 2.0 / juce::MathConstants<double>::pi },
        { 2, 1320.0f, 1000.0f, 680.0, 1.0 },
        { 2, 1900.0f, 1000.0f, 100.0, 1.0 },
        { 2, 1320.0f, 22050.0f, 1320.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("mode " + juce::String (c.mode) + ", " + juce::String (c.f) + " Hz at " + juce::String (c.limit));
        for (const auto& y : { renderMode<Form::voice> (c.mode, c.f, c.limit, 48000.0, 48000),
                               renderMode<Form::module> (c.mode, c.f, c.limit, 48000.0, 48000) })
        {
            EXPECT_NEAR (toneAmplitude (y, c.heard, 48000.0), c.level, 0.01 * c.level);
            if (c.mode == 2 && c.heard != c.f)
                EXPECT_LT (toneAmplitude (y, c.f, 48000.0), 0.01);
            if (c.mode == 0)
            {
                int rising = 0;
                for (size_t i = 1; i < y.size(); ++i)
                    rising += y[i] > y[i - 1] ? 1 : 0;
                EXPECT_GT (rising, (int) y.size() * 9 / 10);
            }
        }
    }
}

// The modulator's phase steps by f x R over the rate: in the voice the step
// is worked out in double precision and the phase kept as a float; in the
// module all in single precision with the rate as a float.
TEST (JaggleOscillator, TheModulatorStepsInEachOwnersPrecision)
{
    struct Case
    {
        float f, ratio;
        double rate;
    };
    for (const auto& c : { Case { 440.0f, 0.3f, 48000.0 }, Case { 261.63f, 2.7183f, 44100.0 },
                           Case { 1234.5f, 0.001f, 96000.0 }, Case { 55.0f, 9.99f, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (c.f) + " Hz x " + juce::String (c.ratio));
        OscState voice, module;
        float voicePhase = 0.0f, modulePhase = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            renderOscillator<Form::voice> (voice, 2, c.f, 1.0f, c.ratio, 22050.0f, c.rate, {});
            renderOscillator<Form::module> (module, 2, c.f, 1.0f, c.ratio, 22050.0f, c.rate, {});
            voicePhase = (float) ((double) voicePhase + (double) c.f * (double) c.ratio / c.rate);
            voicePhase = voicePhase >= 1.0f ? voicePhase - 1.0f : voicePhase;
            modulePhase = modulePhase + c.f * c.ratio / (float) c.rate;
            modulePhase = modulePhase >= 1.0f ? modulePhase - 1.0f : modulePhase;
            ASSERT_EQ (voice.fmPhase, voicePhase) << "voice, sample " << i;
            ASSERT_EQ (module.fmPhase, modulePhase) << "module, sample " << i;
        }
    }
}

TEST (JaggleOscillator, LaneAdditiveSawFollowsTheCLibrarySine)
{
    struct Case
    {
        float f, fmAmount, fmRatio, limit;
    };
    const Case cases[] = { { 440.0f, 0.0f, 2.0f, 1000.0f },
                           { 261.6f, 3.5f, 1.5f, 5000.0f },
                           { 1000.0f, 0.0f, 2.0f, 22050.0f }, // harmonics beyond the rate, unfolded
                           { 55.0f, 10.0f, 0.25f, 22050.0f } }; // steps below zero
    for (const auto& c : cases)
    {
        OscState lanes, plain, lanesModule, plainModule;
        float worst = 0.0f, worstModule = 0.0f;
        for (int i = 0; i < 4000; ++i)
        {
            const float a = renderOscillator<Form::voice> (lanes, 1, c.f, c.fmAmount, c.fmRatio, c.limit, 48000.0, {});
            const float b = plainAdditive<Form::voice> (plain, c.f, c.fmAmount, c.fmRatio, c.limit, 48000.0);
            worst = std::max (worst, std::abs (a - b));
            const float am =
                renderOscillator<Form::module> (lanesModule, 1, c.f, c.fmAmount, c.fmRatio, c.limit, 48000.0, {});
            const float bm = plainAdditive<Form::module> (plainModule, c.f, c.fmAmount, c.fmRatio, c.limit, 48000.0);
            worstModule = std::max (worstModule, std::abs (am - bm));
        }
        EXPECT_LT (worst, 2.0e-6f) << c.f << " " << c.limit;
        EXPECT_LT (worstModule, 2.0e-6f) << c.f << " " << c.limit;
    }
}

TEST (JaggleOscillator, ModulePhasesStayInOneTurnWhileTheVoicesMayLeaveIt)
{
    // FM Amt 10 with nothing folded: m runs below zero for part of each cycle.
    for (int mode : { 0, 1, 2 })
    {
        OscState s;
        for (int i = 0; i < 20000; ++i)
        {
            renderOscillator<Form::module> (s, mode, 300.0f, 10.0f, 0.5f, 22050.0f, 48000.0, {});
            ASSERT_GE (s.sawPhase, 0.0f);
            ASSERT_LT (s.sawPhase, 1.0f);
            for (float p : s.harmonicPhases)
            {
                ASSERT_GE (p, 0.0f) << mode;
                ASSERT_LT (p, 1.0f) << mode;
            }
        }
    }
    const auto saw = renderMode<Form::voice> (0, 300.0f, 22050.0f, 48000.0, 20000, 10.0f, 0.5f);
    EXPECT_LT (*std::min_element (saw.begin(), saw.end()), -1.0f) << "the voice's saw runs below -1";
}

TEST (JaggleOscillator, SampleAndHoldLengthsAndBitReduction)
{
    EXPECT_EQ (holdLengthFor (44100.0, 11025.0f), 2);
    EXPECT_EQ (holdLengthFor (44100.0, 12000.0f), 2);
    EXPECT_EQ (holdLengthFor (48000.0, 22050.0f), 1);
    EXPECT_EQ (holdLengthFor (48000.0, 100.0f), 240);

    // At H = 2 every value is held for two samples and a 440 Hz sine sounds
    // an octave down.
    ChainSettings held;
    held.sampleAndHold = true;
    held.holdLength = holdLengthFor (44100.0, 11025.0f);
    OscState s;
    std::vector<float> y (44100);
    for (auto& v : y)
        v = renderChain<Form::voice> (s, held, 440.0f, 44100.0, {});
    for (size_t i = 0; i + 1 < y.size(); i += 2)
        ASSERT_EQ (y[i], y[i + 1]) << i;
    EXPECT_NEAR (brimvale::test::zeroCrossingFrequency (y, 44100.0), 220.0, 0.5);

    // Bits: 24 leaves the signal untouched, 23.99 quantises it to steps of 1/q.
    ChainSettings full, reduced;
    reduced.bits = 23.99f;
    reduced.quantum = quantumFor (reduced.bits);
    EXPECT_NEAR (reduced.quantum / std::pow (2.0, 22.99), 1.0, 1.0e-6);
    OscState a, b, c;
    int changed = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float plain = renderOscillator<Form::voice> (a, 2, 440.0f, 0.0f, 2.0f, 22050.0f, 48000.0, {});
        ASSERT_EQ (renderChain<Form::voice> (b, full, 440.0f, 48000.0, {}), plain);
        const float q = renderChain<Form::voice> (c, reduced, 440.0f, 48000.0, {});
        ASSERT_EQ (q, std::round (plain * reduced.quantum) / reduced.quantum);
        changed += q != plain ? 1 : 0;
    }
    EXPECT_GT (changed, 1000);

    // One bit: every value a whole number; the wavefolder keeps a sine within
    // plus or minus 1.
    ChainSettings oneBit;
    oneBit.bits = 1.0f;
    oneBit.quantum = quantumFor (1.0f);
    oneBit.wavefold = true;
    OscState d;
    for (int i = 0; i < 2000; ++i)
    {
        const float v = renderChain<Form::voice> (d, oneBit, 440.0f, 48000.0, {});
        ASSERT_EQ (v, std::round (v));
        ASSERT_LE (std::abs (v), 1.0f);
    }
}

TEST (JaggleOscillator, SampleModesStepByRootAndRecordedRateAndStopAtTheEnd)
{
    std::vector<float> data (1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (float) (i + 1) / 1000.0f;
    const SampleView sample { data.data(), (int) data.size(), 44100.0 };

    // C5 root, note 60 played at 48 kHz from a 44.1 kHz recording.
    const float c5 = (float) (440.0 * std::pow (2.0, -9.0 / 12.0));
    OscState s;
    EXPECT_EQ (renderOscillator<Form::voice> (s, 4, c5, 0.0f, 2.0f, 22050.0f, 48000.0, sample), data[0]);
    EXPECT_NEAR (s.samplePosition, 0.918734, 1.0e-6);

    // At the root and the recorded rate each sample plays once; then silence.
    for (int mode : { 3, 4, 5 })
    {
        OscState t;
        // Just above the root: a float a hair below it would lag a sample.
        const float root = std::nextafter ((float) sampleRootFor (mode), 1.0e9f);
        for (size_t i = 0; i < data.size(); ++i)
            ASSERT_NEAR (renderOscillator<Form::module> (t, mode, root, 0.0f, 2.0f, 22050.0f, 44100.0, sample),
                         data[i], 1.0e-6f)
                << mode << " " << i;
        EXPECT_EQ (renderOscillator<Form::module> (t, mode, root, 0.0f, 2.0f, 22050.0f, 44100.0, sample), 0.0f);
    }

    // No sample, or one at an absurd rate: silence, the position held past
    // the end (and no conversion of a position no int can hold).
    EXPECT_EQ (renderOscillator<Form::voice> (s, 5, 440.0f, 0.0f, 2.0f, 22050.0f, 48000.0, {}), 0.0f);
    const SampleView absurd { data.data(), (int) data.size(), 1.0e12 };
    OscState u;
    EXPECT_EQ (renderOscillator<Form::voice> (u, 3, 8000.0f, 0.0f, 2.0f, 22050.0f, 48000.0, absurd), data[0]);
    EXPECT_GT (u.samplePosition, 4.0e9);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (renderOscillator<Form::voice> (u, 3, 8000.0f, 0.0f, 2.0f, 22050.0f, 48000.0, absurd), 0.0f);

    // The index is the position truncated toward zero: a position a little
    // below 0 (where an FM sweep below 0 Hz leaves it with nothing folded)
    // still reads the first sample and moves on; from -1 down it is silence
    // and stays there.
    for (const double start : { -0.5, -1.0 })
    {
        OscState back;
        back.samplePosition = start;
        const float root = std::nextafter ((float) sampleRootFor (4), 1.0e9f);
        const float out = renderOscillator<Form::voice> (back, 4, root, 0.0f, 2.0f, 22050.0f, 44100.0, sample);
        EXPECT_EQ (out, start > -1.0 ? data[0] : 0.0f) << start;
        EXPECT_NEAR (back.samplePosition, start > -1.0 ? start + 1.0 : start, 1.0e-6) << start;
    }

    // A negative mode is silence in the voice; the module clamps to 0..5.
    OscState v;
    EXPECT_EQ (renderOscillator<Form::voice> (v, -1, 440.0f, 0.0f, 2.0f, 22050.0f, 48000.0, {}), 0.0f);
    OscState w, x;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (renderOscillator<Form::module> (w, 9, 8372.0f, 0.0f, 2.0f, 22050.0f, 44100.0, sample),
                   renderOscillator<Form::module> (x, 5, 8372.0f, 0.0f, 2.0f, 22050.0f, 44100.0, sample));
}
