#include "engine/XmlAttributes.h"
#include "engine/StateText.h"

#include <algorithm>
#include <cstring>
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

size_t utf8Bytes (const juce::String& text) { return std::strlen (text.toRawUTF8()); }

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

//==============================================================================
namespace
{
// The characters JUCE writes as they are; every other one it escapes.
constexpr char plainXmlCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                      " .,;:-()_+=?!$#@[]/|*%~{}'\\";

void writeEscaped (juce::OutputStream& out, const juce::String& text, bool changeNewLines)
{
    const char* p = text.toRawUTF8();
    for (;;)
    {
        const size_t run = std::strspn (p, plainXmlCharacters);
        if (run > 0)
            out.write (p, run);
        p += run;
        if (*p == 0)
            return;
        juce::CharPointer_UTF8 next (p);
        const auto c = (juce::uint32) next.getAndAdvance();
        p = next.getAddress();
        switch (c)
        {
            case '&': out << "&amp;"; break;
            case '"': out << "&quot;"; break;
            case '>': out << "&gt;"; break;
            case '<': out << "&lt;"; break;
            case '\n':
            case '\r':
                if (! changeNewLines)
                {
                    out << (char) c;
                    break;
                }
                [[fallthrough]];
            default: out << "&#" << ((int) c) << ';'; break;
        }
    }
}

// A line break where the layout has them. JUCE's own writer also reaches for
// one in a single-line layout, after a text beside an element that has
// children of its own, and reads a null pointer there; this writes none.
void writeNewLine (juce::OutputStream& out, const char* newLine)
{
    if (newLine != nullptr)
        out << newLine;
}

void writeElement (const juce::XmlElement& e, juce::OutputStream& out, int indentation, int lineWrapLength,
                   const char* newLine)
{
    if (indentation >= 0)
        out.writeRepeatedByte (' ', (size_t) indentation);

    if (e.isTextElement())
    {
        writeEscaped (out, e.getText(), false);
        return;
    }

    const auto& tag = e.getTagName();
    out.writeByte ('<');
    out << tag;
    {
        const auto attributeIndent = (size_t) (indentation + tag.length() + 1);
        int lineLength = 0;
        for (auto* node = attributeList (e).get(); node != nullptr; node = node->nextListItem.get())
        {
            if (lineLength > lineWrapLength && indentation >= 0)
            {
                writeNewLine (out, newLine);
                out.writeRepeatedByte (' ', attributeIndent);
                lineLength = 0;
            }
            const auto start = out.getPosition();
            out.writeByte (' ');
            out << node->name;
            out.write ("=\"", 2);
            writeEscaped (out, node->value, true);
            out.writeByte ('"');
            lineLength += (int) (out.getPosition() - start);
        }
    }

    auto* child = e.getFirstChildElement();
    if (child == nullptr)
    {
        out.write ("/>", 2);
        return;
    }
    out.writeByte ('>');
    bool lastWasText = false;
    for (; child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
        {
            writeEscaped (out, child->getText(), false);
            lastWasText = true;
            continue;
        }
        if (indentation >= 0 && ! lastWasText)
            writeNewLine (out, newLine);
        writeElement (*child, out, lastWasText ? 0 : (indentation + (indentation >= 0 ? 2 : 0)), lineWrapLength,
                      newLine);
        lastWasText = false;
    }
    if (indentation >= 0 && ! lastWasText)
    {
        writeNewLine (out, newLine);
        out.writeRepeatedByte (' ', (size_t) indentation);
    }
    out.write ("</", 2);
    out << tag;
    out.writeByte ('>');
}

// Somewhat more than the bytes the document's texts take, so a stream
// writing it into memory grows once or twice rather than at every megabyte.
size_t roughXmlBytes (const juce::XmlElement& e)
{
    if (e.isTextElement())
        return utf8Bytes (e.getText()) + 16;
    size_t bytes = 2 * utf8Bytes (e.getTagName()) + 16;
    for (auto* node = attributeList (e).get(); node != nullptr; node = node->nextListItem.get())
        bytes += utf8Bytes (node->name.toString()) + utf8Bytes (node->value) + 16;
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        bytes += roughXmlBytes (*child);
    return bytes;
}
// The bytes every writing of `e` holds at the least: its texts, names and
// values unescaped, each tag once.
size_t leastXmlBytes (const juce::XmlElement& e)
{
    if (e.isTextElement())
        return utf8Bytes (e.getText());
    size_t bytes = utf8Bytes (e.getTagName());
    for (auto* node = attributeList (e).get(); node != nullptr; node = node->nextListItem.get())
        bytes += utf8Bytes (node->name.toString()) + utf8Bytes (node->value);
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        bytes += leastXmlBytes (*child);
    return bytes;
}
} // namespace

void writeXml (const juce::XmlElement& element, juce::OutputStream& out, const juce::XmlElement::TextFormat& format)
{
    const char* const newLine = format.newLineChars;
    auto endHeader = [&] (bool twice) {
        if (newLine == nullptr)
            out.writeByte (' ');
        else
        {
            out << newLine;
            if (twice)
                out << newLine;
        }
    };
    if (format.customHeader.isNotEmpty())
    {
        out << format.customHeader;
        endHeader (true);
    }
    else if (format.addDefaultHeader)
    {
        out << "<?xml version=\"1.0\" encoding=\"";
        if (format.customEncoding.isNotEmpty())
            out << format.customEncoding;
        else
            out << "UTF-8";
        out << "\"?>";
        endHeader (true);
    }
    if (format.dtd.isNotEmpty())
    {
        out << format.dtd;
        endHeader (false);
    }

    writeElement (element, out, newLine == nullptr ? -1 : 0, format.lineWrapLength, newLine);

    if (newLine != nullptr)
        out << newLine;
}

juce::String toXmlText (const juce::XmlElement& element, const juce::XmlElement::TextFormat& format)
{
    juce::MemoryOutputStream out (roughXmlBytes (element) + 2048);
    writeXml (element, out, format);
    // Every byte came from a valid text or is ASCII.
    return textOfUtf8 (out.getData(), out.getDataSize());
}

bool copyXmlToBinary (const juce::XmlElement& element, juce::MemoryBlock& destData, size_t maxBytes)
{
    // The layout JUCE's own reader takes: its magic number, the text's byte
    // count, the single-line text and a terminating zero.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;
    // A document that cannot fit is refused before it takes the memory.
    maxBytes = std::min (maxBytes, maxBinaryXmlBytes);
    if (leastXmlBytes (element) + 9 > maxBytes)
    {
        destData.reset();
        return false;
    }
    destData.setSize (roughXmlBytes (element) + 64);
    {
        juce::MemoryOutputStream out (destData, false);
        out.writeInt ((int) magicXmlNumber);
        out.writeInt (0);
        writeXml (element, out, juce::XmlElement::TextFormat().singleLine());
        out.writeByte (0);
    }
    if (destData.getSize() > maxBytes)
    {
        destData.reset();
        return false;
    }
    static_cast<juce::uint32*> (destData.getData())[1] =
        juce::ByteOrder::swapIfBigEndian ((juce::uint32) destData.getSize() - 9);
    return true;
}
} // namespace brimvale::xml
