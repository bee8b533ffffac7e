#include "SignalTestSupport.h"
#include "engine/OutputStage.h"

#include <limits>

using namespace brimvale::test;

namespace
{
constexpr double rate = 48000.0;
constexpr float infinity = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();
} // namespace

//==============================================================================
TEST (AudioIo, AudioOutScalesByLevelAndZeroesNonFiniteChannelsAlone)
{
    ModuleDriver out ("io.audioOut", rate);
    ASSERT_TRUE (out->isAudioOutput());
    EXPECT_EQ (out->getVoiceMode(), 0);

    struct Case
    {
        float level, inLeft, inRight, expectLeft, expectRight;
    };
    const Case cases[] = {
        { 1.0f, 0.25f, -0.5f, 0.25f, -0.5f },   { 2.0f, 0.25f, -0.5f, 0.5f, -1.0f },
        { 0.0f, 0.25f, -0.5f, 0.0f, 0.0f },     { 1.0f, infinity, 0.5f, 0.0f, 0.5f },
        { 1.0f, 0.5f, notANumber, 0.5f, 0.0f }, { 2.0f, 3.0e38f, 0.1f, 0.0f, 0.2f }, // the product overflows
    };
    for (auto& c : cases)
    {
        out.set ("level", c.level);
        out.inputs[0] = { c.inLeft, c.inRight };
        out.global();
        float l = -1.0f, r = -1.0f;
        out->getAudioOutput (l, r);
        EXPECT_FLOAT_EQ (l, c.expectLeft);
        EXPECT_FLOAT_EQ (r, c.expectRight);
    }

    // Modulation that is not a number leaves the knob's level in force.
    out.set ("level", 1.0f);
    out->modulation[0] = notANumber;
    out.inputs[0] = { 0.5f, 0.5f };
    out.global();
    float l = 0.0f, r = 0.0f;
    out->getAudioOutput (l, r);
    EXPECT_FLOAT_EQ (l, 0.5f);
}

TEST (AudioIo, SoftClipAmountAndItsKnee)
{
    ModuleDriver out ("io.audioOut", rate);
    EXPECT_EQ (out->getSoftClipAmount(), 0.0f);
    out.set ("softClip", 25.0f);
    EXPECT_FLOAT_EQ (out->getSoftClipAmount(), 0.25f);
    EXPECT_NEAR (softClipKneeForAmount (0.25f), 0.7079f, 1e-4f);
    out.set ("softClip", 100.0f);
    EXPECT_NEAR (softClipKneeForAmount (out->getSoftClipAmount()), 0.2512f, 1e-4f);
    EXPECT_FALSE (out->info->findParam ("softClip")->canBeModulated());
}

TEST (AudioIo, AudioInThruAndSplitter)
{
    ModuleDriver in ("io.audioIn", rate);
    ASSERT_TRUE (in->isAudioInput());
    in->setAudioInput (0.3f, -0.6f);
    in.set ("level", 2.0f);
    const auto a = in.global();
    EXPECT_FLOAT_EQ (a.left, 0.6f);
    EXPECT_FLOAT_EQ (a.right, -1.2f);

    ModuleDriver thru ("util.thru", rate);
    EXPECT_EQ (thru->getVoiceMode(), 2);
    thru.inputs[0] = { 0.3f, -0.7f };
    EXPECT_FLOAT_EQ (thru.voice (4).right, -0.7f);
    EXPECT_FLOAT_EQ (thru.global().left, 0.3f);

    ModuleDriver split ("util.splitter", rate);
    split.inputs[0] = { 0.3f, -0.7f };
    for (int run = 0; run < 2; ++run)
    {
        if (run == 0)
            split.global();
        else
            split.voice (7);
        EXPECT_FLOAT_EQ (split.outputs[0].left, 0.3f);
        EXPECT_FLOAT_EQ (split.outputs[0].right, 0.0f);
        EXPECT_FLOAT_EQ (split.outputs[1].left, 0.0f);
        EXPECT_FLOAT_EQ (split.outputs[1].right, -0.7f);
    }
}

//==============================================================================
namespace
{
// Runs the sum per voice over `voices` voices for n samples; returns the gain.
float runPolySum (ModuleDriver& sum, int voices, int n)
{
    sum.inputs[0] = { 1.0f, 1.0f };
    float g = 0.0f;
    for (int i = 0; i < n; ++i)
        for (int v = 0; v < voices; ++v)
            g = sum.voice (v).left;
    return g;
}
} // namespace

TEST (PolySum, LevelLawTargetsForSixVoices)
{
    struct Case
    {
        float amount;
        float expected;
    };
    const Case cases[] = { { 0.5f, 0.4082f }, { 1.0f, 1.0f / 6.0f }, { 0.0f, 1.0f } };
    for (auto& c : cases)
    {
        ModuleDriver sum ("util.polysum", rate);
        sum.set ("amount", c.amount);
        for (int v = 0; v < 6; ++v)
            sum->noteOn (v, 60 + v, false);
        EXPECT_NEAR (runPolySum (sum, 6, (int) rate), c.expected, 1e-4f);
        EXPECT_FLOAT_EQ (sum.outputs[1].left, 6.0f / 24.0f);
        EXPECT_EQ (sum->getSubtitle(), " [6]");
    }
}

TEST (PolySum, OneVoiceStaysAtUnityAndTheRampFollowsSmooth)
{
    ModuleDriver sum ("util.polysum", rate);
    sum->noteOn (2, 60, false);
    sum->noteOn (2, 60, true); // counted once
    EXPECT_FLOAT_EQ (runPolySum (sum, 1, 1000), 1.0f);
    EXPECT_FLOAT_EQ (sum.outputs[1].left, 1.0f / 24.0f);

    // Four voices at Amount 0.5 and Smooth 40 ms: one update moves by 1 - r, r = exp(-1/1920).
    ModuleDriver four ("util.polysum", rate);
    for (int v = 0; v < 4; ++v)
        four->noteOn (v, 60, false);
    four.inputs[0] = { 1.0f, 1.0f };
    for (int v = 0; v < 4; ++v)
        EXPECT_FLOAT_EQ (four.voice (v).left, 1.0f); // no update before the first full sample
    const float r = std::exp (-1.0f / 1920.0f);
    EXPECT_NEAR (four.voice (0).left, 1.0f + (1.0f - r) * (0.5f - 1.0f), 1e-6f);
}

TEST (PolySum, ReleasedVoicesCountUntilFreedAndGlobalRunPassesThrough)
{
    ModuleDriver sum ("util.polysum", rate);
    for (int v = 0; v < 3; ++v)
        sum->noteOn (v, 60, false);
    sum->noteOff (1);
    runPolySum (sum, 3, 10);
    EXPECT_FLOAT_EQ (sum.outputs[1].left, 0.125f);
    sum->resetVoice (1);
    sum->resetVoice (1);
    sum->resetVoice (30); // out of range: ignored
    EXPECT_EQ (sum->getSubtitle(), " [2]");

    ModuleDriver global ("util.polysum", rate);
    ASSERT_TRUE (global->wantsActiveInputCount());
    global->setActiveInputCount (0, 0);
    global.inputs[0] = { 0.7f, -0.7f };
    const auto y = global.global();
    EXPECT_FLOAT_EQ (y.left, 0.7f);
    EXPECT_FLOAT_EQ (global.outputs[1].left, 0.0f);
    EXPECT_EQ (global->getSubtitle(), "");
}

// Run globally, the count is the engine's sounding-voice count: four voices
// at Amount 0.5 settle at 1/sqrt(4), Voices Out 4/24.
TEST (PolySum, GlobalRunFollowsTheEnginesSoundingCount)
{
    ModuleDriver global ("util.polysum", rate);
    global.inputs[0] = { 0.8f, -0.8f };
    StereoFrame y {};
    for (int s = 0; s < (int) rate; ++s)
    {
        global->setActiveInputCount (4, 6);
        y = global.global();
    }
    // The single-precision ramp stalls a step's rounding short of its target.
    EXPECT_NEAR (y.left, 0.4f, 1e-4f);
    EXPECT_NEAR (y.right, -0.4f, 1e-4f);
    EXPECT_FLOAT_EQ (global.outputs[1].left, 4.0f / 24.0f);
    EXPECT_EQ (global->getSubtitle(), " [4]");
}

//==============================================================================
namespace
{
// Runs one sample at a time until the voice's output is exactly `mark`, and
// gives the number of samples that took (limit + 1 when it never was).
int samplesUntil (ModuleDriver& env, float mark, int limit)
{
    for (int n = 1; n <= limit; ++n)
        if (env.runVoice (0, 1).front() == mark)
            return n;
    return limit + 1;
}
} // namespace

TEST (Adsr, StageTimesAtFortyEightKilohertz)
{
    ModuleDriver env ("util.adsr", rate);
    env->noteOn (0, 60, false);
    const auto rise = env.runVoice (0, 482);
    for (int i = 0; i < 479; ++i)
        ASSERT_NEAR (rise[(size_t) i], (i + 1) / 480.0f, 1e-5f) << i;
    EXPECT_EQ (rise[479], 1.0f); // 1 at the end of the 10 ms
    // The decay takes over once the sum of the steps of 1/480 reaches 1: after
    // the 480th sample, or the 481st where rounding leaves it a hair short.
    const int top = (int) (std::find_if (rise.begin() + 479, rise.end(), [] (float y) { return y < 1.0f; })
                           - rise.begin());
    EXPECT_GE (top, 480);
    EXPECT_LE (top, 481);
    EXPECT_NEAR (rise[(size_t) top], 1.0f - 0.3f / 4800.0f, 1e-6f);

    const int into = 482 - top; // decay samples already run
    const auto fall = env.runVoice (0, 2400 - into);
    EXPECT_NEAR (fall.back(), 0.85f, 1e-4f);
    const int decay = 2400 + samplesUntil (env, 0.7f, 2401); // settles exactly on Sustain after 100 ms
    EXPECT_GE (decay, 4800);
    EXPECT_LE (decay, 4801);
    EXPECT_EQ (env.voice (0).left, 0.7f);

    env->noteOff (0);
    const auto release = env.runVoice (0, 14398);
    EXPECT_NEAR (release[14397], 0.7f * 2.0f / 14400.0f, 1e-6f);
    const int end = 14398 + samplesUntil (env, 0.0f, 3); // 300 ms
    EXPECT_GE (end, 14400);
    EXPECT_LE (end, 14401);
    EXPECT_EQ (env.voice (0).left, 0.0f);
    EXPECT_DOUBLE_EQ (env->getReleaseSeconds(), 0.3);
}

TEST (Adsr, ReleaseFromAnyLevelTakesTheReleaseTime)
{
    const float releases[] = { 1.0f, 37.0f, 300.0f };
    const int attackSamples[] = { 1, 100, 240, 479 };
    for (float releaseMs : releases)
        for (int held : attackSamples)
        {
            ModuleDriver env ("util.adsr", rate);
            env.set ("release", releaseMs);
            env->noteOn (0, 60, false);
            env.runVoice (0, held);
            env->noteOff (0);
            const int expected = (int) std::lround (releaseMs * 0.001 * rate);
            const auto y = env.runVoice (0, expected + 2);
            EXPECT_GT (y[(size_t) expected - 2], 0.0f) << releaseMs << " " << held;
            // 0 after the release time, to the rounding of the steps' sum.
            EXPECT_LT (y[(size_t) expected - 1], 1e-9f) << releaseMs << " " << held;
            EXPECT_EQ (y[(size_t) expected], 0.0f) << releaseMs << " " << held;
        }
}

// Each stage ends on the first sample whose step takes the level to its mark
// (1, the sustain, 0): a stage time of t · rate samples that is not whole
// lasts the next whole number of samples, never the nearest one.
TEST (Adsr, EachStageEndsOnTheFirstSampleThatReachesItsMark)
{
    struct Case
    {
        float attackMs, decayMs, releaseMs;
    };
    const Case cases[] = {
        { 10.01f, 100.007f, 300.004f }, // 480.48, 4800.34 and 14400.19 samples
        { 2.3f, 37.3f, 37.3f },         // 110.4, 1790.4 and 1790.4 samples
    };
    const auto firstAt = [] (const std::vector<float>& y, float mark) {
        return (int) (std::find (y.begin(), y.end(), mark) - y.begin()) + 1;
    };
    const auto samples = [] (float ms) { return (int) std::ceil (ms * 0.001 * rate); };
    for (const Case& c : cases)
    {
        ModuleDriver env ("util.adsr", rate);
        env.set ("attack", c.attackMs);
        env.set ("decay", c.decayMs);
        env.set ("sustain", 0.7f);
        env.set ("release", c.releaseMs);
        env->noteOn (0, 60, false);
        const auto attack = env.runVoice (0, samples (c.attackMs) + 1);
        EXPECT_EQ (firstAt (attack, 1.0f), samples (c.attackMs)) << c.attackMs;
        const int spare = samples (c.attackMs) + 1 - firstAt (attack, 1.0f);
        const auto decay = env.runVoice (0, samples (c.decayMs) + 1);
        EXPECT_EQ (firstAt (decay, 0.7f) + spare, samples (c.decayMs)) << c.decayMs;
        env.runVoice (0, 10);
        env->noteOff (0);
        const auto release = env.runVoice (0, samples (c.releaseMs) + 1);
        EXPECT_EQ (firstAt (release, 0.0f), samples (c.releaseMs)) << c.releaseMs;
        EXPECT_GT (release[(size_t) samples (c.releaseMs) - 2], 0.0f) << c.releaseMs;
    }
}

// Long stages at a high rate are hundreds of thousands of steps: each still
// ends within a sample of its time (10 s, 20 s and 20 s at 96 kHz), where a
// level summed in single precision would run percents off.
TEST (Adsr, LongStagesAtNinetySixKilohertzLastTheirTime)
{
    constexpr double highRate = 96000.0;
    ModuleDriver env ("util.adsr", highRate);
    env.set ("attack", 10000.0f);
    env.set ("decay", 20000.0f);
    env.set ("sustain", 0.7f);
    env.set ("release", 20000.0f);
    struct Stage
    {
        const char* what;
        float mark;
        int samples;
    };
    const Stage stages[] = {
        { "attack to 1", 1.0f, 960000 },
        { "decay to the sustain", 0.7f, 1920000 },
        { "release to 0", 0.0f, 1920000 },
    };
    env->noteOn (0, 60, false);
    for (const auto& stage : stages)
    {
        if (stage.mark == 0.0f)
            env->noteOff (0);
        const int n = samplesUntil (env, stage.mark, stage.samples + 1000);
        EXPECT_GE (n, stage.samples - 1) << stage.what;
        EXPECT_LE (n, stage.samples + 1) << stage.what;
    }
}

TEST (Adsr, SustainEdgesAndReStrikes)
{
    ModuleDriver full ("util.adsr", rate);
    full.set ("sustain", 1.0f);
    full->noteOn (0, 60, false);
    full.runVoice (0, 480);
    EXPECT_EQ (full.voice (0).left, 1.0f);

    ModuleDriver none ("util.adsr", rate);
    none.set ("sustain", 0.0f);
    none->noteOn (0, 60, false);
    const auto y = none.runVoice (0, 480 + 4800 + 100);
    EXPECT_EQ (y.back(), 0.0f);
    none->noteOff (0);
    EXPECT_EQ (none.voice (0).left, 0.0f);

    // A new note during the release climbs on from where the release is.
    ModuleDriver again ("util.adsr", rate);
    again->noteOn (0, 60, false);
    again.runVoice (0, 1000);
    again->noteOff (0);
    const float releasing = again.runVoice (0, 2000).back();
    again->noteOn (0, 60, true);
    EXPECT_NEAR (again.voice (0).left, releasing + 1.0f / 480.0f, 1e-5f);

    // Note-off on an idle voice changes nothing.
    ModuleDriver idle ("util.adsr", rate);
    idle->noteOff (3);
    EXPECT_EQ (idle.voice (3).left, 0.0f);
}

TEST (Adsr, ReleaseSlopeIsFixedAtNoteOff)
{
    ModuleDriver env ("util.adsr", rate);
    env->noteOn (0, 60, false);
    env.runVoice (0, 6000); // holding at Sustain 0.7
    env->noteOff (0);
    const float first = env.voice (0).left;
    env->modulation[3] = 10000.0f; // Release pushed far up after the note-off
    const float second = env.voice (0).left;
    EXPECT_NEAR (first - second, 0.7f / 14400.0f, 1e-6f);
}

TEST (Adsr, AVoiceTakenForANewNoteAndAFreedVoiceBothStartFromSilence)
{
    ModuleDriver env ("util.adsr", rate);
    env->noteOn (0, 60, false);
    env.runVoice (0, 2000);
    ASSERT_GT (env.voice (0).left, 0.5f);

    // Taken over: reset and note-on in one block.
    env->resetVoice (0);
    env->noteOn (0, 72, false);
    EXPECT_NEAR (env.voice (0).left, 1.0f / 480.0f, 1e-6f);

    // Freed, then a later note: from 0.
    env->resetVoice (0);
    env->beginBlock();
    env->noteOn (0, 72, false);
    EXPECT_NEAR (env.voice (0).left, 1.0f / 480.0f, 1e-6f);
}

//==============================================================================
TEST (Lfo, SawUpAtOneHertzStartsOneStepInAndWrapsAfterOneSecond)
{
    ModuleDriver lfo ("util.lfo", rate);
    lfo.set ("waveform", 2.0f);
    lfo->noteOn (0, 60, false);
    const auto y = lfo.runVoice (0, 48001);
    EXPECT_FLOAT_EQ (y[0], -1.0f + 2.0f / 48000.0f);
    EXPECT_GT (y[47998], 0.9999f);
    EXPECT_NEAR (y[47999], -1.0f, 1e-6f); // the 48000th sample wraps
    EXPECT_FLOAT_EQ (y[48000], y[0]);
}

TEST (Lfo, ShapesLevelOffsetAndClamp)
{
    struct Case
    {
        int waveform;
        float level, offset;
        int sample;
        float expected;
    };
    // 1 Hz at 48 kHz; sample i has phase (i + 1) / 48000.
    const Case cases[] = {
        { 0, 1.0f, 0.0f, 11999, 1.0f }, // sine peak at a quarter
        { 1, 1.0f, 0.0f, 23999, 1.0f }, // triangle top at a half
        { 3, 1.0f, 0.0f, 23999, 0.0f }, // saw down crosses 0 at a half
        { 4, 1.0f, 0.5f, 100, 1.0f },   // 1.5 clamped
        { 4, 1.0f, 0.5f, 30000, -0.5f }, { 2, 0.0f, 0.3f, 777, 0.3f },
    };
    for (auto& c : cases)
    {
        ModuleDriver lfo ("util.lfo", rate);
        lfo.set ("waveform", (float) c.waveform);
        lfo.set ("level", c.level);
        lfo.set ("offset", c.offset);
        lfo->noteOn (0, 60, false);
        const auto y = lfo.runVoice (0, c.sample + 1);
        EXPECT_NEAR (y[(size_t) c.sample], c.expected, 1e-4f) << "waveform " << c.waveform;
    }
}

TEST (Lfo, SampleAndHoldStepsPerCycleAndPerNote)
{
    ModuleDriver lfo ("util.lfo", rate);
    lfo.set ("waveform", 5.0f);
    lfo.set ("rate", 10.0f);
    lfo->noteOn (0, 60, false);
    lfo->noteOn (1, 60, false);
    const float a = lfo.voice (0).left, b = lfo.voice (1).left;
    EXPECT_NE (a, b);
    const auto y = lfo.runVoice (0, 4800);
    EXPECT_FLOAT_EQ (y[4797], a);
    EXPECT_NE (y[4798], a); // the cycle wrapped: a new held value
    for (auto v : y)
    {
        EXPECT_GE (v, -1.0f);
        EXPECT_LT (v, 1.0f);
    }
    EXPECT_TRUE (lfo->followsWiredVoices());
}

//==============================================================================
TEST (AnalogEg, AttackReachesTopInTheSetTimeAndDecayAndReleaseGoNinetyNinePercent)
{
    ModuleDriver eg ("util.analogeg", rate);
    eg.set ("attack", 100.0f);
    eg.set ("decay", 200.0f);
    eg.set ("sustain", 0.5f);
    eg.set ("release", 400.0f);
    EXPECT_FLOAT_EQ (eg.voice (0).left, 0.0f);
    EXPECT_FLOAT_EQ (eg.outputs[1].left, 1.0f); // Rev Out while idle

    eg->noteOn (0, 60, false);
    eg.voice (0); // the delay stage, 0 ms
    int reached = 0;
    while (eg.voice (0).left < 1.0f && reached < (int) rate)
        ++reached;
    EXPECT_NEAR (reached, 0.1 * rate, 0.005 * rate);

    eg.voice (0); // hold, 0 ms
    const auto decay = eg.runVoice (0, (int) (0.2 * rate));
    EXPECT_NEAR (decay.back(), 0.5f + 0.005f, 0.0005f); // 99 % of the way in the decay time

    eg->noteOff (0);
    const auto release = eg.runVoice (0, (int) (0.4 * rate));
    EXPECT_NEAR (release.back(), 0.005f, 0.001f);
    EXPECT_DOUBLE_EQ (eg->getReleaseSeconds(), 400.0 * 0.002 + 0.05);
}

// Delay 10 ms keeps the output at 0 for 480 samples at 48 kHz; Hold 20 ms
// keeps it at exactly 1 for 960 samples after the attack before the decay.
TEST (AnalogEg, DelayWaitsAtZeroAndHoldStaysAtTheTop)
{
    ModuleDriver eg ("util.analogeg", rate);
    eg.set ("delay", 10.0f);
    eg.set ("attack", 1.0f);
    eg.set ("hold", 20.0f);
    eg.set ("decay", 100.0f);
    eg.set ("sustain", 0.5f);
    eg->noteOn (0, 60, false);
    const auto y = eg.runVoice (0, 4800);

    int silent = 0;
    while (silent < (int) y.size() && y[(size_t) silent] == 0.0f)
        ++silent;
    EXPECT_NEAR (silent, 0.010 * rate, 1.0);

    const auto top = std::find (y.begin(), y.end(), 1.0f);
    ASSERT_NE (top, y.end());
    EXPECT_NEAR (std::distance (y.begin() + silent, top), 0.001 * rate, 2.0); // the attack takes its 1 ms
    const auto held = std::find_if (top, y.end(), [] (float v) { return v != 1.0f; });
    EXPECT_NEAR (std::distance (top, held), 0.020 * rate, 2.0);
    ASSERT_NE (held, y.end());
    EXPECT_LT (*held, 1.0f); // then the decay falls towards Sustain
    EXPECT_GT (*held, 0.5f);
}

TEST (AnalogEg, VelocityAmountScalesTheEnvelope)
{
    for (float amount : { 0.0f, 100.0f })
    {
        ModuleDriver eg ("util.analogeg", rate);
        eg.set ("velocity", amount);
        eg.set ("sustain", 1.0f);
        eg->noteOn (0, 60, false);
        eg->setVelocity (0, 0.25f);
        const auto y = eg.runVoice (0, 4800);
        EXPECT_NEAR (y.back(), amount > 0.0f ? 0.25f : 1.0f, 1e-4f);
        EXPECT_NEAR (eg.outputs[1].left, 1.0f - y.back(), 1e-6f);
    }
}

//==============================================================================
// Every registered type, run as the engine runs it (per voice through
// processVoice, global through process), with every parameter's modulation
// not a number or infinite. Velocities are always finite: the engine
// replaces one that is not before any module sees it.
TEST (EnvelopeModules, EveryTypeStaysFiniteOnHostileParameters)
{
    const auto& registry = getModuleRegistry();
    for (const auto& entry : registry)
    {
        SCOPED_TRACE (entry.info.id);
        auto m = createModule (registry, entry.info.id);
        ASSERT_NE (m, nullptr);
        m->prepare (44100.0);
        for (int i = 0; i < entry.info.getNumInputs() && i < maxConnectedInputs; ++i)
            m->inputConnected[i] = true;
        for (size_t i = 0; i < m->modulation.size(); ++i)
            m->modulation[i] = (i % 2 == 0) ? notANumber : infinity;
        std::vector<StereoFrame> in ((size_t) m->getNumInputFrames(), StereoFrame { 0.5f, 0.5f });
        std::vector<StereoFrame> out ((size_t) m->getNumOutputFrames());
        const bool perVoice = m->getVoiceMode() == 1;
        m->noteOn (0, 60, false);
        m->setVelocity (0, 0.8f);
        int firstBad = -1;
        for (int i = 0; i < 4000 && firstBad < 0; ++i)
        {
            if (i % 256 == 0)
                m->beginBlock();
            if (i == 2000)
                m->noteOff (0);
            if (perVoice)
                m->processVoice (0, in.data(), out.data());
            else
                m->process (in.data(), out.data());
            for (auto& o : out)
                if (! (std::isfinite (o.left) && std::isfinite (o.right)))
                    firstBad = i;
        }
        EXPECT_LT (firstBad, 0) << "not finite from sample " << firstBad;
    }
}
