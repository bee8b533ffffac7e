#pragma once

// The one process-wide palette and style switches. Read by every painted part
// of the interface and by the module descriptors' effective colour.

#include <juce_graphics/juce_graphics.h>

#include <array>

enum class ThemeColour
{
    background = 0,
    sidebar,
    lightText,
    darkText,
    io,
    oscillator,
    filter,
    effect,
    utility,
    plugins,
    presets,
    knobStart,
    knobEnd
};

constexpr int numThemeColours = 13;

struct Theme
{
    std::array<juce::Colour, numThemeColours> colours;
    std::array<juce::Colour, numThemeColours> glassColours;
    bool grid = true;
    bool wires = false;
    bool leaves = true;
    bool skeuomorphic = false;
    bool glass = false;

    // The single instance; message thread for writes.
    static Theme& get();

    static const char* getColourName (ThemeColour c);
    static juce::Colour getNormalDefault (ThemeColour c);
    static juce::Colour getGlassDefault (ThemeColour c);

    juce::Colour activeColour (ThemeColour c) const;
    juce::Colour textColourOn (juce::Colour background, float threshold) const;

    // Text on a surface of an accent colour (a card's title bar, a toggle in
    // its colour): near-white in the glass style, else by brightness.
    juce::Colour accentTextColour (juce::Colour accent) const;

    void resetToDefaults();

    // Keys "colour.*", "glass.*" and "ui.*" of the application settings file.
    void loadFrom (juce::PropertySet& settings);
    void saveTo (juce::PropertySet& settings) const;

    //--------------------------------------------------------------------------
    // Palette presets and resets, on the active palette (message thread).
    static constexpr int numPalettePresets = 3;
    static const char* getPresetName (int preset); // "Cyan Blue", "Sakura", "Green"
    // Own palette: entries 0..10 only (the knob colours stay), tinted toward
    // the Glass tones in the skeuomorphic style except for "Sakura". Glass
    // palette: all 13 entries.
    void applyPalettePreset (int preset);
    void resetColour (int index);
    // The whole active palette; in the own palette the grid comes back on too.
    void resetAllColours();
    // The Glass labels differ from the own ones for entries 0, 1, 11 and 12.
    static const char* getColourLabel (int index, bool glassPalette);

private:
    Theme();
};

juce::Colour getCategoryColour (int category);

// The colour id under which a card keeps its body's colour, so that what it
// holds can tell what it is drawn on.
inline constexpr int cardBodyColourId = 0x42b7c0d1;

// The Theme's load from and save to the application settings file (message
// thread). The load runs once per process, through the first editor; the save
// writes nothing when nothing changed since the last load or save.
void loadThemeFromSettings();
void saveThemeToSettings();
