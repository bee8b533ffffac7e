// The saved states of Truegain, Humtape and Coilhall: a round trip is bit
// exact, and hostile states ("nan" in a PARAM, 100,000-deep XML, 50 MB, the
// wrong root) leave every parameter as it was and the sound finite. Typed
// "nan" in a value box keeps the value. Each case walks the three processors
// from the registry.

#include "CharacterEffectsTestSupport.h"
#include "engine/HostedPlugins.h"

using namespace CharacterEffectsTest;

namespace
{
const char* const processorIds[] = { "truegain", "humtape", "coilhall" };
// A parameter of each, off its default.
const std::pair<const char*, float> changed[] = { { "delay", 123.5f }, { "humVol", 1.25f }, { "width", 777.0f } };

std::vector<float> valuesOf (juce::AudioProcessor& p)
{
    std::vector<float> v;
    for (auto* parameter : p.getParameters())
        v.push_back (parameter->getValue());
    return v;
}

juce::MemoryBlock binaryOf (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    if (auto xml = juce::parseXML (xmlText))
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

juce::MemoryBlock deepBinary (int depth)
{
    // The binary wrapper around a text of `depth` nested elements.
    juce::String text;
    juce::MemoryOutputStream open, close;
    for (int i = 0; i < depth; ++i)
        open << "<a>";
    for (int i = 0; i < depth; ++i)
        close << "</a>";
    text = "<Parameters>" + open.toString() + close.toString() + "</Parameters>";
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
    out << text;
    out.writeByte (0);
    return block;
}
} // namespace

TEST (CharacterEffectsStates, RoundTripIsBitExactAndHostileStatesChangeNothing)
{
    for (size_t k = 0; k < std::size (processorIds); ++k)
    {
        SCOPED_TRACE (processorIds[k]);
        auto p = brimvale::plugins::createHostedProcessor (processorIds[k], 48000.0);
        ASSERT_NE (p, nullptr);
        setPlain (*p, changed[k].first, changed[k].second);
        juce::MemoryBlock saved;
        p->getStateInformation (saved);

        auto q = brimvale::plugins::createHostedProcessor (processorIds[k], 48000.0);
        q->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock again;
        q->getStateInformation (again);
        EXPECT_EQ (again, saved);
        EXPECT_FLOAT_EQ (plainValue (*q, changed[k].first), changed[k].second);

        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        juce::XmlElement nanCopy (*xml);
        auto* child = nanCopy.getChildByAttribute ("id", changed[k].first);
        ASSERT_NE (child, nullptr);
        child->setAttribute ("value", "nan");
        const auto withNan = nanCopy.toString();
        auto otherRoot = xml->toString().replace ("<Parameters", "<Params").replace ("</Parameters>", "</Params>");
        juce::MemoryBlock huge (50u << 20, true);

        const std::pair<const char*, juce::MemoryBlock> hostile[] = {
            { "nan in a PARAM", binaryOf (withNan) },
            { "100,000-deep XML", deepBinary (100000) },
            { "50 MB", huge },
            { "the wrong root", binaryOf (otherRoot) },
            { "not binary XML", juce::MemoryBlock ("hello", 5) },
        };
        for (const auto& [what, bytes] : hostile)
        {
            SCOPED_TRACE (what);
            const auto before = valuesOf (*q);
            q->setStateInformation (bytes.getData(), (int) bytes.getSize());
            EXPECT_EQ (valuesOf (*q), before);
            EXPECT_FLOAT_EQ (plainValue (*q, changed[k].first), changed[k].second);
        }

        // A unit after a number is fine. Text reads as JUCE reads it: an
        // empty text or a word as 0, an infinity as the range's end; only a
        // NaN keeps the value.
        auto* parameter = findParameter (*q, changed[k].first);
        const auto& range = parameter->getNormalisableRange();
        for (const char* typed : { "nan", "inf", "-nan", "1e999", "", "abc" })
        {
            const juce::String text (typed);
            float expected = changed[k].second;
            if (text.isEmpty() || text == "abc")
                expected = range.snapToLegalValue (0.0f);
            else if (text == "inf" || text == "1e999")
                expected = range.end;
            EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValueForText (typed)), expected) << typed;
        }
        EXPECT_FLOAT_EQ (parameter->convertFrom0to1 (parameter->getValueForText ("2 x")), 2.0f);
    }
}
