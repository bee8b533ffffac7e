#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::test
{
inline juce::File bundleOf (const char* binaryPath)
{
    // <bundle>.vst3/Contents/x86_64-linux/<name>.so
    return juce::File (binaryPath).getParentDirectory().getParentDirectory().getParentDirectory();
}

// JUCE's VST3 hosting keeps a plug-in's state as the component's own bytes
// wrapped in its "VST3PluginState" document.
inline juce::MemoryBlock hostStateCarrying (const juce::MemoryBlock& componentState)
{
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (state, wrapped);
    return wrapped;
}
} // namespace brimvale::test
