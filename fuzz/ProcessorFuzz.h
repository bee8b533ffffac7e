#pragma once

// What the fuzz targets of the hosted sub-instruments' states share.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstddef>
#include <cstdlib>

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
// A fresh instance given a saved state must save exactly that state again.
template <typename Processor>
void requireStateReadsBackItself (const juce::MemoryBlock& state)
{
    Processor q;
    q.setStateInformation (state.getData(), (int) state.getSize());
    if (stateOf (q) != state)
        std::abort();
}

// No restore may leave a parameter without a finite value.
inline void requireFiniteParameters (juce::AudioProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            std::abort();
}

// One 32-sample block of a quiet stereo sine through the processor must come
// out finite; an instrument is given a note to play (noteToPlay >= 0).
inline void requireFiniteQuietBlock (juce::AudioProcessor& p, int noteToPlay = -1)
{
    juce::AudioBuffer<float> buffer (2, 32);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (c, i, 0.3f * std::sin (0.2f * (float) (i + c)));
    juce::MidiBuffer midi;
    if (noteToPlay >= 0)
        midi.addEvent (juce::MidiMessage::noteOn (1, noteToPlay, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();
}

// The whole check of a processor whose state is its parameter tree: the
// bytes restored into the run's instance, then finite parameters, a finite
// block and a state that reads back to itself.
template <typename Processor>
void requireParameterStateSurvives (const void* data, size_t size)
{
    auto& p = processorForTheRun<Processor>();
    p.setStateInformation (data, (int) size);
    requireFiniteParameters (p);
    requireFiniteQuietBlock (p);
    requireStateReadsBackItself<Processor> (stateOf (p));
}
} // namespace brimvale::fuzz
