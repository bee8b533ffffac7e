// Lumaro's voice filter models: slopes on white noise, the comb's period,
// hostile controls, the shared block protocol, and the mode mixes, drive
// blends and pre-filter measured at chosen frequencies.

#include "LumaroFilterRig.h"
#include "engine/RealFft.h"
#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/AnalogFilters.h"
#include "hosted/lumaro/engine/DigitalFilters.h"
#include "hosted/lumaro/engine/LinkwitzRiley.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <limits>
#include <memory>
#include <string>

using namespace brvl_lumaro::rozoz;
using LumaroTest::FilterRig;

namespace
{
constexpr double kRate = FilterRig::kRate;

// Welch power spectrum: 4096-point Hann segments, half overlapping.
std::vector<double> powerSpectrum (const std::vector<float>& x, size_t skip)
{
    constexpr int order = 12, size = 1 << order;
    brimvale::RealFft fft (order);
    std::vector<float> segment (size);
    std::vector<std::complex<float>> bins ((size_t) size / 2 + 1);
    std::vector<double> power (bins.size());
    int count = 0;
    for (size_t start = skip; start + size <= x.size(); start += size / 2, ++count)
    {
        for (int i = 0; i < size; ++i)
            segment[(size_t) i] = x[start + (size_t) i] * (float) (0.5 - 0.5 * std::cos (2.0 * M_PI * i / size));
        fft.forward (segment.data(), bins.data());
        for (size_t k = 0; k < bins.size(); ++k)
            power[k] += std::norm (bins[k]);
    }
    for (auto& p : power)
        p /= std::max (1, count);
    return power;
}

// Mean power in the third of an octave around a frequency, in dB.
double bandDb (const std::vector<double>& power, double hz)
{
    const double binHz = kRate / 4096.0;
    const int lo = (int) std::floor (hz * std::pow (2.0, -1.0 / 6.0) / binHz);
    const int hi = (int) std::ceil (hz * std::pow (2.0, 1.0 / 6.0) / binHz);
    double sum = 0.0;
    for (int k = lo; k <= hi; ++k)
        sum += power[(size_t) k];
    return 10.0 * std::log10 (sum / (hi - lo + 1) + 1e-30);
}

double frequencyOfNote (double note) { return 8.175799 * std::pow (2.0, note / 12.0); }

struct SlopeCase
{
    std::string name;
    std::function<std::unique_ptr<Processor>()> make;
    float style, blend;
    double slope; // dB per octave between four and eight times the cutoff
};

template <class F, class... A>
std::function<std::unique_ptr<Processor>()> maker (A... args)
{
    return [=] { return std::unique_ptr<Processor> (new F (args...)); };
}
} // namespace

TEST (LumaroFilters, EachLowPassModelFallsAtItsSlopeOnWhiteNoise)
{
    const SlopeCase cases[] = {
        { "analog 12 dB", maker<SallenKeyFilter>(), 0, 0, -12 },
        { "analog 24 dB", maker<SallenKeyFilter>(), 1, 0, -24 },
        { "dirty 12 dB", maker<DirtyFilter>(), 0, 0, -12 },
        { "dirty 24 dB", maker<DirtyFilter>(), 1, 0, -24 },
        { "ladder 12 dB", maker<LadderFilter>(), 0, 0, -12 },
        { "ladder 24 dB", maker<LadderFilter>(), 1, 0, -24 },
        { "digital 12 dB", maker<DigitalSvf>(), 0, 0, -12 },
        { "digital 24 dB", maker<DigitalSvf>(), 1, 0, -24 },
        { "diode", maker<DiodeFilter>(), 0, 0, -24 },
        { "analog 12 dB high pass", maker<SallenKeyFilter>(), 0, 2, 0 },
    };
    const float cutoff = 69.0f; // 440 Hz
    const auto in = FilterRig::noise (1 << 17);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto filter = c.make();
        FilterRig rig (*filter);
        rig.set (kFilterCutoff, cutoff);
        rig.set (kFilterStyle, c.style);
        rig.set (kFilterBlend, c.blend);
        const auto spectrum = powerSpectrum (rig.run (in), 4096);
        const double fc = frequencyOfNote (cutoff);
        const double slope = bandDb (spectrum, 8 * fc) - bandDb (spectrum, 4 * fc);
        EXPECT_NEAR (slope, c.slope, 3.5);
        if (c.slope < 0)
            EXPECT_GT (bandDb (spectrum, fc / 4), bandDb (spectrum, 4 * fc) + 20);
    }
}

TEST (LumaroFilters, FormantPhaserAndCombShapeNoiseAroundTheirCentres)
{
    const auto in = FilterRig::noise (1 << 17);
    const auto noisePower = powerSpectrum (in, 4096);
    {
        SCOPED_TRACE ("formant: vowel A at x = y = 0");
        FormantFilter formant (0);
        FilterRig rig (formant);
        rig.set (kFilterFormantX, 0.0f);
        rig.set (kFilterFormantY, 0.0f);
        rig.set (kFilterResonance, 1.0f);
        const auto p = powerSpectrum (rig.run (in), 4096);
        // The first formant (650 Hz, -2 dB) stands well above the valley
        // below it and the region far above the last one.
        EXPECT_GT (bandDb (p, 650), bandDb (p, 150) + 12);
        EXPECT_GT (bandDb (p, 650), bandDb (p, 12000) + 12);
        // The band-pass peak gain grows with its Q (4..30).
        EXPECT_GT (bandDb (p, 650), bandDb (noisePower, 650));
    }
    {
        SCOPED_TRACE ("phaser: flat far from the cutoff, a notch near it");
        PhaserFilter phaser (false);
        FilterRig rig (phaser);
        rig.set (kFilterCutoff, 81.0f); // 880 Hz
        rig.set (kFilterBlend, 0.0f);
        const auto p = powerSpectrum (rig.run (in), 4096);
        EXPECT_NEAR (bandDb (p, 60) - bandDb (noisePower, 60), 0.0, 1.5);
        EXPECT_NEAR (bandDb (p, 15000) - bandDb (noisePower, 15000), 0.0, 1.5);
        double deepest = 0;
        for (double hz = 100; hz < 8000; hz *= 1.05)
            deepest = std::min (deepest, bandDb (p, hz) - bandDb (noisePower, hz));
        EXPECT_LT (deepest, -10.0);
    }
}

TEST (LumaroFilters, CombAtNote60HasAPeriodOfTheRateOver261)
{
    CombFilter comb (25000);
    FilterRig rig (comb);
    EXPECT_EQ (comb.getMemory().getSize(), 32768u);
    rig.set (kFilterCutoff, 60.0f);
    rig.set (kFilterResonance, 1.0f); // feedback close to 1
    rig.set (kFilterBlend, 1.0f);     // split low and high parts kept evenly
    rig.set (kFilterTranspose, 48.0f);
    std::vector<float> in (1 << 15, 0.0f);
    in[200] = 1.0f;
    const auto out = rig.run (in);
    const double expected = kRate / frequencyOfNote (60.0); // 168.6 samples
    EXPECT_NEAR (expected, kRate / 261.6, 0.05);
    EXPECT_NEAR (comb.getBlockPeriod()[0], expected, 0.01);
    // The autocorrelation of the ringing tail peaks at one period, plus the
    // sample between read and write and the loop filters' phase delay.
    auto correlation = [&] (int lag) {
        double s = 0;
        for (size_t i = 4000; i + (size_t) lag < out.size(); ++i)
            s += (double) out[i] * out[i + (size_t) lag];
        return s;
    };
    int best = 0;
    double bestValue = -1e30;
    for (int lag = 100; lag < 250; ++lag)
        if (correlation (lag) > bestValue)
            bestValue = correlation (lag), best = lag;
    EXPECT_GE (best, (int) expected);
    EXPECT_LE (best, (int) expected + 2);
}

TEST (LumaroFilters, CombAndPhaserTargetsFollowTheirControls)
{
    CombFilter comb (25000);
    FilterRig combRig (comb);
    combRig.set (kFilterResonance, 0.5f);
    combRig.run (std::vector<float> (64));
    // A voice start zeroes the gains for its first block.
    EXPECT_EQ (comb.target (CombFilter::kInputGain)[0], 0.0f);
    combRig.run (std::vector<float> (64), 64, false);
    EXPECT_NEAR (comb.target (CombFilter::kFeedbackGain)[0], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ (comb.target (CombFilter::kInputGain)[0], 1.0f);
    combRig.set (kFilterResonance, 1.0f);
    combRig.run (std::vector<float> (64), 64, false);
    EXPECT_NEAR (comb.target (CombFilter::kFeedbackGain)[0], 0.999995f, 1e-5f);
    // A negative style has no loop: silence, not the last block again (the
    // buffer every voice copy writes into still holds a sounding block).
    const auto sounding = combRig.run (FilterRig::noise (128), 64, false);
    ASSERT_GT (*std::max_element (sounding.begin(), sounding.end()), 0.01f);
    combRig.set (kFilterStyle, -1.0f);
    const auto silent = combRig.run (FilterRig::noise (128), 64, false);
    for (float v : silent)
        ASSERT_EQ (v, 0.0f);

    PhaserFilter phaser (true);
    FilterRig phaserRig (phaser);
    phaserRig.set (kFilterBlend, 0.5f);
    phaserRig.set (kFilterResonance, 2.0f);
    phaserRig.set (kFilterStyle, 1.0f);
    phaserRig.run (std::vector<float> (64));
    EXPECT_FLOAT_EQ (phaser.target (PhaserFilter::kMix4)[0], 0.5f);
    EXPECT_FLOAT_EQ (phaser.target (PhaserFilter::kMix8)[0], 0.5f);
    EXPECT_FLOAT_EQ (phaser.target (PhaserFilter::kMix12)[0], 0.0f);
    EXPECT_FLOAT_EQ (phaser.target (PhaserFilter::kFeedbackGain)[0], 1.0f);
    EXPECT_FLOAT_EQ (phaser.target (PhaserFilter::kInputGain)[0], 1.5f);
    EXPECT_EQ (phaser.getPolarity()[0], -1.0f);
}

// The phaser's two sample loops differ in what they saturate: the voice
// filter's soft-clips the input with the feedback, the effect's only the
// feedback. Without feedback a held level settles, through the all-passes'
// unit gain at DC, at half the input plus (or, in the negative style,
// minus) the level that entered the chain.
TEST (LumaroFilters, ThePhaserSaturatesItsInputOnlyWhereTheFeedbackAloneIsNotSaturated)
{
    // Linear inside +-0.66, a rational knee beyond.
    auto softClip = [] (double u) {
        const double z = std::clamp (u, -0.66, 0.66), e = (u - z) * 2.9411767, a = std::abs (e);
        const double n = 2.4555075 + 2.4555075 * a + e * e * (0.89322984 + 0.82122666 * a);
        const double d = (e * e + 2.4450665) * std::abs (e + 0.8146427 * e * a) + 2.4450665;
        return z + 0.34 * e * n / d;
    };
    ASSERT_EQ (softClip (0.5), 0.5);
    ASSERT_TRUE (softClip (2.0) > 0.99 && softClip (2.0) < 1.003) << "the knee levels off near 1";
    struct Case
    {
        bool feedbackOnly;
        int style;
        float blend;
    };
    for (const Case c : { Case { false, 0, 0.0f }, Case { false, 1, 1.0f }, Case { true, 0, 2.0f }, Case { true, 1, 0.0f } })
        for (float level : { 0.5f, -0.5f, 2.0f, -2.0f })
        {
            PhaserFilter phaser (c.feedbackOnly);
            FilterRig rig (phaser);
            rig.set (kFilterResonance, 0.0f);
            rig.set (kFilterDrive, 0.0f);
            rig.set (kFilterStyle, (float) c.style);
            rig.set (kFilterBlend, c.blend);
            const auto out = rig.run (std::vector<float> (16384, level));
            ASSERT_EQ (phaser.target (PhaserFilter::kFeedbackGain)[0], 0.0f);
            const double entered = c.feedbackOnly ? level : softClip (level);
            const double polarity = c.style != 0 ? -1.0 : 1.0;
            EXPECT_NEAR (out.back(), 0.5 * (level + polarity * entered), 1e-4)
                << (c.feedbackOnly ? "effect" : "voice") << " style " << c.style << " level " << level;
        }
}

// The effect's phaser with full feedback: twelve all-pass sections at the
// cutoff's coefficient, and the previous output fed back through a low pass
// at min(20 g, 0.9) and minus a low pass at 0.05 g, saturated alone. Worked
// out here in double precision, the impulse response follows it closely.
TEST (LumaroFilters, TheEffectPhasersFeedbackRingsThroughItsBandLimitedLoop)
{
    auto tanhApprox = [] (double u) {
        const double a = std::abs (u);
        return u * (2.4555075 + 2.4555075 * a + u * u * (0.89322984 + 0.82122666 * a))
               / (2.4450665 + (2.4450665 + u * u) * std::abs (u + 0.8146427 * u * a));
    };
    struct OnePole
    {
        double s = 0.0;
        double step (double x, double g)
        {
            const double v = g * (x - s), y = v + s;
            s = y + v;
            return y;
        }
    };
    for (const float note : { 57.0f, 81.0f })
    {
        SCOPED_TRACE (note);
        // The coefficient table's curve, tan (d / (d + 1)), at the cutoff.
        const double r = frequencyOfNote (note) / kRate, d = M_PI * 2048.0 * r / 2047.0;
        const double g = std::tan (d / (d + 1.0));
        const double feedback = 1.0, inputGain = 1.5; // resonance 1, drive 0 dB

        std::vector<float> in (4096, 0.0f);
        in[0] = 0.3f;
        // Blend 0: the mix is the chain after four of its twelve sections.
        std::vector<double> expected (in.size());
        OnePole lowPass, highPass, sections[12];
        double lastMix = 0.0;
        for (size_t i = 0; i < in.size(); ++i)
        {
            const double a = lowPass.step (lastMix, std::min (20.0 * g, 0.9));
            const double b = highPass.step (a, 0.05 * g);
            double x = tanhApprox (feedback * (a - b)) + inputGain * in[i];
            for (int k = 0; k < 12; ++k)
            {
                x -= 2.0 * sections[k].step (x, g);
                if (k == 3)
                    lastMix = x;
            }
            expected[i] = 0.5 * (in[i] + lastMix);
        }

        PhaserFilter phaser (true);
        FilterRig rig (phaser);
        rig.set (kFilterCutoff, note);
        rig.set (kFilterResonance, 1.0f);
        rig.set (kFilterDrive, 0.0f);
        rig.set (kFilterBlend, 0.0f);
        rig.set (kFilterStyle, 0.0f);
        const auto out = rig.run (in);
        double ringing = 0.0, worst = 0.0;
        for (size_t i = 1; i < out.size(); ++i)
        {
            ringing = std::max (ringing, std::abs (expected[i]));
            worst = std::max (worst, std::abs ((double) out[i] - expected[i]));
        }
        ASSERT_GT (ringing, 0.01) << "the loop rings on after the impulse";
        EXPECT_LT (worst, 1e-3 * ringing);
    }
}

TEST (LumaroFilters, ControlsReadClampedAndTargetsMatchTheirFormulas)
{
    SallenKeyFilter analog;
    FilterRig rig (analog);
    rig.set (kFilterDrive, -10.0f);
    rig.set (kFilterStyle, 2.9f);
    rig.set (kFilterBlend, 3.0f);
    rig.run (std::vector<float> (64));
    const FilterControls& c = analog.getControls();
    EXPECT_FLOAT_EQ (c.drive[0], 1.0f);
    EXPECT_FLOAT_EQ (c.driveAmount[0], 0.0f);
    EXPECT_EQ (c.style, 2);
    EXPECT_FLOAT_EQ (c.blend[0], 2.0f);
    rig.set (kFilterDrive, 50.0f);
    rig.set (kFilterStyle, -0.5f);
    rig.set (kFilterResonance, 1.0f);
    rig.set (kFilterBlend, 0.0f);
    rig.run (std::vector<float> (64), 64, false);
    EXPECT_FLOAT_EQ (c.driveAmount[0], 1.0f);
    EXPECT_EQ (c.style, 0);

    // Resonance 1 at 0 dB: comp 3, drive gain 1/3, output gain 1.
    rig.set (kFilterDrive, 0.0f);
    rig.run (std::vector<float> (64), 64, false);
    EXPECT_NEAR (analog.target (SallenKeyFilter::kDriveGain)[0], 1.0f / 3.0f, 1e-6f);
    EXPECT_NEAR (analog.target (SallenKeyFilter::kOutputGain)[0], 1.0f, 1e-5f);

    LadderFilter ladder;
    FilterRig ladderRig (ladder);
    ladderRig.run (std::vector<float> (64));
    EXPECT_NEAR (ladder.target (LadderFilter::kResonanceCoefficient)[0], 0.001f, 1e-7f);
    EXPECT_FLOAT_EQ (ladder.target (LadderFilter::kDriveGain)[0], 1.0f);
    EXPECT_FLOAT_EQ (ladder.target (LadderFilter::kOutputGain)[0], 1.0f);
    EXPECT_FLOAT_EQ (ladder.target (LadderFilter::kMix2)[0], 1.0f);

    DiodeFilter diode;
    FilterRig diodeRig (diode);
    diodeRig.set (kFilterDrive, 36.0f);
    diodeRig.set (kFilterResonance, 1.0f);
    diodeRig.run (std::vector<float> (64));
    EXPECT_NEAR (diode.target (DiodeFilter::kResonanceCoefficient)[0], 17.0f, 1e-5f);
    EXPECT_NEAR (diode.target (DiodeFilter::kPostMultiply)[0], 1.0f / std::sqrt (63.0957f), 1e-3f);

    DigitalSvf digital;
    FilterRig digitalRig (digital);
    digitalRig.set (kFilterStyle, 5.0f);
    digitalRig.set (kFilterBlend, 1.0f);
    digitalRig.set (kFilterGain, 0.0f);
    const auto in = FilterRig::noise (2048);
    const auto out = digitalRig.run (in);
    // The shelf style at 0 dB is transparent.
    for (size_t i = 256; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i], 1e-4f);
}

TEST (LumaroFilters, AResetInOneLaneLeavesTheOthersRinging)
{
    SallenKeyFilter analog;
    FilterRig rig (analog);
    rig.set (kFilterResonance, 0.9f);
    std::vector<float> impulse (256, 0.0f);
    impulse[0] = 1.0f;
    rig.run (impulse);
    rig.audio.buffer[0] = 0.0f;
    rig.resetSource.triggerValue = poly_float (0.0f, 0.0f, 2.0f, 2.0f);
    for (int i = 0; i < 64; ++i)
        rig.audio.buffer[i] = 0.0f;
    analog.process (64);
    const poly_float last = analog.outputBuffer()[63];
    EXPECT_NE (last[0], 0.0f);
    EXPECT_NE (last[1], 0.0f);
    EXPECT_EQ (last[2], 0.0f);
    EXPECT_EQ (last[3], 0.0f);
}

// Ten seconds of hostile controls on every model: every sample stays
// finite, and once the controls are sane again the model sounds.
TEST (LumaroFilters, RandomControlsStayFiniteAndEveryModelRecovers)
{
    const std::function<std::unique_ptr<Processor>()> models[] = {
        maker<SallenKeyFilter>(), maker<DirtyFilter>(), maker<LadderFilter>(), maker<DigitalSvf>(),
        maker<DiodeFilter>(), maker<FormantFilter> (0), maker<CombFilter> (25000), maker<PhaserFilter> (false),
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (size_t m = 0; m < std::size (models); ++m)
    {
        SCOPED_TRACE ("model " + std::to_string (m));
        auto filter = models[m]();
        FilterRig rig (*filter);
        std::mt19937 rng ((uint32_t) m + 11);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const auto in = FilterRig::noise (128, 3, 1.0f);
        const int blocks = (int) (10 * kRate / 128);
        for (int b = 0; b < blocks; ++b)
        {
            rig.set (kFilterResonance, 3.0f * unit (rng));
            rig.set (kFilterDrive, 36.0f * unit (rng));
            rig.set (kFilterCutoff, unit (rng) < 0.1f ? nan : 160.0f * unit (rng) - 10.0f);
            rig.set (kFilterBlend, 2.0f * unit (rng));
            rig.set (kFilterStyle, std::floor (6.0f * unit (rng)));
            rig.set (kFilterTranspose, 96.0f * unit (rng) - 48.0f);
            for (int i = 0; i < 128; ++i)
                rig.audio.buffer[i] = in[(size_t) i] * (unit (rng) < 0.01f ? 1.0e6f : 1.0f);
            rig.resetSource.triggerValue = unit (rng) < 0.05f ? 2.0f : 0.0f;
            filter->process (128);
            for (int i = 0; i < 128; ++i)
                ASSERT_FALSE (filter->outputBuffer()[i].anyNonFinite()) << "block " << b;
        }
        rig.set (kFilterResonance, 0.3f);
        rig.set (kFilterDrive, 0.0f);
        rig.set (kFilterCutoff, 90.0f);
        rig.set (kFilterStyle, 0.0f);
        rig.set (kFilterBlend, 0.0f);
        rig.set (kFilterTranspose, 0.0f);
        const auto out = rig.run (FilterRig::noise (8192), 128, false);
        double energy = 0;
        for (size_t i = 4096; i < out.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (out[i]));
            energy += (double) out[i] * out[i];
        }
        EXPECT_GT (energy / 4096.0, 1e-4);
    }
}

// Resonance reaches the models unclamped (a modulated control can pass 1,
// or fall below 0): the ladder's and the analog model's drive terms take it
// as it is, 5 x drive amount x resonance and 1.1 x drive amount x resonance,
// while their other terms read it clamped to 0..1.
TEST (LumaroFilters, TheLadderAndAnalogDriveTermsTakeTheResonanceUnclamped)
{
    const struct
    {
        float resonance, driveDb, ladder, analog;
    } cases[] = {
        { 1.5f, 36.0f, 4.099f + 0.001f + 5.0f * 1.5f, 2.15f + 1.1f * 1.5f },
        { 2.0f, 36.0f, 4.1f + 10.0f, 2.15f + 2.2f },
        { 1.5f, 18.0f, 4.1f + 2.5f * 1.5f, 2.15f + 0.55f * 1.5f },
        { 0.25f, 36.0f, 4.099f * 0.25f + 0.001f + 1.25f, 2.15f * 0.5f + 0.275f },
        { -0.5f, 36.0f, 0.001f - 2.5f, -0.55f },
        { 3.0f, 0.0f, 4.1f, 2.15f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "resonance " << c.resonance << " at " << c.driveDb << " dB");
        LadderFilter ladder;
        SallenKeyFilter analog;
        FilterRig ladderRig (ladder), analogRig (analog);
        for (FilterRig* rig : { &ladderRig, &analogRig })
        {
            rig->set (kFilterResonance, c.resonance);
            rig->set (kFilterDrive, c.driveDb);
            rig->run (std::vector<float> (64));
        }
        EXPECT_FLOAT_EQ (ladder.getControls().resonance[0], c.resonance);
        EXPECT_NEAR (ladder.target (LadderFilter::kResonanceCoefficient)[0], c.ladder, 1e-5f);
        EXPECT_NEAR (analog.target (SallenKeyFilter::kResonanceCoefficient)[0], c.analog, 1e-5f);
    }
}

// The analog loop divides by (g^2 - g) k + 1, which is 0 where k = 4 at
// g = 0.5: a resonance of 1.9 at full drive (k = (2.15 + 1.1 x 1.9) / 1.06).
// Swept through that point, consecutive resonances one step apart, every
// block of a held level sounds and stays finite; none is lost to a
// quotient that is no number.
TEST (LumaroFilters, TheAnalogLoopSoundsOnThroughTheResonanceWhereItsDenominatorIsZero)
{
    // Cutoffs whose stage coefficient lies near 0.5 (12.1 kHz at 44.1 kHz).
    int blocks = 0;
    for (const float note : { 126.40f, 126.43f, 126.46f })
    {
        const float f = 8.175799f * std::pow (2.0f, note / 12.0f) / (float) kRate;
        const double g = ladderTangentTable().lookup (f);
        ASSERT_NEAR (g, 0.5, 0.005);
        // The resonance where the denominator is 0 for this g.
        const double k = 1.0 / (g - g * g);
        const float singular = (float) ((k * std::max (1.0, 0.18 * g + 0.97) - 2.15) / 1.1);
        ASSERT_NEAR (singular, 1.9f, 0.01f);
        SallenKeyFilter analog;
        FilterRig rig (analog);
        rig.set (kFilterCutoff, note);
        rig.set (kFilterDrive, 36.0f);
        float resonance = singular;
        for (int i = 0; i < 400; ++i)
            resonance = std::nextafter (resonance, 0.0f);
        for (int step = 0; step < 800; ++step, resonance = std::nextafter (resonance, 4.0f))
        {
            rig.set (kFilterResonance, resonance);
            const auto out = rig.run (std::vector<float> (16, 0.5f), 16);
            bool sounds = false;
            for (float v : out)
            {
                ASSERT_TRUE (std::isfinite (v)) << "resonance " << resonance;
                sounds = sounds || v != 0.0f;
            }
            ASSERT_TRUE (sounds) << "note " << note << ", resonance " << resonance << " (" << step - 400
                                 << " steps from " << singular << ")";
            ++blocks;
        }
    }
    EXPECT_EQ (blocks, 3 * 800);
}

// A voice start clears the comb's stages and zeroes its pass amounts and
// input scale; its lanes start the block at the targets, so the zeroed
// amounts hold the whole block silent and ramp up from zero over the next.
// Lanes without a voice start glide on as if nothing happened.
TEST (LumaroFilters, ACombVoiceStartSilencesItsLanesForTheBlockAndRampsThemBackUp)
{
    constexpr int n = 64;
    CombFilter comb (25000), twin (25000);
    FilterRig rig (comb), twinRig (twin);
    for (FilterRig* r : { &rig, &twinRig })
    {
        r->set (kFilterResonance, 0.5f); // no feedback, input scale 1
        r->set (kFilterBlend, 0.0f);     // the first low pass alone
        r->set (kFilterTranspose, 48.0f);
        r->run (FilterRig::noise (4 * n), n); // settled: low amount 1, input scale 1
    }

    // One block with a voice start on lanes 2 and 3 of the first comb only.
    auto block = [n] (FilterRig& r, poly_float trigger) {
        for (int i = 0; i < n; ++i)
            r.audio.buffer[i] = 0.5f;
        r.resetSource.triggerValue = trigger;
        r.filter.process (n);
        std::vector<poly_float> out (r.filter.outputBuffer(), r.filter.outputBuffer() + n);
        return out;
    };
    poly_float lanes23 (0.0f);
    lanes23.set (2, 2.0f);
    lanes23.set (3, 2.0f);
    const auto started = block (rig, lanes23);
    const auto untouched = block (twinRig, poly_float (0.0f));
    for (int i = 0; i < n; ++i)
    {
        EXPECT_EQ (started[(size_t) i][2], 0.0f) << i;
        EXPECT_EQ (started[(size_t) i][3], 0.0f) << i;
        EXPECT_EQ (started[(size_t) i][0], untouched[(size_t) i][0]) << i;
        EXPECT_EQ (started[(size_t) i][1], untouched[(size_t) i][1]) << i;
    }
    EXPECT_NE (started[(size_t) n - 1][0], 0.0f) << "the other voice sounds on";

    // The next block ramps the amounts up from zero, stepping before each
    // sample, through clean stages: out = (1 - g2) m, m = low g1 y, y = scale
    // x, where g is the one-pole coefficient tan (w / (w + 1)), w = pi f / rate.
    auto coefficient = [] (double note) {
        const double w = M_PI * std::min (frequencyOfNote (note), 0.45351472 * kRate) / kRate;
        return std::tan (w / (w + 1.0));
    };
    const double g1 = coefficient (108.0), g2 = coefficient (12.0);
    const auto next = block (rig, poly_float (0.0f));
    const double ramp = 1.0 / n;
    EXPECT_NEAR (next[0][2], (1.0 - g2) * ramp * g1 * ramp * 0.5, 1e-7);
    EXPECT_FLOAT_EQ (comb.target (CombFilter::kInputGain)[2], 1.0f);
}

// Every comb style delays by one period of the cutoff: the comb and the
// positive flange ring at the cutoff's pitch, the negative flange's inverted
// loop at the odd harmonics of half of it.
TEST (LumaroFilters, EveryCombStyleDelaysByOnePeriodOfTheCutoff)
{
    const double f0 = frequencyOfNote (60.0);
    const struct
    {
        float style;
        double peak, valley;
    } cases[] = { { 0.0f, f0, 1.5 * f0 }, { 1.0f, f0, 1.5 * f0 }, { 2.0f, 0.5 * f0, f0 }, { 2.0f, 1.5 * f0, 2.0 * f0 } };
    for (const auto& c : cases)
    {
        const float style = c.style;
        SCOPED_TRACE (style);
        CombFilter comb (25000);
        FilterRig rig (comb);
        rig.set (kFilterCutoff, 60.0f);
        rig.set (kFilterStyle, style);
        rig.set (kFilterResonance, 1.0f);
        rig.set (kFilterBlend, 1.0f);
        rig.set (kFilterTranspose, 48.0f);
        const auto spectrum = powerSpectrum (rig.run (FilterRig::noise (1 << 16)), 4096);
        // The resonance stands above the valley half a harmonic above it.
        EXPECT_GT (bandDb (spectrum, c.peak), bandDb (spectrum, c.valley) + 6.0) << c.peak;
    }
}

// A cutoff far above the rate's reach stops every comb at its shortest
// period: the highest pitch, 0.4535 of the rate (2.205 samples), for every
// style alike; the loop stays finite.
TEST (LumaroFilters, CombPeriodsStopAtTheirShortestAboveTheRatesReach)
{
    for (auto [style, shortest] : { std::pair { 0.0f, 2.205f }, { 1.0f, 2.205f }, { 2.0f, 2.205f }, { 5.0f, 2.205f } })
    {
        SCOPED_TRACE (style);
        CombFilter comb (25000);
        FilterRig rig (comb);
        rig.set (kFilterCutoff, 140.0f);
        rig.set (kFilterStyle, style);
        rig.set (kFilterResonance, 1.0f);
        for (float v : rig.run (FilterRig::noise (4096)))
            ASSERT_TRUE (std::isfinite (v));
        EXPECT_NEAR (comb.getBlockPeriod()[0], shortest, 1e-3f);
    }
}

// The four-lane tangent read gives exactly the scalar read, NaN and the
// ends included.
TEST (LumaroFilters, VectorTangentReadMatchesTheScalarOne)
{
    for (const TangentTable* table : { &ladderTangentTable(), &svfTangentTable() })
        for (float x : { 0.0f, 1e-5f, 0.0003f, 0.1234f, 0.25f, 0.4999f, 0.5f, 0.77f, 1.0f, 2.0f, -1.0f, NAN, INFINITY })
        {
            const poly_float v = table->lookup (poly_float (x, 0.5f * x, x, 0.01f));
            EXPECT_EQ (v[0], table->lookup (x)) << x;
            EXPECT_EQ (v[1], table->lookup (0.5f * x)) << x;
            EXPECT_EQ (v[3], table->lookup (0.01f));
        }
}

TEST (LumaroFilters, ModeStylesMixLowBandAndHigh)
{
    struct Case
    {
        int style;
        float blend, low, band, high;
    };
    const Case cases[] = {
        { 0, 0.0f, 1, 0, 0 },       { 0, 1.0f, 0, 1, 0 },          { 0, 2.0f, 0, 0, 1 },
        { 2, 1.0f, 1, 0, 1 },       { 2, 0.0f, 1, 0, 0 },          { 3, 0.0f, 0, 0, 1 },
        { 3, 2.0f, 1, 0, 1 },       { 4, 1.0f, 0.70710677f, 1.4142135f, 0.70710677f },
        { 4, 0.0f, 0, 1.4142135f, 0 }, { 7, 2.0f, 0, 0, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.style) + " at " + std::to_string (c.blend));
        SallenKeyFilter analog;
        DirtyFilter dirty;
        DigitalSvf digital;
        FilterRig a (analog), b (dirty), d (digital);
        for (FilterRig* rig : { &a, &b, &d })
        {
            rig->set (kFilterStyle, (float) c.style);
            rig->set (kFilterBlend, c.blend);
            rig->run (std::vector<float> (16));
        }
        EXPECT_NEAR (analog.target (SallenKeyFilter::kLowAmount)[0], c.low, 1e-6f);
        EXPECT_NEAR (analog.target (SallenKeyFilter::kBandAmount)[0], c.band, 1e-6f);
        EXPECT_NEAR (analog.target (SallenKeyFilter::kHighAmount)[0], c.high, 1e-6f);
        EXPECT_NEAR (dirty.target (DirtyFilter::kLowAmount)[0], c.low, 1e-6f);
        EXPECT_NEAR (dirty.target (DirtyFilter::kHighAmount)[0], c.high, 1e-6f);
        EXPECT_NEAR (digital.getLowAmount()[0], c.low, 1e-6f);
        EXPECT_NEAR (digital.getBandAmount()[0], c.band, 1e-6f);
        EXPECT_NEAR (digital.getHighAmount()[0], c.high, 1e-6f);
    }
}

TEST (LumaroFilters, FormantCornersBlendTheVowelSets)
{
    auto note = [] (double hz) { return (float) (69.0 + 12.0 * std::log2 (hz / 440.0)); };
    FormantFilter formant (0);
    FilterControls c;
    c.formantX = 0.0f;
    c.formantY = 0.0f;
    c.resonance = 1.0f;
    c.blend = 0.0f;
    c.transpose = 2.0f;
    formant.applyControls (c);
    const float hz[] = { 650, 1080, 2650, 2900 };
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR (formant.getManager()->band (j)->getCutoffTarget()[0], note (hz[j]) + 2.0f, 1e-3f);
    EXPECT_NEAR (formant.getManager()->band (0)->getMinResonance(), 4.0f, 0.0f);
    EXPECT_NEAR (formant.getManager()->band (0)->getMaxResonance(), 30.0f, 0.0f);
    // Spread (the blend field here) 1 puts every band at note 80.
    c.blend = 1.0f;
    c.transpose = 0.0f;
    formant.applyControls (c);
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR (formant.getManager()->band (j)->getCutoffTarget()[0], 80.0f, 1e-4f);
    // Style 1 at (1, 1) is the fifth set; a style of 2 or more reads style 1.
    c.blend = 0.0f;
    c.formantX = 1.0f;
    c.formantY = 1.0f;
    c.style = 3;
    formant.applyControls (c);
    const float fifth[] = { 400, 1700, 2600, 3200 };
    for (int j = 0; j < 4; ++j)
        EXPECT_NEAR (formant.getManager()->band (j)->getCutoffTarget()[0], note (fifth[j]), 1e-3f);
}

// Every band blends the four corner sets of its style (style 0: sets 1, 2,
// 3, 4 at (0,0), (1,0), (0,1), (1,1); style 1: sets 1, 4, 2, 5) bilinearly
// in x and y: its centre (as a note), its resonance (Q = 4 + 26 r³) and its
// gain (held to ±15 dB by the band). Read from the band's settings once the
// filter has run a block, and from the settings a display computes.
TEST (LumaroFilters, FormantBandsBlendTheCornerSetsOfTheirStyle)
{
    struct Formant
    {
        double gainDb, resonance, hz;
    };
    const Formant sets[5][4] = {
        { { -2, 0.66, 650 }, { -8, 0.75, 1080 }, { -9, 1, 2650 }, { -10, 1, 2900 } },
        { { 0, 0.8, 290 }, { -15, 0.75, 1870 }, { -17, 1, 2800 }, { -20, 1, 3250 } },
        { { 0, 0.7, 350 }, { -20, 0.75, 600 }, { -17, 1, 2700 }, { -14, 1, 2900 } },
        { { -2, 0.7, 400 }, { -6, 0.75, 800 }, { -14, 1, 2600 }, { -14, 1, 2800 } },
        { { 0, 0.66, 400 }, { -14, 0.75, 1700 }, { -4, 1, 2600 }, { -14, 1, 3200 } },
    };
    const int corners[2][4] = { { 0, 1, 2, 3 }, { 0, 3, 1, 4 } };
    const auto note = [] (double hz) { return 69.0 + 12.0 * std::log2 (hz / 440.0); };
    const auto blend = [] (const double v[4], double x, double y) {
        const double top = v[0] + (v[1] - v[0]) * x, bottom = v[2] + (v[3] - v[2]) * x;
        return top + (bottom - top) * y;
    };
    for (int style : { 0, 1 })
        for (auto [x, y] : { std::pair { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 1.0f }, { 1.0f, 1.0f }, { 0.5f, 0.5f },
                             { 0.25f, 0.75f } })
        {
            SCOPED_TRACE (testing::Message() << "style " << style << " at (" << x << ", " << y << ")");
            FormantFilter played (style);
            FilterRig rig (played);
            rig.set (kFilterFormantX, x);
            rig.set (kFilterFormantY, y);
            rig.set (kFilterResonance, 1.0f);
            rig.set (kFilterTranspose, 3.0f);
            rig.run (std::vector<float> (128, 0.0f));

            FormantFilter shown (style);
            FilterControls c;
            c.formantX = x;
            c.formantY = y;
            c.resonance = 1.0f;
            c.blend = 0.0f;
            c.transpose = 3.0f;
            c.style = style;
            shown.applyControls (c);

            for (int j = 0; j < 4; ++j)
            {
                double notes[4], resonances[4], gains[4];
                for (int k = 0; k < 4; ++k)
                {
                    const auto& f = sets[corners[style][k]][j];
                    notes[k] = note (f.hz);
                    resonances[k] = f.resonance;
                    gains[k] = f.gainDb;
                }
                const double r = blend (resonances, x, y);
                const double damping = 1.0 / (4.0 + 26.0 * r * r * r);
                const double gain = std::pow (10.0, std::clamp (blend (gains, x, y), -15.0, 15.0) / 20.0);
                for (const bool fromBlock : { true, false })
                {
                    SCOPED_TRACE (testing::Message() << "band " << j << (fromBlock ? ", played" : ", shown"));
                    const auto* band = (fromBlock ? played : shown).getManager()->band (j);
                    EXPECT_NEAR (band->getCutoffTarget()[0], blend (notes, x, y) + 3.0, 1e-3);
                    EXPECT_NEAR (band->target (DigitalSvf::kDamping)[0], damping, 1e-5);
                    EXPECT_NEAR (band->target (DigitalSvf::kOutputGain)[0], gain, 1e-4);
                }
            }
        }
}

// A reset of some lanes clears those lanes' memories and leaves the other
// lanes running as if nothing had happened: after it, lanes 1 and 2 go on
// like a filter reset whole and lanes 0 and 3 like one never reset, to the
// bit, on both outputs of the crossover and through both stages of the
// state-variable filter.
TEST (LumaroFilters, AResetOfSomeLanesLeavesTheOthersRunning)
{
    const auto in = FilterRig::noise (4096, 11);
    const poly_lane_mask some (false, true, true, false);
    struct Runner
    {
        virtual ~Runner() = default;
        virtual Processor& filter() = 0;
        virtual void feed (const float* x, int n) = 0;
    };
    struct CrossoverRunner : Runner
    {
        LinkwitzRileyFilter crossover { 2500.0f };
        Output audio;
        CrossoverRunner()
        {
            crossover.plug (&audio, 0);
            crossover.setSampleRate (44100);
        }
        Processor& filter() override { return crossover; }
        void feed (const float* x, int n) override
        {
            for (int i = 0; i < n; ++i)
                audio.buffer[i] = x[i];
            crossover.process (n);
        }
    };
    struct SvfRunner : Runner
    {
        DigitalSvf svf;
        FilterRig rig { svf };
        SvfRunner()
        {
            rig.set (kFilterStyle, 1.0f); // two stages
            rig.set (kFilterResonance, 0.8f);
            rig.set (kFilterBlend, 0.7f);
        }
        Processor& filter() override { return svf; }
        void feed (const float* x, int n) override
        {
            for (int i = 0; i < n; ++i)
                rig.audio.buffer[i] = x[i];
            svf.process (n);
        }
    };
    const auto check = [&] (auto make, int outputs, const char* what) {
        SCOPED_TRACE (what);
        auto partly = make(), whole = make(), never = make();
        constexpr int block = 64;
        int differs = 0;
        for (int start = 0; start + block <= (int) in.size(); start += block)
        {
            if (start == 2048)
            {
                partly->filter().reset (some);
                whole->filter().reset (poly_lane_mask::all());
            }
            for (auto* r : { partly.get(), whole.get(), never.get() })
                r->feed (in.data() + start, block);
            if (start < 2048)
                continue;
            for (int o = 0; o < outputs; ++o)
                for (int i = 0; i < block; ++i)
                {
                    const poly_float got = partly->filter().outputBuffer (o)[i];
                    const poly_float reset = whole->filter().outputBuffer (o)[i];
                    const poly_float kept = never->filter().outputBuffer (o)[i];
                    for (int lane = 0; lane < 4; ++lane)
                        ASSERT_EQ (got[lane], some.lane (lane) ? reset[lane] : kept[lane])
                            << "output " << o << " lane " << lane << " sample " << start + i;
                    differs += reset[1] != kept[1] ? 1 : 0;
                }
        }
        EXPECT_GT (differs, 0) << "the reset changed nothing to tell the lanes apart by";
    };
    check ([] { return std::make_unique<CrossoverRunner>(); }, 2, "crossover");
    check ([] { return std::make_unique<SvfRunner>(); }, 1, "state-variable filter");
}

// The digital filter's low pass at its cutoff: the gain is Q, which the
// resonance sets as 0.5 + 15.5 r³, and the drive compensation divides the
// whole response by 2 r³ + 1, the pass band too. The 24 dB style's first
// stage adds 0 dB at the cutoff.
TEST (LumaroFilters, DigitalLowPassPeaksAtItsResonanceQ)
{
    const double cutoffHz = frequencyOfNote (69.0);
    for (float style : { 0.0f, 1.0f })
        for (float resonance : { 0.0f, 0.5f, 0.8f, 1.0f })
        {
            SCOPED_TRACE (testing::Message() << "style " << style << ", resonance " << resonance);
            const double t = (double) resonance * resonance * resonance;
            const double q = 0.5 + 15.5 * t, compensation = 2.0 * t + 1.0;
            auto gainAt = [&] (double hz) {
                DigitalSvf filter;
                FilterRig rig (filter);
                rig.set (kFilterCutoff, 69.0f);
                rig.set (kFilterResonance, resonance);
                rig.set (kFilterStyle, style);
                rig.set (kFilterBlend, 0.0f);
                // Small enough that the clipper stays linear.
                const double amplitude = 0.02;
                std::vector<float> in ((size_t) kRate);
                for (size_t i = 0; i < in.size(); ++i)
                    in[i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) i / kRate));
                const auto out = rig.run (in);
                double peak = 0.0;
                for (size_t i = out.size() / 2; i < out.size(); ++i)
                    peak = std::max (peak, (double) std::abs (out[i]));
                return 20.0 * std::log10 (peak / amplitude);
            };
            EXPECT_NEAR (gainAt (cutoffHz), 20.0 * std::log10 (q / compensation), 0.3);
            EXPECT_NEAR (gainAt (cutoffHz / 16.0), -20.0 * std::log10 (compensation), 0.3);
        }
}

namespace
{
// A model's level at one frequency against a 0.01 sine's, in dB: the second
// of two seconds, correlated with the sine and the cosine of the frequency
// over whole periods.
double sineGainDb (Processor& filter, const std::function<void (FilterRig&)>& setUp, double hz)
{
    FilterRig rig (filter);
    setUp (rig);
    const double amplitude = 0.01;
    std::vector<float> in ((size_t) (2 * kRate));
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (float) (amplitude * std::sin (2.0 * M_PI * hz * (double) i / kRate));
    const auto out = rig.run (in);
    const size_t start = (size_t) kRate;
    const size_t count = (size_t) (std::floor ((double) start * hz / kRate) * kRate / hz);
    double c = 0.0, s = 0.0;
    for (size_t i = start; i < start + count; ++i)
    {
        const double phase = 2.0 * M_PI * hz * (double) i / kRate;
        c += out[i] * std::cos (phase);
        s += out[i] * std::sin (phase);
    }
    return 20.0 * std::log10 (2.0 * std::hypot (c, s) / (double) count / amplitude + 1e-30);
}

// A one-pole stage of coefficient g (the tangent table's value) is the
// analog 1 / (1 + s) with its corner where tan (pi f / rate) = g / (1 - g):
// the frequency at which a stage of that coefficient sees w (in corners).
double frequencyAtCorners (double g, double w) { return kRate / M_PI * std::atan (w * g / (1.0 - g)); }
} // namespace

// The ladder mixes its input sum and four stage outputs by five weights per
// style (the notch, notch-spread and band/pass/notch rows here, the weights
// worked out from each style's formulas at its blend), so that at resonance
// 0 its answer is sum w_k L^k with L = 1 / (1 + j w): the notch blend's
// (1 - 2 L + 2 L^2)^2 cuts its cutoff, the notch spread cuts 0.414 and
// 2.414 times it, the band/pass/notch style goes from a band pass through a
// flat -3 dB to a notch. Where that sum is 0 the model lies 40 dB down.
TEST (LumaroFilters, TheLadderNotchAndBandPassNotchStylesMixTheirStagesByTheirWeights)
{
    const float cutoff = 83.0f; // 987.8 Hz
    const double g = ladderTangentTable().lookup ((float) (frequencyOfNote (cutoff) / kRate));
    const double spreadLow = std::sqrt (2.0) - 1.0, spreadHigh = std::sqrt (2.0) + 1.0;
    const struct
    {
        int style;
        float blend;
        double w[5];
        std::vector<double> corners;
    } cases[] = {
        { 2, 1.0f, { 1, -4, 8, -8, 4 }, { 0.125, 0.5, 1, 2, 8 } },
        { 2, 0.0f, { 0, 0, 0, 0, 1 }, { 0.125, 1, 8 } },
        { 2, 2.0f, { 1, -4, 6, -4, 1 }, { 0.125, 1, 8 } },
        { 2, 0.5f, { 0.25, -1, 2.5, -3, 2.25 }, { 0.125, 1, 8 } },
        { 3, 1.0f, { 1, -4, 12, -16, 8 }, { 0.125, spreadLow, 1, spreadHigh, 8 } },
        { 3, 0.0f, { 0, 0, 4, -8, 4 }, { 0.125, 1, 8 } },
        { 3, 2.0f, { 1, -4, 8, -8, 4 }, { 0.5, 1, 2 } },
        { 4, 0.0f, { 0, 1.4142136, -1.4142136, 0, 0 }, { 0.125, 1, 8 } },
        { 4, 0.5f, { 0.35355339, 0.70710678, -0.70710678, 0, 0 }, { 0.125, 1, 8 } },
        { 4, 1.0f, { 0.70710678, 0, 0, 0, 0 }, { 0.125, 1, 8 } },
        { 4, 2.0f, { 1, -2, 2, 0, 0 }, { 0.125, 1, 8 } },
    };
    for (const auto& c : cases)
        for (const double w : c.corners)
        {
            SCOPED_TRACE (testing::Message() << "style " << c.style << " at blend " << c.blend << ", " << w << " corners");
            const std::complex<double> stage = 1.0 / std::complex<double> (1.0, w);
            std::complex<double> sum = 0.0, power = 1.0;
            for (const double weight : c.w)
                sum += weight * power, power *= stage;
            LadderFilter ladder;
            const double got = sineGainDb (ladder, [&] (FilterRig& rig) {
                rig.set (kFilterCutoff, cutoff);
                rig.set (kFilterStyle, (float) c.style);
                rig.set (kFilterBlend, c.blend);
            }, frequencyAtCorners (g, w));
            if (std::abs (sum) < 1e-3)
                EXPECT_LT (got, -40.0);
            else
                EXPECT_NEAR (got, 20.0 * std::log10 (std::abs (sum)), 0.25);
        }
}

// The ladder's input gain at resonance 1 and 0 dB: the boost rb = 1 + sin 1
// (1 + 1 in the 12 dB style) is blended out towards the high pass; the
// notch spread takes the drive alone, and the band/pass/notch style blends
// from the boosted gain (blend 1 and below) to the drive alone (blend 2).
TEST (LumaroFilters, TheLadderDriveGainFollowsEachStyle)
{
    const double rb = 1.0 + std::sin (1.0);
    const struct
    {
        int style;
        float blend;
        double driveGain;
    } cases[] = {
        { 0, 1.5f, 2.0 + 0.5 * (1.0 - 2.0) },  { 1, 0.0f, rb },     { 2, 1.5f, rb + 0.5 * (1.0 - rb) },
        { 3, 0.0f, 1.0 },                       { 3, 2.0f, 1.0 },    { 4, 0.0f, rb },
        { 4, 1.5f, 1.0 + 0.5 * (rb + 0.5 * (1.0 - rb) - 1.0) }, { 4, 2.0f, 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "style " << c.style << " at blend " << c.blend);
        LadderFilter ladder;
        FilterRig rig (ladder);
        rig.set (kFilterResonance, 1.0f);
        rig.set (kFilterStyle, (float) c.style);
        rig.set (kFilterBlend, c.blend);
        rig.run (std::vector<float> (64));
        EXPECT_NEAR (ladder.target (LadderFilter::kDriveGain)[0], c.driveGain, 1e-5);
    }
}

// The dirty filter replaces its drive by the drive over 1 + k^2 / 2 (times
// the notch spread's scale) as far as its drive blend says: fully in the
// plain styles, by |d| in the notch blend, by min(1 - d, 1) in the notch
// spread and band/pass/notch styles (d = blend - 1).
TEST (LumaroFilters, TheDirtyFiltersDriveBlendFollowsItsStyleAndBlend)
{
    const struct
    {
        int style;
        float blend, driveBlend, notchScale;
    } cases[] = {
        { 0, 0.5f, 1, 1 },  { 1, 1.5f, 1, 1 },   { 2, 0.0f, 1, 1 },    { 2, 1.0f, 0, 1 },    { 2, 1.5f, 0.5f, 1 },
        { 3, 0.0f, 1, 2 },  { 3, 1.0f, 1, 1.5f }, { 3, 1.5f, 0.5f, 1.25f }, { 3, 2.0f, 0, 1 }, { 4, 0.0f, 1, 1 },
        { 4, 1.5f, 0.5f, 1 }, { 4, 2.0f, 0, 1 }, { 7, 2.0f, 1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "style " << c.style << " at blend " << c.blend);
        DirtyFilter dirty;
        FilterRig rig (dirty);
        rig.set (kFilterStyle, (float) c.style);
        rig.set (kFilterBlend, c.blend);
        rig.run (std::vector<float> (64));
        EXPECT_NEAR (dirty.target (DirtyFilter::kDriveBlend)[0], c.driveBlend, 1e-6f);
        EXPECT_NEAR (dirty.target (DirtyFilter::kNotchDriveScale)[0], c.notchScale, 1e-6f);
    }

    // In the notch blend, blends 0 and 1 both pass a held level through the
    // low pass alone (pre = 1.4 in / ((1 + k^2)(g^2 - g + 1)) at DC), and
    // differ only in the drive blend: 1 at blend 0, so the loop's input is
    // pre / (1 + k^2 / 2), 0 at blend 1, so it is pre itself. With the loop's
    // own feedback K = k / (1 - k (g - g^2)) the settled levels stand in the
    // ratio (1 + K) / (1 / (1 + k^2 / 2) + K), here about 1.27 (at
    // resonance 0.5: at 1 this loop rings on by itself).
    const float cutoff = 48.0f;
    const double g = ladderTangentTable().lookup ((float) (frequencyOfNote (cutoff) / kRate));
    const double k = 2.0500002 * std::sqrt (0.5) + 0.1; // resonance 0.5, a coefficient below 0.06
    const double K = k / (1.0 - k * (g - g * g));
    const double expected = (1.0 + K) / (1.0 / (1.0 + 0.5 * k * k) + K);
    ASSERT_GT (expected, 1.25);
    auto settled = [&] (float blend) {
        DirtyFilter dirty;
        FilterRig rig (dirty);
        rig.set (kFilterCutoff, cutoff);
        rig.set (kFilterResonance, 0.5f);
        rig.set (kFilterStyle, 2.0f);
        rig.set (kFilterBlend, blend);
        return (double) rig.run (std::vector<float> ((size_t) kRate, 0.01f)).back();
    };
    EXPECT_NEAR (settled (1.0f) / settled (0.0f), expected, 0.002);
}

// The diode filter's two-pole pre-filter, HP = s^2 / (s^2 + s + 1) at a
// corner of the cutoff times its ratio, takes the input's place as far as
// its amount says (m = x + (HP x - x) amount): the low shelf (style 0) at
// half the cutoff by (blend / 2)^2, the low cut (other styles) fully, its
// corner from 2^-9 to 2^-1 of the cutoff as the blend goes from 0 to 2.
// Against the input passed unchanged (style 0, blend 0), the model's level
// is the pre-filter's.
TEST (LumaroFilters, TheDiodePreFilterShelvesOrCutsTheLowEndByStyleAndBlend)
{
    const float cutoff = 93.0f; // 1760 Hz
    const double g = ladderTangentTable().lookup ((float) (frequencyOfNote (cutoff) / kRate));
    const struct
    {
        int style;
        float blend;
        double ratio, amount;
    } cases[] = {
        { 1, 2.0f, 0.5, 1.0 },       { 1, 1.5f, 0.125, 1.0 },       { 1, 1.0f, 1.0 / 32.0, 1.0 },
        { 1, 0.0f, 1.0 / 512.0, 1.0 }, { 5, 2.0f, 0.5, 1.0 },         { 0, 2.0f, 0.5, 1.0 },
        { 0, 1.0f, 0.5, 0.25 },      { 0, 0.5f, 0.5, 0.0625 },
    };
    for (const double hz : { 55.0, 110.0, 440.0 })
    {
        DiodeFilter plain;
        const double reference = sineGainDb (plain, [&] (FilterRig& rig) { rig.set (kFilterCutoff, cutoff); }, hz);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (testing::Message() << "style " << c.style << " at blend " << c.blend << ", " << hz << " Hz");
            const double h = g * c.ratio;
            const std::complex<double> s (0.0, std::tan (M_PI * hz / kRate) / (h / (1.0 - h)));
            const std::complex<double> highPass = s * s / (s * s + s + 1.0);
            const double expected = 20.0 * std::log10 (std::abs (1.0 + (highPass - 1.0) * c.amount));
            DiodeFilter diode;
            const double got = sineGainDb (diode, [&] (FilterRig& rig) {
                rig.set (kFilterCutoff, cutoff);
                rig.set (kFilterStyle, (float) c.style);
                rig.set (kFilterBlend, c.blend);
            }, hz);
            EXPECT_NEAR (got - reference, expected, 0.3);
        }
    }
}
