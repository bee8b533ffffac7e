#pragma once

// What a saved parameter state plays, as one text: its root tag and
// attributes, then for each parameter id the value of the last child naming
// it (the one the value-tree state takes), all in name order. Two states that
// read the same read back to the same sound, whatever order their children
// came in.

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

namespace brimvale::test
{
inline juce::String playedState (const juce::MemoryBlock& state)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    if (xml == nullptr)
        return "(none)";
    std::map<juce::String, juce::String> attributes, values;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes[xml->getAttributeName (i)] = xml->getAttributeValue (i);
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("id"))
            values[child->getStringAttribute ("id")] = child->getStringAttribute ("value", "(none)");
    juce::String text = xml->getTagName();
    for (const auto& [name, value] : attributes)
        text << " " << name << "=" << value;
    for (const auto& [id, value] : values)
        text << "\n" << id << "=" << value;
    return text;
}
} // namespace brimvale::test
