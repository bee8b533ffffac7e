#pragma once

// A Starwell sound laid out as its stage modules: oscillators, noise, ring
// modulator, mixer, filter, amp, envelopes, LFOs, arpeggiator, the effects
// chain and the output, wired as the instrument plays them. Message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

namespace brvl_starwell::starwell
{
// Adds the stages at `origin` in one edit batch and returns the ports the
// card's cables move to. The hosted processor is only read.
brimvale::plugins::PatchPorts buildStarwellStageModules (BrimvaleZuzaderAudioProcessor& patch,
                                                         juce::AudioProcessor& hosted, juce::Point<int> origin);

// Starwell's raw value of parameter n as the processor holds it (0 for a
// number without a row).
int readStarwellParam (juce::AudioProcessor& hosted, int n);
// The value a stage module stores for Starwell's raw value of parameter n:
// a choice's index, a signed row's raw - 64, otherwise the raw value.
float starwellToModuleValue (int n, int raw);
} // namespace brvl_starwell::starwell
