// Behaviour of individual filter types beyond their magnitude responses:
// per-voice state, resets, note lock, key tracking and the comb's rings.

#include "FilterTestRig.h"

using brimvale::filtertest::ModuleRig;
using brimvale::filtertest::TestNoise;

namespace
{
std::unique_ptr<brimvale::SynthModule> make (const char* id, double rate = 48000.0)
{
    auto m = createModule (getModuleRegistry(), id);
    EXPECT_NE (m, nullptr) << id;
    if (m != nullptr)
        m->prepare (rate);
    return m;
}

// Runs `voice` (or the global path for voice -1) on deterministic noise and
// returns the left outputs.
std::vector<float> run (brimvale::SynthModule& m, int voice, int samples, juce::uint32 seed)
{
    TestNoise noise { seed };
    std::vector<StereoFrame> in ((size_t) m.getNumInputFrames()), out ((size_t) m.getNumOutputFrames());
    std::vector<float> result;
    for (int s = 0; s < samples; ++s)
    {
        in[0] = { noise.next(), noise.next() };
        if (voice < 0)
            m.process (in.data(), out.data());
        else
            m.processVoice (voice, in.data(), out.data());
        result.push_back (out[0].left);
    }
    return result;
}

class EitherModeTypes : public ::testing::TestWithParam<const char*>
{
};

// A global run uses its own state, so a voice carries on exactly as if the
// global run had not happened; prepare clears every voice, even at the same
// rate, and a prepare at another rate leaves nothing of the old one.
TEST_P (EitherModeTypes, GlobalRunLeavesVoicesAloneAndPrepareClearsThem)
{
    auto a = make (GetParam()), b = make (GetParam()), fresh = make (GetParam());
    ASSERT_EQ (a->getVoiceMode(), 2);

    run (*a, 3, 700, 1);
    run (*b, 3, 700, 1);
    run (*a, -1, 500, 2);
    EXPECT_EQ (run (*a, 3, 300, 3), run (*b, 3, 300, 3));

    a->prepare (48000.0);
    EXPECT_EQ (run (*a, 3, 300, 4), run (*fresh, 3, 300, 4));

    run (*a, 5, 300, 5);
    a->resetVoice (5);
    EXPECT_EQ (run (*a, 5, 300, 6), run (*fresh, 5, 300, 6));

    // Prepared at another rate after playing, it filters as one made at that
    // rate: nothing worked out for the old rate is kept.
    auto atOtherRate = make (GetParam(), 96000.0);
    a->prepare (96000.0);
    EXPECT_EQ (run (*a, 3, 300, 7), run (*atOtherRate, 3, 300, 7));
}

INSTANTIATE_TEST_SUITE_P (Filters, EitherModeTypes,
                          ::testing::Values ("filter.bandpass", "filter.combfilter", "filter.warmladder", "filter.svf",
                                             "filter.dualfilter", "filter.brimfilter", "filter.ladder",
                                             "filter.formant", "filter.programeq", "effect.bandsplitter",
                                             "fx.splinefold"));

TEST (CombFilter, ResetIsTheSameAsAFreshModule)
{
    // The rings are not wiped on reset; what was written before must not be heard.
    auto m = make ("filter.combfilter"), fresh = make ("filter.combfilter");
    m->setParameter ("feedback", 95.0f);
    fresh->setParameter ("feedback", 95.0f);
    run (*m, -1, 20000, 7);
    run (*m, 4, 20000, 8);
    m->reset();
    EXPECT_EQ (run (*m, -1, 5000, 9), run (*fresh, -1, 5000, 9));
    EXPECT_EQ (run (*m, 4, 5000, 10), run (*fresh, 4, 5000, 10));
}

TEST (CombFilter, PitchInTunesBySemitonesOverSixty)
{
    ModuleRig rig ("filter.combfilter");
    rig.set ("damping", 100.0f);
    const double atPitch = rig.measureGainDb (220.0, 0.01, 0.3);

    ModuleRig octave ("filter.combfilter");
    octave.set ("damping", 100.0f).connect (1);
    octave.in[1] = { 12.0f / 60.0f, 12.0f / 60.0f };
    EXPECT_NEAR (octave.measureGainDb (440.0, 0.01, 0.3), atPitch, 0.5);
    EXPECT_LT (octave.measureGainDb (330.0, 0.01, 0.3), atPitch - 10.0);

    // Unconnected, the pitch input and its depth do nothing.
    ModuleRig unplugged ("filter.combfilter");
    unplugged.set ("damping", 100.0f);
    unplugged.in[1] = { 12.0f / 60.0f, 12.0f / 60.0f };
    EXPECT_NEAR (unplugged.measureGainDb (220.0, 0.01, 0.3), atPitch, 0.01);
}

TEST (CombFilter, UnpreparedModulePassesAudio)
{
    auto m = createModule (getModuleRegistry(), "filter.combfilter");
    StereoFrame in[2] = { { 0.3f, -0.2f }, {} }, out[1];
    m->process (in, out);
    EXPECT_EQ (out[0].left, 0.3f);
    EXPECT_EQ (out[0].right, -0.2f);
}

TEST (Bandpass, FineShiftsTheLockAndTiesGoDown)
{
    // A (69) with Fine +50 ct, Chromatic: 68.5 lies between 68 and 69, the lower
    // wins, and the quarter tone comes back on top: the band sits at note 68.5.
    ModuleRig rig ("filter.bandpass");
    rig.set ("freq", 440.0f).set ("q", 150.0f).set ("lock", 1.0f).set ("fine", 50.0f);
    const double quarterBelowA = 440.0 * std::pow (2.0, -0.5 / 12.0);
    EXPECT_NEAR (rig.measureGainDb (quarterBelowA, 0.01, 0.8), 0.0, 0.5);

    // With the lock off, Fine does nothing.
    ModuleRig off ("filter.bandpass");
    off.set ("freq", 440.0f).set ("q", 150.0f).set ("fine", 50.0f);
    EXPECT_NEAR (off.measureGainDb (440.0, 0.01, 0.8), 0.0, 0.5);
}

// The centre slides from one locked note to the next with the Glide time as
// its time constant in note units, and jumps when Glide is 0.5 ms or less.
// Read from a single impulse into an empty filter: one stage then answers
// k·g / (1 + g·(g + k)), which gives back g = tan(pi·f/sr) and so the note.
TEST (Bandpass, GlideSlidesBetweenLockedNotesExponentially)
{
    constexpr double sr = 48000.0;
    const auto centreNoteAfter = [sr] (float glideMs, int samplesAfterJump) {
        auto m = make ("filter.bandpass", sr);
        m->setParameter ("q", 0.5f);
        m->setParameter ("lock", 2.0f); // Major on C
        m->setParameter ("glide", glideMs);
        m->setParameter ("freq", 261.6f); // C4, note 60
        StereoFrame in[2] = {}, out[1];
        for (int s = 0; s < 10; ++s)
            m->process (in, out);
        m->setParameter ("freq", 445.0f); // about 69.2, locks to A4
        for (int s = 0; s < samplesAfterJump; ++s)
            m->process (in, out);
        in[0] = { 1.0f, 1.0f };
        m->process (in, out);
        const double y = out[0].left, k = 1.0 / 0.5;
        // y·g² + k·(y − 1)·g + y = 0; the root below 1 is the one under sr/4.
        const double b = k * (1.0 - y), g = (b - std::sqrt (b * b - 4.0 * y * y)) / (2.0 * y);
        return 69.0 + 12.0 * std::log2 (std::atan (g) * sr / juce::MathConstants<double>::pi / 440.0);
    };
    struct Case
    {
        float glideMs;
        int samples; // before the sample that is read
    };
    for (auto c : { Case { 30.0f, 0 }, Case { 30.0f, 480 }, Case { 30.0f, 1439 }, Case { 30.0f, 4800 },
                    Case { 100.0f, 4799 }, Case { 0.6f, 0 }, Case { 0.5f, 0 }, Case { 0.0f, 0 } })
    {
        const int n = c.samples + 1; // steps of the slide up to the one read
        const double expected = c.glideMs > 0.5f ? 69.0 - 9.0 * std::exp (-n / (sr * c.glideMs * 0.001)) : 69.0;
        EXPECT_NEAR (centreNoteAfter (c.glideMs, c.samples), expected, 0.02)
            << c.glideMs << " ms glide, " << n << " samples after the jump";
    }
}

TEST (Bandpass, CentreNeverExceedsItsLimit)
{
    ModuleRig rig ("filter.bandpass", 44100.0);
    rig.set ("freq", 20000.0f).set ("modDepth", 100.0f).set ("q", 30.0f);
    rig.in[1] = { 1.0f, 1.0f };
    EXPECT_NEAR (rig.measureGainDb (0.47 * 44100.0, 0.01, 0.3), 0.0, 0.5);
}

TEST (WarmLadder, KeyTrackingFollowsThePlayedNote)
{
    auto tracked = make ("filter.warmladder"), doubled = make ("filter.warmladder"),
         halved = make ("filter.warmladder");
    tracked->setParameter ("cutoff", 1000.0f);
    tracked->setParameter ("kbdTrack", 100.0f);
    doubled->setParameter ("cutoff", 2000.0f);
    halved->setParameter ("cutoff", 500.0f);

    tracked->noteOn (2, 72, false);
    EXPECT_EQ (run (*tracked, 2, 500, 11), run (*doubled, 2, 500, 11));
    tracked->noteOn (2, 48, false);
    tracked->resetVoice (2);
    EXPECT_EQ (run (*tracked, 2, 500, 12), run (*halved, 2, 500, 12));
}

TEST (WarmLadder, UnconnectedInputsIgnoreTheirDepths)
{
    auto plain = make ("filter.warmladder"), deep = make ("filter.warmladder");
    for (auto* m : { plain.get(), deep.get() })
        m->setParameter ("cutoff", 800.0f);
    deep->setParameter ("egInt", 10.0f);
    deep->setParameter ("mgLevel", 10.0f);
    StereoFrame in[3] = { {}, { 1.0f, 1.0f }, { 1.0f, 1.0f } }, a[1], b[1];
    TestNoise noise;
    for (int s = 0; s < 1000; ++s)
    {
        in[0] = { noise.next(), noise.next() };
        plain->process (in, a);
        deep->process (in, b);
        ASSERT_EQ (a[0].left, b[0].left);
    }
}

TEST (DualFilter, FullPeakOscillatesOnlyOnceExcited)
{
    ModuleRig rig ("filter.dualfilter");
    rig.set ("lpfPeak", 10.0f).set ("lpfCutoff", 800.0f);
    EXPECT_EQ (rig.runSilence (48000), 0.0f);
    rig.step (0.5f);
    rig.runSilence (48000);
    const float level = rig.runSilence (4800);
    EXPECT_GT (level, 0.1f);
    EXPECT_LT (level, 4.0f);
}

TEST (Formant, DryWetAndLevelEnds)
{
    ModuleRig dry ("filter.formant");
    dry.set ("dryWet", 0.0f);
    TestNoise noise;
    for (int s = 0; s < 1000; ++s)
    {
        const float x = noise.next();
        ASSERT_EQ (dry.step (x, -x).left, x);
    }

    ModuleRig silent ("filter.formant");
    silent.set ("level", 0.0f);
    for (int s = 0; s < 1000; ++s)
        ASSERT_EQ (silent.step (noise.next()).left, 0.0f);
}

// The three peaks sit on the vowel table's formants: A and E at their rows,
// the midpoint of the two between them, and Size +12 an octave up (at a rate
// where the sections' peaks are not yet pulled off their tuning).
TEST (Formant, PeaksSitOnTheVowelsFormants)
{
    struct Case
    {
        float vowel, size;
        double rate;
        double formants[3];
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 48000.0, { 730.0, 1090.0, 2440.0 } },
        { 25.0f, 0.0f, 48000.0, { 530.0, 1840.0, 2480.0 } },
        { 12.5f, 0.0f, 48000.0, { 630.0, 1465.0, 2460.0 } },
        { 50.0f, 12.0f, 96000.0, { 540.0, 4580.0, 6020.0 } },
    };
    for (const auto& c : cases)
        for (double formant : c.formants)
        {
            // Gains on a grid of half semitones around the formant: the
            // highest lies within one step of it.
            ModuleRig rig ("filter.formant", c.rate);
            rig.set ("vowel", c.vowel).set ("size", c.size);
            int best = 0;
            double bestDb = -1000.0;
            for (int k = -4; k <= 4; ++k)
                if (const double db = rig.measureGainDb (formant * std::pow (2.0, k / 24.0)); db > bestDb)
                {
                    bestDb = db;
                    best = k;
                }
            EXPECT_LE (std::abs (best), 1) << "vowel " << c.vowel << " size " << c.size << " formant " << formant;
        }
}
} // namespace

namespace
{
struct DescriptorCase
{
    const char* id;
    int category, voiceMode, inputs, outputs, params;
    bool curve;
};

void PrintTo (const DescriptorCase& c, std::ostream* os) { *os << c.id; }

class FilterDescriptors : public ::testing::TestWithParam<DescriptorCase>
{
};

TEST_P (FilterDescriptors, AreSoundAndRunWhereTheyShould)
{
    const auto& c = GetParam();
    const auto* type = findModuleType (getModuleRegistry(), c.id);
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (validateModuleInfo (type->info), juce::String());
    EXPECT_EQ (type->info.category, c.category);
    EXPECT_EQ (type->info.getNumInputs(), c.inputs);
    EXPECT_EQ (type->info.getNumOutputs(), c.outputs);
    EXPECT_EQ ((int) type->info.params.size(), c.params);

    auto m = make (c.id);
    EXPECT_EQ (m->getVoiceMode(), c.voiceMode);
    const float probe = 1000.0f;
    float level = 0.0f;
    EXPECT_EQ (m->getFilterResponse (&probe, &level, 1), c.curve);
}

INSTANTIATE_TEST_SUITE_P (Types, FilterDescriptors,
                          ::testing::Values (DescriptorCase { "filter.bandpass", 2, 2, 2, 1, 10, true },
                                             DescriptorCase { "filter.combfilter", 2, 2, 2, 1, 6, true },
                                             DescriptorCase { "filter.warmladder", 2, 2, 3, 1, 6, true },
                                             DescriptorCase { "filter.svf", 2, 2, 2, 1, 4, true },
                                             DescriptorCase { "filter.dualfilter", 2, 2, 5, 1, 9, true },
                                             DescriptorCase { "filter.brimfilter", 2, 2, 2, 1, 6, true },
                                             DescriptorCase { "filter.ladder", 2, 2, 2, 1, 6, true },
                                             DescriptorCase { "filter.formant", 2, 2, 1, 1, 5, true },
                                             DescriptorCase { "filter.belleq", 2, 0, 1, 1, 9, false },
                                             DescriptorCase { "filter.shelfeq", 2, 0, 1, 1, 13, false },
                                             DescriptorCase { "filter.programeq", 2, 2, 1, 1, 10, true },
                                             DescriptorCase { "fx.pitcheq", 2, 0, 1, 1, 18, true },
                                             DescriptorCase { "effect.bandsplitter", 3, 2, 1, 3, 2, false },
                                             DescriptorCase { "fx.wah", 3, 0, 2, 2, 13, false },
                                             DescriptorCase { "fx.splinefold", 3, 2, 2, 1, 8, false },
                                             DescriptorCase { "fx.clipfold", 3, 0, 1, 1, 5, false },
                                             DescriptorCase { "fx.drive", 3, 0, 1, 1, 7, false },
                                             DescriptorCase { "fx.bitcrush", 3, 2, 1, 1, 2, false },
                                             DescriptorCase { "fx.waveshaper", 3, 2, 1, 1, 4, false },
                                             DescriptorCase { "fx.srreduce", 3, 2, 1, 1, 2, false },
                                             DescriptorCase { "fx.peakward", 3, 0, 2, 2, 10, false },
                                             DescriptorCase { "fx.voxmire", 3, 0, 2, 1, 5, false }));
} // namespace
