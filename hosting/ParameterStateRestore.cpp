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
    // here it keeps its value. The children keep the order of the present
    // state, so a refused value leaves the saved bytes as they were.
    const auto given = juce::ValueTree::fromXml (*xml);
    juce::ValueTree tree (given.getType());
    std::set<juce::String> placed;
    for (const auto& current : parameters.state)
    {
        const auto id = current.getProperty ("id").toString();
        auto child = given.getChildWithProperty ("id", id);
        if (! child.isValid())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id)))
                child = juce::ValueTree ("PARAM", { { "id", id }, { "value", ranged->convertFrom0to1 (ranged->getValue()) } });
        if (child.isValid())
        {
            tree.appendChild (child.createCopy(), nullptr);
            placed.insert (id);
        }
    }
    // Others are kept as they came, once per id (the value-tree state reads
    // only the first of an id anyway).
    for (const auto& child : given)
        if (placed.insert (child.getProperty ("id").toString()).second)
            tree.appendChild (child.createCopy(), nullptr);
    parameters.replaceState (tree);
    return true;
}
} // namespace brimvale::plugins
