// The callables of Lumaro's canvas cards: wave and LFO shapes, the seed
// dice, the parameter texts, and all of them once their module is gone.

#include "LumaroOscillatorRig.h"

#include "hosted/lumaro/modules/CardCallbacks.h"

#include <gtest/gtest.h>

using namespace lumaropatch;

TEST (LumaroCardCallbacks, WaveShapeFollowsTheFrameKnobAndSkipsABusyEngine)
{
    auto module = std::make_unique<LumaroPatchOscModule>();
    module->wavetable = LumaroTest::tableOf ([] (int n, int f) { return (float) f + (float) n / 2048.0f; }, 5);
    module->knobs = { 0.0f };
    auto shape = oscillatorWaveShape (*module, 0);
    std::vector<float> points;
    EXPECT_TRUE (shape (points));
    ASSERT_EQ (points.size(), 160u);
    EXPECT_FLOAT_EQ (points[0], 0.0f);
    EXPECT_NEAR (points[159], 2047.0f / 2048.0f, 1e-6f);
    EXPECT_FALSE (shape (points)) << "nothing changed";
    module->knobs[0] = 256.0f;
    EXPECT_TRUE (shape (points));
    EXPECT_FLOAT_EQ (points[0], 4.0f) << "knob 256 shows the last frame";
    module->knobs[0] = NAN;
    EXPECT_TRUE (shape (points));
    EXPECT_FLOAT_EQ (points[0], 0.0f);

    module->engineLock.enter();
    module->knobs[0] = 128.0f;
    EXPECT_FALSE (shape (points)) << "never waits for the audio thread";
    module->engineLock.exit();
    EXPECT_TRUE (shape (points));
    EXPECT_FLOAT_EQ (points[0], 2.0f);

    LfoModule<1> lfo;
    lfo.shape.initTriangle();
    auto lfoView = lfoShape (lfo);
    EXPECT_TRUE (lfoView (points));
    EXPECT_NEAR (points[0], lfo.shape.getTable()[1], 1e-6f);

    auto dice = seedDice (*module, 1);
    module->knobs = { 0.0f, 6.2f };
    EXPECT_TRUE (dice.enabled());
    module->knobs[1] = 5.0f;
    EXPECT_FALSE (dice.enabled());
    auto one = std::make_shared<brvl_lumaro::rozoz::Wavetable> (257);
    brvl_lumaro::rozoz::SynthOscillator engine (one);
    module->engines.push_back (&engine);
    dice.setSeed (-5);
    EXPECT_EQ (dice.getSeed(), 0x7ffffffb);
    ASSERT_NE (engine.getRandomValues(), nullptr);
    EXPECT_EQ (engine.getRandomValues()->getSeed(), 0x7ffffffb) << "the engines play the new seed's table";

    module.reset();
    EXPECT_FALSE (shape (points));
    EXPECT_FALSE (dice.enabled());
    EXPECT_EQ (dice.getSeed(), 0);
    dice.setSeed (9);
}

TEST (LumaroCardCallbacks, ParameterTextsReadBackWhatTheyShow)
{
    EXPECT_EQ (noteToFrequencyText (69.0), "440 Hz");
    EXPECT_EQ (noteToFrequencyText (105.4), "3.60k");
    EXPECT_EQ (noteToFrequencyText (69.0 + 12.0 * std::log2 (20000.0 / 440.0)), "20.0k");
    EXPECT_EQ (noteToFrequencyText (69.0 - 12.0 * std::log2 (440.0 / 5.0)), "5.00 Hz");
    for (const char* text : { "2k", "2 K", "2000" })
        EXPECT_NEAR (frequencyTextToNote (text), 95.2131, 1e-3) << text;
    EXPECT_EQ (frequencyTextToNote ("0"), 0.0);
    EXPECT_EQ (frequencyTextToNote ("-30"), 0.0);

    brvl_lumaro::ValueDetails d;
    d.valueScale = brvl_lumaro::ValueDetails::kQuadratic;
    d.displayMultiplier = 100.0f;
    d.displayUnits = "%";
    EXPECT_EQ (unitTextFor (d), "%");
    EXPECT_EQ (valueToText (d, unitTextFor (d), 0.5), "25.0%");
    EXPECT_NEAR (textToValue (d, "25"), 0.5, 1e-9);

    struct Case { brvl_lumaro::ValueDetails::ValueScale scale; double value; };
    for (const Case c : { Case { brvl_lumaro::ValueDetails::kCubic, 0.7 }, { brvl_lumaro::ValueDetails::kQuartic, 0.3 },
                          { brvl_lumaro::ValueDetails::kSquareRoot, 0.64 }, { brvl_lumaro::ValueDetails::kExponential, 3.0 },
                          { brvl_lumaro::ValueDetails::kLinear, -0.25 } })
    {
        brvl_lumaro::ValueDetails e;
        e.valueScale = c.scale;
        e.displayMultiplier = 1.0f;
        EXPECT_NEAR (textToValue (e, valueToText (e, {}, c.value)), c.value, 0.02) << (int) c.scale;
    }
    brvl_lumaro::ValueDetails inverse;
    inverse.displayReciprocal = true;
    EXPECT_EQ (valueToText (inverse, " s", 0.0), "0.00 s") << "1 / 0 shows 0";
    EXPECT_NEAR (textToValue (inverse, "4"), 0.25, 1e-9);

    for (auto [units, text] : { std::pair { "secs", " s" }, { "semitones", " st" }, { "cents", " ct" }, { "Hz", " Hz" }, { "", "" },
                                { " secs", " s" }, { " semitones", " st" }, { " dB", " dB" }, { " ", "" } })
    {
        brvl_lumaro::ValueDetails u;
        u.displayUnits = units;
        EXPECT_EQ (unitTextFor (u), text) << units;
    }
    brvl_lumaro::ValueDetails cutoff;
    cutoff.id = "filter_1_cutoff";
    cutoff.maximum = 136.0f;
    EXPECT_TRUE (showsFrequency (cutoff));
    cutoff.displayUnits = "semitones";
    EXPECT_FALSE (showsFrequency (cutoff));
}
