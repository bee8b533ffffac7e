#pragma once

// What the editor's buttons do to a Glint12 processor, apart from any
// dialog: preset files, the sound makers ("Randomize", "Stab") and
// "Halve Vol". Message thread.

#include "engine/Lcg48.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace brvl_glint12
{
class Glint12SynthAudioProcessor;

// The largest preset read (a full state with twelve tables is about 145 kB).
constexpr juce::int64 maxPresetFileBytes = 4 << 20;

// Writes the processor's state as the whole file; an empty text on success,
// else "Failed to save preset file.".
juce::String saveGlint12PresetFile (Glint12SynthAudioProcessor&, const juce::File&);
// Restores the state held in the file; a sound without a name takes the
// file's. An empty text on success, else "Failed to read preset file." and
// nothing changed (a file too big, unreadable, or holding no state of ours).
juce::String loadGlint12PresetFile (Glint12SynthAudioProcessor&, const juce::File&);

// The text shown when a single-cycle wave cannot be read.
extern const char* const singleCycleWaveError;

// Makes the start of an audio file operator n's table of `size` samples
// (512, 1024 or 2048): the file's first channel from its first sample, cut
// to `size` or padded with zeros, no resampling, then scaled to a peak of 1
// (a silent file stays silent). An empty text on success, else
// singleCycleWaveError and the table unchanged. A WAV file cut short is read
// up to its cut, and `note` (when given) then holds the sentence that says so.
juce::String loadGlint12SingleCycleWave (Glint12SynthAudioProcessor&, int n, const juce::File&, int size,
                                         juce::String* note = nullptr);

// Sets a parameter in its own units, snapped to its range; unknown ids are
// skipped.
void setGlint12Parameter (Glint12SynthAudioProcessor&, const juce::String& id, float plain);

// Halves the level of every operator that modulates another, unless the
// half would fall under 0.001.
void halveModulatorLevels (Glint12SynthAudioProcessor&);
// Switches the route m > t on or off the way its toggle does: the editor
// passes one that switches its attached toggle (notifying at once), so the
// attachment writes the parameter. Empty: switchRouteAsItsToggle.
using RouteSwitch = std::function<void (int m, int t, bool on)>;
// What a toggle attached to route m > t writes when switched: nothing when
// the route is already so, else the new value inside a change gesture.
void switchRouteAsItsToggle (Glint12SynthAudioProcessor&, int m, int t, bool on);

// Rows 1 to 11 of the matrix drawn afresh (each route on with chance 0.3)
// and levels 1 to 11 drawn; operator 0 stays at level 1. Clears the name.
void randomizeRoutesAndLevels (Glint12SynthAudioProcessor&, brimvale::Lcg48&, const RouteSwitch& routes = {});
// A new sound from stack A (operators 0-4), stack B (5-11) or both.
void stab (Glint12SynthAudioProcessor&, brimvale::Lcg48&, const RouteSwitch& routes = {});
} // namespace brvl_glint12
