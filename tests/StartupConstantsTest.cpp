/*
 * Compares what the startup constant getters return with literals or values worked out on the
 * spot. The checks are independent, so their order does not matter; the two size checks made with
 * ASSERT_EQ or before indexing show how long each table is expected to be.
 */
#include "engine/StartupConstants.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimvale::startup;

TEST (StartupConstants, TablesAndTexts)
{
    const auto& sine = getSineTable();
    // One cycle takes 4096 steps and entry 4096 closes it, so index 1024 is a quarter turn and 512
    // is an eighth, pi / 4.
    EXPECT_EQ (sine.size(), 4097u);
    EXPECT_EQ (sine[0], 0.0f);
    EXPECT_FLOAT_EQ (sine[1024], 1.0f);
    EXPECT_FLOAT_EQ (sine[3072], -1.0f);
    EXPECT_NEAR (sine[4096], sine[0], 1.0e-6f); // the end point repeats the start
    EXPECT_FLOAT_EQ (sine[512], (float) std::sin (juce::MathConstants<double>::pi / 4.0));
    // Equal addresses mean that both calls hand out the same table, not two copies.
    EXPECT_EQ (&sine, &getSineTable());

    EXPECT_EQ (getChordNames(), juce::StringArray ({ "DnB Chord", "Minor 7th", "Minor 9th", "6/9", "Major 7th", "Custom" }));
    EXPECT_EQ (getNoteLengthChoices().size(), 6);
    EXPECT_EQ (getNoteLengthChoices()[1], "1/16 dot");
    EXPECT_EQ (getBarLengthChoices(), juce::StringArray ({ "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars" }));

    const auto& chords = getChordIntervalLists();
    ASSERT_EQ (chords.size(), 11u);
    EXPECT_EQ (chords[0], (std::vector<int> { 3, 7, 10 }));
    EXPECT_EQ (chords[8], (std::vector<int> { 4, -1, -5, -15, -27 }));
    EXPECT_EQ (chords[10], (std::vector<int> { 4, 10, 14 }));

    EXPECT_EQ (getGeneratorLabelFm(), "FM");
    EXPECT_EQ (getStateFileTokenPrefix(), "brim-file:");
    EXPECT_EQ (getStateTokenPrefix(), "brim-");
    EXPECT_EQ (getShowVisualizersProperty().toString(), "showVisualizers");

    EXPECT_EQ (getOptoSaturationConstant(), (float) std::tanh (0.06));
    EXPECT_EQ (getProgramEqCurveBias(), std::tanh (0.04));
    // This is the slope of tanh at the bias 0.04, as the derivative of tanh x is 1 - tanh² x.
    EXPECT_DOUBLE_EQ (getProgramEqCurveGain(), 1.0 - std::tanh (0.04) * std::tanh (0.04));

    EXPECT_EQ (getStormholdColours()[0].getARGB(), 0xffb8bdc8u);
    EXPECT_EQ (getStormholdColours()[1].getARGB(), 0xff3fe0f5u);
    EXPECT_EQ (getPinecrestColours()[0].getARGB(), 0xffcdd2dau);
    EXPECT_EQ (getPinecrestColours()[1].getARGB(), 0xff3ab0ffu);
}
