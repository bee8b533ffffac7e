// Patches and host states are written by the engine's own XML writer, which
// writes texts in runs instead of a character at a time. Saved files rely on
// every byte: the writer must give exactly what JUCE's writeTo, toString and
// copyXmlToBinary give, in every layout the engine and the readers use.

#include "engine/XmlAttributes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace
{
// Every character JUCE writes as itself, every one it escapes, line breaks
// of both kinds, characters beyond ASCII (two, three and four bytes) and a
// character just past the plain ones.
juce::String everyKindOfCharacter()
{
    juce::String text;
    for (juce::juce_wchar c = 1; c < 128; ++c)
        text += juce::String::charToString (c);
    text += juce::String::charToString ((juce::juce_wchar) 0xe9) + juce::String::charToString ((juce::juce_wchar) 0x20ac)
            + juce::String::charToString ((juce::juce_wchar) 0x1f600) + "\r\n" + "end";
    return text;
}

std::unique_ptr<juce::XmlElement> documentOf (const char* which)
{
    const juce::String kind (which);
    auto root = std::make_unique<juce::XmlElement> ("Root");
    if (kind == "characters")
    {
        root->setAttribute ("all", everyKindOfCharacter());
        root->addTextElement (everyKindOfCharacter());
        root->createNewChildElement ("Inner")->setAttribute ("x", "\"<&>\"");
    }
    else if (kind == "mixed")
    {
        // Text beside elements: the indentation stops after a text. (JUCE's
        // single-line writer cannot write an element with children after a
        // text, so there is none.)
        auto* a = root->createNewChildElement ("A");
        a->createNewChildElement ("B")->addTextElement ("inside");
        a->createNewChildElement ("C");
        root->addTextElement (" after");
        root->createNewChildElement ("D")->setAttribute ("d", 1);
        root->addTextElement ("");
        root->addTextElement ("two texts in a row");
        root->createNewChildElement ("F");
    }
    else if (kind == "wrapped")
    {
        // Attributes past the wrap length go onto lines of their own.
        auto* e = root->createNewChildElement ("Element");
        for (int i = 0; i < 40; ++i)
            e->setAttribute ("attribute" + juce::String (i), juce::String::repeatedString ("v", i * 3));
        e->createNewChildElement ("Empty");
    }
    else if (kind == "deep")
    {
        auto* e = root.get();
        for (int i = 0; i < 30; ++i)
        {
            e->setAttribute ("level", i);
            e = e->createNewChildElement ("L" + juce::String (i));
        }
        e->addTextElement (juce::String::repeatedString ("long text ", 10000));
    }
    return root;
}
} // namespace

TEST (XmlWriting, EveryLayoutIsWhatJuceWrites)
{
    struct Layout
    {
        const char* name;
        juce::XmlElement::TextFormat format;
    };
    auto custom = [] {
        juce::XmlElement::TextFormat f;
        f.customHeader = "<?xml version=\"1.1\"?>";
        f.dtd = "<!DOCTYPE Root>";
        f.lineWrapLength = 10;
        f.newLineChars = "\n";
        return f;
    };
    auto encoding = [] {
        juce::XmlElement::TextFormat f;
        f.customEncoding = "ISO-8859-1";
        f.dtd = "<!DOCTYPE Root>";
        return f.singleLine();
    };
    const Layout layouts[] = {
        { "the default", {} },
        { "single line", juce::XmlElement::TextFormat().singleLine() },
        { "without a header", juce::XmlElement::TextFormat().withoutHeader() },
        { "single line without a header", juce::XmlElement::TextFormat().singleLine().withoutHeader() },
        { "a header, a DTD, short lines and other line breaks", custom() },
        { "an encoding and a DTD on one line", encoding() },
    };

    for (const char* which : { "characters", "mixed", "wrapped", "deep" })
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (juce::String (which) + ", " + layout.name);
            const auto document = documentOf (which);

            juce::MemoryOutputStream theirs, ours;
            document->writeTo (theirs, layout.format);
            brimvale::xml::writeXml (*document, ours, layout.format);
            ASSERT_EQ (ours.getDataSize(), theirs.getDataSize());
            EXPECT_EQ (std::memcmp (ours.getData(), theirs.getData(), ours.getDataSize()), 0);

            EXPECT_TRUE (brimvale::xml::toXmlText (*document, layout.format) == document->toString (layout.format));
        }

    for (const char* which : { "characters", "mixed", "wrapped", "deep" })
    {
        SCOPED_TRACE (which);
        const auto document = documentOf (which);
        juce::MemoryBlock theirs, ours ("something there before", 22);
        juce::AudioProcessor::copyXmlToBinary (*document, theirs);
        brimvale::xml::copyXmlToBinary (*document, ours);
        EXPECT_TRUE (ours == theirs) << "over what the block held before, as JUCE writes it";
    }
}
