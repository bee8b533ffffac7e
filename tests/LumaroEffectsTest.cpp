// Lumaro's effects on test signals: reverb decay, compressor timing,
// distortion shapes, the delay-line effects' timing and the equalizer's
// spectrum memory.

#include "LumaroEffectRig.h"

#include "hosted/lumaro/engine/Compressor.h"
#include "hosted/lumaro/engine/DelayEffects.h"
#include "hosted/lumaro/engine/Distortion.h"
#include "hosted/lumaro/engine/EffectChain.h"
#include "hosted/lumaro/engine/Phaser.h"
#include "hosted/lumaro/engine/Reverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using namespace LumaroTest;

namespace
{
std::vector<float> impulse (int length, int at = 0)
{
    std::vector<float> x ((size_t) length, 0.0f);
    x[(size_t) at] = 1.0f;
    return x;
}

double dbBetween (double a, double b) { return 10.0 * std::log10 (b / a); }
} // namespace

TEST (LumaroReverb, BufferScaleFollowsTheRate)
{
    const struct
    {
        int rate, scale;
    } cases[] = { { 44100, 1 }, { 48000, 2 }, { 88200, 2 }, { 96000, 4 }, { 176400, 4 }, { 192000, 8 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (Reverb::scaleForRate (c.rate), c.scale) << c.rate;
        Reverb reverb;
        reverb.setSampleRate (c.rate);
        EXPECT_EQ (reverb.getBufferScale(), c.scale) << c.rate;
        EXPECT_EQ (reverb.getLineSize(), 32768 * c.scale) << c.rate;
    }
}

TEST (LumaroReverb, LineGainsLoseSixtyDecibelsPerDecayTimeAndTheTailFalls)
{
    // Each line's gain is 0.001^(L · size factor / (44100 · T)), whatever the
    // rate: the size factor is 2^(4·size − 3), T = 2^control seconds.
    static const float lengths[16] = { 6753.2f, 9278.4f, 7704.5f, 11328.5f, 9701.12f, 5512.5f, 8480.45f, 5638.65f,
                                       3120.73f, 3429.5f, 3626.37f, 7713.52f, 4521.54f, 6518.97f, 5265.56f, 5630.25f };
    const struct
    {
        int rate;
        float size, sizeFactor, decayControl, seconds;
    } cases[] = { { 44100, 0.75f, 1.0f, 0.0f, 1.0f },  { 48000, 0.75f, 1.0f, 0.0f, 1.0f }, { 44100, 0.0f, 0.125f, 1.0f, 2.0f },
                  { 96000, 1.0f, 2.0f, -1.0f, 0.5f }, { 88200, 0.5f, 0.5f, 2.0f, 4.0f } };
    for (const auto& c : cases)
    {
        EffectRig<ReverbModule> rig (c.rate);
        rig.set ("reverb_size", c.size);
        rig.set ("reverb_decay_time", c.decayControl);
        rig.silence (256);
        for (int line = 0; line < 16; ++line)
            EXPECT_NEAR (rig.module.getReverb()->getFeedbackGain (line / 4)[line % 4],
                         std::pow (0.001, lengths[line] * c.sizeFactor / (44100.0 * c.seconds)), 2e-4)
                << c.rate << " size " << c.size << " line " << line;
    }
    // Size 0.75 and 1 s: line 0 keeps about 0.347 of its sample on each pass.
    EffectRig<ReverbModule> rig (44100);
    rig.set ("reverb_size", 0.75f);
    rig.set ("reverb_decay_time", 0.0f);
    rig.silence (256);
    EXPECT_NEAR (rig.module.getReverb()->getFeedbackGain (0)[0], 0.347f, 5e-4f);

    for (int rate : { 44100, 48000 })
    {
        EffectRig<ReverbModule> tail (rate);
        tail.set ("reverb_dry_wet", 1.0f);
        tail.set ("reverb_size", 0.75f);
        tail.set ("reverb_decay_time", 0.0f); // 2^0 = 1 s
        tail.set ("reverb_high_shelf_gain", 0.0f);
        tail.set ("reverb_chorus_amount", 0.0f);
        tail.silence (256);
        tail.run (impulse (rate * 2));
        // Windows 1 s apart, well inside the diffuse tail: the lines lose 60 dB
        // in that second, and the time the sound spends in the diffusers only
        // stretches the tail, so it falls by no more than that.
        const size_t w = (size_t) rate / 10, a = (size_t) rate * 3 / 10, b = a + (size_t) rate;
        const double drop = dbBetween (energy (tail.outLeft, a, a + w) + energy (tail.outRight, a, a + w),
                                       energy (tail.outLeft, b, b + w) + energy (tail.outRight, b, b + w));
        EXPECT_GT (drop, -62.0) << rate;
        EXPECT_LT (drop, -40.0) << rate;
        for (float v : tail.outLeft)
            ASSERT_TRUE (std::isfinite (v));
    }
}

TEST (LumaroReverb, DryOnlyPassesTheInputAndLanesTwoAndThreeAreIgnored)
{
    EffectRig<ReverbModule> rig (44100);
    rig.set ("reverb_dry_wet", 0.0f);
    rig.silence (128);
    std::vector<float> x ((size_t) 512);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin (0.05f * (float) i);
    rig.run (x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (rig.outLeft[i], x[i], 1e-5f) << i;

    // Whatever lanes 2 and 3 of the input hold, all four output lanes are
    // the same: the reverb reads the pair (left, right, left, right).
    auto lanes = [] (float dryWet, bool otherInUpperLanes) {
        ReverbModule reverb;
        reverb.init();
        reverb.setSampleRate (44100);
        reverb.getControls().at ("reverb_dry_wet")->set (dryWet);
        std::vector<poly_float> in (128), all;
        for (int block = 0; block < 40; ++block)
        {
            for (int i = 0; i < 128; ++i)
            {
                const float t = (float) (block * 128 + i);
                const float other = otherInUpperLanes ? 0.7f * std::sin (0.31f * t) : 0.0f;
                in[(size_t) i] = poly_float (std::sin (0.05f * t), 0.5f * std::sin (0.07f * t), other, -other);
            }
            reverb.processInput (in.data(), 128);
            all.insert (all.end(), reverb.outputBuffer(), reverb.outputBuffer() + 128);
        }
        return all;
    };
    for (float dryWet : { 0.0f, 0.5f })
    {
        SCOPED_TRACE (dryWet);
        const auto plain = lanes (dryWet, false), other = lanes (dryWet, true);
        for (size_t i = 0; i < plain.size(); ++i)
            for (int k = 0; k < 4; ++k)
                ASSERT_EQ (other[i][k], plain[i][k]) << "sample " << i << " lane " << k;
        if (dryWet == 0.0f)
            for (size_t i = 128; i < plain.size(); ++i)
            {
                ASSERT_NEAR (plain[i][2], plain[i][0], 1e-6f) << i;
                ASSERT_NEAR (plain[i][3], plain[i][1], 1e-6f) << i;
            }
    }
}

TEST (LumaroCompressor, AttackAndReleaseTimesPerBand)
{
    // At attack and release 0.5 each band's envelope follows with its base time.
    const struct
    {
        float attackA, releaseA, attackB, releaseB;
    } compressors[] = { { 2.8f, 40.0f, 1.4f, 28.0f }, { 1.4f, 28.0f, 0.7f, 15.0f } };
    for (int rate : { 44100, 96000 })
        for (const auto& c : compressors)
        {
            Compressor compressor (c.attackA, c.releaseA, c.attackB, c.releaseB);
            compressor.setSampleRate (rate);
            cr::Value half (0.5f), threshold (-100.0f), zero (0.0f), one (1.0f);
            compressor.plug (half.output(), Compressor::kAttack);
            compressor.plug (half.output(), Compressor::kRelease);
            compressor.plug (threshold.output(), Compressor::kUpperThreshold);
            compressor.plug (threshold.output(), Compressor::kLowerThreshold);
            compressor.plug (one.output(), Compressor::kMix);

            // Samples until the envelope passes 1 − 1/e, rising then falling.
            std::vector<poly_float> block (1, poly_float (1.0f));
            int rising[4] = { -1, -1, -1, -1 };
            for (int i = 0; i < rate / 10; ++i)
            {
                compressor.processInput (block.data(), 1);
                for (int k = 0; k < 4; ++k)
                    if (rising[k] < 0 && compressor.getUpperEnvelope()[k] >= 1.0f - std::exp (-1.0f))
                        rising[k] = i + 1;
            }
            block[0] = 0.0f;
            int falling[4] = { -1, -1, -1, -1 };
            for (int i = 0; i < rate; ++i)
            {
                compressor.processInput (block.data(), 1);
                for (int k = 0; k < 4; ++k)
                    if (falling[k] < 0 && compressor.getUpperEnvelope()[k] <= std::exp (-1.0f))
                        falling[k] = i + 1;
            }
            const float attack[4] = { c.attackA, c.attackA, c.attackB, c.attackB };
            const float release[4] = { c.releaseA, c.releaseA, c.releaseB, c.releaseB };
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_NEAR (rising[k], attack[k] * (float) rate / 1000.0f, 0.03f * attack[k] * (float) rate / 1000.0f + 1.0f) << k;
                EXPECT_NEAR (falling[k], release[k] * (float) rate / 1000.0f, 0.03f * release[k] * (float) rate / 1000.0f + 1.0f) << k;
            }
        }
}

TEST (LumaroCompressor, SilenceStaysSilentAndNeutralRatiosOnlyApplyTheGain)
{
    EffectRig<CompressorModule> rig (44100);
    for (const char* name : { "compressor_low_upper_ratio", "compressor_band_upper_ratio", "compressor_high_upper_ratio",
                              "compressor_low_lower_ratio", "compressor_band_lower_ratio", "compressor_high_lower_ratio" })
        rig.set (name, 0.0f);
    for (const char* name : { "compressor_low_gain", "compressor_band_gain", "compressor_high_gain" })
        rig.set (name, 0.0f);
    rig.silence (1024);
    for (float v : rig.outLeft)
        ASSERT_EQ (v, 0.0f);

    // With every ratio 0 the three bands sum back to an all-pass of the input.
    std::vector<float> tone ((size_t) 8192);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * std::sin (2.0f * 3.14159265f * 1000.0f * (float) i / 44100.0f);
    rig.run (tone);
    float peak = 0.0f;
    for (size_t i = 4096; i < tone.size(); ++i)
        peak = std::max (peak, std::abs (rig.outLeft[i]));
    EXPECT_NEAR (peak, 0.5f, 0.01f);
    EXPECT_GT (rig.module.output (MultibandCompressor::kBandInputLevel)->buffer[0][0], 0.0f);
}

TEST (LumaroDistortion, ShapesAtTheirLimits)
{
    // Hard clip at 0 dB holds ±1; soft clip is close to tanh.
    for (float x : { -3.0f, -1.5f, -0.5f, 0.25f, 0.9f, 1.2f, 4.0f })
    {
        EXPECT_FLOAT_EQ (Distortion::shapeValue (Distortion::kHardClip, x, Distortion::driveParameter (Distortion::kHardClip, 0.0f))[0],
                         std::clamp (x, -1.0f, 1.0f));
        EXPECT_NEAR (Distortion::shapeValue (Distortion::kSoftClip, x, 1.0f)[0], std::tanh (x), 0.01f);
    }
    EXPECT_FLOAT_EQ (Distortion::driveParameter (Distortion::kBitCrush, -30.0f)[0], std::ldexp (1.0f, -26));
    EXPECT_FLOAT_EQ (Distortion::driveParameter (Distortion::kBitCrush, 30.0f)[0], 1.0f);
    for (float x : { -1.4f, -0.6f, 0.4f, 1.4f })
        EXPECT_FLOAT_EQ (Distortion::shapeValue (Distortion::kBitCrush, x, 1.0f)[0], std::floor (x + 0.5f));
}

// Every shape through the module at +6 dB of drive, against its formula; and
// a change of type that starts the down-sampler's hold afresh.
TEST (LumaroDistortion, EachShapeAtAWorkingDriveFollowsItsFormula)
{
    const double d = 6.0, g = std::pow (10.0, d / 20.0);
    auto tanhApprox = [] (double u) {
        const double a = std::abs (u), u2 = u * u;
        return u * (2.4555075 + 2.4555075 * a + u2 * (0.89322984 + 0.82122666 * a))
               / (2.4450665 + (2.4450665 + u2) * std::abs (u + 0.8146427 * u * a));
    };
    auto sine = [] (double q) {
        const double b = q * (8.0 - 16.0 * std::abs (q));
        return b * (0.776 + 0.224 * std::abs (b));
    };
    const double step = std::pow ((d + 30.0) / 60.0, 2.0);
    const struct
    {
        int type;
        std::function<double (double)> shape;
    } cases[] = {
        { Distortion::kSoftClip, [&] (double x) { return tanhApprox (g * x); } },
        { Distortion::kHardClip, [&] (double x) { return std::clamp (g * x, -1.0, 1.0); } },
        { Distortion::kLinearFold,
          [&] (double x) {
              const double a = 0.75 + 0.25 * g * x;
              return std::abs (2.0 - 4.0 * (a - std::floor (a))) - 1.0;
          } },
        { Distortion::kSineFold,
          [&] (double x) {
              const double a = 0.5 - 0.25 * g * x;
              return sine (0.5 - (a - std::floor (a)));
          } },
        { Distortion::kBitCrush, [&] (double x) { return step * std::floor (x / step + 0.5); } },
    };
    std::vector<float> x ((size_t) 512);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = -1.5f + 3.0f * (float) i / 511.0f;
    for (const auto& c : cases)
    {
        EffectRig<DistortionModule> rig (44100);
        rig.set ("distortion_type", (float) c.type);
        rig.set ("distortion_drive", (float) d);
        rig.silence (44100); // the drive control glides
        rig.run (x);
        for (size_t i = 0; i < x.size(); ++i)
        {
            // Bit crush rounds at its steps' edges; keep off them.
            const double r = (double) x[i] / step + 0.5;
            if (c.type == Distortion::kBitCrush && std::abs (r - std::round (r)) < 1e-3)
                continue;
            ASSERT_NEAR (rig.outLeft[i], c.shape (x[i]), 2e-4) << "type " << c.type << " at " << x[i];
        }
    }

    // At −30 dB the down-sampler follows the input; at +30 dB it holds for
    // ever. A round trip through another type starts the hold from silence.
    EffectRig<DistortionModule> rig (44100);
    rig.set ("distortion_type", (float) Distortion::kDownSample);
    rig.set ("distortion_drive", -30.0f);
    rig.silence (44100);
    rig.run (std::vector<float> (256, 0.5f));
    EXPECT_EQ (rig.outLeft.back(), 0.5f);
    rig.set ("distortion_type", (float) Distortion::kHardClip);
    rig.set ("distortion_drive", 30.0f);
    rig.silence (44100);
    rig.set ("distortion_type", (float) Distortion::kDownSample);
    rig.run (std::vector<float> (256, 0.5f));
    for (float v : rig.outLeft)
        ASSERT_EQ (v, 0.0f) << "the hold starts again from zero";
}

TEST (LumaroDistortion, HardClipModuleClipsAtOneWithOddBlocks)
{
    EffectRig<DistortionModule> rig (44100);
    rig.set ("distortion_type", (float) Distortion::kHardClip);
    rig.silence (256);
    std::vector<float> x ((size_t) 999);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 3.0f * std::sin (0.01f * (float) i);
    rig.run (x, nullptr, 37);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (rig.outLeft[i], std::clamp (x[i], -1.0f, 1.0f), 1e-6f) << i;
    EXPECT_EQ (*std::max_element (rig.outRight.begin(), rig.outRight.end()), 1.0f);
}

// The filter's place: none (the shaper alone), before the shaper or after
// it, told apart by a 200 Hz tone hard-clipped at +30 dB and a low pass at
// note 80 (831 Hz): clipped after the filter the tone keeps the 15th
// harmonic of its clipped shape, filtered after the clip it loses it. And
// the dry/wet mix.
TEST (LumaroDistortion, TheFilterSitsWhereItsOrderSaysAndTheMixBlendsTheDry)
{
    const int rate = 44100;
    const float drive = 30.0f, gain = std::pow (10.0f, drive / 20.0f);
    std::vector<float> tone ((size_t) rate / 2), clipped (tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
    {
        tone[i] = 0.5f * std::sin (2.0f * 3.14159265f * 200.0f * (float) i / (float) rate);
        clipped[i] = std::clamp (gain * tone[i], -1.0f, 1.0f);
    }
    auto play = [&] (float order, float mix) {
        EffectRig<DistortionModule> rig (rate);
        rig.set ("distortion_type", (float) Distortion::kHardClip);
        rig.set ("distortion_drive", drive);
        rig.set ("distortion_filter_order", order);
        rig.set ("distortion_filter_cutoff", 80.0f);
        rig.set ("distortion_filter_blend", 0.0f);
        rig.set ("distortion_mix", mix);
        rig.silence (rate / 4); // the drive and cutoff controls glide
        rig.run (tone);
        return rig.outLeft;
    };
    // Amplitude of one harmonic over the second half.
    auto amplitude = [&] (const std::vector<float>& y, double hz) {
        double re = 0.0, im = 0.0;
        const size_t from = y.size() / 2;
        for (size_t i = from; i < y.size(); ++i)
        {
            const double w = 2.0 * M_PI * hz * (double) i / rate;
            re += y[i] * std::cos (w);
            im += y[i] * std::sin (w);
        }
        return 2.0 * std::sqrt (re * re + im * im) / (double) (y.size() - from);
    };
    const double expected = amplitude (clipped, 3000.0);
    ASSERT_GT (expected, 0.05);
    const auto none = play (0.0f, 1.0f), pre = play (1.0f, 1.0f), post = play (2.0f, 1.0f);
    EXPECT_NEAR (amplitude (none, 3000.0), expected, 0.02 * expected) << "no filter: the clipped tone";
    EXPECT_NEAR (amplitude (pre, 3000.0), expected, 0.2 * expected) << "filtered, then clipped";
    EXPECT_LT (amplitude (post, 3000.0), 0.2 * expected) << "clipped, then filtered";

    // Mix 0 is the dry input; mix 0.5 lies halfway between dry and shaped.
    const auto dry = play (0.0f, 0.0f), half = play (0.0f, 0.5f);
    for (size_t i = 0; i < tone.size(); ++i)
    {
        ASSERT_EQ (dry[i], tone[i]) << i;
        ASSERT_NEAR (half[i], 0.5f * (tone[i] + none[i]), 1.0e-5f) << i;
    }
}

TEST (LumaroDistortion, DownSampleAtLowestDriveHoldsEachPairsFirstSample)
{
    EffectRig<DistortionModule> rig (88200);
    rig.set ("distortion_type", (float) Distortion::kDownSample);
    rig.set ("distortion_drive", -30.0f);
    rig.silence (88200); // the drive control glides
    std::vector<float> x ((size_t) 512);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) i / 512.0f;
    rig.run (x);
    for (size_t i = 2; i + 1 < x.size(); i += 2)
    {
        ASSERT_FLOAT_EQ (rig.outLeft[i], x[i]) << i;
        ASSERT_FLOAT_EQ (rig.outLeft[i + 1], x[i]) << i;
    }
}

TEST (LumaroDelayEffect, FrequencyTwoEchoesAtFourHertz)
{
    for (int rate : { 44100, 48000 })
    {
        EffectRig<DelayModule> rig (rate, (const Output*) &Processor::nullOutput());
        ASSERT_NE (rig.module.getDelay(), nullptr);
        rig.set ("delay_sync", 0.0f);
        rig.set ("delay_frequency", 2.0f);
        rig.set ("delay_dry_wet", 1.0f);
        rig.set ("delay_feedback", 0.0f);
        rig.silence (128);
        EXPECT_FLOAT_EQ (rig.module.getDelay()->inputValue (delay_input::kFrequency)[0], 4.0f);
        EXPECT_EQ (rig.module.getDelay()->getSampleRate(), rate);
        rig.run (impulse (rate / 2));
        size_t loudest = 0;
        for (size_t i = 0; i < rig.outLeft.size(); ++i)
            if (std::abs (rig.outLeft[i]) > std::abs (rig.outLeft[loudest]))
                loudest = i;
        EXPECT_NEAR ((double) loudest, rate / 4.0, 2.0) << rate;
    }
}

// At the default mix of 0.3334 the dry weight is about cos 30 degrees and the
// wet one about sin 30 degrees (equal power); switching the effect off and on
// or changing the oversampling drops the echoes that were still to come.
TEST (LumaroDelayEffect, DefaultMixIsEqualPowerAndOffOrResamplingDropsPendingEchoes)
{
    const int rate = 44100;
    auto make = [] (EffectRig<DelayModule>& rig) {
        rig.set ("delay_sync", 0.0f);
        rig.set ("delay_frequency", 2.0f); // 4 Hz: an echo 11025 samples on
        rig.set ("delay_feedback", 0.0f);
        rig.silence (8192);                // the period settles on its target
    };
    {
        EffectRig<DelayModule> rig (rate, (const Output*) &Processor::nullOutput());
        make (rig);
        // 100 Hz repeats every 441 samples, so the echo lands in phase.
        std::vector<float> tone ((size_t) rate / 2);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * std::sin (2.0f * 3.14159265f * 100.0f * (float) i / (float) rate);
        rig.run (tone);
        auto peak = [&rig] (size_t from, size_t to) {
            float p = 0.0f;
            for (size_t i = from; i < to; ++i)
                p = std::max (p, std::abs (rig.outLeft[i]));
            return p;
        };
        const float dry = peak (2000, 11000) / 0.25f;
        const float dryAndWet = peak (12000, 22000) / 0.25f;
        EXPECT_NEAR (dry, 0.8660f, 0.003f) << "cos 30 degrees";
        // The feedback band's 1 Hz high pass still settles on the tone's start.
        EXPECT_NEAR (dryAndWet - dry, 0.5f, 0.01f) << "sin 30 degrees";
    }

    struct Case
    {
        const char* what;
        bool switchOffAndOn, resample;
        bool echoes;
    };
    const Case cases[] = {
        { "left running", false, false, true },
        { "switched off and on", true, false, false },
        { "oversampling changed", false, true, false },
    };
    for (const auto& c : cases)
    {
        EffectRig<DelayModule> rig (rate, (const Output*) &Processor::nullOutput());
        make (rig);
        rig.set ("delay_dry_wet", 1.0f);
        rig.run (impulse (2048));
        if (c.switchOffAndOn)
        {
            rig.module.setEnabled (false);
            rig.module.setEnabled (true);
        }
        if (c.resample)
            rig.module.setOversampleAmount (2);
        rig.silence (rate); // the echo was due 11025 samples after the impulse
        const double echo = energy (rig.outLeft, 0, rig.outLeft.size());
        if (c.echoes)
            EXPECT_GT (echo, 0.1) << c.what;
        else
            EXPECT_LT (echo, 1.0e-3) << c.what;
    }
}

// A copy of the delay module is a second module on the very same delay
// line: an echo the original took plays out through the copy.
TEST (LumaroDelayEffect, ACopyPlaysOnTheSameDelayLine)
{
    const int rate = 44100;
    EffectRig<DelayModule> rig (rate, (const Output*) &Processor::nullOutput());
    rig.set ("delay_sync", 0.0f);
    rig.set ("delay_frequency", 2.0f); // an echo 11025 samples on
    rig.set ("delay_dry_wet", 1.0f);
    rig.set ("delay_feedback", 0.0f);
    rig.silence (8192);
    rig.run (impulse (2048));

    std::unique_ptr<Processor> copy (rig.module.clone());
    ASSERT_NE (copy, nullptr) << "the delay module can be copied";
    auto* twin = dynamic_cast<DelayModule*> (copy.get());
    ASSERT_NE (twin, nullptr);
    EXPECT_EQ (twin->getDelay(), rig.module.getDelay()) << "the same line, not a copy of it";

    std::vector<poly_float> zeros (128);
    double echo = 0.0;
    for (int b = 0; b < 100; ++b)
    {
        twin->processInput (zeros.data(), 128);
        for (int i = 0; i < 128; ++i)
            echo += (double) twin->outputBuffer()[i][0] * twin->outputBuffer()[i][0];
    }
    EXPECT_GT (echo, 0.1) << "the echo of the original's impulse";
}

// The chorus LFO runs at its rate through every block and the host time
// sets it: phase = frac(f t) in every lane.
TEST (LumaroChorus, TheLfoAdvancesByItsRateAndTheHostTimeSetsIt)
{
    EffectRig<ChorusModule> rig (48000, (const Output*) &Processor::nullOutput());
    rig.set ("chorus_sync", 0.0f);
    rig.set ("chorus_frequency", -1.0f); // 2^-1 = 0.5 Hz
    rig.silence (128);
    const float first = rig.module.getPhase()[0];
    EXPECT_NEAR (first, 0.5 * 128.0 / 48000.0, 1e-6);
    rig.silence (48000 - 128 + 24000); // 1.5 s in all: 0.75 cycles
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR (rig.module.getPhase()[lane], 0.75f, 1e-4f) << lane;
    rig.module.alignToTime (1.3);
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR (rig.module.getPhase()[lane], 0.65f, 1e-6f) << lane;
    rig.module.alignToTime (5.0);
    EXPECT_NEAR (rig.module.getPhase()[0], 0.5f, 1e-6f);
}

TEST (LumaroFlanger, CentreSixtyFourIsAboutThreeMillisecondsAtEveryRate)
{
    for (int rate : { 44100, 48000, 96000 })
    {
        EffectRig<FlangerModule> rig (rate, (const Output*) &Processor::nullOutput());
        ASSERT_NE (rig.module.getDelay(), nullptr);
        rig.set ("flanger_mod_depth", 0.0f);
        rig.silence (256);
        const float hz = rig.module.output (1)->buffer[0][0];
        EXPECT_NEAR (1000.0f / hz, 3.0337f, 0.001f) << rate;
        EXPECT_FLOAT_EQ (rig.module.getDelay()->inputValue (delay_input::kFrequency)[1], hz);
        // The held line turns the frequency into samples at the real rate.
        EXPECT_EQ (rig.module.getDelay()->getSampleRate(), rate);
    }
}

TEST (LumaroFlanger, FullDepthSweepsBetweenItsBounds)
{
    EffectRig<FlangerModule> rig (44100, (const Output*) &Processor::nullOutput());
    rig.set ("flanger_mod_depth", 1.0f);
    rig.set ("flanger_sync", 0.0f);
    rig.set ("flanger_frequency", 0.0f); // 1 Hz
    float shortest = 1.0f, longest = 0.0f;
    for (int b = 0; b < 44100 / 64; ++b)
    {
        rig.silence (64);
        const float time = 1.0f / rig.module.output (1)->buffer[0][0];
        shortest = std::min (shortest, time);
        longest = std::max (longest, time);
    }
    const float period = 1.0f / 329.6276f;
    EXPECT_NEAR (shortest, 0.0005f, 0.00005f);
    EXPECT_NEAR (longest, 2.0f * period - 0.0005f, 0.00005f);
}

TEST (LumaroFlanger, TheChannelsSweepTheirOffsetApartOnTheTriangle)
{
    // No tempo: the LFO rests at phase 0, so the left lanes read the triangle
    // at 0.75 − offset/2 and the right lanes at 0.75 + offset/2 of a cycle.
    const double period = 1.0 / (8.175799 * std::pow (2.0, 64.0 / 12.0)), depth = 0.8;
    for (double offset : { 0.0, 0.125, 0.333333, 0.5, 1.0 })
    {
        EffectRig<FlangerModule> rig (44100, (const Output*) &Processor::nullOutput());
        rig.set ("flanger_mod_depth", (float) depth);
        rig.set ("flanger_phase_offset", (float) offset);
        rig.silence (128);
        const poly_float hz = rig.module.output (1)->buffer[0];
        for (int lane = 0; lane < 4; ++lane)
        {
            const double p = 0.75 + (lane % 2 == 0 ? -0.5 : 0.5) * offset;
            const double tri = 2.0 * std::abs (2.0 * (p - std::floor (p)) - 1.0) - 1.0;
            const double time = 0.0005 + (1.0 + tri * depth) * (period - 0.0005);
            EXPECT_NEAR (1.0 / hz[lane], time, 1e-7) << "offset " << offset << ", lane " << lane;
        }
    }
}

TEST (LumaroChorus, StatusReportsEachDelayLinesFrequency)
{
    EffectRig<ChorusModule> rig (48000, (const Output*) &Processor::nullOutput());
    rig.set ("chorus_mod_depth", 0.0f);
    rig.set ("chorus_voices", 1.0f);
    rig.silence (128);
    // One voice: pair A at delay 1 (2^-9 s) and pair B at delay 2 (2^-7 s).
    const poly_float hz = rig.module.output (1)->buffer[0];
    EXPECT_NEAR (hz[0], 512.0f, 0.1f);
    EXPECT_NEAR (hz[3], 128.0f, 0.1f);
    EXPECT_EQ (rig.module.getDelay (0)->getSampleRate(), 48000);

    rig.set ("chorus_voices", 4.0f);
    rig.silence (128);
    const poly_float last = rig.module.output (4)->buffer[0];
    EXPECT_NEAR (1.0f / last[0], 0.5f * (1.0f / 512.0f + 1.0f / 128.0f), 1e-6f);
}

TEST (LumaroChorus, EachVoicesTapsSitAtTheirLfoPhasesAroundTheSpreadDelays)
{
    // With no tempo the LFO stays at phase 0, so lane k of voice j reads the
    // sine at j·0.25/v + (0, 0.25, 0.5, 0.75)[k] of a cycle; voice j sits a
    // share j/(v − 1) of the way from the two base delays to their mean, and
    // the depth adds 0.03 · depth · (0.5 · sine + 1) seconds.
    const double d1 = std::pow (2.0, -9.0), d2 = std::pow (2.0, -7.0), mean = 0.5 * (d1 + d2), depth = 0.4;
    const double twoPi = 6.283185307179586;
    const struct
    {
        int voices, line;
    } cases[] = { { 1, 0 }, { 2, 0 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 4, 3 } };
    for (const auto& c : cases)
    {
        EffectRig<ChorusModule> rig (48000, (const Output*) &Processor::nullOutput());
        rig.set ("chorus_voices", (float) c.voices);
        rig.set ("chorus_mod_depth", (float) depth);
        rig.silence (128);
        const poly_float hz = rig.module.output (1 + c.line)->buffer[0];
        const double share = c.voices > 1 ? (double) c.line / (c.voices - 1) : 0.0;
        for (int lane = 0; lane < 4; ++lane)
        {
            const double base = lane < 2 ? d1 : d2;
            const double phase = c.line * 0.25 / c.voices + 0.25 * lane;
            const double time = (mean - base) * share + base + 0.03 * depth * (0.5 * std::sin (twoPi * phase) + 1.0);
            EXPECT_NEAR (hz[lane], 1.0 / time, 1e-3 / time) << c.voices << " voices, line " << c.line << ", lane " << lane;
        }
    }
}

TEST (LumaroChorus, DryOnlyGivesTheInput)
{
    EffectRig<ChorusModule> rig (44100, (const Output*) &Processor::nullOutput());
    rig.set ("chorus_dry_wet", 0.0f);
    rig.module.setEnabled (true);
    rig.silence (128);
    std::vector<float> x ((size_t) 256);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = std::cos (0.1f * (float) i);
    rig.run (x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ (rig.outLeft[i], x[i]) << i;
}

// The wet output: each stereo pair of taps at half level, the first pair at
// the first delay (2^-9 s) and the second at the second (2^-7 s); and the
// dry and wet parts mixed at equal power.
TEST (LumaroChorus, WetOutputHoldsBothPairsOfTapsAtHalfLevel)
{
    auto response = [] (float dryWet) {
        EffectRig<ChorusModule> rig (48000, (const Output*) &Processor::nullOutput());
        rig.set ("chorus_voices", 1.0f);
        rig.set ("chorus_mod_depth", 0.0f);
        rig.set ("chorus_feedback", 0.0f);
        rig.set ("chorus_dry_wet", dryWet);
        rig.module.setEnabled (true);
        rig.silence (48000); // the delay lines settle on their periods
        std::vector<float> x (1024, 0.0f);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = i == 0 ? 1.0f : 0.0f;
        rig.run (x);
        return rig.outLeft;
    };
    const auto wet = response (1.0f);
    const auto peakNear = [&] (size_t centre) {
        size_t at = centre - 8;
        for (size_t i = centre - 8; i <= centre + 8; ++i)
            if (std::abs (wet[i]) > std::abs (wet[at]))
                at = i;
        return at;
    };
    EXPECT_LT (energy (wet, 0, 88), 1.0e-12) << "no dry part and nothing before the first delay";
    const size_t first = peakNear (94), second = peakNear (375);
    EXPECT_NEAR ((double) first, 93.75, 1.5);
    EXPECT_NEAR ((double) second, 375.0, 1.5);
    // Each tap's response sums to its level (the fractional read spreads it
    // over neighbouring samples).
    const auto sum = [&] (size_t from, size_t to) {
        double total = 0.0;
        for (size_t i = from; i < to; ++i)
            total += wet[i];
        return total;
    };
    EXPECT_NEAR (sum (first - 6, first + 7), 0.5, 0.02) << "the first pair at half level";
    EXPECT_NEAR (sum (second - 6, second + 7), 0.5, 0.02) << "the second pair at half level";
    EXPECT_LT (energy (wet, first + 8, second - 8), 0.01 * energy (wet, first - 6, first + 7)) << "nothing between the taps";

    const auto dry = response (0.0f), half = response (0.5f);
    const float gain = std::sqrt (0.5f);
    for (size_t i = 0; i < 512; ++i)
        ASSERT_NEAR (half[i], gain * dry[i] + gain * wet[i], 2.0e-3f) << i;
}

TEST (LumaroPhaser, DepthZeroSitsAtTheCentre)
{
    EffectRig<PhaserModule> rig (44100, (const Output*) &Processor::nullOutput());
    rig.set ("phaser_mod_depth", 0.0f);
    for (int b = 0; b < 200; ++b)
        rig.silence (128);
    EXPECT_NEAR (rig.module.output (1)->buffer[0][0], 80.0f, 0.01f);

    rig.set ("phaser_dry_wet", 0.0f);
    rig.silence (128);
    std::vector<float> x ((size_t) 256, 0.5f);
    rig.run (x);
    for (float v : rig.outLeft)
        ASSERT_FLOAT_EQ (v, 0.5f);
}

TEST (LumaroPhaser, AlignmentSetsTheLfoWord)
{
    EffectRig<PhaserModule> rig (44100, (const Output*) &Processor::nullOutput());
    rig.set ("phaser_sync", 0.0f);
    rig.set ("phaser_frequency", 0.0f); // 1 Hz
    rig.silence (128);
    rig.module.alignToTime (0.5); // half a cycle: the word sits a quarter turn on
    EXPECT_EQ (rig.module.getPhaser()->getPhaseWord (0), 1073741823u);
}

TEST (LumaroEqualizer, MemoryHoldsTheLastOutputSamples)
{
    EffectRig<EqualizerModule> rig (44100);
    std::vector<float> left ((size_t) 40000), right (left.size());
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = (float) i / 40000.0f;
        right[i] = -left[i];
    }
    rig.run (left, &right);
    const StereoRing* memory = rig.module.getAudioMemory();
    ASSERT_EQ (memory->getSize(), EqualizerModule::kMemorySamples);
    for (int age = 0; age < EqualizerModule::kMemorySamples; ++age)
    {
        const size_t i = left.size() - 1 - (size_t) age;
        ASSERT_EQ (memory->get (0, age), rig.outLeft[i]) << age;
        ASSERT_EQ (memory->get (1, age), rig.outRight[i]) << age;
    }
}

TEST (LumaroEffectChain, OrderCodesRoundTripAndDecodeAsDocumented)
{
    using Chain = ReorderableEffectChain;
    const std::array<int, 9> identity { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    EXPECT_EQ (Chain::decodeOrder (0.0f), identity);
    EXPECT_EQ (Chain::decodeOrder (1.0f), (std::array<int, 9> { 0, 1, 2, 3, 4, 5, 6, 8, 7 }));
    EXPECT_EQ (Chain::decodeOrder (8.0f), (std::array<int, 9> { 1, 2, 3, 4, 5, 6, 7, 8, 0 }));
    EXPECT_EQ (Chain::decodeOrder (362879.0f), (std::array<int, 9> { 8, 7, 6, 5, 4, 3, 2, 1, 0 }));
    // A code's fraction is cut off, whichever half it lies in.
    for (float code : { 0.4f, 0.5f, 0.99f })
        EXPECT_EQ (Chain::decodeOrder (code), identity) << code;
    EXPECT_EQ (Chain::decodeOrder (1.9f), Chain::decodeOrder (1.0f));
    EXPECT_EQ (Chain::decodeOrder (362878.5f), Chain::decodeOrder (362878.0f));
    // Out-of-range codes still give a permutation.
    for (float bad : { -5.0f, 1e9f, std::nanf ("") })
    {
        auto order = Chain::decodeOrder (bad);
        std::sort (order.begin(), order.end());
        EXPECT_EQ (order, identity);
    }
    auto p = identity;
    int checked = 0;
    do
    {
        ASSERT_EQ (Chain::decodeOrder (Chain::encodeOrder (p)), p);
        ++checked;
    } while (std::next_permutation (p.begin(), p.end()));
    EXPECT_EQ (checked, 362880);
}

TEST (LumaroEffectChain, AllOffPassesTheInputAndOrderOneRunsReverbBeforePhaser)
{
    cr::Value tempo (2.0f), key (0.0f), order (0.0f);
    ReorderableEffectChain chain (tempo.output(), key.output());
    chain.init();
    chain.setSampleRate (44100);
    chain.plug (order.output(), ReorderableEffectChain::kOrder);
    std::vector<poly_float> in (128);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = poly_float (std::sin (0.1f * (float) i), std::cos (0.1f * (float) i), 0.0f, 0.0f);
    chain.processInput (in.data(), 128);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_TRUE (chain.outputBuffer()[i].allEqual (in[i])) << i;
    for (int e = 0; e < ReorderableEffectChain::kNumEffects; ++e)
        EXPECT_FALSE (chain.getEffect (e)->isEnabled()) << e;

    auto position = [&] (int effect) {
        const auto& o = chain.getOrder();
        return std::find (o.begin(), o.end(), effect) - o.begin();
    };
    EXPECT_LT (position (ReorderableEffectChain::kPhaser), position (ReorderableEffectChain::kReverb));
    order.set (1.0f);
    chain.getOnControl (ReorderableEffectChain::kReverb)->set (1.0f);
    chain.getOnControl (ReorderableEffectChain::kPhaser)->set (1.0f);
    chain.processInput (in.data(), 128);
    EXPECT_LT (position (ReorderableEffectChain::kReverb), position (ReorderableEffectChain::kPhaser));
    EXPECT_TRUE (chain.getEffect (ReorderableEffectChain::kReverb)->isEnabled());
    EXPECT_FALSE (chain.getEffect (ReorderableEffectChain::kDelay)->isEnabled());
}

TEST (LumaroCompressor, ABandModeChangeResetsAndMixZeroReturnsTheInput)
{
    EffectRig<CompressorModule> rig (44100);
    std::vector<float> x ((size_t) 1024);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.3f * std::sin (0.07f * (float) i);
    rig.run (x);
    MultibandCompressor& bands = *rig.module.getCompressor();
    ASSERT_GT (bands.lowBandCompressor().getInputMeanSquare()[0], 0.0f);

    // Single band: the split state goes, and the low/band pair no longer runs.
    rig.set ("compressor_enabled_bands", 3.0f);
    rig.set ("compressor_mix", 0.0f);
    rig.silence (128);
    EXPECT_EQ (bands.lowBandCompressor().getInputMeanSquare()[0], 0.0f);
    EXPECT_EQ (bands.lowBandCompressor().getUpperEnvelope()[0], 0.0f);
    rig.run (x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (rig.outLeft[i], x[i], 1e-6f) << i;
}

// A stored band mode outside 0..2, negative ones too, is the single band.
TEST (LumaroCompressor, BandModesOutsideTheSplitsAreTheSingleBand)
{
    std::vector<float> x ((size_t) 2048);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.4f * std::sin (0.031f * (float) i) + 0.2f * std::sin (0.9f * (float) i);
    auto render = [&] (float mode) {
        EffectRig<CompressorModule> rig (44100);
        rig.set ("compressor_enabled_bands", mode);
        rig.run (x);
        return rig.outLeft;
    };
    const std::vector<float> single = render (3.0f);
    EXPECT_NE (render (0.0f), single);
    for (float mode : { -1.0f, -7.0f, 4.0f, 7.0f })
        EXPECT_EQ (render (mode), single) << mode;
}

// The meters average the power over a window of 25 ms (whole samples), in all
// four lanes; an upper ratio of 1 holds the output at the upper threshold.
TEST (LumaroCompressor, MetersAverageThePowerOverTwentyFiveMilliseconds)
{
    for (int rate : { 44100, 48000 })
    {
        Compressor compressor (2.8f, 40.0f, 0.7f, 15.0f);
        compressor.setSampleRate (rate);
        cr::Value half (0.5f), threshold (-12.0f), one (1.0f);
        compressor.plug (half.output(), Compressor::kAttack);
        compressor.plug (half.output(), Compressor::kRelease);
        compressor.plug (threshold.output(), Compressor::kUpperThreshold);
        compressor.plug (threshold.output(), Compressor::kLowerThreshold);
        compressor.plug (one.output(), Compressor::kUpperRatio);
        compressor.plug (one.output(), Compressor::kMix);

        const int window = (int) (0.025 * rate);
        std::vector<poly_float> block (1, poly_float (0.5f));
        for (int i = 0; i < window; ++i)
            compressor.processInput (block.data(), 1);
        const double afterOneWindow = 0.25 * (1.0 - std::pow (1.0 - 1.0 / window, window));
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR (compressor.getInputMeanSquare()[k], afterOneWindow, 2.0e-5) << rate << " lane " << k;

        for (int i = 0; i < 20 * window; ++i)
            compressor.processInput (block.data(), 1);
        const double thresholdPower = std::pow (10.0, -12.0 / 10.0);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR (compressor.getInputMeanSquare()[k], 0.25, 1.0e-4) << rate << " lane " << k;
            EXPECT_NEAR (compressor.getOutputMeanSquare()[k], thresholdPower, 1.0e-3 * thresholdPower)
                << rate << " lane " << k;
        }
    }
}

TEST (LumaroReverb, PostDelayGlidesAndASameRateKeepsTheTail)
{
    EffectRig<ReverbModule> rig (44100);
    rig.set ("reverb_dry_wet", 1.0f);
    rig.set ("reverb_delay", 0.1f);
    rig.silence (44100);
    rig.run (impulse (4410));
    // Nothing of the tail comes before the post-delay.
    EXPECT_EQ (energy (rig.outLeft, 0, 4000), 0.0);
    rig.run (impulse (1, 0));
    rig.module.setSampleRate (44100);
    rig.silence (4410);
    EXPECT_GT (energy (rig.outLeft, 0, 4410), 1e-6);
    // A full reset clears the lines and diffusers but not the post-delay
    // ring: what it holds plays out once, then there is silence.
    rig.module.resetAll();
    rig.silence (8820);
    EXPECT_GT (energy (rig.outLeft, 0, 4410), 1e-6);
    EXPECT_LT (energy (rig.outLeft, 4410 + 64, 8820), 1e-12);
}

TEST (LumaroPhaser, HalfACycleOffsetMirrorsTheChannelsSweeps)
{
    EffectRig<PhaserModule> rig (44100, (const Output*) &Processor::nullOutput());
    rig.set ("phaser_phase_offset", 0.5f);
    rig.set ("phaser_sync", 0.0f);
    for (int b = 0; b < 400; ++b)
    {
        rig.silence (128);
        const poly_float cut = rig.module.getPhaser()->getCutoff()->buffer[127];
        ASSERT_NEAR ((cut[0] - 80.0f) + (cut[1] - 80.0f), 0.0f, 0.05f) << b;
    }
}

TEST (LumaroEqualizer, ACutBandIgnoresItsGain)
{
    ASSERT_NE (EffectParts::get().makeDigitalSvf, nullptr) << "the equalizer's state-variable filter is bound";
    auto lowLevel = [] (float mode, float gain) {
        EffectRig<EqualizerModule> rig (44100);
        rig.set ("eq_low_mode", mode);
        rig.set ("eq_low_gain", gain);
        rig.set ("eq_low_cutoff", 60.0f);
        std::vector<float> tone ((size_t) 22050);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * std::sin (2.0f * 3.14159265f * 60.0f * (float) i / 44100.0f);
        rig.run (tone);
        return energy (rig.outLeft, 11025, 22050);
    };
    EXPECT_NEAR (lowLevel (1.0f, -15.0f), lowLevel (1.0f, 15.0f), 1e-9);
    EXPECT_GT (lowLevel (0.0f, 15.0f), 4.0 * lowLevel (0.0f, -15.0f));
}

// Each band's mode picks its filter: the low band a shelf or a low cut, the
// middle band a peak or a notch, the high band a shelf or a high cut; each
// heard on a tone where the choice shows.
TEST (LumaroEqualizer, EachBandsModeSwitchesItsFilter)
{
    ASSERT_NE (EffectParts::get().makeDigitalSvf, nullptr) << "the equalizer's state-variable filter is bound";
    const auto noteHz = [] (float note) { return 440.0f * std::pow (2.0f, (note - 69.0f) / 12.0f); };
    // The level in dB a tone comes out at, with the other bands flat.
    auto levelDb = [] (const char* band, float mode, float gain, float hz) {
        EffectRig<EqualizerModule> rig (44100);
        rig.set (std::string ("eq_") + band + "_mode", mode);
        rig.set (std::string ("eq_") + band + "_gain", gain);
        std::vector<float> tone ((size_t) 44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * std::sin (2.0f * 3.14159265f * hz * (float) i / 44100.0f);
        rig.run (tone);
        return 10.0 * std::log10 (energy (rig.outLeft, 22050, 44100) / energy (tone, 22050, 44100));
    };
    struct Case
    {
        const char* band;
        float mode, gain, hz;
        double lowestDb, highestDb;
    };
    const Case cases[] = {
        // Low band at note 40 (82 Hz): the shelf lifts a 25 Hz tone by its gain, the cut takes it away.
        { "low", 0.0f, 12.0f, 25.0f, 10.5, 13.5 },
        { "low", 1.0f, 12.0f, 25.0f, -100.0, -12.0 },
        { "low", 1.0f, 12.0f, 2000.0f, -1.0, 1.0 },
        // Band at note 80 (831 Hz): the peak lifts its centre by its gain, the notch removes it.
        { "band", 0.0f, 12.0f, noteHz (80.0f), 10.5, 13.5 },
        { "band", 1.0f, 12.0f, noteHz (80.0f), -100.0, -20.0 },
        { "band", 1.0f, 12.0f, 100.0f, -1.0, 1.0 },
        // High band at note 100 (2637 Hz): the shelf lowers 15 kHz by its gain, the cut takes it away.
        { "high", 0.0f, -12.0f, 15000.0f, -13.5, -10.5 },
        { "high", 1.0f, -12.0f, 15000.0f, -100.0, -15.0 },
        { "high", 1.0f, -12.0f, 200.0f, -1.0, 1.0 },
    };
    for (const auto& c : cases)
    {
        const double db = levelDb (c.band, c.mode, c.gain, c.hz);
        EXPECT_GE (db, c.lowestDb) << c.band << " mode " << c.mode << " at " << c.hz << " Hz";
        EXPECT_LE (db, c.highestDb) << c.band << " mode " << c.mode << " at " << c.hz << " Hz";
    }
}

// Switching the equalizer on clears its filters: a ringing low cut falls
// silent at once, where left running it rings on.
TEST (LumaroEqualizer, SwitchingOnClearsTheRingingFilters)
{
    for (bool switchOn : { false, true })
    {
        EffectRig<EqualizerModule> rig (44100);
        rig.set ("eq_low_mode", 1.0f);
        rig.set ("eq_low_resonance", 1.0f);
        rig.run (impulse (64));
        if (switchOn)
            rig.module.setEnabled (true);
        rig.silence (4410);
        const double tail = energy (rig.outLeft, 0, rig.outLeft.size());
        if (switchOn)
            EXPECT_EQ (tail, 0.0);
        else
            EXPECT_GT (tail, 1.0e-6);
    }
}

// The cut filters lower their drive as their resonance rises, by 1 + 2 r^3
// with r the square of the knob: far from its cutoff a cut band passes a
// tone at full resonance a third as loud (-9.54 dB). The notch mixes its
// drive back to the uncompensated one and keeps the tone's level.
TEST (LumaroEqualizer, ACutBandsLevelFallsWithItsResonanceByTheDriveCompensation)
{
    const auto compensatedDb = [] (float knob) {
        const double r = (double) knob * (double) knob;
        return -20.0 * std::log10 (1.0 + 2.0 * r * r * r);
    };
    const struct
    {
        const char* band;
        float resonance, hz;
        double expectedDb;
    } cases[] = {
        { "low", 1.0f, 2000.0f, compensatedDb (1.0f) },   { "high", 1.0f, 200.0f, compensatedDb (1.0f) },
        { "low", 0.8f, 2000.0f, compensatedDb (0.8f) },   { "high", 0.8f, 200.0f, compensatedDb (0.8f) },
        { "low", 0.0f, 2000.0f, 0.0 },                    { "band", 1.0f, 100.0f, 0.0 },
    };
    ASSERT_NEAR (compensatedDb (1.0f), -9.54, 0.01);
    for (const auto& c : cases)
    {
        EffectRig<EqualizerModule> rig (44100);
        rig.set (std::string ("eq_") + c.band + "_mode", 1.0f);
        rig.set (std::string ("eq_") + c.band + "_resonance", c.resonance);
        std::vector<float> tone ((size_t) 44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.25f * std::sin (2.0f * 3.14159265f * c.hz * (float) i / 44100.0f);
        rig.run (tone);
        const double db = 10.0 * std::log10 (energy (rig.outLeft, 22050, 44100) / energy (tone, 22050, 44100));
        EXPECT_NEAR (db, c.expectedDb, 0.3) << c.band << " resonance " << c.resonance << " at " << c.hz << " Hz";
    }
}

// A NaN that reaches the reverb in the block the engine then resets sits in
// the diffusers, not yet in the post-delay ring; the reset clears it.
TEST (LumaroReverb, ANaNInTheDiffusersIsGoneAfterAFullReset)
{
    EffectRig<ReverbModule> rig (44100);
    rig.set ("reverb_dry_wet", 1.0f);
    rig.set ("reverb_delay", 0.1f);
    rig.silence (44100);
    std::vector<float> x (128, 0.0f);
    x[5] = std::nanf ("");
    rig.run (x);
    rig.module.resetAll();
    rig.silence (44100);
    for (size_t i = 0; i < rig.outLeft.size(); ++i)
        ASSERT_TRUE (std::isfinite (rig.outLeft[i]) && std::isfinite (rig.outRight[i])) << i;
    EXPECT_EQ (energy (rig.outLeft, 0, rig.outLeft.size()), 0.0);
}

// All sounds off leaves the chorus lines and the distortion's filter as they
// are; switching the chorus on clears its lines.
TEST (LumaroEffectResets, AFullResetKeepsTheChorusLinesAndTheDistortionFilter)
{
    {
        SCOPED_TRACE ("chorus");
        auto tail = [] (bool reset, bool switchOffAndOn) {
            EffectRig<ChorusModule> rig (48000, (const Output*) &Processor::nullOutput());
            rig.set ("chorus_voices", 1.0f);
            rig.set ("chorus_mod_depth", 0.0f);
            rig.set ("chorus_feedback", 0.0f);
            rig.set ("chorus_dry_wet", 1.0f);
            rig.module.setEnabled (true);
            rig.silence (48000);
            std::vector<float> x (64, 0.0f);
            x[0] = 1.0f;
            rig.run (x);
            if (reset)
                rig.module.resetAll();
            if (switchOffAndOn)
            {
                rig.module.setEnabled (false);
                rig.module.setEnabled (true);
            }
            rig.silence (512);
            return energy (rig.outLeft, 0, 512);
        };
        const double kept = tail (false, false);
        ASSERT_GT (kept, 0.1) << "both taps still to come";
        EXPECT_EQ (tail (true, false), kept) << "a full reset leaves the lines";
        EXPECT_EQ (tail (false, true), 0.0) << "switching on clears them";
    }
    {
        SCOPED_TRACE ("distortion filter");
        auto run = [] (bool reset) {
            EffectRig<DistortionModule> rig (44100);
            rig.set ("distortion_type", (float) Distortion::kSoftClip);
            rig.set ("distortion_filter_order", 2.0f);
            rig.set ("distortion_filter_cutoff", 60.0f);
            rig.set ("distortion_filter_resonance", 0.9f);
            rig.silence (4096);
            std::vector<float> x (2048);
            for (size_t i = 0; i < x.size(); ++i)
                x[i] = 0.5f * std::sin (0.05f * (float) i);
            rig.run (std::vector<float> (x.begin(), x.begin() + 1024));
            if (reset)
                rig.module.resetAll();
            rig.run (std::vector<float> (x.begin() + 1024, x.end()));
            return rig.outLeft;
        };
        EXPECT_EQ (run (true), run (false)) << "the filter plays on as if nothing happened";
    }
    {
        // The one thing all sounds off lets go: at +30 dB the down-sampler
        // holds what it took for good, so a NaN it took would play on.
        SCOPED_TRACE ("down-sampler hold");
        EffectRig<DistortionModule> rig (44100);
        rig.set ("distortion_type", (float) Distortion::kDownSample);
        rig.set ("distortion_drive", -30.0f);
        rig.silence (1024);
        // Its last take, while the drive glides up, is a NaN.
        rig.set ("distortion_drive", 30.0f);
        rig.run (std::vector<float> (44100, std::nanf ("")));
        rig.silence (44100);
        ASSERT_TRUE (std::isnan (rig.outLeft.back())) << "the NaN is held";
        rig.module.resetAll();
        rig.silence (1024);
        for (float v : rig.outLeft)
            ASSERT_EQ (v, 0.0f);
    }
}

// A steady level through the single band: above the upper threshold the
// level in dB moves towards it by the upper ratio, below the lower
// threshold towards that by the lower ratio (away from it when negative),
// and between the two it stays.
TEST (LumaroCompressor, SettledLevelsFollowTheThresholdsAndRatios)
{
    const struct
    {
        float inDb, upperDb, upperRatio, lowerDb, lowerRatio, outDb;
    } cases[] = {
        { -10.0f, -20.0f, 1.0f, -60.0f, 0.0f, -20.0f },  { -10.0f, -20.0f, 0.5f, -60.0f, 0.0f, -15.0f },
        { -6.0f, -30.0f, 0.25f, -60.0f, 0.0f, -12.0f },  { -10.0f, -20.0f, 0.0f, -60.0f, 0.0f, -10.0f },
        { -40.0f, -20.0f, 1.0f, -30.0f, 0.5f, -35.0f },  { -40.0f, -20.0f, 1.0f, -30.0f, 1.0f, -30.0f },
        { -40.0f, -20.0f, 1.0f, -30.0f, -0.5f, -45.0f }, { -40.0f, -20.0f, 1.0f, -50.0f, 1.0f, -40.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "in " << c.inDb << " dB, upper " << c.upperDb << " / " << c.upperRatio
                                         << ", lower " << c.lowerDb << " / " << c.lowerRatio);
        EffectRig<CompressorModule> rig (44100);
        rig.set ("compressor_enabled_bands", 3.0f);
        rig.set ("compressor_band_gain", 0.0f);
        rig.set ("compressor_band_upper_threshold", c.upperDb);
        rig.set ("compressor_band_upper_ratio", c.upperRatio);
        rig.set ("compressor_band_lower_threshold", c.lowerDb);
        rig.set ("compressor_band_lower_ratio", c.lowerRatio);
        // A constant input: the power envelopes settle on its square.
        const float level = std::pow (10.0f, c.inDb / 20.0f);
        rig.run (std::vector<float> ((size_t) 44100, level));
        const float out = rig.outLeft.back();
        ASSERT_GT (out, 0.0f);
        EXPECT_NEAR (20.0 * std::log10 (out), c.outDb, 0.15);
        EXPECT_FLOAT_EQ (rig.outRight.back(), out);
    }
}

// The output gain of the band, after the ratios.
TEST (LumaroCompressor, TheBandGainScalesTheSettledLevel)
{
    for (float gainDb : { -30.0f, -12.0f, 6.0f, 30.0f })
    {
        EffectRig<CompressorModule> rig (44100);
        rig.set ("compressor_enabled_bands", 3.0f);
        rig.set ("compressor_band_gain", gainDb);
        rig.set ("compressor_band_upper_threshold", -20.0f);
        rig.set ("compressor_band_upper_ratio", 1.0f);
        rig.set ("compressor_band_lower_threshold", -60.0f);
        rig.run (std::vector<float> ((size_t) 22050, 0.5f));
        EXPECT_NEAR (20.0 * std::log10 (rig.outLeft.back()), -20.0 + gainDb, 0.15) << gainDb;
    }
}
