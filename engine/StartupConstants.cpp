/*
 * Keeps each constant in a static local to its accessor, so it is built on the first call and the
 * same object is handed out afterwards. The initialiser at the end makes those first calls while
 * the program loads. Because the values live inside functions, another file's static initialiser
 * may also ask for them, whichever file is initialised first.
 */
#include "engine/StartupConstants.h"

#include <cmath>

namespace brimvale::startup
{
const juce::StringArray& getChordNames()
{
    static const juce::StringArray names { "DnB Chord", "Minor 7th", "Minor 9th", "6/9", "Major 7th", "Custom" };
    return names;
}

const juce::StringArray& getNoteLengthChoices()
{
    static const juce::StringArray choices { "1/16", "1/16 dot", "1/8", "1/8 dot", "1/4", "1/4 dot" };
    return choices;
}

const juce::StringArray& getBarLengthChoices()
{
    static const juce::StringArray choices { "1/2 bar", "1 bar", "2 bars", "4 bars", "8 bars" };
    return choices;
}

// Lists hold three to five offsets, so readers must go by each list's size. They are not sorted,
// negative offsets lie below the root, and the root itself (0) is in none of them.
const std::vector<std::vector<int>>& getChordIntervalLists()
{
    static const std::vector<std::vector<int>> lists {
        { 3, 7, 10 },      { 3, 7, 10, 14 },       { 3, 7, 10, 14, 17 }, { -12, 7, 10, 15, 14 },
        { 4, 7, 11 },      { 4, 7, 11, 14 },       { -12, 7, 11, 16 },   { 7, 10, 14, 17 },
        { 4, -1, -5, -15, -27 }, { 3, 7, 9, 14 }, { 4, 10, 14 },
    };
    return lists;
}

const juce::String& getGeneratorLabelFm()
{
    static const juce::String label ("FM");
    return label;
}

const juce::String& getStateFileTokenPrefix()
{
    static const juce::String prefix ("brim-file:");
    return prefix;
}

// This is also the start of the file token prefix, so a text must be tested for the longer prefix
// first to tell the two kinds apart.
const juce::String& getStateTokenPrefix()
{
    static const juce::String prefix ("brim-");
    return prefix;
}

const juce::Identifier& getShowVisualizersProperty()
{
    static const juce::Identifier name ("showVisualizers");
    return name;
}

const std::array<float, sineTableSize>& getSineTable()
{
    static const std::array<float, sineTableSize> table = [] {
        std::array<float, sineTableSize> t {};
        // Angles are computed in double and narrowed only at the end; entry 1024 is a quarter
        // cycle, 1.0.
        for (int i = 0; i < sineTableSize; ++i)
            t[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * i / 4096.0);
        return t;
    }();
    return table;
}

float getOptoSaturationConstant()
{
    static const float value = (float) std::tanh (0.06);
    return value;
}

double getProgramEqCurveBias()
{
    static const double t = std::tanh (0.04);
    return t;
}

double getProgramEqCurveGain()
{
    // The slope of tanh at 0.04, since the derivative of tanh is 1 - tanh squared: about 0.9984.
    static const double gain = 1.0 - getProgramEqCurveBias() * getProgramEqCurveBias();
    return gain;
}

const std::array<juce::Colour, 2>& getStormholdColours()
{
    static const std::array<juce::Colour, 2> colours { juce::Colour (0xffb8bdc8), juce::Colour (0xff3fe0f5) };
    return colours;
}

const std::array<juce::Colour, 2>& getPinecrestColours()
{
    static const std::array<juce::Colour, 2> colours { juce::Colour (0xffcdd2da), juce::Colour (0xff3ab0ff) };
    return colours;
}

namespace
{
// Builds everything during static initialisation, on the loading thread.
const bool built = [] {
    // An accessor left out here would be built by its first caller, which could then allocate or
    // wait on the audio thread.
    getChordNames();
    getNoteLengthChoices();
    getBarLengthChoices();
    getChordIntervalLists();
    getGeneratorLabelFm();
    getStateFileTokenPrefix();
    getStateTokenPrefix();
    getShowVisualizersProperty();
    getSineTable();
    getOptoSaturationConstant();
    // Builds the curve bias too, as the gain is computed from it.
    getProgramEqCurveGain();
    getStormholdColours();
    getPinecrestColours();
    return true;
}();
} // namespace
} // namespace brimvale::startup
