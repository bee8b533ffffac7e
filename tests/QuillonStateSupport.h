/*
 * Unpacks a state archive into named entries and packs such entries into an archive again, so that
 * a test can change one part and keep the rest. Entry order is kept in both directions. Reading
 * the XML gives null if there is no state.xml or it does not parse; replacing it changes nothing
 * but existing entries of that name and adds none.
 */
#pragma once

// Reading and rewriting Quillon's state archive in tests: its entries, its
// state.xml, and archives made of chosen entries.

#include <juce_core/juce_core.h>

#include <vector>

namespace brvl_quillon::test
{
struct Entry
{
    juce::String name;
    juce::MemoryBlock bytes;
};

inline std::vector<Entry> entriesOf (const juce::MemoryBlock& archive)
{
    std::vector<Entry> entries;
    // Reads the archive in place, without a copy, so it must outlive the zip.
    juce::MemoryInputStream in (archive, false);
    juce::ZipFile zip (in);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        Entry e { zip.getEntry (i)->filename, {} };
        std::unique_ptr<juce::InputStream> s (zip.createStreamForEntry (i));
        if (s != nullptr)
            s->readIntoMemoryBlock (e.bytes);
        entries.push_back (std::move (e));
    }
    return entries;
}

inline juce::MemoryBlock archiveOf (const std::vector<Entry>& entries)
{
    // The builder owns the added streams, which hold copies of the bytes. The fixed time keeps the
    // clock out of the archive.
    juce::ZipFile::Builder zip;
    for (const auto& e : entries)
        zip.addEntry (new juce::MemoryInputStream (e.bytes, true), 9, e.name, juce::Time());
    juce::MemoryBlock out;
    juce::MemoryOutputStream stream (out, false);
    zip.writeToStream (stream, nullptr);
    // Trims the block to the bytes written; the stream may have reserved more.
    stream.flush();
    return out;
}

inline std::unique_ptr<juce::XmlElement> stateXmlOf (const juce::MemoryBlock& archive)
{
    for (const auto& e : entriesOf (archive))
        if (e.name == "state.xml")
            return juce::parseXML (e.bytes.toString());
    return nullptr;
}

// The archive with its state.xml replaced by `xml`.
inline juce::MemoryBlock withStateXml (const juce::MemoryBlock& archive, const juce::XmlElement& xml)
{
    auto entries = entriesOf (archive);
    for (auto& e : entries)
        if (e.name == "state.xml")
        {
            const auto text = xml.toString();
            e.bytes = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
    return archiveOf (entries);
}

} // namespace brvl_quillon::test
