// Tollbell's saved states and preset files from outside: the finite-value
// guard, hostile states and presets (the sound that was there stays), and
// what the preset dialogs do with the file they return.

#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "TollbellTestRig.h"
#include "hosted/tollbell/TollbellPresets.h"
#include "hosted/tollbell/TollbellRegistration.h"
#include "hosting/ParameterTreeGuard.h"
#include "tests/HostedTestSupport.h"

#include <gtest/gtest.h>

using namespace brvl_tollbell;
using namespace TollbellTest;
using namespace brimvale::test;

// Checks the text test alone first, then the pass that uses it on an XML element, where the
// children removed and the order of those kept are both pinned.
TEST (TollbellStateFiles, TheGuardKnowsAFiniteNumber)
{
    struct Case
    {
        const char* text;
        bool finite;
    };
    // The range is that of a float, not a double: 1e39 would fit a double but is past the float
    // limit of about 3.4e38, so it counts as not finite, while -3e38 is still inside. Spaces
    // around a number are accepted and spaces within it are not. Hexadecimal is refused although
    // the C library's number parser would take it.
    const Case cases[] = { { "0", true },    { "-24", true },  { " 12.5 ", true }, { "1e-05", true }, { ".5", true },
                           { "5.", true },   { "+3E2", true }, { "nan", false },   { "NaN", false },  { "-inf", false },
                           { "inf", false }, { "1e999", false }, { "1e39", false }, { "-3e38", true }, { "", false },    { "abc", false },  { "0x10", false },
                           { "1e", false },  { "1.2.3", false }, { "-", false },   { "4 5", false } };
    for (auto c : cases)
        EXPECT_EQ (brimvale::plugins::isFiniteDecimalText (c.text), c.finite) << "'" << c.text << "'";

    juce::XmlElement xml ("PARAMETERS");
    // A nullptr stands for an attribute that is left off the child, which is not the same as an
    // empty one.
    for (auto [tag, id, value] : { std::tuple { "PARAM", "a", "1" }, { "PARAM", "b", "nan" }, { "OTHER", "c", "inf" },
                                   { "PARAM", "d", nullptr }, { "Harmonics", nullptr, "nan" }, { "PARAM", "e", "2" } })
    {
        auto* child = xml.createNewChildElement (tag);
        if (id != nullptr)
            child->setAttribute ("id", id);
        if (value != nullptr)
            child->setAttribute ("value", value);
    }
    // The two removed are b and c. An id together with a non-finite value decides it, not the tag:
    // OTHER goes, Harmonics stays because it has no id, and d stays because it has no value to
    // judge.
    EXPECT_EQ (brimvale::plugins::dropNonFiniteParameterValues (xml), 2);
    juce::StringArray kept;
    for (auto* child : xml.getChildIterator())
        kept.add (child->getTagName() + ":" + child->getStringAttribute ("id"));
    EXPECT_EQ (kept.joinIntoString (" "), "PARAM:a PARAM:d Harmonics: PARAM:e");
}

//==============================================================================
namespace
{
// Packs text the way JUCE stores XML in a state: four marker bytes, a 32-bit little-endian length,
// then the text with its closing zero. Ten bytes of text give a length of 11 and a block of 19
// bytes.
juce::MemoryBlock binaryOf (const juce::String& text)
{
    juce::MemoryBlock block;
    block.append ("VC2!", 4);
    // The extra one counts the terminator, which toRawUTF8 provides, so the append below stays
    // within the string's memory.
    const auto length = (juce::uint32) text.getNumBytesAsUTF8() + 1;
    juce::uint32 le = juce::ByteOrder::swapIfBigEndian (length);
    block.append (&le, 4);
    block.append (text.toRawUTF8(), length);
    return block;
}

// Ids and values go in unescaped, so callers must pass text that is valid inside a quoted
// attribute.
juce::String params (std::initializer_list<std::pair<const char*, const char*>> values, const char* root = "PARAMETERS")
{
    juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + juce::String (root) + ">";
    for (auto& [id, value] : values)
        text << "<PARAM id=\"" << id << "\" value=\"" << value << "\"/>";
    return text + "</" + root + ">";
}

// The gain comes before the nesting and each tag is closed, so depth is the one unusual thing
// here. A loader that applied what it met on the way down would leave gain at -20.
juce::String deeplyNested (int depth)
{
    juce::MemoryOutputStream text;
    text << "<PARAMETERS><PARAM id=\"gain\" value=\"-20\"/>";
    for (int i = 0; i < depth; ++i)
        text << "<a>";
    for (int i = 0; i < depth; ++i)
        text << "</a>";
    text << "</PARAMETERS>";
    return text.toString();
}

// A processor with settings of its own, and what it sounds like.
void makeDistinct (TollbellAudioProcessor& p)
{
    // The gain of -3 differs from the -20 and -30 in the hostile files, so a value that slips
    // through changes both the saved bytes and the sound.
    set (p, "decay", 88.0f);
    set (p, "gain", -3.0f);
    set (p, "res2_enabled", 1.0f);
    set (p, "res2_pitch", 7.0f);
}

// Prepares the processor again and feeds it the same seeded noise, so two processors with equal
// settings can be compared sample for sample. The 4800 samples make 18 full blocks and a last one
// of 192.
std::vector<float> soundOf (TollbellAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 256);
    return run (p, 4800, 256, noise()).left;
}

struct Hostile
{
    const char* name;
    juce::MemoryBlock bytes;
};

// Builds the raw bytes once for both routes: they are written to disk unchanged as presets, and
// asState gives them a binary header where they lack one.
std::vector<Hostile> hostileFiles()
{
    std::vector<Hostile> files;
    auto add = [&] (const char* name, const juce::MemoryBlock& b) { files.push_back ({ name, b }); };
    auto text = [] (const juce::String& t) { return juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8()); };

    // Not one of the five values is finite, so the document parses but has nothing left to apply.
    const auto nan = params ({ { "decay", "nan" }, { "gain", "inf" }, { "engine", "NaN" }, { "res1_note", "-inf" },
                               { "res2_pitch", "nan" } });
    add ("nan values", text (nan));
    add ("100,000-deep nesting", text (deeplyNested (100000)));
    {
        const std::string child = "<PARAM id=\"gain\" value=\"-30\"/>";
        juce::MemoryBlock big ((size_t) 50 << 20);
        auto* bytes = (char*) big.getData();
        // The 30-byte child is repeated up to the last byte, which cuts the final copy after 20
        // bytes, and the root is never closed. The root tag then overwrites the first 12 bytes.
        for (size_t at = 0; at < big.getSize(); ++at)
            bytes[at] = child[at % child.size()];
        std::memcpy (bytes, "<PARAMETERS>", 12);
        add ("50 MB", big);
    }
    add ("the wrong root", text (params ({ { "gain", "-30" } }, "PLUGINSTATE")));
    // Root names are compared with case, so this must be refused just like a different name.
    add ("the root in other case", text (params ({ { "gain", "-30" } }, "parameters")));
    add ("not XML", text ("gain=-30"));
    {
        auto truncated = binaryOf (params ({ { "gain", "-30" } }));
        // Only the tail is cut. The length in the header still counts the 20 bytes that are gone.
        truncated.setSize (truncated.getSize() - 20);
        add ("a \"VC2!\" length past the end", truncated);
    }
    return files;
}

// States in JUCE's binary form; the XML ones wrapped with their true length.
juce::MemoryBlock asState (const Hostile& h)
{
    // The size is tested first so that memcmp never reads past a block shorter than the marker. A
    // block that already has its header passes unchanged, which keeps the wrong length of the
    // truncated case.
    if (h.bytes.getSize() >= 4 && std::memcmp (h.bytes.getData(), "VC2!", 4) == 0)
        return h.bytes;
    juce::MemoryBlock block ("VC2!", 4);
    // One more than the content, to match the single byte appended after it.
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) h.bytes.getSize() + 1);
    block.append (&length, 4);
    block.append (h.bytes.getData(), h.bytes.getSize());
    block.append ("", 1);
    return block;
}
} // namespace

TEST (TollbellStateFiles, HostileStatesAndPresetsLeaveTheSoundThatWasThere)
{
    TollbellAudioProcessor reference;
    makeDistinct (reference);
    const auto sound = soundOf (reference);
    // Taken after the reference has rendered, whereas p and q are read before they do, so the
    // comparison also relies on rendering leaving the state alone.
    const auto savedState = stateBytes (reference);
    TemporaryFolder temp;

    for (const auto& h : hostileFiles())
    {
        // Each case gets new processors, one for the state and one for the preset, so nothing
        // carries over from an earlier case or from the other route.
        TollbellAudioProcessor p;
        makeDistinct (p);
        const auto state = asState (h);
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (stateBytes (p), savedState) << "state: " << h.name;
        EXPECT_EQ (soundOf (p), sound) << "state: " << h.name;

        TollbellAudioProcessor q;
        makeDistinct (q);
        const auto file = temp.folder.getChildFile ("hostile.xml");
        ASSERT_TRUE (file.replaceWithData (h.bytes.getData(), h.bytes.getSize()));
        const auto status = completePresetLoad (q, file);
        // The exception is found by its name, so renaming that entry in hostileFiles means
        // changing it here too.
        if (juce::String (h.name) == "nan values")
            EXPECT_EQ (status, "Loaded") << "parse fine, nothing applied";
        else
            EXPECT_EQ (status, "Load failed") << h.name;
        EXPECT_EQ (stateBytes (q), savedState) << "preset: " << h.name;
        EXPECT_EQ (soundOf (q), sound) << "preset: " << h.name;
    }

    // A folder, a missing file, no file.
    TollbellAudioProcessor p;
    EXPECT_EQ (completePresetLoad (p, temp.folder), "Load failed");
    EXPECT_EQ (completePresetLoad (p, temp.folder.getChildFile ("missing.xml")), "Load failed");
    // An empty juce::File gives an empty status, not a failure, which keeps "nothing chosen" apart
    // from "could not load".
    EXPECT_EQ (completePresetLoad (p, juce::File()), "");
}

// Finite values beside the non-finite ones still apply, in linear time over
// a state of 130,000 children.
TEST (TollbellStateFiles, NonFiniteValuesAreDroppedAndTheRestApplies)
{
    TollbellAudioProcessor p;
    juce::MemoryOutputStream text;
    // The two good values sit at opposite ends of the state, so both apply only if the whole list
    // of bad children between them is worked through.
    text << "<PARAMETERS><PARAM id=\"decay\" value=\"20\"/>";
    for (int i = 0; i < 130000; ++i)
        text << "<PARAM id=\"gain\" value=\"nan\"/>";
    text << "<PARAM id=\"drk_res3_fine\" value=\"-7.5\"/></PARAMETERS>";
    const auto state = binaryOf (text.toString());
    // The bad children alone come to 3.9 million bytes. Above the limit the test would no longer
    // be about dropping values, so it stops here instead.
    ASSERT_LT (state.getSize(), TollbellAudioProcessor::maxStateBytes);
    // Set beforehand so that a kept value can be told from one that was reset.
    set (p, "gain", -9.0f);
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (get (p, "decay"), 20.0f);
    EXPECT_NEAR (get (p, "drk_res3_fine"), -7.5f, 1e-4f);
    EXPECT_EQ (get (p, "gain"), -9.0f) << "kept, as if it were missing";
    EXPECT_TRUE (allFinite (soundOf (p)));
}

// An attribute given twice (the value tree and the parameters would each
// read another id, and the saved state lost a parameter) and a lying
// "base64:" attribute (the value tree would decode it at the size it claims):
// the state applies as if only the first id were there, and what it saves
// reads back to itself.
TEST (TollbellStateFiles, DoubledAndBinaryAttributesStillRoundTrip)
{
    const auto state = binaryOf ("<PARAMETERS base64:lie=\"-1.AAAA\"><PARAM id=\"decay\" value=\"20\"/>"
                                 "<PARAM id=\"res2_color\"  id=\"crs_oversample_2x\" value=\"10.0\"/>"
                                 "<PARAM id=\"gain\" value=\"-6\" base64:x=\"2000000000.AAAA\"/></PARAMETERS>");
    TollbellAudioProcessor p;
    EXPECT_NO_THROW (p.setStateInformation (state.getData(), (int) state.getSize()));
    EXPECT_EQ (get (p, "decay"), 20.0f);
    EXPECT_EQ (get (p, "res2_color"), 10.0f);
    EXPECT_EQ (get (p, "gain"), -6.0f);
    // Loading the save into a new processor and saving again must give identical bytes, which
    // would expose an id that was stored under another name or lost.
    const auto saved = stateBytes (p);
    TollbellAudioProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_EQ (stateBytes (q), saved);
}

//==============================================================================
TEST (TollbellStateFiles, PresetFilesSaveUnderTheirOwnExtension)
{
    TemporaryFolder temp;
    TollbellAudioProcessor p;
    set (p, "engine", 2.0f);
    set (p, "crs_decay", 66.0f);

    struct Case
    {
        const char* chosen;
        const char* written;
    };
    // A missing extension is added, a foreign one is replaced, and .xml is left as it is.
    for (auto c : { Case { "Bell", "Bell.xml" }, Case { "Chime.txt", "Chime.xml" }, Case { "Gong.xml", "Gong.xml" } })
    {
        juce::String status;
        // The status is read straight after the call, so this relies on the callback having run
        // before the call returns. The second callback fails the test, because none of the three
        // files exists yet.
        completePresetSave (p, temp.folder.getChildFile (c.chosen), [&] (const juce::String& s) { status = s; },
                            [] (const juce::File&, std::function<void (bool)>) { FAIL() << "nothing to replace"; });
        EXPECT_EQ (status, "Saved") << c.chosen;
        const auto file = temp.folder.getChildFile (c.written);
        ASSERT_TRUE (file.existsAsFile()) << c.written;
        auto xml = juce::parseXML (file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("presetName"), file.getFileNameWithoutExtension());
        EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "4.0");
        // Pins the number of saved children, so this figure has to follow when a parameter is
        // added or removed.
        EXPECT_EQ (xml->getNumChildElements(), 272);
    }
    const auto text = temp.folder.getChildFile ("Bell.xml").loadFileAsString();
    // Pins the start of the file byte for byte, including the CRLF line ends and the blank line
    // before the root.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS")) << text.substring (0, 80);

    // Chime.txt names Chime.xml, which is there now: asked again, and a no writes nothing.
    set (p, "crs_decay", 11.0f);
    bool asked = false;
    // A marker that shows whether the status callback ran: after a refusal it must still be there.
    juce::String status = "none";
    completePresetSave (p, temp.folder.getChildFile ("Chime.txt"), [&] (const juce::String& s) { status = s; },
                        [&] (const juce::File& existing, std::function<void (bool)> answer) {
                            // The question must name the file that would be overwritten, not the
                            // one that was typed.
                            asked = existing.getFileName() == "Chime.xml";
                            answer (false);
                        });
    EXPECT_TRUE (asked);
    EXPECT_EQ (status, "none");

    // A folder that does not exist: "Save failed", the state untouched.
    const auto before = stateBytes (p);
    // The empty question callback would throw if called, so a failed save must not get as far as
    // asking.
    completePresetSave (p, temp.folder.getChildFile ("no/such/folder/Bell"), [&] (const juce::String& s) { status = s; },
                        {});
    EXPECT_EQ (status, "Save failed");
    EXPECT_EQ (stateBytes (p), before);

    // Loading Chime selects Crisp again with what it held.
    TollbellAudioProcessor q;
    EXPECT_EQ (completePresetLoad (q, temp.folder.getChildFile ("Chime.xml")), "Loaded");
    EXPECT_EQ (q.getEngine(), 2);
    // 66 is from the first save. Had the refused save been written after all, this would read 11.
    EXPECT_EQ (get (q, "crs_decay"), 66.0f);
    EXPECT_EQ (q.getValueTreeState().state["presetName"].toString(), "Chime");
}

TEST (TollbellStateFiles, LoadingAPresetReplacesTheTreeButKeepsWhatItLeavesOut)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("old.xml");
    file.replaceWithText ("<PARAMETERS ui_scale=\"2\" presetName=\"Old\" pluginVersion=\"3.0\" colourway=\"x\">"
                          "<PARAM id=\"center_mode\" value=\"0\"/><PARAM id=\"decay\" value=\"44\"/>"
                          "<PARAM id=\"gain\" value=\"-4\"/></PARAMETERS>");
    TollbellAudioProcessor p;
    p.getValueTreeState().state.setProperty ("ui_scale", 1.5, nullptr);
    // The file also has a "decay", of 44, but in this layout it belongs to crs_decay. The 12 set
    // here must therefore survive, and 44 must turn up under the other id.
    set (p, "decay", 12.0f);
    set (p, "nat_res4_gain", -6.0f);
    ASSERT_TRUE (loadTollbellPresetFile (p, file));
    // The oldest layout: the Crisp set, Crisp selected.
    EXPECT_EQ (p.getEngine(), 2);
    EXPECT_EQ (get (p, "crs_decay"), 44.0f);
    EXPECT_EQ (get (p, "crs_center_mode"), 0.0f);
    EXPECT_EQ (get (p, "gain"), -4.0f);
    EXPECT_EQ (get (p, "decay"), 12.0f) << "left out, so kept";
    EXPECT_EQ (get (p, "nat_res4_gain"), -6.0f);
    EXPECT_EQ ((double) p.getValueTreeState().state["ui_scale"], 2.0);

    // Saved again: the attributes keep their places and take the new values.
    const auto again = temp.folder.getChildFile ("New.xml");
    // The preset name comes from the file name, so "Old" becomes "New", and the version becomes
    // the current one. The unknown colourway attribute is carried along.
    ASSERT_TRUE (p.savePresetFile (again));
    auto xml = juce::parseXML (again);
    ASSERT_NE (xml, nullptr);
    juce::StringArray attributes;
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        attributes.add (xml->getAttributeName (i) + "=" + xml->getAttributeValue (i));
    EXPECT_EQ (attributes.joinIntoString (" "), "ui_scale=2 presetName=New pluginVersion=4.0 colourway=x");

    // A preset without "ui_scale" takes it away.
    file.replaceWithText ("<PARAMETERS><PARAM id=\"gain\" value=\"-1\"/></PARAMETERS>");
    ASSERT_TRUE (loadTollbellPresetFile (p, file));
    // Tree properties and parameters differ here: a property the preset lacks disappears, while a
    // parameter it lacks keeps its value.
    EXPECT_FALSE (p.getValueTreeState().state.hasProperty ("ui_scale"));

    // The loader refuses other processors.
    TestHostedProcessor other;
    // The same file has just loaded into a Tollbell processor, so the refusal can only come from
    // the type of the processor.
    EXPECT_FALSE (loadTollbellPresetFile (other, file));
    EXPECT_EQ (TollbellAudioProcessor::getPresetFolder().getFileName(), "Tollbell Presets");
    // Only the last two folder names are checked, since what lies above them depends on the
    // machine.
    EXPECT_EQ (TollbellAudioProcessor::getPresetFolder().getParentDirectory().getFileName(), "BrimVale");
}
