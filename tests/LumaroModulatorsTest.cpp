// Lumaro's modulation sources: the envelope (audio and control rate, as a
// voice killer) and the shared random-value tables.

#include "LumaroTestRig.h"
#include "hosted/lumaro/dsp/RandomValues.h"
#include "hosted/lumaro/engine/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <memory>
#include <vector>

using namespace brvl_lumaro::rozoz;

namespace
{
// A stand-alone envelope with constant controls and a hand-fired trigger.
struct EnvelopeRig
{
    explicit EnvelopeRig (bool controlRate = false, int rate = 48000)
    {
        float initial[Envelope::kTrigger] = { 0.0f, 0.01f, 0.0f, 0.0f, 0.02f, 0.0f, 0.5f, 0.01f, 0.0f };
        for (int i = 0; i < Envelope::kTrigger; ++i)
        {
            controls.push_back (std::make_unique<cr::Value> (initial[i]));
            envelope.plug (controls.back()->output(), i);
        }
        envelope.plug (&trigger, Envelope::kTrigger);
        envelope.setSampleRate (rate);
        envelope.markControlRate (controlRate);
    }
    void set (int input, float v) { controls[(size_t) input]->set (v); }
    void fire (float event, int offset, poly_lane_mask lanes = poly_lane_mask::all())
    {
        trigger.trigger (lanes, event, poly_lane_int (offset));
    }
    // Runs one block; returns lane 0 of every sample.
    std::vector<float> block (int n = 128)
    {
        envelope.process (n);
        trigger.clearTrigger();
        std::vector<float> lane0;
        const int count = envelope.isControlRate() ? 1 : n;
        for (int k = 0; k < count; ++k)
            lane0.push_back (envelope.outputBuffer()[k][0]);
        return lane0;
    }
    float phaseStatus() const { return envelope.outputBuffer (Envelope::kPhase)[0][0]; }

    std::vector<std::unique_ptr<cr::Value>> controls;
    Output trigger;
    Envelope envelope;
};
} // namespace

TEST (LumaroEnvelope, AudioRateNoteStartsAtItsSampleAndSettlesOnSustain)
{
    EnvelopeRig rig;
    rig.fire (2.0f, 37);
    const std::vector<float> first = rig.block();
    for (int k = 0; k < 37; ++k)
        ASSERT_EQ (first[(size_t) k], 0.0f) << "silent before the note at sample " << k;
    EXPECT_GT (first[40], 0.0f);
    for (size_t k = 38; k < first.size(); ++k)
        ASSERT_GE (first[k], first[k - 1]) << "the attack rises";

    // 10 ms attack at 48 kHz is 480 samples: the peak lands there.
    float peak = 0.0f;
    std::vector<float> all = first;
    for (int b = 0; b < 40; ++b)
        for (float v : rig.block())
            all.push_back (v);
    for (float v : all)
        peak = std::max (peak, v);
    EXPECT_NEAR (peak, 1.0f, 1e-3f);
    EXPECT_NEAR (all[37 + 480], 1.0f, 1e-2f);
    EXPECT_NEAR (all.back(), 0.5f, 1e-4f) << "decay ends on the sustain level";
    EXPECT_FLOAT_EQ (rig.phaseStatus(), 5.0f) << "decay stage with its phase at 1";
}

TEST (LumaroEnvelope, ReleaseStartsFromTheValueReachedAndFinishesInStageSix)
{
    EnvelopeRig rig;
    rig.fire (2.0f, 0);
    rig.block (120);                              // a quarter of the attack
    const float reached = rig.envelope.outputBuffer()[119][0];
    ASSERT_GT (reached, 0.1f);
    ASSERT_LT (reached, 0.9f);
    rig.fire (5.0f, 0);
    const std::vector<float> release = rig.block (128);
    EXPECT_NEAR (release[0], reached, 0.01f) << "no jump at the note off";
    for (size_t k = 1; k < release.size(); ++k)
        ASSERT_LE (release[k], release[k - 1]);
    for (int b = 0; b < 10; ++b)
        rig.block();
    EXPECT_EQ (rig.block().back(), 0.0f);
    EXPECT_FLOAT_EQ (rig.phaseStatus(), 7.0f);
}

TEST (LumaroEnvelope, StageTimesAndShapes)
{
    // A kill fades from the sustain level in 50 ms; a zero attack completes
    // within a sample; a positive delay ramps from the current value to 0.
    EnvelopeRig kill;
    kill.set (Envelope::kDecay, 0.0f);
    kill.fire (2.0f, 0);
    for (int b = 0; b < 5; ++b)
        kill.block();
    ASSERT_NEAR (kill.block().back(), 0.5f, 1e-4f);
    // The idle state and a stage number with no stage hold the value they
    // were entered from; a value that is not a number is no event.
    for (float stray : { 0.0f, 99.0f, NAN })
    {
        kill.fire (stray, 0);
        EXPECT_NEAR (kill.block().back(), 0.5f, 1e-4f) << stray;
    }
    kill.fire (6.0f, 0);
    std::vector<float> fade;
    for (int b = 0; b < 20; ++b)
        for (float v : kill.block())
            fade.push_back (v);
    EXPECT_NEAR (fade[1200], 0.25f, 0.01f) << "half of a 2400-sample fade";
    EXPECT_EQ (fade[2401], 0.0f);

    EnvelopeRig instant;
    instant.set (Envelope::kAttack, 0.0f);
    instant.set (Envelope::kDecay, 1.0f);
    instant.fire (2.0f, 0);
    const std::vector<float> jump = instant.block();
    EXPECT_NEAR (jump[2], 1.0f, 1e-3f);

    EnvelopeRig delayed;
    delayed.set (Envelope::kDelay, 0.01f);
    delayed.fire (2.0f, 0);
    delayed.block();
    EXPECT_FLOAT_EQ (delayed.phaseStatus(), 1.0f + 128.0f / 480.0f);
    EXPECT_EQ (delayed.envelope.outputBuffer()[127][0], 0.0f) << "the delay ramps to 0 from silence";

    // Curve powers: near zero is a straight line; the attack uses the
    // negated power, so the same value bends attack and decay oppositely.
    for (float power : { 0.004f, 4.0f, -4.0f })
    {
        EnvelopeRig bend;
        bend.set (Envelope::kAttack, 128.0f / 48000.0f);
        bend.set (Envelope::kAttackPower, power);
        bend.fire (2.0f, 0);
        const float mid = bend.block()[63];
        if (std::abs (power) < 0.005f)
            EXPECT_NEAR (mid, 0.5f, 0.01f);
        else if (power > 0.0f)
            EXPECT_GT (mid, 0.6f) << "a positive attack power rises fast then flattens";
        else
            EXPECT_LT (mid, 0.4f);
    }
}

// A bent stage follows (e^(P·t) − 1) / (e^P − 1) of its phase t: the attack
// with P = −(attack power), the decay with P = decay power, from 1 down to
// the sustain level.
TEST (LumaroEnvelope, BentStagesFollowTheirExponentialCurve)
{
    const auto curve = [] (double t, double p) { return std::expm1 (p * t) / std::expm1 (p); };
    for (float power : { -6.0f, -2.0f, 1.5f, 3.0f, 8.0f })
    {
        EnvelopeRig rig;                                // 48 kHz
        rig.set (Envelope::kAttack, 128.0f / 48000.0f); // 128 samples
        rig.set (Envelope::kAttackPower, power);
        rig.set (Envelope::kDecay, 128.0f / 48000.0f);
        rig.set (Envelope::kDecayPower, power);
        rig.set (Envelope::kSustain, 0.25f);
        rig.fire (2.0f, 0);
        std::vector<float> out;
        for (int b = 0; b < 3; ++b)
            for (float v : rig.block (128))
                out.push_back (v);
        for (int k = 0; k < 128; k += 8)
        {
            const double t = k / 128.0;
            EXPECT_NEAR (out[(size_t) k], curve (t, -power), 3.0e-3) << "attack, power " << power << ", sample " << k;
            EXPECT_NEAR (out[(size_t) (128 + k)], 1.0 - 0.75 * curve (t, power), 3.0e-3)
                << "decay, power " << power << ", sample " << k;
        }
        EXPECT_NEAR (out[300], 0.25f, 1e-4f) << "at the sustain level after the decay";
    }
}

// With a hold time the attack's end enters the hold stage, which stays at 1
// for its time, and only then the decay starts.
TEST (LumaroEnvelope, AHoldTimeHoldsTheTopBeforeTheDecay)
{
    EnvelopeRig rig;                                // 48 kHz
    rig.set (Envelope::kAttack, 128.0f / 48000.0f); // 128 samples
    rig.set (Envelope::kHold, 0.01f);               // 480 samples
    rig.set (Envelope::kDecay, 0.01f);
    rig.set (Envelope::kSustain, 0.0f);
    rig.fire (2.0f, 0);
    std::vector<float> all, status;
    for (int b = 0; b < 10; ++b)
    {
        for (float v : rig.block())
            all.push_back (v);
        status.push_back (rig.phaseStatus());
    }
    EXPECT_GE (status[2], 3.0f) << "in the hold after the attack";
    EXPECT_LT (status[2], 4.0f);
    for (size_t i = 140; i < 128 + 470; ++i)
        ASSERT_FLOAT_EQ (all[i], 1.0f) << "held at the top, sample " << i;
    EXPECT_LT (all[128 + 480 + 100], 0.9f) << "the decay follows the hold";
    EXPECT_GE (status.back(), 4.0f);
}

TEST (LumaroEnvelope, ControlRateFollowsTheSameStages)
{
    EnvelopeRig rig (true);
    rig.set (Envelope::kDelay, 0.01f);
    rig.fire (2.0f, 0);
    EXPECT_EQ (rig.block()[0], 0.0f) << "the delay stage outputs 0 at control rate";
    float v = 0.0f;
    for (int b = 0; b < 6; ++b)
        v = rig.block()[0];
    EXPECT_GT (v, 0.0f) << "attack after the delay";
    for (int b = 0; b < 40; ++b)
        v = rig.block()[0];
    EXPECT_NEAR (v, 0.5f, 1e-4f);
    rig.set (Envelope::kSustain, 3.0f);
    EXPECT_EQ (rig.block()[0], 1.0f) << "a sustain above 1 gives a clamped value";
}

// A trigger enters the stage its value names: 1 the delay even without a
// delay time, 3 the hold, 4 the decay, 0 the idle state; 2 enters the delay
// only when there is one.
TEST (LumaroEnvelope, ATriggerEntersTheStageItsValueNames)
{
    const struct
    {
        float event, delay;
        float stage, value;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f, 0.0f },   // idle: 0
        { 1.0f, 0.0f, 2.0f, 0.0f },   // delay: 0 at control rate, over at once (status 1 + phase 1)
        { 2.0f, 0.0f, 2.0f, -1.0f },  // attack (value rising, not checked)
        { 2.0f, 0.5f, 1.0f, 0.0f },   // a note on with a delay time waits in the delay
        { 3.0f, 0.0f, 3.0f, 1.0f },   // hold: 1
        { 4.0f, 0.0f, 4.0f, -1.0f },  // decay from 1 towards the sustain
        { 5.0f, 0.0f, 5.0f, -1.0f },  // release
        { 6.0f, 0.0f, 6.0f, -1.0f },  // kill
    };
    for (const auto& c : cases)
    {
        EnvelopeRig rig (true);
        rig.set (Envelope::kDelay, c.delay);
        rig.set (Envelope::kHold, 1.0f);
        rig.set (Envelope::kDecay, 1.0f);
        rig.set (Envelope::kRelease, 1.0f);
        rig.fire (c.event, 0);
        const float value = rig.block (64)[0];
        // One block of 64 samples at 48 kHz moves the phase on by at most 64 / 48000 of a second's stage.
        EXPECT_GE (rig.phaseStatus(), c.stage) << "event " << c.event;
        EXPECT_LT (rig.phaseStatus(), c.stage + 0.5f) << "event " << c.event;
        if (c.value >= 0.0f)
            EXPECT_FLOAT_EQ (value, c.value) << "event " << c.event;
    }
    // The decay starts from 1.
    EnvelopeRig rig (true);
    rig.set (Envelope::kDecay, 1.0f);
    rig.fire (4.0f, 0);
    EXPECT_NEAR (rig.block (64)[0], 1.0f, 0.01f);
}

TEST (LumaroEnvelope, NonFiniteControlsKeepTheOutputFinite)
{
    for (bool controlRate : { false, true })
    {
        EnvelopeRig rig (controlRate);
        for (int i = 0; i < Envelope::kTrigger; ++i)
            rig.set (i, i % 2 ? NAN : INFINITY);
        for (float event : { 2.0f, 5.0f, 6.0f, 99.0f, NAN })
        {
            rig.fire (event, 5);
            for (int b = 0; b < 4; ++b)
                for (float x : rig.block())
                    ASSERT_TRUE (std::isfinite (x)) << "event " << event << (controlRate ? " control rate" : " audio rate");
        }
    }
}

TEST (LumaroEnvelope, AsVoiceKillerFreesTheVoiceAfterItsRelease)
{
    VoiceHandler handler;
    cr::Value polyphony { 8.0f }, priority { 4.0f }, override_ { 0.0f };
    handler.plug (polyphony.output(), VoiceHandler::kPolyphony);
    handler.plug (priority.output(), VoiceHandler::kVoicePriority);
    handler.plug (override_.output(), VoiceHandler::kVoiceOverride);
    auto* module = new EnvelopeModule ("env_1", true);
    module->plug (handler.voiceOutput (VoiceHandler::kRetrigger), 0);
    handler.addProcessor (module);
    handler.setVoiceKiller (module->output (0));
    Output* summed = handler.registerOutput (module->output (0));
    handler.init();
    handler.setSampleRate (44100);

    handler.noteOn (60, 1.0f, 37, 0);
    handler.process (128);
    for (int k = 0; k < 37; ++k)
        ASSERT_EQ (summed->buffer[k].sum(), 0.0f) << "silent before the note's sample, at " << k;
    EXPECT_GT (summed->buffer[100].sum(), 0.0f);

    handler.noteOff (60, 0.0f, 0, 0);
    int blocks = 0;
    while (handler.getNumActiveVoices() > 0 && blocks < 10000)
    {
        handler.process (128);
        ++blocks;
    }
    EXPECT_EQ (handler.getNumActiveVoices(), 0) << "freed once its level falls below the threshold";
    EXPECT_GT (blocks, 1) << "not before the release has run";
    EXPECT_EQ (summed->buffer[0].sum(), 0.0f);
}

TEST (LumaroRandomValues, SameSeedSameTableForTheWholeProcess)
{
    RandomGenerator::resetSeedCounter (123);
    auto a = RandomValues::getForSeed (4);
    auto again = RandomValues::getForSeed (4);
    auto b = RandomValues::getForSeed (5);
    EXPECT_EQ (a.get(), again.get());
    EXPECT_NE (a.get(), b.get());
    bool differs = false;
    for (int i = 0; i < RandomValues::kSize; ++i)
        for (int lane = 0; lane < 4; ++lane)
        {
            const float x = (*a)[i][lane];
            ASSERT_GE (x, -1.0f);
            ASSERT_LT (x, 1.0f);
            differs |= x != (*b)[i][lane];
        }
    EXPECT_TRUE (differs);

    // The values are the seed's own twister draws, whatever the generator
    // seed counter says when the table is built.
    std::mt19937 twister (4u);
    for (int i = 0; i < 3; ++i)
        for (int lane = 0; lane < 4; ++lane)
            EXPECT_EQ ((*a)[i][lane], (float) (twister() >> 8) * (1.0f / 16777216.0f) * 2.0f - 1.0f) << i;
    RandomGenerator::resetSeedCounter (9999);
    const RandomValues direct (4);
    for (int i : { 0, RandomValues::kSize - 1 })
        EXPECT_TRUE (direct[i].allEqual ((*a)[i])) << i;

    // Building a table moves the shared seed counter on by one, as making any
    // generator does; handing out a table already built does not, even once
    // nobody holds it any more: a table lives until the process ends.
    RandomGenerator::resetSeedCounter (500);
    auto fresh = RandomValues::getForSeed (424242);
    EXPECT_EQ (RandomGenerator::takeSeed(), 501u);
    const RandomValues* freshTable = fresh.get();
    fresh.reset();
    auto same = RandomValues::getForSeed (424242);
    EXPECT_EQ (same.get(), freshTable);
    EXPECT_EQ (RandomGenerator::takeSeed(), 502u);

    // Rolling seeds through a holder builds each seed's table once and keeps it.
    const int before = RandomValues::numCachedTables();
    std::vector<const RandomValues*> rolled;
    {
        RandomValuesHolder holder (RandomValues::getForSeed (913000));
        for (int seed = 913001; seed < 913200; ++seed)
        {
            holder.set (RandomValues::getForSeed (seed));
            rolled.push_back (holder.acquire());
            holder.release();
        }
        EXPECT_EQ (holder.acquire()->getSeed(), 913199);
    }
    EXPECT_EQ (RandomValues::numCachedTables(), before + 200);
    for (int seed = 913001; seed < 913200; ++seed)
        EXPECT_EQ (RandomValues::getForSeed (seed).get(), rolled[(size_t) (seed - 913001)]) << seed;
}

TEST (LumaroRandomValues, HolderKeepsTheTableTheAudioThreadReads)
{
    RandomValuesHolder holder (RandomValues::getForSeed (70));
    const RandomValues* reading = holder.acquire();
    holder.set (RandomValues::getForSeed (71));
    holder.set (RandomValues::getForSeed (72));
    holder.collect();
    // The render still reads seed 70: its table must stay alive.
    EXPECT_EQ (reading->getSeed(), 70);
    EXPECT_TRUE (std::isfinite ((*reading)[RandomValues::kSize - 1][3]));
    EXPECT_EQ (holder.acquire()->getSeed(), 72);
    holder.collect();
    // The holder lets go once the audio thread moved on; the registry keeps it.
    const auto seventy = RandomValues::getForSeed (70);
    EXPECT_EQ (seventy.use_count(), 2) << "only the registry and this test hold it";
    EXPECT_EQ (seventy.get(), reading);
}
