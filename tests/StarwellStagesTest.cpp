// Starwell's stage modules: descriptors built from the stage lists, the value
// readers that undo the stored offsets, and the signal of the effect and
// output stages.

#include "engine/HostedPlugins.h"
#include "engine/ModuleRegistry.h"
#include "hosted/starwell/StarwellParameters.h"
#include "hosted/starwell/StarwellStageModules.h"
#include "hosting/PatchPlacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

using namespace brvl_starwell::starwell;

namespace
{
constexpr double rate = 48000.0;

// createModule returns the base type, so the cast checks that the registry really builds a T for
// this id. If it does not, the module is destroyed on return and the caller gets an empty pointer,
// which tests check before using the stage. The stage comes back prepared at the file's sample
// rate.
template <typename T>
std::unique_ptr<T> makeStage (const juce::String& typeId)
{
    auto module = createModule (getModuleRegistry(), typeId);
    auto* typed = dynamic_cast<T*> (module.get());
    if (typed == nullptr)
        return {};
    // Ownership moves only after the cast has succeeded. Without the release two smart pointers
    // would delete the same module.
    module.release();
    std::unique_ptr<T> owner (typed);
    owner->prepare (rate);
    return owner;
}

// Handles one sample per call, so a stage's state carries on from call to call. There is room for
// four inputs, silent unless given, and a single output. Stages with more ports need arrays of
// their own and processVoice, as the ring test does.
StereoFrame run (brimvale::SynthModule& m, StereoFrame a, StereoFrame b = {}, StereoFrame c = {}, StereoFrame d = {})
{
    StereoFrame in[4] = { a, b, c, d }, out[1];
    m.process (in, out);
    return out[0];
}
} // namespace

TEST (StarwellStages, EqDescriptorHasItsSortOrderParametersAndPorts)
{
    const auto* entry = findModuleType (getModuleRegistry(), "plugin.starwell.eq");
    ASSERT_NE (entry, nullptr);
    const auto& info = entry->info;
    EXPECT_EQ (info.sortOrder, 421);
    EXPECT_EQ (info.category, 3);
    EXPECT_TRUE (info.name.endsWith (" - EQ")) << info.name;
    ASSERT_EQ (info.params.size(), 2u);
    const char* ids[] = { "bass", "treble" };
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ (info.params[i].id, ids[i]);
        EXPECT_EQ (info.params[i].min, 0.0f);
        EXPECT_EQ (info.params[i].max, 127.0f);
        // The default of 0 is the bottom of the range and not the flat setting, which is 64. A
        // fresh EQ therefore cuts, and a later test measures that.
        EXPECT_EQ (info.params[i].defaultValue, 0.0f);
    }
    ASSERT_EQ (info.ports.size(), 2u);
    EXPECT_EQ (info.ports[0].id, "audioIn");
    EXPECT_EQ (info.ports[1].id, "audioOut");
}

// Every registered stage with a list reads Starwell's table default back for
// every row when fresh, and every value of a row survives the stored offset.
TEST (StarwellStages, EveryStageReadsTheTableBackByNumber)
{
    int stages = 0;
    for (const auto& entry : getModuleRegistry())
    {
        if (! entry.info.id.startsWith ("plugin.starwell."))
            continue;
        auto module = entry.factory();
        auto* hw = dynamic_cast<HwModule*> (module.get());
        // A type that is not an HwModule has no stage list to compare, so it is passed over and
        // not counted.
        if (hw == nullptr)
            continue;
        ++stages;
        // A module made by the registry carries its descriptor's parameters.
        module = createModule (getModuleRegistry(), entry.info.id);
        hw = dynamic_cast<HwModule*> (module.get());
        ASSERT_NE (hw, nullptr);
        hw->prepare (rate);
        for (const auto& row : hw->stageParams())
        {
            // A negative index means that the table has no row with this number, which would make
            // the lookup below read outside the table.
            const int t = starwellParamIndex (row.number);
            ASSERT_GE (t, 0) << entry.info.id << " " << row.id;
            const auto& def = starwellParamTable[t];
            EXPECT_EQ (hw->rawValue (row.number), def.defaultValue) << entry.info.id << " " << row.id;
            for (int raw : { def.min, def.max })
            {
                // This repeats the storing rule by hand: a choice is stored from 0, a signed row
                // around 0, the others as they are. Raw 127 on a signed row is stored as 63, and
                // rawValue has to turn that back into 127.
                const int stored = raw - (def.choice ? def.min : (def.bipolar ? 64 : 0));
                hw->setParameter (row.id, (float) stored);
                EXPECT_EQ (hw->rawValue (row.number), raw) << entry.info.id << " " << row.id;
            }
        }
        // For a number outside the stage's list the raw value falls back to 0. The depth follows
        // from that 0 and is therefore -1, not the neutral 0 that a caller might expect.
        EXPECT_EQ (hw->rawValue (399), 0);
        EXPECT_EQ (hw->signedDepth (399), -1.0f);
    }
    // Without this lower bound the test would pass on an empty registry, since the loop would have
    // nothing to compare.
    EXPECT_GE (stages, 10);
}

TEST (StarwellStages, SignedRowsReadRawAndDepth)
{
    auto panner = makeStage<StarwellPannerModule> ("plugin.starwell.panner");
    ASSERT_NE (panner, nullptr);
    struct Case { float stored; int raw; float depth; };
    // There are 64 steps below the centre and 63 above it, yet both ends have to reach full depth.
    for (const auto& c : { Case { -64.0f, 0, -1.0f }, Case { 0.0f, 64, 0.0f }, Case { 63.0f, 127, 1.0f } })
    {
        panner->setParameter ("pan", c.stored);
        EXPECT_EQ (panner->rawValue (259), c.raw);
        EXPECT_FLOAT_EQ (panner->signedDepth (259), c.depth);
    }
}

TEST (StarwellStages, SyncedStepRateAndUnisonSpread)
{
    // Two steps a second at 120 BPM is one step per quarter note, 60 / 120 = 0.5 s.
    EXPECT_FLOAT_EQ (arpSyncStepRate (10, 120.0), 2.0f);
    // Tempos below the lower limit are held there, so 5 BPM gives the same rate as 20. In the same
    // way index 0 counts as index 1, and a tempo that is not a number still has to give a finite
    // rate.
    EXPECT_FLOAT_EQ (arpSyncStepRate (10, 5.0), arpSyncStepRate (10, 20.0));
    EXPECT_FLOAT_EQ (arpSyncStepRate (0, 120.0), arpSyncStepRate (1, 120.0));
    EXPECT_TRUE (std::isfinite (arpSyncStepRate (34, std::numeric_limits<double>::quiet_NaN())));

    UnisonLayout layout;
    // Setting 0 is one copy in the centre. Both sides get 0.7071, so the squared gains add up to 1
    // and the power stays the same.
    layout.configure (0, 1.0f);
    EXPECT_EQ (layout.count, 1);
    EXPECT_NEAR (layout.gainLeft[0], 0.7071f, 1e-4f);
    EXPECT_NEAR (layout.gainRight[0], 0.7071f, 1e-4f);
    layout.configure (1, 0.5f);
    ASSERT_EQ (layout.count, 2);
    // The two copies mirror each other in pan and detune, so the pair stays centred and its mean
    // pitch is the note's.
    EXPECT_FLOAT_EQ (layout.pan[0], -0.7f);
    EXPECT_FLOAT_EQ (layout.pan[1], 0.7f);
    EXPECT_FLOAT_EQ (layout.detune[0], -20.0f);
    EXPECT_FLOAT_EQ (layout.detune[1], 20.0f);
    layout.configure (12, 1.0f);
    // Counts outside the range are pulled in: 12 ends at the limit of eight copies and -3 at one.
    EXPECT_EQ (layout.count, 8);
    layout.configure (-3, 1.0f);
    EXPECT_EQ (layout.count, 1);
}

TEST (StarwellStages, OutputStageLimitsFullScale)
{
    auto output = makeStage<StarwellOutputModule> ("plugin.starwell.output");
    ASSERT_NE (output, nullptr);
    output->setParameter ("master", 127.0f);
    output->setParameter ("program", 127.0f);
    // A DC blocker remembers earlier samples, so the loud first sample would disturb the second
    // reading. With it off the two calls are independent.
    output->setParameter ("dcBlock", 0.0f);
    const auto out = run (*output, { 1.0f, 1.0f });
    EXPECT_NEAR (out.left, 0.974f, 0.001f);
    EXPECT_NEAR (out.right, 0.974f, 0.001f);
    // The limiter bends loud samples only: full scale comes out at 0.974, while 0.25 has to pass
    // unchanged.
    EXPECT_FLOAT_EQ (run (*output, { 0.25f, -0.25f }).left, 0.25f);
}

TEST (StarwellStages, DelayStageEchoesAfterTheSyncedTime)
{
    struct Case { float sync, time; double seconds; };
    // At 120 BPM sync 16 is a whole note, four beats of 0.5 s. With sync at 0 the time setting
    // counts, from 2 ms at 0 up to 2.402 s at 127.
    for (const auto& c : { Case { 16.0f, 0.0f, 2.0 }, Case { 0.0f, 0.0f, 0.002 }, Case { 0.0f, 127.0f, 2.402 } })
    {
        auto delay = makeStage<StarwellDelayModule> ("plugin.starwell.delay");
        ASSERT_NE (delay, nullptr);
        delay->setTempo (120.0);
        delay->setParameter ("send", 127.0f);
        delay->setParameter ("sync", c.sync);
        delay->setParameter ("time", c.time);
        int first = -1;
        float peak = 0.0f;
        // The 2.6 s have to outlast the longest echo of 2.402 s.
        for (int i = 0; i < (int) (rate * 2.6); ++i)
        {
            // A single full sample goes in, so the first loud output sample marks the delay time.
            // Were the dry impulse passed on as well, it would be found at sample 0 and miss even
            // the 2 ms case.
            const auto out = run (*delay, { i == 0 ? 1.0f : 0.0f, i == 0 ? 1.0f : 0.0f });
            ASSERT_TRUE (std::isfinite (out.left) && std::isfinite (out.right));
            peak = std::max (peak, std::abs (out.left));
            if (first < 0 && std::abs (out.left) > 0.05f)
                first = i;
        }
        EXPECT_GT (peak, 0.1f);
        // If no echo passes the threshold, first stays at -1. That reads as about 0 s and fails in
        // all three cases, since the shortest one accepts nothing below 0.5 ms.
        EXPECT_NEAR (first / rate, c.seconds, 0.0015) << "sync " << c.sync << " time " << c.time;
    }
}

TEST (StarwellStages, ChainInputCountsOnlyAtItsLevel)
{
    auto reverb = makeStage<StarwellReverbModule> ("plugin.starwell.reverb");
    ASSERT_NE (reverb, nullptr);
    reverb->setParameter ("send", 127.0f);
    auto energy = [&] (float chain) {
        // The tail of an earlier call would count as energy of this one, so the stage is emptied
        // before its chain level is set.
        reverb->reset();
        reverb->setParameter ("chain", chain);
        double sum = 0.0;
        for (int i = 0; i < 24000; ++i)
        {
            const float x = i < 480 ? 0.5f : 0.0f;
            // The main input stays silent and a 10 ms burst goes to the chain input alone, so the
            // energy that comes out has passed the chain level.
            const auto out = run (*reverb, {}, { x, x });
            sum += out.left * out.left + out.right * out.right;
        }
        return sum;
    };
    // The comparison is exact: at level 0 nothing of the burst may get through, even with the send
    // fully open.
    EXPECT_EQ (energy (0.0f), 0.0);
    EXPECT_GT (energy (127.0f), 1e-3);
}

TEST (StarwellStages, EffectsMixSumsTheReturns)
{
    auto mix = makeStage<StarwellFxMixModule> ("plugin.starwell.fxmix");
    ASSERT_NE (mix, nullptr);
    auto out = run (*mix, { 0.5f, -0.25f });
    EXPECT_FLOAT_EQ (out.left, 0.5f);
    EXPECT_FLOAT_EQ (out.right, -0.25f);
    mix->setParameter ("dry", 0.0f);
    mix->setParameter ("reverbLevel", 1.5f);
    // The inputs are dry, chorus, delay and reverb. With dry at 0 the left side is 0.1 + 0.2 + 1.5
    // * 0.4 = 0.9, and the full-scale dry signal must leave no trace on either side.
    out = run (*mix, { 1.0f, 1.0f }, { 0.1f, 0.0f }, { 0.2f, 0.0f }, { 0.4f, 0.0f });
    EXPECT_NEAR (out.left, 0.1f + 0.2f + 0.6f, 1e-6f);
    EXPECT_FLOAT_EQ (out.right, 0.0f);
}

TEST (StarwellStages, FreshEqCutsAndCentredEqIsFlat)
{
    auto eq = makeStage<StarwellEqModule> ("plugin.starwell.eq");
    ASSERT_NE (eq, nullptr);
    // Returns the RMS level of a unit sine after the EQ. The first half of the 9600 samples is
    // left out so that the filters can settle. The other 4800 hold whole cycles of the three test
    // tones, 5 of them at 50 Hz, so an unchanged sine gives the square root of 0.5.
    auto level = [&] (double hz) {
        eq->reset();
        double sum = 0.0;
        const int n = 9600;
        for (int i = 0; i < n; ++i)
        {
            const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate);
            const auto out = run (*eq, { x, x });
            if (i >= n / 2)
                sum += out.left * out.left;
        }
        return std::sqrt (sum / (n / 2));
    };
    EXPECT_LT (level (50.0), 0.5);
    eq->setParameter ("bass", 64.0f);
    eq->setParameter ("treble", 64.0f);
    for (double hz : { 50.0, 1000.0, 10000.0 })
        EXPECT_NEAR (level (hz), std::sqrt (0.5), 0.02) << hz;
}

TEST (StarwellStages, MixerScalesBySummedLevel)
{
    auto mixer = createModule (getModuleRegistry(), "plugin.starwell.mixer");
    ASSERT_NE (mixer, nullptr);
    mixer->prepare (rate);
    struct Case { float level, gain; };
    // The gain is 0.9 until the summed level passes 1 and is divided by the sum from there, so 3.0
    // gives 0.9 / 3 = 0.3. A level that is not a number must count like a low one and not spread
    // into the audio.
    for (const auto& c : { Case { 0.5f, 0.9f }, Case { 1.0f, 0.9f }, Case { 3.0f, 0.3f },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0.9f } })
    {
        StereoFrame in[2] = { { 1.0f, -0.5f }, { c.level, 0.0f } }, out[1];
        mixer->processVoice (0, in, out);
        EXPECT_FLOAT_EQ (out[0].left, c.gain) << c.level;
        EXPECT_FLOAT_EQ (out[0].right, -0.5f * c.gain) << c.level;
    }
}

TEST (StarwellStages, RingMultipliesOscillatorThreeWithOneAndTwo)
{
    auto ring = makeStage<StarwellRingModule> ("plugin.starwell.ring");
    ASSERT_NE (ring, nullptr);
    // With only the first depth open, oscillator 2 must not be heard although its wave is the
    // loudest of the three. What is left is -0.6 * 0.5 = -0.3, times the centre gain of 0.7071,
    // about -0.212 on both sides.
    ring->setParameter ("ring1", 127.0f);
    ring->setParameter ("ring2", 0.0f);
    // env2, env3, lfo1, lfo2 silent; osc 1, 2, 3 waves.
    StereoFrame in[7] = { {}, {}, {}, {}, { 0.5f, 0.0f }, { 0.8f, 0.0f }, { -0.6f, 0.0f } }, out[2];
    ring->processVoice (0, in, out);
    // The depth rows default to raw 64 (no modulation).
    EXPECT_NEAR (out[0].left, 0.70710677f * -0.6f * 0.5f, 1e-6f);
    EXPECT_FLOAT_EQ (out[0].right, out[0].left);
    // The second output is the level that goes to the mixer, and one fully open depth reports 1.
    EXPECT_FLOAT_EQ (out[1].left, 1.0f);
}

namespace
{
// Runs one voice of a per-voice stage for `samples`, returning the left audio.
std::vector<float> runVoice (brimvale::SynthModule& m, int voice, int samples)
{
    std::vector<float> left;
    // The arrays cover the largest stage used here, the oscillator with seven inputs and three
    // outputs.
    StereoFrame in[8] = {}, out[4] = {};
    for (int i = 0; i < samples; ++i)
    {
        m.processVoice (voice, in, out);
        left.push_back (out[0].left);
    }
    return left;
}

// Counts whole periods between the first and last upward zero crossing, so the cut-off cycles at
// both ends do not blur the result. Crossings at samples 100, 209 and 318 are two periods in 218
// samples, about 440.4 per second. Fewer than two crossings give 0.
double risingCrossingsPerSecond (const std::vector<float>& x)
{
    int first = -1, last = -1, count = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (first < 0)
                first = (int) i;
            else
                ++count;
            last = (int) i;
        }
    return count > 0 ? count * rate / (last - first) : 0.0;
}
} // namespace

TEST (StarwellStages, OscillatorPlaysTheNotePitchInEveryUnisonSetting)
{
    for (float unison : { 0.0f, 1.0f, 8.0f })
    {
        auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
        ASSERT_NE (osc, nullptr);
        osc->setParameter ("type", 1.0f); // saw
        osc->setParameter ("level", 127.0f);
        osc->setParameter ("unison", unison);
        // With unison detune and drift at 0 all copies share one pitch, so the crossings count the
        // note itself, 440 Hz for note 69.
        osc->setParameter ("uniDetune", 0.0f);
        osc->setParameter ("drift", 0.0f);
        osc->prepare (rate);
        osc->noteOn (0, 69, false);
        const auto left = runVoice (*osc, 0, (int) rate / 2);
        float peak = 0.0f;
        for (float s : left)
        {
            ASSERT_TRUE (std::isfinite (s));
            peak = std::max (peak, std::abs (s));
        }
        EXPECT_GT (peak, 0.1f) << unison;
        EXPECT_NEAR (risingCrossingsPerSecond (left), 440.0, 1.0) << unison;
    }
}

// Drift holds a copy's pitch until its next step, about every 1.7 s from a
// phase drawn at the note: a note of two seconds always meets a step, and
// from there it plays off the pitch it has without drift.
TEST (StarwellStages, DriftMovesThePitchAtItsNextStep)
{
    std::vector<float> renders[2];
    for (int withDrift = 0; withDrift < 2; ++withDrift)
    {
        auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
        ASSERT_NE (osc, nullptr);
        osc->setParameter ("type", 1.0f); // saw
        osc->setParameter ("level", 127.0f);
        osc->setParameter ("unison", 0.0f);
        osc->setParameter ("uniDetune", 0.0f);
        const auto* drift = osc->info->findParam ("drift");
        ASSERT_NE (drift, nullptr);
        // The two passes differ in this setting alone. The maximum is read from the descriptor, so
        // the test does not depend on the range of the parameter.
        osc->setParameter ("drift", withDrift == 1 ? drift->max : 0.0f);
        osc->prepare (rate);
        osc->noteOn (0, 69, false);
        renders[withDrift] = runVoice (*osc, 0, (int) (2.0 * rate));
    }
    float largest = 0.0f;
    // Both renders have the same length, so one index serves both. The largest difference is used
    // because most of the note may pass before the pitch moves.
    for (size_t i = 0; i < renders[0].size(); ++i)
        largest = std::max (largest, std::abs (renders[0][i] - renders[1][i]));
    EXPECT_GT (largest, 0.01f);
}

TEST (StarwellStages, VoicesSettingLimitsTheSoundingVoices)
{
    // "mono" and "2" both leave one voice; "24" leaves 23.
    struct Case { float index; int sounding; };
    for (const auto& c : { Case { 0.0f, 1 }, Case { 1.0f, 1 }, Case { 23.0f, 23 } })
    {
        auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
        ASSERT_NE (osc, nullptr);
        osc->setParameter ("type", 1.0f);
        osc->setParameter ("level", 127.0f);
        osc->setParameter ("voices", c.index);
        // One note is started in each voice the engine has, more than any setting here lets sound.
        // The voices that remain are then counted one at a time.
        for (int v = 0; v < maxVoices; ++v)
            osc->noteOn (v, 48 + v, false);
        int sounding = 0;
        for (int v = 0; v < maxVoices; ++v)
        {
            const auto left = runVoice (*osc, v, 960); // 20 ms: past the 4 ms mute ramp
            float tail = 0.0f;
            // Only the last 5 ms are judged, from 15 ms on, when a muted voice has finished its
            // ramp. A sounding saw cannot stay below 1e-4 for that long, even at the lowest note
            // used.
            for (size_t i = left.size() - 240; i < left.size(); ++i)
                tail = std::max (tail, std::abs (left[i]));
            sounding += tail > 1e-4f ? 1 : 0;
        }
        EXPECT_EQ (sounding, c.sounding) << "voices index " << c.index;
    }
}

TEST (StarwellStages, LegatoCarriesThePhasesIntoTheNewVoice)
{
    auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
    ASSERT_NE (osc, nullptr);
    osc->setParameter ("type", 1.0f);
    osc->setParameter ("legato", 1.0f);
    osc->setParameter ("portaTime", 40.0f);
    osc->setParameter ("glideType", 0.0f);
    osc->prepare (rate);
    osc->noteOn (0, 60, false);
    runVoice (*osc, 0, 123);
    // The phase is copied before the second note, with no sample rendered in between, so the new
    // voice has to start on exactly this value.
    const float phase = osc->voiceState (0).copies[0].phase;
    ASSERT_GT (phase, 0.0f);
    osc->noteOn (1, 64, false);
    // The legato note carries on from the held voice and glides from its pitch.
    EXPECT_FLOAT_EQ (osc->voiceState (1).copies[0].phase, phase);
    // A glide needs a portamento time above 0, hence the setting of 40. The new voice starts at
    // the held note's 60 and has 64 as its target.
    EXPECT_FLOAT_EQ (osc->voiceState (1).currentPitch, 60.0f);
    EXPECT_FLOAT_EQ (osc->voiceState (1).targetPitch, 64.0f);

    // Without legato a key-synced note starts at phase 0.
    osc->setParameter ("legato", 0.0f);
    osc->setParameter ("keySync", 1.0f);
    // Both keys are released first, so the next note finds no held voice to take its phase from.
    osc->noteOff (0);
    osc->noteOff (1);
    osc->noteOn (2, 67, false);
    EXPECT_FLOAT_EQ (osc->voiceState (2).copies[0].phase, 0.0f);
}

TEST (StarwellStages, EnvelopeHoldsWithConstantGateAndReleasesWithout)
{
    for (float constantGate : { 0.0f, 1.0f })
    {
        auto env = makeStage<StarwellEnvModule> ("plugin.starwell.env");
        ASSERT_NE (env, nullptr);
        env->setParameter ("ampEnv", 1.0f);
        env->setParameter ("constantGate", constantGate);
        env->setParameter ("decay", 127.0f); // sustain 127: the level stays up
        env->noteOn (0, 60, false);
        // The velocity is set after the note starts and scales what the voice puts out, so it is
        // fixed at 1 for the level checks below.
        env->setVelocity (0, 1.0f);
        const auto attack = runVoice (*env, 0, 480);
        EXPECT_GT (attack.back(), 0.9f);
        // From here the two settings part. A constant gate ignores the key and holds the level
        // through the next 100 ms, while a normal one has to fall below 0.001 in that time.
        env->noteOff (0);
        const auto after = runVoice (*env, 0, 4800);
        if (constantGate > 0.0f)
        {
            EXPECT_GT (after.back(), 0.9f);
            // The answer about whether the voice still sounds must agree with the level, or a
            // voice could be given up while it is heard or be kept after it has gone silent.
            EXPECT_TRUE (env->isVoiceStillSounding (0));
        }
        else
        {
            EXPECT_LT (after.back(), 1e-3f);
            EXPECT_FALSE (env->isVoiceStillSounding (0));
        }
    }
}

TEST (StarwellStages, SyncedLfoRunsAtTheTempo)
{
    auto lfo = makeStage<StarwellLfoModule> ("plugin.starwell.lfo");
    ASSERT_NE (lfo, nullptr);
    lfo->setTempo (120.0);
    lfo->setParameter ("sync", 10.0f); // a quarter note: 2 Hz
    lfo->setParameter ("type", 1.0f);
    lfo->noteOn (0, 60, false);
    // Three seconds at 2 Hz are about six cycles, enough for several whole periods between the
    // first and last crossing.
    const auto out = runVoice (*lfo, 0, (int) rate * 3);
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
    EXPECT_NEAR (risingCrossingsPerSecond (out), 2.0, 0.05);
}

TEST (StarwellStages, FilterCutoffSettingSetsWhatPasses)
{
    // Returns the RMS level of a 3 kHz sine after the filter, over the second half of the render
    // so that the start does not count. Untouched, the sine would give about 0.707. The four
    // modulation inputs stay silent, so the cutoff setting alone decides.
    auto level = [] (float cutoff) {
        auto filter = makeStage<StarwellFilterModule> ("plugin.starwell.filter");
        filter->setParameter ("cutoff", cutoff);
        filter->setParameter ("resonance", 0.0f);
        filter->noteOn (0, 60, false);
        StereoFrame in[5] = {}, out[1] = {};
        double sum = 0.0;
        for (int i = 0; i < 9600; ++i)
        {
            const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * i / rate);
            in[0] = { x, x };
            filter->processVoice (0, in, out);
            if (i >= 4800)
                sum += out[0].left * out[0].left;
        }
        return std::sqrt (sum / 4800.0);
    };
    EXPECT_LT (level (40.0f), 0.01);
    EXPECT_GT (level (127.0f), 0.4);
}

TEST (StarwellStages, TwentyTypesCarryTheName)
{
    int ids = 0;
    for (const auto& entry : getModuleRegistry())
        ids += entry.info.id == "plugin.starwell" || entry.info.id.startsWith ("plugin.starwell.") ? 1 : 0;
    // These are the 19 stages plus the whole synthesizer under plain "plugin.starwell". The dot in
    // the prefix keeps an id that merely begins with the same letters out of the count.
    EXPECT_EQ (ids, 20);
}

TEST (StarwellStages, ArpeggiatorStepsHeldKeysAndStopsOnRelease)
{
    auto arp = makeStage<StarwellArpModule> ("plugin.starwell.arp");
    ASSERT_NE (arp, nullptr);
    MidiNoteEvent events[4];
    // Nothing held: nothing written.
    for (int i = 0; i < 24000; ++i)
        ASSERT_EQ (arp->generateMidi (rate, events, 4), 0);

    // The keys arrive out of order on purpose: the steps below must come out as 60, 64, 67, which
    // shows the sorting.
    for (int note : { 67, 60, 64 })
        arp->transformMidi ({ note, 1.0f, true }, events, 4);
    std::vector<std::pair<int, int>> ons; // sample, note
    for (int i = 0; i < (int) (rate * 1.0); ++i)
    {
        const int n = arp->generateMidi (rate, events, 4);
        for (int k = 0; k < n; ++k)
            if (events[k].on)
                ons.emplace_back (i, events[k].note);
    }
    // Speed 0 is a sixteenth at 64 BPM: 0.234 s a step, sorted upwards.
    ASSERT_GE (ons.size(), 4u);
    EXPECT_EQ (ons[0].second, 60);
    EXPECT_EQ (ons[1].second, 64);
    EXPECT_EQ (ons[2].second, 67);
    // A step lasts 60 / 64 / 4 = 0.234 s. The second rendered above therefore has room for at
    // least the four notes asked for.
    EXPECT_NEAR ((ons[1].first - ons[0].first) / rate, 60.0 / 64.0 / 4.0, 1e-3);

    for (int note : { 67, 60, 64 })
        arp->transformMidi ({ note, 0.0f, false }, events, 4);
    // This is read before the next call, because that call ends the note and clears the value.
    // Whether a note sounds here depends on where in its step the release falls, so both outcomes
    // are accepted.
    const int sounding = arp->soundingNote();
    const int n = arp->generateMidi (rate, events, 4);
    if (sounding >= 0)
    {
        // A note still sounding when the last key goes up needs exactly one note-off of its own
        // pitch, or it would hang in whatever the arpeggiator plays.
        ASSERT_EQ (n, 1);
        EXPECT_FALSE (events[0].on);
        EXPECT_EQ (events[0].note, sounding);
    }
    EXPECT_EQ (arp->soundingNote(), -1);
    // With no room the step still advances.
    arp->setParameter ("gate", 127.0f);
    arp->transformMidi ({ 50, 1.0f, true }, events, 4);
    // The 0.3 s are longer than a step of 0.234 s, so at least one step falls into a stretch where
    // the arpeggiator may write nothing. With the gate fully open the note it has moved on to can
    // be read afterwards.
    for (int i = 0; i < (int) (rate * 0.3); ++i)
        arp->generateMidi (rate, events, 0);
    EXPECT_EQ (arp->soundingNote(), 50);
}

namespace
{
// A port as "id/" + kind (a audio, c control, m MIDI) + direction (i, o).
juce::String portCodes (const ModuleInfo& info)
{
    juce::StringArray codes;
    // Kind and direction index the two short strings, so the codes depend on the numbers being 0,
    // 1, 2 for audio, control and MIDI and 0, 1 for in and out. An audio input named audioIn
    // becomes "audioIn/ai".
    for (const auto& p : info.ports)
        codes.add (p.id + "/" + juce::String::charToString ("acm"[p.kind]) + juce::String::charToString ("io"[p.direction]));
    return codes.joinIntoString (" ");
}
} // namespace

// Every stage type on the registry with its card name, category, place in the
// catalogue, voice mode, ports and the parameters it adds after its list.
TEST (StarwellStages, StageDescriptorsHoldTheirNamesOrderPortsAndExtras)
{
    struct Row
    {
        const char* part;
        const char* name;
        int category, sortOrder, voiceMode;
        // The order of the ports matters as much as their names, since the processing calls pass
        // inputs and outputs by position. A null pointer sends the lookup to the map below, for
        // stages whose text shares the modulation inputs.
        const char* ports;
        const char* extras; // ids of the parameters after the stage list
    };
    const juce::String m ("env2In/ci env3In/ci lfo1In/ci lfo2In/ci ");
    const Row rows[] = {
        { "osc", "Oscillator", 1, 400, 1, nullptr, "voices legato" },
        { "noise", "Noise", 1, 401, 1, nullptr, "voices" },
        { "ring", "Ring Mod", 3, 402, 1, nullptr, "" },
        { "mixer", "Mixer", 4, 403, 2, "audioIn/ai levelIn/ci audioOut/ao", "" },
        { "filter", "Filter", 2, 404, 1, nullptr, "" },
        { "amp", "Amp", 4, 405, 1, "audioIn/ai envIn/ci audioOut/ao", "" },
        { "env", "Envelope", 4, 410, 1, "envOut/co", "trigger legato ampEnv" },
        { "lfo", "LFO", 4, 411, 1, "env3In/ci lfoOut/co", "legato" },
        { "arp", "Arpeggiator", 4, 430, 0, "midiIn/mi midiOut/mo", "" },
        { "vocoder", "Vocoder", 3, 420, 0, "audioIn/ai modIn/ai extIn/ai audioOut/ao", "dcBlock dcSpeed" },
        { "eq", "EQ", 3, 421, 0, "audioIn/ai audioOut/ao", "" },
        { "distortion", "Distortion", 3, 422, 0, "audioIn/ai audioOut/ao", "" },
        { "comb", "Comb", 3, 423, 0, "audioIn/ai audioOut/ao", "" },
        { "chorus", "Chorus", 3, 424, 0, "audioIn/ai audioOut/ao", "" },
        { "delay", "Delay", 3, 425, 0, "audioIn/ai chainIn/ai audioOut/ao", "chain" },
        { "reverb", "Reverb", 3, 426, 0, "audioIn/ai chainIn/ai audioOut/ao", "chain" },
        { "fxmix", "Effects Mix", 3, 427, 0, "dryIn/ai chorusIn/ai delayIn/ai reverbIn/ai audioOut/ao", "reverbLevel" },
        { "panner", "Panner", 3, 428, 0, "audioIn/ai audioOut/ao", "" },
        { "output", "Output", 3, 429, 0, "audioIn/ai audioOut/ao", "dcBlock dcSpeed" },
    };
    // The filter has its audio input ahead of the four modulation inputs, while the sources have
    // theirs after them. A filter test therefore feeds index 0 and an oscillator test index 4 or
    // 5.
    const std::map<juce::String, juce::String> sourcePorts = {
        { "osc", m + "fmIn/ai extIn/ai addMidiIn/mi audioOut/ao waveOut/ao levelOut/co" },
        { "noise", m + "addMidiIn/mi audioOut/ao waveOut/ao levelOut/co" },
        { "ring", m + "osc1In/ai osc2In/ai osc3In/ai audioOut/ao levelOut/co" },
        { "filter", "audioIn/ai " + m + "audioOut/ao" },
    };

    int seen = 0;
    for (const auto& entry : getModuleRegistry())
    {
        if (! entry.info.id.startsWith ("plugin.starwell."))
            continue;
        ++seen;
        const auto part = entry.info.id.fromFirstOccurrenceOf ("plugin.starwell.", false, false);
        const auto* row = std::find_if (std::begin (rows), std::end (rows), [&] (const Row& r) { return part == r.part; });
        // This catches a registered type without a row, and the count at the end catches a row
        // without a registered type. Together they keep table and registry the same size.
        ASSERT_NE (row, std::end (rows)) << entry.info.id;
        SCOPED_TRACE (entry.info.id);
        const auto& info = entry.info;
        EXPECT_EQ (info.name, brimvale::plugins::pluginPartDisplayName ("starwell", row->name));
        EXPECT_EQ (info.category, row->category);
        EXPECT_EQ (info.sortOrder, row->sortOrder);
        EXPECT_EQ (info.colour, brimvale::plugins::makeHostedPluginInfo ("starwell").colour);
        EXPECT_FALSE (info.description.isEmpty());
        EXPECT_EQ (portCodes (info), row->ports != nullptr ? juce::String (row->ports) : sourcePorts.at (part));
        auto module = createModule (getModuleRegistry(), info.id);
        ASSERT_NE (module, nullptr);
        EXPECT_EQ (module->getVoiceMode(), row->voiceMode);

        const auto extras = juce::StringArray::fromTokens (row->extras, " ", "");
        // The sizes are unsigned, so with fewer parameters than extras the subtraction below would
        // wrap round to a huge index. An empty extras text gives no tokens, and the loop does not
        // run.
        ASSERT_GE (info.params.size(), (size_t) extras.size());
        // The extras are the last parameters of the stage. The envelope has three, so trigger is
        // third from the end and ampEnv is last.
        for (int i = 0; i < extras.size(); ++i)
            EXPECT_EQ (info.params[info.params.size() - (size_t) extras.size() + (size_t) i].id, extras[i]);
    }
    EXPECT_EQ (seen, (int) std::size (rows));

    // The extra parameters as the card offers them.
    auto param = [] (const char* type, const char* id) {
        const auto* entry = findModuleType (getModuleRegistry(), type);
        return entry != nullptr ? entry->info.findParam (id) : nullptr;
    };
    for (const char* type : { "plugin.starwell.osc", "plugin.starwell.noise" })
    {
        const auto* voices = param (type, "voices");
        ASSERT_NE (voices, nullptr) << type;
        ASSERT_EQ (voices->options.size(), 24) << type;
        EXPECT_EQ (voices->options[0], "mono");
        EXPECT_EQ (voices->options[1], "2");
        EXPECT_EQ (voices->options[23], "24");
        // The default index is 15, the same value the split takes over from the init sound.
        EXPECT_EQ (voices->options[(int) voices->defaultValue], "16");
        EXPECT_FALSE (voices->modulatable);
        EXPECT_EQ (voices->column, juce::String (type).endsWith ("osc") ? 9 : 2);
    }
    const auto* trigger = param ("plugin.starwell.env", "trigger");
    ASSERT_NE (trigger, nullptr);
    EXPECT_EQ (trigger->options.joinIntoString ("|"), "Multi|Single");
    // The split sets Amp Env; the card shows no control for it.
    const auto* ampEnv = param ("plugin.starwell.env", "ampEnv");
    ASSERT_NE (ampEnv, nullptr);
    EXPECT_TRUE (ampEnv->hidden);
    EXPECT_FALSE (param ("plugin.starwell.env", "legato")->hidden);
    const auto* dcSpeed = param ("plugin.starwell.output", "dcSpeed");
    ASSERT_NE (dcSpeed, nullptr);
    EXPECT_EQ (dcSpeed->unit, "Hz");
    EXPECT_EQ (dcSpeed->min, 1.0f);
    EXPECT_EQ (dcSpeed->max, 5.0f);
    const auto* dcBlock = param ("plugin.starwell.vocoder", "dcBlock");
    ASSERT_NE (dcBlock, nullptr);
    EXPECT_EQ (dcBlock->options.joinIntoString ("|"), "Off|On");
    EXPECT_EQ (dcBlock->defaultValue, 1.0f);
    const auto* reverbLevel = param ("plugin.starwell.fxmix", "reverbLevel");
    ASSERT_NE (reverbLevel, nullptr);
    // The split sets 1.5 here when the reverb comes first at full morph, so a lower maximum would
    // leave no room for that value.
    EXPECT_EQ (reverbLevel->max, 1.5f);
    EXPECT_EQ (reverbLevel->defaultValue, 1.0f);
}

TEST (StarwellStages, OscillatorNoteStartFollowsGlideAndStartPhase)
{
    // A fresh voice stands at note 60; the note struck is 72.
    struct GlideCase { float porta, glideType, startPitch; };
    for (const auto& c : { GlideCase { 40.0f, 2.0f, 70.0f },  // "2 Semi Down"
                           GlideCase { 40.0f, 9.0f, 84.0f },  // an octave up
                           GlideCase { 40.0f, 0.0f, 60.0f },  // from where the voice stood
                           GlideCase { 40.0f, 1.0f, 72.0f },  // a fresh note starts on its pitch
                           GlideCase { 0.0f, 2.0f, 72.0f } }) // no portamento: the type has no effect
    {
        auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
        ASSERT_NE (osc, nullptr);
        osc->setParameter ("portaTime", c.porta);
        osc->setParameter ("glideType", c.glideType);
        osc->noteOn (0, 72, false);
        // The start pitch is read before any sample is rendered, because the first one already
        // moves it. "2 Semi Down" on note 72 starts at 72 - 2 = 70.
        EXPECT_FLOAT_EQ (osc->voiceState (0).currentPitch, c.startPitch) << c.porta << " " << c.glideType;
        runVoice (*osc, 0, 1);
        const float afterOne = osc->voiceState (0).currentPitch;
        runVoice (*osc, 0, (int) rate);
        EXPECT_NEAR (osc->voiceState (0).currentPitch, 72.0f, 1e-3f);
        if (c.startPitch != 72.0f)
        {
            EXPECT_NE (afterOne, 72.0f);
            // Distances are compared without their sign, since the octave case comes down from 84
            // while the others climb to 72.
            EXPECT_LT (std::abs (afterOne - 72.0f), std::abs (c.startPitch - 72.0f));
        }
    }

    // The second note of a voice: where its oscillators start.
    struct PhaseCase { float startPhase, keySync; bool runsOn; float phase; };
    for (const auto& c : { PhaseCase { 64.0f, 0.0f, false, 0.5f }, PhaseCase { 0.0f, 1.0f, false, 0.0f },
                           PhaseCase { 0.0f, 0.0f, true, 0.0f } })
    {
        auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
        ASSERT_NE (osc, nullptr);
        osc->setParameter ("type", 1.0f);
        osc->setParameter ("startPhase", c.startPhase);
        osc->setParameter ("keySync", c.keySync);
        osc->noteOn (0, 60, false);
        runVoice (*osc, 0, 123);
        osc->noteOff (0);
        // No sample is rendered between this reading and the next note, so a phase that runs on
        // has to be exactly equal.
        const float before = osc->voiceState (0).copies[0].phase;
        ASSERT_GT (before, 0.0f);
        osc->noteOn (0, 60, false);
        EXPECT_FLOAT_EQ (osc->voiceState (0).copies[0].phase, c.runsOn ? before : c.phase)
            << "start phase " << c.startPhase << " key sync " << c.keySync;
    }
}

TEST (StarwellStages, OscillatorAudioInTypesAndFmIn)
{
    // These are positions in the oscillator's port list, where the four modulation inputs take 0
    // to 3. They have to follow any change to that order.
    constexpr int extIn = 5, fmIn = 4;
    // "Audio In 1" and "Audio In 2" take one side of Ext In for every copy, at
    // the level and the centred copy's gains.
    struct Case { float type, expected; };
    for (const auto& c : { Case { 2.0f, 0.3f }, Case { 3.0f, -0.6f } })
    {
        auto osc = makeStage<StarwellOscModule> ("plugin.starwell.osc");
        ASSERT_NE (osc, nullptr);
        osc->setParameter ("type", c.type);
        osc->setParameter ("level", 127.0f);
        osc->noteOn (0, 60, false);
        StereoFrame in[8] = {}, out[3] = {};
        in[extIn] = { 0.3f, -0.6f };
        osc->processVoice (0, in, out);
        // The chosen side goes to both outputs at the centre gain: 0.3 * 0.7071 is about 0.212.
        // The wave output next to it carries the same sample without that gain.
        EXPECT_NEAR (out[0].left, c.expected * 0.70710677f, 1e-6f) << c.type;
        EXPECT_NEAR (out[0].right, c.expected * 0.70710677f, 1e-6f) << c.type;
        EXPECT_FLOAT_EQ (out[1].left, c.expected) << c.type;
        EXPECT_FLOAT_EQ (out[2].left, 1.0f);
    }

    // A connected FM In, even silent, passes the wave through tanh; an
    // unconnected one leaves it as it is.
    auto plain = makeStage<StarwellOscModule> ("plugin.starwell.osc");
    auto fed = makeStage<StarwellOscModule> ("plugin.starwell.osc");
    ASSERT_TRUE (plain != nullptr && fed != nullptr);
    // No patch does the wiring here, so the flag is set by hand. The input itself stays silent,
    // which shows that the connection alone switches the shaping on.
    fed->inputConnected[fmIn] = true;
    for (auto* osc : { plain.get(), fed.get() })
    {
        osc->setParameter ("type", 1.0f);
        // Drift would let the two oscillators wander apart, and the comparison sample by sample
        // would then fail for a reason other than the shaping.
        osc->setParameter ("drift", 0.0f);
        osc->noteOn (0, 57, false);
    }
    StereoFrame in[8] = {}, a[3] = {}, b[3] = {};
    float widest = 0.0f;
    for (int i = 0; i < 2000; ++i)
    {
        plain->processVoice (0, in, a);
        fed->processVoice (0, in, b);
        ASSERT_NEAR (b[1].left, std::tanh (a[1].left), 1e-6f) << i;
        widest = std::max (widest, std::abs (a[1].left));
    }
    // On a quiet wave tanh changes next to nothing and the comparison would prove little. At 0.9
    // it gives about 0.716, a clear difference.
    EXPECT_GT (widest, 0.9f); // the plain saw reaches where tanh would bend it
}

TEST (StarwellStages, FilterBypassMixesInTheDryInput)
{
    struct Case { float bypass; bool dry; };
    for (const auto& c : { Case { 127.0f, true }, Case { 0.0f, false } })
    {
        auto filter = makeStage<StarwellFilterModule> ("plugin.starwell.filter");
        ASSERT_NE (filter, nullptr);
        filter->setParameter ("cutoff", 40.0f);
        filter->setParameter ("bypass", c.bypass);
        filter->noteOn (0, 60, false);
        StereoFrame in[5] = {}, out[1] = {};
        float largestDifference = 0.0f;
        for (int i = 0; i < 4800; ++i)
        {
            const float x = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 3000.0 * i / rate);
            // The right side carries the inverted sine, so a filter that mixed or swapped the two
            // sides would show up in the difference.
            in[0] = { x, -x };
            filter->processVoice (0, in, out);
            largestDifference = std::max ({ largestDifference, std::abs (out[0].left - x), std::abs (out[0].right + x) });
        }
        if (c.dry)
            EXPECT_EQ (largestDifference, 0.0f);
        else
            EXPECT_GT (largestDifference, 0.5f);
    }
}

TEST (StarwellStages, EnvelopeSingleTriggerCarriesALegatoLevel)
{
    // The second key comes while the first is held, in a new voice.
    struct Case { float trigger; bool continues; };
    for (const auto& c : { Case { 1.0f, true }, Case { 0.0f, false } })
    {
        auto env = makeStage<StarwellEnvModule> ("plugin.starwell.env");
        ASSERT_NE (env, nullptr);
        env->setParameter ("legato", 1.0f);
        env->setParameter ("trigger", c.trigger);
        // The attack is slow enough for the first voice to be still rising after 0.1 s. The two
        // assertions on its level make sure of that, since a finished attack could not tell a
        // continued one from a restart.
        env->setParameter ("attack", 90.0f);
        env->setParameter ("sustain", 127.0f);
        env->noteOn (0, 60, false);
        env->setVelocity (0, 1.0f);
        const float level = runVoice (*env, 0, 4800).back();
        ASSERT_GT (level, 0.02f);
        ASSERT_LT (level, 0.9f);
        env->noteOn (1, 64, false);
        env->setVelocity (1, 1.0f);
        // One sample is enough: a voice that continues starts within about 5 percent of the held
        // level, one that restarts is still close to 0.
        const float next = runVoice (*env, 1, 1).back();
        if (c.continues)
            EXPECT_NEAR (next, level, 0.05f * level + 1e-3f);
        else
            EXPECT_LT (next, 0.25f * level);
    }
}

TEST (StarwellStages, LfoDelayTriggerMultiRestartsTheDelayOnEveryNote)
{
    struct Case { float delayTrigger; bool restarts; };
    for (const auto& c : { Case { 0.0f, true }, Case { 1.0f, false } })
    {
        auto lfo = makeStage<StarwellLfoModule> ("plugin.starwell.lfo");
        ASSERT_NE (lfo, nullptr);
        lfo->setParameter ("type", 0.0f); // square
        lfo->setParameter ("delay", 64.0f); // about 0.1 s
        lfo->setParameter ("delayTrigger", c.delayTrigger);
        lfo->noteOn (0, 60, false);
        // The first note after a reset waits out the delay either way.
        EXPECT_EQ (runVoice (*lfo, 0, 1).back(), 0.0f);
        // After another 0.2 s the delay is over and the square stands at 1 or -1. The sign depends
        // on the timing, so the absolute value is compared.
        EXPECT_EQ (std::abs (runVoice (*lfo, 0, 9600).back()), 1.0f);
        lfo->noteOff (0);
        lfo->noteOn (0, 62, false);
        // The same voice plays the second note, and its first sample tells the cases apart: 0 when
        // the delay has started again, full level when it has not.
        const float next = std::abs (runVoice (*lfo, 0, 1).back());
        EXPECT_EQ (next, c.restarts ? 0.0f : 1.0f) << "delay trigger " << c.delayTrigger;
    }
}

TEST (StarwellStages, LfoLegatoHandsTheWholeLfoToTheNewVoice)
{
    // Sample and hold at about 23 Hz: with legato the new voice takes the
    // held voice's LFO whole, its generator included, so both go on alike.
    for (const float legato : { 1.0f, 0.0f })
    {
        auto lfo = makeStage<StarwellLfoModule> ("plugin.starwell.lfo");
        ASSERT_NE (lfo, nullptr);
        lfo->setParameter ("type", 3.0f);
        lfo->setParameter ("speed", 100.0f);
        lfo->setParameter ("legato", legato);
        lfo->noteOn (0, 60, false);
        runVoice (*lfo, 0, 1000);
        lfo->noteOn (1, 64, false);
        // The voices are rendered one after the other, yet both stretches start at the moment of
        // the second note. They can be equal only if the new voice got a full copy, since about
        // eleven random steps fall into the half second.
        const auto held = runVoice (*lfo, 0, 24000);
        const auto next = runVoice (*lfo, 1, 24000);
        if (legato > 0.5f)
            EXPECT_EQ (held, next);
        else
            EXPECT_NE (held, next);
    }
}

TEST (StarwellStages, LatchedChordPlaysOnUntilANewKeyReplacesIt)
{
    auto arp = makeStage<StarwellArpModule> ("plugin.starwell.arp");
    ASSERT_NE (arp, nullptr);
    arp->setParameter ("latch", 127.0f);
    MidiNoteEvent events[4];
    // Collects the pitches of the note-ons within the given time. A step lasts about 0.234 s at
    // the default speed, so one second goes round a chord of two notes completely.
    auto playedNotes = [&] (double seconds) {
        std::set<int> notes;
        for (int i = 0; i < (int) (rate * seconds); ++i)
        {
            const int n = arp->generateMidi (rate, events, 4);
            for (int k = 0; k < n; ++k)
                if (events[k].on)
                    notes.insert (events[k].note);
        }
        return notes;
    };
    for (int note : { 60, 64 })
        arp->transformMidi ({ note, 1.0f, true }, events, 4);
    // Both keys are up before the first step is generated, so what plays after this comes from the
    // latch.
    for (int note : { 60, 64 })
        arp->transformMidi ({ note, 0.0f, false }, events, 4);
    EXPECT_EQ (playedNotes (1.0), (std::set<int> { 60, 64 }));
    arp->transformMidi ({ 67, 1.0f, true }, events, 4);
    // The new key is the first one after all were released, so it replaces the chord and is not
    // added to it. The old notes may still send note-offs, which the set does not record.
    EXPECT_EQ (playedNotes (1.0), (std::set<int> { 67 }));
}

// Each vocoder draws its own noise: two stages fed alike hiss differently
// with noise sibilance, and agree to the bit with the modulator's own highs.
TEST (StarwellStages, EveryVocoderHissesWithNoiseOfItsOwn)
{
    auto render = [] (float sibType) {
        auto vocoder = makeStage<StarwellVocoderModule> ("plugin.starwell.vocoder");
        std::vector<float> out;
        if (vocoder == nullptr)
            return out;
        vocoder->setParameter ("balance", 127.0f);
        vocoder->setParameter ("sibLevel", 15.0f);
        vocoder->setParameter ("sibType", sibType);
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;
        for (int i = 0; i < 4800; ++i)
        {
            const float carrier = (float) std::sin (twoPi * 220.0 * i / rate);
            // Highs above the sibilance low-pass, so the sibilance sounds.
            const float m = 0.5f * (float) std::sin (twoPi * 9000.0 * i / rate);
            // The modulator goes to Mod In and Ext In alike, so the result does not hang on which
            // of the two the default setting listens to.
            StereoFrame in[3] = { { carrier, carrier }, { m, m }, { m, m } }, o[1];
            vocoder->process (in, o);
            out.push_back (o[0].left);
        }
        return out;
    };
    const auto first = render (1.0f), second = render (1.0f);
    // A stage that could not be made returns an empty render, and this stops the test before two
    // empty renders are compared.
    ASSERT_EQ (first.size(), 4800u);
    double energy = 0.0, difference = 0.0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        energy += (double) first[i] * first[i];
        difference += ((double) first[i] - second[i]) * ((double) first[i] - second[i]);
    }
    EXPECT_GT (energy, 1e-3) << "the noise sibilance sounds";
    // The difference is measured against the energy of the sound, so the limit holds whatever the
    // level of the stage.
    EXPECT_GT (difference, 0.1 * energy) << "a second vocoder plays the same noise";
    // Every call builds a new vocoder, so the exact match also shows that nothing but the noise
    // varies from one instance to the next.
    EXPECT_EQ (render (0.0f), render (0.0f)) << "without noise two vocoders agree";
}

TEST (StarwellStages, VocoderTakesItsModulatorFromTheChosenInput)
{
    struct Setting { float source, audioInput; };
    enum Feed { modInBoth, extLeft, extRight };
    // Renders a carrier through a fresh vocoder with the modulator on one input.
    auto render = [] (Setting s, Feed feed, float modScale) {
        auto vocoder = makeStage<StarwellVocoderModule> ("plugin.starwell.vocoder");
        std::vector<float> out;
        if (vocoder == nullptr)
            return out;
        vocoder->setParameter ("balance", 127.0f);
        vocoder->setParameter ("modSource", s.source);
        vocoder->setParameter ("audioInput", s.audioInput);
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;
        for (int i = 0; i < 9600; ++i)
        {
            const float carrier = (float) std::sin (twoPi * 220.0 * i / rate);
            const float m = modScale * (float) (0.5 * std::sin (twoPi * 300.0 * i / rate) + 0.3 * std::sin (twoPi * 2100.0 * i / rate));
            StereoFrame in[3] = { { carrier, carrier }, {}, {} }, o[1];
            // One input gets the modulator and the other stays silent, so a vocoder that listens
            // in the wrong place has next to nothing to shape the carrier with.
            if (feed == modInBoth)
                in[1] = { m, m };
            else
                in[2] = feed == extLeft ? StereoFrame { m, 0.0f } : StereoFrame { 0.0f, m };
            vocoder->process (in, o);
            out.push_back (o[0].left);
        }
        return out;
    };
    auto energy = [] (const std::vector<float>& x) {
        double sum = 0.0;
        for (float v : x)
            sum += (double) v * v;
        return sum;
    };
    // The assertions leave only this lambda when they fail, and they need a function without a
    // return value. Comparing the sizes first keeps the loop inside both renders.
    auto expectSame = [] (const std::vector<float>& a, const std::vector<float>& b) {
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            ASSERT_NEAR (a[i], b[i], 1e-4f) << i;
    };

    // "Osc 1+2" sums the two oscillators' waves at 0.7: the same as one wave at 0.7.
    const auto pair = render ({ 4.0f, 0.0f }, modInBoth, 1.0f);
    ASSERT_GT (energy (pair), 1e-3);
    // The stage sees a single port on which the two cables are already summed. The factor of 0.7
    // therefore has to come from the source setting, 4 here, and not from the number of cables.
    expectSame (pair, render ({ 1.0f, 0.0f }, modInBoth, 0.7f));

    // "Audio In" takes the side of Ext In that the Audio In setting names.
    const auto left = render ({ 0.0f, 0.0f }, extLeft, 1.0f);
    ASSERT_GT (energy (left), 1e-3);
    expectSame (left, render ({ 0.0f, 1.0f }, extRight, 1.0f));
    // The signal is on the left while the setting names the right side, so less than a tenth of
    // the energy may come through.
    EXPECT_LT (energy (render ({ 0.0f, 1.0f }, extLeft, 1.0f)), 0.1 * energy (left));
}
