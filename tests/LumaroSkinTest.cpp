// Lumaro's skin: the built-in table, its JSON form, older documents, and
// skin files from outside (read bounded, applied in order up to a bad entry).

#include "hosted/lumaro/interface/widgets/Skin.h"

#include <gtest/gtest.h>

#include <unistd.h>

using brvl_lumaro::Skin;

namespace
{
juce::File scratchFile (const juce::String& name)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("lumaro-skin-test-" + name);
}
} // namespace

TEST (LumaroSkin, BuiltInTableAndSectionLookups)
{
    const Skin skin;
    EXPECT_EQ (skin.getColor (Skin::kBackground), juce::Colour (0xff262a2d));
    EXPECT_EQ (skin.getColor (Skin::kTextEditorSelection), juce::Colour (0x1faaabab));
    EXPECT_EQ (skin.getValue (Skin::kTitleWidth), 32.0f);
    EXPECT_EQ (skin.getValue (Skin::kKnobShadowWidth), 0.0f);
    EXPECT_FLOAT_EQ (skin.getValue (Skin::kWidgetMargin), 5.5f);

    // A section's own colour, the global colour for section 0, opaque black
    // for a colour the section does not change; values fall back to global.
    EXPECT_EQ (skin.getColor (Skin::kLogo, Skin::kWidgetPrimary2), juce::Colour (0xff8464d2));
    EXPECT_EQ (skin.getColor (Skin::kNone, Skin::kWidgetPrimary2), juce::Colour (0xffaa88ff));
    EXPECT_EQ (skin.getColor (Skin::kVoice, Skin::kWidgetPrimary2), juce::Colour (0xff000000));
    EXPECT_EQ (skin.getValue (Skin::kKeyboard, Skin::kWidgetRoundedCorner), 4.0f);
    EXPECT_EQ (skin.getValue (Skin::kVoice, Skin::kWidgetRoundedCorner), 9.0f);
    EXPECT_TRUE (skin.overridesColor (Skin::kNone, Skin::kBody));
    EXPECT_TRUE (skin.overridesValue (Skin::kNone, Skin::kPadding));
    EXPECT_FALSE (skin.overridesColor (Skin::kVoice, Skin::kBody));
    EXPECT_TRUE (skin.overridesValue (Skin::kMacro, Skin::kLabelOffset));

    // The values that never grow with the size ratio.
    for (int id = 0; id <= Skin::kFrequencyDisplay; ++id)
    {
        const bool unscaled = id == Skin::kKnobHandleLength
                              || (id >= Skin::kWidgetLineBoost && id <= Skin::kWavetableVerticalAngle)
                              || id == Skin::kFrequencyDisplay;
        EXPECT_EQ (Skin::shouldScaleValue (id), ! unscaled) << id;
    }
}

// Override 0 ("All") is applied to a component like any other section's
// overrides; the global colours stay with the top level.
TEST (LumaroSkin, TheAllOverrideColoursAreSetOnAComponent)
{
    Skin skin;
    ASSERT_TRUE (skin.jsonTextToState (
        R"({"synth_version":66821,"Body":"ff4c4f52","overrides":{"All":{"Body Text":"ff00ff00"},"Logo":{"Body Text":"ff0000ff"}}})"));
    struct Case
    {
        int section;
        juce::uint32 bodyText;
    };
    for (const auto& c : { Case { Skin::kNone, 0xff00ff00 }, Case { Skin::kLogo, 0xff0000ff } })
    {
        juce::Component component;
        component.setColour (Skin::kBody, juce::Colours::red);
        skin.setComponentColors (&component, c.section, false);
        EXPECT_TRUE (component.isColourSpecified (Skin::kBodyText)) << c.section;
        EXPECT_EQ (component.findColour (Skin::kBodyText), juce::Colour (c.bodyText)) << c.section;
        EXPECT_FALSE (component.isColourSpecified (Skin::kBody)) << "a colour the section does not change is removed";
    }
}

TEST (LumaroSkin, ColourTextsAndTheRoundTrip)
{
    const struct
    {
        const char* text;
        juce::uint32 argb;
    } texts[] = {
        { "8ffffff", 0x08ffffff }, { "0", 0x00000000 }, { "FF262A2D", 0xff262a2d }, { "#ff-26 2a2d!", 0xff262a2d }
    };
    for (const auto& t : texts)
        EXPECT_EQ (Skin::textToColor (t.text), juce::Colour (t.argb)) << t.text;
    EXPECT_EQ (Skin::colorToText (juce::Colour (0x08ffffff)), "8ffffff");
    EXPECT_EQ (Skin::colorToText (juce::Colour (0xffaa88ff)), "ffaa88ff");

    Skin skin;
    skin.setColor (Skin::kFilter, Skin::kBody, juce::Colour (0x12345678));
    skin.setValue (Skin::kNone, Skin::kPadding, 6.5f);
    const auto document = skin.stateToJson();
    EXPECT_EQ (document["synth_version"], Skin::kWrittenVersion);
    EXPECT_TRUE (document["overrides"]["Voice"].is_null());
    EXPECT_EQ (document["overrides"]["Filter"]["Body"], "12345678");

    Skin read;
    ASSERT_TRUE (read.jsonTextToState (skin.stateToString()));
    EXPECT_TRUE (read == skin);
    EXPECT_FALSE (read == Skin());
}

TEST (LumaroSkin, OlderDocumentsAreBroughtUpToDate)
{
    const Skin defaults;
    // Version 0: the seven old knob keys move to their new names, the meter
    // turns white and the missing boosts get their defaults.
    auto old = defaults.stateToJson();
    old.erase ("synth_version");
    old.erase ("Widget Fill Boost");
    old.erase ("Widget Line Boost");
    const char* renamed[][2] = { { "Knob Size", "Knob Arc Size" },
                                 { "Knob Thickness", "Knob Arc Thickness" },
                                 { "Knob Handle Radial Amount", "Knob Handle Length" },
                                 { "Knob Mod Amount Size", "Knob Mod Amount Arc Size" },
                                 { "Knob Mod Amount Thickness", "Knob Mod Amount Arc Thickness" },
                                 { "Knob Mod Meter Size", "Knob Mod Meter Arc Size" },
                                 { "Knob Mod Meter Thickness", "Knob Mod Meter Arc Thickness" } };
    for (const auto& r : renamed)
        old.erase (r[1]);
    auto complete = old;
    for (const auto& r : renamed)
        complete[r[0]] = 7.0;

    Skin skin;
    skin.jsonToState (complete);
    EXPECT_EQ (skin.getValue (Skin::kKnobArcSize), 7.0f);
    EXPECT_EQ (skin.getValue (Skin::kKnobModMeterArcThickness), 7.0f);
    EXPECT_EQ (skin.getColor (Skin::kModulationMeter), juce::Colours::white);
    EXPECT_FLOAT_EQ (skin.getValue (Skin::kWidgetFillBoost), 1.6f);
    EXPECT_EQ (skin.getValue (Skin::kWidgetLineBoost), 1.0f);

    // Without one of the old keys the document fails at that value: what
    // came before it (the overrides emptied, the colours, the values up to
    // "Knob Mod Meter Arc Size") stays.
    auto incomplete = complete;
    incomplete.erase ("Knob Mod Meter Size");
    Skin partly;
    partly.setColor (Skin::kFilter, Skin::kBody, juce::Colours::red);
    EXPECT_FALSE (partly.jsonTextToState (juce::String (incomplete.dump())));
    EXPECT_EQ (partly.getColor (Skin::kModulationMeter), juce::Colours::white);
    EXPECT_EQ (partly.getValue (Skin::kKnobArcSize), 7.0f);
    EXPECT_FALSE (partly.overridesColor (Skin::kFilter, Skin::kBody)) << "the overrides are the document's";
    EXPECT_TRUE (partly.overridesColor (Skin::kFilter, Skin::kRotaryArc));
    EXPECT_EQ (partly.getValue (Skin::kKnobSectionHeight), 71.0f) << "values after the failure are not reached";
}

// Skin files come from outside: text that is no JSON changes nothing; a
// document is read in order (overrides emptied, the document brought up to
// date, overrides, colours, values) and one that is no object, or an entry
// of the wrong type, stops it there, keeping what was done; a value
// the document leaves out is 0; every value stays finite and inside the
// limit.
TEST (LumaroSkin, SkinTextsAreReadInOrderUpToABadEntry)
{
    const std::string deep = std::string (200, '[') + std::string (200, ']');
    constexpr float kUnread = 13.0f; // "Large Padding" before the read
    const struct
    {
        const char* name;
        std::string text;
        bool loads;
        bool unchanged; // refused before anything is read
        float bodyRounding, largePadding;
        bool filterOverrides;
    } cases[] = {
        { "not JSON", "skin", false, true, 4.0f, kUnread, true },
        { "an array: the overrides go before it fails", "[1, 2]", false, false, 4.0f, kUnread, false },
        { "a number", "5", false, false, 4.0f, kUnread, false },
        { "null: read as an old document without its knob keys, the values before them become 0", "null", false,
          false, 0.0f, 0.0f, false },
        { "nested far too deep", R"({"synth_version":66821,"x":)" + deep + "}", false, true, 4.0f, kUnread, true },
        { "a colour as a number", R"({"synth_version":66821,"Body":12})", false, false, 4.0f, kUnread, false },
        { "a version as a text fails before any colour or value is read",
          R"({"synth_version":"1.5.5","Body Rounding":2})", false, false, 4.0f, kUnread, false },
        { "a version as null fails so too", R"({"synth_version":null,"Large Padding":10})", false, false, 4.0f, kUnread,
          false },
        { "a version as a boolean is the number 1: an old document", R"({"synth_version":true,"Body Rounding":2})",
          false, false, 2.0f, 0.0f, false },
        { "a value as a string: the values before it are read", R"({"synth_version":66821,"Padding":"wide"})", false,
          false, 0.0f, kUnread, false },
        { "an override value as an object", R"({"synth_version":66821,"overrides":{"Filter":{"Padding":{}}}})", false,
          false, 4.0f, kUnread, false },
        { "empty: every value 0", R"({"synth_version":66821})", true, false, 0.0f, 0.0f, false },
        { "a huge value is kept inside the limit",
          R"({"synth_version":66821,"Padding":1e300,"Title Width":-1e30,"Body Rounding":4})", true, false, 4.0f, 0.0f,
          false },
        { "booleans read as 0 and 1", R"({"synth_version":66821,"Body Rounding":true})", true, false, 1.0f, 0.0f,
          false },
        { "unknown keys and sections are ignored",
          R"({"synth_version":66821,"Bogus":1,"Large Padding":10,"overrides":{"Nope":{"Body":"ff"}}})", true, false,
          0.0f, 10.0f, false },
    };
    for (const auto& c : cases)
    {
        Skin skin;
        skin.setValue (Skin::kNone, Skin::kLargePadding, kUnread);
        const Skin before (skin);
        juce::String error;
        const bool loaded = skin.jsonTextToState (juce::String (c.text), &error);
        EXPECT_EQ (loaded, c.loads) << c.name;
        EXPECT_EQ (error.isNotEmpty(), ! c.loads) << c.name;
        if (c.unchanged)
            EXPECT_TRUE (skin == before) << c.name;
        EXPECT_EQ (skin.getValue (Skin::kBodyRounding), c.bodyRounding) << c.name;
        EXPECT_EQ (skin.getValue (Skin::kLargePadding), c.largePadding) << c.name;
        EXPECT_EQ (skin.overridesColor (Skin::kFilter, Skin::kRotaryArc), c.filterOverrides) << c.name;
        for (int id = 0; id < Skin::kNumValues; ++id)
        {
            EXPECT_TRUE (std::isfinite (skin.getValue (id))) << c.name << " " << id;
            EXPECT_LE (std::abs (skin.getValue (id)), Skin::kValueLimit) << c.name << " " << id;
        }
        if (loaded)
        {
            // The boosts a document lacks are given theirs before it is read.
            EXPECT_FLOAT_EQ (skin.getValue (Skin::kWidgetFillBoost), 1.6f) << c.name;
            EXPECT_EQ (skin.getValue (Skin::kWidgetLineBoost), 1.0f) << c.name;
            EXPECT_EQ (skin.getColor (Skin::kBody), before.getColor (Skin::kBody)) << "a colour left out keeps its own";
        }
    }
    Skin huge;
    ASSERT_TRUE (huge.jsonTextToState (R"({"synth_version":66821,"Padding":1e300,"Title Width":-1e30})"));
    EXPECT_EQ (huge.getValue (Skin::kPadding), Skin::kValueLimit);
    EXPECT_EQ (huge.getValue (Skin::kTitleWidth), -Skin::kValueLimit);
    // The built-in skin names no knob shadow, so both are 0.
    const Skin defaults;
    EXPECT_EQ (defaults.getValue (Skin::kKnobShadowWidth), 0.0f);
    EXPECT_EQ (defaults.getValue (Skin::kKnobShadowOffset), 0.0f);
}

TEST (LumaroSkin, FilesAreReadBounded)
{
    Skin written;
    written.setColor (Skin::kNone, Skin::kBody, juce::Colour (0xff010203));
    const auto good = scratchFile ("good.dedoruziz");
    ASSERT_TRUE (written.saveToFile (good));
    Skin read;
    EXPECT_TRUE (read.loadFromFile (good));
    EXPECT_TRUE (read == written);

    // Padded past a megabyte a skin is still a skin; past 64 MiB it is no
    // skin and is refused unread (a sparse file, its size without its bytes).
    const auto padded = scratchFile ("padded.dedoruziz");
    padded.replaceWithText (good.loadFileAsString() + juce::String::repeatedString (" ", 3 << 20));
    Skin large;
    EXPECT_TRUE (large.loadFromFile (padded));
    EXPECT_TRUE (large == written);
    const auto big = scratchFile ("big.dedoruziz");
    big.replaceWithText ("{}");
    ASSERT_EQ (::truncate (big.getFullPathName().toRawUTF8(), (off_t) (juce::int64 (64) << 20) + 1), 0);
    Skin refused;
    juce::String error;
    EXPECT_FALSE (refused.loadFromFile (big, &error));
    EXPECT_EQ (error, "The skin file is larger than 64 MB, far beyond any skin; it was not read.");
    EXPECT_FALSE (refused.loadFromFile (scratchFile ("missing.dedoruziz"), &error));
    EXPECT_EQ (error, "The skin file does not exist.");
    EXPECT_TRUE (refused == Skin());
    good.deleteFile();
    padded.deleteFile();
    big.deleteFile();
}
