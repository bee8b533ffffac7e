#include "hosting/ParameterStateRestore.h"

#include "engine/PatchFiles.h"
#include "hosting/ParameterTreeGuard.h"

#include <cmath>
#include <map>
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
                            LeftOutParameters leftOut, RootTagMatch rootMatch)
{
    if (! isReadableStateSize (data, sizeInBytes, (juce::int64) maxParameterStateBytes))
        return false;
    auto xml = parseBinaryXmlSafely (data, (size_t) sizeInBytes);
    // Exact unless asked otherwise: JUCE's own tag test ignores case, and a
    // tree of another type is saved under that type from then on.
    const auto type = parameters.state.getType().toString();
    if (xml == nullptr
        || (rootMatch == RootTagMatch::exact ? xml->getTagName() != type
                                             : ! xml->getTagName().equalsIgnoreCase (type)))
        return false;
    settleAttributesForValueTree (*xml);

    // The tree is taken as the value-tree state takes it: every child and
    // attribute stays, and of the children that name one parameter (any tag)
    // the last one sets it. Only that child's value is written here: one that
    // does not read as a finite number becomes what the parameter holds, one
    // missing becomes the default (as the value-tree state gives it), and any
    // value is held to the range and the parameter's steps (the value-tree
    // state would keep the text as given and save it again or not, by whether
    // the parameter moved, so the next save would depend on what played
    // before). A parameter the tree leaves out gets a child that keeps its
    // value or takes its default, as asked.
    auto tree = juce::ValueTree::fromXml (*xml);
    std::map<juce::String, juce::ValueTree> last;
    for (auto child : tree)
    {
        const auto id = child.getProperty ("id").toString();
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id));
        if (ranged == nullptr)
            continue;
        last[id] = child;
        // An earlier child of the same id sets the parameter on the way too,
        // so every such child is guarded.
        if (child.hasProperty ("value") && ! isFiniteParameterText (child.getProperty ("value").toString()))
            child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
    }
    std::vector<std::pair<juce::String, float>> exact;
    for (const auto& current : parameters.state)
    {
        const auto id = current.getProperty ("id").toString();
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters.getParameter (id));
        if (ranged == nullptr)
            continue;
        const float held = ranged->convertFrom0to1 (ranged->getValue());
        const float byDefault = ranged->convertFrom0to1 (ranged->getDefaultValue());
        const auto found = last.find (id);
        auto child = found != last.end() ? found->second : juce::ValueTree();
        float stored = leftOut == LeftOutParameters::takeDefault ? byDefault : held;
        if (child.isValid())
            stored = child.hasProperty ("value") ? (float) child.getProperty ("value").toString().getDoubleValue()
                                                 : byDefault;
        else
        {
            child = juce::ValueTree ("PARAM", { { "id", id } });
            tree.appendChild (child, nullptr);
        }
        child.setProperty ("value", ranged->convertFrom0to1 (ranged->convertTo0to1 (stored)), nullptr);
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
