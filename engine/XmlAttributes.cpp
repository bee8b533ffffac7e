#include "engine/XmlAttributes.h"

#include <type_traits>

namespace brimvale::xml
{
namespace
{
// JUCE 7 offers no way to step through an element's attribute list, only to
// index it. The list itself is reached here through the one route C++ leaves
// to a private member, an explicit instantiation naming its address; nothing
// of the list is changed but through LinkedListPointer's own operations.
struct AttributeListTag
{
    friend auto attributeListMember (AttributeListTag);
};

template <typename Tag, auto Member>
struct AttributeListAccess
{
    friend auto attributeListMember (Tag) { return Member; }
};

template struct AttributeListAccess<AttributeListTag, &juce::XmlElement::attributes>;

auto& attributeList (juce::XmlElement& element) { return element.*attributeListMember (AttributeListTag {}); }

const auto& attributeList (const juce::XmlElement& element)
{
    return element.*attributeListMember (AttributeListTag {});
}
} // namespace

void forEachAttribute (const juce::XmlElement& element,
                       const std::function<void (const juce::Identifier&, const juce::String&)>& visit)
{
    for (auto* node = attributeList (element).get(); node != nullptr; node = node->nextListItem.get())
        visit (node->name, node->value);
}

int editAttributes (juce::XmlElement& element, const std::function<bool (const juce::Identifier&, juce::String&)>& edit)
{
    int removed = 0;
    auto* link = &attributeList (element);
    while (auto* node = link->get())
    {
        if (edit (node->name, node->value))
        {
            link = &node->nextListItem;
            continue;
        }
        delete link->removeNext();
        ++removed;
    }
    return removed;
}

int keepFirstAttributes (juce::XmlElement& element, int limit)
{
    auto* link = &attributeList (element);
    for (int i = 0; i < limit && link->get() != nullptr; ++i)
        link = &link->get()->nextListItem;
    int removed = 0;
    while (link->get() != nullptr)
    {
        delete link->removeNext();
        ++removed;
    }
    return removed;
}
} // namespace brimvale::xml
