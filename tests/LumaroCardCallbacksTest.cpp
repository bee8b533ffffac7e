// The parameter texts of Lumaro's stage cards (the cards' views are in
// gui/LumaroStageCardViewsTest.cpp).

#include "hosted/lumaro/modules/CardCallbacks.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace lumaropatch;

// Texts are checked in both directions, so that what a card shows can be typed back in and give
// nearly the same value.
TEST (LumaroCardCallbacks, ParameterTextsReadBackWhatTheyShow)
{
    EXPECT_EQ (noteToFrequencyText (69.0), "440 Hz");
    // Note 105.4 is 440 x 2^(36.4 / 12), about 3602 Hz: from the thousands on, the text takes a k
    // and keeps three digits.
    EXPECT_EQ (noteToFrequencyText (105.4), "3.60k");
    EXPECT_EQ (noteToFrequencyText (69.0 + 12.0 * std::log2 (20000.0 / 440.0)), "20.0k");
    EXPECT_EQ (noteToFrequencyText (69.0 - 12.0 * std::log2 (440.0 / 5.0)), "5.00 Hz");
    // No decimals above 100 Hz, whatever the number's digits.
    EXPECT_EQ (noteToFrequencyText (70.0), "466 Hz");
    EXPECT_EQ (noteToFrequencyText (69.0 + 12.0 * std::log2 (123.456 / 440.0)), "123 Hz");
    EXPECT_EQ (noteToFrequencyText (69.0 + 12.0 * std::log2 (45.678 / 440.0)), "45.7 Hz");
    // 2000 Hz is 69 + 12 x log2(2000 / 440) = 95.2131; the k suffix may be in either case, with or
    // without a space.
    for (const char* text : { "2k", "2 K", "2000" })
        EXPECT_NEAR (frequencyTextToNote (text), 95.2131, 1e-3) << text;
    // Zero and negative frequencies have no logarithm, so they read as note 0 instead of an
    // infinity or NaN.
    EXPECT_EQ (frequencyTextToNote ("0"), 0.0);
    EXPECT_EQ (frequencyTextToNote ("-30"), 0.0);

    brvl_lumaro::ValueDetails d;
    d.valueScale = brvl_lumaro::ValueDetails::kQuadratic;
    d.displayMultiplier = 100.0f;
    d.displayUnits = "%";
    EXPECT_EQ (unitTextFor (d), "%");
    // The scale applies before the multiplier: 0.5 squared is 0.25, times 100 is 25. Reading 25
    // back divides first, then takes the root.
    EXPECT_EQ (valueToText (d, unitTextFor (d), 0.5), "25.0%");
    brvl_lumaro::ValueDetails plain;
    plain.displayMultiplier = 1.0f;
    for (auto [value, text] : { std::pair { 1234.56, "1235" }, { 2500000.4, "2500000" }, { -345.6, "-346" }, { 12.345, "12.3" },
                                { 0.126, "0.13" } })
        EXPECT_EQ (valueToText (plain, {}, value), text) << value;
    EXPECT_NEAR (textToValue (d, "25"), 0.5, 1e-9);

    struct Case { brvl_lumaro::ValueDetails::ValueScale scale; double value; };
    for (const Case c : { Case { brvl_lumaro::ValueDetails::kCubic, 0.7 }, { brvl_lumaro::ValueDetails::kQuartic, 0.3 },
                          { brvl_lumaro::ValueDetails::kSquareRoot, 0.64 }, { brvl_lumaro::ValueDetails::kExponential, 3.0 },
                          { brvl_lumaro::ValueDetails::kLinear, -0.25 } })
    {
        brvl_lumaro::ValueDetails e;
        e.valueScale = c.scale;
        e.displayMultiplier = 1.0f;
        // The tolerance covers the rounding of the text: 0.3 to the fourth is 0.0081, shown as
        // 0.01, which reads back as about 0.316.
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
        // A unit gives the same suffix with or without its own leading space, and a lone space
        // counts as no unit.
        EXPECT_EQ (unitTextFor (u), text) << units;
    }
    brvl_lumaro::ValueDetails cutoff;
    cutoff.id = "filter_1_cutoff";
    cutoff.maximum = 136.0f;
    EXPECT_TRUE (showsFrequency (cutoff));
    // The id and maximum are unchanged here, so the unit alone turns the frequency display off.
    cutoff.displayUnits = "semitones";
    EXPECT_FALSE (showsFrequency (cutoff));
}

// The card pictures show the sample at the truncated index i / 159 x
// (count - 1): steps, never a blend of two neighbours.
TEST (LumaroCardCallbacks, TheShapeViewTakesTheSampleAtTheTruncatedIndex)
{
    const float four[] = { 0.0f, 1.0f, 2.0f, 3.0f };
    std::vector<float> points;
    EXPECT_TRUE (resampleShape160 (four, 4, points));
    ASSERT_EQ (points.size(), 160u);
    // 3 x 52 / 159 = 0.98, 3 x 53 / 159 = 1 exactly, 3 x 80 / 159 = 1.51.
    for (auto [i, v] : { std::pair { 0, 0.0f }, { 52, 0.0f }, { 53, 1.0f }, { 80, 1.0f }, { 105, 1.0f }, { 106, 2.0f },
                         { 158, 2.0f }, { 159, 3.0f } })
        EXPECT_EQ (points[(size_t) i], v) << i;
    // This needs the points left by the first call: the result tells whether they changed.
    EXPECT_FALSE (resampleShape160 (four, 4, points)) << "the same curve changes nothing";

    // 2048 samples of a ramp: point i is sample floor(i x 2047 / 159).
    std::vector<float> ramp (2048);
    // Each sample holds its own index, so a point's value shows which sample was taken: point 1 is
    // 2047 / 159 = 12.87, hence 12.
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = (float) k;
    EXPECT_TRUE (resampleShape160 (ramp.data(), 2048, points));
    for (int i = 0; i < 160; ++i)
        ASSERT_EQ (points[(size_t) i], (float) (i * 2047 / 159)) << i;
}
