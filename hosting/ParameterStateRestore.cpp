#include "hosting/ParameterStateRestore.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>
#include <vector>


namespace brimvale::plugins
{
namespace
{
// Sets the parameter so that its value-tree value reads `plain` exactly, when
// it can. A parameter keeps its plain value and is set through the
// normalised form, and a skewed range rounds on the way there and back, so
// the value read can land a step beside `plain`; one of the normalised
// form's near neighbours then gives it back bit for bit. False, with the
// parameter left at one of those neighbours, when none does.
bool setExactly (juce::RangedAudioParameter& p, const std::atomic<float>& value, float plain)
{
    const float start = p.convertTo0to1 (plain);
    for (int step = 0; step <= 16; ++step)
        for (const float direction : { 1.0f, -1.0f })
        {
            float n = start;
            for (int i = 0; i < step; ++i)
                n = std::nextafter (n, direction);
            if (n < 0.0f || n > 1.0f || (step == 0 && direction < 0.0f))
                continue;
            p.setValueNotifyingHost (n);
            if (value.load() == plain)
                return true;
        }
    return false;
}
} // namespace

void saveParameterState (juce::AudioProcessorValueTreeState& parameters, juce::MemoryBlock& destination)
{
    if (auto xml = parameters.copyState().createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, destination);
}

bool restoreParameterState (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes,
                            LeftOutParameters leftOut)
{
    if (! isReadableStateSize (data, sizeInBytes, (juce::int64) maxParameterStateBytes))
        return false;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    // Exact: JUCE's own tag test ignores case, and a tree of another type
    // would be saved under that type from then on.
    if (xml == nullptr || xml->getTagName() != parameters.state.getType().toString())
        return false;
    settleAttributesForValueTree (*xml);
    // What the state names is taken before unreadable values go: a parameter
    // named with a value that is no finite number keeps its value either way.
    juce::StringArray named;
    for (auto* child : xml->getChildIterator())
        if (child->hasAttribute ("id"))
            named.add (child->getStringAttribute ("id"));
    dropNonFiniteParameterValues (*xml);

    // The tree is made anew with one child per parameter, in the order of
    // the present state, holding only its id and value: a parameter the
    // state leaves out keeps its value or takes its default, as asked; one
    // named without a value takes its default, as the value-tree state gives
    // it; whatever else a state carries (other children, stray attributes) is
    // not taken in, so what is saved next reads back to itself.
    const auto given = juce::ValueTree::fromXml (*xml);
    juce::ValueTree tree (given.getType());
    std::vector<std::pair<juce::String, float>> exact;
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
        const bool takesDefault = child.isValid() ? ! child.hasProperty ("value")
                                                  : leftOut == LeftOutParameters::takeDefault && ! named.contains (id);
        const float stored = child.isValid() && child.hasProperty ("value")
                                 ? (float) child.getProperty ("value").toString().getDoubleValue()
                             : takesDefault ? ranged->convertFrom0to1 (ranged->getDefaultValue())
                                            : ranged->convertFrom0to1 (ranged->getValue());
        const float legal = ranged->convertFrom0to1 (ranged->convertTo0to1 (stored));
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", id }, { "value", legal } }), nullptr);
        exact.emplace_back (id, stored);
    }
    parameters.replaceState (tree);
    // The value-tree state takes each value through the normalised form, so
    // a value its parameter can hold is set once more to come back exactly:
    // a state then reads back to itself and to what the instance played.
    for (const auto& [id, stored] : exact)
    {
        auto* ranged = parameters.getParameter (id);
        auto* value = parameters.getRawParameterValue (id);
        if (ranged == nullptr || value == nullptr || value->load() == stored)
            continue;
        const float before = ranged->getValue();
        if (! setExactly (*ranged, *value, stored))
            ranged->setValueNotifyingHost (before);
    }
    return true;
}
} // namespace brimvale::plugins
