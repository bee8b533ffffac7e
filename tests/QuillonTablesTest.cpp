// Quillon's band-limited tables and their cache, the chorus delay, the voice
// services the canvas modules drive, the slot and editor accessors and the
// preset files.

#include "SignalTestSupport.h"
#include "engine/RealFft.h"
#include "hosted/quillon/dsp/StereoChorusDelay.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/engine/QuillonTables.h"

#include <gtest/gtest.h>

#include <complex>

using namespace brvl_quillon;
using namespace brimvale::test;

namespace
{
// A frame of `cycle` samples, different for every seed.
std::vector<float> randomFrame (int cycle, int seed)
{
    // The seed alone fixes the samples, so a test can build the same frame again and expect a
    // cache hit.
    juce::Random random (seed);
    std::vector<float> frame ((size_t) cycle);
    for (auto& x : frame)
        x = random.nextFloat() * 2.0f - 1.0f;
    return frame;
}

// Rises from -1 to just under 1: with a cycle of 256, sample 64 is -0.5 and sample 128 is 0.
// `offset` adds DC, which the tables are expected to remove.
std::vector<float> sawFrame (int cycle, float offset = 0.0f)
{
    std::vector<float> frame ((size_t) cycle);
    for (int i = 0; i < cycle; ++i)
        frame[(size_t) i] = 2.0f * (float) i / (float) cycle - 1.0f + offset;
    return frame;
}

// Amplitude of each harmonic of one cycle of `n` samples.
std::vector<double> harmonicsOf (const float* cycle, int n)
{
    // A plain Fourier sum over one cycle. A harmonic's energy is split between k and n - k, hence
    // the factor 2; DC has no such partner and gets 1. The cost grows with n squared, so keep it
    // to single cycles.
    std::vector<double> out ((size_t) n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum;
        for (int j = 0; j < n; ++j)
            sum += (double) cycle[j] * std::polar (1.0, -juce::MathConstants<double>::twoPi * k * j / n);
        out[(size_t) k] = (k == 0 ? 1.0 : 2.0) * std::abs (sum) / n;
    }
    return out;
}

// Takes the value in the parameter's own units and converts it, because the host call expects 0 to
// 1.
void setParam (QuillonAudioProcessor& q, const juce::String& id, float value)
{
    auto* p = q.getTree().getParameter (id);
    ASSERT_NE (p, nullptr) << id;
    p->setValueNotifyingHost (q.getTree().getParameterRange (id).convertTo0to1 (value));
}

// Renders blocks of 32 samples, so 600 blocks are 19200 samples or 0.4 s at 48 kHz.
std::vector<float> renderLeft (QuillonAudioProcessor& q, int blocks, juce::MidiBuffer midi = {})
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 32);
    for (int b = 0; b < blocks; ++b)
    {
        q.processBlock (buffer, midi);
        // The events belong to the first block alone; kept, they would strike the note again in
        // each block.
        midi.clear();
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 32);
    }
    return out;
}
} // namespace

TEST (QuillonTables, EachLevelKeepsItsHarmonicsAtTheirAmplitudesAndNoDc)
{
    // A saw with a DC offset, at a cycle that is not the tables' 2048.
    const WaveFrames frames { sawFrame (2048, 0.25f), sawFrame (2048) };
    const auto set = buildMipTables (frames, 2048);
    ASSERT_NE (set, nullptr);
    ASSERT_EQ (set->size(), 2u);
    const auto source = harmonicsOf (frames[0].data(), 2048);
    // Level n keeps 1024 >> n harmonics, except that level 0 stops at 1023. The length is 2048 >>
    // n but not below 64: level 4 has 128 samples, level 5 has 64, and level 9 keeps 64 although 4
    // would follow from the halving.
    struct Level { int level, harmonics, length; };
    for (const auto& c : { Level { 0, 1023, 2048 }, Level { 1, 512, 1024 }, Level { 4, 64, 128 },
                           Level { 5, 32, 64 }, Level { 9, 2, 64 } })
    {
        SCOPED_TRACE (c.level);
        EXPECT_EQ (mipHarmonics (c.level), c.harmonics);
        EXPECT_EQ (mipLength (c.level), c.length);
        const auto& table = (*set)[0][(size_t) c.level];
        ASSERT_EQ ((int) table.size(), c.length + 1);
        // The extra sample repeats the first, so a read between the last sample and the next cycle
        // can interpolate without wrapping its index.
        EXPECT_EQ (table.back(), table.front());
        const auto h = harmonicsOf (table.data(), c.length);
        EXPECT_NEAR (h[0], 0.0, 1e-5) << "no DC";
        // Visits harmonics 1, 3, 7, 15 and so on. The topmost bin, half the length, is left out,
        // because samples there cannot hold the sine part of a harmonic.
        for (int k = 1; k <= std::min (c.harmonics, c.length / 2 - 1); k = k * 2 + 1)
            EXPECT_NEAR (h[(size_t) k], source[(size_t) k], 2e-4) << "harmonic " << k;
        // Only levels 0 and 9 have bins above their harmonics: 1024 for the first and 3 to 32 for
        // the other, whose table is longer than its two harmonics need.
        for (int k = c.harmonics + 1; k <= c.length / 2; ++k)
            ASSERT_NEAR (h[(size_t) k], 0.0, 1e-4) << "harmonic " << k;
    }

    // A sine cycle of 600 samples is resampled to a full-level sine.
    std::vector<float> sine (600);
    for (int i = 0; i < 600; ++i)
        sine[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 600.0);
    const auto sineSet = buildMipTables ({ sine }, 600);
    const auto& level0 = (*sineSet)[0][0];
    // The step of 97 shares no factor with 2048, so the 22 points fall on different parts of the
    // cycle grid.
    for (int j = 0; j < 2048; j += 97)
        EXPECT_NEAR (level0[(size_t) j], std::sin (juce::MathConstants<double>::twoPi * j / 2048.0), 2e-3);
    // No frames or a cycle of zero give null, not an empty set, so callers need to check just the
    // pointer.
    EXPECT_EQ (buildMipTables ({}, 2048), nullptr);
    EXPECT_EQ (buildMipTables (frames, 0), nullptr);
}

TEST (QuillonTables, TheCacheSharesSetsAndForgetsTheLeastRecentlyUsed)
{
    // A set uses two neighbouring seeds. The seeds passed below lie at least 10 apart, so no two
    // sets share a frame by chance.
    const auto framesOf = [] (int seed) { return WaveFrames { randomFrame (64, seed), randomFrame (64, seed + 1) }; };
    const auto first = framesOf (7100);
    const auto a = obtainMipTables (first, 64);
    ASSERT_NE (a, nullptr);
    EXPECT_EQ (obtainMipTables (first, 64), a) << "the same frames again: the same set";
    EXPECT_EQ (findCachedTables (first, 32), nullptr) << "another cycle is not a hit";
    auto changed = first;
    // The smallest change that a float allows, in the second frame: a lookup has to compare the
    // samples themselves, with no tolerance.
    changed[1][5] = std::nextafter (changed[1][5], 2.0f);
    EXPECT_EQ (findCachedTables (changed, 64), nullptr) << "one sample differs";
    auto withNan = first;
    withNan[0][0] = std::numeric_limits<float>::quiet_NaN();
    storeCachedTables (withNan, 64, a);
    EXPECT_EQ (findCachedTables (withNan, 64), nullptr) << "a NaN never compares equal";

    // Fill the cache with other sets; a hit keeps `first` the most recent.
    const auto second = framesOf (7200);
    ASSERT_NE (obtainMipTables (second, 64), nullptr);
    // `first`, `second` and these maxCachedTableSets - 1 new sets are one more than the cache
    // holds. Looking up `first` in each round renews it, so `second` has been idle the longest and
    // is dropped.
    for (int n = 0; n < maxCachedTableSets - 1; ++n)
    {
        ASSERT_NE (obtainMipTables (framesOf (7300 + 10 * n), 64), nullptr);
        EXPECT_EQ (findCachedTables (first, 64), a);
    }
    EXPECT_EQ (numCachedTableSets(), maxCachedTableSets);
    EXPECT_EQ (findCachedTables (second, 64), nullptr) << "the least recently used set is gone";
    EXPECT_EQ (findCachedTables (first, 64), a);

    // Two slots of one processor loaded with the same frames share one set.
    QuillonAudioProcessor q;
    ASSERT_TRUE (q.setSlotFrames (2, first, "one"));
    ASSERT_TRUE (q.setSlotFrames (5, first, "two"));
    ASSERT_NE (q.getSlotTables (2), nullptr);
    EXPECT_EQ (q.getSlotTables (2), q.getSlotTables (5));
    WaveFrames stored;
    int cycle = 0;
    // Slots store their samples quantised to 16 bits, so the tables are filed under the stored
    // frames. Asking with the original floats could miss; the copy read back must hit.
    ASSERT_TRUE (q.copySlotFrames (2, stored, cycle));
    EXPECT_EQ (q.obtainSlotTables (stored, cycle), q.getSlotTables (2));
    EXPECT_EQ (q.obtainSlotTables ({}, 64), nullptr);
    EXPECT_EQ (q.getSlotTables (3), nullptr) << "an empty slot has no tables";
    // Slots run from 0 to 7; an index outside gives null like an empty slot does.
    EXPECT_EQ (q.getSlotTables (9), nullptr);

    // A long slot has its levels for every frame: 5000 frames, the last one
    // band-limited like the first.
    WaveFrames many (5000, randomFrame (64, 7900));
    // The last frame differs from the other 4999, so levels copied from another frame or cut off
    // early would show.
    many.back() = sawFrame (64);
    ASSERT_TRUE (q.setSlotFrames (1, many, "long"));
    EXPECT_EQ (q.getSlotNumFrames (1), 5000);
    const auto tables = q.getSlotTables (1);
    ASSERT_NE (tables, nullptr);
    ASSERT_EQ (tables->size(), (size_t) 5000);
    ASSERT_TRUE (q.copySlotFrames (1, stored, cycle));
    // Built directly, outside the cache, and from the stored frame because of the 16-bit rounding.
    // A frame's levels do not depend on its neighbours, so a set of one is enough to compare.
    const auto lastSet = buildMipTables ({ stored.back() }, cycle);
    ASSERT_NE (lastSet, nullptr);
    EXPECT_TRUE (tables->back() == lastSet->front()) << "the 5000th frame's levels";
}

TEST (QuillonTables, SampleMipTablesClampsFramesAndWrapsPhases)
{
    const auto set = buildMipTables ({ sawFrame (256), std::vector<float> (256, 0.0f) }, 256);
    ASSERT_NE (set, nullptr);
    // Level 3 has 2048 >> 3 = 256 samples, so phase 0.25 falls exactly on sample 64 and needs no
    // interpolation. The second frame is silent, which makes position 0.5 exactly half of the
    // first.
    const auto& t0 = (*set)[0][3];
    const float mid = sampleMipTables (*set, 3, 0.5f, 0.25);
    EXPECT_NEAR (mid, 0.5f * t0[64], 1e-6) << "halfway between a frame and silence";
    // Positions below the first frame, and a NaN, read the first frame; the frame index must be
    // bounded before it is converted to an integer.
    for (const float pos : { -5.0f, NAN, -INFINITY })
        EXPECT_EQ (sampleMipTables (*set, 3, pos, 0.25), t0[64]) << pos;
    EXPECT_EQ (sampleMipTables (*set, 3, 40.0f, 0.25), 0.0f) << "beyond the last frame reads the last";
    // Whole cycles are dropped in both directions: 17.25 and -0.75 both come to 0.25.
    EXPECT_EQ (sampleMipTables (*set, 3, 0.0f, 17.25), t0[64]);
    EXPECT_EQ (sampleMipTables (*set, 3, 0.0f, -0.75), t0[64]);
    EXPECT_TRUE (std::isfinite (sampleMipTables (*set, 3, 0.0f, NAN)));
    // This phase becomes exactly 1 in single precision, and the level is far beyond the list; both
    // have to be kept inside the table.
    EXPECT_TRUE (std::isfinite (sampleMipTables (*set, 99, 0.0f, 0.999999999)));
}

// A bright saw played high: the plain frames fold harmonics back below the
// note (the 13th of 3520 Hz lands on 2240 Hz at 48 kHz), the band-limited
// engine does not.
TEST (QuillonTables, TheBandLimitedEngineDoesNotAliasAndGritCanForceTheVintageSound)
{
    // Plays one note and returns the level at 2240 Hz relative to the note's own. `frames` repeats
    // the same saw, so a longer wave sounds the same and only its frame count changes.
    const auto aliasRatio = [] (int engine, float grit, size_t frames = 1) {
        QuillonAudioProcessor q;
        q.prepareToPlay (48000.0, 32);
        q.setSlotFrames (0, WaveFrames (frames, sawFrame (2048)), "Saw");
        setParam (q, "oscEngine", (float) engine);
        // Reverb and insert are turned off so that they add nothing to the spectrum.
        setParam (q, "revAmount", 0.0f);
        setParam (q, "fxMix", 0.0f);
        setParam (q, "grit", grit);
        juce::MidiBuffer on;
        on.addEvent (juce::MidiMessage::noteOn (1, 105, (juce::uint8) 100), 0);
        const auto out = renderLeft (q, 1200, on);
        EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float v) { return std::isfinite (v); }));
        // 0.2 s from 0.4 s: whole cycles of every frequency that is a multiple of 5 Hz.
        const std::vector<float> held (out.begin() + 19200, out.begin() + 28800);
        // The stretch is 9600 samples, so 3520 Hz fits 704 times and 2240 Hz 448 times. With whole
        // cycles the strong note does not spill into the alias reading.
        const double fundamental = toneAmplitude (held, 3520.0, 48000.0);
        // A silent render would make the ratio below meaningless, so the note itself has to be
        // there.
        EXPECT_GT (fundamental, 0.01);
        return toneAmplitude (held, 2240.0, 48000.0) / fundamental;
    };
    const double plain = aliasRatio (0, 0.0f), bandLimited = aliasRatio (1, 0.0f);
    EXPECT_GT (plain, 0.01);
    EXPECT_LT (bandLimited, 0.001);
    // The engine is set to band-limited, yet a grit of just 0.001 brings the alias back: the
    // choice depends on grit being above zero, not on how much there is.
    EXPECT_GT (aliasRatio (1, 0.001f), 0.01) << "grit forces the aliasing engine";
    // A long wave (more frames than a short generated one) is band-limited too.
    for (size_t frames : { (size_t) 513, (size_t) 1200 })
        EXPECT_LT (aliasRatio (1, 0.0f, frames), 0.001) << frames << " frames";
}

TEST (QuillonChorus, DelaysSweepBetweenOneAndTheDepthsWidth)
{
    // Through a ramp the linear read is exact: the wet signal tells the delay.
    struct Case { float rate, depth; double rate_hz; };
    for (const auto& c : { Case { 3.0f, 1.0f, 48000.0 }, Case { 0.0f, 1.0f, 48000.0 }, Case { 5.0f, 0.0f, 44100.0 },
                           Case { 0.5f, 0.4f, 96000.0 } })
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, depth " << c.depth << ", " << c.rate_hz);
        auto chorus = std::make_unique<StereoChorusDelay>();
        // The width is 25 ms times the depth: 1200 samples at 48 kHz and full depth, 960 at 96 kHz
        // and 0.4, none at depth 0.
        const float width = (float) (c.rate_hz * 0.025) * c.depth;
        double phase = 0.0;
        for (int n = 0; n < 3000; ++n)
        {
            float l = (float) n, r = (float) n;
            chorus->process (l, r, c.rate, c.depth, c.rate_hz);
            // The phase is advanced after the call but before it is compared, so the chorus must
            // step its sweep first and then read. At 3 Hz and full depth the delay moves up to
            // 0.24 samples per step, well over the 0.02 allowed, so being one step off would fail.
            phase += c.rate / c.rate_hz;
            if (phase > 1.0)
                phase -= 1.0;
            if (n < 1000 + (int) width)
                continue; // the ring is still filling
            // The output is the input plus half the delayed signal, and on the ramp the delayed
            // signal is n minus the delay. For n = 2000 and a delay of 601 the output is 2000 +
            // 699.5, and 2000 - 2 * 699.5 gives 601 again.
            const float delayL = (float) n - 2.0f * (l - (float) n), delayR = (float) n - 2.0f * (r - (float) n);
            const float s = (float) std::sin (juce::MathConstants<double>::twoPi * phase);
            ASSERT_NEAR (delayL, 1.0f + width * 0.5f + s * width * 0.5f, 0.02f) << n;
            // The right channel sweeps against the left, so the two delays add up to 2 + width at
            // any moment.
            ASSERT_NEAR (delayR, 1.0f + width * 0.5f - s * width * 0.5f, 0.02f) << n;
            ASSERT_GE (std::min (delayL, delayR), 1.0f - 0.02f);
            ASSERT_LE (std::max (delayL, delayR), 1.0f + width + 0.02f);
        }
        EXPECT_NEAR (chorus->getSweepPhase(), phase, 1e-9);
    }

    // An impulse at depth 0: the dry sample, then half of it one sample later.
    StereoChorusDelay chorus;
    std::vector<float> out;
    for (int n = 0; n < 4; ++n)
    {
        float l = n == 0 ? 1.0f : 0.0f, r = l;
        chorus.process (l, r, 1.0f, 0.0f, 48000.0);
        out.push_back (l);
    }
    EXPECT_EQ (out, (std::vector<float> { 1.0f, 0.5f, 0.0f, 0.0f }));

    // Above 163,800 Hz full depth would outrun the ring: the delay holds at
    // 4094 samples. A wild depth or rate stays finite and in bounds.
    chorus.reset();
    for (int n = 0; n < 20000; ++n)
    {
        float l = (float) n, r = (float) n;
        chorus.process (l, r, 0.0f, 1.0f, 400000.0); // sweep frozen at the middle: 5,001 samples asked
        // Waits until the ring is filled with the ramp; before that the delayed read would find
        // older contents.
        if (n > 5000)
            ASSERT_NEAR ((float) n - 2.0f * (l - (float) n), 4094.0f, 0.02f) << n;
    }
    for (int n = 0; n < 20000; ++n)
    {
        float l = std::sin ((float) n * 0.1f), r = -l;
        chorus.process (l, r, 1.0e9f, 1.0e7f, 200000.0);
        ASSERT_TRUE (std::isfinite (l) && std::isfinite (r)) << n;
    }
    // Only the right channel can be checked, since the left input is itself NaN. NaN rate and
    // depth must not reach the read position unchecked.
    float l = NAN, r = 1.0f;
    chorus.process (l, r, NAN, NAN, 48000.0);
    EXPECT_TRUE (std::isfinite (r));
}

// The read position is single precision: 1.0001 samples behind slot 3001
// lands on slot 3000 itself (2999.9999 is no float), so the wet part is that
// sample alone and not a ten-thousandth of its neighbour.
TEST (QuillonChorus, TheReadPositionIsASinglePrecisionValue)
{
    StereoChorusDelay chorus;
    // At the middle of the sweep the delay is 1 + 0.0001 samples. Floats near 3000 lie about
    // 0.00024 apart, so 2999.9999 rounds to 3000. In double precision sample 2999 would add
    // 0.00005 to the output and the exact comparison would fail.
    const float depth = 0.0002f / 1200.0f; // 48 kHz: half a width of 0.0001 samples
    float l = 0.0f, r = 0.0f;
    for (int n = 0; n <= 3001; ++n)
    {
        l = r = (float) (n % 2);
        chorus.process (l, r, 0.0f, depth, 48000.0);
    }
    // Sample 3001 is 1, sample 3000 is 0 and sample 2999 is 1.
    EXPECT_EQ (l, 1.0f);
    EXPECT_EQ (r, 1.0f);
}

TEST (QuillonVoiceServices, AVoiceStartedDirectlyPlaysItsNoteAndStops)
{
    QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    std::vector<float> sine (2048);
    for (int i = 0; i < 2048; ++i)
        sine[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 2048.0);
    q.setSlotFrames (0, { sine }, "Sine");
    setParam (q, "revAmount", 0.0f);
    setParam (q, "fxMix", 0.0f);
    (void) renderLeft (q, 1);
    // Voices run from 0 to 23, so -1 and 24 are the first indices outside. Starting, releasing and
    // killing must all ignore them.
    for (const int bad : { -1, 24, 1000 })
    {
        q.startVoice (bad, 0, 69, 1.0f);
        q.releaseVoice (bad);
        q.killVoice (bad);
        EXPECT_FALSE (q.isVoiceActive (bad));
    }
    EXPECT_LT (peakOf (renderLeft (q, 20)), 1e-6f) << "indices outside the voices start nothing";

    // Only slot 0 is loaded, so Sound 4 has no wave of its own and the tone heard is Sound 1's.
    q.startVoice (5, 9, 69, 0.8f); // Sound clamped to the last
    EXPECT_TRUE (q.isVoiceActive (5));
    const auto held = renderLeft (q, 600);
    // Read after rendering, because it is the rendering that reports a voice's Sound; before that
    // it is -1.
    EXPECT_EQ (q.getVoiceSound (5), 3);
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (held.begin() + 4800, held.end()), 48000.0), 440.0, 0.1);

    // A release only begins the end. The 3000 blocks give it 2 s to fade, after which the voice
    // has freed itself.
    q.releaseVoice (5);
    (void) renderLeft (q, 3000);
    EXPECT_FALSE (q.isVoiceActive (5)) << "released, the voice ends";
    EXPECT_LT (peakOf (renderLeft (q, 4)), 1e-4f);

    q.startVoice (0, 0, 81, 1.0f);
    EXPECT_GT (peakOf (renderLeft (q, 100)), 0.01f);
    // Unlike a release, a kill takes effect in the call, and the voice is inactive before another
    // block is rendered.
    q.killVoice (0);
    EXPECT_FALSE (q.isVoiceActive (0));
    const auto afterKill = renderLeft (q, 8);
    EXPECT_LT (peakOf (afterKill, 64), 1e-4f) << "silent at once";
}

TEST (QuillonVoiceServices, ControlsFollowTheVoiceWithoutRenderingIt)
{
    QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    setParam (q, "tuneB", 12.0f);
    setParam (q, "attack", 0.01f);
    // The block has to be prepared before controls are asked for, and again for each further block
    // of 32 samples.
    q.prepareVoiceBlock (32);
    for (const int bad : { -1, 24 })
    {
        // A result that is not valid still carries a usable resonance of 0.707, so a caller that
        // reads it gets no zero.
        const auto none = q.computeVoiceControls (bad);
        EXPECT_FALSE (none.valid);
        EXPECT_EQ (none.resonance, 0.707f);
    }
    EXPECT_FALSE (q.computeVoiceControls (3).valid) << "a silent voice";

    q.startVoice (3, 0, 69, 1.0f);
    float lastAmplitude = -1.0f;
    int rising = 0;
    for (int block = 0; block < 10; ++block)
    {
        q.prepareVoiceBlock (32);
        for (int i = 0; i < 32; ++i)
        {
            // Each call moves the voice on by one sample, as the rising amplitude shows. It is no
            // plain read: a second call for the same sample would make the envelope run twice as
            // fast.
            const auto c = q.computeVoiceControls (3);
            ASSERT_TRUE (c.valid);
            EXPECT_NEAR (c.frequency[0], 440.0, 1e-6);
            EXPECT_NEAR (c.frequency[1], 880.0, 1e-6);
            for (int k = 0; k < 2; ++k)
            {
                ASSERT_GE (c.framePosition[k], 0.0f);
                ASSERT_LE (c.framePosition[k], 1.0f);
                ASSERT_TRUE (std::isfinite (c.cutoffOctaves[k]));
            }
            EXPECT_GT (c.resonance, 0.0f);
            rising += c.amplitude[0] > lastAmplitude ? 1 : 0;
            lastAmplitude = c.amplitude[0];
        }
    }
    // The attack lasts 480 samples at 48 kHz and the loop covers 10 * 32 = 320, so the peak is not
    // reached and each step must rise.
    EXPECT_EQ (rising, 320) << "the 10 ms attack rises every sample";
    EXPECT_GT (lastAmplitude, 0.3f);
    EXPECT_EQ (q.getVoiceSound (3), -1) << "no display values from the controls";

    q.releaseVoice (3);
    bool ended = false;
    // The limit of 3000 blocks, 2 s, keeps a voice that does not end from hanging the test. The
    // release runs on these calls alone, with no audio rendered.
    for (int block = 0; block < 3000 && ! ended; ++block)
    {
        q.prepareVoiceBlock (32);
        for (int i = 0; i < 32 && ! ended; ++i)
            ended = ! q.computeVoiceControls (3).valid;
    }
    EXPECT_TRUE (ended);
    EXPECT_FALSE (q.isVoiceActive (3));
}

TEST (QuillonAccessors, SlotsCycleSizesAndTheEditorsSize)
{
    QuillonAudioProcessor q;
    WaveFrames frames;
    int cycle = -1;
    EXPECT_FALSE (q.copySlotFrames (0, frames, cycle));
    // Slot 8 is the first one outside; it fails like an empty slot.
    EXPECT_FALSE (q.copySlotFrames (8, frames, cycle));
    EXPECT_EQ (q.sampleSlotLocked (0, 0.0f, 0.5), 0.0f);
    EXPECT_EQ (q.sampleSlotLocked (-1, 0.0f, 0.5), 0.0f);
    ASSERT_TRUE (q.setSlotFrames (4, { sawFrame (256), std::vector<float> (256, 0.5f) }, "Two"));
    ASSERT_TRUE (q.copySlotFrames (4, frames, cycle));
    EXPECT_EQ (cycle, 256);
    ASSERT_EQ (frames.size(), 2u);
    EXPECT_EQ (frames[1][7], quantiseSample16 (0.5f));
    // Phase 0.5 of 256 samples is sample 128 exactly, so the read must equal the stored sample
    // without rounding.
    EXPECT_EQ (q.sampleSlotLocked (4, 0.0f, 0.5), frames[0][128]);
    EXPECT_EQ (q.sampleSlotLocked (4, 1.0f, 0.25), frames[1][64]);
    EXPECT_EQ (q.sampleSlotLocked (4, -5.0f, 0.25), frames[0][64]);

    EXPECT_EQ (q.getCycleSize (false), 2048);
    q.setCycleSize (true, 600);
    EXPECT_EQ (q.getCycleSize (true), 600);
    q.setCycleSize (true, 5);
    // A size of 5 is raised to the minimum of 16. The flag picks one of two sizes that are kept
    // apart: the other was still 2048.
    EXPECT_EQ (q.getCycleSize (true), 16);
    EXPECT_EQ (q.getGuiWidth(), 1200);
    EXPECT_EQ (q.getGuiHeight(), 659);
    q.setGuiWidth (1300);
    // The height follows the width in the ratio 659 / 1200: 1300 * 0.54917 = 713.9, rounded to
    // 714. A width of 2600 is held at 2380.
    EXPECT_EQ (q.getGuiHeight(), 714);
    q.setGuiWidth (2600);
    EXPECT_EQ (q.getGuiWidth(), 2380);
    EXPECT_TRUE (q.isSoundOn (0));
    EXPECT_FALSE (q.isSoundOn (1));
    // Sounds run from 0 to 3, so index 4 is reported as off and not read.
    EXPECT_FALSE (q.isSoundOn (4));
    EXPECT_FALSE (q.isBandLimited());
    setParam (q, "oscEngine", 1.0f);
    EXPECT_TRUE (q.isBandLimited());
}

TEST (QuillonPresets, AFileReadsBackAndABadOneKeepsTheSound)
{
    const auto folder = juce::File::createTempFile ("quillon-presets");
    ASSERT_TRUE (folder.createDirectory());
    QuillonAudioProcessor q;
    q.setSlotFrames (0, { sawFrame (512) }, "Saw");
    setParam (q, "tuneA", 5.0f);
    // A slot, a parameter and a curve point are changed, so the file has to carry more than the
    // parameter values.
    q.setCurvePoint (4, 0.8f, false);
    const auto file = folder.getChildFile ("one.quillon");
    juce::String error;
    ASSERT_TRUE (q.savePresetFile (file, &error)) << error;
    juce::MemoryBlock saved;
    q.getStateInformation (saved);

    QuillonAudioProcessor other;
    ASSERT_TRUE (other.loadPresetFile (file, &error)) << error;
    juce::MemoryBlock loaded;
    other.getStateInformation (loaded);
    // Compares the whole state byte for byte, which also requires that the same sound is written
    // in the same way each time.
    EXPECT_EQ (loaded, saved);

    ASSERT_TRUE (folder.getChildFile ("text.quillon").replaceWithText ("not a preset"));
    ASSERT_TRUE (folder.getChildFile ("empty.quillon").create());
    for (const auto& bad : { folder.getChildFile ("text.quillon"), folder.getChildFile ("empty.quillon"),
                             folder.getChildFile ("missing.quillon"), folder })
    {
        // Cleared in each round, so that a message left from the previous file cannot stand in for
        // a missing one.
        error.clear();
        EXPECT_FALSE (other.loadPresetFile (bad, &error)) << bad.getFileName();
        EXPECT_TRUE (error.isNotEmpty());
        juce::MemoryBlock after;
        other.getStateInformation (after);
        // `other` still holds the good preset, so a load that fails halfway and leaves part of its
        // work behind would show here. The last entry is the folder itself.
        EXPECT_EQ (after, saved) << bad.getFileName();
    }
    folder.deleteRecursively();
}
