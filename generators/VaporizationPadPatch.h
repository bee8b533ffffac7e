#pragma once

// A fixed pad of two layers (a dual VCO through a dual filter swept by sampled
// pink noise and an LFO; a PWM oscillator through a warm ladder, ensemble and
// phaser), a cross delay and a hall on three sends, mixed to the output.

#include "generators/PatchSketch.h"

namespace brimvale::presets
{
// Adds the patch to what is there and returns "Vaporization Pad".
juce::String buildVaporizationPad (BrimvaleZuzaderAudioProcessor& processor);
} // namespace brimvale::presets
