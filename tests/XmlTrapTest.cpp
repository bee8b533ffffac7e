// JUCE's XML reader never returns from a processing instruction followed by
// text inside an element, and reads past the text's end after a cut-off
// hexadecimal reference. Every reader of outside XML goes through the safe
// parse, so such a text is refused at once instead of hanging the program.

#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosting/ExternalPluginModule.h"
#include "hosting/RandomPresetModule.h"
#include "modules/spectral/ResynthEditText.h"

#include <gtest/gtest.h>

namespace
{
const char* const traps[] = {
    "<RandomPreset plugin=\"tugwave\"><?x?>text</RandomPreset>",
    "<ExternalPlugin><?x?>text</ExternalPlugin>",
    "<SpectralResynth version=\"2\"><?x?>text</SpectralResynth>",
    "<OPALTONE><?x?>text</OPALTONE>",
    "<0>\xff\xff\xff\xff" "0\xff\xff~\xff\xff<?\xed<?<?>\xf3<$", // found by the fuzzer
    // A hexadecimal reference cut off by the end of the text: the reader
    // stepped past the last byte (found by the fuzzer).
    "<SpectralResynth version=\"2\">&#x3",
    "<RandomPreset plugin=\"&#x",
    // An unknown entity name is parsed again as markup; a reference cut off
    // by the name's closing ';' read past the name (found by the fuzzer).
    "<a>&<b>&#X70;</a>",
    "<a>&<b>&#70;</a>",
    "<a x=\"&nbsp;\"/>",
    "<a>&#;</a>",
    "<a>&#1234567890123;</a>",
    // A comment opener inside an attribute is plain text to the reader, so it
    // hides nothing that follows; an unterminated CDATA section hides nothing.
    "<r><a x=\"<!--\"/>&<b>&#x1;--></r>",
    "<r><![CDATA[ <a>&<b>&#x1;</r>",
};
} // namespace

TEST (OutsideXml, TextsThatTrapTheReaderAreRefused)
{
    for (const auto* trap : traps)
    {
        SCOPED_TRACE (trap);
        const auto text = juce::String::fromUTF8 (trap);
        EXPECT_EQ (parseXmlSafely (text), nullptr);

        brimvale::plugins::ExternalPluginModule external;
        external.restoreExtraState (text);
        brimvale::plugins::RandomPresetModule random;
        random.restoreExtraState (text);
        EXPECT_FALSE (random.rolled) << "a refused state is not taken as a restored one";
        const auto state = brimvale::spectral::readEditState (text);
        EXPECT_TRUE (state.edits.empty());

        // The plug-in state form: the magic, the length and the text.
        juce::MemoryBlock block;
        block.append ("VC2!", 4);
        const auto utf8 = text.toRawUTF8();
        const auto length = (juce::uint32) std::strlen (utf8) + 1;
        const auto lengthLe = juce::ByteOrder::swapIfBigEndian (length);
        block.append (&lengthLe, 4);
        block.append (utf8, length);
        brvl_opaltone::OPLTAudioProcessor opaltone;
        const auto before = opaltone.getEditedVced();
        opaltone.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (opaltone.getEditedVced(), before);
    }
}

TEST (OutsideXml, StandardEntitiesAndReferencesStillRead)
{
    auto xml = parseXmlSafely ("<a x=\"&amp;&lt;&gt;&quot;&apos;&#65;&#x42;\"><!-- & --><![CDATA[&]]>t&amp;</a>");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("x"), "&<>\"'AB");
}

// JUCE's single-line writer crashed on an element that follows text inside
// its parent; a saved state holding one is refused instead.
TEST (OutsideXml, AStatePayloadMixingTextAndElementsIsRefused)
{
    const auto noEntries = [] (const juce::String&, juce::MemoryBlock&) { return false; };
    for (const auto* layout : { "lines=\"single\"", "" })
    {
        SCOPED_TRACE (layout);
        auto element = juce::parseXML (juce::String ("<state format=\"xmltext\" ") + layout
                                       + "><a x=\"1\">text<b/></a></state>");
        ASSERT_NE (element, nullptr);
        juce::MemoryBlock bytes;
        juce::String text;
        const bool decoded = decodeStatePayload (*element, noEntries, bytes, text);
        EXPECT_EQ (decoded, juce::String (layout).isEmpty()) << "only the single-line layout cannot write it";
    }
}
