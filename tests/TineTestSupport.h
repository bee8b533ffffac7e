#pragma once

// What the Loomtine and Midtine tests share: a processor's saved state, a
// state made from XML text in JUCE's binary wrapper, and the 100,000-deep
// document that a bounded reader refuses.

#include <juce_audio_processors/juce_audio_processors.h>

namespace brimvale::test
{
inline juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline juce::MemoryBlock binaryXml (const juce::String& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return block;
}

inline juce::MemoryBlock deeplyNestedState (const juce::String& rootTag)
{
    juce::String deep;
    for (int i = 0; i < 100000; ++i)
        deep << "<a>";
    return binaryXml ("<" + rootTag + ">" + deep + "</" + rootTag + ">");
}
} // namespace brimvale::test
