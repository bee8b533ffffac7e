#include "hosting/ParameterStateRestore.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"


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

    // The tree is made anew with one child per parameter, in the order of
    // the present state, holding only its id and value: a parameter the
    // state leaves out keeps its value (the value-tree state would give it
    // its default), and whatever else a state carries (other children, stray
    // attributes) is not taken in, so what is saved next reads back to itself.
    const auto given = juce::ValueTree::fromXml (*xml);
    juce::ValueTree tree (given.getType());
    for (const auto& current : parameters.state)
    {
        const auto id = current.getProperty ("id").toString();
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id));
        if (ranged == nullptr)
            continue;
        // Held to the range and the parameter's steps here: the value-tree
        // state would keep the text as given and save it again or not, by
        // whether the parameter moved, so the next save would depend on
        // what played before.
        const auto child = given.getChildWithProperty ("id", id);
        const float stored = child.isValid() && child.hasProperty ("value")
                                 ? (float) child.getProperty ("value").toString().getDoubleValue()
                                 : ranged->convertFrom0to1 (ranged->getValue());
        const float legal = ranged->convertFrom0to1 (ranged->convertTo0to1 (stored));
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", legal } }), nullptr);
    }
    parameters.replaceState (tree);
    return true;
}
} // namespace brimvale::plugins
