#pragma once

// One pass over the attributes of a juce::XmlElement. JUCE keeps them in a
// singly linked list and getAttributeName (i) / getAttributeValue (i) walk it
// from its head at every call, so a loop over an element of n attributes by
// index costs n * n / 2 steps: with the attributes of a state from another
// person that is minutes. These walk the list once.
//
// Threads: any; the element must not be changed by another thread meanwhile.

#include <juce_core/juce_core.h>

#include <functional>

namespace brimvale::xml
{
// Calls `visit` with each attribute's name and value, in document order.
void forEachAttribute (const juce::XmlElement& element,
                       const std::function<void (const juce::Identifier& name, const juce::String& value)>& visit);

// Calls `edit` with each attribute's name and value, in document order; the
// value may be changed in place, and an attribute for which `edit` returns
// false is removed. Returns the number removed.
int editAttributes (juce::XmlElement& element,
                    const std::function<bool (const juce::Identifier& name, juce::String& value)>& edit);

// Keeps the first `limit` attributes of the element and removes the rest.
// Returns the number removed.
int keepFirstAttributes (juce::XmlElement& element, int limit);

// What XmlElement::writeTo writes for the element in that format, byte for
// byte, but in runs: JUCE hands the stream one character at a time, which
// for a document of tens of megabytes (states of long samples) costs
// seconds, and under the sanitizers a minute.
void writeXml (const juce::XmlElement& element, juce::OutputStream& out,
               const juce::XmlElement::TextFormat& format = {});
// XmlElement::toString, the same way.
juce::String toXmlText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format = {});
// AudioProcessor::copyXmlToBinary, the same way. The layout counts its text
// in 32 bits and a host hands a state back through an int, so a document past
// maxBinaryXmlBytes (or a lower maxBytes) cannot come back: it is not
// written (destData is left empty) and false returned.
constexpr size_t maxBinaryXmlBytes = 0x7fffffff;
bool copyXmlToBinary (const juce::XmlElement& element, juce::MemoryBlock& destData,
                      size_t maxBytes = maxBinaryXmlBytes);

} // namespace brimvale::xml
