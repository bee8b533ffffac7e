// Lumaro's processor graph: outputs and inputs, the router's order and
// feedback nodes, clones per voice pair, operators, smoothing and modules.

#include "hosted/lumaro/engine/ControlChangeQueue.h"
#include "hosted/lumaro/engine/LightConstruction.h"
#include "hosted/lumaro/engine/SynthModule.h"
#include "hosted/lumaro/engine/VoiceHandler.h"
#include "hosted/lumaro/state/ParameterDetails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <thread>

using namespace brvl_lumaro::rozoz;

namespace
{
// Writes a fixed audio-rate value; counts its blocks.
struct Source : Processor
{
    // Filling the whole buffer at once lets a test plug a Source and run its reader without ever
    // processing the Source itself. Most operator tests below depend on this.
    explicit Source (float v = 0.0f, bool controlRate = false) : Processor (0, 1, controlRate), value (v)
    {
        fill (output()->bufferSize);
    }
    Processor* clone() const override { return new Source (*this); }
    // Ignores the rate, so the caller must keep n within the buffer. Control-rate sources are
    // refilled with fill (1), audio-rate ones with the length of the block that will be read.
    void fill (int n)
    {
        for (int i = 0; i < n; ++i)
            outputBuffer()[i] = value;
    }
    void process (int n) override
    {
        ++blocks;
        // Records the count exactly as it was handed in, before the control-rate case below
        // reduces it to one sample. The router tests read it to see how a block length was
        // converted for each child.
        lastCount = n;
        // A control-rate output holds a single sample, so looping to n would write past its
        // buffer.
        for (int i = 0; i < (isControlRate() ? 1 : n); ++i)
            outputBuffer()[i] = value;
    }
    // Assigning this changes nothing a reader can see until process or fill copies it into the
    // buffer. That is why tests follow an assignment with one of those calls.
    poly_float value;
    int blocks = 0;
    int lastCount = 0;
};

// Lanes 0 and 1 are the left and right of one stereo pair, lanes 2 and 3 those of another, as the
// encoder tests use them. A failure is reported at the line in this helper, not at the caller, so
// loops that call it don't show which sample failed.
void expectLanes (poly_float v, float a, float b, float c, float d, float tolerance = 1.0e-5f)
{
    EXPECT_NEAR (v[0], a, tolerance);
    EXPECT_NEAR (v[1], b, tolerance);
    EXPECT_NEAR (v[2], c, tolerance);
    EXPECT_NEAR (v[3], d, tolerance);
}
} // namespace

TEST (LumaroProcessor, InputsOutputsAndRates)
{
    cr::Add add;
    EXPECT_EQ (add.inputValue (0)[0], 0.0f);
    EXPECT_EQ (add.source (0), &Processor::nullOutput());
    EXPECT_EQ (Processor::nullOutput().bufferSize, 1024);
    // Reading a slot that doesn't exist is tolerated and gives the shared null output. Plugging
    // one throws instead, as the next test checks.
    EXPECT_EQ (add.source (17), &Processor::nullOutput()) << "missing slots read silence";

    Source a (1.0f), b (2.0f), c (3.0f);
    add.plugNext (&a);
    add.plugNext (&b);
    EXPECT_EQ (add.numInputs(), 2);
    add.plugNext (&c);
    EXPECT_EQ (add.numInputs(), 3) << "a full processor grows by one input";
    EXPECT_EQ (add.numInputs(), 3);

    ModulationSum sum;
    sum.plugNext (&a);
    EXPECT_FALSE (sum.isConnected (0)) << "the reset input is never filled by plugNext";
    EXPECT_TRUE (sum.isConnected (1));

    Add audio;
    audio.setSampleRate (48000);
    // The factor applies to the base rate, not to the current effective rate: 48000 × 2 = 96000,
    // then 48000 × 4 = 192000. Multiplying the running value would give 384000.
    audio.setOversampleAmount (2);
    EXPECT_EQ (audio.getSampleRate(), 96000);
    audio.setOversampleAmount (4);
    EXPECT_EQ (audio.getSampleRate(), 192000);
    // 128 samples per base-rate block times 4.
    EXPECT_EQ (audio.output()->bufferSize, 512);
    audio.setOversampleAmount (1);
    EXPECT_EQ (audio.output()->bufferSize, 512) << "buffers only grow";
    cr::Add control;
    control.setOversampleAmount (4);
    EXPECT_EQ (control.output()->bufferSize, 1);

    Add twice;
    // Here the oversampling is set before the sample rate, the reverse of the order above. Both
    // orders have to end at base rate times factor, here 44100 × 2.
    twice.setOversampleAmount (2);
    twice.setSampleRate (44100);
    EXPECT_EQ (twice.getSampleRate(), 88200);

    std::unique_ptr<Processor> copy (twice.clone());
    // Disabling through the clone must show in the original, because the state is held by
    // reference between them. Code that wants to switch off one voice pair alone can't do it
    // through this flag.
    copy->getState().enabled = false;
    EXPECT_FALSE (twice.isEnabled()) << "clones share one state";
    EXPECT_EQ (copy->output(), twice.output()) << "clones write the same buffers";
}

// A slot number past the registered ones is a programming error: it throws
// before it changes anything, in every operation that takes a slot number.
TEST (LumaroProcessor, SlotsOutsideTheRegisteredOnesThrow)
{
    Source a (1.0f), b (2.0f);
    cr::Add add;
    add.plug (&a, 0);
    // These snapshots are what each case is compared with. The count is also the first invalid
    // index: with two inputs, slots 0 and 1 exist and slot 2 must throw.
    const auto* before = add.source (0);
    const int inputs = add.numInputs(), outputs = add.numOutputs();
    Input spare;
    spare.source = b.output();
    Output spareOutput;
    // Each operation is wrapped in a callable so that one loop can run it inside EXPECT_THROW. The
    // lambdas capture by reference, so add, spare and spareOutput must be declared before the
    // table and outlive it.
    const struct
    {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        { "plug", [&] { add.plug (&b, inputs); } },
        { "plug below 0", [&] { add.plug (&b, -1); } },
        { "plug an output", [&] { add.plug (b.output(), inputs + 5); } },
        { "replaceInput", [&] { add.replaceInput (&spare, inputs); } },
        { "replaceOutput", [&] { add.replaceOutput (&spareOutput, outputs); } },
        { "disconnectInput", [&] { add.disconnectInput (inputs); } },
    };
    // The same processor goes through all the cases. A call that grew the inputs or replaced a
    // source before throwing would therefore be caught by the checks that follow it, under the
    // name of that case.
    for (const auto& c : cases)
    {
        EXPECT_THROW (c.call(), std::out_of_range) << c.what;
        EXPECT_EQ (add.numInputs(), inputs) << c.what;
        EXPECT_EQ (add.numOutputs(), outputs) << c.what;
        EXPECT_EQ (add.source (0), before) << c.what;
        EXPECT_EQ (add.source (1), &Processor::nullOutput()) << c.what;
    }
    EXPECT_NO_THROW (add.disconnectInput (0));
    EXPECT_EQ (add.source (0), &Processor::nullOutput());
}

// An output made after the oversampling was raised holds a whole oversampled
// block at once: a 128-sample buffer would be overrun by the first block, and
// only a later change of the oversampling would grow it.
TEST (LumaroProcessor, AnOutputMadeWhileOversampledHoldsAWholeBlock)
{
    Source p;
    p.setOversampleAmount (4);
    // The Source constructor has already made output 0, so the new one is found at index 1. The
    // oversampling must be raised before this call, since the size at creation is what is being
    // checked.
    Output* late = p.createOutput();
    EXPECT_EQ (late->bufferSize, 128 * 4);
    EXPECT_EQ (late->owner, &p);
    EXPECT_EQ (p.output (1), late);
    for (int i = 0; i < late->bufferSize; ++i)
        ASSERT_EQ (late->buffer[i][0], 0.0f) << i;
}

TEST (LumaroProcessor, RandomGeneratorsTakeConsecutiveSeeds)
{
    // The seed counter is shared by all generators in the process. Setting it to a known number
    // makes the expected seeds 100, 101 and 102 independent of generators built by tests that ran
    // earlier.
    RandomGenerator::resetSeedCounter (100);
    RandomGenerator a (-1.0f, 1.0f), b (-1.0f, 1.0f);
    EXPECT_EQ (a.getSeed(), 100u);
    EXPECT_EQ (b.getSeed(), 101u);
    RandomGenerator copy (a);
    EXPECT_EQ (copy.getSeed(), 102u) << "a copy takes the next seed, not the twister state";
    for (int i = 0; i < 1000; ++i)
    {
        // The range is half open: the lower bound may be returned, the upper one may not.
        const float v = a.next();
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
    }
}

TEST (LumaroValue, SetTriggerAndOversampling)
{
    Value v (0.5f);
    // Doubling the oversampling grows the buffer from 128 to 256 samples. The added half has to be
    // filled with the value as well, or readers of the longer block would get something other than
    // 0.5 from sample 128 on.
    v.setOversampleAmount (2);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (v.outputBuffer()[i][0], 0.5f);

    Source trigger (0.0f, true);
    // The mask selects lanes 2 and 3, so the block below must replace the value there with 7 and
    // leave lanes 0 and 1 at 0.5. One voice of the pair can thus be set without disturbing the
    // other.
    trigger.output()->trigger (poly_lane_mask (false, false, true, true), 7.0f, poly_lane_int (0));
    v.plug (&trigger, 0);
    v.process (4);
    expectLanes (v.getValue(), 0.5f, 0.5f, 7.0f, 7.0f);

    cr::Value control (3.0f);
    EXPECT_EQ (control.output()->bufferSize, 1);
    control.set (4.0f);
    EXPECT_EQ (control.output()->triggerValue[0], 4.0f) << "a one-sample output's sample is its trigger value";
}

TEST (LumaroFeedback, AudioRingReplaysTheLastBlock)
{
    Source src;
    Feedback fb;
    fb.plug (&src, 0);
    // Nothing has been stored yet, so the first replay must be silence. This is what a processor
    // inside a cycle reads in its very first block.
    fb.writeStoredOutput (8);
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ (fb.outputBuffer()[i][0], 0.0f);

    float next = 1.0f;
    // Seven doesn't divide 128, so some blocks straddle the end of the ring: after 18 blocks 126
    // samples are stored, and the 19th puts two samples at the end and five at the start. The 280
    // samples in total wrap it twice.
    for (int block = 0; block < 40; ++block) // 40 × 7 samples wraps the 128-sample ring
    {
        for (int i = 0; i < 7; ++i)
            src.outputBuffer()[i] = next + (float) i;
        // process stores the block and writeStoredOutput copies it to the output. In this order
        // the replay is the block just stored. The samples count upwards in whole numbers, so a
        // wrong read position shows up as a wrong value and exact comparison is possible.
        fb.process (7);
        fb.writeStoredOutput (7);
        for (int i = 0; i < 7; ++i)
            ASSERT_EQ (fb.outputBuffer()[i][0], next + (float) i) << "block " << block;
        next += 7.0f;
    }

    cr::Feedback node;
    node.plug (&src, 0);
    // The source buffer still holds the last block of the loop above, whose first sample is 1 + 39
    // × 7 = 274. The stored value is therefore not zero, and the reset below has something to
    // clear.
    node.process (1);
    node.writeStoredOutput (1);
    EXPECT_NE (node.outputBuffer()[0][0], 0.0f);
    node.reset (laneMaskFirstVoice());
    // All four lanes are expected to be zero, so clearing a control-rate node isn't confined to
    // the lanes of one voice.
    expectLanes (node.outputBuffer()[0], 0, 0, 0, 0);
}

// A control of the mono part feeding an Add in the voice graph, copied for
// two voice pairs; a cycle gets one feedback node and the copies follow.
TEST (LumaroRouter, ClonesFollowOrderAndFeedback)
{
    VoiceHandler handler;
    auto* module = new SynthModule();
    // The two calls do different jobs: addProcessor puts the module into the graph that is run and
    // cloned and hands over the raw pointer, while addSubmodule lets lookups by name reach its
    // controls.
    handler.addProcessor (module);
    handler.addSubmodule (module);
    Output* cutoff = module->makeMonoControl ("filter_1_cutoff", false, false);
    ASSERT_TRUE (handler.getMonoRouter()->holdsIdle (module->getControls().at ("filter_1_cutoff")))
        << "controls live in the mono router";

    auto* add = new cr::Add();
    add->plug (cutoff, 0);
    module->addProcessor (add);

    // The clones are taken while the graph has no cycle yet. Everything plugged further down
    // reaches them only if they follow changes made to the prototype after cloning.
    std::unique_ptr<ProcessorRouter> pairA (static_cast<ProcessorRouter*> (handler.getVoiceRouter()->clone()));
    std::unique_ptr<ProcessorRouter> pairB (static_cast<ProcessorRouter*> (handler.getVoiceRouter()->clone()));
    auto* moduleA = static_cast<SynthModule*> (pairA->localCopyOf (module));
    auto* moduleB = static_cast<SynthModule*> (pairB->localCopyOf (module));
    ASSERT_NE (moduleA, nullptr);
    ASSERT_NE (moduleB, module);
    pairA->process (1);
    // The clone was run, yet the result is read from the prototype's Add: a plain operator is
    // shared, so both write the same buffer. The second input is still silent, which leaves 60 +
    // 0.
    EXPECT_EQ (add->outputBuffer()[0][0], 60.0f) << "the cutoff default reaches the voice graph";

    auto* loop = new cr::Add();
    loop->plug (add, 0);
    module->addProcessor (loop);
    // add is plugged into loop already, so this connection would need loop to run both before and
    // after add. The router breaks the tie by inserting a feedback node, and add then reads the
    // node in slot 1 instead of loop itself.
    add->plug (loop, 1); // closes add → loop → add
    EXPECT_EQ (module->numFeedbackNodes(), 1);
    EXPECT_EQ (module->getGlobalOrder().size(), 2) << "the node is not an ordered child";
    EXPECT_EQ (moduleA->getLocalFeedbackOrder().size(), 0u) << "copies catch up only at their next block";

    pairA->process (1);
    pairB->process (1);
    for (SynthModule* copy : { moduleA, moduleB })
    {
        ASSERT_EQ (copy->getLocalFeedbackOrder().size(), 1u);
        ASSERT_EQ (copy->getLocalOrder().size(), module->getGlobalOrder().size());
        // Comparing pointers works here because the children are plain operators, which clones
        // share. Processors copied per voice would differ in address.
        for (int i = 0; i < copy->getLocalOrder().size(); ++i)
            EXPECT_EQ (copy->getLocalOrder()[i], module->getGlobalOrder()[i]);
        EXPECT_NE (copy->getLocalFeedbackOrder()[0], module->getLocalFeedbackOrder()[0]) << "each pair owns a node copy";
    }

    // One pair alone: the cycle delivers the previous block's value.
    module->process (1);
    // loop passes add's value on, so add becomes 60 plus whatever loop held one block earlier. If
    // loop ends a block at 60, add reads 120 in the next. The value has to be saved first, since
    // the second run overwrites it.
    const float before = loop->outputBuffer()[0][0];
    module->process (1);
    EXPECT_EQ (add->outputBuffer()[0][0], 60.0f + before);

    // The caller names loop's own output although the slot is really fed by the feedback node.
    // Disconnecting has to look through the node to find the slot, then free it and remove the
    // node.
    add->disconnectSource (loop->output());
    EXPECT_EQ (module->numFeedbackNodes(), 0) << "unplugging the cycle removes its node";
    EXPECT_FALSE (add->isConnected (1));
    pairA->process (1);
    EXPECT_EQ (moduleA->getLocalFeedbackOrder().size(), 0u);
}

// Two looped connections into one processor, each through its own feedback
// node: unplugging one leaves the other as it was. (Setting every input fed by
// a feedback node back to nullOutput would cut the second loop too, while its
// node stayed behind feeding nothing.)
TEST (LumaroRouter, UnpluggingOneLoopKeepsAnotherLoopIntoTheSameProcessor)
{
    ProcessorRouter top;
    auto* target = new cr::Add();
    auto* first = new cr::Add();
    auto* second = new cr::Add();
    top.addProcessor (target);
    top.addProcessor (first);
    top.addProcessor (second);
    // Both readers are plugged first, so no cycle exists until target is plugged. Each of the two
    // plugs on target then closes its own loop, target → first → target and target → second →
    // target, hence two nodes.
    first->plug (target, 0);
    second->plug (target, 0);
    target->plug (first, 0);
    target->plug (second, 1);
    ASSERT_EQ (top.numFeedbackNodes(), 2);

    target->disconnectSource (first->output());
    EXPECT_EQ (top.numFeedbackNodes(), 1);
    EXPECT_FALSE (target->isConnected (0));
    ASSERT_TRUE (target->isConnected (1)) << "the second loop is still plugged";
    const Output* kept = target->source (1);
    ASSERT_NE (kept->owner, nullptr);
    // The slot's source belongs to the feedback node, and the node's own input 0 is the real
    // source. This is the chain that has to survive the removal of the other loop.
    EXPECT_EQ (static_cast<const Processor*> (kept->owner)->source (0), second->output()) << "through its own node";

    // It still carries the second processor's value of the block before.
    auto* one = new Source (1.0f, true);
    top.addProcessor (one);
    // Without a constant in the loop every value would stay at zero and the comparison below would
    // pass even with a dead connection. With it, second gives 0 + 1 = 1 in the first block and
    // target reads that 1 in the next.
    second->plug (one, 1);
    top.process (8);
    const float before = second->outputBuffer()[0][0];
    top.process (8);
    EXPECT_GT (before, 0.0f);
    EXPECT_EQ (target->outputBuffer()[0][0], before);
}

TEST (LumaroRouter, OrderFollowsConnections)
{
    ProcessorRouter top;
    auto* b = new Add();
    top.addProcessor (b);
    // Cloned while the router holds b alone. The source added and plugged afterwards must be
    // picked up by the clone when it next processes, which is checked after clone->process.
    std::unique_ptr<ProcessorRouter> clone (static_cast<ProcessorRouter*> (top.clone()));
    auto* a = new Source (1.0f);
    top.addProcessor (a);
    b->plug (a, 0);
    EXPECT_EQ (top.getGlobalOrder()[0], a) << "a source moves before its reader";
    EXPECT_EQ (top.getGlobalOrder()[1], b);
    EXPECT_EQ (top.getLocalOrder()[0], b) << "the prototype keeps the order of adding";

    clone->process (8);
    ASSERT_EQ (clone->getLocalOrder().size(), 2);
    EXPECT_NE (clone->getLocalOrder()[0], a) << "a per-voice source is copied";
    EXPECT_EQ (clone->getLocalOrder()[1], b) << "a plain operator is shared";

    b->getState().enabled = false;
    // A marker written by hand: if b still ran, it would be overwritten with the sum of its
    // inputs, which is 1.
    b->outputBuffer()[0] = 5.0f;
    top.process (8);
    EXPECT_EQ (b->outputBuffer()[0][0], 5.0f) << "a disabled processor keeps its samples";

    top.setOversampleAmount (2);
    auto* slow = new Source (1.0f);
    top.addProcessor (slow);
    // The new child has to be set back to 1 explicitly, after being added. The block length given
    // to the router counts oversampled samples, so at a router factor of 2 a block of 256 is 128
    // samples for this child.
    slow->setOversampleAmount (1);
    top.process (256);
    EXPECT_EQ (a->lastCount, 256) << "a child at the router's oversampling";
    EXPECT_EQ (slow->lastCount, 128) << "a child left at 1";
    // One oversampled sample is half a base-rate sample, which would round down to none. The count
    // is raised to one base-rate sample and then multiplied by the child's factor: 1 × 2 = 2.
    top.process (1);
    EXPECT_EQ (a->lastCount, 2) << "at least one base-rate sample";

    top.removeProcessor (slow);
    EXPECT_EQ (slow->getRouter(), nullptr);
    // Removing hands ownership back to the caller, so the test must delete the processor. The
    // clone last ran before slow was added and runs next after it is gone, so it has to rebuild
    // from the current order, which is a and b.
    delete slow;
    clone->process (8);
    EXPECT_EQ (clone->getLocalOrder().size(), 2);
}

TEST (LumaroOperators, Table)
{
    Add add;
    EXPECT_FALSE (add.isEnabled()) << "operators start disabled";
    Source one (1.0f);
    add.plug (&one, 0);
    // Plugging an input is what enables an operator, and losing its last source disables it again.
    // Operators with nothing to read thus cost no processing.
    EXPECT_TRUE (add.isEnabled());
    add.disconnectSource (&one);
    EXPECT_FALSE (add.isEnabled());
    EXPECT_EQ (add.outputBuffer()[0][0], 0.0f);

    auto controlResult = [] (Processor& op, float x) {
        Source src (x, true);
        op.plug (&src, 0);
        op.process (1);
        return op.outputBuffer()[0][0];
    };
    cr::Square sq;
    // The control-rate square limits negative input to zero before squaring. The audio-rate Square
    // further down keeps the sign out of it and gives 9 for the same −3, so the two aren't
    // interchangeable.
    EXPECT_EQ (controlResult (sq, -3.0f), 0.0f);
    // The constructor argument is an offset added after the root: √4 + 1 = 3. A negative input
    // counts as zero, so −1 gives 0 + 1 = 1 rather than NaN.
    cr::Root root (1.0f);
    EXPECT_EQ (controlResult (root, 4.0f), 3.0f);
    EXPECT_EQ (controlResult (root, -1.0f), 1.0f);
    // Inputs are limited to 0..1 before they become the exponent of base 2, so −5 gives 2^0 = 1
    // and 5 gives 2^1 = 2.
    cr::ExponentialScale exp (0.0f, 1.0f, 2.0f);
    EXPECT_NEAR (controlResult (exp, -5.0f), 1.0f, 1e-4f);
    EXPECT_NEAR (controlResult (exp, 5.0f), 2.0f, 1e-4f);

    Square audioSquare;
    Source minusThree (-3.0f);
    audioSquare.plug (&minusThree, 0);
    audioSquare.process (4);
    EXPECT_EQ (audioSquare.outputBuffer()[3][0], 9.0f);

    Clamp clamp (-1.0f, 1.0f);
    // NaN compares false with both bounds, so a clamp built from comparisons alone could hand it
    // on. The result is fixed at zero, not at one of the bounds.
    Source nan (std::nanf (""));
    clamp.plug (&nan, 0);
    clamp.process (4);
    EXPECT_EQ (clamp.outputBuffer()[0][0], 0.0f) << "NaN never leaves a clamp";

    BilinearInterpolate bilinear;
    Source c0 (0.0f), c1 (1.0f), x3 (3.0f), x2 (2.0f);
    bilinear.plug (&c0, 0);
    bilinear.plug (&c1, 1);
    bilinear.plug (&c0, 2);
    bilinear.plug (&c1, 3);
    bilinear.plug (&x3, 4);
    bilinear.process (1);
    // Kept in a variable because the next block overwrites the buffer. With c0 = 0 and c1 = 1, an
    // unlimited mix would run on past the corners and give 3 here and 2 below; equal results show
    // that the position is limited.
    const float atThree = bilinear.outputBuffer()[0][0];
    bilinear.plug (&x2, 4);
    bilinear.process (1);
    EXPECT_EQ (atThree, bilinear.outputBuffer()[0][0]);
}

TEST (LumaroOperators, GainsRamps)
{
    SmoothMultiply multiply;
    Source audio (1.0f), gain (0.0f, true);
    multiply.plug (&audio, 0);
    multiply.plug (&gain, 1);
    // This block at gain 0 leaves 0 as the gain to ramp from. The next block then climbs 0.25,
    // 0.5, 0.75, 1, which means the new gain is reached on the last sample of the block and not
    // one sample later.
    multiply.process (4);
    gain.value = 1.0f;
    gain.process (1);
    multiply.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (multiply.outputBuffer()[k][0], 0.25f * (float) (k + 1));

    SmoothMultiply reset;
    Source resetSource (0.0f, true);
    // A trigger in every lane at sample offset 0 marks all voices as starting. A fresh
    // SmoothMultiply would otherwise ramp up from zero, as the one above does.
    resetSource.output()->trigger (poly_lane_mask::all(), 2.0f, poly_lane_int (0));
    reset.plug (&audio, 0);
    reset.plug (&gain, 1);
    reset.plug (&resetSource, 2);
    reset.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ (reset.outputBuffer()[k][0], 1.0f) << "a starting voice takes the new gain at once";

    // The argument is the highest level in decibels. −100 dB has to give exact silence and 20 dB
    // is held at 12.2, a gain of 10^(12.2 / 20) ≈ 4.07. The last sample is checked because the
    // gain ramps until there.
    SmoothVolume volume (12.2f);
    Source level (-100.0f, true);
    volume.plug (&audio, 0);
    volume.plug (&level, 1);
    volume.process (4);
    EXPECT_EQ (volume.outputBuffer()[3][0], 0.0f);
    level.value = 20.0f;
    level.process (1);
    volume.process (4);
    EXPECT_NEAR (volume.outputBuffer()[3][0], decibelsToGain (12.2f)[0], 1e-5f);
    EXPECT_NEAR (volume.outputBuffer()[3][0], 4.07f, 0.01f);

    StereoEncoder encoder;
    Source stereo (0.0f), amount (1.0f, true);
    stereo.value = poly_float (0.3f, -0.7f, 0.2f, 0.9f);
    // The constructor filled the buffer with zeros, so the stereo value must be written out again
    // before the encoder reads it.
    stereo.fill (8);
    encoder.plug (&stereo, 0);
    encoder.plug (&amount, 1);
    // With amount 1 and the mode input unplugged, the width angle is π/4 × (1 − 1) = 0, so cos is
    // 1, sin is 0 and the input passes unchanged. The first run ramps the coefficients up from
    // zero, the second is settled.
    encoder.process (8);
    encoder.process (8);
    expectLanes (encoder.outputBuffer()[7], 0.3f, -0.7f, 0.2f, 0.9f);

    ModulationSum sum;
    Source control (0.5f, true), wave (0.25f);
    // plugNext skips the reset slot, so the sources land in the summing inputs. The control-rate
    // one ramps from 0 to 0.5 over the block while the audio-rate one is added as it is: 0.375,
    // 0.5, 0.625, 0.75.
    sum.plugNext (&control);
    sum.plugNext (&wave);
    sum.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (sum.outputBuffer()[k][0], 0.125f * (float) (k + 1) + 0.25f);
}

// Width mode mixes each stereo pair with its swapped self by cos and sin of
// pi/4 (1 - amount); rotation mode turns the pair by 2 pi amount, right into
// left; the coefficients ramp over the block from the previous block's.
TEST (LumaroOperators, StereoEncoderWidthAndRotation)
{
    const poly_float pairs (0.3f, -0.7f, 0.2f, 0.9f);
    // Builds a new encoder for each setting so that no coefficients carry over, and runs two
    // blocks so that the ramp from zero is finished. The sample is returned by value because the
    // encoder is destroyed on return.
    auto settled = [&pairs] (float amountValue, float modeValue) {
        StereoEncoder encoder;
        Source stereo (0.0f), amount (amountValue, true), mode (modeValue, true);
        stereo.value = pairs;
        stereo.fill (8);
        encoder.plug (&stereo, StereoEncoder::kAudio);
        encoder.plug (&amount, StereoEncoder::kAmount);
        encoder.plug (&mode, StereoEncoder::kMode);
        encoder.process (8);
        encoder.process (8);
        return encoder.outputBuffer()[7];
    };
    // cos and sin of π/4 are equal, so at amount 0 both sides of a pair become the same sum: (0.3
    // − 0.7) × 0.7071 ≈ −0.283 for the first pair and 1.1 × 0.7071 ≈ 0.778 for the second.
    const float mono = 0.70710677f;
    expectLanes (settled (0.0f, 0.0f), (0.3f - 0.7f) * mono, (0.3f - 0.7f) * mono, (0.2f + 0.9f) * mono,
                 (0.2f + 0.9f) * mono);
    // A quarter turn has cos 0 and sin 1: left becomes minus the old right and right becomes the
    // old left, so (0.3, −0.7) turns into (0.7, 0.3). Half a turn negates the pair, and a full
    // turn restores it.
    expectLanes (settled (0.25f, 1.0f), 0.7f, 0.3f, -0.9f, 0.2f);
    expectLanes (settled (0.5f, 1.0f), -0.3f, 0.7f, -0.2f, -0.9f);
    expectLanes (settled (1.0f, 1.0f), 0.3f, -0.7f, 0.2f, 0.9f);

    // A fresh encoder ramps from zero coefficients to cos (pi/8), sin (pi/8).
    StereoEncoder encoder;
    Source stereo (0.0f), amount (0.5f, true);
    stereo.value = pairs;
    stereo.fill (4);
    encoder.plug (&stereo, StereoEncoder::kAudio);
    encoder.plug (&amount, StereoEncoder::kAmount);
    encoder.process (4);
    const float c = std::cos (0.39269908f), sn = std::sin (0.39269908f);
    for (int k = 0; k < 4; ++k)
    {
        // The share of the ramp reached at sample k: 1/4 on the first sample and 1 on the fourth.
        // It scales both coefficients, so the output fades in with an unchanged mix.
        const float r = (float) (k + 1) / 4.0f;
        expectLanes (encoder.outputBuffer()[k], r * (c * 0.3f - sn * 0.7f), r * (-c * 0.7f + sn * 0.3f),
                     r * (c * 0.2f + sn * 0.9f), r * (c * 0.9f + sn * 0.2f));
    }
}

// A control-rate fraction ramps over the block from the last block's
// fraction, and from its new value at once where a voice starts; an
// audio-rate fraction is read sample by sample.
TEST (LumaroOperators, InterpolateRampsAControlRateFraction)
{
    Source from (1.0f), to (3.0f), fraction (0.5f, true), reset (0.0f, true);
    Interpolate blend;
    blend.plug (&from, Interpolate::kFrom);
    blend.plug (&to, Interpolate::kTo);
    blend.plug (&fraction, Interpolate::kFraction);
    blend.plug (&reset, Interpolate::kReset);
    // The fraction starts from 0 and ramps to 0.5, so the blend between 1 and 3 runs 1.25, 1.5,
    // 1.75, 2.
    blend.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (blend.outputBuffer()[k][0], 1.0f + 2.0f * 0.5f * (float) (k + 1) / 4.0f) << k;
    blend.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (blend.outputBuffer()[k][0], 2.0f) << "settled at the fraction";

    fraction.value = 1.0f;
    fraction.process (1);
    // Without this trigger the fraction would ramp from 0.5 to 1 and the first sample would be
    // 2.25 instead of 3.
    reset.output()->trigger (poly_lane_mask::all(), 2.0f, poly_lane_int (0));
    blend.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (blend.outputBuffer()[k][0], 3.0f) << "a starting voice takes the new fraction at once";

    Source perSample (0.0f);
    for (int k = 0; k < 4; ++k)
        perSample.outputBuffer()[k] = 0.25f * (float) k;
    // Plugging an audio-rate source into the same slot is enough to switch to reading per sample;
    // the rate is taken from the source. The fractions 0, 0.25, 0.5, 0.75 give 1, 1.5, 2, 2.5,
    // with no ramp on top.
    blend.plug (&perSample, Interpolate::kFraction);
    blend.process (4);
    for (int k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ (blend.outputBuffer()[k][0], 1.0f + 2.0f * 0.25f * (float) k) << k;
}

TEST (LumaroOperators, TempoChooserPinnedValues)
{
    struct Case
    {
        // In sync mode 1 the result is beats per second times a ratio: 1 at index 8 and 16 at
        // index 12. Modes 2 and 3 scale that by 2/3 and 3/2. Index 7.7 rounds to 8, 99 is held at
        // 12, and 0 or NaN gives a frequency of zero. Mode 0 ignores the tempo and passes the free
        // rate of 5.5.
        float sync, tempo, bps, expected;
    } cases[] = {
        { 1, 8, 2, 2.0f }, { 2, 8, 2, 1.3333333f }, { 3, 8, 2, 3.0f }, { 1, 0, 2, 0.0f }, { 1, 7.7f, 2, 2.0f },
        { 1, 12, 1, 16.0f }, { 1, 99, 1, 16.0f }, { 1, std::nanf (""), 1, 0.0f }, { 0, 8, 2, 5.5f },
    };
    for (const auto& c : cases)
    {
        TempoChooser chooser;
        Source freeRate (5.5f, true), tempo (c.tempo, true), bps (c.bps, true), sync (c.sync, true);
        chooser.plug (&freeRate, TempoChooser::kFrequency);
        chooser.plug (&tempo, TempoChooser::kTempoIndex);
        chooser.plug (&bps, TempoChooser::kBeatsPerSecond);
        chooser.plug (&sync, TempoChooser::kSync);
        chooser.process (1);
        EXPECT_NEAR (chooser.outputBuffer()[0][0], c.expected, 1e-4f) << "sync " << c.sync << " tempo " << c.tempo;
    }
    TempoChooser keytrack;
    // Mode 4 turns a MIDI note into its frequency. Transpose and tune are left unplugged and read
    // as zero, so note 69 gives its standard 440 Hz.
    Source note (69.0f, true), mode (4.0f, true);
    keytrack.plug (&mode, TempoChooser::kSync);
    keytrack.plug (&note, TempoChooser::kMidi);
    keytrack.process (1);
    EXPECT_NEAR (keytrack.outputBuffer()[0][0], 440.0f, 0.01f);
}

TEST (LumaroOperators, FastPowAndLog)
{
    // 2^x runs from about 1e-6 to 1e6 over this range, so the error is measured as a ratio. The
    // logarithm below passes through zero near x = 1, where a ratio would be useless, and is
    // therefore held to an absolute error.
    for (float x = -20.0f; x <= 20.0f; x += 0.37f)
        ASSERT_NEAR (fastPow2 (x)[0] / std::exp2 (x), 1.0f, 2e-4f) << x;
    for (float x = 0.01f; x < 1000.0f; x *= 1.7f)
        ASSERT_NEAR (fastLog2 (x)[0], std::log2 (x), 5e-4f) << x;
    EXPECT_TRUE (std::isfinite (fastPow2 (1.0e30f)[0])) << "huge exponents stay finite";
}

TEST (LumaroSmoothing, SmoothValueSettlesAndSwitchesOff)
{
    EXPECT_NEAR (SmoothValue::decayPerSample (44100), 0.99929f, 1e-5f);

    SmoothValue v (0.0f);
    v.set (1.0f);
    int blocks = 0;
    // The block limit keeps the test from hanging if the value never settles. An exponential
    // approach merely gets close, so the exact equality below requires a final snap to the target
    // before the smoother disables itself.
    while (v.isEnabled() && blocks < 10000)
    {
        v.process (128);
        ++blocks;
    }
    EXPECT_LT (blocks, 10000);
    EXPECT_EQ (v.getCurrent()[0], 1.0f);
    // The buffer must end on the exact target too: a disabled processor keeps its samples, and
    // readers go on using them.
    EXPECT_EQ (v.outputBuffer()[127][0], 1.0f);

    v.set (1.0f);
    v.process (128);
    EXPECT_FALSE (v.isEnabled()) << "setting the same value finds it settled";

    cr::SmoothValue block (0.0f);
    block.set (1.0f);
    block.process (128);
    // The control-rate form smooths faster than the audio-rate one. Its decay of 40π per second
    // covers about 0.305 of the distance in 128 samples; the per-sample decay of 0.99929 checked
    // above would cover 1 − 0.99929^128 ≈ 0.087.
    EXPECT_NEAR (block.outputBuffer()[0][0], 1.0f - std::exp (-40.0f * 3.1415927f * 128.0f / 44100.0f), 1e-3f);
    EXPECT_NEAR (block.outputBuffer()[0][0], 0.305f, 0.002f);
}

TEST (LumaroSmoothing, ValueSwitchSelectsAndEnables)
{
    Source a (1.0f, true), b (2.0f);
    Add switched;
    // Operators start disabled, so a source is plugged to show that later changes of the enabled
    // flag come from the switch.
    switched.plug (&a, 0);
    ValueSwitch sw (0.0f);
    sw.plugNext (&a);
    sw.plugNext (&b);
    sw.addSwitchedProcessor (&switched);
    struct Case
    {
        // The choice of source and the enabling follow different rules. The index is limited to
        // the plugged sources, so 5 shows b and −1 shows a. Enabling depends on the value not
        // being zero, which is why −1 shows the first source yet enables the processor. NaN
        // behaves like 0.
        float value;
        const Output* shown;
        bool enabled;
    } cases[] = { { 1, b.output(), true }, { 0, a.output(), false }, { 5, b.output(), true }, { -1, a.output(), true },
                  { std::nanf (""), a.output(), false } };
    for (const auto& c : cases)
    {
        sw.set (c.value);
        // Output 1 takes over the buffer pointer of the chosen source instead of copying samples,
        // so pointers are compared. Output 0 carries the switch's own value.
        EXPECT_EQ (sw.output (1)->buffer, c.shown->buffer) << c.value;
        EXPECT_EQ (switched.isEnabled(), c.enabled) << c.value;
    }
    sw.set (1.0f);
    EXPECT_EQ (sw.output (1)->bufferSize, 128) << "an audio source shows all its samples";
}

TEST (LumaroSmoothing, PeakMeterAndPortamento)
{
    Source half (0.5f);
    PeakMeter meter;
    meter.plug (&half, 0);
    meter.process (128);
    // Lane 0 holds the peak, which reaches 0.5 within the first block. Lane 2 holds the RMS of the
    // same signal, which is averaged over time and so is still lower.
    EXPECT_NEAR (meter.outputBuffer (0)[0][0], 0.5f, 1e-6f);
    EXPECT_LT (meter.outputBuffer (0)[0][2], 0.5f) << "RMS rises slowly";

    PortamentoSlope glide;
    Source target (72.0f, true), from (60.0f, true), time (1.0f, true), held (2.0f, true);
    glide.plug (&target, PortamentoSlope::kTarget);
    glide.plug (&from, PortamentoSlope::kSource);
    glide.plug (&time, PortamentoSlope::kTime);
    glide.plug (&held, PortamentoSlope::kNotesHeld);
    // At the default 44100 Hz, 441 samples are 10 ms, which is 1 % of a one-second glide: 60 +
    // 0.01 × 12 = 60.12.
    glide.process (441);
    EXPECT_NEAR (glide.outputBuffer()[0][0], 60.12f, 1e-3f) << "1 % of the distance per 441-sample block";
    // A glide time of zero must land on the target exactly in the next block, which also rules out
    // a division by zero in the step.
    time.value = 0.0f;
    time.fill (1);
    glide.process (441);
    EXPECT_EQ (glide.outputBuffer()[0][0], 72.0f);
}

TEST (LumaroModule, ControlsLookupsAndSwitches)
{
    // The record of unknown names is shared by the whole process. It is cleared so that the check
    // near the end covers the lookups of this test and not those of earlier ones.
    brvl_lumaro::Parameters::clearUnknownLookups();
    SynthModule top;
    auto* first = new SynthModule();
    auto* second = new SynthModule();
    top.addProcessor (first);
    top.addProcessor (second);
    top.addSubmodule (first);
    top.addSubmodule (second);

    top.makeMonoControl ("polyphony", false, false);
    // The same name exists in the parent and in a submodule. Looking it up from the parent has to
    // return the parent's control, or the result would depend on the order in which submodules
    // were added.
    first->makeMonoControl ("polyphony", false, false);
    EXPECT_EQ (top.getControls().at ("polyphony"), top.getData().controls.at ("polyphony")) << "own control first";

    Output* level = second->makeMonoControl ("osc_1_level", false, false); // quadratic, no offset
    // The returned output belongs to the last processor of the control's chain, so the type of its
    // owner tells which scaling was applied.
    EXPECT_NE (dynamic_cast<cr::Square*> (level->owner), nullptr);
    EXPECT_EQ (top.getMonoModulationSwitch ("osc_1_level"), second->getData().monoModSwitches.at ("osc_1_level"));
    std::unique_ptr<Processor> quadratic (SynthModule::makeScalingProcessor (2, 0.5f, 0, 1));
    EXPECT_NE (dynamic_cast<cr::Quadratic*> (quadratic.get()), nullptr);
    Output* audioRate = top.makeMonoControl ("sub_level", true, false);
    EXPECT_EQ (dynamic_cast<cr::Power*> (audioRate->owner), nullptr) << "audio-rate controls are not scaled";

    Source internal (0.1f, true);
    // An internal modulation source makes the switch start at 1, since the modulated path is
    // needed from the beginning. Without one, as for polyphony, it starts at 0.
    top.makeMonoControl ("osc_2_level", false, false, internal.output());
    EXPECT_EQ (top.getMonoModulationSwitch ("osc_2_level")->getValue()[0], 1.0f);
    EXPECT_EQ (top.getMonoModulationSwitch ("polyphony")->getValue()[0], 0.0f);
    top.makeMonoControl ("osc_3_level", false, true);
    EXPECT_EQ (top.getMonoModulationSwitch ("osc_3_level")->getValue()[0], 1.0f);
    // Sets the switches from the connections that exist now. osc_3_level was made with its switch
    // on and has nothing plugged, so it goes off; polyphony goes on further down once a source has
    // been plugged into its destination.
    top.updateAllModulationSwitches();
    EXPECT_EQ (top.getMonoModulationSwitch ("osc_3_level")->getValue()[0], 0.0f) << "no connection, switch off";

    Source lfo (0.5f, true);
    top.getMonoModulationDestination ("polyphony")->plugNext (&lfo);
    top.updateAllModulationSwitches();
    EXPECT_EQ (top.getMonoModulationSwitch ("polyphony")->getValue()[0], 1.0f);

    Source freeRate (2.0f, true), bps (2.0f, true);
    top.makeTempoSwitch ("lfo_1", &freeRate, bps.output(), false, nullptr);
    EXPECT_EQ (top.getControls().at ("lfo_1_sync")->getValue()[0], 1.0f);

    top.setEnabled (false);
    EXPECT_FALSE (first->isEnabled());
    EXPECT_FALSE (second->isEnabled());

    for (const auto& [name, control] : top.getControls())
        if (name != "lfo_1_sync")
            EXPECT_TRUE (brvl_lumaro::Parameters::isParameter (name)) << name;
    // lfo_1_sync is exempt from the name check above, but making it must still not have recorded
    // an unknown lookup.
    EXPECT_TRUE (brvl_lumaro::Parameters::unknownLookups().empty());
    EXPECT_EQ (top.getModulationSource ("nothing"), nullptr);
    EXPECT_EQ (top.getStatusOutput ("nothing"), nullptr);
}

TEST (LumaroControlQueue, WritesFromAnotherThreadArriveWhole)
{
    Value control (0.0f);
    ControlChangeQueue queue;
    std::atomic<bool> done { false };
    std::thread writer ([&] {
        // The writer thread does no more than queue requests; the control is changed on the test
        // thread inside applyPending. Four equal lanes make a torn value visible as lane 0
        // differing from lane 3.
        for (int i = 1; i <= 2000; ++i)
            queue.requestValue (&control, poly_float ((float) i, (float) i, (float) i, (float) i));
        done = true;
    });
    float last = 0.0f;
    // Both conditions are needed: done alone could end the loop with requests still waiting, and
    // an empty queue may just mean that the writer is slow. The size is approximate, so one more
    // applyPending follows after the join.
    while (! done || queue.approximateSize() > 0)
    {
        queue.applyPending();
        const poly_float v = control.outputBuffer()[127];
        ASSERT_TRUE (v[0] == v[3] && control.outputBuffer()[0][0] == v[0]) << "a control is never seen half-written";
        // One applyPending may apply several requests, so values can be skipped between two looks.
        // They must not go backwards.
        ASSERT_GE (v[0], last) << "changes apply in order";
        last = v[0];
    }
    writer.join();
    queue.applyPending();
    EXPECT_EQ (control.getValue()[0], 2000.0f);

    Add op;
    Source src (1.0f);
    op.plug (&src, 0);
    queue.requestEnabled (&op, false);
    EXPECT_TRUE (op.isEnabled()) << "nothing changes before the block starts";
    queue.applyPending();
    EXPECT_FALSE (op.isEnabled());
}

TEST (LumaroLightConstruction, ScopedPerThreadAndClearedOnThrow)
{
    EXPECT_FALSE (isLightConstruction());
    try
    {
        ScopedLightConstruction light;
        EXPECT_TRUE (isLightConstruction());
        // Starts as true so that the check fails if the thread doesn't write its answer. Joining
        // at once makes the plain bool fine to read afterwards.
        bool otherThread = true;
        std::thread ([&] { otherThread = isLightConstruction(); }).join();
        EXPECT_FALSE (otherThread) << "the flag belongs to one thread";
        // Leaving by an exception runs the destructor of the scope object, and that is what must
        // clear the flag. A flag reset by hand at the end of the block would stay set.
        throw std::runtime_error ("construction failed");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_FALSE (isLightConstruction());
}

// The scaling that ends a control-rate control, by scale kind: exactly zero
// offset picks the plain power, any other offset (NaN too) the offset form.
TEST (LumaroModule, ScalingProcessorByScaleKind)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        int kind;
        float offset;
        // 0 stands for the root, which is a Power with exponent 0. It takes its offset directly
        // and has no separate plain type, so plain is false for both of its rows.
        int exponent; // -1: the exponential scale, -2: none
        bool plain;
    } cases[] = {
        { 2, 0.0f, 2, true },  { 2, 0.5f, 2, false }, { 2, nan, 2, false }, { 3, 0.0f, 3, true },
        { 3, -1.0f, 3, false }, { 4, 0.0f, 4, true },  { 4, 0.25f, 4, false }, { 5, 0.0f, 0, false },
        { 5, 0.5f, 0, false }, { 6, 0.0f, -1, false }, { 6, 1.0f, -1, false }, { 0, 0.0f, -2, false },
        { 1, 0.5f, -2, false }, { 7, 0.0f, -2, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "kind " << c.kind << " offset " << c.offset);
        std::unique_ptr<Processor> p (SynthModule::makeScalingProcessor (c.kind, c.offset, 1.0f, 8.0f));
        if (c.exponent == -2)
        {
            // A null result is a valid answer, meaning that the control needs no scaling stage. It
            // covers kinds 0 and 1 as well as 7, so callers must check before using the pointer.
            EXPECT_EQ (p, nullptr);
            continue;
        }
        ASSERT_NE (p, nullptr);
        if (c.exponent == -1)
        {
            EXPECT_NE (dynamic_cast<cr::ExponentialScale*> (p.get()), nullptr);
            continue;
        }
        auto* power = dynamic_cast<cr::Power*> (p.get());
        ASSERT_NE (power, nullptr);
        EXPECT_EQ (power->getExponent(), c.exponent);
        const bool isPlain = dynamic_cast<cr::Square*> (p.get()) != nullptr || dynamic_cast<cr::Cube*> (p.get()) != nullptr
                             || dynamic_cast<cr::Quart*> (p.get()) != nullptr;
        // The offset types must not derive from the plain ones, or the casts above would succeed
        // for them and this comparison would fail.
        EXPECT_EQ (isPlain, c.plain);
        if (! c.plain && c.exponent != 0)
            EXPECT_TRUE (dynamic_cast<cr::Quadratic*> (p.get()) != nullptr || dynamic_cast<cr::Cubic*> (p.get()) != nullptr
                         || dynamic_cast<cr::Quartic*> (p.get()) != nullptr);
        if (c.exponent == 0)
            EXPECT_NE (dynamic_cast<cr::Root*> (p.get()), nullptr);
    }
}

// A key-tracked tempo switch: the chooser reads the free rate, the tempo, the
// beats per second and the sync control, the shared note record in slot 4 and
// the transpose and tune controls in slots 5 and 6.
TEST (LumaroModule, KeyTrackedTempoSwitchWiresItsChooser)
{
    SynthModule top;
    Source freeRate (2.0f, true), bps (2.0f, true), note (60.0f, true);
    Input midi;
    midi.source = note.output();
    Output* out = top.makeTempoSwitch ("lfo_1", &freeRate, bps.output(), false, &midi);
    auto* chooser = dynamic_cast<TempoChooser*> (out->owner);
    ASSERT_NE (chooser, nullptr);
    EXPECT_EQ (chooser->source (TempoChooser::kFrequency), freeRate.output());
    EXPECT_EQ (chooser->source (TempoChooser::kBeatsPerSecond), bps.output());
    // The sync control is read directly, whereas tempo, transpose and tune below are read from
    // output 1 of their modulation switches. Those three can therefore follow a modulation source,
    // while sync follows the control alone.
    EXPECT_EQ (chooser->source (TempoChooser::kSync), top.getControls().at ("lfo_1_sync")->output());
    EXPECT_EQ (chooser->input (TempoChooser::kMidi), &midi) << "the note record is shared, not copied";
    const auto controls = top.getControls();
    for (const char* name : { "lfo_1_tempo", "lfo_1_keytrack_transpose", "lfo_1_keytrack_tune" })
        EXPECT_EQ (controls.count (name), 1u) << name;
    EXPECT_EQ (chooser->source (TempoChooser::kTempoIndex), top.getMonoModulationSwitch ("lfo_1_tempo")->output (1));
    EXPECT_EQ (chooser->source (TempoChooser::kKeytrackTranspose),
               top.getMonoModulationSwitch ("lfo_1_keytrack_transpose")->output (1));
    EXPECT_EQ (chooser->source (TempoChooser::kKeytrackTune), top.getMonoModulationSwitch ("lfo_1_keytrack_tune")->output (1));
}

TEST (LumaroModule, PolyControlsSwitchOnWhenModulatedPerVoice)
{
    VoiceHandler handler;
    auto* module = new SynthModule();
    handler.addProcessor (module);
    handler.addSubmodule (module);
    // One call builds two paths for the control: a mono part with its own switch and a per-voice
    // part with another. Both are then found by name from the handler.
    Output* transpose = module->makePolyControl ("osc_1_transpose", false, false);
    ASSERT_NE (transpose, nullptr);
    ValueSwitch* mono = handler.getMonoModulationSwitch ("osc_1_transpose");
    ValueSwitch* poly = handler.getPolyModulationSwitch ("osc_1_transpose");
    ASSERT_NE (mono, nullptr);
    ASSERT_NE (poly, nullptr);
    EXPECT_TRUE (handler.getMonoRouter()->holdsIdle (mono)) << "the mono part lives in the mono router";
    EXPECT_TRUE (handler.getVoiceRouter()->findDirectChild (poly) != nullptr) << "the voice part lives in the voice graph";

    Source lfo (0.25f, true);
    handler.getPolyModulationDestination ("osc_1_transpose")->plugNext (&lfo);
    // Plugging alone doesn't move the switches; they change when this runs.
    handler.updateAllModulationSwitches();
    EXPECT_EQ (poly->getValue()[0], 1.0f);
    EXPECT_EQ (mono->getValue()[0], 1.0f) << "a per-voice connection needs the mono path too";
}

TEST (LumaroRouter, IdleReaderMovesOnlyItsSource)
{
    ProcessorRouter top;
    auto* reader = new Add();
    auto* later = new Source (1.0f);
    auto* source = new Source (2.0f);
    top.addProcessor (reader);
    top.addProcessor (later);
    top.addProcessor (source);
    auto* idle = new Add();
    top.holdProcessor (idle);
    // The order starts as reader, later, source. The idle processor has no place in it, so there
    // is no position to put source in front of, and source goes to the very front.
    idle->plug (source, 0);
    EXPECT_EQ (top.getGlobalOrder()[0], source);
    EXPECT_EQ (top.getGlobalOrder().size(), 3) << "an idle processor is never ordered";
    EXPECT_EQ (top.numIdle(), 1);
}

// A processor whose only sources are idle values still has dependencies: it
// is put after the ordered ones among them (none here), so it moves to the
// front, before the processors it does not read from.
TEST (LumaroRouter, AReaderOfIdleValuesAloneMovesToTheFront)
{
    ProcessorRouter top;
    auto* first = new Source (1.0f);
    auto* reader = new Add();
    top.addProcessor (first);
    top.addProcessor (reader);
    auto* value = new Source (3.0f);
    top.holdProcessor (value);
    // The order is first, reader before this. None of reader's sources is ordered, so its earliest
    // allowed position is 0 and it moves ahead of first.
    reader->plug (value, 0);
    ASSERT_EQ (top.getGlobalOrder().size(), 2);
    EXPECT_EQ (top.getGlobalOrder()[0], reader);
    EXPECT_EQ (top.getGlobalOrder()[1], first);
    EXPECT_EQ (top.getLocalOrder()[0], first) << "the prototype keeps the order of adding";

    // Reading an ordered source as well puts it after that source.
    reader->plug (first, 1);
    EXPECT_EQ (top.getGlobalOrder()[0], first);
    EXPECT_EQ (top.getGlobalOrder()[1], reader);
}
