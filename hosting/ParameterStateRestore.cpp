#include "hosting/ParameterStateRestore.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <set>

namespace brimvale::plugins
{
void saveParameterState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool restoreParameterState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0 || (size_t) sizeInBytes > maxParameterStateBytes)
        return false;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    // Exact: JUCE's own tag test ignores case, and a tree of another type
    // would be saved under that type from then on.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return false;
    settleAttributesForValueTree (*xml);
    dropNonFiniteParameterValues (*xml);

    // The value-tree state gives a parameter without a child its default;
    // here it keeps its value.
    auto tree = juce::ValueTree::fromXml (*xml);
    std::set<juce::String> present;
    for (const auto& child : tree)
        present.insert (child.getProperty ("id").toString());
    for (auto* param : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            ranged != nullptr && present.count (ranged->paramID) == 0)
            tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                          { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                              nullptr);
    parameters.replaceState (tree);
    return true;
}
} // namespace brimvale::plugins
