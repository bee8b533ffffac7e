#include "EnvUtilTestRig.h"
#include "modules/midi/EuclidModule.h"
#include "modules/midi/StepSeqModule.h"

#include <gtest/gtest.h>

#include <vector>

using brimvale::test::ModuleRig;

namespace
{
constexpr double rate = 48000.0;

// Samples at which the step changes, over n samples of the internal clock.
template <typename Module>
std::vector<int> stepChanges (ModuleRig& rig, int n)
{
    auto& m = dynamic_cast<Module&> (*rig.module);
    std::vector<int> at;
    int last = m.getShownStep();
    for (int i = 0; i < n; ++i)
    {
        rig.step();
        if (m.getShownStep() != last)
            at.push_back (i);
        last = m.getShownStep();
    }
    return at;
}

// Steps visited by a sequencer driven by an external clock: one rising edge
// every `period` samples, high for half of it.
std::vector<int> stepsOnClock (ModuleRig& rig, int edges, int period = 100)
{
    auto& m = dynamic_cast<StepSeqModule&> (*rig.module);
    rig.connect ("clockIn");
    std::vector<int> steps { m.getShownStep() };
    for (int e = 0; e < edges; ++e)
        for (int i = 0; i < period; ++i)
        {
            rig.input ("clockIn").left = i < period / 2 ? 1.0f : 0.0f;
            rig.step();
            if (i == 0)
                steps.push_back (m.getShownStep());
        }
    steps.erase (steps.begin()); // the first edge leaves step 0
    return steps;
}

// Samples with the gate output above one half, over n samples.
template <typename Feed>
std::vector<bool> gateRun (ModuleRig& rig, int n, const char* port, Feed feed)
{
    std::vector<bool> gate ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        feed (i);
        rig.step();
        gate[(size_t) i] = rig.output (port).left > 0.5f;
    }
    return gate;
}

// Starts of the runs of `true`.
std::vector<int> risingEdges (const std::vector<bool>& gate)
{
    std::vector<int> at;
    for (size_t i = 0; i < gate.size(); ++i)
        if (gate[i] && (i == 0 || ! gate[i - 1]))
            at.push_back ((int) i);
    return at;
}
} // namespace

TEST (StepSeq, StepLengthFollowsTempoAndDivision)
{
    struct Case
    {
        double bpm;
        int division;
        double sampleRate;
        double samplesPerStep;
    };
    const Case cases[] = {
        { 120.0, 8, 48000.0, 6000.0 },             // 1/16
        { 120.0, 2, 48000.0, 24000.0 },            // 1/4
        { 90.0, 3, 44100.0, 19600.0 },             // 1/4T
        { 140.0, 7, 48000.0, 60.0 / 140 * 0.75 * 48000 }, // 1/8.
        { 0.5, 8, 48000.0, 6000.0 },               // a tempo of 1 BPM or less counts as 120
    };
    for (auto& c : cases)
    {
        ModuleRig rig ("util.stepseq", c.sampleRate);
        rig.module->setTempo (c.bpm);
        rig.set ("division", (float) c.division);
        const auto at = stepChanges<StepSeqModule> (rig, (int) (c.samplesPerStep * 10.5));
        ASSERT_EQ (at.size(), 10u) << c.bpm << " " << c.division;
        for (size_t k = 0; k < at.size(); ++k)
            EXPECT_NEAR (at[k] + 1, c.samplesPerStep * (double) (k + 1), 1.0) << c.bpm << " step " << k;
    }
}

TEST (StepSeq, GateAndPitchOutputs)
{
    ModuleRig rig ("util.stepseq", rate);
    rig.set ("gateLen", 25.0f).set ("s0", 7.0f).set ("s1", -12.0f).set ("g2", 0.0f);
    const auto gate = gateRun (rig, 18000, "gateOut", [] (int) {});

    // Step 0: on for a quarter of the step; the output ramps over 0.5 ms.
    int high = 0;
    for (int i = 0; i < 6000; ++i)
        high += gate[(size_t) i] ? 1 : 0;
    EXPECT_NEAR (high, 1500, 2);
    // Step 2 has its gate switched off.
    for (int i = 12000; i < 18000; ++i)
        ASSERT_FALSE (gate[(size_t) i]) << i;

    ModuleRig pitch ("util.stepseq", rate);
    pitch.set ("s0", 7.0f).set ("s1", -12.0f);
    EXPECT_FLOAT_EQ (pitch.step().left, 7.0f / 60.0f);
    for (int i = 1; i < 6001; ++i)
        pitch.step();
    EXPECT_FLOAT_EQ (pitch.output ("pitchOut").right, -12.0f / 60.0f);
}

TEST (StepSeq, DirectionsWalkTheSteps)
{
    struct Case
    {
        int direction, steps;
        std::vector<int> expected;
    };
    const Case cases[] = {
        { 0, 4, { 1, 2, 3, 0, 1, 2 } },
        { 1, 4, { 3, 2, 1, 0, 3, 2 } },
        { 2, 4, { 1, 2, 3, 2, 1, 0, 1, 2 } },
        { 2, 2, { 1, 0, 1, 0, 1 } },
        { 2, 1, { 0, 0, 0 } },
    };
    for (auto& c : cases)
    {
        ModuleRig rig ("util.stepseq", rate);
        rig.set ("direction", (float) c.direction).set ("steps", (float) c.steps);
        EXPECT_EQ (stepsOnClock (rig, (int) c.expected.size()), c.expected) << c.direction << "/" << c.steps;
    }

    ModuleRig random ("util.stepseq", rate);
    random.set ("direction", 3.0f).set ("steps", 5.0f);
    const auto walk = stepsOnClock (random, 200);
    std::vector<int> seen (16, 0);
    for (int s : walk)
        ++seen[(size_t) s];
    for (int s = 0; s < 5; ++s)
        EXPECT_GT (seen[(size_t) s], 10) << s;
    for (int s = 5; s < 16; ++s)
        EXPECT_EQ (seen[(size_t) s], 0) << s;
}

TEST (StepSeq, ExternalClockGateRatchetsAndReset)
{
    // Without ratchets the gate is the clock's high phase, whatever Gate Len says.
    {
        ModuleRig rig ("util.stepseq", rate);
        rig.set ("gateLen", 5.0f).connect ("clockIn");
        const auto gate = gateRun (rig, 4000, "gateOut", [&] (int i) { rig.input ("clockIn").left = (i % 1000) < 600; });
        int high = 0;
        for (int i = 2000; i < 3000; ++i)
            high += gate[(size_t) i] ? 1 : 0;
        EXPECT_NEAR (high, 600, 2);
    }
    // Ratchet 100 % with 3 hits at a period of 1200: pulses of g x P / 3 at 0, P/3 and 2P/3.
    {
        ModuleRig rig ("util.stepseq", rate);
        rig.set ("ratchet", 100.0f).set ("hits", 3.0f).set ("gateLen", 50.0f).connect ("clockIn");
        const auto gate = gateRun (rig, 4800, "gateOut", [&] (int i) { rig.input ("clockIn").left = (i % 1200) < 100; });
        const std::vector<bool> window (gate.begin() + 2400, gate.begin() + 3600);
        const auto starts = risingEdges (window);
        ASSERT_EQ (starts.size(), 3u);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR (starts[(size_t) k], 400 * k + 12, 2) << k; // 12: half of the 0.5 ms ramp
        int high = 0;
        for (bool b : window)
            high += b ? 1 : 0;
        EXPECT_NEAR (high, 3 * 200, 6);
    }
    // A reset and a clock edge in the same sample end on step 1.
    {
        ModuleRig rig ("util.stepseq", rate);
        auto& m = dynamic_cast<StepSeqModule&> (*rig.module);
        stepsOnClock (rig, 3);
        ASSERT_EQ (m.getShownStep(), 3);
        rig.input ("clockIn").left = 1.0f;
        rig.input ("resetIn").left = 1.0f;
        rig.step();
        EXPECT_EQ (m.getShownStep(), 1);
    }
}

TEST (StepSeq, ChanceAndRatchetExtremes)
{
    // Chance 0: after the step a reset starts on (which no draw has thinned
    // out), nothing sounds.
    ModuleRig silent ("util.stepseq", rate);
    silent.set ("chance", 0.0f);
    for (int i = 0; i < 60000; ++i)
    {
        silent.step();
        if (i > 6100)
            ASSERT_LE (silent.output ("gateOut").left, 0.0f) << i;
    }

    ModuleRig ratchets ("util.stepseq", rate);
    ratchets.set ("ratchet", 100.0f).set ("hits", 4.0f).set ("gateLen", 50.0f);
    const auto gate = gateRun (ratchets, 6000 * 4, "gateOut", [] (int) {});
    const std::vector<bool> laterSteps (gate.begin() + 6000, gate.end());
    EXPECT_EQ (risingEdges (laterSteps).size(), 3u * 4u);
}

TEST (Euclid, PulseTable)
{
    struct Case
    {
        int fills, steps, rotation;
        std::vector<int> pulses;
    };
    const Case cases[] = {
        { 3, 8, 0, { 0, 3, 6 } },
        { 5, 8, 0, { 0, 2, 4, 5, 7 } },
        { 4, 16, 1, { 1, 5, 9, 13 } },
        { 3, 8, 9, { 1, 4, 7 } }, // a rotation of steps or more wraps
        { 0, 8, 0, {} },
        { 8, 8, 3, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { 16, 5, 0, { 0, 1, 2, 3, 4 } },
        { 1, 1, 0, { 0 } },
    };
    for (auto& c : cases)
    {
        std::vector<int> pulses;
        for (int i = 0; i < c.steps; ++i)
            if (EuclidModule::isPulse (i, c.steps, c.fills, c.rotation))
                pulses.push_back (i);
        EXPECT_EQ (pulses, c.pulses) << c.fills << "/" << c.steps << " rot " << c.rotation;
    }
}

TEST (Euclid, GateSoundsOnPulseStepsOnly)
{
    ModuleRig rig ("util.euclid", rate);
    rig.set ("fills", 4.0f).set ("steps", 16.0f).set ("rotate", 1.0f);
    const auto gate = gateRun (rig, 6000 * 16, "gateOut", [] (int) {});
    std::vector<int> sounding;
    for (int s = 0; s < 16; ++s)
        if (gate[(size_t) (s * 6000 + 1000)])
            sounding.push_back (s);
    EXPECT_EQ (sounding, (std::vector<int> { 1, 5, 9, 13 }));

    // External clock after a reset: step 0 until the next edge; reset plus edge ends on step 1.
    ModuleRig clocked ("util.euclid", rate);
    auto& m = dynamic_cast<EuclidModule&> (*clocked.module);
    clocked.connect ("clockIn");
    for (int i = 0; i < 350; ++i)
    {
        clocked.input ("clockIn").left = (i % 100) < 50;
        clocked.step();
    }
    ASSERT_EQ (m.getShownStep(), 4);
    clocked.input ("clockIn").left = 0.0f;
    clocked.input ("resetIn").left = 1.0f;
    clocked.step();
    EXPECT_EQ (m.getShownStep(), 0);
    clocked.input ("resetIn").left = 0.0f;
    clocked.step();
    clocked.input ("clockIn").left = 1.0f;
    clocked.input ("resetIn").left = 1.0f;
    clocked.step();
    EXPECT_EQ (m.getShownStep(), 1);
}

TEST (Clock, PulsesSwingAndWidth)
{
    struct Case
    {
        float swing, width;
        int secondPulseStart; // samples after the first pulse of a pair (12000 samples)
    };
    const Case cases[] = {
        { 0.0f, 50.0f, 6000 },
        { 50.0f, 40.0f, 9000 },
        { 25.0f, 50.0f, 7500 },
        { 75.0f, 20.0f, 10500 }, // 0.875 of the pair
    };
    for (auto& c : cases)
    {
        ModuleRig rig ("util.clock", rate);
        rig.set ("swing", c.swing).set ("width", c.width);
        const auto gate = gateRun (rig, 48000, "gateOut", [] (int) {});
        const auto edges = risingEdges (gate);
        ASSERT_GE (edges.size(), 6u) << c.swing << " " << c.width;
        for (size_t k = 0; k + 2 < edges.size(); k += 2)
        {
            EXPECT_NEAR (edges[k + 1] - edges[k], c.secondPulseStart, 1) << c.swing;
            EXPECT_NEAR (edges[k + 2] - edges[k], 12000, 1) << c.swing;
        }
        int high = 0;
        for (int i = edges[0]; i < edges[0] + 12000; ++i)
            high += gate[(size_t) i] ? 1 : 0;
        EXPECT_NEAR (high, 2 * c.width * 0.01 * 6000, 4) << c.swing; // 120 BPM 1/16: 62.5 ms at width 50
    }

    // Width 95 with swing 75: the second pulse runs into the next pair's first.
    ModuleRig wide ("util.clock", rate);
    wide.set ("swing", 75.0f).set ("width", 95.0f);
    const auto gate = gateRun (wide, 36000, "gateOut", [] (int) {});
    for (int i = 10600; i < 12000 + 5600; ++i)
        ASSERT_TRUE (gate[(size_t) i]) << i;
    EXPECT_FALSE (gate[12000 + 5800]);

    // A rising edge on Reset In restarts the pair.
    ModuleRig reset ("util.clock", rate);
    const auto restarted = gateRun (reset, 20000, "gateOut", [&] (int i) { reset.input ("resetIn").left = i >= 4000; });
    const auto edges = risingEdges (restarted);
    ASSERT_GE (edges.size(), 3u);
    EXPECT_NEAR (edges[1], 4000 + 12, 2);
    EXPECT_NEAR (edges[2], 10000 + 12, 2);
}
