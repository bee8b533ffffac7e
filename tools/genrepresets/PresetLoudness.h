#pragma once

// How loud a genre preset plays: the preset built into a fresh processor and
// played offline with the notes its role is played with (a held note or a
// chord for two seconds, then its release), measured as the RMS over both
// channels of the loudest window: 100 ms for the short "Perc" hits, 400 ms
// for every other role. The library's trims are calibrated to
// `loudnessTargetDb` with this measure (the mean energy of several renders,
// the peak the highest of them; each render seeds the warp oscillators'
// unison start phases itself, so a measure repeats); the tests and the check
// tool hold every preset inside the window around it.
//
// Threads: the thread that owns the message manager (it builds patches).

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <functional>

namespace brimvale::presets
{
constexpr double loudnessTargetDb = -20.0;  // dBFS RMS of the loudest window
constexpr double loudnessToleranceDb = 3.0; // either side of the target
constexpr double peakCeiling = 0.891;       // -1 dBFS: trims never push a peak above it
constexpr int loudnessRenders = 8;          // renders averaged per measure

struct PresetLoudness
{
    double loudnessDb = -200.0;
    double peak = 0.0;
    bool finite = true;

    bool insideWindow() const noexcept
    {
        return std::abs (loudnessDb - loudnessTargetDb) <= loudnessToleranceDb;
    }
};

// The notes a role is measured with: note numbers held together.
juce::Array<int> loudnessNotesForRole (const juce::String& role);

// Builds with `build` (through the processor's generated-patch path) and measures.
PresetLoudness measureBuiltPatch (const std::function<juce::String (BrimvaleZuzaderAudioProcessor&)>& build,
                                  const juce::String& role);

// Library preset `index` built with variation seed 0.
PresetLoudness measureLibraryPreset (int index);
} // namespace brimvale::presets
