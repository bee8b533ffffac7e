/*
 * Holds the process-wide palette and style switches and moves them to and from the application
 * settings. Two palettes live side by side, and the glass switch decides which one colour lookups,
 * presets and resets work on. A table of defaults, indexed by ThemeColour, supplies both the
 * starting values and the names the settings keys are built from. Load and save each leave a
 * snapshot of the theme behind, and a later save compares against it to decide whether anything
 * needs writing.
 */
#include "engine/Theme.h"
#include "engine/AppSettings.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cmath>

namespace
{
// One row per ThemeColour. The name becomes the tail of the settings keys "colour." and "glass.",
// so renaming one orphans the values users have already stored.
struct ColourDefaults
{
    const char* name;
    juce::uint32 normal;
    juce::uint32 glass;
};

// Rows are found by casting a ThemeColour to int, so their order has to follow the enum exactly.
constexpr ColourDefaults colourDefaults[numThemeColours] = {
    { "background", 0xff2b2723, 0xff32a1a8 }, { "sidebar", 0xff000000, 0xff0c482e },
    { "lightText", 0xffffffff, 0xffffffff },  { "darkText", 0xff141414, 0xff0c2a24 },
    { "io", 0xffd9c34a, 0xff5fe3e0 },         { "oscillator", 0xff4a86d9, 0xff2fd17a },
    { "filter", 0xff74cc8a, 0xff17b8d4 },     { "effect", 0xff53b06a, 0xffa8f05a },
    { "utility", 0xffd970b0, 0xffe0a86a },    { "plugins", 0xffc8a2ff, 0xffc8f5d8 },
    { "presets", 0xff6fc7c9, 0xff5fe3e0 },    { "knobStart", 0xff0a6cff, 0xffeafff2 },
    { "knobEnd", 0xff4ff0ff, 0xffffffff },
};

// The copy taken at the last load or save; a save with nothing changed writes nothing.
struct ThemeSnapshot
{
    std::array<juce::Colour, numThemeColours> colours, glassColours;
    bool grid, wires, leaves, skeuomorphic, glass;
    // False until the first load or save, which makes sameAs fail and lets a save made before any
    // load go through.
    bool valid = false;
};

ThemeSnapshot& lastStored()
{
    static ThemeSnapshot snapshot;
    return snapshot;
}

ThemeSnapshot takeSnapshot (const Theme& t)
{
    // Filled by position: the five switches are all bool, so swapping two here or in the struct
    // would still compile and compare the wrong ones.
    return { t.colours, t.glassColours, t.grid, t.wires, t.leaves, t.skeuomorphic, t.glass, true };
}

bool sameAs (const ThemeSnapshot& s, const Theme& t)
{
    return s.valid && s.colours == t.colours && s.glassColours == t.glassColours && s.grid == t.grid
           && s.wires == t.wires && s.leaves == t.leaves && s.skeuomorphic == t.skeuomorphic && s.glass == t.glass;
}

juce::Colour readColour (juce::PropertySet& settings, const juce::String& key, juce::Colour fallback)
{
    if (! settings.containsKey (key))
        return fallback;
    // Alpha is forced to opaque whatever was stored: "80ff0000" loses its 80 and comes back as
    // 0xffff0000.
    return juce::Colour ((juce::uint32) (settings.getValue (key).getHexValue32() & 0x00ffffff) | 0xff000000u);
}

void writeColour (juce::PropertySet& settings, const juce::String& key, juce::Colour value, juce::Colour def)
{
    // A default colour is stored as a missing key, so a user who never changed it follows the
    // table if the default is altered later.
    if (value == def)
        settings.removeValue (key);
    else
        settings.setValue (key, juce::String::toHexString ((int) value.getARGB()));
}

// defaultOn has to equal the fallback loadFrom passes for the same key, since a switch at its
// default leaves no key behind.
void writeSwitch (juce::PropertySet& settings, const juce::String& key, bool on, bool defaultOn)
{
    if (on == defaultOn)
        settings.removeValue (key);
    else
        settings.setValue (key, on ? "1" : "");
}
} // namespace

Theme::Theme() { resetToDefaults(); }

Theme& Theme::get()
{
    static Theme theme;
    return theme;
}

// These three index the table without a range check, so c must be one of the declared enum values.
const char* Theme::getColourName (ThemeColour c) { return colourDefaults[(int) c].name; }
juce::Colour Theme::getNormalDefault (ThemeColour c) { return juce::Colour (colourDefaults[(int) c].normal); }
juce::Colour Theme::getGlassDefault (ThemeColour c) { return juce::Colour (colourDefaults[(int) c].glass); }

// Resets both palettes and the switches in memory only. The stored snapshot stays as it was, so
// the next save sees the difference and writes it.
void Theme::resetToDefaults()
{
    for (int i = 0; i < numThemeColours; ++i)
    {
        colours[(size_t) i] = juce::Colour (colourDefaults[i].normal);
        glassColours[(size_t) i] = juce::Colour (colourDefaults[i].glass);
    }
    grid = true;
    wires = false;
    leaves = true;
    skeuomorphic = false;
    glass = false;
}

juce::Colour Theme::activeColour (ThemeColour c) const
{
    return glass ? glassColours[(size_t) c] : colours[(size_t) c];
}

juce::Colour Theme::textColourOn (juce::Colour bg, float threshold) const
{
    const float r = bg.getRed() / 255.0f, g = bg.getGreen() / 255.0f, b = bg.getBlue() / 255.0f;
    // Weighted brightness from 0 to 1, with green counting most. The weights add up to 1, so a
    // grey keeps its own level. For 0xffd9c34a the result is about 0.76, above the 0.33 used for
    // accents, which selects the dark text.
    const float brightness = std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
    return brightness > threshold ? activeColour (ThemeColour::darkText) : activeColour (ThemeColour::lightText);
}

juce::Colour Theme::accentTextColour (juce::Colour accent) const
{
    return glass ? juce::Colour (0xf0ffffff) : textColourOn (accent, 0.33f);
}

void Theme::loadFrom (juce::PropertySet& settings)
{
    for (int i = 0; i < numThemeColours; ++i)
    {
        const juce::String name (colourDefaults[i].name);
        // The save removes a key whose colour is its default, so a colour the
        // file does not name is the default.
        colours[(size_t) i] = readColour (settings, "colour." + name, juce::Colour (colourDefaults[i].normal));
        glassColours[(size_t) i] = readColour (settings, "glass." + name, juce::Colour (colourDefaults[i].glass));
    }
    grid = settings.getBoolValue ("grid.show", true);
    wires = settings.getBoolValue ("ui.wireLines", false);
    leaves = settings.getBoolValue ("ui.leaves", true);
    skeuomorphic = settings.getBoolValue ("ui.skeuomorphic", false);
    // The two styles exclude each other at load: if both are stored as on, skeuomorphic wins and
    // glass stays off.
    glass = ! skeuomorphic && settings.getBoolValue ("ui.glass", false);
    // Must come after every field is set, otherwise the next save would find a difference that is
    // only the load itself.
    lastStored() = takeSnapshot (*this);
}

void Theme::saveTo (juce::PropertySet& settings) const
{
    // Compares with the last stored state, not with the contents of the settings passed in.
    if (sameAs (lastStored(), *this))
        return;

    for (int i = 0; i < numThemeColours; ++i)
    {
        const juce::String name (colourDefaults[i].name);
        writeColour (settings, "colour." + name, colours[(size_t) i], juce::Colour (colourDefaults[i].normal));
        writeColour (settings, "glass." + name, glassColours[(size_t) i], juce::Colour (colourDefaults[i].glass));
    }
    writeSwitch (settings, "ui.wireLines", wires, false);
    writeSwitch (settings, "ui.leaves", leaves, true);
    writeSwitch (settings, "grid.show", grid, true);
    writeSwitch (settings, "ui.skeuomorphic", skeuomorphic, false);
    writeSwitch (settings, "ui.glass", glass, false);
    lastStored() = takeSnapshot (*this);

    // A plain PropertySet lives in memory only; a PropertiesFile is also written to disk here.
    if (auto* file = dynamic_cast<juce::PropertiesFile*> (&settings))
        file->saveIfNeeded();
}

juce::Colour getCategoryColour (int category)
{
    static constexpr ThemeColour byCategory[] = { ThemeColour::io, ThemeColour::oscillator, ThemeColour::filter,
                                                  ThemeColour::effect, ThemeColour::utility };
    // Guards the array index below: 0 to 4 map to io through utility, and anything else gets a
    // neutral grey that ignores the palette.
    if (category < 0 || category > 4)
        return juce::Colour (0xff808080);
    return Theme::get().activeColour (byCategory[category]);
}

void loadThemeFromSettings()
{
    auto settings = brimvale::openSettings();
    Theme::get().loadFrom (*settings);
}

void saveThemeToSettings()
{
    // Nothing changed: the file is not even opened.
    if (sameAs (lastStored(), Theme::get()))
        return;
    // saveTo makes the same comparison again, so the snapshot must not be refreshed before this
    // call.
    brimvale::updateSettings ([] (juce::PropertySet& settings) { Theme::get().saveTo (settings); });
}

//==============================================================================
namespace
{
// Columns follow ThemeColour from background to presets, and rows follow the order in
// getPresetName.
constexpr juce::uint32 ownPresets[Theme::numPalettePresets][11] = {
    { 0xff6fb7c7, 0xff2c9fba, 0xfff2fbfc, 0xff000000, 0xff64cbdd, 0xff01d0e4, 0xff31c7b5, 0xff05aacd, 0xff6392e1,
      0xff00aeda, 0xff41d0d2 },
    { 0xffe5bdcc, 0xff57183a, 0xfffff4f8, 0xff3a1a2a, 0xffe49db1, 0xffd8577b, 0xffe182a5, 0xffc85684, 0xffb27dce,
      0xffed7297, 0xffe7a3bc },
    { 0xffb3d6a9, 0xff194f23, 0xfff2fbef, 0xff132a17, 0xffb3d051, 0xff35b24b, 0xff6ec758, 0xff269c4c, 0xff8ec16f,
      0xff52c782, 0xff7ed293 },
};

// "Green" is the Glass default palette itself.
constexpr juce::uint32 glassPresets[2][numThemeColours] = {
    { 0xff3a9fd0, 0xff0a2a4e, 0xffffffff, 0xff081a2c, 0xff86ecff, 0xff3fb6ff, 0xff2a7fe0, 0xff6ff0dc, 0xffb4a2ff,
      0xffcdeeff, 0xff86ecff, 0xffe6f6ff, 0xffffffff },
    { 0xffc27a9e, 0xff3c1432, 0xffffffff, 0xff2a0a1c, 0xffffc4da, 0xffff7fae, 0xffd690ff, 0xffffb89c, 0xfff0d88e,
      0xffffe2ef, 0xffffc4da, 0xffffd3e4, 0xfffff2f7 },
};

juce::Colour glassPresetColour (int preset, int index)
{
    // glassPresets has only two rows, so preset 2 has to be answered from the defaults table
    // before it is indexed.
    return preset == 2 ? juce::Colour (colourDefaults[index].glass) : juce::Colour (glassPresets[preset][index]);
}
} // namespace

const char* Theme::getPresetName (int preset)
{
    static const char* const names[] = { "Cyan Blue", "Sakura", "Green" };
    return names[juce::jlimit (0, numPalettePresets - 1, preset)];
}

void Theme::applyPalettePreset (int preset)
{
    const int p = juce::jlimit (0, numPalettePresets - 1, preset);
    if (glass)
    {
        for (int i = 0; i < numThemeColours; ++i)
            glassColours[(size_t) i] = glassPresetColour (p, i);
        return;
    }
    for (int i = 0; i < 11; ++i)
        colours[(size_t) i] = juce::Colour (ownPresets[p][i]);
    // Moves each colour 18% of the way to its glass counterpart; red 111 with a target of 58
    // becomes about 101. Text colours are left out to keep their contrast. The loop above has just
    // rewritten the base colours, so applying a preset twice does not tint it twice.
    if (skeuomorphic && p != 1)
        for (int i = 0; i < 11; ++i)
            if (i != (int) ThemeColour::lightText && i != (int) ThemeColour::darkText)
                colours[(size_t) i] = colours[(size_t) i].interpolatedWith (glassPresetColour (p == 0 ? 0 : 2, i), 0.18f);
}

void Theme::resetColour (int index)
{
    // Out-of-range indices are clamped rather than ignored: -1 resets the background and 40 resets
    // knobEnd.
    const int i = juce::jlimit (0, numThemeColours - 1, index);
    if (glass)
        glassColours[(size_t) i] = juce::Colour (colourDefaults[i].glass);
    else
        colours[(size_t) i] = juce::Colour (colourDefaults[i].normal);
}

void Theme::resetAllColours()
{
    for (int i = 0; i < numThemeColours; ++i)
        resetColour (i);
    if (! glass)
        grid = true;
}

const char* Theme::getColourLabel (int index, bool glassPalette)
{
    static const char* const own[] = { "Patch Background", "Sidebar Background", "Light Text", "Dark Text",
                                       "Input / Output", "Sound Generation", "Filters", "Effects", "Utilities",
                                       "Plugin Titles", "Random Preset", "Knob Start", "Knob End" };
    // Clamped before either lookup, so both label sets treat a bad index alike; glass entries
    // without a label of their own fall through to the shared list.
    const int i = juce::jlimit (0, numThemeColours - 1, index);
    if (glassPalette)
    {
        switch (i)
        {
            case 0: return "Gradient Top";
            case 1: return "Gradient Bottom";
            case 11: return "Leaves";
            case 12: return "Sheen";
            default: break;
        }
    }
    return own[i];
}
