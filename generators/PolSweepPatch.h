#pragma once

// A fixed slow dub patch of four Piano Roll lanes: a chord lane into two warp
// oscillators, swept by band-pass and ladder filters, a kick and two hat lanes,
// all meeting in a limiter. Nothing in it is drawn at random.

#include "generators/PatchSketch.h"

namespace brimvale::presets
{
// Chords, kick, first hats, second hats.
juce::StringArray makePolSweepLaneTexts();
// A looping Piano Roll at its own tempo of 84.1 playing the text; its id, or negative.
int addPianoRollLane (PatchSketch& sketch, const juce::String& text);
// Adds the patch to what is there; stores and returns "Pol Sweep".
juce::String buildPolSweepPatch (juce::String& label, BrimvaleZuzaderAudioProcessor& processor, const juce::StringArray& laneTexts);
} // namespace brimvale::presets
