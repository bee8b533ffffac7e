// Quillon's processor-free stage modules as the registry makes them: their
// descriptors, and the Filter, Ring, Bus, Insert FX, Reverb and Output on the
// signal.

#include "engine/ModuleRegistry.h"
#include "hosted/quillon/dsp/QuillonNoise.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brvl_quillon;

namespace
{
// Goes through the registry, so the descriptor and factory are exercised as well. ASSERT needs a
// function returning void, hence EXPECT and a null check; an unknown id comes back as null and the
// caller's next use would fail.
std::unique_ptr<brimvale::SynthModule> make (const char* id, double rate = 48000.0)
{
    auto m = createModule (getModuleRegistry(), id);
    EXPECT_NE (m, nullptr) << id;
    if (m != nullptr)
        m->prepare (rate);
    return m;
}

// Writes the raw knob in the parameter's own units, with no clamping or smoothing on this path.
// The module picks it up when it next processes.
void setKnob (brimvale::SynthModule& m, const char* id, float value)
{
    const int i = m.findParamIndex (id);
    ASSERT_GE (i, 0) << id;
    m.knobs[(size_t) i] = value;
}

// One frame for each port, in the order of the descriptor: for the Filter in[0] is audioIn and
// in[1] is cutoffIn. Control inputs are given in the left channel.
struct Frames
{
    std::vector<StereoFrame> in, out;
    explicit Frames (const brimvale::SynthModule& m)
        : in ((size_t) m.getNumInputFrames()), out ((size_t) m.getNumOutputFrames())
    {
    }
};
} // namespace

TEST (QuillonStageModules, RegistryHoldsTheSixWithTheirPortsAndParameters)
{
    const struct
    {
        const char* id;
        const char* name;
        int category, sortOrder;
        std::vector<const char*> ports, params;
    } expected[] = {
        { "plugin.quillon.filter", "Filter", 2, 403, { "audioIn", "cutoffIn", "audioOut" },
          { "filterType", "filterFreq", "filterQ", "depth", "level" } },
        { "plugin.quillon.ring", "Ring", 3, 404, { "aIn", "bIn", "aRaw", "bRaw", "ampA", "ampB", "aOut", "bOut" },
          { "ringMod" } },
        { "plugin.quillon.bus", "Bus", 4, 401, { "dryIn", "insIn", "revIn", "dryOut", "insOut", "revOut" },
          { "noiseLevel", "noiseFilterType", "noiseFreq", "noiseQ", "gain" } },
        { "plugin.quillon.insert", "Insert FX", 3, 402, { "audioIn", "audioOut" },
          { "fxAlgo", "fxVariation", "fxMix", "quilF" } },
        { "plugin.quillon.reverb", "Reverb", 3, 403, { "audioIn", "audioOut" }, { "revVariation", "revAmount" } },
        { "plugin.quillon.output", "Output", 4, 404, { "dryIn", "insIn", "revIn", "audioOut" }, {} },
    };
    const auto& registry = getModuleRegistry();
    int quillonTypes = 0;
    for (const auto& entry : registry)
        if (entry.info.id.startsWith ("plugin.quillon."))
            ++quillonTypes;
    // A lower bound, because the oscillator and voice cards share the prefix and may be registered
    // too.
    EXPECT_GE (quillonTypes, 6);

    for (const auto& e : expected)
    {
        const ModuleInfo* info = nullptr;
        for (const auto& entry : registry)
            if (entry.info.id == e.id)
                info = &entry.info;
        ASSERT_NE (info, nullptr) << e.id;
        EXPECT_TRUE (info->name.endsWith (e.name)) << info->name;
        EXPECT_TRUE (info->name.startsWith ("Quillon")) << info->name;
        EXPECT_EQ (info->category, e.category) << e.id;
        EXPECT_EQ (info->sortOrder, e.sortOrder) << e.id;
        EXPECT_TRUE (info->listed);
        EXPECT_FALSE (info->description.isEmpty());
        // The counts must agree before the loops index both lists. The order of the ids matters as
        // well, since signals and knobs are addressed by position.
        ASSERT_EQ (info->ports.size(), e.ports.size()) << e.id;
        for (size_t i = 0; i < e.ports.size(); ++i)
            EXPECT_EQ (info->ports[i].id, e.ports[i]) << e.id;
        ASSERT_EQ (info->params.size(), e.params.size()) << e.id;
        for (size_t i = 0; i < e.params.size(); ++i)
            EXPECT_EQ (info->params[i].id, e.params[i]) << e.id;
    }

    auto insert = make ("plugin.quillon.insert");
    // 41 options are numbered 0 to 40, so "Vocoder" is the last value that the knob can take.
    EXPECT_EQ (insert->info->findParam ("fxAlgo")->options.size(), 41);
    EXPECT_EQ (insert->info->findParam ("fxAlgo")->options[40], "Vocoder");
    auto rev = make ("plugin.quillon.reverb");
    EXPECT_EQ (rev->info->findParam ("revVariation")->defaultValue, 3.0f);
    EXPECT_EQ (rev->info->findParam ("revVariation")->options[3], "Big Room");
}

TEST (QuillonStageModules, FilterCutoffFollowsDepthAndClamps)
{
    // Full depth with an input of 1 is five octaves: 3200 Hz at -100 falls to 3200 / 32 = 100 Hz,
    // and at +100 an input of 0.2 is one octave, 6400 Hz. The result is held between 20 Hz and 20
    // kHz: 100 Hz five octaves down would be 3.1 Hz and becomes 20. A NaN input counts as no
    // modulation.
    const struct
    {
        float freq, depth, cutoffIn, expected;
    } cases[] = { { 3200.0f, -100.0f, 1.0f, 100.0f },   { 3200.0f, 100.0f, 0.2f, 6400.0f },
                  { 3200.0f, 0.0f, 1.0f, 3200.0f },     { 100.0f, -100.0f, 1.0f, 20.0f },
                  { 5000.0f, 100.0f, 2.0f, 20000.0f },  { 3200.0f, 100.0f, std::numeric_limits<float>::quiet_NaN(), 3200.0f } };
    for (const auto& c : cases)
    {
        auto m = make ("plugin.quillon.filter");
        setKnob (*m, "filterFreq", c.freq);
        setKnob (*m, "depth", c.depth);
        Frames f (*m);
        f.in[0] = { 0.1f, 0.1f };
        f.in[1] = { c.cutoffIn, 0.0f };
        m->processVoice (5, f.in.data(), f.out.data());
        const auto& state = static_cast<QuillonFilterModule&> (*m).stateOf (5);
        EXPECT_NEAR (state.lastCutoff, c.expected, c.expected * 1.0e-5f) << c.freq << " " << c.depth;
        // Voices keep separate filter states. Voice 0 has not run, so its type still holds -1, the
        // mark of a state without coefficients.
        EXPECT_EQ (static_cast<QuillonFilterModule&> (*m).stateOf (0).lastType, -1);
    }
}

TEST (QuillonStageModules, FilterLevelAndBadInput)
{
    auto m = make ("plugin.quillon.filter");
    setKnob (*m, "filterFreq", 2000.0f);
    Frames f (*m);
    // Feeds a constant for 200 samples so that the filter settles; its default type passes DC, so
    // the output approaches the input.
    for (int i = 0; i < 200; ++i)
    {
        f.in[0] = { 0.5f, 0.5f };
        m->process (f.in.data(), f.out.data());
    }
    EXPECT_NEAR (f.out[0].left, 0.5f, 0.01f);

    setKnob (*m, "level", 0.0f);
    m->process (f.in.data(), f.out.data());
    EXPECT_EQ (f.out[0].left, 0.0f);
    // Level is applied after the filter, which goes on running while muted. Its memory stays
    // filled, and raising the level again does not restart it.
    EXPECT_NE (static_cast<QuillonFilterModule&> (*m).stateOf (0).filter.first.ly1, 0.0f);

    setKnob (*m, "level", 1.0f);
    // One bad channel silences both and clears the voice's state, back to type -1. Otherwise the
    // infinity would stay in the feedback and spoil the later samples, so the next good sample has
    // to give a finite, positive output.
    f.in[0] = { std::numeric_limits<float>::infinity(), 0.5f };
    m->process (f.in.data(), f.out.data());
    EXPECT_EQ (f.out[0].left, 0.0f);
    EXPECT_EQ (f.out[0].right, 0.0f);
    EXPECT_EQ (static_cast<QuillonFilterModule&> (*m).stateOf (0).lastType, -1);
    f.in[0] = { 0.5f, 0.5f };
    m->process (f.in.data(), f.out.data());
    EXPECT_TRUE (std::isfinite (f.out[0].left));
    EXPECT_GT (f.out[0].left, 0.0f);
}

// Noise into Cutoff In throws the cutoff five octaves about every sample; the
// sections must neither run away nor fall silent.
TEST (QuillonStageModules, FilterSurvivesAudioRateCutoffModulation)
{
    for (double rate : { 44100.0, 96000.0 })
        for (int type : { 0, 1, 2 })
        {
            auto m = make ("plugin.quillon.filter", rate);
            setKnob (*m, "filterType", (float) type);
            setKnob (*m, "filterQ", 12.0f);
            Frames f (*m);
            // A fixed seed gives the same noise on each run. The audio and cutoff draws alternate
            // from one sequence, so their order is part of the signal.
            std::uint32_t noise = 5;
            std::vector<float> out;
            for (int i = 0; i < 40000; ++i)
            {
                const float x = nextQuillonNoise (noise);
                f.in[0] = { x, -x };
                f.in[1] = { nextQuillonNoise (noise), 0.0f };
                m->processVoice (2, f.in.data(), f.out.data());
                // A NaN fails this comparison too, so the bound catches a filter that blows up as
                // well as one that grows too loud.
                ASSERT_LT (std::abs (f.out[0].left), 1000.0f) << rate << " type " << type << " sample " << i;
                out.push_back (f.out[0].left);
            }
            // Measures only the second half, so that a filter which dies after its first burst
            // cannot pass on the strength of that burst.
            EXPECT_GT (brimvale::test::rmsOf (out, 20000, 40000), 0.01) << rate << " type " << type;
        }
}

// Inputs 0 and 1 are the finished oscillators, 2 and 3 the raw ones, 4 and 5 their amplitudes.
// With ringMod at 0 the finished signals pass unchanged and the raw ones are ignored.
TEST (QuillonStageModules, RingBlendsTheProductIntoOscillatorOne)
{
    auto m = make ("plugin.quillon.ring");
    Frames f (*m);
    f.in[0] = { 0.3f, -0.2f };
    f.in[1] = { 0.4f, 0.1f };
    f.in[2] = { 0.8f, 0.5f };
    f.in[3] = { -0.6f, 0.9f };
    f.in[4] = { 0.5f, 0.0f };
    f.in[5] = { 0.7f, 0.0f };
    m->process (f.in.data(), f.out.data());
    EXPECT_EQ (f.out[0].left, 0.3f);
    EXPECT_EQ (f.out[0].right, -0.2f);
    EXPECT_EQ (f.out[1].left, 0.4f);

    setKnob (*m, "ringMod", 1.0f);
    m->processVoice (7, f.in.data(), f.out.data());
    // At full blend output A is the product of the raw signals times 0.6, the mean of the
    // amplitudes 0.5 and 0.7, times 1.4142: on the left 0.8 * -0.6 * 0.6 * 1.4142 = -0.407. Output
    // B falls silent, because its signal is now part of the product.
    EXPECT_NEAR (f.out[0].left, 0.8f * -0.6f * 0.6f * 1.4142f, 1.0e-6f);
    EXPECT_NEAR (f.out[0].right, 0.5f * 0.9f * 0.6f * 1.4142f, 1.0e-6f);
    EXPECT_EQ (f.out[1].left, 0.0f);
    EXPECT_EQ (f.out[1].right, 0.0f);
}

TEST (QuillonStageModules, BusClipsEachBusAndAddsNoiseOnlyWhenAsked)
{
    // The noise sequence is shared by the whole process, so it has to be put back to its seed
    // before the check that nothing was drawn.
    resetQuillonNoise();
    auto m = make ("plugin.quillon.bus");
    Frames f (*m);
    f.in[0] = { 1.0f, -1.0f };
    f.in[1] = { 100.0f, 0.0f };
    f.in[2] = { std::numeric_limits<float>::quiet_NaN(), 0.0f };
    m->process (f.in.data(), f.out.data());
    // The values fit x / sqrt (1 + x * x) times 0.7: an input of 1 gives 0.70711 * 0.7, and an
    // input of 100 gives almost the full 0.7. The curve keeps the sign, and a NaN comes out as
    // silence.
    EXPECT_NEAR (f.out[0].left, 0.70711f * 0.7f, 1.0e-5f);
    EXPECT_NEAR (f.out[0].right, -0.70711f * 0.7f, 1.0e-5f);
    EXPECT_NEAR (f.out[1].left, 0.7f, 1.0e-4f);
    EXPECT_EQ (f.out[2].left, 0.0f);
    // Noise 0 drew nothing: the shared sequence is still at its start.
    std::uint32_t mirror = quillonNoiseSeed;
    // If the module had drawn even one value, the shared sequence would be ahead of the local copy
    // and this comparison would fail.
    EXPECT_EQ (drawQuillonNoise(), nextQuillonNoise (mirror));

    setKnob (*m, "noiseLevel", 1.0f);
    // Clears the dry input, so that what remains on the dry output is the noise alone.
    f.in[0] = {};
    std::vector<float> noise;
    for (int i = 0; i < 4800; ++i)
    {
        m->process (f.in.data(), f.out.data());
        noise.push_back (f.out[0].left);
    }
    const double rms = brimvale::test::rmsOf (noise, 0, noise.size());
    EXPECT_GT (rms, 0.005);
    EXPECT_LT (rms, 0.08);
}

// 50 ms at 48 kHz are 2400 samples: after 2399 the gain is still above zero, and the next sample
// reaches it. A ramp one sample shorter would fail the first check, a longer one the second.
TEST (QuillonStageModules, BusGainRampsOverFiftyMilliseconds)
{
    auto m = make ("plugin.quillon.bus");
    Frames f (*m);
    f.in[0] = { 1.0f, 1.0f };
    setKnob (*m, "gain", 0.0f);
    for (int i = 0; i < 2399; ++i)
        m->process (f.in.data(), f.out.data());
    EXPECT_GT (f.out[0].left, 0.0f);
    m->process (f.in.data(), f.out.data());
    EXPECT_NEAR (f.out[0].left, 0.0f, 1.0e-6f);
}

// Runs the module beside a bare engine with the same input and settings and asks for identical
// samples. The variation 0.35 is passed to the engine but not set on the module, so it has to be
// the module's default.
TEST (QuillonStageModules, InsertModuleRunsTheEngine)
{
    auto m = make ("plugin.quillon.insert");
    QuillonInsertFx engine;
    engine.prepare (48000.0);
    setKnob (*m, "fxAlgo", 33.0f);
    setKnob (*m, "fxMix", 0.8f);
    setKnob (*m, "quilF", 0.5f);
    Frames f (*m);
    std::uint32_t noise = 7;
    for (int i = 0; i < 2000; ++i)
    {
        // Values in braces are evaluated from left to right, so the left channel gets the earlier
        // draw.
        f.in[0] = { nextQuillonNoise (noise), nextQuillonNoise (noise) };
        // The engine works in place, so it gets copies and the module still sees the untouched
        // input.
        float l = f.in[0].left, r = f.in[0].right;
        engine.process (l, r, 33, 0.35f, 0.8f, 0.5f);
        m->process (f.in.data(), f.out.data());
        ASSERT_EQ (f.out[0].left, l);
        ASSERT_EQ (f.out[0].right, r);
    }
}

TEST (QuillonStageModules, ReverbAppliesItsVariationAndAmount)
{
    auto m = make ("plugin.quillon.reverb");
    auto& reverb = static_cast<QuillonReverbModule&> (*m);
    Frames f (*m);
    f.in[0] = { 0.5f, 0.5f };
    m->process (f.in.data(), f.out.data());
    // The variation knob has not been touched, so one processed sample must have applied its
    // default, 3.
    EXPECT_EQ (reverb.getEngine().getTarget().size, QuillonReverb::variationSettings (3).size);

    std::vector<float> tail;
    for (int i = 0; i < 9600; ++i)
    {
        // A burst of 10 ms and then silence. The level is taken from sample 2400, 40 ms after the
        // burst ended, so it can only be the tail.
        f.in[0] = i < 480 ? StereoFrame { 0.5f, -0.5f } : StereoFrame {};
        m->process (f.in.data(), f.out.data());
        tail.push_back (f.out[0].left);
    }
    EXPECT_GT (brimvale::test::rmsOf (tail, 2400, 9600), 1.0e-3);

    // The tail is muted from the first sample on, with exact zeros, so Amount scales the return
    // without a fade.
    setKnob (*m, "revAmount", 0.0f);
    for (int i = 0; i < 100; ++i)
    {
        m->process (f.in.data(), f.out.data());
        ASSERT_EQ (f.out[0].left, 0.0f);
    }

    // Not yet prepared: the return is Amount times the input.
    auto raw = createModule (getModuleRegistry(), "plugin.quillon.reverb");
    // Built without make(), which would prepare it. The default Amount is 0.25, so 0.4 becomes 0.1
    // and -0.8 becomes -0.2.
    Frames g (*raw);
    g.in[0] = { 0.4f, -0.8f };
    raw->process (g.in.data(), g.out.data());
    EXPECT_FLOAT_EQ (g.out[0].left, 0.1f);
    EXPECT_FLOAT_EQ (g.out[0].right, -0.2f);
}

TEST (QuillonStageModules, OutputLimiterAttacksFastAndReleasesSlowly)
{
    auto m = make ("plugin.quillon.output");
    auto& output = static_cast<QuillonOutputModule&> (*m);
    Frames f (*m);
    // The three buses add up to 0.5 + 0.3 + 0.18 = 0.98 on the left, exactly the ceiling, so the
    // limiter must not act yet.
    f.in[0] = { 0.5f, 0.2f };
    f.in[1] = { 0.3f, 0.0f };
    f.in[2] = { 0.18f, 0.0f };
    m->process (f.in.data(), f.out.data());
    EXPECT_FLOAT_EQ (f.out[0].left, 0.98f);
    EXPECT_EQ (output.getLimiterGain(), 1.0f);

    f.in[0] = { 1.96f, 0.0f };
    f.in[1] = f.in[2] = {};
    m->process (f.in.data(), f.out.data());
    // The sum 1.96 asks for a gain of 0.98 / 1.96 = 0.5. One sample covers 35 % of the way from 1:
    // 1 - 0.35 * 0.5 = 0.825.
    EXPECT_NEAR (output.getLimiterGain(), 0.825f, 1.0e-6f);

    // A huge sample cannot hold the gain below 0.05, and a NaN counts as silence.
    f.in[0] = { 1.0e9f, std::numeric_limits<float>::quiet_NaN() };
    for (int i = 0; i < 50; ++i)
        m->process (f.in.data(), f.out.data());
    EXPECT_EQ (output.getLimiterGain(), 0.05f);
    EXPECT_EQ (f.out[0].right, 0.0f);
    f.in[0] = { 0.1f, 0.1f };
    // Coming back takes thousands of samples, where the attack needed only a few. The right
    // channel has to be finite again too, as the earlier NaN must not linger in the gain.
    for (int i = 0; i < 5000; ++i)
        m->process (f.in.data(), f.out.data());
    EXPECT_GT (output.getLimiterGain(), 0.95f);
    EXPECT_TRUE (std::isfinite (f.out[0].right));
    m->reset();
    EXPECT_EQ (output.getLimiterGain(), 1.0f);
}
