// Stability of the filter and distortion types: full resonance with the
// cutoff thrown around fast, non-finite input, and the ladders' behaviour at
// the top of their range.

#include "FilterTestRig.h"

#include <utility>

using brimvale::filtertest::ModuleRig;
using brimvale::filtertest::TestNoise;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

struct StressCase
{
    const char* what;
    const char* id;
    Settings settings;
    std::vector<const char*> modulated; // parameters swung end to end every block
    // Limit on the output peak as a linear value: 100 is 40 dB above full scale. Rows with large
    // boosts or narrow bands raise it to 1000, or 60 dB, so it catches runaway rather than plain
    // gain.
    float bound = 100.0f;
};

void PrintTo (const StressCase& c, std::ostream* os) { *os << c.what; }

class FilterStress : public ::testing::TestWithParam<StressCase>
{
};

// Ten seconds of full-scale noise at 48 kHz; every control input gets a fast
// +-1 square, the listed parameters are thrown across their whole range.
TEST_P (FilterStress, StaysFiniteAndBounded)
{
    const auto& c = GetParam();
    ModuleRig rig (c.id, 48000.0);
    // ASSERT leaves the test here, before the module is reached through the rig.
    ASSERT_TRUE (rig.valid());
    for (auto& [id, value] : c.settings)
        rig.set (id, value);

    const auto inputs = rig->info->getInputs();
    // Marks every input as connected, so that control inputs take part as well as the audio.
    for (size_t i = 0; i < inputs.size(); ++i)
        rig.connect ((int) i);

    std::vector<int> modulated;
    for (auto* id : c.modulated)
    {
        // Indices are looked up once, ahead of the long loop. A negative one means the id is
        // unknown; the check below stops there, so a renamed parameter cannot drop out unnoticed
        // or become a huge index in the cast.
        modulated.push_back (rig->findParamIndex (id));
        ASSERT_GE (modulated.back(), 0) << id;
    }

    TestNoise noise;
    float peak = 0.0f;
    bool finite = true;
    for (int s = 0; s < 480000; ++s)
    {
        if (s % ModuleRig::blockSize == 0)
        {
            // First half: jumps end to end every block; second half: an 80 Hz sweep.
            const float swing = s < 240000 ? ((s / ModuleRig::blockSize) % 2 == 0 ? 1.0f : -1.0f)
                                           : (float) std::sin (2.0 * 3.141592653589793 * 80.0 * s / 48000.0);
            // The offset is the whole span of the parameter, so added to any setting it reaches or
            // passes either end. With a range of 0 to 10 and a setting of 3, it asks for 13 and
            // then -7, which also exercises the module's handling of out-of-range values.
            for (int index : modulated)
                rig->modulation[(size_t) index] =
                    swing * (rig->paramMax[(size_t) index] - rig->paramMin[(size_t) index]);
        }
        // Flips every 37 samples, about 649 Hz at 48 kHz, so control inputs jump at audio speed
        // and not just at block starts.
        const float square = (s / 37) % 2 == 0 ? 1.0f : -1.0f;
        // Each audio channel gets its own noise samples, so left and right differ; control inputs
        // get the same square on both channels.
        for (size_t i = 0; i < inputs.size(); ++i)
            rig.in[i] = inputs[i]->kind == PortInfo::audio ? StereoFrame { noise.next(), noise.next() }
                                                           : StereoFrame { square, square };

        for (const auto& o : rig.step())
        {
            // Kept apart from the peak because NaN compares false with everything: std::max could
            // pass over it and leave a harmless-looking peak.
            finite = finite && std::isfinite (o.left) && std::isfinite (o.right);
            peak = std::max ({ peak, std::abs (o.left), std::abs (o.right) });
        }
        // Once a value is not finite the rest of the run adds nothing, and the peak would no
        // longer mean much.
        if (! finite)
            break;
    }
    // Checked after the loop, so a failure gives one message instead of one per sample.
    EXPECT_TRUE (finite);
    EXPECT_LT (peak, c.bound);
}

// Each row combines the settings that feed the most energy back or boost the most, then swings
// what moves the filter's poles or the shaper's curve. The comb appears with both signs of
// feedback, since each sign puts its resonances at different frequencies. A swung parameter may
// also be set, as lowBoost is, and the swing then starts from that value.
INSTANTIATE_TEST_SUITE_P (
    Types, FilterStress,
    ::testing::Values (
        StressCase { "svf bandpass",
                     "filter.svf",
                     { { "resonance", 1.0f }, { "mode", 1.0f }, { "modDepth", 100.0f } },
                     { "cutoff" } },
        StressCase { "ladder",
                     "filter.ladder",
                     { { "resonance", 1.0f },
                       { "drive", 5.0f },
                       { "modDepth", 100.0f },
                       { "outputVolume", 1.2f },
                       { "mode", 3.0f } },
                     { "cutoff" } },
        StressCase { "warm ladder",
                     "filter.warmladder",
                     { { "resonance", 10.0f },
                       { "egInt", 10.0f },
                       { "mgLevel", 10.0f },
                       { "input", 2.0f },
                       { "kbdTrack", 100.0f } },
                     { "cutoff" } },
        StressCase { "dual filter",
                     "filter.dualfilter",
                     { { "hpfPeak", 10.0f },
                       { "lpfPeak", 10.0f },
                       { "hpfMg", 10.0f },
                       { "hpfExt", 10.0f },
                       { "lpfMg", 10.0f },
                       { "lpfExt", 10.0f },
                       { "output", 2.0f } },
                     { "lpfCutoff", "hpfCutoff" } },
        StressCase { "multimode LP12",
                     "filter.brimfilter",
                     { { "type", 0.0f },
                       { "resonance", 1.0f },
                       { "drive", 1.0f },
                       { "modDepth", 100.0f },
                       { "resCurve", 0.0f } },
                     { "cutoff" } },
        StressCase { "multimode LP24",
                     "filter.brimfilter",
                     { { "resonance", 1.0f }, { "drive", 1.0f }, { "modDepth", 100.0f } },
                     { "cutoff" } },
        StressCase { "multimode LP24+",
                     "filter.brimfilter",
                     { { "type", 2.0f }, { "resonance", 1.0f }, { "drive", 1.0f }, { "modDepth", 100.0f } },
                     { "cutoff" } },
        StressCase { "multimode BP",
                     "filter.brimfilter",
                     { { "type", 3.0f }, { "resonance", 1.0f }, { "drive", 1.0f }, { "modDepth", 100.0f } },
                     { "cutoff" } },
        StressCase { "multimode HP",
                     "filter.brimfilter",
                     { { "type", 4.0f }, { "resonance", 1.0f }, { "drive", 1.0f }, { "modDepth", 100.0f } },
                     { "cutoff" } },
        StressCase { "bandpass",
                     "filter.bandpass",
                     { { "q", 150.0f },
                       { "slope", 3.0f },
                       { "gain", 24.0f },
                       { "modDepth", 100.0f },
                       { "lock", 1.0f },
                       { "glide", 0.0f } },
                     { "freq" },
                     1000.0f },
        StressCase { "comb, positive feedback",
                     "filter.combfilter",
                     { { "feedback", 99.0f }, { "damping", 100.0f } },
                     { "freq" } },
        StressCase { "comb, negative feedback",
                     "filter.combfilter",
                     { { "feedback", -99.0f }, { "damping", 100.0f }, { "blend", 50.0f } },
                     { "freq" } },
        StressCase { "formant", "filter.formant", { { "resonance", 100.0f }, { "level", 4.0f } }, { "vowel", "size" } },
        StressCase { "bell EQ",
                     "filter.belleq",
                     { { "gain0", 24.0f },
                       { "gain1", 24.0f },
                       { "gain2", 24.0f },
                       { "q0", 8.0f },
                       { "q1", 8.0f },
                       { "q2", 8.0f } },
                     { "freq0", "freq1", "freq2" },
                     1000.0f },
        StressCase { "shelf EQ",
                     "filter.shelfeq",
                     { { "lowGain", 24.0f },
                       { "midGain", 24.0f },
                       { "highGain", 24.0f },
                       { "midQ", 16.0f },
                       { "lowQ", 4.0f },
                       { "highQ", 4.0f } },
                     { "lowFreq", "midFreq", "highFreq" },
                     1000.0f },
        StressCase { "program EQ",
                     "filter.programeq",
                     { { "lowBoost", 10.0f }, { "highBoost", 10.0f }, { "bandwidth", 0.0f }, { "output", 12.0f } },
                     { "lowBoost", "highBoost" },
                     1000.0f },
        StressCase {
            "pitch lock filter",
            "fx.pitcheq",
            { { "boost", 24.0f }, { "dampen", -64.0f }, { "width", 1.0f }, { "rangeLo", 0.0f }, { "rangeHi", 127.0f } },
            { "nc0", "nc3", "nc7", "rangeLo", "gain" },
            1000.0f },
        StressCase { "band splitter", "effect.bandsplitter", {}, { "split1", "split2" }, 1000.0f },
        StressCase { "wah",
                     "fx.wah",
                     { { "resonance", 20.0f }, { "mode", 1.0f }, { "rate", 12.0f } },
                     { "low", "high", "resonance" } },
        StressCase { "wah auto", "fx.wah", { { "resonance", 20.0f }, { "sens", 100.0f } }, { "attack", "release" } },
        StressCase { "spline folder", "fx.splinefold", { { "drive", 36.0f } }, { "bias", "tension", "drive" } },
        StressCase { "clip fold", "fx.clipfold", { { "drive", 36.0f }, { "mode", 1.0f } }, { "drive", "ceiling" } },
        StressCase { "drive tube", "fx.drive", { { "drive", 100.0f } }, { "tone", "bias" } },
        StressCase {
            "drive fuzz", "fx.drive", { { "drive", 100.0f }, { "mode", 2.0f } }, { "tone", "bias", "output" } },
        StressCase { "drive crush", "fx.drive", { { "drive", 100.0f }, { "mode", 3.0f } }, { "tone", "drive" } },
        StressCase { "bitcrush", "fx.bitcrush", {}, { "bits" } },
        StressCase { "waveshaper", "fx.waveshaper", { { "shape", 1.0f } }, { "drive", "out" } },
        StressCase { "sample-rate reducer", "fx.srreduce", {}, { "rate" } },
        StressCase { "clip drive",
                     "fx.peakward",
                     { { "drive", 40.0f }, { "oversample", 1.0f }, { "scgain", 400.0f }, { "lpon", 1.0f } },
                     { "hpfreq", "lpfreq", "threshold" } },
        StressCase { "vocoder",
                     "fx.voxmire",
                     { { "bands", 2.0f }, { "level", 4.0f }, { "bright", 100.0f } },
                     { "attack", "release", "bright" } }));

//==============================================================================
struct RingCase
{
    // Shown with the rate when a row fails, as each row runs at three rates.
    const char* what;
    const char* id;
    Settings settings;
};

void PrintTo (const RingCase& c, std::ostream* os) { *os << c.what; }

class NyquistRing : public ::testing::TestWithParam<RingCase>
{
};

// Excited and then left with silence at the top cutoff and full resonance,
// the explicit ladders must die away instead of whistling at Nyquist.
TEST_P (NyquistRing, HighCutoffAndFullResonanceDecayInSilence)
{
    const auto& c = GetParam();
    // The lowest rate is the hardest, because a given cutoff lies closer to Nyquist. With pole e
    // and feedback 4.4, the ladder at 13 kHz would have a Nyquist loop gain of 4.4 ((1 - e) / (1 +
    // e))^4 = 1.24 at 44.1 kHz, but only 0.11 at 96 kHz.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        ModuleRig rig (c.id, rate);
        for (auto& [id, value] : c.settings)
            rig.set (id, value);
        TestNoise noise;
        // The cast applies to the rate before the division, so this is 0.2 s in whole samples:
        // 8820 at 44.1 kHz.
        for (int s = 0; s < (int) rate / 5; ++s)
            rig.step (noise.next(), noise.next());
        // One second for the ringing to die away; the level during it is not looked at.
        rig.runSilence ((int) rate);
        // The limit is -100 dB. A self-sustained whistle would hold its level through the silence
        // and stay far above it.
        EXPECT_LT (rig.runSilence ((int) rate / 5), 1e-5f) << c.what << " at " << rate;
    }
}

// The rows below the top matter as much as those at it: they catch a feedback limit that sets in
// too late, at cutoffs where the loop could already sustain itself.
INSTANTIATE_TEST_SUITE_P (
    Ladders, NyquistRing,
    ::testing::Values (
        RingCase { "ladder", "filter.ladder", { { "cutoff", 20000.0f }, { "resonance", 1.0f }, { "drive", 5.0f } } },
        RingCase {
            "ladder 12 dB", "filter.ladder", { { "cutoff", 20000.0f }, { "resonance", 1.0f }, { "mode", 0.0f } } },
        RingCase { "ladder below the top", "filter.ladder", { { "cutoff", 13000.0f }, { "resonance", 1.0f } } },
        RingCase {
            "warm ladder", "filter.warmladder", { { "cutoff", 19000.0f }, { "resonance", 10.0f }, { "input", 2.0f } } },
        RingCase {
            "warm ladder below the top", "filter.warmladder", { { "cutoff", 12000.0f }, { "resonance", 10.0f } } },
        RingCase { "multimode LP12",
                   "filter.brimfilter",
                   { { "cutoff", 20000.0f }, { "resonance", 1.0f }, { "type", 0.0f } } },
        RingCase { "multimode LP24",
                   "filter.brimfilter",
                   { { "cutoff", 20000.0f }, { "resonance", 1.0f }, { "resCurve", 1.0f } } },
        RingCase { "multimode LP24+",
                   "filter.brimfilter",
                   { { "cutoff", 16000.0f }, { "resonance", 1.0f }, { "type", 2.0f }, { "drive", 1.0f } } }));

// The counterpart of the ring test: whatever tames the ladders at high cutoffs must not dull them
// at low ones. At 150 Hz the loop gain at Nyquist is negligible, so full resonance has to keep its
// feedback and go on sounding.
TEST (LadderCharacter, LowCutoffStillSelfOscillates)
{
    // Full resonance is 1 on one type and 10 on the other. The first pair names its type so that
    // the list can be deduced; the second is converted to it.
    for (auto [id, resonance] :
         { std::pair<const char*, float> { "filter.ladder", 1.0f }, { "filter.warmladder", 10.0f } })
    {
        ModuleRig rig (id);
        rig.set ("cutoff", 150.0f).set ("resonance", resonance);
        TestNoise noise;
        // A short burst is needed to start the oscillation, as a ladder at rest with zero input
        // has nothing to amplify.
        for (int s = 0; s < 4800; ++s)
            rig.step (noise.next());
        rig.runSilence (48000);
        // Still above 0.05 a full second after the input stopped, which a merely resonant filter
        // at a decaying level would not hold.
        EXPECT_GT (rig.runSilence (9600), 0.05f) << id;
    }
}

TEST (FormantFilter, HighSizeWithoutResonanceStaysStableAtLowRates)
{
    // Size +12 with I's top formant lands near 0.22 of a 22.05 kHz rate, where
    // the unguarded section runs away; it must still decay to silence.
    ModuleRig rig ("filter.formant", 22050.0);
    rig.set ("size", 12.0f).set ("resonance", 0.0f).set ("vowel", 50.0f);
    TestNoise noise;
    for (int s = 0; s < 22050; ++s)
        rig.step (noise.next());
    rig.runSilence (22050);
    // The limit is -80 dB, read over 0.1 s after one second of silence.
    EXPECT_LT (rig.runSilence (2205), 1e-4f);
}

//==============================================================================
struct NanCase
{
    const char* id;
    // Used where the defaults would leave little to upset: the bell EQ is flat at 0 dB, so its row
    // raises a gain to put a working band in the path.
    Settings settings;
};

// Prints the id alone, so rows that share one, such as the two of filter.brimfilter, are told
// apart by their index.
void PrintTo (const NanCase& c, std::ostream* os) { *os << c.id; }

class NonFiniteInput : public ::testing::TestWithParam<NanCase>
{
};

// One non-finite sample on the left must not stay in the module: shortly
// after, both channels are finite again and the left one sounds again.
TEST_P (NonFiniteInput, IsForgottenSoon)
{
    const auto& c = GetParam();
    // Infinity is tried as well as NaN because it can turn into NaN inside, for instance when a
    // filter subtracts two infinite values.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        ModuleRig rig (c.id);
        for (auto& [id, value] : c.settings)
            rig.set (id, value);
        const auto inputs = rig->info->getInputs();
        TestNoise noise;
        // Fills every input and then overwrites the left channel of the first, so the right
        // channel and any other audio input keep getting finite noise. It returns by value, so the
        // result outlives the call in the loop below.
        auto feed = [&] (float left) {
            for (size_t i = 0; i < inputs.size(); ++i)
                rig.in[i] =
                    inputs[i]->kind == PortInfo::audio ? StereoFrame { noise.next(), noise.next() } : StereoFrame {};
            rig.in[0].left = left;
            return rig.step();
        };
        // Warms the module up, so the bad sample meets filled filters and envelopes rather than
        // zeros.
        for (int s = 0; s < 2000; ++s)
            feed (noise.next());
        feed (bad);
        // With the bad sample this makes a grace period of 64 samples in which the output is not
        // examined. Recovery may take that long, but no longer.
        for (int s = 0; s < 63; ++s)
            feed (noise.next());

        bool finite = true;
        float leftPeak = 0.0f;
        for (int s = 0; s < 4000; ++s)
        {
            for (const auto& o : feed (noise.next()))
                finite = finite && std::isfinite (o.left) && std::isfinite (o.right);
            // Follows the channel that was hit. The right one never received a bad sample, so its
            // level would say nothing about recovery.
            leftPeak = std::max (leftPeak, std::abs (rig.out[0].left));
        }
        EXPECT_TRUE (finite) << c.id;
        // Being finite is not enough: a module that answered NaN by going silent for good would
        // pass that check, and this one stops it.
        EXPECT_GT (leftPeak, 1e-4f) << c.id;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Types, NonFiniteInput,
    ::testing::Values (NanCase { "filter.svf", {} }, NanCase { "filter.ladder", {} },
                       NanCase { "filter.warmladder", {} }, NanCase { "filter.dualfilter", {} },
                       NanCase { "filter.brimfilter", {} }, NanCase { "filter.brimfilter", { { "type", 3.0f } } },
                       NanCase { "filter.bandpass", {} }, NanCase { "filter.combfilter", {} },
                       NanCase { "filter.formant", {} }, NanCase { "filter.belleq", { { "gain1", 6.0f } } },
                       NanCase { "filter.shelfeq", { { "midGain", 6.0f } } }, NanCase { "filter.programeq", {} },
                       NanCase { "fx.pitcheq", { { "nc0", 1.0f } } }, NanCase { "effect.bandsplitter", {} },
                       NanCase { "fx.wah", {} }, NanCase { "fx.splinefold", {} }, NanCase { "fx.clipfold", {} },
                       NanCase { "fx.drive", {} }, NanCase { "fx.srreduce", {} },
                       NanCase { "fx.peakward", { { "oversample", 1.0f } } }, NanCase { "fx.peakward", {} },
                       NanCase { "fx.voxmire", {} }));

// The bad value now arrives at a control input while the audio stays finite. Such a value can
// enter a coefficient or a smoothed parameter, which an audio input check would not see.
TEST (NonFiniteControl, ModulationInputsCannotPoisonTheState)
{
    struct Case
    {
        const char* id;
        // Index of the control input, never 0, since input 0 carries the audio and is written
        // after it in the loop.
        int port;
    };
    for (auto c : { Case { "filter.bandpass", 1 }, Case { "filter.combfilter", 1 }, Case { "filter.svf", 1 },
                    Case { "filter.ladder", 1 }, Case { "filter.brimfilter", 1 }, Case { "filter.warmladder", 1 },
                    Case { "filter.dualfilter", 3 }, Case { "fx.wah", 1 }, Case { "fx.splinefold", 1 } })
    {
        ModuleRig rig (c.id);
        rig.connect (c.port);
        // Not every type here has this parameter, so it is looked up first; where it exists, full
        // depth lets the control act at full strength.
        if (rig->findParamIndex ("modDepth") >= 0)
            rig.set ("modDepth", 100.0f);
        TestNoise noise;
        bool finite = true;
        float peak = 0.0f;
        for (int s = 0; s < 4000; ++s)
        {
            // One bad frame after 1000 ordinary ones, then the same 0.1 as before, so anything
            // still wrong later must come from stored state.
            rig.in[(size_t) c.port] = s == 1000 ? StereoFrame { NAN, NAN } : StereoFrame { 0.1f, 0.1f };
            rig.in[0] = { noise.next(), noise.next() };
            const auto& o = rig.step();
            // Covers the bad sample itself: unlike the audio test, this one gives no grace period.
            finite = finite && std::isfinite (o[0].left) && std::isfinite (o[0].right);
            // The peak counts only from 100 samples after the bad frame, or the sound before it
            // would hide a module that fell silent.
            if (s > 1100)
                peak = std::max (peak, std::abs (o[0].left));
        }
        EXPECT_TRUE (finite) << c.id;
        EXPECT_GT (peak, 1e-3f) << c.id;
    }
}
} // namespace
