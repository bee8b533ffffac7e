#pragma once

// The two MIDI patch tools: a chord keyboard spliced in front of every group
// of synths played by the same MIDI, and one Midi Add patched into every
// chord input. Each returns its label, or an empty text when nothing changed.

#include "engine/BrimvaleZuzaderAudioProcessor.h"

#include <cstdint>

namespace brimvale::presets
{
// The note input a chord module should feed; empty when the module is no synth.
juce::String chordInputPort (const ModuleInfo& info);

juce::String applyChordTool (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed);
juce::String applyMidiAddTool (BrimvaleZuzaderAudioProcessor& processor, std::uint32_t seed);
} // namespace brimvale::presets
