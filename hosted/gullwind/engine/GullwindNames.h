#pragma once

// Gullwind's fixed name lists (choices shown for its parameters, program
// categories, effect types) and the rules that make its parameter ids.
//
// Threads: any. The lists are built on first use (thread-safe statics) and
// never change afterwards.

#include <juce_core/juce_core.h>

namespace brvl_gullwind::gwnd
{
const juce::StringArray& getProgramCategories();       // 13 categories, in category order
const juce::StringArray& getEffectNames();             // 18 effect types; 0 is "No Effect"
juce::StringArray getEffectParamNames (int effectType); // five captions; "-" for types outside 1..17
const juce::StringArray& getLfoWaveNames();            // 18 LFO shapes
const juce::StringArray& getLfoDivisionNames();        // 12 tempo divisions
const juce::StringArray& getArpPatternNames();         // 12 arpeggio patterns
const juce::StringArray& getArpRateNames();            // 7 arpeggio step lengths
const juce::StringArray& getOctaveNames();             // footages 32' to 4'
const juce::StringArray& getLoopModeNames();           // a sample slot's loop mode: "One-Shot", "Loop"

// "o1_" or "o2_" + name for layer 0 or 1.
juce::String layerParamId (int layer, const juce::String& name);
// The layer id of "l" + (lfo + 1) + name: lfoParamId (0, 1, "Freq") is "o1_l2Freq".
juce::String lfoParamId (int layer, int lfo, const juce::String& name);
// prefix + (slot + 1) + "_" + name, the slot counted from 0: slotParamId ("mfx", 0, "send") is "mfx1_send".
juce::String slotParamId (const juce::String& prefix, int slot, const juce::String& name);

// The name of a MIDI note with C4 = 60: 61 is "C#4", 0 "C-1", 127 "G9"; numbers
// outside 0..127 are clamped.
juce::String noteName (int note);

// The patterns both wave dialogs (the editor's and the wave module's) offer.
constexpr const char* waveFilePatterns = "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3";

// The accent of Gullwind's interface (ARGB FF8FE3F2).
constexpr juce::uint32 accentColour = 0xff8fe3f2;
} // namespace brvl_gullwind::gwnd
