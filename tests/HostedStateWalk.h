#pragma once

// What the tests that walk every registered hosted sub-instrument's state
// share: the walk itself, and reading and writing a state in the form it came.

#include "engine/HostedPlugins.h"
#include "engine/PatchFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>

namespace brimvale::test
{
inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Calls visit (id, processor) with a fresh instance, at 48 kHz, of every
// registered sub-instrument that makes one.
template <typename Visit>
void forEveryHostedProcessor (Visit&& visit)
{
    for (const auto& entry : plugins::getHostedProcessorFactoryMap())
        if (auto p = plugins::createHostedProcessor (entry.first, 48000.0))
            visit (entry.first, *p);
}

// A processor's saved state as XML, and whether it came in JUCE's binary form.
struct XmlState
{
    std::unique_ptr<juce::XmlElement> xml;
    bool binary = false;
};

inline XmlState xmlStateOf (juce::AudioProcessor& p)
{
    const auto state = stateOf (p);
    XmlState result;
    result.binary = state.getSize() >= 8 && std::memcmp (state.getData(), "VC2!", 4) == 0;
    result.xml = result.binary ? parseBinaryXmlSafely (state.getData(), state.getSize())
                               : parseXmlSafely (textFromUntrustedBytes (state.getData(), state.getSize()));
    return result;
}

// The element written back in the form the state came in.
inline juce::MemoryBlock encodeState (const juce::XmlElement& e, bool binary)
{
    juce::MemoryBlock block;
    if (binary)
        juce::AudioProcessor::copyXmlToBinary (e, block);
    else
    {
        const auto text = e.toString();
        block.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    return block;
}
} // namespace brimvale::test
