// Wavelorn's host parameters and their texts, walked over every parameter
// and every value with each engine: a text for each value, and the text
// read back gives a value shown with the same text.

#include "WavelornProcessorRig.h"

#include "hosted/wavelorn/model/ValueTexts.h"

using namespace WavelornProcessorTest;

// One case per engine, so that the runner spreads them.
class WavelornParameterTextsOfEngine : public ::testing::TestWithParam<int>
{
};

TEST_P (WavelornParameterTextsOfEngine, EveryValueHasATextThatReadsBack)
{
    const int mode = GetParam();
    SCOPED_TRACE (mode == 0 ? "native" : "original");
    WavelornProcessor p;
    setEngine (p, mode);
    p.prepareToPlay (48000.0, 64);
    play (p, 64, -1); // the texts follow the engine that rendered last
    ASSERT_EQ (p.isOriginalEngine(), mode == 1);
    int checked = 0;
    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        if (id == "MasterVolume")
            continue;
        const auto& range = ranged->getNormalisableRange();
        for (float v = range.start; v <= range.end; v += 1.0f)
        {
            const float normalised = range.convertTo0to1 (v);
            const auto text = ranged->getText (normalised, 64);
            EXPECT_TRUE (text.isNotEmpty()) << id.toStdString() << " " << v;
            const float back = ranged->getValueForText (text);
            ASSERT_TRUE (std::isfinite (back)) << id.toStdString() << " " << text.toStdString();
            EXPECT_EQ (ranged->getText (back, 64), text) << id.toStdString() << " " << v;
            ++checked;
        }
    }
    EXPECT_GT (checked, 442 * 2);
}

INSTANTIATE_TEST_SUITE_P (WavelornParameterTexts,
                          WavelornParameterTextsOfEngine,
                          ::testing::Values (0, 1),
                          [] (const auto& info) { return std::string (info.param == 0 ? "native" : "original"); });

TEST (WavelornParameterTexts, TypedNumbers)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = { { "2.5k", 2500.0 }, { "1.2 s", 1200.0 }, { "300 ms", 300.0 }, { "-7", -7.0 }, { " 64 ", 64.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (brvl_wavelorn::parseValueText (c.text), c.value) << c.text;
    for (auto* text : { "", "abc", "k" })
        EXPECT_TRUE (std::isnan (brvl_wavelorn::parseValueText (text))) << "[" << text << "] " << brvl_wavelorn::parseValueText (text);
}
