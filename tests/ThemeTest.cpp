/*
 * Drives the shared Theme object through loading, saving, presets and resets, and checks the
 * colours and switches it ends up with. The settings tests store values or edit the theme
 * directly, call loadThemeFromSettings or saveThemeToSettings, then look at the theme or at what
 * was stored; the last three work on the theme in memory alone. Two palettes run through it all,
 * the theme's own colours and the Glass colours, and the glass switch decides which one colour
 * lookups, presets and resets act on. That state sits in one object that outlives a test, so the
 * fixture resets it before and after.
 */
#include "engine/Theme.h"
#include "SettingsFolderFixture.h"
#include "engine/ModuleInfo.h"

namespace
{
class ThemeSettings : public brimvale::test::SettingsFolderFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first on the way in and last on the way out, so the theme is reset
        // while the base set-up is in place.
        SettingsFolderFixture::SetUp();
        Theme::get().resetToDefaults();
    }

    void TearDown() override
    {
        Theme::get().resetToDefaults();
        SettingsFolderFixture::TearDown();
    }

    // Writes the pairs one by one into the settings only; the theme does not change until the test
    // calls loadThemeFromSettings.
    void store (std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (auto& [key, value] : values)
            brimvale::writeSettingsValue (key, value);
    }

    // A reference to the shared instance, not a copy: the free load, save and category functions
    // see what a test changes here.
    Theme& theme = Theme::get();
};

// Looks the colour up at call time, so the same argument gives another value once theme.glass is
// switched.
juce::uint32 argb (ThemeColour c) { return Theme::get().activeColour (c).getARGB(); }

TEST_F (ThemeSettings, FreshSystemGivesTheDefaults)
{
    loadThemeFromSettings();
    EXPECT_TRUE (theme.grid);
    EXPECT_FALSE (theme.wires);
    EXPECT_TRUE (theme.leaves);
    EXPECT_FALSE (theme.skeuomorphic);
    EXPECT_FALSE (theme.glass);
    EXPECT_EQ (theme.colours[0].getARGB(), 0xff2b2723u);
    EXPECT_EQ (theme.glassColours[(size_t) ThemeColour::knobStart].getARGB(), 0xffeafff2u);
    EXPECT_STREQ (Theme::getColourName (ThemeColour::knobEnd), "knobEnd");
    EXPECT_STREQ (Theme::getColourName (ThemeColour::background), "background");
}

TEST_F (ThemeSettings, ColoursReadAsOpaqueRgb)
{
    // Eight digits lose their alpha (80ff0000 loads as ffff0000), and six digits with a leading #
    // load as opaque.
    store ({ { "colour.io", "80ff0000" }, { "glass.filter", "#00ff00" }, { "colour.effect", "not hex" } });
    loadThemeFromSettings();
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::io].getARGB(), 0xffff0000u);
    EXPECT_EQ (theme.glassColours[(size_t) ThemeColour::filter].getARGB(), 0xff00ff00u);
    // For text that is not hex only the opacity is pinned down, not which colour results.
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::effect].getAlpha(), 0xff);
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::oscillator].getARGB(), 0xff4a86d9u);
}

// A colour the file does not name loads as its palette's default, whatever
// the Theme held before (a patch read before the first editor, say).
TEST_F (ThemeSettings, ColoursTheFileDoesNotNameLoadAsTheirDefaults)
{
    theme.colours[(size_t) ThemeColour::io] = juce::Colour (0xff123456);
    theme.colours[(size_t) ThemeColour::effect] = juce::Colour (0xff654321);
    theme.glassColours[(size_t) ThemeColour::filter] = juce::Colour (0xff0a0b0c);
    store ({ { "colour.effect", "ff00aa00" } });
    loadThemeFromSettings();
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::io].getARGB(), 0xffd9c34au);
    EXPECT_EQ (theme.glassColours[(size_t) ThemeColour::filter].getARGB(), 0xff17b8d4u);
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::effect].getARGB(), 0xff00aa00u) << "a named colour is read";
}

TEST_F (ThemeSettings, SwitchesAndTheSkeuomorphicStyleWinningOverGlass)
{
    store ({ { "ui.skeuomorphic", "1" },
             { "ui.glass", "1" },
             { "grid.show", "" },
             { "ui.wireLines", "1" },
             { "ui.leaves", "0" } });
    loadThemeFromSettings();
    EXPECT_TRUE (theme.skeuomorphic);
    EXPECT_FALSE (theme.glass);
    EXPECT_FALSE (theme.grid);
    EXPECT_TRUE (theme.wires);
    EXPECT_FALSE (theme.leaves);

    // The stored ui.glass is still "1", so removing the winning style is enough to bring Glass
    // back; a missing grid.show loads as its default, on.
    brimvale::removeSettingsValue ("ui.skeuomorphic");
    brimvale::removeSettingsValue ("grid.show");
    loadThemeFromSettings();
    EXPECT_TRUE (theme.glass);
    EXPECT_TRUE (theme.grid);
}

TEST_F (ThemeSettings, SaveWritesOnlyWhatDiffersFromTheDefaults)
{
    loadThemeFromSettings();
    theme.colours[(size_t) ThemeColour::io] = juce::Colour (0xff102030);
    theme.glassColours[(size_t) ThemeColour::presets] = juce::Colour (0xff00000a);
    theme.grid = false;
    theme.wires = true;
    theme.leaves = false;
    saveThemeToSettings();

    auto values = storedValues();
    EXPECT_EQ (values["colour.io"], "ff102030");
    EXPECT_EQ (values["glass.presets"], "ff00000a");
    // The grid is on by default, so switching it off has to leave a key behind; its presence is
    // checked apart from its value.
    EXPECT_TRUE (values.containsKey ("grid.show"));
    EXPECT_EQ (values["grid.show"], "");
    EXPECT_EQ (values["ui.wireLines"], "1");
    EXPECT_EQ (values["ui.leaves"], "");
    EXPECT_FALSE (values.containsKey ("ui.glass"));
    EXPECT_FALSE (values.containsKey ("colour.background"));
    // Two colours and three switches make five; the count catches any default value written by
    // mistake.
    EXPECT_EQ (values.size(), 5);

    // Back to the defaults: every key goes.
    theme.resetToDefaults();
    saveThemeToSettings();
    EXPECT_EQ (storedValues().size(), 0);
}

TEST_F (ThemeSettings, SavingTwiceWithoutChangeWritesOnce)
{
    loadThemeFromSettings();
    theme.wires = true;
    saveThemeToSettings();
    ASSERT_TRUE (settingsFile().existsAsFile());

    // With the file gone, a second save that wrote anything would bring it back. The save is
    // therefore skipped because the theme has not changed, whether or not the file exists.
    settingsFile().deleteFile();
    saveThemeToSettings();
    EXPECT_FALSE (settingsFile().exists());

    theme.leaves = false;
    saveThemeToSettings();
    EXPECT_TRUE (settingsFile().existsAsFile());
}

TEST_F (ThemeSettings, EverythingRoundTrips)
{
    loadThemeFromSettings();
    for (int i = 0; i < numThemeColours; ++i)
    {
        // Gives every entry its own value in both palettes, so swapped indices or palettes would
        // show: entry 1 becomes ff0a0b0c here and fffefdfc in Glass. Alpha stays ff because
        // loading makes colours opaque.
        theme.colours[(size_t) i] = juce::Colour (0xff000000u | (juce::uint32) (i * 0x0a0b0c));
        theme.glassColours[(size_t) i] = juce::Colour (0xff000000u | (juce::uint32) (0xffffff - i * 0x010203));
    }
    theme.grid = false;
    theme.leaves = false;
    theme.wires = true;
    // The skeuomorphic switch stays off, since it would win over Glass on loading and the glass
    // switch would not come back.
    theme.glass = true;
    const auto colours = theme.colours;
    const auto glassColours = theme.glassColours;
    saveThemeToSettings();

    // Clears the theme first, so the values compared below can only have come from the settings.
    theme.resetToDefaults();
    loadThemeFromSettings();
    EXPECT_EQ (theme.colours, colours);
    EXPECT_EQ (theme.glassColours, glassColours);
    EXPECT_FALSE (theme.grid);
    EXPECT_FALSE (theme.leaves);
    EXPECT_TRUE (theme.wires);
    EXPECT_TRUE (theme.glass);
    EXPECT_FALSE (theme.skeuomorphic);
}

TEST_F (ThemeSettings, UnreadableSettingsLeaveTheDefaults)
{
    // The XML breaks off inside its tag. The red it names must not be picked up from the fragment,
    // so io stays at its default.
    writeRawSettings ("<PROPERTIES><VALUE name=\"colour.io\" val=\"ff0000\"");
    loadThemeFromSettings();
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::io].getARGB(), 0xffd9c34au);
    EXPECT_TRUE (theme.grid);
}

TEST_F (ThemeSettings, ActivePaletteAndCategoryColours)
{
    EXPECT_EQ (getCategoryColour (1).getARGB(), 0xff4a86d9u);
    // A category with no colour of its own, above or below the known ones, gets a fixed grey
    // instead of reading outside the palette.
    EXPECT_EQ (getCategoryColour (7).getARGB(), 0xff808080u);
    EXPECT_EQ (getCategoryColour (-1).getARGB(), 0xff808080u);
    theme.glass = true;
    EXPECT_EQ (getCategoryColour (1).getARGB(), 0xff2fd17au);
    EXPECT_EQ (argb (ThemeColour::sidebar), 0xff0c482eu);
    theme.glass = false;
    EXPECT_EQ (argb (ThemeColour::sidebar), 0xff000000u);

    const auto category = [] (int c) { return getCategoryColour (c).getARGB(); };
    EXPECT_EQ (category (0), argb (ThemeColour::io));
    EXPECT_EQ (category (2), argb (ThemeColour::filter));
    EXPECT_EQ (category (3), argb (ThemeColour::effect));
    EXPECT_EQ (category (4), argb (ThemeColour::utility));
}

TEST_F (ThemeSettings, TextColourFollowsPerceivedBrightness)
{
    const auto dark = theme.activeColour (ThemeColour::darkText);
    const auto light = theme.activeColour (ThemeColour::lightText);
    EXPECT_EQ (theme.textColourOn (juce::Colours::white, 0.6f), dark);
    // Text is dark when the background's brightness is above the threshold, otherwise light; white
    // counts as 1 and black as 0.
    EXPECT_EQ (theme.textColourOn (juce::Colours::black, 0.33f), light);

    // Green weighs most, blue least.
    EXPECT_EQ (theme.textColourOn (juce::Colour (0xff00ff00), 0.6f), dark);
    // Pure blue comes to the root of 0.068, about 0.26, below 0.33; pure green comes to the root
    // of 0.691, about 0.83, above 0.6.
    EXPECT_EQ (theme.textColourOn (juce::Colour (0xff0000ff), 0.33f), light);

    // Exactly at the threshold: light text.
    const auto grey = juce::Colour (0xff808080);
    const float g = 128.0f / 255.0f;
    // The weights add up to 1, so a grey's brightness is its own level, here about 0.502. The test
    // needs the very same float as the theme computes, so keep the form and order of this sum.
    const float brightness = std::sqrt (0.241f * g * g + 0.691f * g * g + 0.068f * g * g);
    EXPECT_EQ (theme.textColourOn (grey, brightness), light);
    EXPECT_EQ (theme.textColourOn (grey, brightness - 0.001f), dark);
}

TEST_F (ThemeSettings, PalettePresetsAndResets)
{
    // Own palette: the preset leaves the knob colours alone.
    const auto knobStart = juce::Colour (0xff123456);
    theme.colours[(size_t) ThemeColour::knobStart] = knobStart;
    theme.applyPalettePreset (0);
    EXPECT_EQ (theme.colours[0].getARGB(), 0xff6fb7c7u);
    // Entry 10 is the last one a preset writes in the own palette; 11 and 12 are the knob colours.
    EXPECT_EQ (theme.colours[10].getARGB(), 0xff41d0d2u);
    EXPECT_EQ (theme.colours[(size_t) ThemeColour::knobStart], knobStart);
    EXPECT_EQ (theme.colours[12], Theme::getNormalDefault (ThemeColour::knobEnd));

    // Skeuomorphic: Sakura stays untinted; Cyan Blue is tinted, the texts kept exactly.
    theme.skeuomorphic = true;
    theme.applyPalettePreset (1);
    EXPECT_EQ (theme.colours[0].getARGB(), 0xffe5bdccu);
    EXPECT_EQ (theme.colours[5].getARGB(), 0xffd8577bu);
    theme.applyPalettePreset (0);
    EXPECT_EQ (theme.colours[2].getARGB(), 0xfff2fbfcu);
    EXPECT_EQ (theme.colours[3].getARGB(), 0xff000000u);
    EXPECT_EQ (theme.colours[0], juce::Colour (0xff6fb7c7).interpolatedWith (juce::Colour (0xff3a9fd0), 0.18f));
    EXPECT_NE (theme.colours[0].getARGB(), 0xff6fb7c7u);
    theme.applyPalettePreset (2);
    // The tint mixes 18 percent of a Glass colour into the preset's own colour, here the Glass
    // default for the sidebar.
    EXPECT_EQ (theme.colours[1], juce::Colour (0xff194f23).interpolatedWith (Theme::getGlassDefault (ThemeColour::sidebar), 0.18f));
    theme.skeuomorphic = false;

    // Glass: all 13 entries, Leaves and Sheen included; the own palette untouched.
    const auto own = theme.colours;
    theme.glass = true;
    theme.applyPalettePreset (1);
    EXPECT_EQ (theme.glassColours[11].getARGB(), 0xffffd3e4u);
    EXPECT_EQ (theme.glassColours[12].getARGB(), 0xfffff2f7u);
    theme.applyPalettePreset (7); // clamped to Green, the Glass defaults
    for (int i = 0; i < numThemeColours; ++i)
        EXPECT_EQ (theme.glassColours[(size_t) i], Theme::getGlassDefault ((ThemeColour) i)) << i;
    EXPECT_EQ (theme.colours, own);

    // Resets work on the active palette; Reset All in Glass leaves the grid.
    theme.glassColours[12] = juce::Colour (0xff000001);
    // Switched off beforehand so that the check after the Glass reset can tell whether the grid
    // was touched; the same reset outside Glass turns it back on.
    theme.grid = false;
    theme.resetColour (12);
    EXPECT_EQ (theme.glassColours[12], Theme::getGlassDefault (ThemeColour::knobEnd));
    theme.glassColours[3] = juce::Colour (0xff000001);
    theme.resetAllColours();
    EXPECT_EQ (theme.glassColours[3], Theme::getGlassDefault (ThemeColour::darkText));
    EXPECT_FALSE (theme.grid);
    EXPECT_EQ (theme.colours, own);

    theme.glass = false;
    theme.wires = true;
    theme.resetAllColours();
    for (int i = 0; i < numThemeColours; ++i)
        EXPECT_EQ (theme.colours[(size_t) i], Theme::getNormalDefault ((ThemeColour) i)) << i;
    EXPECT_TRUE (theme.grid);
    EXPECT_TRUE (theme.wires) << "wire and leaves stay";

    // Entries 11 and 12 serve different purposes in the two palettes, so the label depends on the
    // Glass flag as well as the index.
    EXPECT_STREQ (Theme::getColourLabel (11, true), "Leaves");
    EXPECT_STREQ (Theme::getColourLabel (11, false), "Knob Start");
    EXPECT_STREQ (Theme::getColourLabel (4, true), "Input / Output");
}

} // namespace
