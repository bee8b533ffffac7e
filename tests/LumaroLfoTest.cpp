// Lumaro's shaped LFO: note behaviours, delay and fade, stereo spread,
// host-time sync, shape lookup and hostile controls.

#include "hosted/lumaro/engine/Lfo.h"
#include "hosted/lumaro/state/LineGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace brvl_lumaro::rozoz;
using brvl_lumaro::LineGenerator;

namespace
{
constexpr int kRate = 48000;

// A stand-alone LFO on a rendered shape, with constant controls.
struct LfoRig
{
    explicit LfoRig (bool controlRate = true)
    {
        shape.render();
        for (int i = 0; i < SynthLfo::kNumInputs; ++i)
        {
            controls.push_back (std::make_unique<cr::Value> (0.0f));
            if (i != SynthLfo::kNoteTrigger)
                lfo.plug (controls.back()->output(), i);
        }
        lfo.plug (&trigger, SynthLfo::kNoteTrigger);
        lfo.setSampleRate (kRate);
        lfo.markControlRate (controlRate);
    }
    void set (int input, float v) { controls[(size_t) input]->set (v); }
    void fire (float event, int offset = 0) { trigger.trigger (poly_lane_mask::all(), event, poly_lane_int (offset)); }
    poly_float block (int n = 64)
    {
        lfo.process (n);
        trigger.clearTrigger();
        return lfo.outputBuffer()[0];
    }
    float shapeAt (float x) const { return SynthLfo::lookUp (shape, x); }
    float status (int lane = 0) const { return lfo.outputBuffer (SynthLfo::kOscPhase)[0][lane]; }

    LineGenerator shape;
    std::vector<std::unique_ptr<cr::Value>> controls;
    Output trigger;
    SynthLfo lfo { &shape };
};
} // namespace

TEST (LumaroLfo, ShapeLookupRoundsToTheNearestPointAndIgnoresNaN)
{
    LineGenerator shape;
    shape.render();
    const int r = shape.getResolution();
    const float* b = shape.getTable();
    auto catmull = [&] (int i, float t) {
        return b[i] * (t * t - 0.5f * t * t * t - 0.5f * t) + b[i + 1] * (1.5f * t * t * t - 2.5f * t * t + 1.0f)
             + b[i + 2] * (2.0f * t * t + 0.5f * t - 1.5f * t * t * t) + b[i + 3] * (0.5f * t * t * t - 0.5f * t * t);
    };
    EXPECT_NEAR (SynthLfo::lookUp (shape, 10.4f / (float) r), catmull (10, 0.4f), 1e-5f);
    EXPECT_NEAR (SynthLfo::lookUp (shape, 10.6f / (float) r), catmull (11, -0.4f), 1e-5f);
    EXPECT_FLOAT_EQ (SynthLfo::lookUp (shape, -3.0f), SynthLfo::lookUp (shape, 0.0f));
    EXPECT_FLOAT_EQ (SynthLfo::lookUp (shape, 7.0f), SynthLfo::lookUp (shape, 1.0f));
    EXPECT_FLOAT_EQ (SynthLfo::lookUp (shape, std::numeric_limits<float>::quiet_NaN()), SynthLfo::lookUp (shape, 0.0f));
    EXPECT_NE (SynthLfo::lookUp (shape, 0.0f), SynthLfo::lookUp (shape, 1.0f)) << "the default shape is a ramp";
}

TEST (LumaroLfo, NoteBehavioursAtControlRate)
{
    // 0.75 Hz over 64-sample blocks at 48 kHz: 1000 blocks make exactly one second.
    const float f = 0.75f;
    {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, f);
        rig.set (SynthLfo::kSyncType, SynthLfo::kEnvelope);
        rig.fire (2.0f);
        for (int b = 0; b < 1000; ++b)
            rig.block();
        EXPECT_FLOAT_EQ (rig.block()[0], rig.shapeAt (1.0f)) << "envelope holds the end of the shape";
        EXPECT_NEAR (rig.status(), 1.9f, 1e-5f) << "phase status: note id 0, read position 1";
    }
    {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, 10.0f);
        rig.set (SynthLfo::kSyncType, SynthLfo::kLoopPoint);
        rig.set (SynthLfo::kPhase, 0.5f);
        rig.fire (2.0f);
        float lowest = 1.0f;
        for (int b = 0; b < 200; ++b)
        {
            rig.block();
            if (b > 100)
                lowest = std::min (lowest, rig.status() - 1.0f);
        }
        EXPECT_GE (lowest, 0.9f * 0.5f - 1e-4f) << "after the first pass the loop runs from the offset";
        EXPECT_LE (lowest, 0.9f * 0.55f);
    }
    {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, 10.0f);
        rig.set (SynthLfo::kSyncType, SynthLfo::kSustainEnvelope);
        rig.set (SynthLfo::kPhase, 0.3f);
        rig.fire (2.0f);
        for (int b = 0; b < 200; ++b)
            rig.block();
        EXPECT_NEAR (rig.status() - 1.0f, 0.9f * 0.3f, 1e-5f) << "a held note stops at the offset";
        rig.fire (5.0f);
        for (int b = 0; b < 200; ++b)
            rig.block();
        EXPECT_NEAR (rig.status() - 1.0f, 0.9f, 1e-5f) << "released, it runs to the end";
    }
    {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, 10.0f);
        rig.set (SynthLfo::kSyncType, 9.0f);
        rig.fire (2.0f);
        rig.block();
        EXPECT_FLOAT_EQ (rig.status(), 1.0f) << "an unknown sync type reads position 0";
    }
}

// The phase status carries the low four bits of the rounded note id plus one
// in its whole part, whatever the count has reached.
TEST (LumaroLfo, StatusCarriesTheLowFourBitsOfTheNoteId)
{
    const struct
    {
        float noteId, whole;
    } cases[] = { { 0.0f, 1.0f },  { 5.0f, 6.0f },   { 15.0f, 16.0f },      { 16.0f, 1.0f },
                  { 17.6f, 3.0f }, { -1.0f, 16.0f }, { 3000003.0f, 4.0f }, { 10000001.0f, 2.0f } };
    for (const auto& c : cases)
    {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, 10.0f);
        rig.set (SynthLfo::kSyncType, 9.0f); // reads position 0: the status is the whole part alone
        rig.set (SynthLfo::kNoteCount, c.noteId);
        rig.fire (2.0f);
        rig.block();
        EXPECT_FLOAT_EQ (rig.status(), c.whole) << "note id " << c.noteId;
    }
}

TEST (LumaroLfo, DelayHoldsTheOffsetAndFadeRamps)
{
    LfoRig rig;
    rig.set (SynthLfo::kFrequency, 2.0f);
    rig.set (SynthLfo::kPhase, 0.25f);
    rig.set (SynthLfo::kDelayTime, 0.1f);
    rig.set (SynthLfo::kFadeTime, 0.2f);
    rig.fire (2.0f);
    for (int b = 0; b < 70; ++b)   // 93 ms: still inside the delay
        EXPECT_FLOAT_EQ (rig.block()[0], rig.shapeAt (0.25f));
    float last = rig.shapeAt (0.25f);
    for (int b = 0; b < 400; ++b)
        last = rig.block()[0];
    EXPECT_NE (last, rig.shapeAt (0.25f)) << "after delay and fade the LFO moves";

    LfoRig instant;
    instant.set (SynthLfo::kFrequency, 1.0f);
    instant.fire (2.0f);
    instant.block();
    const float value = instant.block()[0];
    const float x = (instant.status() - 1.0f) / 0.9f;
    EXPECT_GT (x, 0.0f);
    EXPECT_NEAR (value, instant.shapeAt (x), 1e-5f) << "no fade time: full level at once";
}

TEST (LumaroLfo, StereoSpreadAndHostTimeSync)
{
    LfoRig rig;
    rig.set (SynthLfo::kStereoPhase, 0.5f);
    rig.fire (2.0f);
    rig.block();
    EXPECT_NEAR (rig.status (0) - 1.0f, 0.9f * 0.25f, 1e-5f) << "left lanes shift forwards";
    EXPECT_NEAR (rig.status (1) - 1.0f, 0.9f * 0.75f, 1e-5f) << "right lanes shift backwards (wrapped)";
    EXPECT_NEAR (rig.status (2), rig.status (0), 1e-6f);

    LfoRig synced;
    synced.set (SynthLfo::kFrequency, 3.0f);
    synced.set (SynthLfo::kSyncType, SynthLfo::kSync);
    synced.lfo.alignToTime (100.1);
    synced.fire (2.0f);
    synced.block();
    EXPECT_NEAR (synced.status() - 1.0f, 0.9f * 0.3f, 1e-4f) << "a note starts at frac(f t)";
}

TEST (LumaroLfo, AudioRateFollowsControlRateAndStaysFiniteOnNaN)
{
    LfoRig audio (false), control (true);
    for (LfoRig* r : { &audio, &control })
    {
        r->set (SynthLfo::kFrequency, 5.0f);
        r->fire (2.0f);
    }
    for (int b = 0; b < 50; ++b)
    {
        const poly_float cr = control.block();
        audio.block();
        const poly_float* out = audio.lfo.outputBuffer();
        EXPECT_NEAR (out[0][0], cr[0], 0.02f) << "block " << b;
    }

    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int input : { (int) SynthLfo::kFrequency, (int) SynthLfo::kPhase, (int) SynthLfo::kSyncType, (int) SynthLfo::kSmoothTime,
                       (int) SynthLfo::kFadeTime, (int) SynthLfo::kDelayTime, (int) SynthLfo::kStereoPhase, (int) SynthLfo::kNoteCount })
    {
        LfoRig rig (false);
        rig.set (SynthLfo::kSmoothMode, 1.0f);
        rig.set (input, nan);
        rig.fire (2.0f);
        for (int b = 0; b < 4; ++b)
        {
            rig.block (128);
            for (int k = 0; k < 128; ++k)
                ASSERT_FALSE (rig.lfo.outputBuffer()[k].anyNonFinite()) << "input " << input;
            ASSERT_TRUE (std::isfinite (rig.status()));
        }
    }
}

TEST (LumaroLfo, ModuleCreatesItsControlsAndRunsAsOneGraph)
{
    LineGenerator shape;
    shape.render();
    cr::Value beatsPerSecond (2.0f);
    LfoModule module ("lfo_1", &shape, beatsPerSecond.output());
    module.init();
    const ControlMap controls = module.getControls();
    for (const char* suffix : { "_frequency", "_phase", "_fade_time", "_delay_time", "_stereo", "_sync_type", "_smooth_mode",
                                "_smooth_time", "_tempo", "_sync", "_keytrack_transpose", "_keytrack_tune" })
        EXPECT_EQ (controls.count (std::string ("lfo_1") + suffix), 1u) << suffix;
    EXPECT_TRUE (module.getLfo()->isControlRate());

    Output trigger;
    module.plug (&trigger, LfoModule::kNoteTrigger);
    module.setSampleRate (kRate);
    trigger.trigger (poly_lane_mask::all(), 2.0f, poly_lane_int (0));
    float first = 0.0f, moved = 0.0f;
    for (int b = 0; b < 200; ++b)
    {
        module.process (64);
        trigger.clearTrigger();
        const float v = module.output (0)->buffer[0][0];
        ASSERT_TRUE (std::isfinite (v));
        if (b == 0)
            first = v;
        moved = std::max (moved, std::abs (v - first));
    }
    EXPECT_GT (moved, 0.01f) << "the default frequency moves the LFO";
    EXPECT_GT (module.output (SynthLfo::kOscFrequency)->buffer[0][0], 0.0f);
}

TEST (LumaroLfo, TheEngineSeesOnlyWholeShapesWhileTheEditorEditsThem)
{
    // A flat shape flipped between the bottom and the top: every whole table
    // holds a single value, any torn one holds both.
    brvl_lumaro::LineGenerator shape;
    auto setLevel = [&] (float y) {
        shape.setPoint (0, { 0.0f, y });
        shape.setPoint (1, { 1.0f, y });
        shape.setNumPoints (2);
        shape.render();
    };
    setLevel (0.0f);
    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 }, reads { 0 };
    std::thread reader ([&] {
        for (int block = 0; block < 10000; ++block)
        {
            const auto seen = shape.acquirePublished();
            const float first = seen.table[1];
            bool whole = first == 0.0f || first == 1.0f;
            for (int i = 0; i < shape.getResolution() + 3 && whole; ++i)
                whole = seen.table[i] == first;
            torn += whole ? 0 : 1;
            ++reads;
        }
        done = true;
    });
    int edits = 0;
    while (! done.load())
        setLevel ((float) (++edits & 1));
    reader.join();
    EXPECT_EQ (reads.load(), 10000);
    EXPECT_EQ (torn.load(), 0);
    EXPECT_GT (shape.getPublishCount(), 1);
    // The last render is what the reader gets next.
    setLevel (1.0f);
    EXPECT_EQ (shape.acquirePublished().table[10], 0.0f);
    EXPECT_EQ (shape.publishedCubicValueAt (0.5f), shape.cubicValueAt (0.5f));
    // A copy hands over its own table at once.
    brvl_lumaro::LineGenerator copy = shape;
    EXPECT_EQ (copy.acquirePublished().table[10], 0.0f);
}

// The sync type is truncated toward zero: a fraction below 1 (negative ones
// included) is Trigger, 2.7 Envelope, 5.9 Loop Hold; 6 and -1 read position 0.
TEST (LumaroLfo, TheSyncTypeIsTruncated)
{
    auto statusAfter = [] (float type) {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, 7.0f);
        rig.set (SynthLfo::kPhase, 0.3f);
        rig.set (SynthLfo::kSyncType, type);
        rig.fire (2.0f);
        for (int b = 0; b < 150; ++b)
            rig.block();
        return rig.status();
    };
    const std::pair<float, float> cases[] = { { -0.5f, 0.0f }, { 0.9f, 0.0f }, { 2.7f, 2.0f }, { 5.9f, 5.0f }, { 6.0f, 9.0f }, { -1.0f, 9.0f } };
    for (auto [type, reads] : cases)
        EXPECT_FLOAT_EQ (statusAfter (type), statusAfter (reads)) << "sync type " << type;
    EXPECT_NE (statusAfter (0.0f), statusAfter (9.0f));
}

// Loop Hold: while the note is held the phase loops between 0 and the
// offset; after the release it runs on to 1 and stops there.
TEST (LumaroLfo, LoopHoldLoopsBelowTheOffsetWhileHeld)
{
    LfoRig rig;
    rig.set (SynthLfo::kFrequency, 10.0f);
    rig.set (SynthLfo::kSyncType, SynthLfo::kLoopHold);
    rig.set (SynthLfo::kPhase, 0.3f);
    rig.fire (2.0f);
    float highest = 0.0f, lowest = 1.0f;
    for (int b = 0; b < 300; ++b)
    {
        rig.block();
        const float x = (rig.status() - 1.0f) / 0.9f;
        highest = std::max (highest, x);
        if (b > 100) // long after the first pass (a cycle is 75 blocks)
            lowest = std::min (lowest, x);
    }
    EXPECT_LE (highest, 0.3f + 1e-5f) << "held: never past the offset";
    EXPECT_GT (highest, 0.28f);
    EXPECT_LT (lowest, 0.02f) << "and back to the start, again and again";
    rig.fire (5.0f);
    for (int b = 0; b < 300; ++b)
        rig.block();
    EXPECT_NEAR (rig.status() - 1.0f, 0.9f, 1e-6f) << "released, it runs to the end";
}

// Smoothing at control rate: the value moves towards the shape's value by
// the factor 2^(-a / (0.2 T)) a block; a smooth time of 1 ms or less does
// not smooth.
TEST (LumaroLfo, ControlRateSmoothingFollowsItsTime)
{
    const double a = 64.0 / kRate;
    for (float time : { 0.5f, 0.001f })
    {
        LfoRig rig;
        rig.set (SynthLfo::kPhase, 0.25f); // frequency 0: the shape is read at 0.25 throughout
        rig.set (SynthLfo::kSmoothMode, 1.0f);
        rig.set (SynthLfo::kSmoothTime, time);
        rig.fire (2.0f);
        const float target = rig.shapeAt (0.25f);
        ASSERT_GT (std::abs (target), 0.1f);
        const float first = rig.block()[0];
        if (time <= 0.001f)
        {
            EXPECT_FLOAT_EQ (first, target);
            continue;
        }
        const double factor = std::exp2 (-a / (0.2 * time));
        EXPECT_NEAR (first, target * (1.0 - factor), 3e-4 * std::abs (target)) << "from 0 after the note on";
        float v = first;
        for (int b = 1; b < 75; ++b) // 75 blocks: 0.1 s, one time constant of halving
            v = rig.block()[0];
        EXPECT_NEAR (v, 0.5f * target, 2e-3f * std::abs (target));
    }
}

// A delay time modulated below zero moves the delay end before the note's
// sample: at audio rate the LFO then runs from the start of the note's block.
// At control rate only a fade time of exactly 0 starts at full level; any
// other, one modulated below zero too, fades in from the start value (the
// shape at the offset) once the delay is over.
TEST (LumaroLfo, OnlyAFadeTimeOfExactlyZeroSkipsTheFade)
{
    const struct
    {
        float fadeTime;
        float readAt; // where the value during the delay comes from
    } cases[] = { { 0.0f, 0.0f }, { -0.05f, 0.5f }, { 0.2f, 0.5f } };
    for (const auto& c : cases)
    {
        LfoRig rig;
        rig.set (SynthLfo::kFrequency, 2.0f);
        rig.set (SynthLfo::kSyncType, 3.0f); // Sustain Envelope: reads the phase itself
        rig.set (SynthLfo::kPhase, 0.5f);
        rig.set (SynthLfo::kDelayTime, 0.1f);
        rig.set (SynthLfo::kFadeTime, c.fadeTime);
        rig.fire (2.0f);
        ASSERT_NE (rig.shapeAt (0.0f), rig.shapeAt (0.5f));
        for (int b = 0; b < 70; ++b) // 93 ms: still inside the delay
            ASSERT_FLOAT_EQ (rig.block()[0], rig.shapeAt (c.readAt)) << "fade time " << c.fadeTime << ", block " << b;
    }
}

TEST (LumaroLfo, ANegativeDelayStartsTheLfoBeforeTheNotesSample)
{
    for (float delay : { 0.0f, -1.0f })
    {
        LfoRig rig (false);
        rig.set (SynthLfo::kFrequency, 5.0f);
        rig.set (SynthLfo::kPhase, 0.25f); // a read position where the ramp is not 0
        rig.set (SynthLfo::kDelayTime, delay);
        rig.fire (2.0f, 64);
        rig.block (128);
        const poly_float* out = rig.lfo.outputBuffer();
        if (delay < 0.0f)
            EXPECT_NE (out[0][0], 0.0f) << "running (fade 1) from the first sample";
        else
        {
            for (int i = 0; i < 63; ++i)
                ASSERT_EQ (out[i][0], 0.0f) << "fade 0 until the note's sample, at " << i;
            EXPECT_NE (out[64][0], 0.0f);
        }
    }
}
