#pragma once

// A Tesselwave card laid out as its eleven stage modules, wired as the card
// plays, with the card's settings, drawn curves and wavetables copied in.
// Message thread.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"

namespace brvl_tesselwave
{
// Adds the stages at `origin` in one edit batch and returns the ports the
// card's cables move to. The hosted processor is only read; without a
// Tesselwave behind it every setting takes its default and the oscillators
// stay without tables.
brimvale::plugins::PatchPorts buildTesselwavePatch (BrimvaleZuzaderAudioProcessor& patch, juce::AudioProcessor& hosted,
                                                    juce::Point<int> origin);
} // namespace brvl_tesselwave
