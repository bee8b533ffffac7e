// Lumaro's random modulation: the four random LFO styles, free and
// host-locked running, note restarts, and the per-note random value.

#include "hosted/lumaro/engine/RandomLfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace brvl_lumaro::rozoz;

namespace
{
constexpr int kRate = 48000;

// Drives one LFO with a constant control on every input but the reset, which listens to a trigger
// the test fires by hand. A test sets controls, may call fire, then calls block; a fired note
// lasts for that one block.
struct RandomRig
{
    explicit RandomRig (float style, bool controlRate = false, float frequency = 48.0f)
    {
        for (int i = 0; i < RandomLfo::kNumInputs; ++i)
        {
            // A value is made for the reset input too, though it is never plugged, so that an
            // input's number is also its index in controls. Calling set with kReset therefore does
            // not reach the LFO.
            controls.push_back (std::make_unique<cr::Value> (0.0f));
            if (i != RandomLfo::kReset)
                lfo.plug (controls.back()->output(), i);
        }
        lfo.plug (&trigger, RandomLfo::kReset);
        set (RandomLfo::kStyle, style);
        set (RandomLfo::kFrequency, frequency);
        lfo.setSampleRate (kRate);
        lfo.markControlRate (controlRate);
    }
    void set (int input, float v) { controls[(size_t) input]->set (v); }
    // The value 2.0 is a note-on, and offset is the sample within the next block at which it
    // falls. The mask picks the lanes that restart.
    void fire (int offset, poly_lane_mask lanes = poly_lane_mask::all()) { trigger.trigger (lanes, 2.0f, poly_lane_int (offset)); }
    // Runs one block; returns every written sample.
    std::vector<poly_float> block (int n = 64)
    {
        lfo.process (n);
        // Without this the same note-on would still be pending in the next block and would restart
        // the LFO there again.
        trigger.clearTrigger();
        // At control rate only the first sample of the buffer is this block's result, so block
        // returns one value instead of n.
        const int count = lfo.isControlRate() ? 1 : n;
        return std::vector<poly_float> (lfo.outputBuffer(), lfo.outputBuffer() + count);
    }

    // The controls and the trigger are declared before the LFO that reads them, so they are
    // destroyed after it.
    std::vector<std::unique_ptr<cr::Value>> controls;
    Output trigger;
    RandomLfo lfo;
};
} // namespace

TEST (LumaroRandomLfo, MonoStylesKeepBothSidesEqualAndInRange)
{
    for (int style = 0; style < RandomLfo::kNumStyles; ++style)
    {
        // At 200 Hz a period lasts 240 samples, so the 400 blocks (25600 samples) cover about 106
        // periods of each style.
        RandomRig rig ((float) style, false, 200.0f);
        rig.fire (5);
        for (int b = 0; b < 400; ++b)
            for (const poly_float& v : rig.block())
            {
                // Lanes 0 and 1 are the two sides of one voice, lanes 2 and 3 those of the other.
                // The stereo control stays at 0 here, so each pair must match exactly.
                ASSERT_EQ (v[0], v[1]) << "style " << style;
                ASSERT_EQ (v[2], v[3]) << "style " << style;
                ASSERT_GE (v[0], style == RandomLfo::kLorenzAttractor ? -0.1f : 0.0f);
                ASSERT_LE (v[0], style == RandomLfo::kLorenzAttractor ? 1.1f : 1.0f);
            }
    }
}

TEST (LumaroRandomLfo, StereoLorenzSidesDiverge)
{
    RandomRig rig (RandomLfo::kLorenzAttractor);
    rig.set (RandomLfo::kStereo, 1.0f);
    // The two sides start almost alike, so they are given 100 blocks to drift apart before one
    // sample is compared.
    for (int b = 0; b < 100; ++b)
        rig.block();
    const poly_float v = rig.block().back();
    EXPECT_NE (v[0], v[1]) << "equal start states are split";
}

// The Lorenz style integrates all three coordinates: from the state a new
// random LFO starts in (z = 0, never restarted in synced mode) and from a
// note-on's restart (z near 37.6) alike, x wanders over the attractor's wings
// (roughly ±20) and the output stays finite and near 0 to 1.
TEST (LumaroRandomLfo, LorenzWandersOverTheAttractorAndStaysBounded)
{
    for (bool noteOn : { false, true })
    {
        RandomRig rig (RandomLfo::kLorenzAttractor, false, 200.0f);
        if (noteOn)
            rig.fire (0);
        // Both start at the opposite end of the range, so the checks after the loop pass only if
        // the output really travels there.
        float lowest = 1.0f, highest = 0.0f;
        for (int b = 0; b < 750; ++b) // one second
            for (const poly_float& v : rig.block())
            {
                ASSERT_TRUE (std::isfinite (v[0])) << "note-on " << noteOn << ", block " << b;
                // The output is 0.5 + x / 40: x = -8 gives 0.3, x = 8 gives 0.7, and the limits
                // -0.1 and 1.1 stand for x = -24 and x = 24.
                ASSERT_GE (v[0], -0.1f);
                ASSERT_LE (v[0], 1.1f);
                lowest = std::min (lowest, v[0]);
                highest = std::max (highest, v[0]);
            }
        EXPECT_LT (lowest, 0.3f) << "x below -8, note-on " << noteOn;
        EXPECT_GT (highest, 0.7f) << "x above 8, note-on " << noteOn;
    }
}

TEST (LumaroRandomLfo, FreeNoteRestartWrapsOnePeriodAfterItsSample)
{
    // 48 Hz at 48 kHz: one step every 1000 samples, counted from sample 32.
    for (bool controlRate : { false, true })
    {
        RandomRig rig (RandomLfo::kSampleAndHold, controlRate);
        rig.fire (32);
        std::vector<float> lane0;
        for (int b = 0; b < 20; ++b)
            for (const poly_float& v : rig.block())
                lane0.push_back (v[0]);
        if (controlRate)
        {
            // Block b holds samples 64b to 64b + 63, so sample 1032 = 16 * 64 + 8 falls in block
            // 16, and blocks 0 to 15 must all give the first value.
            for (int b = 1; b < 16; ++b)
                ASSERT_EQ (lane0[(size_t) b], lane0[0]) << "block " << b;
            EXPECT_NE (lane0[16], lane0[15]) << "the block holding sample 1032 steps";
        }
        else
        {
            for (size_t k = 33; k < 1032; ++k)
                ASSERT_EQ (lane0[k], lane0[32]) << "sample " << k;
            EXPECT_NE (lane0[1032], lane0[1031]) << "steps exactly 1000 samples after the note";
        }
    }
}

TEST (LumaroRandomLfo, StyleControlRoundsAndClamps)
{
    // Each pair is a control value and the whole style it must act as: 2.6 rounds up to 3, 1.4
    // rounds down to 1, -1 is clamped to 0, and NaN also selects 0.
    const std::pair<float, float> sameStyle[] = { { 2.6f, 3.0f }, { -1.0f, 0.0f }, { 1.4f, 1.0f },
                                                  { std::numeric_limits<float>::quiet_NaN(), 0.0f } };
    for (auto [control, style] : sameStyle)
    {
        std::vector<poly_float> runs[2];
        for (int r = 0; r < 2; ++r)
        {
            // Reset before each rig is built, so both LFOs draw the same random numbers. Otherwise
            // the two runs would differ even with the same style.
            RandomGenerator::resetSeedCounter (77);
            RandomRig rig (r == 0 ? control : style, false, 300.0f);
            rig.fire (0);
            for (int b = 0; b < 20; ++b)
                for (const poly_float& v : rig.block())
                    runs[r].push_back (v);
        }
        for (size_t k = 0; k < runs[0].size(); ++k)
            ASSERT_EQ (runs[0][k][0], runs[1][k][0]) << "control " << control << " sample " << k;
    }
}

TEST (LumaroRandomLfo, SyncedCopiesShareOneStateAdvancedByHostTime)
{
    RandomRig rig (RandomLfo::kPerlin, true, 2.0f);
    rig.set (RandomLfo::kSync, 1.0f);
    // The copy is made after the rig is plugged and synced, and is never plugged here itself. The
    // unique_ptr owns it; second is only a typed view.
    std::unique_ptr<Processor> copy (rig.lfo.clone());
    auto* second = static_cast<RandomLfo*> (copy.get());

    std::vector<float> seen;
    for (int b = 1; b <= 40; ++b)
    {
        // Only the first LFO is told the time, once per block; the copy must follow through the
        // state they share.
        rig.lfo.alignToTime (0.1 * b);
        rig.lfo.process (64);
        // Taken by value before the copy runs. A reference would compare the buffer with itself
        // and could not show a second advance.
        const poly_float afterFirst = rig.lfo.outputBuffer()[0];
        second->process (64);
        EXPECT_EQ (rig.lfo.outputBuffer()[0][0], afterFirst[0]) << "the second voice does not advance it again";
        EXPECT_EQ (afterFirst[2], afterFirst[0]) << "both voices carry one value";
        seen.push_back (afterFirst[0]);
    }
    // Rules out an output that never moves, which would pass all the equality checks in the loop.
    EXPECT_NE (*std::min_element (seen.begin(), seen.end()), *std::max_element (seen.begin(), seen.end()));

    const float held = rig.lfo.outputBuffer()[0][0];
    for (int b = 0; b < 5; ++b)
        rig.lfo.process (64);
    EXPECT_EQ (rig.lfo.outputBuffer()[0][0], held) << "an unchanged host time leaves the output";
}

TEST (LumaroRandomLfo, NonFiniteFrequencyKeepsEveryStyleFinite)
{
    // Besides NaN and infinity this tries a negative frequency, which is finite but would run the
    // phase backwards if used as it is.
    for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -5.0f })
        for (int style = 0; style < RandomLfo::kNumStyles; ++style)
        {
            RandomRig rig ((float) style, false, bad);
            rig.fire (3);
            for (int b = 0; b < 10; ++b)
                for (const poly_float& v : rig.block())
                    ASSERT_FALSE (v.anyNonFinite()) << "style " << style;
        }
}

TEST (LumaroTriggerRandom, DrawsOnlyAtNoteOnsPerVoice)
{
    Output trigger;
    TriggerRandom random;
    random.plug (&trigger, 0);
    trigger.trigger (poly_lane_mask::all(), 2.0f, poly_lane_int (0));
    random.process (64);
    // Copied, because later process calls write to the same buffer and the old value is needed for
    // comparison.
    const poly_float first = random.outputBuffer()[0];
    EXPECT_EQ (first[0], first[1]);
    EXPECT_EQ (first[2], first[3]);
    // One draw serves both sides of a voice, but each voice has its own draw even when both notes
    // start on the same sample.
    EXPECT_NE (first[0], first[2]);

    trigger.clearTrigger();
    random.process (64);
    EXPECT_EQ (random.outputBuffer()[0][0], first[0]) << "no note, no new value";

    // Only lanes 2 and 3 are triggered, so a new draw must be written to that voice alone.
    trigger.trigger (poly_lane_mask (false, false, true, true), 2.0f, poly_lane_int (0));
    random.process (64);
    const poly_float second = random.outputBuffer()[0];
    EXPECT_EQ (second[0], first[0]) << "voice A keeps its value";
    EXPECT_NE (second[2], first[2]) << "voice B draws anew";

    // The value 5.0 is a note-off. It reaches all lanes, so a draw made on any trigger, whatever
    // its value, would change lane 2.
    trigger.trigger (poly_lane_mask::all(), 5.0f, poly_lane_int (0));
    random.process (64);
    EXPECT_EQ (random.outputBuffer()[0][2], second[2]) << "a note-off draws nothing";
}

TEST (LumaroRandomLfo, ModuleCreatesItsControls)
{
    // Declared before the module, which is given its output, so that it outlives the module.
    cr::Value beatsPerSecond (2.0f);
    RandomLfoModule module ("random_1", beatsPerSecond.output());
    // init comes before getControls because the controls are looked up by name right after it,
    // each under the module's prefix plus a suffix.
    module.init();
    const ControlMap controls = module.getControls();
    for (const char* suffix : { "_frequency", "_style", "_stereo", "_sync_type", "_tempo", "_sync", "_keytrack_transpose",
                                "_keytrack_tune" })
        EXPECT_EQ (controls.count (std::string ("random_1") + suffix), 1u) << suffix;
    Output trigger;
    module.plug (&trigger, RandomLfoModule::kNoteTrigger);
    module.setSampleRate (kRate);
    trigger.trigger (poly_lane_mask::all(), 2.0f, poly_lane_int (0));
    module.process (64);
    for (int k = 0; k < 64; ++k)
        ASSERT_FALSE (module.output (0)->buffer[k].anyNonFinite());
}
