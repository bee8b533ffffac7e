// Midtine: where its tines sit, the processor's glides, cascade, output stage
// and state, its card in a patch, and the small generic module "fx.midtine".

#include "CardRenderSupport.h"
#include "ParameterStateText.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "TineTestSupport.h"
#include "engine/ModuleRegistry.h"
#include "hosted/midtine/MidtineModule.h"
#include "hosted/midtine/MidtineProcessor.h"
#include "hosted/midtine/MidtineRegistration.h"
#include "hosted/midtine/MidtineTines.h"
#include "modules/filter/FilterMath.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_midtine;
using namespace brimvale::test;

namespace
{
// Takes the value in the parameter's own units and converts it to the 0..1 scale that the host
// call expects. A fatal assertion in a helper ends only the helper, so after an unknown id the
// calling test goes on with that setting unchanged.
void setParam (MidtineAudioProcessor& p, const juce::String& id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    ASSERT_NE (param, nullptr) << id;
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// The generator is seeded, so two calls with the same arguments give the same samples. Tests that
// compare two runs sample by sample depend on that. Values lie from -level up to just below
// +level.
std::vector<float> noise (int n, float level, int seed = 7)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& v : x)
        v = level * (2.0f * random.nextFloat() - 1.0f);
    return x;
}

// The left channel of `input` through the processor in blocks of `block`.
std::vector<float> run (MidtineAudioProcessor& p, const std::vector<float>& input, int block = 32)
{
    // Both channels get the same input and only the left one is kept. Glides and filter memory
    // live in the processor, so a second call on the same object carries on from where the first
    // one ended.
    std::vector<float> out (input.size());
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (size_t start = 0; start < input.size(); start += (size_t) block)
    {
        // The last block may be short: 2000 samples in blocks of 32 give 62 full blocks and one of
        // 16. The buffer is resized to n, so the processor sees the true length and no stale
        // samples.
        const int n = (int) std::min ((size_t) block, input.size() - start);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input.data() + start, n);
        p.processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out.begin() + (long) start);
    }
    return out;
}

// Looks at the whole array, not just the part a plan uses, so a slot past the planned count would
// be counted too if it held the asked state.
int countState (const std::array<Tine, tineCapacity>& tines, Tine::State state)
{
    int n = 0;
    for (const auto& t : tines)
        n += t.state == state ? 1 : 0;
    return n;
}

} // namespace

// The band runs from 20 Hz to 0.475 of the rate. At 44.1 kHz, 21000 Hz is 52.5 Hz past the top:
// Wrap goes on from the bottom, 20 + 52.5 = 72.5, and Mirror turns back, 20947.5 - 52.5 = 20895. 0
// Hz is 20 Hz below the bottom, so it wraps to 20927.5 and mirrors to 40.
TEST (MidtineTines, FoldsAtTheBandEdges)
{
    const float top = bandTopHz (44100.0);
    EXPECT_FLOAT_EQ (top, 20947.5f);
    EXPECT_FLOAT_EQ (bandTopHz (48000.0), 22800.0f);
    EXPECT_NEAR (wrapIntoRange (21000.0, 20.0f, top), 72.5f, 1e-3f);
    EXPECT_NEAR (wrapIntoRange (0.0, 20.0f, top), 20927.5f, 1e-2f);
    EXPECT_NEAR (mirrorIntoRange (21000.0, 20.0f, top), 20895.0f, 1e-2f);
    EXPECT_NEAR (mirrorIntoRange (0.0, 20.0f, top), 40.0f, 1e-3f);
    // The processor's own fold functions and the single-precision ones must land on the same
    // spots. Floats near 21000 are about 0.002 apart, which is why the float Wrap gets a wider
    // tolerance than the double one.
    EXPECT_NEAR (MidtineAudioProcessor::wrapIntoRange (21000.0, 20.0f, top), 72.5f, 1e-3f);
    EXPECT_NEAR (MidtineAudioProcessor::mirrorIntoRange (0.0, 20.0f, top), 40.0f, 1e-3f);
    EXPECT_NEAR (wrapIntoRangeF (21000.0f, 20.0f, top), 72.5f, 1e-2f);
    EXPECT_NEAR (mirrorIntoRangeF (0.0f, 20.0f, top), 40.0f, 1e-3f);
}

// planTines returns how many tines the layout uses, 2 x perSide + 1 after any cap, while each
// tine's state says whether it is heard. The two numbers differ as soon as a tine is dropped.
TEST (MidtineTines, CountsWeightsAndDroppedTines)
{
    struct Case
    {
        const char* what;
        int perSide;
        bool multiplicative;
        int mode;
        int used;
        int sounding;
    };
    // In the last row the tines stand 100 Hz apart from -500 to 1500 Hz. The six at -500 to 0 Hz
    // fall below the band and 15 of the 21 remain. The capped row keeps 5 a side, so 2 x 5 + 1 =
    // 11.
    const Case cases[] = {
        { "amount 0", 0, false, foldRegular, 1, 1 },
        { "amount 64", 64, false, foldWrap, 129, 129 },
        { "multiplicative Wrap caps at 5 a side", 20, true, foldWrap, 11, 11 },
        { "multiplicative Mirror keeps all", 20, true, foldMirror, 41, 41 },
        { "linear below 20 Hz is dropped", 10, false, foldRegular, 21, 15 },
    };
    for (const auto& c : cases)
    {
        TineLayout layout;
        layout.perSide = c.perSide;
        layout.multiplicative = c.multiplicative;
        layout.foldMode = c.mode;
        layout.spread = c.multiplicative ? 1.05 : 100.0;
        // Only the row with 10 a side needs the lower centre, since it pushes its tines below 20
        // Hz. A new row that also uses 10 a side would get 500 Hz as well.
        layout.centreHz = c.perSide == 10 ? 500.0 : 1000.0;
        layout.damp = 0.0f;
        std::array<Tine, tineCapacity> tines;
        EXPECT_EQ (planTines (layout, tines), c.used) << c.what;
        EXPECT_EQ (countState (tines, Tine::sounding), c.sounding) << c.what;
    }

    TineLayout damped;
    damped.perSide = 4;
    damped.damp = 1.0f;
    std::array<Tine, tineCapacity> tines;
    planTines (damped, tines);
    // The weight is 1 - |d| / (perSide + 1) x damp, with d the distance from the centre tine. With
    // 4 a side and full damping the outermost tine gets 1 - 4/5 = 0.2, so even that one never
    // reaches zero.
    const float expected[] = { 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 0.8f, 0.6f, 0.4f, 0.2f };
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR (tines[(size_t) i].weight, expected[i], 1e-6f) << i;
    EXPECT_NEAR (tines[4].frequencyHz, 1000.0004f, 1e-3f) << "the index offset";

    // Multiplicative Mirror mutes what folds to between 35 and 45 Hz.
    TineLayout mirror;
    // The three tines start at 13.3, 40 and 120 Hz. The middle one sits inside the muted range and
    // the upper one well outside it. The lowest folds to about 26.7 Hz and is not checked.
    mirror.perSide = 1;
    mirror.multiplicative = true;
    mirror.foldMode = foldMirror;
    mirror.centreHz = 40.0;
    mirror.spread = 3.0;
    planTines (mirror, tines);
    EXPECT_EQ (tines[1].state, Tine::weightedAway);
    EXPECT_EQ (tines[2].state, Tine::sounding);
}

// Ramps: 20 ms after a second preparation (881 steps at 44.1 kHz, 959 at
// 48 kHz), the Smooth Time otherwise (1 ms = 44 steps at 44.1 kHz).
TEST (MidtineProcessor, GlideLengths)
{
    // Feeds one sample per block, so the number of blocks is the length of the glide in samples.
    // The comparison with 12 is exact, which means the ramp has to land on its target and not
    // merely come near it. The limit of 10000 turns a glide that never arrives into a failed count
    // instead of an endless loop.
    auto stepsToSettle = [] (double rate, bool preparedTwice) {
        MidtineAudioProcessor p;
        p.prepareToPlay (rate, 1);
        run (p, std::vector<float> (1, 0.0f), 1);
        if (preparedTwice)
            p.prepareToPlay (rate, 1);
        setParam (p, "gain", 12.0f);
        int steps = 0;
        while (p.currentGainDb() != 12.0f && steps < 10000)
        {
            run (p, std::vector<float> (1, 0.0f), 1);
            ++steps;
        }
        return steps;
    };
    // 20 ms are 882 samples at 44.1 kHz and 960 at 48 kHz, and the gain reads its final value one
    // step earlier. 1 ms is 44.1 samples, which gives 44.
    EXPECT_EQ (stepsToSettle (44100.0, true), 881);
    EXPECT_EQ (stepsToSettle (48000.0, true), 959);
    EXPECT_EQ (stepsToSettle (44100.0, false), 44);
}

// Gain stays at its default of 0 dB, where a bell changes nothing, so even 129 of them in a row
// may add only rounding error. The noise peaks at 0.5, below the limiter's 0.95 ceiling, so the
// output stage leaves it alone too.
TEST (MidtineProcessor, UnityGainPassesTheInputAndWetOnlyIsSilent)
{
    MidtineAudioProcessor p;
    setParam (p, "amount", 64.0f);
    setParam (p, "freqMode", 1.0f); // every tine folded into the band
    p.prepareToPlay (48000.0, 32);
    const auto in = noise (4800, 0.5f);
    const auto out = run (p, in);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR (out[i], in[i], 1e-5f) << i;
    // Asked for after the run, once blocks have been played with these settings. It shows that the
    // match above came from a full cascade and not from tines that were left out.
    EXPECT_EQ (p.soundingTines(), 129);

    // Wet only plays the cascade's output less the input. At 0 dB the two are equal, so nothing
    // but rounding remains.
    setParam (p, "wetOnly", 1.0f);
    const auto wet = run (p, in, 100); // longer than prepared: run in pieces
    EXPECT_LT (peakOf (wet), 1e-5f);
}

TEST (MidtineProcessor, BellLimiterAndCeilings)
{
    struct Case
    {
        const char* what;
        bool multiplicative;
        int mode;
        bool limiter;
        float maxPeak; // 0: must exceed 1
    };
    // The last two rows switch the limiter off and still expect a ceiling, because multiplicative
    // spacing with Wrap or Mirror clips at 0.8 by itself. The linear row with the limiter off has
    // to exceed 1, which shows that nothing else holds the level down.
    const Case cases[] = {
        { "linear, limiter on", false, foldRegular, true, 0.95f },
        { "linear, limiter off", false, foldMirror, false, 0.0f },
        { "multiplicative Wrap forces 0.8", true, foldWrap, false, 0.8f },
        { "multiplicative Mirror forces 0.8", true, foldMirror, false, 0.8f },
    };
    for (const auto& c : cases)
    {
        MidtineAudioProcessor p;
        // 24 dB on every bell without damping drives the noise far beyond full scale, so the
        // ceilings are really put to work.
        setParam (p, "gain", 24.0f);
        setParam (p, "amount", 8.0f);
        setParam (p, "damp", 0.0f);
        setParam (p, "spreadMode", c.multiplicative ? 1.0f : 0.0f);
        setParam (p, "freqMode", (float) c.mode);
        setParam (p, "hardLimiter", c.limiter ? 1.0f : 0.0f);
        p.prepareToPlay (48000.0, 32);
        const auto out = run (p, noise (9600, 0.5f));
        if (c.maxPeak > 0.0f)
            EXPECT_LE (peakOf (out), c.maxPeak) << c.what;
        else
            EXPECT_GT (peakOf (out), 1.0f) << c.what;
    }

    // One bell of +12 dB at 1 kHz: the tone there is raised by 12 dB, one
    // far away is not.
    MidtineAudioProcessor bell;
    setParam (bell, "gain", 12.0f);
    setParam (bell, "amount", 0.0f);
    bell.prepareToPlay (48000.0, 32);
    // At 0.05 the tone raised by 12 dB reaches about 0.2, well under the limiter, so the gain
    // measured is the bell's own. The same processor plays both tones one after the other.
    for (const auto& [hz, db] : { std::pair { 1000.0, 12.0 }, std::pair { 5000.0, 0.0 } })
    {
        const auto out = run (bell, sineTone (hz, 48000.0, 9600, 0.05f));
        EXPECT_NEAR (toDb (toneAmplitude (out, hz, 48000.0, 4800) / 0.05), db, 0.3) << hz;
    }

    // Q above 100 sounds as 100.
    auto withQ = [] (float q) {
        MidtineAudioProcessor p;
        setParam (p, "gain", 9.0f);
        setParam (p, "q", q);
        p.prepareToPlay (48000.0, 32);
        return run (p, noise (2000, 0.3f));
    };
    EXPECT_EQ (withQ (500.0f), withQ (100.0f));
}

// The cascade a tone meets: tine d (-F..F) at the centre plus d spreads (or
// times the ratio to the power d), plus 0.0001 Hz per index, folded by the
// mode into 20 Hz .. 0.475 of the rate; gain w x Gain dB with w = 1 - |d| /
// (F + 1) x Dampening; Q held within 0.1 .. 100.
TEST (MidtineProcessor, ATonePassesTheCascadeOfItsTines)
{
    struct Case
    {
        const char* what;
        float gain, centre, spread;
        int perSide;
        bool multiplicative;
        int mode;
        float q, damp;
        bool wetOnly;
        double probe;
    };
    // Some rows by number: 1600 Hz is the tine two steps up, with weight 1 - 2/3 x 0.5 = 0.667 and
    // so 6 of the 9 dB. The lowest ratio tine is 500 / 4 = 125 Hz. In the fold rows the lower tine
    // starts at 100 - 150 = -50 Hz, which Wrap takes to 22730 Hz and Mirror to 90 Hz, both within
    // 40 Hz of the probe.
    const Case cases[] = {
        { "linear, on the centre", 9.0f, 1000.0f, 300.0f, 2, false, foldRegular, 10.0f, 0.5f, false, 1000.0 },
        { "linear, on a damped tine", 9.0f, 1000.0f, 300.0f, 2, false, foldRegular, 10.0f, 0.5f, false, 1600.0 },
        { "linear, between tines", 9.0f, 1000.0f, 300.0f, 2, false, foldRegular, 10.0f, 0.5f, false, 1150.0 },
        { "linear cut, no damping", -12.0f, 2000.0f, 500.0f, 3, false, foldRegular, 20.0f, 0.0f, false, 3500.0 },
        { "ratio spread, the tine above", 12.0f, 500.0f, 2.0f, 2, true, foldRegular, 15.0f, 0.5f, false, 1000.0 },
        { "ratio spread, the lowest", 12.0f, 500.0f, 2.0f, 2, true, foldRegular, 15.0f, 0.5f, false, 125.0 },
        { "Q past 100 plays 100", 12.0f, 1000.0f, 100.0f, 0, false, foldRegular, 700.0f, 0.0f, false, 1003.0 },
        { "Wrap brings a tine from below into the top", 6.0f, 100.0f, 150.0f, 1, false, foldWrap, 10.0f, 0.0f, false,
          22800.0 - 30.0 },
        { "Mirror brings it back above 20 Hz", 6.0f, 100.0f, 150.0f, 1, false, foldMirror, 10.0f, 0.0f, false, 70.0 },
        { "wet only is the change the bells make", 9.0f, 1000.0f, 300.0f, 2, false, foldRegular, 10.0f, 0.5f, true, 1000.0 },
        { "wet only, between tines", 9.0f, 1000.0f, 300.0f, 2, false, foldRegular, 10.0f, 0.5f, true, 1450.0 },
    };
    constexpr double rate = 48000.0;
    const double top = 22800.0;
    for (const auto& c : cases)
    {
        MidtineAudioProcessor p;
        setParam (p, "gain", c.gain);
        setParam (p, "freq", c.centre);
        // Just the spread that the chosen mode reads is set. The other one keeps its default and
        // must have no effect on the result.
        setParam (p, c.multiplicative ? "spreadRatio" : "spreadHz", c.spread);
        setParam (p, "amount", (float) c.perSide);
        setParam (p, "spreadMode", c.multiplicative ? 1.0f : 0.0f);
        setParam (p, "freqMode", (float) c.mode);
        setParam (p, "q", c.q);
        setParam (p, "damp", c.damp);
        setParam (p, "wetOnly", c.wetOnly ? 1.0f : 0.0f);
        p.prepareToPlay (rate, 32);
        // The model multiplies complex responses, not levels. Wet only needs the phase, since |h -
        // 1| is not the same as |h| - 1.
        std::complex<double> h (1.0, 0.0);
        for (int i = 0; i <= 2 * c.perSide; ++i)
        {
            const int d = i - c.perSide;
            double f = (c.multiplicative ? c.centre * std::pow ((double) c.spread, d) : c.centre + d * (double) c.spread) + 0.0001 * i;
            // fmod keeps the sign of its first argument, so the period is added and the remainder
            // taken again. For -50 Hz: -70, then 22710, then 20 + 22710 = 22730 Hz.
            if (c.mode == foldWrap)
                f = 20.0 + std::fmod (std::fmod (f - 20.0, top - 20.0) + (top - 20.0), top - 20.0);
            else if (c.mode == foldMirror)
            {
                // A mirrored frequency repeats every two band widths, and the second half of that
                // period runs backwards. For -50 Hz the remainder is 45560 - 70 = 45490, past the
                // band width of 22780, so it becomes 70 and f is 90 Hz.
                double r = std::fmod (std::fmod (f - 20.0, 2.0 * (top - 20.0)) + 2.0 * (top - 20.0), 2.0 * (top - 20.0));
                f = 20.0 + (r > top - 20.0 ? 2.0 * (top - 20.0) - r : r);
            }
            // A folded frequency is already inside the band, so this can skip a tine only in the
            // regular mode, where tines outside the band are not played.
            if (f < 20.0 || f > top)
                continue;
            // The weight scales the gain in dB, not the amplitude, and only then is it turned into
            // a factor.
            const double w = 1.0 - std::abs (d) / (c.perSide + 1.0) * c.damp;
            h *= peakingBell (f, std::clamp ((double) c.q, 0.1, 100.0), std::pow (10.0, w * c.gain / 20.0), c.probe, rate);
        }
        const double expected = std::abs (c.wetOnly ? h - 1.0 : h);
        const auto out = run (p, sineTone (c.probe, rate, 48000, 0.05f));
        // The fixed part of the tolerance matters where the expected level is small, as in the
        // wet-only row between tines. The 3 percent governs the larger levels.
        EXPECT_NEAR (toneAmplitude (out, c.probe, rate, 24000) / 0.05, expected, 0.01 + 0.03 * expected) << c.what;
    }
}

// The tines are JUCE's single-precision peaking filters: their coefficients
// from Coefficients<float>::makePeakFilter, run block by block by
// IIR::Filter<float>. A burst and the silence after it (where the filters'
// memory dies away) come out bit for bit as such a cascade gives them.
TEST (MidtineProcessor, TheTinesAreJucesSinglePrecisionPeakFilters)
{
    struct Case
    {
        const char* what;
        float gain, centre, spread, q, damp;
        int perSide;
    };
    const Case cases[] = {
        { "boost, narrow", 12.0f, 1000.0f, 100.0f, 20.0f, 0.5f, 3 },
        { "cut, wide, low", -9.0f, 120.0f, 45.0f, 2.5f, 0.25f, 2 },
    };
    constexpr double rate = 48000.0;
    constexpr int block = 32;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MidtineAudioProcessor p;
        p.prepareToPlay (rate, block);
        // Set after prepareToPlay together with the other values. With no smoothing time they
        // apply at once, and any leftover glide in the first block would break the exact
        // comparison below.
        setParam (p, "smoothTime", 0.0f); // the first block plays the settings themselves
        setParam (p, "hardLimiter", 0.0f);
        setParam (p, "gain", c.gain);
        setParam (p, "freq", c.centre);
        setParam (p, "spreadHz", c.spread);
        setParam (p, "q", c.q);
        setParam (p, "damp", c.damp);
        setParam (p, "amount", (float) c.perSide);
        // Reads the values back instead of using the table's, because a parameter may round to its
        // steps or lose a little in the conversion to 0..1. The reference cascade must be designed
        // from exactly the floats that the processor sees.
        const float gain = p.parameters.getRawParameterValue ("gain")->load();
        const float centre = p.parameters.getRawParameterValue ("freq")->load();
        const float spread = p.parameters.getRawParameterValue ("spreadHz")->load();
        const float q = p.parameters.getRawParameterValue ("q")->load();
        const float damp = p.parameters.getRawParameterValue ("damp")->load();

        // One filter per tine, for one channel, because run returns only the left. Their order
        // from the lowest index up counts as well: in single precision another order of the same
        // filters rounds differently.
        std::vector<juce::dsp::IIR::Filter<float>> cascade;
        const int f = c.perSide;
        for (int i = 0; i <= 2 * f; ++i)
        {
            const int d = i - f;
            // The sum is made in double and rounded to float once, while the weight is computed in
            // float throughout. Changing either precision can move a coefficient by its last bit
            // and make samples differ.
            const float hz = (float) ((double) centre + d * (double) spread + 0.0001 * i);
            const float w = 1.0f - (float) std::abs (d) / (float) (f + 1) * damp;
            cascade.emplace_back (juce::dsp::IIR::Coefficients<float>::makePeakFilter (
                rate, hz, q, juce::Decibels::decibelsToGain (w * gain)));
        }

        // 8 blocks of noise, 256 samples, are followed by 992 blocks of silence, long enough for
        // the filters to ring down to extremely small values.
        auto input = noise (1000 * block, 0.3f);
        std::fill (input.begin() + 8 * block, input.end(), 0.0f);
        const auto out = run (p, input, block);
        std::vector<float> expected = input;
        // The reference uses the same block length as the processor. JUCE's filter by default
        // snaps tiny memory values to zero at the end of each process call, so other block borders
        // could alter the tail.
        for (size_t start = 0; start < expected.size(); start += block)
            for (auto& filter : cascade)
            {
                float* x = expected.data() + start;
                juce::dsp::AudioBlock<float> audio (&x, 1, block);
                filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
            }
        // Counting the unequal samples reports the extent of a mismatch in one number. The peak
        // check afterwards rules out two silent outputs that match trivially.
        int differ = 0;
        for (size_t i = 0; i < out.size(); ++i)
            differ += out[i] != expected[i] ? 1 : 0;
        EXPECT_EQ (differ, 0);
        EXPECT_GT (peakOf (out, 0, 8 * block), 0.2f);
    }
}

// A NaN at the input gives silence for that block, and the tines do not keep
// it: the sine after it comes through again.
TEST (MidtineProcessor, ANonFiniteInputDoesNotLatch)
{
    MidtineAudioProcessor p;
    setParam (p, "gain", 6.0f);
    p.prepareToPlay (48000.0, 32);
    auto in = sineTone (1000.0, 48000.0, 4800, 0.2f);
    // Sample 40 lies in the second block of 32, so the filters already hold memory of the sine
    // when the NaN arrives.
    in[40] = std::numeric_limits<float>::quiet_NaN();
    const auto out = run (p, in);
    for (float x : out)
        ASSERT_TRUE (std::isfinite (x));
    EXPECT_GT (peakOf (out, 2400), 0.1f);
}

// A mono block touches only the channel-0 filters: a tine it leaves idle is
// reset on channel 0 alone, so the right channel rings on afterwards as if
// the mono block had never come.
TEST (MidtineProcessor, AMonoBlockLeavesTheRightChannelsTinesAlone)
{
    // Index 0 holds the run without the mono block, index 1 the run with it. Both start from a new
    // processor and the same noise.
    std::vector<float> right[2];
    for (int withMono = 0; withMono < 2; ++withMono)
    {
        MidtineAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        setParam (p, "smoothTime", 0.0f);
        setParam (p, "gain", 12.0f);
        setParam (p, "amount", 1.0f);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> stereo (2, 32);
        const auto in = noise (32, 0.3f);
        for (int c = 0; c < 2; ++c)
            stereo.copyFrom (c, 0, in.data(), 32);
        p.processBlock (stereo, midi);
        if (withMono == 1)
        {
            // An amount of 0 leaves one tine in use, so the other two of the three go idle for
            // this block. With the smoothing time at 0, the change takes effect in the block
            // itself.
            setParam (p, "amount", 0.0f); // tines 1 and 2 idle
            juce::AudioBuffer<float> mono (1, 32);
            mono.copyFrom (0, 0, in.data(), 32);
            p.processBlock (mono, midi);
            setParam (p, "amount", 1.0f);
        }
        // With silent input, whatever comes out is the ringing left from the first block. If the
        // mono block had reset the right channel's filters, part of that ringing would be gone.
        stereo.clear();
        p.processBlock (stereo, midi);
        right[withMono].assign (stereo.getReadPointer (1), stereo.getReadPointer (1) + 32);
    }
    // The ringing must be audible in the reference run, otherwise two silent channels would pass
    // as equal.
    EXPECT_GT (peakOf (right[0]), 1e-3f);
    EXPECT_EQ (right[1], right[0]);
}

TEST (MidtineProcessor, ParametersLayoutsAndRegistration)
{
    MidtineAudioProcessor p;
    EXPECT_EQ (p.getParameters().size(), 13);
    // The cast also proves the kind of parameter: the count is a whole number, with 2 as its
    // default, and not a float that happens to be shown without decimals.
    auto* amount = dynamic_cast<juce::AudioParameterInt*> (p.parameters.getParameter ("amount"));
    ASSERT_NE (amount, nullptr);
    EXPECT_EQ (amount->getName (64), "Filter Count");
    EXPECT_EQ (amount->get(), 2);
    EXPECT_EQ (p.parameters.getParameter ("linear")->getName (64), "Linear View");
    // The continuous ranges show JUCE's own text, seven decimals.
    for (const auto& [id, text] : { std::pair { "gain", "0.0000000" }, std::pair { "damp", "0.5000000" },
                                    std::pair { "smoothTime", "1.0000000" } })
    {
        auto* param = p.parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        EXPECT_EQ (param->getText (param->getValue(), 0), text) << id;
    }
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);

    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Input and output must have the same layout, and that layout must be mono or stereo. The 5.1
    // case matches on both sides and is still refused.
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (p.isBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (p.isBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));

    const auto* entry = findModuleType (getModuleRegistry(), "plugin.midtine");
    ASSERT_NE (entry, nullptr);
    EXPECT_EQ (entry->info.category, 3);
    EXPECT_TRUE (entry->info.description.startsWith ("Up to 129 bell filters"));
    EXPECT_EQ (midtineHostedInfo().width, 600);
    // Builds the processor through the host's factory by name. The cast fails on a null pointer as
    // well as on a processor of another type.
    auto made = brimvale::plugins::createHostedProcessor ("midtine", 48000.0);
    EXPECT_NE (dynamic_cast<MidtineAudioProcessor*> (made.get()), nullptr);
}

TEST (MidtineProcessor, StatesRoundTripAndHostileOnesChangeNothing)
{
    MidtineAudioProcessor a;
    // The values are moved away from their usual settings, so a state that was ignored on loading
    // would not compare equal to the saved one.
    setParam (a, "linear", 1.0f);
    setParam (a, "q", 333.3f);
    setParam (a, "freqMode", 2.0f);
    const auto saved = stateOf (a);
    MidtineAudioProcessor b;
    b.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (b), saved);

    const juce::MemoryBlock hostile[] = {
        deeplyNestedState ("Parameters"),
        binaryXml ("<Parameters><PARAM id=\"gain\" value=\"nan\"/><PARAM id=\"freq\" value=\"inf\"/></Parameters>"),
        binaryXml ("<parameters><PARAM id=\"gain\" value=\"3\"/></parameters>"),
        juce::MemoryBlock ("VC2!\xff\xff\xff\x7f", 8),
    };
    for (const auto& bytes : hostile)
    {
        MidtineAudioProcessor p;
        // Gain is moved off its default first. That way a rejected state that reset the parameters
        // would be noticed, not only one that was applied.
        setParam (p, "gain", 5.0f);
        const auto before = stateOf (p);
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());
        EXPECT_EQ (brimvale::test::playedState (stateOf (p)), brimvale::test::playedState (before));
        EXPECT_FALSE (stateOf (p).toString().containsIgnoreCase ("nan"));
    }
    // A state that leaves a parameter out keeps that parameter's value.
    MidtineAudioProcessor partial;
    // 0.9 differs from the default of 0.5, so the check can tell a value that was kept from one
    // that was reset.
    setParam (partial, "damp", 0.9f);
    const auto some = binaryXml ("<Parameters><PARAM id=\"gain\" value=\"3\"/></Parameters>");
    partial.setStateInformation (some.getData(), (int) some.getSize());
    EXPECT_NEAR (partial.parameters.getRawParameterValue ("damp")->load(), 0.9f, 1e-6f);
    EXPECT_NEAR (partial.parameters.getRawParameterValue ("gain")->load(), 3.0f, 1e-6f);
}

// A value between the parameter's steps, or beyond its range, and stray
// attributes: what is saved next is the same whatever played before, and it
// reads back to itself (found by the fuzz stage).
TEST (MidtineProcessor, RestoredStatesSaveTheSameWhateverCameBefore)
{
    const auto odd = binaryXml ("<Parameters><PARAM id=\"spreadRatio\" value=\"1.23456789\"/>"
                                "<PARAM id=\"freqMode\" -1e39value=\"2\"/><PARAM id=\"q\" value=\"5000\"/>"
                                "<EXTRA id=\"other\" value=\"1\"/></Parameters>");
    MidtineAudioProcessor fresh, played;
    // This processor already holds what the odd state rounds and clamps to, 1.2346 and 1000, so
    // loading changes neither value there. In the other one both values do change. The saved bytes
    // must not reveal which of the two happened.
    setParam (played, "spreadRatio", 1.2346f);
    setParam (played, "q", 1000.0f);
    fresh.setStateInformation (odd.getData(), (int) odd.getSize());
    played.setStateInformation (odd.getData(), (int) odd.getSize());
    const auto saved = stateOf (fresh);
    EXPECT_EQ (stateOf (played), saved);
    MidtineAudioProcessor again;
    again.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateOf (again), saved);
    EXPECT_NEAR (again.parameters.getRawParameterValue ("spreadRatio")->load(), 1.2346f, 1e-6f);
    EXPECT_FLOAT_EQ (again.parameters.getRawParameterValue ("q")->load(), 1000.0f);
}

// The example: noise through the card at +12 dB shows the bell at 1 kHz.
TEST (MidtineCard, ExampleRaisesTheNoiseAround1k)
{
    const auto patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/midtine-card.brim");
    const auto r = renderHalfSecondOfA4 (patch, true);
    ASSERT_EQ (r.error, juce::String());
    ASSERT_GT (r.left.size(), 20000u);
    for (float x : r.left)
        ASSERT_TRUE (std::isfinite (x));
    // Adds up the power at 41 frequencies, every 5 Hz from 100 Hz below the centre to 100 Hz
    // above. Noise varies strongly from one frequency to the next, and a single probe would be a
    // matter of luck.
    auto band = [&r] (double centre) {
        double e = 0.0;
        for (double f = centre - 100.0; f <= centre + 100.0; f += 5.0)
            e += std::pow (toneAmplitude (r.left, f, r.sampleRate), 2.0);
        return e;
    };
    // The level away from the bell is the mean of two bands, one below and one above it. The root
    // turns the power ratio into an amplitude ratio for toDb. The bound is 8 dB and not 12, since
    // the band also takes in the bell's weaker flanks.
    const double bell = band (1000.0), away = 0.5 * (band (3000.0) + band (300.0));
    EXPECT_GT (toDb (std::sqrt (bell / away)), 8.0);
    EXPECT_GT (peakOf (r.left), 0.01f);
}

// designStages returns the number of stages planned, and the active flag tells which of them run.
// With 2 a side and damping 0.5 the weights are 0.667, 0.833 and 1, which makes 4, 5 and 6 dB out
// of 6. Each stage is measured alone at its own centre.
TEST (MidtineModule, DefaultsDesignFiveStages)
{
    MidtineStages stages;
    EXPECT_EQ (MidtineModule::designStages (1000.0f, 6.0f, 2, 100.0f, 10.0f, 0.5f, 48000.0, stages), 5);
    const float hz[] = { 800, 900, 1000, 1100, 1200 }, db[] = { 4, 5, 6, 5, 4 };
    for (int i = 0; i < 5; ++i)
    {
        const auto& s = stages[(size_t) i];
        ASSERT_TRUE (s.active);
        const brimvale::filtermath::BiquadCoefficients<float> c { s.b0, s.b1, s.b2, s.a1, s.a2 };
        const double w = 2.0 * brimvale::filtermath::pi * hz[i] / 48000.0;
        EXPECT_NEAR (brimvale::filtermath::levelDb (std::abs (c.response (w))), db[i], 0.01) << hz[i];
    }
    EXPECT_FALSE (stages[5].active);

    EXPECT_EQ (MidtineModule::designStages (50.0f, 6.0f, 3, 100.0f, 10.0f, 0.5f, 48000.0, stages), 7);
    int active = 0;
    for (const auto& s : stages)
        active += s.active ? 1 : 0;
    EXPECT_EQ (active, 4) << "50 to 350 Hz run, the three below 0 Hz do not";

    // The outermost of 16 a side has weight 1 - 16/17, so 17 dB of gain leaves it exactly 1 dB. It
    // stands at 1000 - 16 x 10 = 840 Hz.
    MidtineModule::designStages (1000.0f, 17.0f, 16, 10.0f, 10.0f, 1.0f, 48000.0, stages);
    const auto& outer = stages[0];
    const brimvale::filtermath::BiquadCoefficients<float> c { outer.b0, outer.b1, outer.b2, outer.a1, outer.a2 };
    EXPECT_NEAR (brimvale::filtermath::levelDb (std::abs (c.response (2.0 * brimvale::filtermath::pi * 840.0 / 48000.0))),
                 1.0, 0.01)
        << "the outermost stage gets 1/17 of the gain in dB";
}

TEST (MidtineModule, CardCurveAndSound)
{
    auto module = createModule (getModuleRegistry(), "fx.midtine");
    ASSERT_NE (module, nullptr);
    EXPECT_EQ (module->info->category, 2);
    module->prepare (48000.0);
    const float hz[] = { 100.0f, 800.0f, 1000.0f, 10000.0f };
    float db[4];
    ASSERT_TRUE (module->getFilterResponse (hz, db, 4));
    EXPECT_NEAR (db[0], 0.0f, 0.1f);
    EXPECT_NEAR (db[1], 5.26f, 0.05f);
    // More than the centre bell's 6 dB, because the curve is that of the whole cascade and the
    // flanks of the four neighbours add about 2.5 dB.
    EXPECT_NEAR (db[2], 8.51f, 0.05f);
    EXPECT_NEAR (db[3], 0.0f, 0.1f);

    // No active stage (the only one lies above the band at 40 kHz): 0 dB
    // everywhere.
    module->setParameter ("count", 0.0f);
    module->setParameter ("freq", 20000.0f);
    module->prepare (40000.0);
    ASSERT_TRUE (module->getFilterResponse (hz, db, 4));
    for (float v : db)
        EXPECT_EQ (v, 0.0f);

    // One NaN, then a sine: finite within a block, and the sine comes through.
    module->setParameter ("count", 2.0f);
    module->setParameter ("freq", 1000.0f);
    module->prepare (48000.0);
    StereoFrame in, out;
    std::vector<float> left;
    const auto sine = sineTone (1000.0, 48000.0, 4800, 0.2f);
    for (int i = 0; i < 4800; ++i)
    {
        if (i % 32 == 0)
            module->beginBlock();
        // The NaN is the first sample of the first block. Output is checked from sample 32 on, so
        // the first block may still be non-finite, but the next one may not.
        in.left = in.right = i == 0 ? std::numeric_limits<float>::quiet_NaN() : sine[(size_t) i];
        module->process (&in, &out);
        if (i >= 32)
            ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right)) << i;
        left.push_back (out.left);
    }
    // The sound has to show the same 8.51 dB at 1 kHz that the curve gave above, which ties the
    // drawn response to the filters in use.
    EXPECT_NEAR (toDb (toneAmplitude (left, 1000.0, 48000.0, 2400) / 0.2), 8.51, 0.2);
}

// A redesign keeps the stages' memory: a setting moved by a hair mid-tone
// goes on from where the ringing stands, with no restart from silence.
TEST (MidtineModule, ARedesignKeepsTheFilterMemory)
{
    std::vector<float> outs[2];
    for (int moved = 0; moved < 2; ++moved)
    {
        auto module = createModule (getModuleRegistry(), "fx.midtine");
        ASSERT_NE (module, nullptr);
        module->setParameter ("gain", 12.0f);
        // A high Q lets the bells ring for roughly 600 samples or more, so a restart at sample 480
        // would leave a clear dent in the second half.
        module->setParameter ("q", 40.0f);
        module->prepare (48000.0);
        const auto tone = sineTone (1000.0, 48000.0, 960, 0.2f);
        StereoFrame in, out;
        for (int i = 0; i < 960; ++i)
        {
            if (i % 32 == 0)
            {
                // 480 is a multiple of 32, so the change comes just before beginBlock. The step of
                // 0.0001 dB asks for new coefficients but is far too small to explain a difference
                // of 1e-3 in the output.
                if (moved == 1 && i == 480)
                    module->setParameter ("gain", 12.0001f);
                module->beginBlock();
            }
            in.left = in.right = tone[(size_t) i];
            module->process (&in, &out);
            if (i >= 480)
                outs[moved].push_back (out.left);
        }
    }
    ASSERT_EQ (outs[0].size(), outs[1].size());
    EXPECT_GT (peakOf (outs[0]), 0.2f);
    for (size_t i = 0; i < outs[0].size(); ++i)
        ASSERT_NEAR (outs[1][i], outs[0][i], 1e-3f) << i;
}
