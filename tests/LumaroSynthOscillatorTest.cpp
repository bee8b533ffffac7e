// Lumaro's wavetable oscillator through its block, voice and frame layers:
// pitch, band limits, unison, distortion modes, table rebuilds under
// sounding notes and the spreading of frame renders.

#include "LumaroOscillatorRig.h"

#include "engine/RealFft.h"
#include "hosted/lumaro/dsp/FrameRender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <set>
#include <thread>

using namespace LumaroTest;

namespace
{
// Magnitude spectrum (Hann window) of the last 2^order samples.
std::vector<double> spectrum (const std::vector<float>& x, int order)
{
    const int n = 1 << order;
    brimvale::RealFft fft (order);
    std::vector<float> in ((size_t) n);
    const size_t start = x.size() - (size_t) n;
    for (int i = 0; i < n; ++i)
        in[(size_t) i] = x[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / n));
    std::vector<std::complex<float>> bins ((size_t) (n / 2 + 1));
    fft.forward (in.data(), bins.data());
    std::vector<double> mags (bins.size());
    for (size_t k = 0; k < bins.size(); ++k)
        mags[k] = std::abs (bins[k]);
    return mags;
}

float peak (const std::vector<float>& x, size_t from = 0)
{
    float p = 0.0f;
    for (size_t i = from; i < x.size(); ++i)
        p = std::max (p, std::abs (x[i]));
    return p;
}
} // namespace

TEST (LumaroSynthOscillator, OneFrameSawAtNote69StaysBelowHalfTheBaseRate)
{
    for (int rate : { 44100, 88200 })
    {
        OscillatorRig rig (tableOf (sawSample), rate);
        const auto x = rig.render (1 << 15);
        EXPECT_EQ (rig.osc->getFadeSamples(), rate == 88200 ? 617 : 308);
        const auto mags = spectrum (x, 15);
        const double hz = (double) rate / (double) (1 << 15);
        size_t top = 1;
        for (size_t k = 1; k < mags.size(); ++k)
            if (mags[k] > mags[top])
                top = k;
        EXPECT_NEAR ((double) top * hz, 440.0, hz) << rate;
        double above = 0.0;
        for (size_t k = (size_t) (22100.0 / hz); k < mags.size(); ++k)
            above = std::max (above, mags[k]);
        EXPECT_LT (above, mags[top] * 1.0e-3) << "nothing above 22.05 kHz at " << rate;
    }
}

TEST (LumaroSynthOscillator, CosineTableWithOneVoiceIsAFullLevelSine)
{
    OscillatorRig rig (tableOf (cosineSample));
    const auto x = rig.render (44100);
    EXPECT_NEAR (peak (x, 2048), 1.0f, 2.0e-3f);
    EXPECT_NEAR (risingFrequency (x, 44100.0), 440.0, 0.01);
    const auto right = rig.render (8192, 1);
    EXPECT_NEAR (peak (right, 2048), 1.0f, 2.0e-3f);
}

TEST (LumaroSynthOscillator, UnisonVoicesSitAtTheDetuneInCents)
{
    struct Case { int voices; float detune; };
    for (const Case c : { Case { 2, 0.2f }, Case { 2, 0.05f } })
    {
        OscillatorRig rig (tableOf (cosineSample));
        rig.set (SynthOscillator::kUnisonVoices, (float) c.voices);
        rig.set (SynthOscillator::kUnisonDetune, c.detune);
        const double cents = 100.0 * c.detune;
        const auto left = rig.render (88200, 0);
        OscillatorRig rig2 (tableOf (cosineSample));
        rig2.set (SynthOscillator::kUnisonVoices, (float) c.voices);
        rig2.set (SynthOscillator::kUnisonDetune, c.detune);
        const auto right = rig2.render (88200, 1);
        EXPECT_NEAR (risingFrequency (left, 44100.0), 440.0 * std::pow (2.0, -cents / 1200.0), 0.02) << cents;
        EXPECT_NEAR (risingFrequency (right, 44100.0), 440.0 * std::pow (2.0, cents / 1200.0), 0.02) << cents;
    }
    // Three voices: -c, 0, +c; the centre pair plays one voice in both lanes.
    OscillatorRig three (tableOf (cosineSample));
    three.set (SynthOscillator::kUnisonVoices, 3.0f);
    three.set (SynthOscillator::kUnisonDetune, 0.3f);
    three.block (64, true);
    EXPECT_FLOAT_EQ (three.osc->getDetuneRatio (0)[0], 1.0f);
    EXPECT_FLOAT_EQ (three.osc->getDetuneRatio (0)[1], 1.0f);
    EXPECT_NEAR (three.osc->getDetuneRatio (1)[0], std::pow (2.0, 30.0 / 1200.0), 1e-5);
    EXPECT_NEAR (three.osc->getDetuneRatio (1)[1], std::pow (2.0, -30.0 / 1200.0), 1e-5);
    // Unison counts are rounded and held to 1..16, NaN plays one voice.
    for (auto [value, expected] : { std::pair { 0.4f, 1 }, { 16.6f, 16 }, { 100.0f, 16 }, { NAN, 1 } })
    {
        three.set (SynthOscillator::kUnisonVoices, value);
        three.block (32);
        EXPECT_EQ (three.osc->getUnisonVoices(), expected) << value;
    }
}

TEST (LumaroSynthOscillator, QuantisedTransposeSnapsToTheAllowedSemitones)
{
    // C major: 1 ties between 0 and 2 and goes down; 3 goes down to 2; 6 to 5.
    const int major = (1 << 0) | (1 << 2) | (1 << 4) | (1 << 5) | (1 << 7) | (1 << 9) | (1 << 11);
    for (auto [transpose, played] : { std::pair { 1.0f, 0.0 }, { 3.0f, 2.0 }, { 6.0f, 5.0 }, { 13.0f, 12.0 }, { -1.0f, -1.0 } })
    {
        OscillatorRig rig (tableOf (cosineSample));
        rig.set (SynthOscillator::kTransposeQuantize, (float) major);
        rig.set (SynthOscillator::kTranspose, transpose);
        const auto x = rig.render (44100);
        EXPECT_NEAR (risingFrequency (x, 44100.0), 440.0 * std::pow (2.0, played / 12.0), 0.05) << transpose;
    }
    // The mask is the input as an integer, whatever its range: -1 has every
    // bit (note and transpose quantised to whole semitones); 0x2001 is bit 0
    // with bit 12 clear, the 13 being no bit of the mask.
    for (auto [mask, played] : { std::pair { -1.0f, 3.0 }, { 8193.0f, 0.0 } })
    {
        OscillatorRig rig (tableOf (cosineSample));
        rig.set (SynthOscillator::kTransposeQuantize, mask);
        rig.set (SynthOscillator::kTranspose, 3.3f);
        const auto x = rig.render (44100);
        EXPECT_NEAR (risingFrequency (x, 44100.0), 440.0 * std::pow (2.0, played / 12.0), 0.05) << "mask " << mask;
    }
}

TEST (LumaroSynthOscillator, ANoteAtOffset37IsSilentBeforeItAndPannedOnOutputOne)
{
    OscillatorRig rig (tableOf (cosineSample));
    rig.block (64);
    const poly_float* out = rig.block (128, true, false, 37);
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ (out[i][0], 0.0f) << i;
    EXPECT_NEAR (out[37][0], 1.0f, 0.01f) << "the phase starts moving at the note";

    rig.set (SynthOscillator::kPan, 1.0f);
    rig.block (128);
    rig.block (128);
    const poly_float* raw = rig.osc->outputBuffer (SynthOscillator::kRaw);
    const poly_float* panned = rig.osc->outputBuffer (SynthOscillator::kLevelled);
    for (int i = 0; i < 128; i += 16)
    {
        EXPECT_NEAR (panned[i][0], 0.0f, 1e-3f);
        EXPECT_NEAR (panned[i][1], raw[i][1] * std::sqrt (2.0f), 2e-3f);
    }
}

TEST (LumaroSynthOscillator, EveryDistortionModeAndMorphRendersFinite)
{
    OscillatorRig source (tableOf (sawSample));
    source.setActive (true, true);
    OscillatorRig rig (tableOf ([] (int n, int f) { return (n < 1024 ? 0.8f : -0.8f) * (1.0f + 0.1f * (float) f); }, 3));
    for (int m = 0; m < 3; ++m)
        rig.osc->setModulatorSource (m, source.osc->output (SynthOscillator::kRaw));
    int renders = 0;
    for (int type = 0; type <= 13; ++type)
        for (float amount : { 0.0f, 0.5f, 1.0f, NAN })
            for (auto [first, second] : { std::pair { true, true }, { true, false }, { false, true } })
            {
                rig.setActive (first, second);
                source.block (128, true, true);
                rig.set (SynthOscillator::kDistortionType, (float) type);
                rig.set (SynthOscillator::kDistortionAmount, amount);
                rig.set (SynthOscillator::kDistortionSpread, 0.3f);
                rig.set (SynthOscillator::kUnisonVoices, (float) (1 + (type * 5) % 16));
                rig.set (SynthOscillator::kSpectralMorphType, (float) (type + 3));
                rig.set (SynthOscillator::kSpectralMorphAmount, amount);
                rig.set (SynthOscillator::kSpectralUnison, 1.0f);
                rig.set (SynthOscillator::kFrameSpread, 2.0f);
                rig.set (SynthOscillator::kWaveFrame, 1.0f);
                for (int b = 0; b < 6; ++b)
                {
                    const poly_float* out = rig.block (128, b == 0 && first, b == 0 && second, 5);
                    for (int i = 0; i < 128; ++i)
                        for (int l = 0; l < 4; ++l)
                            ASSERT_TRUE (std::isfinite (out[i][l]) && std::abs (out[i][l]) < 100.0f)
                                << "type " << type << " amount " << amount << " lane " << l;
                    ++renders;
                }
            }
    EXPECT_GT (rig.osc->getFramesRendered(), 100);
    EXPECT_EQ (renders, 14 * 4 * 3 * 6);

    // Non-finite controls everywhere never index a table.
    for (int input = 0; input < SynthOscillator::kActiveVoices; ++input)
        rig.set (input, NAN);
    rig.setActive (true, true);
    for (int b = 0; b < 8; ++b)
    {
        const poly_float* out = rig.block (128, b == 0, b == 0);
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (std::isfinite (out[i][0]) && std::isfinite (out[i][2]));
    }
}

// Lanes 0 to 3 of `blocks` blocks of 128 samples of output 0.
static std::vector<poly_float> playBlocks (OscillatorRig& rig, int blocks)
{
    std::vector<poly_float> out;
    for (int b = 0; b < blocks; ++b)
    {
        const poly_float* x = rig.block (128);
        out.insert (out.end(), x, x + 128);
    }
    return out;
}

// A rebuild that changes the frame count silences every slot until its
// voice's next regeneration, at most one crossfade later, which fades the new
// table's cycles in: nothing of the old table is heard after it.
TEST (LumaroSynthOscillator, AFrameCountChangeSilencesTheVoicesUntilTheirNextRegeneration)
{
    auto table = tableOf (sawSample);
    OscillatorRig rig (table);
    rig.setActive (true, true);
    rig.set (SynthOscillator::kUnisonVoices, 2.0f);
    rig.set (SynthOscillator::kWaveFrame, 256.0f);
    rig.block (128, true, true);
    playBlocks (rig, 20);
    const int fade = rig.osc->getFadeSamples();

    table->setFrameCount (3);
    for (int f = 0; f < 3; ++f)
    {
        brvl_lumaro::WaveFrame w;
        w.index = f;
        for (int n = 0; n < 2048; ++n)
            w.samples[(size_t) n] = sawSample (n, 0);
        w.toFrequencyDomain();
        table->storeFrame (w);
    }
    table->finishFrames (0.0f);

    const auto out = playBlocks (rig, (3 * fade) / 128 + 2);
    for (int l = 0; l < 4; ++l)
    {
        size_t silent = 0;
        while (silent < out.size() && out[silent][l] == 0.0f)
            ++silent;
        EXPECT_GE (silent, 1u) << "lane " << l << ": the old cycles are not heard again";
        EXPECT_LE (silent, (size_t) fade) << "lane " << l << ": silent only until the next regeneration";
        float loudest = 0.0f;
        for (size_t i = silent; i < std::min (out.size(), silent + 2 * (size_t) fade); ++i)
            loudest = std::max (loudest, std::abs (out[i][l]));
        EXPECT_GT (loudest, 0.3f) << "lane " << l << ": the new table fades in";
    }
}

// Rows that come back into use play silence, fading to it from the cycle
// they last faded from, until their voice's next regeneration.
TEST (LumaroSynthOscillator, RowsComingIntoUseFadeToSilenceUntilTheirNextCycles)
{
    OscillatorRig rig (tableOf (sawSample));
    rig.set (SynthOscillator::kUnisonVoices, 4.0f);
    rig.block (128, true, false);
    playBlocks (rig, 10);
    rig.set (SynthOscillator::kUnisonVoices, 2.0f);
    playBlocks (rig, 10);
    // Step to just after a regeneration, so that none falls in the next sample.
    const int fade = rig.osc->getFadeSamples();
    for (int i = 0; i < 2 * fade && rig.osc->getFadeCounter (0) > 8; ++i)
        rig.block (1);
    ASSERT_LE (rig.osc->getFadeCounter (0), 8);
    rig.set (SynthOscillator::kUnisonVoices, 4.0f);
    rig.block (1);
    const float* silent = FrameRender::silentFrame();
    for (int l = 0; l < 2; ++l)
    {
        EXPECT_EQ (rig.osc->getSlotCycle (4 + l, false), silent) << "row 1 lane " << l << " plays silence";
        EXPECT_NE (rig.osc->getSlotCycle (4 + l, true), silent) << "row 1 lane " << l << " fades from its old cycle";
        EXPECT_NE (rig.osc->getSlotCycle (l, false), silent) << "row 0 lane " << l << " keeps playing";
    }
}

// Frame-count changes on another thread under eight notes keep every value
// finite, and once they stop every voice sounds again within two crossfades.
TEST (LumaroSynthOscillator, TableLengthChangesUnderEightNotesStayFiniteAndSoundAgain)
{
    auto table = tableOf (sawSample);
    OscillatorRig rig (table);
    rig.setActive (true, true);
    rig.set (SynthOscillator::kUnisonVoices, 2.0f);
    rig.set (SynthOscillator::kWaveFrame, 256.0f);
    std::vector<std::unique_ptr<SynthOscillator>> voices;
    for (int i = 0; i < 4; ++i)
        voices.emplace_back (static_cast<SynthOscillator*> (rig.osc->clone()));

    std::atomic<bool> stop { false };
    std::atomic<int> rebuilds { 0 };
    std::thread builder ([&] {
        int round = 0;
        while (! stop.load())
        {
            const int count = 1 + (round++ * 53) % 257;
            table->setFrameCount (count);
            for (int f = 0; f < count; f += 17)
            {
                brvl_lumaro::WaveFrame w;
                w.index = f;
                for (int n = 0; n < 2048; ++n)
                    w.samples[(size_t) n] = sawSample (n, 0) * (0.5f + 0.5f * (float) (f % 2));
                w.toFrequencyDomain();
                table->storeFrame (w);
            }
            table->finishFrames (0.0f);
            ++rebuilds;
        }
    });

    // 8 notes (4 copies, two voices each).
    for (int b = 0; b < 400 || rebuilds.load() < 20; ++b)
    {
        for (int v = 0; v < 4; ++v)
        {
            rig.osc.swap (voices[(size_t) v]);
            const poly_float* out = rig.block (128, b == 0, b == 0);
            for (int i = 0; i < 128; ++i)
                for (int l = 0; l < 4; ++l)
                    ASSERT_TRUE (std::isfinite (out[i][l]));
            rig.osc.swap (voices[(size_t) v]);
        }
        if (b > 20000)
            break;
    }
    stop = true;
    builder.join();
    EXPECT_GE (rebuilds.load(), 20);

    const int fade = rig.osc->getFadeSamples();
    const int blocks = (3 * fade) / 128 + 2;
    for (int v = 0; v < 4; ++v)
    {
        rig.osc.swap (voices[(size_t) v]);
        const auto out = playBlocks (rig, blocks);
        rig.osc.swap (voices[(size_t) v]);
        for (int l = 0; l < 4; ++l)
        {
            float loudest = 0.0f;
            for (size_t i = 2 * (size_t) fade; i < out.size(); ++i)
                loudest = std::max (loudest, std::abs (out[i][l]));
            EXPECT_GT (loudest, 0.2f) << "note " << v << " lane " << l;
        }
    }
}

// Start phases come from each oscillator's own generator: two oscillators
// set alike that start the same note sound alike only with the random
// phase at 0.
TEST (LumaroSynthOscillator, EachOscillatorDrawsItsOwnStartPhases)
{
    for (float randomPhase : { 0.0f, 1.0f })
    {
        OscillatorRig a (tableOf (sawSample)), b (tableOf (sawSample));
        a.set (SynthOscillator::kRandomPhase, randomPhase);
        b.set (SynthOscillator::kRandomPhase, randomPhase);
        const auto x = a.render (1024), y = b.render (1024);
        if (randomPhase == 0.0f)
            EXPECT_EQ (x, y);
        else
            EXPECT_NE (x, y) << "independent start phases";
    }
}

// A started voice's first crossfade counts from minus its trigger offset:
// voices started together, in any copy, stand at the same point of their
// crossfades, the offset later than the block's start.
TEST (LumaroSynthOscillator, AStartedVoicesCrossfadeCountsFromMinusItsOffset)
{
    for (int offset : { 0, 10, 40 })
    {
        SCOPED_TRACE (offset);
        OscillatorRig rig (tableOf (sawSample));
        rig.setActive (true, true);
        std::vector<std::unique_ptr<SynthOscillator>> copies;
        for (int i = 0; i < 4; ++i)
            copies.emplace_back (static_cast<SynthOscillator*> (rig.osc->clone()));
        for (auto& copy : copies)
        {
            rig.osc.swap (copy);
            rig.block (64, true, true, offset);
            EXPECT_EQ (rig.osc->getFadeCounter (0), 64 - offset);
            EXPECT_EQ (rig.osc->getFadeCounter (2), 64 - offset);
            rig.osc.swap (copy);
        }
    }
}

TEST (LumaroSynthOscillator, ShepardToneClimbsThroughItsOctaveWrapsWithoutJumps)
{
    OscillatorRig rig (tableOf (cosineSample));
    rig.set (SynthOscillator::kSpectralMorphType, 10.0f);
    float amount = 0.0f, previous = 0.0f, worst = 0.0f;
    int wraps = 0;
    for (int b = 0; b < 1500; ++b)
    {
        // Up by a little each block: the amount wraps every ~340 blocks.
        amount += 0.003f;
        rig.set (SynthOscillator::kSpectralMorphAmount, amount);
        const poly_float* out = rig.block (128, b == 0);
        for (int i = 0; i < 128; ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i][0]));
            if (b > 0 || i > 0)
                worst = std::max (worst, std::abs (out[i][0] - previous));
            previous = out[i][0];
        }
        if (std::floor (0.99f * amount) != std::floor (0.99f * (amount - 0.003f)))
            ++wraps;
    }
    EXPECT_GE (wraps, 3);
    // A 440 Hz to 880 Hz cosine moves at most about 0.13 per sample.
    EXPECT_LT (worst, 0.3f);
}

TEST (LumaroSynthOscillator, FramePositionsClampAndSpreadNeedsSpectralUnison)
{
    // Frame f is a cosine of level (f + 1) / 4.
    auto levels = [] (int n, int f) { return cosineSample (n, f) * (float) (f + 1) * 0.25f; };
    for (auto [position, level] : { std::pair { 300.0f, 0.75f }, { -5.0f, 0.25f }, { 1.4f, 0.5f }, { NAN, 0.25f } })
    {
        OscillatorRig rig (tableOf (levels, 3));
        rig.set (SynthOscillator::kWaveFrame, position);
        EXPECT_NEAR (peak (rig.render (8192), 2048), level, 2e-3f) << position;
    }

    // With spectral unison off every pair plays pair 0's cycle.
    auto play = [&] (float spread, float spectralUnison) {
        OscillatorRig rig (tableOf (levels, 3));
        rig.set (SynthOscillator::kUnisonVoices, 4.0f);
        rig.set (SynthOscillator::kUnisonBlend, 0.5f);
        rig.set (SynthOscillator::kFrameSpread, spread);
        rig.set (SynthOscillator::kSpectralUnison, spectralUnison);
        return rig.render (4096);
    };
    EXPECT_EQ (play (0.0f, 0.0f), play (2.0f, 0.0f));
    EXPECT_NE (play (0.0f, 1.0f), play (2.0f, 1.0f));

    // The two lanes of a voice share one render when they read one frame of
    // the table, however they ask for it.
    const struct
    {
        int frames;
        float left, right;
        long renders;
    } lanes[] = { { 1, 10.0f, 20.0f, 1 }, { 3, 300.0f, 280.0f, 1 }, { 3, 0.0f, 1.0f, 2 } };
    for (const auto& c : lanes)
    {
        OscillatorRig rig (tableOf (levels, c.frames));
        rig.set (SynthOscillator::kWaveFrame, poly_float (c.left, c.right, c.left, c.right));
        rig.block (128, true);
        EXPECT_EQ (rig.osc->getFramesRendered(), c.renders) << c.frames << " frames, " << c.left << " and " << c.right;
    }

    // Stereo spread 0 folds each voice to (L + R) x 0.7071 in both lanes.
    OscillatorRig rig (tableOf (cosineSample));
    rig.set (SynthOscillator::kUnisonVoices, 2.0f);
    rig.set (SynthOscillator::kUnisonDetune, 0.3f);
    rig.set (SynthOscillator::kStereoSpread, 0.0f);
    rig.block (128, true);
    rig.block (128);
    OscillatorRig wide (tableOf (cosineSample));
    wide.set (SynthOscillator::kUnisonVoices, 2.0f);
    wide.set (SynthOscillator::kUnisonDetune, 0.3f);
    wide.block (128, true);
    wide.block (128);
    const poly_float* folded = rig.osc->outputBuffer (SynthOscillator::kRaw);
    const poly_float* apart = wide.osc->outputBuffer (SynthOscillator::kRaw);
    for (int i = 0; i < 128; i += 9)
    {
        EXPECT_FLOAT_EQ (folded[i][0], folded[i][1]);
        EXPECT_NEAR (folded[i][0], (apart[i][0] + apart[i][1]) * 0.7071f, 3e-3f);
    }
}

// A morph type past the last one plays no morph at all, like type 0, rather
// than the last type's.
TEST (LumaroSynthOscillator, MorphTypesPastTheLastPlayTheUnmorphedCycle)
{
    auto renderWith = [] (float type) {
        OscillatorRig rig (tableOf (sawSample));
        rig.set (SynthOscillator::kSpectralMorphType, type);
        rig.set (SynthOscillator::kSpectralMorphAmount, 0.8f);
        return rig.render (4096);
    };
    const auto none = renderWith (0.0f);
    ASSERT_GT (peak (none), 0.5f);
    for (float type : { 17.0f, 20.0f, 1000.0f, -3.0f })
        EXPECT_EQ (renderWith (type), none) << "type " << type;
    EXPECT_NE (renderWith (16.0f), none);
}

TEST (LumaroSynthOscillator, DistortionModesAtTheirNeutralAmountsPlayTheUndistortedCycle)
{
    auto renderWith = [] (int type, float amount, const Output* modulator) {
        OscillatorRig rig (tableOf (sawSample));
        rig.set (SynthOscillator::kDistortionType, (float) type);
        rig.set (SynthOscillator::kDistortionAmount, amount);
        for (int m = 0; m < 3; ++m)
            rig.osc->setModulatorSource (m, modulator);
        return rig.render (4096);
    };
    Output ones (128), zeros (128);
    for (int i = 0; i < 128; ++i)
        ones.buffer[i] = 1.0f;
    const auto plain = renderWith (0, 0.0f, nullptr);
    struct Case { int type; float amount; const Output* modulator; float tolerance; };
    for (const Case c : { Case { 1, 0.5f, nullptr, 2e-3f }, { 4, 0.5f, nullptr, 2e-3f }, { 5, 0.5f, nullptr, 2e-3f },
                          { 3, 0.0f, nullptr, 2e-3f }, { 7, 0.8f, &zeros, 0.0f }, { 10, 1.0f, &ones, 0.0f },
                          { 12, 0.4f, &ones, 0.0f }, { 13, 1.0f, nullptr, 0.0f }, { 40, 1.0f, nullptr, 0.0f } })
    {
        const auto x = renderWith (c.type, c.amount, c.modulator);
        float worst = 0.0f;
        for (size_t i = 0; i < x.size(); ++i)
            worst = std::max (worst, std::abs (x[i] - plain[i]));
        EXPECT_LE (worst, c.tolerance) << "type " << c.type;
    }

    // Pulse at twice the rate reads the whole cycle in half of it and is
    // silent for the other half.
    const auto pulse = renderWith (6, 0.5f, nullptr);
    int silent = 0;
    for (size_t i = 2048; i < pulse.size(); ++i)
        silent += pulse[i] == 0.0f ? 1 : 0;
    EXPECT_NEAR ((double) silent / (double) (pulse.size() - 2048), 0.5, 0.03);
}

// Unison blend shares the level between the centre pair and the other pairs
// at equal power: centre 1 - 0.6 b and each other pair 0.6 - 0.6 (1 - b)^2,
// normalised over the pairs in use; one or two voices play at 1 whatever the
// blend. With 100 cents of detune the voices of lane 0 sit apart (centre at
// 440 Hz, three voices: the other at +100 ct; five: at +50 and -100 ct;
// two: the one voice at -100 ct), so each one's level is read at its own
// frequency.
TEST (LumaroSynthOscillator, UnisonBlendSharesTheLevelAtEqualPower)
{
    struct Case
    {
        int voices;
        float blend;
        std::vector<std::pair<double, double>> levels; // cents from 440 Hz, amplitude
    };
    const Case cases[] = {
        { 3, 0.0f, { { 0.0, 1.0 }, { 100.0, 0.0 } } },
        { 3, 0.5f, { { 0.0, 0.7 / std::sqrt (0.49 + 0.45 * 0.45) }, { 100.0, 0.45 / std::sqrt (0.49 + 0.45 * 0.45) } } },
        { 3, 1.0f, { { 0.0, 0.4 / std::sqrt (0.52) }, { 100.0, 0.6 / std::sqrt (0.52) } } },
        { 5, 1.0f, { { 0.0, 0.4 / std::sqrt (0.88) }, { 50.0, 0.6 / std::sqrt (0.88) }, { -100.0, 0.6 / std::sqrt (0.88) } } },
        { 2, 1.0f, { { -100.0, 1.0 } } },
        // A blend modulated past 1 keeps the formula: c = 0.1, o = 0.45.
        { 3, 1.5f, { { 0.0, 0.1 / std::sqrt (0.2125) }, { 100.0, 0.45 / std::sqrt (0.2125) } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.voices << " voices, blend " << c.blend);
        OscillatorRig rig (tableOf (cosineSample));
        rig.set (SynthOscillator::kUnisonVoices, (float) c.voices);
        rig.set (SynthOscillator::kUnisonDetune, 1.0f);
        rig.set (SynthOscillator::kUnisonBlend, c.blend);
        const auto x = rig.render (4096 + 65536);
        for (auto [cents, amplitude] : c.levels)
        {
            const double w = 2.0 * M_PI * 440.0 * std::pow (2.0, cents / 1200.0) / 44100.0;
            std::complex<double> sum;
            double weights = 0.0;
            for (int i = 0; i < 65536; ++i)
            {
                const double hann = 0.5 - 0.5 * std::cos (2.0 * M_PI * i / 65536.0);
                sum += hann * (double) x[(size_t) (4096 + i)] * std::polar (1.0, -w * i);
                weights += hann;
            }
            EXPECT_NEAR (2.0 * std::abs (sum) / weights, amplitude, 0.01) << cents << " ct";
        }
    }
}
