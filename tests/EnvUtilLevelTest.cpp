// Level, pan and crossfade laws, routing utilities, latency, DC blocker and
// stereo width, driven module by module.

#include "EnvUtilTestRig.h"
#include "TestModules.h"
#include "modules/envutil/TunerModule.h"
#include "modules/envutil/WaveformViewerModule.h"

using brimvale::test::ModuleRig;

namespace
{
struct LawCase
{
    const char* typeId;
    const char* param;
    float value;
    StereoFrame a, b;     // first and second input
    StereoFrame expected; // output
};

void PrintTo (const LawCase& c, std::ostream* os) { *os << c.typeId << " " << c.param << "=" << c.value; }

class LevelLaw : public ::testing::TestWithParam<LawCase>
{
};

TEST_P (LevelLaw, EndsAndCentre)
{
    const auto& c = GetParam();
    ModuleRig rig (c.typeId);
    ASSERT_TRUE (rig);
    rig.set (c.param, c.value);
    rig.in[0] = c.a;
    if (rig.in.size() > 1)
        rig.in[1] = c.b;
    const auto out = rig.step();
    EXPECT_NEAR (out.left, c.expected.left, 1.0e-6f);
    EXPECT_NEAR (out.right, c.expected.right, 1.0e-6f);
}

constexpr float rootHalf = 0.70710678f;

INSTANTIATE_TEST_SUITE_P (
    PanAndCrossfade, LevelLaw,
    ::testing::Values (
        // Panning is a balance: the centre leaves both sides untouched.
        LawCase { "util.panning", "pan", -100.0f, { 0.8f, -0.6f }, {}, { 0.8f, 0.0f } },
        LawCase { "util.panning", "pan", 0.0f, { 0.8f, -0.6f }, {}, { 0.8f, -0.6f } },
        LawCase { "util.panning", "pan", 50.0f, { 0.8f, -0.6f }, {}, { 0.4f, -0.6f } },
        LawCase { "util.panning", "pan", 100.0f, { 0.8f, -0.6f }, {}, { 0.0f, -0.6f } },
        // Crossfade is equal power: both at 1/sqrt 2 in the middle.
        LawCase { "util.crossfade", "fade", 0.0f, { 1.0f, 0.5f }, { -1.0f, 0.25f }, { 1.0f, 0.5f } },
        LawCase { "util.crossfade", "fade", 50.0f, { 1.0f, 0.5f }, { -1.0f, 0.25f },
                  { 0.0f, (0.5f + 0.25f) * rootHalf } },
        LawCase { "util.crossfade", "fade", 100.0f, { 1.0f, 0.5f }, { -1.0f, 0.25f }, { -1.0f, 0.25f } },
        LawCase { "util.dcoffset", "gain", -1.0f, { 0.3f, -0.2f }, {}, { -0.3f, 0.2f } },
        LawCase { "util.volume", "level", 0.5f, { 0.8f, -0.4f }, {}, { 0.4f, -0.2f } }));

TEST (LevelLaw, CrossfadeKeepsPowerAcrossTheRange)
{
    ModuleRig rig ("util.crossfade");
    for (float fade = 0.0f; fade <= 100.0f; fade += 12.5f)
    {
        rig.set ("fade", fade);
        rig.in[0] = { 1.0f, 0.0f };
        rig.in[1] = { 0.0f, 1.0f };
        const auto out = rig.step();
        EXPECT_NEAR (out.left * out.left + out.right * out.right, 1.0f, 1.0e-6f) << fade;
    }
}

TEST (LevelLaw, MixerAndVolumeModInput)
{
    ModuleRig mixer ("util.mixer");
    mixer.set ("level3", 2.0f).set ("master", 0.5f);
    mixer.input ("in3") = { 0.25f, -0.5f };
    EXPECT_FLOAT_EQ (mixer.step().left, 0.25f);
    EXPECT_FLOAT_EQ (mixer.step().right, -0.5f);

    ModuleRig volume ("util.volume");
    volume.input ("audioIn") = { 0.5f, 0.5f };
    volume.input ("volMod") = {};
    EXPECT_FLOAT_EQ (volume.step().left, 0.5f); // unpatched Vol Mod reads as 1
    volume.connect ("volMod");
    EXPECT_FLOAT_EQ (volume.step().left, 0.0f); // patched to a constant 0: silence
    volume.input ("volMod") = { -1.0f, 7.0f };
    EXPECT_FLOAT_EQ (volume.step().right, -0.5f); // right channel of the mod is ignored
}

TEST (LevelLaw, ABFaderGlidesOverFiveMilliseconds)
{
    ModuleRig rig ("util.abswitch", 48000.0);
    rig.in[0] = { 1.0f, 1.0f };
    rig.in[1] = { 1.0f, 1.0f };
    rig.set ("listen", 0.0f);
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ (rig.step().left, 1.0f);

    // A to Difference: B's gain ramps 0 -> -1 over 240 samples; identical inputs then cancel.
    rig.set ("listen", 2.0f);
    float left = 0.0f;
    for (int i = 0; i < 239; ++i)
        left = rig.step().left;
    EXPECT_GT (left, 0.001f);
    EXPECT_NEAR (rig.step().left, 0.0f, 1.0e-5f);
    EXPECT_NEAR (rig.step().left, 0.0f, 1.0e-6f);

    // A new fader at Fade 50 % glides from A only to the blend in 2.5 ms.
    ModuleRig fresh ("util.abswitch", 48000.0);
    fresh.in[0] = { 1.0f, 0.0f };
    fresh.in[1] = { 0.0f, 1.0f };
    for (int i = 0; i < 120; ++i)
        fresh.step();
    EXPECT_NEAR (fresh.out[0].left, 0.5f, 1.0e-5f);
    EXPECT_NEAR (fresh.out[0].right, 0.5f, 1.0e-5f);
}

TEST (Reroute, BusNumbersAndLevels)
{
    ModuleRig send ("util.reroutesend"), ret ("util.reroutereturn");
    send.set ("bus", 2.0f).set ("level", 0.5f);
    ret.set ("bus", 2.0f).set ("level", 2.0f);
    EXPECT_TRUE (send.module->isRerouteSend());
    EXPECT_FALSE (ret.module->isRerouteSend());
    EXPECT_EQ (send.module->getBusNumber(), 2);
    EXPECT_EQ (ret.module->getBusNumber(), 2);

    // Modulation never moves the wiring.
    send.module->modulation[0] = 3.0f;
    EXPECT_EQ (send.module->getBusNumber(), 2);

    send.in[0] = { 0.4f, -0.2f };
    send.step();
    EXPECT_FLOAT_EQ (send.output ("audioOut").left, 0.4f);
    EXPECT_FLOAT_EQ (send.output ("busOut").left, 0.2f);
    ret.in[0] = send.output ("busOut");
    EXPECT_FLOAT_EQ (ret.step().right, -0.2f);

    // Without a prepare the level index is unknown and the gain is 1.
    auto unprepared = createModule (getModuleRegistry(), "util.reroutereturn");
    StereoFrame i { 0.3f, 0.3f }, o;
    unprepared->process (&i, &o);
    EXPECT_FLOAT_EQ (o.left, 0.3f);
}

// Through the engine: the compile wires every send to the returns on its bus.
TEST (Reroute, SendsReachEveryReturnOnTheirBusAndNoOther)
{
    using P = BrimvaleZuzaderAudioProcessor;
    juce::AudioBuffer<float> buffer (2, 128);
    juce::MidiBuffer midi;
    auto render = [&] (P& p) {
        buffer.clear();
        p.processBlock (buffer, midi);
        return buffer.getSample (0, 127);
    };
    auto addSource = [] (P& p, float value, float bus, float level) {
        const int dc = p.addModule ("util.dcoffset", 0, 0);
        const int send = p.addModule ("util.reroutesend", 0, 0);
        p.setModuleParameter (dc, "offset", value);
        p.setModuleParameter (send, "bus", bus);
        p.setModuleParameter (send, "level", level);
        EXPECT_TRUE (p.addCable (dc, "modOut", send, "audioIn"));
    };
    auto addReturn = [] (P& p, int out, float bus, float level) {
        const int ret = p.addModule ("util.reroutereturn", 0, 0);
        p.setModuleParameter (ret, "bus", bus);
        p.setModuleParameter (ret, "level", level);
        EXPECT_TRUE (p.addCable (ret, "audioOut", out, "audioIn"));
        return ret;
    };

    // A send of 0.1 on Bus 3; two returns on Bus 3 (x1, x2) and one on Bus 4 (x1.5).
    P p;
    p.prepareToPlay (48000.0, 128);
    int bus4 = -1;
    {
        const P::EditBatch batch (p);
        const int out = p.addModule ("util.testout", 0, 0);
        addSource (p, 0.2f, 2.0f, 0.5f);
        addReturn (p, out, 2.0f, 1.0f);
        addReturn (p, out, 2.0f, 2.0f);
        bus4 = addReturn (p, out, 3.0f, 1.5f);
    }
    EXPECT_NEAR (render (p), 0.3f, 1.0e-6f);
    // Turned to Bus 3 on its card, the third return joins in (the engine fades the new wiring in).
    p.setModuleParameter (bus4, "bus", 2.0f);
    const float fading = render (p);
    EXPECT_GT (fading, 0.3f);
    render (p);
    EXPECT_NEAR (render (p), 0.45f, 1.0e-6f);

    // Two sends on Bus 1 at Levels 1 and 0.5 sum at one return; a return with no send is silent.
    P q;
    q.prepareToPlay (48000.0, 128);
    {
        const P::EditBatch batch (q);
        const int out = q.addModule ("util.testout", 0, 0);
        addSource (q, 0.2f, 0.0f, 1.0f);
        addSource (q, 0.4f, 0.0f, 0.5f);
        addReturn (q, out, 0.0f, 1.0f);
        addReturn (q, out, 7.0f, 1.0f);
    }
    EXPECT_NEAR (render (q), 0.4f, 1.0e-6f);
}

//==============================================================================
struct DelayCase
{
    double rate;
    float mode, coarse, fine, blocks, blockSize;
    double expectedDelay;
};

void PrintTo (const DelayCase& c, std::ostream* os) { *os << c.rate << " Hz, delay " << c.expectedDelay; }

class LatencyDelay : public ::testing::TestWithParam<DelayCase>
{
};

// An impulse comes out where the delay says; whole delays are exact.
TEST_P (LatencyDelay, ImpulseArrivesOnTime)
{
    const auto& c = GetParam();
    ModuleRig rig ("util.latency", c.rate);
    rig.set ("mode", c.mode).set ("coarse", c.coarse).set ("fine", c.fine).set ("blocks", c.blocks).set ("blockSize", c.blockSize);
    rig.module->reset();

    const int expected = (int) c.expectedDelay;
    std::vector<float> outL;
    for (int i = 0; i < expected + 8; ++i)
    {
        rig.in[0] = i == 0 ? StereoFrame { 1.0f, -1.0f } : StereoFrame {};
        outL.push_back (rig.step().left);
    }
    if (c.expectedDelay == std::floor (c.expectedDelay))
    {
        for (int i = 0; i < (int) outL.size(); ++i)
            EXPECT_FLOAT_EQ (outL[(size_t) i], i == expected ? 1.0f : 0.0f) << i;
    }
    else
    {
        // Fractional: the energy sits on the two samples around the delay.
        const float f = (float) (c.expectedDelay - expected);
        EXPECT_NEAR (outL[(size_t) expected], 1.0f - f, 0.1f);
        EXPECT_NEAR (outL[(size_t) expected + 1], f, 0.1f);
    }
    EXPECT_EQ (rig.module->getLatencySamples(), (int) std::round (c.expectedDelay));
}

INSTANTIATE_TEST_SUITE_P (Delays, LatencyDelay,
                          ::testing::Values (DelayCase { 48000.0, 0, 0, 0, 1, 1, 0.0 },
                                             DelayCase { 48000.0, 0, 0, 50, 1, 1, 24.0 },
                                             DelayCase { 44100.0, 0, 1, 1, 1, 1, 44.541 },
                                             DelayCase { 48000.0, 1, 0, 0, 3, 2, 192.0 },
                                             DelayCase { 44100.0, 1, 0, 0, 64, 7, 92606.0 }));

TEST (LatencyDelay, FractionalDelayFollowsASine)
{
    ModuleRig rig ("util.latency", 44100.0);
    rig.set ("coarse", 1.0f).set ("fine", 1.0f);
    rig.module->reset();
    const double delay = 44.541, w = 2.0 * juce::MathConstants<double>::pi * 500.0 / 44100.0;
    double worst = 0.0;
    for (int i = 0; i < 2000; ++i)
    {
        rig.in[0].left = rig.in[0].right = (float) std::sin (w * i);
        const float y = rig.step().left;
        if (i > 100)
            worst = std::max (worst, std::abs (y - std::sin (w * (i - delay))));
    }
    EXPECT_LT (worst, 1.0e-3);
}

TEST (LatencyDelay, ReportOffAndChangesCrossfade)
{
    ModuleRig rig ("util.latency", 48000.0);
    rig.set ("coarse", 1.0f);
    rig.module->reset();
    EXPECT_EQ (rig.module->getLatencySamples(), 48);
    rig.set ("report", 0.0f);
    EXPECT_EQ (rig.module->getLatencySamples(), 0);

    // A change from 48 to 96 samples fades over 480 samples, without a jump:
    // switched hard, the tap would leap by about 0.45 on this sine.
    float previous = 0.0f, biggestJump = 0.0f;
    for (int i = 0; i < 3000; ++i)
    {
        if (i == 1000)
            rig.set ("coarse", 2.0f);
        rig.in[0].left = rig.in[0].right = (float) std::sin (i * 0.01);
        const float y = rig.step().left;
        if (i > 100)
            biggestJump = std::max (biggestJump, std::abs (y - previous));
        previous = y;
    }
    EXPECT_LT (biggestJump, 0.02f);
}

TEST (LatencyDelay, ResetForgetsOldAudioWithoutSweeping)
{
    ModuleRig rig ("util.latency", 48000.0);
    rig.set ("coarse", 10.0f);
    rig.module->reset();
    rig.in[0] = { 1.0f, 1.0f };
    for (int i = 0; i < 2000; ++i)
        rig.step();
    rig.module->reset();
    rig.in[0] = {};
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (rig.step().left, 0.0f) << i;

    // Unprepared, it passes audio straight through.
    auto fresh = createModule (getModuleRegistry(), "util.latency");
    StereoFrame in { 0.7f, 0.1f }, out;
    fresh->process (&in, &out);
    EXPECT_FLOAT_EQ (out.left, 0.7f);
}

TEST (DCBlocker, TracksLeaksAndKeepsVoicesApart)
{
    ModuleRig rig ("util.dcblock", 48000.0);
    rig.in[0] = { 0.5f, 0.5f };
    // One time constant (1 / (2 pi 5 Hz) = 31.8 ms) brings the removed offset to 63 %.
    const int tau = (int) std::round (48000.0 / (2.0 * juce::MathConstants<double>::pi * 5.0));
    for (int i = 0; i < tau; ++i)
        rig.step();
    EXPECT_NEAR (rig.output ("dcOut").left, 0.5f * (1.0f - std::exp (-1.0f)), 0.002f);
    EXPECT_NEAR (rig.out[0].left + rig.output ("dcOut").left, 0.5f, 1.0e-6f);

    // Switched off, the held offset leaks away with a 10 ms time constant.
    const float held = rig.output ("dcOut").left;
    rig.set ("corner", 0.0f);
    for (int i = 0; i < 480; ++i)
        rig.step();
    EXPECT_NEAR (rig.output ("dcOut").left, held * std::exp (-1.0f), 0.002f);
    for (int i = 0; i < 48000; ++i)
        rig.step();
    EXPECT_EQ (rig.output ("dcOut").left, 0.0f);
    EXPECT_FLOAT_EQ (rig.out[0].left, 0.5f);

    // Voice 3 and the global run track on their own.
    rig.set ("corner", 5.0f);
    rig.module->reset();
    rig.in[0] = { 1.0f, 1.0f };
    for (int i = 0; i < 100; ++i)
        rig.stepVoice (3);
    rig.in[0] = {};
    rig.step();
    EXPECT_EQ (rig.output ("dcOut").left, 0.0f);

    // A NaN input does not poison the tracker for good.
    rig.in[0] = { std::numeric_limits<float>::quiet_NaN(), 0.0f };
    rig.step();
    rig.in[0] = { 0.25f, 0.25f };
    rig.step();
    EXPECT_TRUE (std::isfinite (rig.out[0].left));
}

struct WidthCase
{
    float width;
    StereoFrame in, expected;
};

void PrintTo (const WidthCase& c, std::ostream* os) { *os << "width " << c.width; }

class StereoWidth : public ::testing::TestWithParam<WidthCase>
{
};

TEST_P (StereoWidth, MidSideScaling)
{
    const auto& c = GetParam();
    ModuleRig rig ("fx.stereowidth");
    rig.set ("width", c.width);
    rig.in[0] = c.in;
    const auto out = rig.step();
    EXPECT_NEAR (out.left, c.expected.left, 1.0e-6f);
    EXPECT_NEAR (out.right, c.expected.right, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P (Widths, StereoWidth,
                          ::testing::Values (WidthCase { 100.0f, { 0.3f, -0.7f }, { 0.3f, -0.7f } },
                                             WidthCase { 0.0f, { 1.0f, 0.0f }, { 0.5f, 0.5f } },
                                             WidthCase { 200.0f, { 1.0f, 0.0f }, { 1.5f, -0.5f } }));

TEST (StereoWidth, HaasDelaysTheRightChannel)
{
    ModuleRig rig ("fx.stereowidth", 48000.0);
    rig.set ("haas", 10.0f);
    // Let the 10 ms smoothing settle on a quiet input first.
    for (int i = 0; i < 48000; ++i)
        rig.step();
    std::vector<float> input (2000);
    for (int i = 0; i < 2000; ++i)
    {
        input[(size_t) i] = (float) std::sin (i * 0.05);
        rig.in[0] = { input[(size_t) i], input[(size_t) i] };
        rig.step();
        EXPECT_FLOAT_EQ (rig.out[0].left, input[(size_t) i]);
        if (i >= 480)
            EXPECT_NEAR (rig.out[0].right, input[(size_t) i - 480], 1.0e-3f) << i;
    }

    // Sub-sample Haas times read the sample before index 0 from the ring's end.
    ModuleRig small ("fx.stereowidth", 48000.0);
    small.set ("haas", 0.01f);
    for (int i = 0; i < 10000; ++i)
    {
        small.in[0] = { 1.0f, 1.0f };
        ASSERT_TRUE (std::isfinite (small.step().right));
    }
    EXPECT_NEAR (small.out[0].right, 1.0f, 1.0e-5f);
}

// After a reset the Haas time glides up from 0 with a 10 ms time constant. A
// rising ramp on both channels reads the delay straight off the output: the
// interpolated right channel lags the input by the current time in samples.
TEST (StereoWidth, HaasGlidesFromZeroWithATenMillisecondConstant)
{
    ModuleRig rig ("fx.stereowidth", 48000.0);
    rig.set ("haas", 10.0f);
    rig.module->reset();
    const double a = 1.0 - std::exp (-1.0 / 480.0);
    for (int n = 0; n <= 4800; ++n)
    {
        rig.in[0] = { (float) n, (float) n };
        rig.step();
        const double expectedMs = 10.0 * (1.0 - std::pow (1.0 - a, n + 1));
        if (n == 480 || n == 1440 || n == 4800)
            EXPECT_NEAR (((double) n - rig.out[0].right) / 48.0, expectedMs, 0.02) << "sample " << n;
    }
}

TEST (StereoWidth, BassMonoRemovesLowSide)
{
    auto sideLevel = [] (float freq) {
        ModuleRig rig ("fx.stereowidth", 48000.0);
        rig.set ("bassMono", 200.0f);
        float peak = 0.0f;
        for (int i = 0; i < 48000; ++i)
        {
            const float s = (float) std::sin (2.0 * juce::MathConstants<double>::pi * freq * i / 48000.0);
            rig.in[0] = { s, -s };
            const auto out = rig.step();
            if (i > 24000)
                peak = std::max (peak, std::abs (out.left - out.right) * 0.5f);
        }
        return peak;
    };
    EXPECT_LT (sideLevel (50.0f), 0.3f);
    EXPECT_GT (sideLevel (2000.0f), 0.95f);
}

TEST (Macro, GlidesWithFiveMillisecondConstant)
{
    ModuleRig rig ("util.macro", 48000.0);
    rig.set ("value", 0.0f);
    rig.module->reset();
    EXPECT_FLOAT_EQ (rig.step().left, 0.0f);
    rig.set ("value", 100.0f);
    for (int i = 0; i < 239; ++i)
        rig.step();
    EXPECT_NEAR (rig.step().left, 0.632f, 0.002f);
    for (int i = 0; i < 48000; ++i)
        rig.step();
    EXPECT_NEAR (rig.out[0].left, 1.0f, 1.0e-5f);
    EXPECT_TRUE (rig.module->hasAbsoluteOutputs());
}

TEST (Tuner, PassesThroughAndCapturesTheNewestSamples)
{
    ModuleRig rig ("util.tuner");
    auto* tuner = dynamic_cast<TunerModule*> (rig.module.get());
    ASSERT_NE (tuner, nullptr);
    std::vector<float> copy (4096, 1.0f);
    tuner->copyLatest (copy.data(), 4096);
    for (float v : copy)
        ASSERT_EQ (v, 0.0f);

    // Fewer samples than the copy: the write index minus 4096 is negative and must wrap.
    for (int i = 0; i < 10; ++i)
    {
        rig.in[0] = { (float) i, (float) i + 2.0f };
        EXPECT_EQ (rig.step().left, (float) i);
    }
    tuner->copyLatest (copy.data(), 4096);
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ (copy[(size_t) (4086 + k)], (float) k + 1.0f);
    EXPECT_EQ (copy[4085], 0.0f);
}

// A reset empties the ring: the display's next copy is silent until new samples arrive.
TEST (Tuner, AResetClearsTheCapturedSamples)
{
    ModuleRig rig ("util.tuner");
    auto* tuner = dynamic_cast<TunerModule*> (rig.module.get());
    ASSERT_NE (tuner, nullptr);
    for (int i = 0; i < 5000; ++i)
    {
        rig.in[0] = { 0.5f, 0.25f };
        rig.step();
    }
    std::vector<float> copy (4096, 0.0f);
    tuner->copyLatest (copy.data(), 4096);
    EXPECT_FLOAT_EQ (copy.back(), 0.375f);

    rig.module->reset();
    tuner->copyLatest (copy.data(), 4096);
    for (float v : copy)
        ASSERT_EQ (v, 0.0f);
    rig.in[0] = { 1.0f, 1.0f };
    rig.step();
    tuner->copyLatest (copy.data(), 4096);
    EXPECT_EQ (copy[4095], 1.0f);
    EXPECT_EQ (copy[4094], 0.0f);
}

TEST (WaveformViewer, TriggerFindsTheRisingCrossing)
{
    const int n = 4000;
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 100.0 * (i + 0.3) / 48000.0);
    const double window = 960.0;
    const double start = WaveformView::findTriggerStart (x.data(), n, window, 1, 0.0f, 2400);
    EXPECT_LE (start, n - window);
    const int i = (int) std::floor (start);
    EXPECT_LT (x[(size_t) i], 0.0f);
    EXPECT_GE (x[(size_t) i + 1], 0.0f);
    // Crossings of a 480-sample period repeat every 480 samples at -0.3.
    const double phase = std::fmod (start + 0.3, 480.0);
    EXPECT_NEAR (std::min (phase, 480.0 - phase), 0.0, 1.0e-3);

    EXPECT_DOUBLE_EQ (WaveformView::findTriggerStart (x.data(), n, window, 0, 0.0f, 2400), n - window);
    EXPECT_DOUBLE_EQ (WaveformView::findTriggerStart (x.data(), 500, window, 1, 0.0f, 2400), 0.0);

    const double falling = WaveformView::findTriggerStart (x.data(), n, window, 2, 0.5f, 2400);
    const int f = (int) std::floor (falling);
    EXPECT_GT (x[(size_t) f], 0.5f);
    EXPECT_LE (x[(size_t) f + 1], 0.5f);
}

TEST (WaveformViewer, RingsFollowTheChannelChoice)
{
    ModuleRig rig ("util.waveform");
    auto* viewer = dynamic_cast<WaveformViewerModule*> (rig.module.get());
    ASSERT_NE (viewer, nullptr);
    rig.connect ("in1");
    rig.set ("channel", 2.0f);
    rig.in[0] = { 1.0f, 0.0f };
    EXPECT_FLOAT_EQ (rig.step().left, 1.0f); // Thru passes Cyan
    rig.set ("channel", 1.0f);
    rig.step();
    float last[2] = {};
    viewer->copyLatest (0, last, 2);
    EXPECT_EQ (last[0], 0.0f); // Right of a left-only signal
    EXPECT_EQ (last[1], 1.0f);
    viewer->copyLatest (1, last, 2); // Pink unpatched
    EXPECT_EQ (last[1], 0.0f);
}
} // namespace
