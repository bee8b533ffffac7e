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

// A shown text typed back in another case, or with blanks around it, gives
// the value that shows it.
TEST (WavelornParameterTexts, TypedTextsMatchInAnyCase)
{
    WavelornProcessor p;
    setEngine (p, 0);
    p.prepareToPlay (48000.0, 64);
    play (p, 64, -1);
    const struct
    {
        const char* id;
        const char* text;
        int value;
    } cases[] = { { "FilterEnvSustainTime", "hold", 64 }, { "FilterEnvSustainTime", "HOLD", 64 },
                  { "AmpEnvSustainTime", " hOlD ", 64 },  { "Lfo1Keytrigger", "free", 0 },
                  { "Lfo3FadeInTime", "OFF", 0 },         { "FilterEnvSustainTime", "Hold", 64 } };
    const auto parameter = [&p] (const juce::String& id) -> juce::RangedAudioParameter* {
        for (auto* each : p.getParameters())
            if (auto* r = dynamic_cast<juce::RangedAudioParameter*> (each); r != nullptr && r->getParameterID() == id)
                return r;
        return nullptr;
    };
    for (const auto& c : cases)
    {
        auto* ranged = parameter (c.id);
        ASSERT_NE (ranged, nullptr) << c.id;
        const float value = ranged->convertFrom0to1 (ranged->getValueForText (c.text));
        EXPECT_EQ (juce::roundToInt (value), c.value) << c.id << " [" << c.text << "]";
    }
}
