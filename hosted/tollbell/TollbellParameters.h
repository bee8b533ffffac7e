#pragma once

// Tollbell's 272 parameters: five globals, then one full set per engine
// (Modelled without an id prefix, then "nat_", "crs_", "drk_"). Every engine
// keeps its own copy of every resonator setting; the "engine" choice says
// which set the signal path reads. Ids are what saved states, presets and
// the canvas modules name, so they never change.
//
// Threads: the layout is built once, on the thread that makes the processor.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brvl_tollbell
{
constexpr int numEngines = 4;
constexpr int numResonators = 7;
constexpr int crispEngine = 2;

enum Engine
{
    modelled = 0,
    native = 1,
    crisp = 2,
    dark = 3
};

// "nat_" for 1, "crs_" for 2, "drk_" for 3, empty for anything else.
juce::String engineIdPrefix (int engine);

// "Modelled", "Native", "Crisp", "Dark".
const juce::StringArray& engineNames();

// The five globals, then addEngineParameters for the four sets in order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

// Appends one engine set; `crisp` picks Crisp's ranges, defaults and its seven
// extra bank-wide settings.
void addEngineParameters (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const juce::String& idPrefix,
                          const juce::String& namePrefix, bool crisp);

// The id suffix of resonator n (1..7) and a resonator suffix: "res3_gain".
juce::String resonatorId (int n, const char* suffix);

// Crisp's decay travel: (0, 0), (0.3, 60), (0.55, 90), (0.85, 98), (1, 100),
// linear in between, values clamped to 0..100.
double crispDecayToNormalised (double value);
double crispDecayFromNormalised (double position);

// The note name of the note display ("C4" for 60, "C3" for 48).
juce::String midiNoteName (int note);

// "C" below 0.05 in magnitude, else "L" or "R" and the magnitude ("L100").
juce::String panText (float value);
} // namespace brvl_tollbell
