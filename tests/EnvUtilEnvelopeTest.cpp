// Envelope stage times, LFO rates, sample and hold, and the velocity source,
// measured on the modules' outputs.

#include "EnvUtilTestRig.h"
#include "modules/envutil/AnalogEnvelope.h"
#include "modules/envutil/CurveEnvModule.h"
#include "modules/envutil/DXEnvelope.h"
#include "modules/envutil/DXLFOModule.h"
#include "modules/envutil/DXViews.h"
#include "modules/envutil/MultiLFOModule.h"
#include "modules/envutil/SegmentCurve.h"

using brimvale::test::ModuleRig;

namespace
{
// Samples until `done` holds for the voice's output, or -1.
template <typename Done>
int samplesUntil (ModuleRig& rig, int voice, int limit, Done done)
{
    for (int i = 1; i <= limit; ++i)
        if (done (rig.stepVoice (voice).left))
            return i;
    return -1;
}

struct CurveStageCase
{
    const char* name;
    float delayMs, attackMs, holdMs, decayMs, sustainPercent, releaseMs;
};

void PrintTo (const CurveStageCase& c, std::ostream* os) { *os << c.name; }

class CurveEnvStages : public ::testing::TestWithParam<CurveStageCase>
{
};

// Each stage lasts its time to the sample (straight curves, 48 kHz).
TEST_P (CurveEnvStages, StageTimesOnTheOutput)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    ModuleRig rig ("util.curveenv", rate);
    rig.set ("delay", c.delayMs).set ("attack", c.attackMs).set ("hold", c.holdMs).set ("decay", c.decayMs);
    rig.set ("sustain", c.sustainPercent).set ("release", c.releaseMs).set ("aCurve", 0).set ("dCurve", 0).set ("rCurve", 0);
    rig.note (0);
    auto samples = [rate] (float ms) { return (int) std::ceil (ms * 0.001 * rate - 1.0e-9); };

    // A delay or hold of 0.05 ms or less is skipped altogether.
    const int delayed = c.delayMs > 0.05f ? samples (c.delayMs) : 0;
    const int held = c.holdMs > 0.05f ? samples (c.holdMs) : 0;
    const int atTop = samplesUntil (rig, 0, 100000, [] (float v) { return v >= 1.0f; });
    EXPECT_NEAR (atTop, delayed + samples (c.attackMs) + (c.delayMs > 0.05f ? 1 : 0), 1);

    const float sustain = c.sustainPercent * 0.01f;
    const int toSustain = samplesUntil (rig, 0, 100000, [sustain] (float v) { return v <= sustain + 1.0e-6f; });
    EXPECT_NEAR (toSustain, held + samples (c.decayMs), 2);

    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (rig.stepVoice (0).left, sustain);

    rig.module->noteOff (0);
    auto* env = dynamic_cast<CurveEnvModule*> (rig.module.get());
    int toIdle = 0;
    while (env->getStage (0) != CurveEnvModule::Stage::idle && toIdle < 100000)
    {
        rig.stepVoice (0);
        ++toIdle;
    }
    EXPECT_NEAR (toIdle, samples (c.releaseMs), 1);
    EXPECT_EQ (rig.out[0].left, 0.0f);
    EXPECT_NEAR (rig.module->getReleaseSeconds(), c.releaseMs * 0.001 + 0.01, 1.0e-6);
}

INSTANTIATE_TEST_SUITE_P (Stages, CurveEnvStages,
                          ::testing::Values (CurveStageCase { "plain", 0, 10, 0, 100, 50, 50 },
                                             CurveStageCase { "delayAndHold", 20, 5, 30, 40, 70, 200 },
                                             CurveStageCase { "fastest", 0, 0.1f, 0, 1, 0, 1 },
                                             CurveStageCase { "delayAndHoldAtTheirThreshold", 0.05f, 10, 0.05f, 100, 50, 50 }));

TEST (CurveEnv, SegmentCurveShape)
{
    for (float c : { -0.009f, 0.0f, 0.009f })
        for (float x : { 0.0f, 0.25f, 0.5f, 1.0f })
            EXPECT_EQ (brimvale::segmentCurve (x, c), x);
    for (float c : { -15.0f, 15.0f })
        for (float x = 0.0f; x <= 1.0f; x += 0.125f)
        {
            const float y = brimvale::segmentCurve (x, c);
            EXPECT_TRUE (std::isfinite (y));
            EXPECT_GE (y, 0.0f);
            EXPECT_LE (y, 1.0f + 1.0e-6f);
        }
    EXPECT_LT (brimvale::segmentCurve (0.5f, 4.0f), 0.5f);  // slow then fast
    EXPECT_GT (brimvale::segmentCurve (0.5f, -4.0f), 0.5f); // fast then slow
}

TEST (CurveEnv, RetriggerLegatoAmountAndVelocity)
{
    ModuleRig rig ("util.curveenv");
    rig.set ("attack", 100).set ("aCurve", 0).set ("release", 1000);
    rig.note (0);
    for (int i = 0; i < 2400; ++i)
        rig.stepVoice (0);
    rig.module->noteOff (0);
    for (int i = 0; i < 100; ++i)
        rig.stepVoice (0);
    const float releasing = rig.out[0].left;
    ASSERT_GT (releasing, 0.1f);

    // Re-struck in release: the attack starts from the release level, even in Legato.
    rig.set ("mode", 1);
    rig.note (0, 60, 1.0f, true);
    EXPECT_GE (rig.stepVoice (0).left, releasing);

    // A Legato re-strike during the attack changes nothing.
    const float before = rig.stepVoice (0).left;
    rig.note (0, 60, 1.0f, true);
    EXPECT_GT (rig.stepVoice (0).left, before);

    // Amount -100 % inverts; Velocity 100 % with velocity 0 is silent.
    ModuleRig inverted ("util.curveenv");
    inverted.set ("amount", -100).set ("attack", 0.1f).set ("sustain", 100);
    inverted.note (1);
    for (int i = 0; i < 10; ++i)
        inverted.stepVoice (1);
    EXPECT_FLOAT_EQ (inverted.out[0].left, -1.0f);
    inverted.set ("velocity", 100);
    inverted.module->setVelocity (1, 0.0f);
    EXPECT_FLOAT_EQ (inverted.stepVoice (1).left, 0.0f);
}

//==============================================================================
struct AnalogCase
{
    double attackMs, decayMs, sustain, releaseMs, rate;
};

void PrintTo (const AnalogCase& c, std::ostream* os) { *os << "A" << c.attackMs << " D" << c.decayMs << " @" << c.rate; }

class AnalogEnvelopeTimes : public ::testing::TestWithParam<AnalogCase>
{
};

// The attack reaches 1 in the Attack time; decay and release cover 99 % of their way in their times.
TEST_P (AnalogEnvelopeTimes, ReachesItsTargetsInTime)
{
    const auto& c = GetParam();
    brimvale::envutil::AnalogEnvelopeSettings s;
    s.attackMs = c.attackMs;
    s.decayMs = c.decayMs;
    s.sustain = c.sustain;
    s.releaseMs = c.releaseMs;

    brimvale::envutil::AnalogEnvelope e;
    e.reset();
    e.noteOn();
    EXPECT_EQ (e.next (s, c.rate), 0.0f); // delay 0 still takes one sample
    int n = 0;
    while (e.next (s, c.rate) < 1.0f && n < 10000000)
        ++n;
    const double attackSeconds = (n + 1) / c.rate;
    EXPECT_NEAR (attackSeconds, c.attackMs * 0.001, c.attackMs * 0.001 * 0.01 + 2.0 / c.rate);

    e.next (s, c.rate); // the hold stage lasts one sample with Hold 0
    const double decayTarget = 1.0 - 0.99 * (1.0 - c.sustain);
    n = 0;
    while (e.next (s, c.rate) > decayTarget && n < 10000000)
        ++n;
    EXPECT_NEAR ((n + 1) / c.rate, c.decayMs * 0.001, c.decayMs * 0.001 * 0.01 + 2.0 / c.rate);

    for (int i = 0; i < (int) (c.rate * c.decayMs * 0.004); ++i)
        e.next (s, c.rate);
    EXPECT_EQ (e.stage, brimvale::envutil::AnalogEnvelope::Stage::sustain);
    e.noteOff();
    n = 0;
    while (e.next (s, c.rate) > 0.01 * c.sustain && n < 10000000)
        ++n;
    EXPECT_NEAR ((n + 1) / c.rate, c.releaseMs * 0.001, c.releaseMs * 0.001 * 0.01 + 2.0 / c.rate);
}

INSTANTIATE_TEST_SUITE_P (Times, AnalogEnvelopeTimes,
                          ::testing::Values (AnalogCase { 5, 300, 0.7, 300, 48000 }, AnalogCase { 100, 50, 0.2, 1000, 44100 },
                                             AnalogCase { 2000, 2000, 0.5, 20, 96000 }));

TEST (AnalogEnvelope, NoteOnDuringReleaseClimbsFromWhereItIs)
{
    brimvale::envutil::AnalogEnvelopeSettings s;
    brimvale::envutil::AnalogEnvelope e;
    e.reset();
    e.noteOn();
    for (int i = 0; i < 48000; ++i)
        e.next (s, 48000.0);
    e.noteOff();
    for (int i = 0; i < 2000; ++i)
        e.next (s, 48000.0);
    const float released = e.level;
    ASSERT_GT (released, 0.05f);
    e.noteOn();
    e.next (s, 48000.0);
    EXPECT_GE (e.next (s, 48000.0), released);

    // Sustain 1 ends the decay at once; Velocity 0 % is the full envelope; Rev Out at idle is 1.
    s.sustain = 1.0;
    e.velocity = 0.25f;
    EXPECT_FLOAT_EQ (e.output (0.0), (float) e.level);
    EXPECT_FLOAT_EQ (e.output (100.0), 0.25f * (float) e.level);
    e.reset();
    EXPECT_FLOAT_EQ (1.0f - e.output (50.0), 1.0f);
    EXPECT_DOUBLE_EQ (brimvale::envutil::AnalogEnvelope::releaseSeconds (300.0), 0.65);
}

// A stolen voice is reset before its new note: the attack starts from 0,
// not from the level of the note it was taken from.
TEST (Envelopes, StolenVoiceStartsItsAttackFromZero)
{
    const double analogStep = 1.3 * (1.0 - std::exp (-(1.0 / 48000.0) / (0.005 / 1.466)));
    struct Case
    {
        const char* type;
        std::vector<double> firstSamples; // after the new note-on
    };
    const Case cases[] = {
        { "util.analogeg", { 0.0, analogStep } }, // one sample of delay, then 5 ms of attack
        { "util.adsr", { 1.0 / 480.0, 2.0 / 480.0 } }, // a linear 10 ms attack
    };
    for (const auto& c : cases)
    {
        ModuleRig rig (c.type, 48000.0);
        rig.note (3, 60, 1.0f);
        for (int i = 0; i < 48000; ++i)
            rig.stepVoice (3);
        ASSERT_NEAR (rig.out[0].left, 0.7f, 1.0e-3f) << c.type << " sustains";

        rig.module->resetVoice (3);
        rig.note (3, 64, 1.0f);
        for (double expected : c.firstSamples)
            EXPECT_NEAR (rig.stepVoice (3).left, expected, 1.0e-6) << c.type;
    }
}

//==============================================================================
TEST (DXEnvelope, DefaultsHoldAtTheThirdLevel)
{
    ModuleRig rig ("util.dxenv", 48000.0);
    rig.note (0, 60, 1.0f);
    float peak = 0.0f;
    for (int i = 0; i < 48000 * 3; ++i)
        peak = std::max (peak, rig.stepVoice (0).left);
    EXPECT_NEAR (peak, 1.0f, 0.01f);                                  // L1 99 at Level 99
    EXPECT_NEAR (rig.out[0].left, std::pow (10.0f, -10.5f / 20.0f), 0.002f); // L3 85: -10.5 dB
    EXPECT_NEAR (std::pow (10.0f, -10.5f / 20.0f), 0.2985f, 0.0001f);

    rig.module->noteOff (0);
    const double release = rig.module->getReleaseSeconds();
    EXPECT_GT (release, 0.05);
    for (int i = 0; i < (int) (release * 48000.0) + 64; ++i)
        rig.stepVoice (0);
    EXPECT_EQ (rig.out[0].left, 0.0f); // at or below -95.25 dB the gain is exactly 0
}

TEST (DXEnvelope, LevelAndVelocityScaling)
{
    EXPECT_FLOAT_EQ (brimvale::dxLevelToDb (99), 0.0f);
    EXPECT_FLOAT_EQ (brimvale::dxLevelToDb (85), -10.5f);
    EXPECT_EQ (brimvale::dxScaledLevel (5), 20);
    EXPECT_FLOAT_EQ (brimvale::dxVelocityAttenuationDb (127, 7), 0.0f);
    EXPECT_NEAR (brimvale::dxVelocityAttenuationDb (4, 7), -38.925f, 0.001f);
    EXPECT_FLOAT_EQ (brimvale::dxVelocityAttenuationDb (4, 0), 0.0f);
    EXPECT_FLOAT_EQ (brimvale::dxKeyboardRateScaling (7, 60), (float) ((7 * 13) >> 3) * 1.88f);
    EXPECT_FLOAT_EQ (brimvale::dxRateToDbPerSecond (99), 16600.0f);

    // The view's shape: rises from -96 dB, settles at L3, is released to silence.
    const int rates[4] = { 95, 40, 30, 60 }, levels[4] = { 99, 92, 85, 0 };
    const auto shape = brimvale::dxui::simulateEnvelope (rates, levels, 0);
    ASSERT_FALSE (shape.samples.empty());
    EXPECT_GT (shape.keyOffTime, 0.0f);
    EXPECT_GT (shape.totalTime, shape.keyOffTime);
    EXPECT_NEAR (shape.samples[(size_t) (shape.keyOffTime / 0.0005f) - 1], -10.5f, 0.01f);
    EXPECT_LE (shape.samples.back(), -95.0f);
    EXPECT_EQ (brimvale::dxui::resampleCurve (shape.samples, 5, -96.0f).size(), 32u);
}


// The envelope runs every 32 samples and the output is a straight ramp to each
// control point: within a block every sample adds the same step.
TEST (DXEnvelope, OutputRampsLinearlyBetween32SampleControlSteps)
{
    ModuleRig rig ("util.dxenv", 48000.0);
    rig.note (0, 60, 1.0f);
    std::vector<float> y;
    for (int i = 0; i < 32 * 8; ++i)
        y.push_back (rig.stepVoice (0).left);
    std::vector<float> steps;
    for (int block = 0; block < 8; ++block)
    {
        const float step = y[(size_t) block * 32 + 1] - y[(size_t) block * 32];
        for (int k = 0; k < 32; ++k)
        {
            const size_t i = (size_t) (block * 32 + k);
            const float previous = i == 0 ? 0.0f : y[i - 1];
            EXPECT_NEAR (y[i] - previous, step, 2.0e-6f) << "block " << block << " sample " << k;
        }
        steps.push_back (step);
    }
    // The fast default attack bends the ramp from block to block.
    EXPECT_GT (std::abs (steps[0] - steps[1]), 1.0e-3f);

    // A re-strike restarts the envelope but ramps on from the gain it had.
    for (int i = 0; i < 48000; ++i)
        rig.stepVoice (0);
    rig.module->noteOff (0);
    for (int i = 0; i < 480; ++i)
        rig.stepVoice (0);
    const float held = rig.out[0].left;
    ASSERT_GT (held, 0.1f);
    rig.note (0, 60, 1.0f);
    const float first = rig.stepVoice (0).left;
    EXPECT_LE (std::abs (first - held), 1.0f / 32.0f + 1.0e-6f);
}

// The voice is kept for a 96 dB fall at the release rate R4 (rounded), plus
// 50 ms, within 0.05 .. 30 s.
TEST (DXEnvelope, ReleaseTimeIsAFullFallAtR4)
{
    struct Case
    {
        float r4;
        double seconds;
    };
    const Case cases[] = {
        { 99.0f, 96.0 / 16600.0 + 0.05 },
        { 98.6f, 96.0 / 16600.0 + 0.05 },
        { 0.0f, 30.0 },
    };
    for (const auto& c : cases)
    {
        ModuleRig rig ("util.dxenv", 48000.0);
        rig.set ("r4", c.r4);
        EXPECT_NEAR (rig.module->getReleaseSeconds(), c.seconds, 1.0e-6) << c.r4;
    }
}

// The browser shows this text as it stands; it names the instrument with its article.
TEST (DXEnvelope, DescribesItselfWordForWord)
{
    const auto* type = findModuleType (getModuleRegistry(), "util.dxenv");
    ASSERT_NE (type, nullptr);
    EXPECT_EQ (type->info.description,
               juce::String ("An Opaltone operator's envelope on its own: four rates and four levels with the Opaltone's "
                             "log-domain segments and snappy attack, plus output level, rate scaling and velocity "
                             "sensitivity. Env Out is a 0..1 gain, so it drops into any generator's Env In for a DX-style "
                             "pluck or swell."));
}
TEST (DXPitchEnvelope, FlatLevelsGiveTransposeOnly)
{
    ModuleRig rig ("util.dxpitcheg", 48000.0);
    rig.set ("transpose", 24);
    rig.note (0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_FLOAT_EQ (rig.stepVoice (0).left, 0.4f);

    // L4 at 99 starts the note at +47.6 semitones and glides towards L1 50 (0).
    rig.set ("transpose", 0).set ("l4", 99).set ("r1", 50);
    rig.note (1);
    EXPECT_NEAR (rig.stepVoice (1).left, 127 * 0.375f / 60.0f, 1.0e-4f);
    for (int i = 0; i < 48000 * 4; ++i)
        rig.stepVoice (1);
    EXPECT_NEAR (rig.out[0].left, 0.0f, 1.0e-3f);

    const int rates[4] = { 99, 99, 99, 99 };
    const int flat[4] = { 50, 50, 50, 50 }, small[4] = { 52, 50, 50, 50 }, wide[4] = { 99, 50, 50, 50 };
    EXPECT_TRUE (brimvale::dxui::simulatePitchEnvelope (rates, flat).noMovement);
    EXPECT_FLOAT_EQ (brimvale::dxui::simulatePitchEnvelope (rates, small).range, 2.0f);
    EXPECT_FLOAT_EQ (brimvale::dxui::simulatePitchEnvelope (rates, wide).range, 48.0f);
}

// Note-off sends the pitch from wherever it stands towards L4 at R4, in the
// played stage or mid-attack, and a second note-off changes nothing: levels
// 70 and 0 are +7.5 and -48 semitones, rates 99 and 50 move 143.67 and 23.1
// semitones a second.
TEST (DXPitchEG, NoteOffReturnsToL4AtR4FromAnyStage)
{
    constexpr double rate = 48000.0, fast = 255 * 0.5634, slow = 41 * 0.5634;
    for (const double heldFor : { 1.0, 0.2 })
    {
        SCOPED_TRACE (heldFor);
        ModuleRig rig ("util.dxpitcheg", rate);
        rig.set ("r1", 99).set ("r2", 99).set ("r3", 99).set ("r4", 50);
        rig.set ("l1", 70).set ("l2", 70).set ("l3", 70).set ("l4", 0);
        rig.note (0);
        const auto run = [&] (double seconds) {
            for (int i = 0; i < (int) (seconds * rate); ++i)
                rig.stepVoice (0);
            return rig.output ("pitchOut").left * 60.0;
        };
        const double atRelease = run (heldFor);
        EXPECT_NEAR (atRelease, juce::jmin (-48.0 + fast * heldFor, 7.5), 0.1);

        rig.module->noteOff (0);
        const double early = run (0.25);
        rig.module->noteOff (0);
        const double later = run (0.5);
        EXPECT_NEAR (early, atRelease - slow * 0.25, 0.1);
        EXPECT_NEAR (later, atRelease - slow * 0.75, 0.1);
        EXPECT_NEAR (run (4.0), -48.0, 1.0e-3); // at L4 it stays: no stage follows a release
    }
}

// A sounding note follows its levels and rates as they change: the envelope
// reads them again at every 16-sample step. L3 moved from 50 (0 semitones) to
// 70 (+7.5) while the note holds there sends the pitch up at R3 (rate 99:
// 143.67 semitones a second) within 16 samples; R3 at 50 (23.1 a second)
// takes it back down more slowly.
TEST (DXPitchEG, LevelsAndRatesChangedDuringANoteMoveItsPitch)
{
    constexpr double rate = 48000.0, fast = 255 * 0.5634, slow = 41 * 0.5634;
    ModuleRig rig ("util.dxpitcheg", rate);
    rig.set ("r1", 99).set ("r2", 99).set ("r3", 99).set ("r4", 99);
    rig.set ("l1", 50).set ("l2", 50).set ("l3", 50).set ("l4", 0);
    rig.note (0);
    const auto run = [&] (int samples) {
        for (int i = 0; i < samples; ++i)
            rig.stepVoice (0);
        return rig.output ("pitchOut").left * 60.0;
    };
    ASSERT_NEAR (run ((int) rate), 0.0, 1.0e-3); // held at L3

    rig.set ("l3", 70);
    EXPECT_GT (run (17), 0.0); // moving within one step of the change
    const double tenth = run ((int) (0.01 * rate) - 17);
    EXPECT_NEAR (tenth, fast * 0.01, 0.3);
    EXPECT_NEAR (run ((int) (0.2 * rate)), 7.5, 1.0e-3);

    rig.set ("r3", 50).set ("l3", 50);
    EXPECT_NEAR (run ((int) (0.1 * rate)), 7.5 - slow * 0.1, 0.1);
    EXPECT_NEAR (run ((int) rate), 0.0, 1.0e-3);
}

//==============================================================================
// Cycles per second from wraps of a rising ramp (or rising pulse edges).
template <typename Value>
double measureRate (double seconds, double rate, Value value)
{
    int edges = 0, first = -1, last = -1;
    float previous = value();
    const int n = (int) (seconds * rate);
    for (int i = 1; i < n; ++i)
    {
        const float v = value();
        if (previous < 0.5f && v >= 0.5f)
        {
            if (first < 0)
                first = i;
            last = i;
            ++edges;
        }
        previous = v;
    }
    return edges < 2 ? 0.0 : (edges - 1) * rate / (last - first);
}

struct RateCase
{
    const char* name;
    const char* typeId;
    std::vector<std::pair<const char*, float>> params;
    double hostBpm; // 0: no host tempo
    double patchTempo;
    double expectedHz;
};

void PrintTo (const RateCase& c, std::ostream* os) { *os << c.name; }

class LfoRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (LfoRates, MeasuredOnTheOutput)
{
    const auto& c = GetParam();
    constexpr double rate = 48000.0;
    ModuleRig rig (c.typeId, rate);
    for (auto& [id, v] : c.params)
        rig.set (id, v);
    rig.module->transport.hostTempoValid = c.hostBpm > 0.0;
    rig.module->transport.hostBpm = c.hostBpm;
    rig.module->setTempo (c.patchTempo);
    rig.module->reset();

    const bool multi = juce::String (c.typeId) == "util.multilfo";
    if (multi)
        rig.note (0);
    int sample = 0;
    const double hz = measureRate (4.0, rate, [&] {
        if (multi && sample++ % 256 == 0)
            rig.module->beginBlock();
        if (multi)
            return rig.stepVoice (0).left; // Saw Up: one wrap per cycle
        rig.step();
        return rig.output ("pulseOut").left;
    });
    EXPECT_NEAR (hz, c.expectedHz, c.expectedHz * 0.002);
}

INSTANTIATE_TEST_SUITE_P (
    Rates, LfoRates,
    ::testing::Values (
        RateCase { "multiQuarterAtHost120", "util.multilfo", { { "shape", 1 }, { "smooth", 0 } }, 120.0, 120.0, 2.0 },
        RateCase { "multiQuarterOnBpmKnob", "util.multilfo", { { "shape", 1 }, { "smooth", 0 }, { "bpm", 120 } }, 0.0, 90.0, 2.0 },
        RateCase { "multiDottedEighth", "util.multilfo", { { "shape", 1 }, { "smooth", 0 }, { "division", 6 }, { "sync", 1 } }, 120.0, 120.0, 4.0 / 1.5 },
        RateCase { "multiTripletEighth", "util.multilfo", { { "shape", 1 }, { "smooth", 0 }, { "division", 6 }, { "sync", 2 } }, 120.0, 120.0, 6.0 },
        RateCase { "multiFreeHz", "util.multilfo", { { "shape", 1 }, { "smooth", 0 }, { "sync", 3 }, { "rate", 3.5f } }, 120.0, 120.0, 3.5 },
        RateCase { "skewSixteenthTripletAt120", "util.skewlfo", { { "sync", 1 }, { "division", 8 } }, 0.0, 120.0, 12.0 },
        RateCase { "skewQuarterOnHost90", "util.skewlfo", { { "sync", 1 }, { "division", 3 } }, 90.0, 140.0, 1.5 },
        RateCase { "skewNoTempoFallsBackTo120", "util.skewlfo", { { "sync", 1 }, { "division", 3 } }, 0.0, 1.0, 2.0 },
        RateCase { "skewFree", "util.skewlfo", { { "rate", 7.0f } }, 120.0, 120.0, 7.0 }));

// The triangle's peak sits at k = Waveform x 0.1 x 0.96 + 0.02 of the cycle:
// -1 at the start, 0 half way up, +1 at k, 0 half way down (1 Hz at 1 kHz,
// so sample n reads phase n / 1000).
TEST (SkewLFO, TriangleRisesToItsSkewedPeakAndFallsBack)
{
    struct Case
    {
        float waveform;
        int sample;
        float expected;
    };
    const Case cases[] = { { 2.5f, 0, -1.0f }, { 2.5f, 130, 0.0f }, { 2.5f, 260, 1.0f }, { 2.5f, 630, 0.0f },
                           { 0.0f, 10, 0.0f },  { 0.0f, 20, 1.0f },   { 0.0f, 510, 0.0f }, { 10.0f, 490, 0.0f },
                           { 10.0f, 980, 1.0f }, { 10.0f, 990, 0.0f } };
    for (const auto& c : cases)
    {
        ModuleRig rig ("util.skewlfo", 1000.0);
        rig.set ("rate", 1.0f).set ("waveform", c.waveform).set ("level", 1.0f);
        rig.module->reset();
        for (int i = 0; i < c.sample; ++i)
            rig.step();
        EXPECT_NEAR (rig.step().left, c.expected, 2.0e-3f) << "waveform " << c.waveform << " sample " << c.sample;
    }
}

TEST (SkewLFO, SkewSetsPeakAndDuty)
{
    ModuleRig rig ("util.skewlfo", 1000.0);
    rig.set ("rate", 1.0f).set ("waveform", 5.0f);
    rig.step();
    EXPECT_FLOAT_EQ (rig.out[0].left, -1.0f); // phase 0 after a reset
    EXPECT_FLOAT_EQ (rig.output ("pulseOut").left, 1.0f);
    int high = 1;
    for (int i = 1; i < 1000; ++i)
    {
        rig.step();
        high += rig.output ("pulseOut").left > 0.5f ? 1 : 0;
    }
    EXPECT_EQ (high, 500);

    rig.set ("waveform", 0.0f).set ("level", 0.0f);
    rig.module->reset();
    high = 0;
    for (int i = 0; i < 1000; ++i)
    {
        rig.step();
        high += rig.output ("pulseOut").left > 0.5f ? 1 : 0;
        ASSERT_EQ (rig.out[0].left, 0.0f); // Level 0 silences only the triangle
    }
    EXPECT_EQ (high, 20);
}

TEST (MultiLFO, TablesSeedsAndState)
{
    auto table = [] (int shape) { return *MultiLFOModule::renderTable (MultiLFOModule::getShapePoints (shape, 496)); };
    const auto square = table (6), gate = table (7), chop = table (9);
    EXPECT_EQ (square[511], 1.0f);
    EXPECT_EQ (square[512], 0.0f);
    EXPECT_EQ (gate[767], 1.0f);
    EXPECT_EQ (gate[768], 0.0f);
    EXPECT_EQ (chop[256], 1.0f); // each quarter starts high again...
    EXPECT_EQ (chop[255] < 0.01f, true);

    EXPECT_EQ (table (12), *MultiLFOModule::renderTable (MultiLFOModule::makeRolledShape (496)));
    EXPECT_NE (*MultiLFOModule::renderTable (MultiLFOModule::makeRolledShape (496)),
               *MultiLFOModule::renderTable (MultiLFOModule::makeRolledShape (497)));

    ModuleRig rig ("util.multilfo");
    auto* lfo = dynamic_cast<MultiLFOModule*> (rig.module.get());
    EXPECT_EQ (lfo->saveExtraState(), "CBL1 496");
    lfo->rollShape (3000000000u);
    EXPECT_EQ (lfo->getKnobValue ("shape"), 12.0f);
    const auto state = lfo->saveExtraState();
    EXPECT_EQ (state, "CBL1 3000000000");

    ModuleRig other ("util.multilfo");
    auto* restored = dynamic_cast<MultiLFOModule*> (other.module.get());
    restored->setParameter ("shape", 12);
    restored->restoreExtraState (state);
    EXPECT_EQ (restored->getRollSeed(), 3000000000u);
    EXPECT_EQ (*restored->getPublishedTable(), *lfo->getPublishedTable());
    for (const char* bad : { "CBL1 0", "CBL2 5", "CBL1", "", "CBL1 nan", "CBL1 4294967296" })
    {
        restored->restoreExtraState (bad);
        EXPECT_EQ (restored->getRollSeed(), 3000000000u) << bad;
    }
    restored->restoreExtraState ("CBL1 -3");
    EXPECT_EQ (restored->getRollSeed(), 4294967293u);
    restored->restoreExtraState ("CBL1 4294967297");
    EXPECT_EQ (restored->getRollSeed(), 1u);
}

// Table entries of the stock shapes between and on their breakpoints (entry i
// is x = i / 1024).
TEST (MultiLFO, StockShapesRunThroughTheirPoints)
{
    struct Case
    {
        int shape, entry;
        float expected;
    };
    const float expDecayMid = 1.0f - (std::exp (2.0f) - 1.0f) / (std::exp (4.0f) - 1.0f); // bend 4 at t = 0.5
    const Case cases[] = {
        { 0, 256, 0.75f },  { 1, 512, 0.5f },     { 2, 256, 0.5f },   { 2, 768, 0.5f },        { 3, 256, 1.0f },
        { 3, 768, 0.5f },   { 4, 0, 0.0f },       { 5, 307, 0.4997f }, { 5, 800, 1.0f },        { 8, 256, 0.5f },
        { 8, 512, 1.0f },   { 8, 768, 0.5f },     { 10, 100, 1.0f },  { 10, 300, 0.75f },      { 10, 600, 0.5f },
        { 10, 900, 0.25f }, { 11, 512, expDecayMid }, { 13, 512, 0.5f } // an index past the list plays Saw Down
    };
    for (const auto& c : cases)
    {
        const auto table = *MultiLFOModule::renderTable (MultiLFOModule::getShapePoints (c.shape, 496));
        EXPECT_NEAR (table[(size_t) c.entry], c.expected, 2.0e-4f) << "shape " << c.shape << " entry " << c.entry;
    }
    // Spike rises over the first tenth.
    const auto spike = *MultiLFOModule::renderTable (MultiLFOModule::getShapePoints (4, 496));
    EXPECT_NEAR (spike[51], (51.0f / 1024.0f) / 0.1f, 1.0e-4f);
}

// A Rolled shape is stored only as its seed, so its points must follow from
// the seed through JUCE's own generator, drawn in this order.
TEST (MultiLFO, RolledShapesFollowTheirSeedThroughJucesGenerator)
{
    using Point = MultiLFOModule::Point;
    auto expectedShape = [] (juce::uint32 s, int& style) {
        const juce::uint32 h = (s * 2654435761u) ^ (s >> 15) ^ 0x51ed27u;
        juce::Random random ((juce::int64) h);
        std::vector<Point> points;
        style = random.nextInt (3);
        if (style == 0)
        {
            const int count = random.nextBool() ? 8 : (random.nextBool() ? 4 : 16);
            for (int i = 0; i < count; ++i)
            {
                const float r = random.nextFloat();
                const float level = r < 0.2f ? 0.0f : 0.15f + random.nextFloat() * 0.85f;
                points.push_back ({ (float) i / (float) count, level, 0.0f });
                points.push_back ({ (float) (i + 1) / (float) count, level, 0.0f });
            }
        }
        else if (style == 1)
        {
            const int grid = random.nextBool() ? 8 : 16;
            float x = 0.0f, x1;
            do
            {
                const int len = 1 + random.nextInt (grid == 16 ? 4 : 2);
                x1 = std::min (x + (float) len / (float) grid, 1.0f);
                const float r = random.nextFloat();
                if (r < 0.15f && x > 0.0f)
                {
                    points.push_back ({ x, 0.0f, 0.0f });
                    points.push_back ({ x1, 0.0f, 0.0f });
                }
                else
                {
                    const float top = 0.6f + random.nextFloat() * 0.39999998f;
                    const float end = random.nextFloat() < 0.5f ? 0.0f : random.nextFloat() * 0.4f;
                    const float bend = random.nextFloat() * 5.0f - 2.0f;
                    points.push_back ({ x, top, bend });
                    points.push_back ({ x1, end, 0.0f });
                }
                x = x1;
            } while (x1 < 0.999f);
        }
        else
        {
            const int n = 1 + random.nextInt (5);
            std::vector<float> positions { 0.0f, 1.0f };
            for (int i = 0; i < n; ++i)
                positions.push_back (random.nextFloat());
            std::sort (positions.begin(), positions.end());
            for (float p : positions)
            {
                const float y = random.nextFloat();
                points.push_back ({ p, y, random.nextFloat() * 8.0f - 4.0f });
            }
            points.front().y = random.nextBool() ? 0.0f : 1.0f;
        }
        return points;
    };

    bool styleSeen[3] = {};
    for (juce::uint32 seed : { 1u, 2u, 3u, 496u, 497u, 1000u, 65537u, 3000000000u, 4294967295u, 12345u, 777u, 31u })
    {
        int style = -1;
        const auto expected = expectedShape (seed, style);
        styleSeen[style] = true;
        const auto points = MultiLFOModule::makeRolledShape (seed);
        ASSERT_EQ (points.size(), expected.size()) << "seed " << seed;
        for (size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_EQ (points[i].x, expected[i].x) << "seed " << seed << " point " << i;
            EXPECT_EQ (points[i].y, expected[i].y) << "seed " << seed << " point " << i;
            EXPECT_EQ (points[i].bend, expected[i].bend) << "seed " << seed << " point " << i;
        }
    }
    EXPECT_TRUE (styleSeen[0] && styleSeen[1] && styleSeen[2]) << "the seeds cover steps, gates and splines";
}

TEST (MultiLFO, OneShotMinMaxAndSmoothing)
{
    ModuleRig rig ("util.multilfo", 48000.0);
    rig.set ("shape", 1).set ("mode", 1).set ("smooth", 0).set ("sync", 3).set ("rate", 40);
    rig.module->beginBlock();
    EXPECT_FALSE (rig.module->followsWiredVoices());
    rig.note (0);
    for (int i = 0; i < 4800; ++i)
        rig.stepVoice (0);
    // One Shot holds entry 1023 (1023/1024 of Saw Up) after the first cycle.
    EXPECT_NEAR (rig.out[0].left, 1023.0f / 1024.0f, 1.0e-3f);

    // Min above Max inverts; Inv Out mirrors back.
    rig.set ("min", 1).set ("max", 0).set ("mode", 0);
    rig.note (0);
    for (int i = 0; i < 300; ++i)
    {
        const auto& out = rig.stepVoice (0);
        ASSERT_NEAR (out.left + rig.output ("invOut").left, 1.0f, 1.0e-6f);
    }

    // Retrigger reads between entry 1023 and entry 0 with wrap: 40 Hz at 48 kHz
    // puts sample 1199 at position 1023.15 of Saw Down, on its way back up to 1.
    ModuleRig saw ("util.multilfo", 48000.0);
    saw.set ("shape", 0).set ("smooth", 0).set ("sync", 3).set ("rate", 40);
    saw.module->beginBlock();
    saw.note (0);
    for (int i = 0; i < 1198; ++i)
        saw.stepVoice (0);
    const double pos = 1199.0 / 1200.0 * 1024.0;
    const float last = 1.0f - 1023.0f / 1024.0f;
    EXPECT_NEAR (saw.stepVoice (0).left, last + (1.0f - last) * (float) (pos - 1023.0), 1.0e-4f);

    // Smooth 50 ms at 48 kHz: after Square's drop each step keeps e^(-1/2400) of the way left.
    ModuleRig square ("util.multilfo", 48000.0);
    square.set ("shape", 6).set ("smooth", 50).set ("sync", 3).set ("rate", 1);
    square.module->beginBlock();
    square.note (0);
    for (int i = 0; i < 24000 + 10; ++i)
        square.stepVoice (0);
    const float a = square.out[0].left, b = square.stepVoice (0).left;
    EXPECT_NEAR (b / a, std::exp (-1.0f / 2400.0f), 1.0e-6f);

    // Before a block has taken a table the outputs are 0.
    ModuleRig fresh ("util.multilfo");
    fresh.note (0);
    EXPECT_EQ (fresh.stepVoice (0).left, 0.0f);
}

//==============================================================================
TEST (SampleHold, HoldsBetweenTriggers)
{
    ModuleRig rig ("util.samplehold", 48000.0);
    rig.connect ("sigIn").connect ("clockIn");
    float held = 0.0f;
    for (int i = 0; i < 4800; ++i)
    {
        const bool clockHigh = (i % 480) < 10; // a short gate every 10 ms
        rig.input ("clockIn").left = clockHigh ? 1.0f : 0.0f;
        rig.input ("sigIn").left = (float) i * 0.001f;
        const float out = rig.step().left;
        if (i % 480 == 0)
            held = (float) i * 0.001f; // a rising edge samples the signal
        ASSERT_FLOAT_EQ (out, held) << i;
    }

    // A clock that goes 0.5 -> 0.6 triggers; held at 0.6 it does not again.
    rig.module->reset();
    rig.input ("clockIn").left = 0.5f;
    rig.input ("sigIn").left = 0.25f;
    EXPECT_EQ (rig.step().left, 0.0f);
    rig.input ("clockIn").left = 0.6f;
    EXPECT_EQ (rig.step().left, 0.25f);
    rig.input ("sigIn").left = 0.75f;
    EXPECT_EQ (rig.step().left, 0.25f);
}

TEST (SampleHold, SelfClockedRandomAndGlide)
{
    ModuleRig rig ("util.samplehold", 48000.0);
    rig.set ("rate", 4.0f);
    int changes = 0;
    float previous = rig.step().left; // a fresh value on the very first sample
    for (int i = 1; i < 48000; ++i)
    {
        const float v = rig.step().left;
        ASSERT_GE (v, -1.0f);
        ASSERT_LT (v, 1.0f);
        if (v != previous)
        {
            ++changes;
            EXPECT_EQ (i % 12000, 0) << i; // new values only on the 4 Hz clock
        }
        previous = v;
    }
    EXPECT_GE (changes, 2);

    // Glide below 0.5 ms steps at once, 0.5 ms already smooths.
    for (float glide : { 0.4f, 0.5f })
    {
        ModuleRig g ("util.samplehold", 48000.0);
        g.connect ("sigIn").connect ("clockIn").set ("glide", glide);
        g.input ("sigIn").left = 1.0f;
        g.input ("clockIn").left = 1.0f;
        const float first = g.step().left;
        if (glide < 0.5f)
            EXPECT_EQ (first, 1.0f);
        else
            EXPECT_LT (first, 0.1f);
    }
}

// The glide is a one-pole with Glide as its time constant: one constant after
// an edge the output has covered 1 - 1/e of the step, five constants nearly all.
TEST (SampleHold, GlideTimeConstantIsTheGlideTime)
{
    for (const double rate : { 48000.0, 96000.0 })
        for (const float glideMs : { 10.0f, 100.0f })
        {
            ModuleRig rig ("util.samplehold", rate);
            rig.connect ("sigIn").connect ("clockIn").set ("glide", glideMs);
            rig.input ("sigIn").left = 1.0f;
            rig.input ("clockIn").left = 1.0f;
            const int tau = (int) std::lround (glideMs * 0.001 * rate);
            float out = 0.0f;
            for (int i = 0; i < tau; ++i)
                out = rig.step().left;
            EXPECT_NEAR (out, 1.0 - std::exp (-1.0), 2.0e-3) << rate << " Hz, " << glideMs << " ms";
            for (int i = tau; i < 5 * tau; ++i)
                out = rig.step().left;
            EXPECT_NEAR (out, 1.0 - std::exp (-5.0), 2.0e-3) << rate << " Hz, " << glideMs << " ms";
        }
}

// A held value lasts until the next edge and a glide feeds on its own
// output, so a sampled NaN or infinity would stay there: it is held as 0,
// and with or without glide the next finite sample is taken up again.
TEST (SampleHold, ANonFiniteSampleDoesNotStickInTheHeldValueOrTheGlide)
{
    for (float glide : { 0.0f, 10.0f })
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
        {
            ModuleRig rig ("util.samplehold", 48000.0);
            rig.connect ("sigIn").connect ("clockIn").set ("glide", glide);
            const auto edge = [&rig] (float signal) {
                rig.input ("sigIn").left = signal;
                rig.input ("clockIn").left = 1.0f;
                rig.step();
                rig.input ("clockIn").left = 0.0f;
            };
            edge (bad);
            for (int i = 0; i < 100; ++i)
                ASSERT_TRUE (std::isfinite (rig.step().left)) << glide << " " << i;
            edge (0.5f);
            float out = 0.0f;
            for (int i = 0; i < 9600; ++i)
                out = rig.step().left;
            EXPECT_NEAR (out, 0.5f, 1.0e-3f) << glide << " " << bad;
        }
}

TEST (Velocity, HoldsThroughReleaseUntilTheNextNote)
{
    ModuleRig rig ("util.velocity");
    EXPECT_EQ (rig.stepVoice (2).left, 0.0f);
    rig.note (2, 60, 127.0f / 127.0f);
    EXPECT_EQ (rig.stepVoice (2).left, 1.0f);
    rig.module->noteOff (2);
    EXPECT_EQ (rig.stepVoice (2).left, 1.0f);
    rig.note (2, 64, 0.5f);
    EXPECT_EQ (rig.stepVoice (2).right, 0.5f);
    rig.module->resetVoice (2);
    EXPECT_EQ (rig.stepVoice (2).left, 0.0f);
}

TEST (DXLFO, KeySyncOffersFreeRunAndKeySync)
{
    const auto* type = findModuleType (getModuleRegistry(), "util.dxlfo");
    ASSERT_NE (type, nullptr);
    const auto* keySync = type->info.findParam ("keySync");
    ASSERT_NE (keySync, nullptr);
    EXPECT_EQ (keySync->options, (juce::StringArray { "Free Run", "Key Sync" }));
    EXPECT_EQ (keySync->defaultValue, 1.0f);
}

TEST (DXLFO, TheLfoAndThePitchEnvelopeDescribeThemselvesWordForWord)
{
    struct Row
    {
        const char* type;
        const char* description;
    };
    const Row rows[] = {
        { "util.dxlfo",
          "The Opaltone's LFO, shared by every note: Speed and Delay follow the hardware's curves, Delay counts from the "
          "first key of a phrase and Key Sync restarts the wave on every key. Pitch Out (wave x PMD x PMS) goes to the DX "
          "Operators' Pitch In, AM Out (x AMD) to their AM In, where each operator's AMS sets the depth. Wheel In adds to "
          "PMD - patch a Midi Controls' Wheel Out for mod-wheel vibrato." },
        { "util.dxpitcheg",
          "The Opaltone's pitch envelope: four rates and four levels, level 50 is the played pitch. It starts each note at "
          "L4 and returns there on release, with the Opaltone's own curve (fine around the centre, about four octaves at "
          "the ends). Transpose adds a fixed offset. Patch Pitch Out into every DX Operator's Pitch In (KeyTrack scaling, "
          "so it bends any other Pitch In too)." },
    };
    for (const auto& row : rows)
    {
        const auto* type = findModuleType (getModuleRegistry(), row.type);
        ASSERT_NE (type, nullptr) << row.type;
        EXPECT_EQ (type->info.description, juce::String (row.description)) << row.type;
    }
}

TEST (DXLFO, SharedAdvanceDelayAndHold)
{
    ModuleRig rig ("util.dxlfo", 48000.0);
    auto* lfo = dynamic_cast<DXLFOModule*> (rig.module.get());
    rig.set ("wave", 2).set ("keySync", 1);
    rig.note (0);
    rig.note (1);
    rig.note (2);
    // Three voices, one advance per sample.
    for (int i = 0; i < 100; ++i)
        for (int v = 0; v < 3; ++v)
            rig.stepVoice (v);
    EXPECT_NEAR (lfo->getPhase(), 100.0 * DXLFOModule::speedToHz (35) / 48000.0, 1.0e-5);

    // Speed 35 is 5.617346 Hz: count the Saw Up wraps on LFO Out.
    rig.module->reset();
    const double hz = measureRate (4.0, 48000.0, [&] {
        rig.stepVoice (0);
        return rig.output ("lfoOut").left * 0.5f + 0.5f;
    });
    EXPECT_NEAR (hz, 5.617346, 0.01);

    EXPECT_FLOAT_EQ (DXLFOModule::holdSeconds (99), 6.0f);
    EXPECT_FLOAT_EQ (DXLFOModule::fadeSeconds (99), 3.02f);
    EXPECT_FLOAT_EQ (DXLFOModule::fadeAt (0, 0.0f), 1.0f);
    EXPECT_FLOAT_EQ (DXLFOModule::fadeAt (99, 5.9f), 0.0f);

    rig.input ("holdIn").left = 1.0f;
    rig.stepVoice (0);
    EXPECT_EQ (rig.output ("amOut").left, 1.0f);
}
// Pitch Out is depth x wave x the PMS table / 60, the depth PMD / 99 plus a
// positive Wheel In held to 1; AM Out is the wave's upper half times
// (AMD / 99)^2.9 plus a positive Amp In held to 1, with Hold In as its floor.
// Read at the start of a key-synced wave: a triangle at -1, a square at +1.
TEST (DXLFO, PitchAndAmplitudeDepthsFollowTheirKnobsAndInputs)
{
    const struct
    {
        float pmd, pms, wheel, semitones;
    } pitchCases[] = {
        { 99, 7, 0, -7.0f }, { 0, 7, 1, -7.0f }, { 99, 0, 1, 0.0f },    { 49.5f, 3, 0, -0.45f },
        { 99, 7, -1, -7.0f }, { 50, 5, 0.8f, -2.5f }, { 0, 4, 0.25f, -0.375f },
    };
    for (const auto& c : pitchCases)
    {
        SCOPED_TRACE (juce::String (c.pmd) + " " + juce::String (c.pms) + " " + juce::String (c.wheel));
        ModuleRig rig ("util.dxlfo", 48000.0);
        rig.set ("wave", 0).set ("speed", 0).set ("keySync", 1).set ("pmd", c.pmd).set ("pms", c.pms);
        rig.input ("wheelIn").left = c.wheel;
        rig.note (0);
        rig.stepVoice (0);
        EXPECT_NEAR (rig.output ("pitchOut").left * 60.0f, c.semitones, 1.0e-3f);
        EXPECT_EQ (rig.output ("pitchOut").right, rig.output ("pitchOut").left);
        EXPECT_NEAR (rig.output ("lfoOut").left, -1.0f, 1.0e-4f);
    }

    const struct
    {
        float amd, ampIn, holdIn, am;
    } ampCases[] = {
        { 99, 0, 0, 1.0f },  { 49.5f, 0, 0, std::pow (0.5f, 2.9f) }, { 0, 0.25f, 0, 0.25f }, { 0, 0, 0.3f, 0.3f },
        { 99, -1, 0, 1.0f }, { 0, 0, 2.0f, 1.0f },                 { 49.5f, 0, 0.6f, 0.6f },
    };
    for (const auto& c : ampCases)
    {
        SCOPED_TRACE (juce::String (c.amd) + " " + juce::String (c.ampIn) + " " + juce::String (c.holdIn));
        ModuleRig rig ("util.dxlfo", 48000.0);
        rig.set ("wave", 3).set ("speed", 0).set ("keySync", 1).set ("amd", c.amd);
        rig.input ("ampIn").left = c.ampIn;
        rig.input ("holdIn").left = c.holdIn;
        rig.note (0);
        rig.stepVoice (0);
        EXPECT_NEAR (rig.output ("amOut").left, c.am, 1.0e-5f);
        EXPECT_EQ (rig.output ("pitchOut").left, 0.0f) << "PMD 0";
    }
}

// Delay 50 holds the wave for 6 (50/99)^2 = 1.530 s after the first key of a
// phrase, then fades it in over 3 (50/99)^2 + 0.02 = 0.785 s. A second key
// pressed while the first is held does not restart it; a key after every
// key was let go does.
TEST (DXLFO, TheDelayCountsFromThePhrasesFirstKey)
{
    constexpr double rate = 48000.0;
    ModuleRig rig ("util.dxlfo", rate);
    rig.set ("wave", 3).set ("delay", 50).set ("keySync", 0);
    const double onset = 6.0 * std::pow (50.0 / 99.0, 2.0), ramp = 3.0 * std::pow (50.0 / 99.0, 2.0) + 0.02;
    double t = 0.0;
    const auto runTo = [&] (double seconds) {
        for (; t < seconds - 0.5 / rate; t += 1.0 / rate)
        {
            rig.stepVoice (0);
            rig.stepVoice (1);
        }
        return std::abs (rig.output ("lfoOut").left);
    };
    rig.note (0);
    EXPECT_EQ (runTo (1.0), 0.0f);
    rig.note (1, 64);
    EXPECT_EQ (runTo (1.5), 0.0f);
    // The phrase time is a float summed sample by sample: a few ms off by now.
    EXPECT_NEAR (runTo (1.9), (1.9 - onset) / ramp, 5.0e-3);
    EXPECT_NEAR (runTo (2.2), (2.2 - onset) / ramp, 5.0e-3);
    EXPECT_EQ (runTo (2.5), 1.0f);

    rig.module->noteOff (0);
    rig.note (0, 67);
    EXPECT_EQ (runTo (2.6), 1.0f) << "voice 1 still held: the phrase goes on";
    rig.module->noteOff (0);
    rig.module->noteOff (1);
    rig.note (2, 72);
    EXPECT_EQ (runTo (2.7), 0.0f) << "a new phrase starts its delay again";
}
} // namespace
