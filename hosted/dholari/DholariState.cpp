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
    if (data == nullptr || sizeInBytes <= 0 || (size_t) sizeInBytes > maxStateBytes)
        return;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    if (xml == nullptr)
        return;
    // Any root is taken, as states of older builds used other names; the tree
    // keeps its own type so that the next save reads back the same.
    xml->setTagName (parameters.state.getType().toString());
    settleAttributesForValueTree (*xml);
    brimvale::plugins::dropNonFiniteParameterValues (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (tree.isValid())
        parameters.replaceState (brimvale::plugins::withMissingParametersKept (tree, *this));
}
} // namespace brvl_dholari
