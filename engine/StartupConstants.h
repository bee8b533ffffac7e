#pragma once

// Constants that start-up builds once for modules and sub-instruments. Every
// accessor returns the same object for the life of the process; they are all
// built before the program's entry point runs, so the audio thread may read
// them without ever building one.

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

namespace brimvale::startup
{
// Options of the "chord" parameter of "util.graphicmidiadd".
const juce::StringArray& getChordNames();
// Options of Bayrhythm's "Delay Time" and "Filter Rate" parameters.
const juce::StringArray& getNoteLengthChoices();
const juce::StringArray& getBarLengthChoices();
// Semitone offsets of the chords the genre recipes use.
const std::vector<std::vector<int>>& getChordIntervalLists();
// Label of the FM generators.
const juce::String& getGeneratorLabelFm();
// Prefixes of the tokens that the module state encoding writes.
const juce::String& getStateFileTokenPrefix(); // "brim-file:"
const juce::String& getStateTokenPrefix();     // "brim-"
// Property of Duskfold's editor that switches its visualisers.
const juce::Identifier& getShowVisualizersProperty();

// One sine cycle of 4096 steps with the end point repeated (entry i is
// sin(2 pi i / 4096)), so a lookup may read i + 1 without wrapping.
constexpr int sineTableSize = 4097;
const std::array<float, sineTableSize>& getSineTable();

// tanh(0.06), the bias of "fx.opto"'s saturation.
float getOptoSaturationConstant();
// t = tanh(0.04) and its small-signal gain 1 - t * t, of "filter.programeq".
double getProgramEqCurveBias();
double getProgramEqCurveGain();

// Accent colours of two sub-instruments' editors.
const std::array<juce::Colour, 2>& getStormholdColours();
const std::array<juce::Colour, 2>& getPinecrestColours();
} // namespace brimvale::startup
