// The fixed keys of the preset upgrade and the wavetable files.

#include "hosted/lumaro/state/PresetKeys.h"

#include <gtest/gtest.h>

using namespace brvl_lumaro;

TEST (LumaroPresetKeys, BuildersGiveTheKeyTexts)
{
    const struct
    {
        // The keys are made by functions, so each row holds a pointer that the loop calls to get a
        // fresh JSON value.
        nlohmann::json (*make)();
        const char* text;
    } keys[] = { { reverbHighShelfGainKey, "reverb_high_shelf_gain" }, { reverbDecayTimeKey, "reverb_decay_time" },
                 { osc3TransposeKey, "osc_3_transpose" }, { osc3LevelKey, "osc_3_level" }, { fullNormalizeKey, "full_normalize" } };
    for (const auto& k : keys)
    {
        const nlohmann::json v = k.make();
        // An assertion that stops the test, because get<std::string>() on a value of another type
        // would throw before the comparison.
        ASSERT_TRUE (v.is_string());
        EXPECT_EQ (v.get<std::string>(), k.text);
    }
}

TEST (LumaroPresetKeys, TestsCountTheKeyOnlyInObjects)
{
    const auto settings = nlohmann::json::parse (R"({"osc_1_distortion_type": 2, "sub_transpose_quantize": 0})");
    EXPECT_EQ (hasOsc1DistortionType (settings), 1u);
    EXPECT_EQ (hasSubTransposeQuantize (settings), 1u);
    EXPECT_EQ (hasInterpolationStyle (settings), 0u);
    EXPECT_EQ (hasInterpolationStyle (nlohmann::json::parse (R"({"interpolation_style": 1})")), 1u);
    for (const char* notAnObject : { R"([1, 2])", R"("interpolation_style")", "null", "3" })
    {
        // The text "interpolation_style" parses to a JSON string equal to the key itself. It must
        // still count 0, since only a member name of an object is a match.
        const auto v = nlohmann::json::parse (notAnObject);
        EXPECT_EQ (hasInterpolationStyle (v), 0u) << notAnObject;
        EXPECT_EQ (hasOsc1DistortionType (v), 0u) << notAnObject;
    }
    // Reading a non-number as a number is the library's type error 302.
    try
    {
        (void) nlohmann::json ("x").get<float>();
        // Reached only when get<float>() returns normally, so a silent conversion of "x" fails the
        // test instead of passing unnoticed.
        FAIL();
    }
    catch (const nlohmann::json::type_error& e)
    {
        EXPECT_EQ (e.id, 302);
        EXPECT_NE (std::string (e.what()).find ("type must be number, but is string"), std::string::npos);
    }
}
