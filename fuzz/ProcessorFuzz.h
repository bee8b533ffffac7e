#pragma once

// What the fuzz targets of the hosted sub-instruments' states share.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::fuzz
{
// One prepared processor for the whole run, never destroyed: JUCE's
// singletons go with the process, and a processor that outlived them would
// crash on the way out.
template <typename Processor>
Processor& processorForTheRun (double sampleRate = 48000.0, int blockSize = 32)
{
    static auto* p = [=] {
        auto* made = new Processor();
        made->prepareToPlay (sampleRate, blockSize);
        return made;
    }();
    return *p;
}

inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}
} // namespace brimvale::fuzz
