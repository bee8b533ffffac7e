#include "hosting/ParameterTreeGuard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace brimvale::plugins
{
bool isFiniteDecimalText (const juce::String& text)
{
    const auto t = text.trim();
    auto p = t.getCharPointer();
    auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

    if (*p == '+' || *p == '-')
        ++p;
    int digits = 0;
    while (isDigit (*p))
    {
        ++p;
        ++digits;
    }
    if (*p == '.')
    {
        ++p;
        while (isDigit (*p))
        {
            ++p;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (! isDigit (*p))
            return false;
        while (isDigit (*p))
            ++p;
    }
    return *p == 0 && std::isfinite (t.getDoubleValue());
}

int dropNonFiniteParameterValues (juce::XmlElement& state, juce::StringRef idAttribute, juce::StringRef valueAttribute)
{
    auto isBad = [&] (const juce::XmlElement& child) {
        return child.hasAttribute (idAttribute) && child.hasAttribute (valueAttribute)
               && ! isFiniteDecimalText (child.getStringAttribute (valueAttribute));
    };
    bool any = false;
    for (auto* child = state.getFirstChildElement(); child != nullptr && ! any; child = child->getNextElement())
        any = isBad (*child);
    if (! any)
        return 0;

    auto children = takeChildElements (state);
    const auto before = children.size();
    children.erase (std::remove_if (children.begin(), children.end(), [&] (const auto& c) { return isBad (*c); }),
                    children.end());
    const int removed = (int) (before - children.size());
    putChildElements (state, std::move (children));
    return removed;
}

int addMissingParameterValues (juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters)
{
    std::set<juce::String> named;
    for (const auto& child : tree)
        if (child.hasProperty ("id"))
            named.insert (child.getProperty ("id").toString());
    int added = 0;
    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || parameters.getParameter (ranged->paramID) != ranged || named.count (ranged->paramID) != 0)
            continue;
        tree.appendChild (juce::ValueTree ("PARAM", { { "id", ranged->paramID },
                                                      { "value", ranged->convertFrom0to1 (ranged->getValue()) } }),
                          nullptr);
        ++added;
    }
    return added;
}

std::vector<std::unique_ptr<juce::XmlElement>> takeChildElements (juce::XmlElement& parent)
{
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    children.reserve ((size_t) parent.getNumChildElements()); // nothing can throw once they move
    // Taken from the head, each removal is constant time.
    while (auto* child = parent.getFirstChildElement())
    {
        parent.removeChildElement (child, false);
        children.emplace_back (child);
    }
    return children;
}

void putChildElements (juce::XmlElement& parent, std::vector<std::unique_ptr<juce::XmlElement>> children)
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        parent.prependChildElement (it->release());
}
} // namespace brimvale::plugins
