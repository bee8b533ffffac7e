// Dholari's saved state: the parameter tree and nothing else.

#include "hosted/dholari/DholariProcessor.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

namespace brvl_dholari
{
void DholariAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void DholariAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Any root is taken, and the tree keeps it as replaceState does.
    if (! brimvale::plugins::isReadableStateSize (data, sizeInBytes, (juce::int64) maxStateBytes))
        return;
    const auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr)
        return;
    settleAttributesForValueTree (*xml);
    brimvale::plugins::dropNonFiniteParameterValues (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.isValid())
        parameters.replaceState (inTreeOrder (brimvale::plugins::withMissingParametersKept (tree, *this)));
}

juce::ValueTree DholariAudioProcessor::inTreeOrder (const juce::ValueTree& tree) const
{
    // The children in the order this tree holds them: a value kept from
    // before would otherwise move to the end, and the same sound would save
    // differently.
    juce::ValueTree ordered (tree.getType());
    ordered.copyPropertiesFrom (tree, nullptr);
    juce::Array<juce::ValueTree> rest;
    for (const auto& child : tree)
        rest.add (child);
    for (const auto& mine : parameters.state)
        for (int i = 0; i < rest.size(); ++i)
            if (rest.getReference (i).getProperty ("id") == mine.getProperty ("id"))
            {
                ordered.appendChild (rest.getReference (i).createCopy(), nullptr);
                rest.remove (i);
                break;
            }
    for (const auto& child : rest)
        ordered.appendChild (child.createCopy(), nullptr);
    return ordered;
}
} // namespace brvl_dholari
