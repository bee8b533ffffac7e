// The patch XML writer and reader through the processor: file and plug-in
// state round trips, what the reader makes of damaged or hostile files, and
// saving.

#include "EditTestModules.h"
#include "TestModules.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/Theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{
using P = BrimvaleZuzaderAudioProcessor;

// Describes a sampler type whose parameters cover the cases the reader and writer treat
// differently: a plain range, a choice stored by name, a button that is not stored, a parameter
// with its own value for files that lack it, and a range that goes below zero.
ModuleInfo makePatchTestSamplerInfo()
{
    ModuleInfo info;
    info.id = "util.testpatchsampler";
    info.name = "Patch Test Sampler";
    info.listed = false;
    auto env = PortInfo::controlOut ("envOut", "Env Out");
    // Links from this output must come out with bipolar false, which the round trip and the reader
    // test both check on a link from envOut.
    env.unipolar = true;
    info.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::midiIn ("midiIn", "Midi In"),
                   PortInfo::audioOut ("audioOut", "Audio Out"), env };
    ParamInfo legacy ("legacyKnob", "Legacy Knob", 0.0f, 1.0f, 0.75f);
    // The missing value 0.25 differs from the default 0.75 on purpose: a knob at 0.25 shows that
    // the parameter was absent from the file, and one at 0.75 that it was present but unusable.
    legacy.hasMissingValue = true;
    legacy.missingValue = 0.25f;
    info.params = { ParamInfo ("gain", "Gain", 0.0f, 2.0f, 1.0f),
                    ParamInfo::makeChoice ("mode", "Mode", { "Loop", "One Shot", "Gate" }, 0),
                    ParamInfo::makeButton ("trigger", "Trigger"), legacy,
                    ParamInfo ("fine", "Fine", -1.0f, 1.0f, 0.0f) };
    return info;
}

// Describes the type behind PatchTestState. The id "absolute" must match the string that
// hasAbsoluteOutputs looks up, and cvOut is the source the link tests use.
ModuleInfo makePatchTestStateInfo()
{
    ModuleInfo info;
    info.id = "util.testpatchstate";
    info.name = "Patch Test State";
    info.listed = false;
    info.ports = { PortInfo::controlIn ("cvIn", "CV In"), PortInfo::controlOut ("cvOut", "CV Out"),
                   PortInfo::audioOut ("audioOut", "Audio Out") };
    info.params = { ParamInfo ("depth", "Depth", -1.0f, 1.0f, 0.0f),
                    ParamInfo ("absolute", "Absolute", 0.0f, 1.0f, 0.0f),
                    ParamInfo ("amount", "Amount", 0.0f, 1.0f, 0.5f) };
    return info;
}
} // namespace

// An embedded sample and nothing else of its own.
struct PatchTestSampler : brimvale::test::Counted
{
    bool hasEmbeddedSample() const override { return true; }
};

// A module state of any text; absolute outputs while "absolute" is on.
struct PatchTestState : brimvale::test::Counted
{
    juce::String text;
    // Counts the calls of restoreExtraState, so that a state the reader refused (count 0) can be
    // told from one restored with empty text.
    int restores = 0;
    juce::String saveExtraState() const override { return text; }
    void restoreExtraState (const juce::String& t) override
    {
        text = t;
        ++restores;
    }
    // The answer follows the knob at the time of the call, so a patch file can turn it on by
    // storing absolute as 1, which lies above the 0.5 threshold.
    bool hasAbsoluteOutputs() const override { return getKnobValue ("absolute") > 0.5f; }
};

BRIMVALE_REGISTER_MODULE (PatchTestSampler, makePatchTestSamplerInfo)
BRIMVALE_REGISTER_MODULE (PatchTestState, makePatchTestStateInfo)

namespace
{
// The id must belong to an existing PatchTestState module: neither the lookup nor the cast is
// checked before it is dereferenced.
PatchTestState& stateOf (P& p, int id) { return *dynamic_cast<PatchTestState*> (p.findModule (id)->module.get()); }

// Left and right differ in level, frequency and phase, so swapped or merged channels would show in
// a comparison. The peaks of 0.6 and 0.3 stay inside the range that 16-bit samples can hold, so a
// stored copy is rounded but not clipped.
std::shared_ptr<juce::AudioBuffer<float>> stereoTone (int frames)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        b->setSample (0, i, 0.6f * std::sin ((float) i * 0.031f));
        b->setSample (1, i, 0.3f * std::sin ((float) i * 0.017f + 1.0f));
    }
    return b;
}

// Builds a one-channel 16-bit WAV in memory and returns it as standard Base64 text, the form in
// which a module's JSON state carries audio inside a string. The peak of 8000 keeps the sine well
// inside the 16-bit range.
juce::String base64Wav (int frames)
{
    std::vector<juce::int16> pcm ((size_t) frames);
    for (int i = 0; i < frames; ++i)
        pcm[(size_t) i] = (juce::int16) (8000.0 * std::sin (i * 0.05));
    const auto wav = writeWavBytes ({ pcm.data() }, frames, 16, false, 22050);
    return juce::Base64::toBase64 (wav.getData(), wav.getSize());
}

// Builds a state in three layers: a plain "w=420;h=300;" prefix, then JUCE's binary form of an XML
// element, and inside that element an attribute with 40 floats (160 bytes) as Base64. The writer
// has to find its way through the layers and still give back the same text.
juce::String hostedCardState()
{
    juce::XmlElement inner ("HOSTED");
    inner.setAttribute ("preset", "Warm");
    std::vector<float> table (40);
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = (float) i / 40.0f;
    inner.createNewChildElement ("Table")->setAttribute ("data",
                                                         juce::Base64::toBase64 (table.data(), table.size() * 4));
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (inner, b);
    // MemoryBlock::toBase64Encoding writes JUCE's own format, with the size and a dot in front,
    // and not the standard Base64 that juce::Base64 writes for the table above.
    return "w=420;h=300;" + b.toBase64Encoding();
}

// Sampler 1 with a stereo sample, state modules 2 (JSON with audio inside),
// 3 (short text) and 4 (a hosted card's binary state), wired and linked.
void buildPatch (P& p)
{
    const int sampler = p.addModule ("util.testpatchsampler", 10, 20);
    const int json = p.addModule ("util.testpatchstate", 200, 20);
    const int shortState = p.addModule ("util.testpatchstate", 400, 20);
    const int card = p.addModule ("util.testpatchstate", 600, 20);
    // The tests address these modules by the literal ids 1 to 4, so a fresh processor has to hand
    // out ids in order from 1. The function returns void because the ASSERT macros need that.
    ASSERT_EQ (sampler, 1);
    ASSERT_EQ (card, 4);

    p.setModuleParameter (sampler, "gain", 0.3f);
    p.setModuleParameter (sampler, "mode", 2.0f);
    // One third has no exact decimal form, so this value comes back equal only if the writer
    // stores enough digits for a float.
    p.setModuleParameter (sampler, "fine", -1.0f / 3.0f);
    p.findModule (sampler)->module->setEmbeddedSample (stereoTone (3000), 48000.0);
    p.findModule (sampler)->colour = 0xff336699;
    p.findModule (json)->collapsed = true;
    p.findModule (json)->graphView = 3;

    // The curve string is the Base64 of 100 bytes ("curve" is five characters, repeated 20 times).
    // It gives the state a second encoded string that is no audio, next to the 700-frame WAV that
    // is.
    stateOf (p, json).text = "{\"name\":\"Pad\",\"audio\":\"" + base64Wav (700) + "\",\"curve\":\""
                             + juce::Base64::toBase64 (juce::String::repeatedString ("curve", 20).toRawUTF8(), 100)
                             + "\",\"n\":1}";
    stateOf (p, shortState).text = "mode=short";
    stateOf (p, card).text = hostedCardState();

    p.addCable (json, "audioOut", sampler, "audioIn");
    // The order of the two links matters to the tests: index 0 is this one with the negative
    // depth, index 1 the one from the unipolar envOut.
    p.addParamCable (shortState, "cvOut", sampler, "gain", -0.4f);
    p.addParamCable (sampler, "envOut", json, "depth", 0.7f);
    p.patchTempo.store (133.5);
}

// Gives the patch as text for comparison. In the plug-in form samples are stored inside the XML,
// so comparing two such texts also covers the sample data. A null result becomes an empty string.
juce::String xmlText (P& p, bool forPluginState)
{
    auto xml = p.writePatchXml (forPluginState, nullptr);
    return xml != nullptr ? xml->toString() : juce::String();
}

struct ArchiveContents
{
    juce::String patchXml;
    std::map<juce::String, juce::MemoryBlock> samples;
};

// Takes an archive apart without the reader under test. Only an entry named exactly "patch.xml"
// counts as the patch; other entries go into the map under their full names, for example
// "samples/1_util_testpatchsampler.flac". A file that is no archive gives empty contents, since
// JUCE's ZipFile then has no entries.
ArchiveContents readArchive (const juce::File& file)
{
    ArchiveContents contents;
    juce::ZipFile zip (file);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock data;
        in->readIntoMemoryBlock (data);
        const auto name = zip.getEntry (i)->filename;
        if (name == "patch.xml")
            contents.patchXml = data.toString();
        else
            contents.samples[name] = data;
    }
    return contents;
}

// createTempFile only picks an unused name, so the constructor has to create the folder itself.
// The destructor removes it with its contents, also when an ASSERT leaves the test early.
struct TempFolder
{
    juce::File folder;
    TempFolder() : folder (juce::File::createTempFile ("patchxml-test")) { folder.createDirectory(); }
    ~TempFolder() { folder.deleteRecursively(); }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
};

// Copies the process-wide limits when constructed and writes the copy back when destroyed. It must
// therefore be declared before a test changes a limit; otherwise the changed value would be saved
// and carried into later tests.
struct ScopedLimits
{
    PatchLimits saved = getPatchLimits();
    ~ScopedLimits() { getPatchLimits() = saved; }
};

// The theme is one object shared by the whole process, and reading a patch with a Colours element
// changes it. This puts back the defaults, not the theme that was set before, so tests that expect
// default colours do not depend on the order they run in.
struct ThemeGuard
{
    ~ThemeGuard() { Theme::get().resetToDefaults(); }
};

// Looks for the phrase inside each report line and is case-sensitive, so callers can pass just the
// part of a sentence that matters to them.
bool reportContains (const P& p, const juce::String& phrase)
{
    for (auto& s : p.getLastLoadReport())
        if (s.contains (phrase))
            return true;
    return false;
}

juce::String reportText (const P& p) { return p.getLastLoadReport().joinIntoString (" | "); }

// Wraps the body in a root element with version 1. The attributes follow the version's closing
// quote directly, so a caller has to start them with a space, as in " bpm=\"1000\"". Nothing is
// escaped.
juce::String minimalPatch (const juce::String& body, const juce::String& rootAttributes = {})
{
    return "<?xml version=\"1.0\"?>\n<BrimvalePatch version=\"1\"" + rootAttributes + ">" + body + "</BrimvalePatch>";
}
} // namespace

//==============================================================================
TEST (PatchXml, FileSaveLoadSaveIsIdentical)
{
    // Goes through three processors: first is built by hand and saved as a, second loads a and
    // saves b, third loads b and saves c. Equal a and b show that loading loses nothing the file
    // holds, and equal b and c that saving has settled.
    TempFolder dir;
    P first;
    buildPatch (first);
    const auto a = dir.file ("a.brim"), b = dir.file ("b.brim"), c = dir.file ("c.brim");
    ASSERT_TRUE (first.savePatchFile (a));

    P second;
    ASSERT_TRUE (second.loadPatchFile (a)) << reportText (second);
    EXPECT_TRUE (second.getLastLoadReport().isEmpty()) << reportText (second);
    ASSERT_TRUE (second.savePatchFile (b));
    P third;
    ASSERT_TRUE (third.loadPatchFile (b));
    ASSERT_TRUE (third.savePatchFile (c));

    const auto ca = readArchive (a), cb = readArchive (b), cc = readArchive (c);
    EXPECT_EQ (ca.patchXml, cb.patchXml);
    EXPECT_EQ (cb.patchXml, cc.patchXml);
    // The sizes must agree before the loop, because it walks the entries of b only and an extra
    // entry in a would go unseen.
    ASSERT_EQ (ca.samples.size(), cb.samples.size());
    EXPECT_GE (ca.samples.size(), 2u); // the embedded sample and the audio out of module 2's state
    for (auto& [name, data] : cb.samples)
    {
        ASSERT_EQ (cc.samples.count (name), 1u) << name;
        EXPECT_EQ (cc.samples.at (name), data) << name;
        EXPECT_EQ (ca.samples.at (name), data) << name;
    }

    // The file form moved module 2's audio out of its state and kept its text exact.
    EXPECT_TRUE (ca.patchXml.contains ("<State encoding=\"none\" format=\"json\">"));
    // The entry name joins the module id and the type id with its dot replaced by an underscore:
    // module 1 of type util.testpatchsampler.
    EXPECT_TRUE (ca.patchXml.contains ("samples/1_util_testpatchsampler.flac"));
    EXPECT_EQ (stateOf (third, 2).text, stateOf (first, 2).text);
    EXPECT_EQ (stateOf (third, 4).text, stateOf (first, 4).text);
    // The readable part in front of the hosted state is kept apart as an attribute, and module 4's
    // text, compared above, shows that it is joined on again exactly.
    EXPECT_TRUE (ca.patchXml.contains ("prefix=\"w=420;h=300;\""));

    // Samples come back quantised to 16 bits, and exactly so from then on.
    double rate = 0.0;
    // Both calls write to the same rate variable, so the check below sees the value from the third
    // processor, after two round trips.
    auto s2 = second.findModule (1)->module->getEmbeddedSample (&rate);
    auto s3 = third.findModule (1)->module->getEmbeddedSample (&rate);
    ASSERT_NE (s2, nullptr);
    ASSERT_NE (s3, nullptr);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (s2->getNumChannels(), 2);
    ASSERT_EQ (s2->getNumSamples(), 3000);
    // memcmp compares the bits of the floats, so even a difference of one rounding step between
    // the second and third generation would fail.
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (s2->getReadPointer (ch), s3->getReadPointer (ch), 3000 * sizeof (float)), 0);
    auto s1 = first.findModule (1)->module->getEmbeddedSample (nullptr);
    // Against the unsaved original, one 16-bit step (1/32768) of rounding is allowed.
    EXPECT_NEAR (s2->getSample (0, 1234), s1->getSample (0, 1234), 1.0 / 32768.0);

    // The patch itself.
    EXPECT_EQ (third.patchName, "b");
    EXPECT_EQ (third.getModuleIds(), first.getModuleIds());
    // One more than the highest id in the file: 4 + 1.
    EXPECT_EQ (third.nextModuleId, 5);
    EXPECT_EQ (third.patchTempo.load(), 133.5);
    EXPECT_EQ (third.findModule (1)->module->getKnobValue ("gain"), 0.3f);
    // Compared exactly, not nearly: the decimal text in the file has to lead back to the same
    // float.
    EXPECT_EQ (third.findModule (1)->module->getKnobValue ("fine"), -1.0f / 3.0f);
    EXPECT_EQ (third.findModule (1)->module->getKnobValue ("mode"), 2.0f);
    EXPECT_EQ (third.findModule (1)->colour, 0xff336699u);
    EXPECT_TRUE (third.findModule (2)->collapsed);
    ASSERT_EQ (third.cables.size(), 1u);
    EXPECT_EQ (third.cables[0], first.cables[0]);
    ASSERT_EQ (third.paramCables.size(), 2u);
    EXPECT_EQ (third.paramCables[0].depth, -0.4f);
    EXPECT_FALSE (third.paramCables[1].bipolar); // from a unipolar output
}

// Does for the host's state what the file test does for archives: state A is read by a second
// processor, whose own state B must match it byte for byte. There is no archive here, so samples
// travel inside the XML.
TEST (PatchXml, PluginStateRoundTripIsIdentical)
{
    P first;
    buildPatch (first);
    *first.dawModParams[6] = 0.25f;
    juce::MemoryBlock stateA, stateB;
    first.getStateInformation (stateA);

    P second;
    second.setStateInformation (stateA.getData(), (int) stateA.getSize());
    EXPECT_TRUE (second.getLastLoadReport().isEmpty()) << reportText (second);
    second.getStateInformation (stateB);
    EXPECT_EQ (stateA, stateB);

    const auto text = xmlText (second, true);
    // The structured State element belongs to the file form. The space at the end of the search
    // text makes it match the opening of a tag of just that name with attributes.
    EXPECT_FALSE (text.contains ("<State "));
    EXPECT_TRUE (text.contains ("<EmbeddedSample format=\"flac\" base64="));
    // The attributes count from 1 and the array from 0, so dawModParams[6] is stored as m7.
    EXPECT_TRUE (text.contains ("m7=\"0.25\""));
    EXPECT_EQ (second.dawModParams[6]->get(), 0.25f);
    EXPECT_EQ (stateOf (second, 2).text, stateOf (first, 2).text);
    EXPECT_NE (second.findModule (1)->module->getEmbeddedSample (nullptr), nullptr);
}

TEST (PatchXml, ParameterAndAttributeForms)
{
    P p;
    const int s = p.addModule ("util.testpatchsampler", 0, 0);
    auto& module = *p.findModule (s)->module;
    // Writes the knob array directly, so that fractional and out-of-range numbers reach the writer
    // as they are, and returns the name stored for the choice. The module under test is the first
    // child of Modules.
    auto modeText = [&] (float v) {
        module.knobs[(size_t) module.findParamIndex ("mode")] = v;
        auto xml = p.writePatchXml (false, nullptr);
        for (auto* param : xml->getChildByName ("Modules")->getChildElement (0)->getChildWithTagNameIterator ("Param"))
            if (param->getStringAttribute ("id") == "mode")
                return param->getStringAttribute ("value");
        return juce::String ("<none>");
    };
    // The choice has the indices 0 to 2. 2.7 and 17 both end at the last name, 1.2 at index 1, and
    // -3 at index 0, so the writer stays inside the list of names whatever number the knob holds.
    EXPECT_EQ (modeText (2.7f), "Gate");
    EXPECT_EQ (modeText (1.2f), "One Shot");
    EXPECT_EQ (modeText (17.0f), "Gate");
    EXPECT_EQ (modeText (-3.0f), "Loop");

    const auto text = xmlText (p, false);
    EXPECT_FALSE (text.contains ("\"trigger\"")); // buttons are not stored
    // The graph attributes are written even at their default values, while a colour of 0, meaning
    // none was set, is left out.
    EXPECT_TRUE (text.contains ("graph=\"1\" graphView=\"1\""));
    EXPECT_FALSE (text.contains ("colour=\""));
    // Colours are written as six hex digits without alpha. This expects the default theme, which
    // is why tests that read colours put it back afterwards.
    EXPECT_TRUE (text.contains ("<Colours background=\"2B2723\""));

    // State texts: 63 characters always stay verbatim, 64 may become structured.
    TempFolder dir;
    const int st = p.addModule ("util.testpatchstate", 0, 0);
    // 48 bytes make exactly 64 Base64 characters (48 / 3 * 4) with no padding, so the full string
    // sits on the threshold and its first 63 characters just below it.
    const auto list = juce::Base64::toBase64 (juce::String::repeatedString ("ab", 24).toRawUTF8(), 48);
    stateOf (p, st).text = list.substring (0, 63);
    ASSERT_TRUE (p.savePatchFile (dir.file ("63.brim")));
    // One character short of the threshold, the text is written as it is in a CustomState element,
    // although it looks like Base64.
    EXPECT_TRUE (readArchive (dir.file ("63.brim")).patchXml.contains ("<CustomState>"));
    stateOf (p, st).text = list;
    ASSERT_TRUE (p.savePatchFile (dir.file ("64.brim")));
    // At 64 characters the same kind of text is taken apart: it becomes a State element whose
    // content starts with a brim- token.
    EXPECT_TRUE (readArchive (dir.file ("64.brim")).patchXml.contains ("format=\"text\">brim-"));
}

TEST (PatchXml, StoredTempoIsReadWithinTwentyToFourHundred)
{
    // Covers both ends of the range and the values just past them. The numbers inside it, such as
    // 133.25, have exact binary forms, so the result can be compared with EQ.
    const std::pair<const char*, double> cases[] = { { "1000", 400.0 }, { "500", 400.0 }, { "400.5", 400.0 },
                                                      { "400", 400.0 },  { "133.25", 133.25 }, { "20", 20.0 },
                                                      { "5", 20.0 },     { "-60", 20.0 } };
    for (auto& [text, expected] : cases)
    {
        // A new processor for each row, so a tempo left over from the row before cannot make the
        // next one pass.
        P p;
        const auto doc = minimalPatch ("", juce::String (" bpm=\"") + text + "\"");
        ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {})) << text;
        EXPECT_EQ (p.patchTempo.load(), expected) << text;
        // Bringing a tempo into range is silent. A tempo that is no number is a different case: it
        // becomes 120 and is reported, as the damaged-parts test shows.
        EXPECT_FALSE (reportContains (p, "tempo")) << text;
    }
}

TEST (PatchXml, ReaderDefaultsAndRules)
{
    ThemeGuard theme;
    P p;
    // The ids 5 and 9 leave gaps, module 5 stores absolute as 1, and the links differ in source
    // and in whether they carry a depth. The checks below depend on these combinations.
    const auto doc = minimalPatch (
        "<Colours io=\"FF0000\" wires=\"1\"/>"
        "<Modules>"
        "<Module id=\"5\" type=\"util.testpatchstate\" x=\"1\" y=\"2\"><Param id=\"absolute\" value=\"1\"/></Module>"
        "<Module id=\"9\" type=\"util.testpatchsampler\" x=\"3\" y=\"4\" graph=\"1\">"
        "<Param id=\"fine\" value=\"12\"/></Module>"
        "</Modules>"
        "<Cables/>"
        "<HostMods m1=\"0.5\" m3=\"0.125\" m30=\"1\"/>"
        "<ParamCables>"
        "<ParamCable fromModule=\"5\" fromSocket=\"cvOut\" toModule=\"9\" param=\"gain\"/>"
        "<ParamCable fromModule=\"5\" fromSocket=\"cvOut\" toModule=\"9\" param=\"fine\" depth=\"0.3\"/>"
        "<ParamCable fromModule=\"9\" fromSocket=\"envOut\" toModule=\"5\" param=\"depth\"/>"
        "</ParamCables>",
        " bpm=\"1000\"");
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {}));

    // The next id follows the highest one in the file, 9, and does not fill the gaps at 1 to 4 or
    // 6 to 8.
    EXPECT_EQ (p.nextModuleId, 10);
    EXPECT_EQ (p.patchName, "Patch");
    EXPECT_EQ (p.patchTempo.load(), 400.0);
    EXPECT_EQ (p.findModule (9)->graphView, 1);
    EXPECT_TRUE (p.findModule (9)->showGraph);
    EXPECT_FALSE (p.findModule (5)->showGraph);
    EXPECT_EQ (p.findModule (5)->colour, 0u);
    // A parameter the file lacks takes its value for older patches.
    EXPECT_EQ (p.findModule (9)->module->getKnobValue ("legacyKnob"), 0.25f);
    // gain is missing from the file as well, but it has no special value for older patches and so
    // takes its normal default.
    EXPECT_EQ (p.findModule (9)->module->getKnobValue ("gain"), 1.0f);
    // A value beyond the knob's range is kept as the file has it, and the
    // report calls nothing corrected.
    EXPECT_EQ (p.findModule (9)->module->getKnobValue ("fine"), 12.0f);
    EXPECT_FALSE (reportContains (p, "corrected")) << reportText (p);

    ASSERT_EQ (p.paramCables.size(), 3u);
    // Module 5 counts as absolute because its stored knob value of 1 is over the threshold. A link
    // from such a source gets the full depth of 1, even where the file says 0.3.
    EXPECT_EQ (p.paramCables[0].depth, 1.0f); // no depth, absolute source
    EXPECT_EQ (p.paramCables[1].depth, 1.0f); // 0.3 from an absolute source
    // The source is not absolute here, so a missing depth reads as 0.3. That is the reader's own
    // default and not the 0.25 that a new ParamCable starts with.
    EXPECT_FLOAT_EQ (p.paramCables[2].depth, 0.3f);
    EXPECT_FALSE (p.paramCables[2].bipolar); // unipolar source, no attribute

    // m1 goes to index 0 and m3 to index 2. m2 is not in the file, so index 1 stays at 0.
    EXPECT_EQ (p.dawModParams[0]->get(), 0.5f);
    EXPECT_EQ (p.dawModParams[1]->get(), 0.0f);
    EXPECT_EQ (p.dawModParams[2]->get(), 0.125f);

    auto& t = Theme::get();
    // Six digits in the file become an opaque colour: FF0000 is read as ffff0000.
    EXPECT_EQ (t.colours[(size_t) ThemeColour::io], juce::Colour (0xffff0000));
    // A colour the file does not name takes its default.
    EXPECT_EQ (t.colours[(size_t) ThemeColour::background], Theme::getNormalDefault (ThemeColour::background));
    EXPECT_TRUE (t.grid);
    EXPECT_TRUE (t.wires);
    // A stored tempo outside the range is brought into it without a word.
    EXPECT_FALSE (reportContains (p, "tempo")) << reportText (p);

    // Without bpm: 120. A nested instance leaves the theme alone.
    P nested;
    // The level has to be set before reading, since the reader decides by it whether the Colours
    // element may change the shared theme.
    nested.nestingLevel = 1;
    ASSERT_TRUE (nested.readPatchXml (*juce::parseXML (minimalPatch ("<Colours io=\"00FF00\"/>")), {}));
    EXPECT_EQ (nested.patchTempo.load(), 120.0);
    // Still the red that the first processor read, although the nested patch asked for green.
    EXPECT_EQ (t.colours[(size_t) ThemeColour::io], juce::Colour (0xffff0000));
    // With no modules in the file, numbering starts at 1.
    EXPECT_EQ (nested.nextModuleId, 1);
}

// The periodogram opens a patch saved before it had Delta, Envelope and
// Speed with Delta on, Envelope off and Speed Medium, while a new one starts
// with Delta off, Envelope Slow and Speed Fast; stored values are kept.
TEST (PatchXml, APeriodogramWithoutDeltaEnvelopeAndSpeedOpensAsItsOldPatchesDid)
{
    // Module 1 stores none of the three parameters and module 2 stores them all. The values stored
    // for module 2 (0, 2, 3) each differ from those a file without them gives (1, 0, 2), so a
    // stored value that was ignored would show.
    const auto doc = minimalPatch ("<Modules>"
                                   "<Module id=\"1\" type=\"util.spectrumcompare\" x=\"0\" y=\"0\"/>"
                                   "<Module id=\"2\" type=\"util.spectrumcompare\" x=\"0\" y=\"0\">"
                                   "<Param id=\"delta\" value=\"0\"/><Param id=\"hold\" value=\"2\"/>"
                                   "<Param id=\"speed\" value=\"3\"/></Module>"
                                   "</Modules>");
    P p;
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {})) << reportText (p);
    struct Row
    {
        int module;
        float delta, hold, speed;
    };
    for (auto r : { Row { 1, 1.0f, 0.0f, 2.0f }, Row { 2, 0.0f, 2.0f, 3.0f } })
    {
        const auto& m = *p.findModule (r.module)->module;
        EXPECT_EQ (m.getKnobValue ("delta"), r.delta) << r.module;
        EXPECT_EQ (m.getKnobValue ("hold"), r.hold) << r.module;
        EXPECT_EQ (m.getKnobValue ("speed"), r.speed) << r.module;
    }

    // Made straight from the registry and not by the reader, so it shows the defaults of a new
    // module. All three differ from what module 1 was given above.
    const auto fresh = createModule (getModuleRegistry(), "util.spectrumcompare");
    EXPECT_EQ (fresh->getKnobValue ("delta"), 0.0f);
    EXPECT_EQ (fresh->getKnobValue ("hold"), 1.0f);
    EXPECT_EQ (fresh->getKnobValue ("speed"), 1.0f);
}

// Cables and links between modules that exist are kept as the file has them,
// also where the graph cannot join them (a socket the type lacks, MIDI into
// audio, a parameter nothing may modulate), and so is any graph view: the
// next save writes them back. The compile leaves out what it cannot join.
TEST (PatchXml, WhatTheGraphCannotJoinIsKeptThroughASave)
{
    // In each list the first entry is sound. The cables after it name an output that does not
    // exist, an input that does not exist, a control output into a MIDI input, and no input socket
    // at all. The links include the parameter "nope" and the output "lost", which their types do
    // not have.
    const auto doc = minimalPatch (
        "<Modules>"
        "<Module id=\"1\" type=\"util.testpatchsampler\" graph=\"1\" graphView=\"99\"/>"
        "<Module id=\"2\" type=\"util.testpatchstate\" graph=\"1\" graphView=\"-3\"/>"
        "</Modules><Cables>"
        "<Cable fromModule=\"2\" fromSocket=\"audioOut\" toModule=\"1\" toSocket=\"audioIn\"/>"
        "<Cable fromModule=\"2\" fromSocket=\"nope\" toModule=\"1\" toSocket=\"audioIn\"/>"
        "<Cable fromModule=\"1\" fromSocket=\"audioOut\" toModule=\"2\" toSocket=\"gone\"/>"
        "<Cable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" toSocket=\"midiIn\"/>"
        "<Cable fromModule=\"2\" fromSocket=\"audioOut\" toModule=\"1\"/>"
        "</Cables><ParamCables>"
        "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"gain\" depth=\"0.5\"/>"
        "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"mode\" depth=\"0.25\"/>"
        "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"trigger\" depth=\"0.5\"/>"
        "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"nope\" depth=\"0.5\"/>"
        "<ParamCable fromModule=\"2\" fromSocket=\"lost\" toModule=\"1\" param=\"fine\" depth=\"0.5\"/>"
        "</ParamCables>");
    // The expected cables stand in file order. The last one has no toSocket attribute in the file
    // and is kept with an empty socket name.
    const std::vector<Cable> cables {
        { 2, "audioOut", 1, "audioIn" }, { 2, "nope", 1, "audioIn" }, { 1, "audioOut", 2, "gone" },
        { 2, "cvOut", 1, "midiIn" },     { 2, "audioOut", 1, "" },
    };
    const std::vector<std::pair<juce::String, juce::String>> links {
        { "cvOut", "gain" }, { "cvOut", "mode" }, { "cvOut", "trigger" }, { "cvOut", "nope" }, { "lost", "fine" },
    };

    P p;
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {}));
    // Round 0 checks what was read from the text. Its last step writes the patch and reads it
    // back, so round 1 makes the same checks on the reader's and writer's own output.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "as read" : "saved and read again");
        EXPECT_EQ (p.cables, cables);
        ASSERT_EQ (p.paramCables.size(), links.size());
        for (size_t i = 0; i < links.size(); ++i)
        {
            EXPECT_EQ (p.paramCables[i].fromSocket, links[i].first) << i;
            EXPECT_EQ (p.paramCables[i].param, links[i].second) << i;
        }
        EXPECT_EQ (p.findModule (1)->graphView, 99);
        EXPECT_EQ (p.findModule (2)->graphView, -3);
        // Keeping an entry that cannot be joined is no damage, so the report stays empty.
        EXPECT_TRUE (p.getLastLoadReport().isEmpty()) << reportText (p);

        // One audio edge and the links onto gain, mode and trigger (parameters
        // of the type) are compiled; the CV cable into the MIDI input is a
        // MIDI cable, so module 2 is the sampler's MIDI source.
        auto graph = p.getCurrentGraph();
        // The patch lists hold five cables and five links, while the compiled graph has one audio
        // edge and three links. The edges are added up over all nodes, so the test does not depend
        // on the order of nodes in the graph.
        ASSERT_NE (graph, nullptr);
        size_t edges = 0, linkEdges = 0;
        for (auto& in : graph->inputs)
            edges += in.size();
        for (auto& l : graph->modLinks)
            linkEdges += l.size();
        EXPECT_EQ (edges, 1u);
        EXPECT_EQ (linkEdges, 3u);
        EXPECT_EQ (p.findModule (1)->midiSourceIds, std::vector<int> { 2 });

        auto saved = p.writePatchXml (false, nullptr);
        ASSERT_NE (saved, nullptr);
        // Reads into the same processor, replacing the patch with its own saved form.
        ASSERT_TRUE (p.readPatchXml (*saved, {}));
    }
}

TEST (PatchXml, ReadingReplacesThePatchInOneStep)
{
    P p;
    buildPatch (p);
    // Taken after buildPatch, because building may already have retired something. Only the
    // increase during the read counts.
    const auto retiredBefore = ProcessorTestAccess::retiredCount (p);
    P other;
    other.addModule ("util.testpatchsampler", 0, 0);
    auto xml = other.writePatchXml (false, nullptr);

    ASSERT_TRUE (p.readPatchXml (*xml, {}));
    EXPECT_EQ (p.modules.size(), 1u);
    EXPECT_TRUE (p.cables.empty());
    EXPECT_TRUE (p.paramCables.empty());
    // The four old instances wait for the audio thread instead of being freed.
    EXPECT_GE (ProcessorTestAccess::retiredCount (p), retiredBefore + 4);
    EXPECT_TRUE (ProcessorTestAccess::resetPending (p));
    ASSERT_NE (p.getCurrentGraph(), nullptr);
    EXPECT_EQ (p.getCurrentGraph()->nodes.size(), 1u);

    // Inside a batch (as undo reads a snapshot) the new graph and its reset
    // come when the batch ends, in that order.
    P q;
    buildPatch (q);
    {
        P::EditBatch batch (q);
        // Building the patch may have left a reset pending. Clearing it here makes sure that a
        // reset seen later comes from the read.
        q.resetRequested.store (false);
        ASSERT_TRUE (q.readPatchXml (*xml, {}));
        EXPECT_FALSE (ProcessorTestAccess::resetPending (q));
        // The module list has been replaced by now, yet the published graph still has the four old
        // nodes until the batch closes.
        EXPECT_EQ (q.getCurrentGraph()->nodes.size(), 4u);
    }
    // The end of the scope destroys the batch, and only then do the one-node graph and its reset
    // appear.
    EXPECT_TRUE (ProcessorTestAccess::resetPending (q));
    EXPECT_EQ (q.getCurrentGraph()->nodes.size(), 1u);
}

TEST (PatchXml, LegacyInputsBecomeLinksWhileReading)
{
    brimvale::test::StandInTypes standIns;
    standIns.add ("osc.chordwavetable", { PortInfo::audioOut ("audioOut", "Audio Out") },
                  { ParamInfo ("position", "Position", 0.0f, 1.0f, 0.0f) }, soundGeneration);
    P p;
    const auto doc =
        minimalPatch ("<Modules>"
                      "<Module id=\"1\" type=\"util.testpatchstate\"/>"
                      "<Module id=\"2\" type=\"osc.chordwavetable\"><Param id=\"posDepth\" value=\"50\"/></Module>"
                      "</Modules><Cables>"
                      "<Cable fromModule=\"1\" fromSocket=\"cvOut\" toModule=\"2\" toSocket=\"posIn\"/>"
                      "</Cables>");
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {}));
    EXPECT_TRUE (p.cables.empty());
    ASSERT_EQ (p.paramCables.size(), 1u);
    // The cable into posIn has become a link onto the position parameter, and the old posDepth of
    // 50, a percentage, has become its depth of 0.5.
    EXPECT_EQ (p.paramCables[0].param, "position");
    EXPECT_FLOAT_EQ (p.paramCables[0].depth, 0.5f);
    EXPECT_TRUE (p.paramCables[0].bipolar);
}

//==============================================================================
// Files that are no patch or cannot be read safely: refused with a plain
// sentence, the current patch untouched.
TEST (PatchXml, RefusedFilesLeaveThePatchUntouched)
{
    TempFolder dir;
    P good;
    buildPatch (good);
    const auto goodFile = dir.file ("good.brim");
    ASSERT_TRUE (good.savePatchFile (goodFile));
    juce::MemoryBlock goodZip;
    goodFile.loadFileAsData (goodZip);

    // Builds an archive in memory from name and text pairs. Each stream keeps its own copy of the
    // text (the true argument) and belongs to the builder. The flush is needed because
    // MemoryOutputStream cuts the target block down to the bytes written only then.
    auto zipOf = [] (const std::vector<std::pair<juce::String, juce::String>>& entries) {
        juce::ZipFile::Builder b;
        for (auto& [name, text] : entries)
            b.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 5, name,
                        juce::Time::getCurrentTime());
        juce::MemoryBlock out;
        juce::MemoryOutputStream s (out, false);
        b.writeToStream (s, nullptr);
        s.flush();
        return out;
    };
    // Turns text into bytes without the terminating zero, just as it would lie in a file.
    auto bytes = [] (const juce::String& text) {
        return juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
    };
    // A patch that loads when nothing is wrong around it: the folder-name cases further down use
    // the same text. Where a case built on it is refused, the cause is the wrapping.
    const auto patchText = minimalPatch ("<Modules><Module id=\"1\" type=\"util.testpatchsampler\"/></Modules>");

    juce::XmlElement wrongRoot ("Patch");
    juce::MemoryBlock wrongState;
    juce::AudioProcessor::copyXmlToBinary (wrongRoot, wrongState);
    juce::MemoryBlock forgedState;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (patchText), forgedState);
    // JUCE's binary XML starts with four bytes of marker and four bytes of length. Overwriting the
    // length at offset 4 claims nearly 2 GB of text while the block holds only the short patch.
    const juce::uint32 huge = 0x7ffffff0;
    std::memcpy (static_cast<char*> (forgedState.getData()) + 4, &huge, 4);

    struct Case
    {
        const char* name;
        juce::MemoryBlock data;
        const char* phrase;
    };
    // Each case pairs the bytes of a file with a phrase its report must contain. Half a zip lacks
    // the central directory, which stands at the end of an archive. The hundred thousand open tags
    // must be refused with a message and not by running out of stack.
    const Case cases[] = {
        { "truncated zip", juce::MemoryBlock (goodZip.getData(), goodZip.getSize() / 2), "damaged or cut short" },
        { "zip without patch.xml", zipOf ({ { "notes.txt", "hello" } }), "no patch.xml" },
        { "zip with patch.xml only under __MACOSX", zipOf ({ { "__MACOSX/patch.xml", patchText } }), "patch.xml" },
        { "document type with entities",
          bytes ("<?xml version=\"1.0\"?><!DOCTYPE b [<!ENTITY e \"x\">]><BrimvalePatch>&e;</BrimvalePatch>"),
          "document type" },
        { "nesting a hundred thousand deep",
          bytes ("<BrimvalePatch>" + juce::String::repeatedString ("<a>", 100000) + "</BrimvalePatch>"), "deeply" },
        { "other root", bytes ("<Patch/>"), "holds no patch" },
        { "binary state of another kind", wrongState, "holds no patch" },
        { "binary state with a forged length", forgedState, "cut short" },
        { "XML after 5000 spaces", bytes (juce::String::repeatedString (" ", 5000) + patchText), "not a patch" },
        { "garbage", bytes ("\x01\x02garbage"), "not a patch" },
        { "empty file", juce::MemoryBlock(), "not a patch" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        P p;
        // The processor starts with a full patch, so a refusal that had already cleared or changed
        // part of it would show in the comparison below.
        buildPatch (p);
        p.patchName = "Mine";
        // The plug-in form includes the samples, so this text covers the sample data as well as
        // modules and cables. The name is checked separately.
        const auto before = xmlText (p, true);
        const auto file = dir.file ("case.brim");
        file.deleteFile();
        // The file is created first and filled by appending, so the empty case really leaves a
        // file of zero bytes on disk.
        ASSERT_TRUE (file.create());
        file.appendData (c.data.getData(), c.data.getSize());

        EXPECT_FALSE (p.loadPatchFile (file));
        EXPECT_TRUE (reportContains (p, c.phrase)) << reportText (p);
        for (auto& s : p.getLastLoadReport())
            EXPECT_TRUE (s.endsWithChar ('.')) << s;
        EXPECT_EQ (xmlText (p, true), before);
        EXPECT_EQ (p.patchName, "Mine");
    }

    // A folder part in the patch entry's name is only ever looked up inside
    // the archive, so no name of it is refused.
    for (const auto* name : { "../patch.xml", "a/../../patch.xml" })
    {
        SCOPED_TRACE (name);
        const auto file = dir.file ("folder.brim");
        file.deleteFile();
        const auto zip = zipOf ({ { name, patchText } });
        ASSERT_TRUE (file.replaceWithData (zip.getData(), zip.getSize()));
        P loaded;
        EXPECT_TRUE (loaded.loadPatchFile (file)) << reportText (loaded);
        EXPECT_NE (loaded.findModule (1), nullptr);
    }

    // The same limits hold for a host's saved state.
    P p;
    buildPatch (p);
    const auto before = xmlText (p, true);
    // setStateInformation returns nothing, so the unchanged patch and the load report are the only
    // signs of the refusal.
    p.setStateInformation (forgedState.getData(), (int) forgedState.getSize());
    EXPECT_EQ (xmlText (p, true), before);
    EXPECT_TRUE (reportContains (p, "cut short"));

    // An archive whose patch.xml inflates beyond the entry limit.
    ScopedLimits limits;
    // goodFile holds a sound patch. Only the lowered limit makes it fail, because its patch.xml
    // unpacks to more than 1024 bytes.
    getPatchLimits().maxEntryBytes = 1024;
    EXPECT_FALSE (p.loadPatchFile (goodFile));
    EXPECT_TRUE (reportContains (p, "too large")) << reportText (p);
    EXPECT_EQ (xmlText (p, true), before);
}

// Files with damaged parts: what is sound loads, the rest is reported.
TEST (PatchXml, DamagedPartsAreSkippedAndReported)
{
    const auto goodModules = "<Module id=\"1\" type=\"util.testpatchsampler\"/>"
                             "<Module id=\"2\" type=\"util.testpatchstate\"/>";
    // A case is a document that loads with losses, a phrase for the report, and a check that runs
    // on the processor after the read.
    struct Case
    {
        const char* name;
        juce::String document;
        const char* phrase;
        std::function<void (P&)> check;
    };
    const Case cases[] = {
        { "unknown module type",
          minimalPatch (juce::String ("<Modules>") + goodModules + "<Module id=\"3\" type=\"osc.nonesuch\"/></Modules>"
                        + "<Cables><Cable fromModule=\"3\" fromSocket=\"audioOut\" toModule=\"1\" "
                          "toSocket=\"audioIn\"/></Cables>"),
          "unknown module type \"osc.nonesuch\"",
          [] (P& p) {
              // The two sound modules remain. The third is skipped, and the cable from it goes
              // too, since its source does not exist.
              EXPECT_EQ (p.modules.size(), 2u);
              EXPECT_TRUE (p.cables.empty());
              EXPECT_TRUE (reportContains (p, "1 cable named a module that does not exist and was dropped."));
              // The skipped module's id is given out again: a cable kept for it
              // would wire the next module added to a port it was never
              // cabled to.
              const int added = p.addModule ("util.testpatchstate", 0, 0);
              // Module 3 was not created, so the highest id is 2 and the next one given out is 3
              // again.
              EXPECT_EQ (added, 3);
              EXPECT_TRUE (p.cables.empty());
          } },
        { "missing, repeated, negative and huge ids",
          minimalPatch ("<Modules>"
                        "<Module type=\"util.testpatchstate\"/>"
                        "<Module id=\"4\" type=\"util.testpatchstate\"/>"
                        "<Module id=\"4\" type=\"util.testpatchsampler\"/>"
                        "<Module id=\"-7\" type=\"util.testpatchstate\"/>"
                        "<Module id=\"99999999999999999999\" type=\"util.testpatchstate\"/>"
                        "<Module id=\"2147483647\" type=\"util.testpatchstate\"/>"
                        "</Modules><Cables>"
                        "<Cable fromModule=\"4\" fromSocket=\"audioOut\" toModule=\"-7\" toSocket=\"audioIn\"/>"
                        "</Cables>"),
          "given a new one",
          [] (P& p) {
              auto ids = p.getModuleIds();
              ASSERT_EQ (ids.size(), 6u);
              // adjacent_find only compares neighbours, so the ids must be sorted for it to find a
              // repeated one.
              std::sort (ids.begin(), ids.end());
              EXPECT_EQ (std::adjacent_find (ids.begin(), ids.end()), ids.end());
              // One module keeps 4 and the other five get 5 to 9. The id 2147483647 is replaced as
              // well: it is the largest int, so no next id could follow it.
              EXPECT_EQ (ids.front(), 4);
              EXPECT_EQ (ids.back(), 9);
              EXPECT_EQ (p.nextModuleId, 10);
              EXPECT_EQ (p.findModule (4)->info->id, "util.testpatchstate"); // the first keeps the id
              // The cable named -7 as its target. The module with that id was renumbered, and the
              // cable does not follow it to the new id.
              EXPECT_TRUE (p.cables.empty());
              // The five are the module without an id, the second 4, the negative one, the one too
              // long for an int, and the largest int.
              EXPECT_TRUE (reportContains (p, "5 modules had"));
              const int added = p.addModule ("util.testpatchstate", 0, 0);
              EXPECT_EQ (added, 10);
          } },
        { "values that are no numbers or out of range",
          minimalPatch (
              juce::String ("<Modules><Module id=\"1\" type=\"util.testpatchsampler\">"
                            "<Param id=\"gain\" value=\"nan\"/><Param id=\"fine\" value=\"1e300\"/>"
                            "<Param id=\"legacyKnob\" value=\"-inf\"/><Param id=\"mode\" value=\"No Such\"/>"
                            "</Module><Module id=\"2\" type=\"util.testpatchstate\"/></Modules>")
                  + "<HostMods m1=\"nan\" m2=\"7\"/><ParamCables>"
                    "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"gain\" depth=\"nan\"/>"
                    "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"fine\" depth=\"-40\"/>"
                    "</ParamCables>",
              " bpm=\"nan\""),
          "corrected",
          [] (P& p) {
              auto& m = *p.findModule (1)->module;
              // A knob value that is no finite number falls back to the parameter's default. This
              // differs from a finite value out of range, such as the 12 for fine in the reader
              // test, which is kept.
              EXPECT_EQ (m.getKnobValue ("gain"), 1.0f);
              EXPECT_EQ (m.getKnobValue ("fine"), 0.0f); // past the float range: no finite value
              // The parameter is present, only unusable, so it gets the default 0.75 and not the
              // 0.25 meant for files that lack it.
              EXPECT_EQ (m.getKnobValue ("legacyKnob"), 0.75f);
              // An unknown choice name falls back to the default index 0, "Loop".
              EXPECT_EQ (m.getKnobValue ("mode"), 0.0f);
              EXPECT_EQ (p.patchTempo.load(), 120.0);
              EXPECT_EQ (p.dawModParams[0]->get(), 0.0f);
              // Host values are brought into their range, so 7 becomes 1, while the nan in m1
              // becomes 0.
              EXPECT_EQ (p.dawModParams[1]->get(), 1.0f);
              ASSERT_EQ (p.paramCables.size(), 2u);
              // A depth that is no number becomes the reader's default of 0.3. A finite one is
              // clamped, so -40 becomes -1.
              EXPECT_FLOAT_EQ (p.paramCables[0].depth, 0.3f);
              EXPECT_EQ (p.paramCables[1].depth, -1.0f);
              EXPECT_TRUE (reportContains (p, "7 values were"));
              // The tempo has its own mention, apart from the count of corrected values.
              EXPECT_TRUE (reportContains (p, "tempo"));
          } },
        { "repeated cables and links to missing modules",
          minimalPatch (
              juce::String ("<Modules>") + goodModules + "</Modules><Cables>"
              + "<Cable fromModule=\"2\" fromSocket=\"audioOut\" toModule=\"1\" toSocket=\"audioIn\"/>"
                "<Cable fromModule=\"2\" fromSocket=\"audioOut\" toModule=\"1\" toSocket=\"audioIn\"/>"
                "<Cable fromModule=\"7\" fromSocket=\"audioOut\" toModule=\"1\" toSocket=\"audioIn\"/>"
                "</Cables><ParamCables>"
                "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"8\" param=\"gain\"/>"
                "<ParamCable fromModule=\"6\" fromSocket=\"cvOut\" toModule=\"1\" param=\"gain\"/>"
                "<ParamCable fromModule=\"2\" fromSocket=\"cvOut\" toModule=\"1\" param=\"gain\" depth=\"0.5\"/>"
                "</ParamCables>"),
          "1 repeated cable was dropped.",
          [] (P& p) {
              // Three cables are read: one is kept, its repeat is dropped, and the one from module
              // 7 is dropped because there is no such module.
              ASSERT_EQ (p.cables.size(), 1u);
              ASSERT_EQ (p.paramCables.size(), 1u);
              EXPECT_TRUE (reportContains (p, "1 cable named a module that does not exist and was dropped."));
              // Two links go: the one to module 8 and the one from module 6. The reports word one
              // and several differently, which is why the full sentences are compared.
              EXPECT_TRUE (reportContains (p, "2 modulation links named modules that do not exist and were dropped."));
          } },
        { "embedded samples that climb out, are missing or damaged",
          minimalPatch ("<Modules>"
                        "<Module id=\"1\" type=\"util.testpatchsampler\"><EmbeddedSample format=\"wav\" "
                        "file=\"samples/../../etc/passwd\"/></Module>"
                        "<Module id=\"2\" type=\"util.testpatchsampler\"><EmbeddedSample format=\"wav\" "
                        "file=\"samples/2_gone.wav\"/></Module>"
                        "<Module id=\"3\" type=\"util.testpatchsampler\"><EmbeddedSample format=\"wav\" "
                        "base64=\"UklGRg==\"/></Module>"
                        "<Module id=\"4\" type=\"util.testpatchsampler\"><EmbeddedSample format=\"wav\" "
                        "base64=\"*not*\"/></Module>"
                        "</Modules>"),
          "(samples/../../etc/passwd) is missing.",
          [] (P& p) {
              // A sample that cannot be had does not cost the module: all four are there, just
              // without sound data.
              EXPECT_EQ (p.modules.size(), 4u);
              for (int id = 1; id <= 4; ++id)
                  EXPECT_EQ (p.findModule (id)->module->getEmbeddedSample (nullptr), nullptr);
              // The report keeps three causes apart: a path that leads to no sample (modules 1 and
              // 2), data that decodes from Base64 but is no complete WAV (module 3), and text that
              // is not Base64 (module 4).
              EXPECT_TRUE (reportContains (p, "(samples/2_gone.wav) is missing."));
              EXPECT_TRUE (reportContains (p, "module 3 (util.testpatchsampler) could not be decoded."));
              EXPECT_TRUE (reportContains (p, "module 4 (util.testpatchsampler) is damaged"));
          } },
        { "undecodable and huge module states",
          minimalPatch (
              "<Modules>"
              "<Module id=\"1\" type=\"util.testpatchstate\"><State encoding=\"none\" format=\"f64\">x</State></Module>"
              "<Module id=\"2\" type=\"util.testpatchstate\"><State encoding=\"none\" format=\"text\">brim-u8:std:"
              + juce::String::repeatedString ("7 ", 4000)
              + "7</State></Module>"
                "<Module id=\"3\" type=\"util.testpatchstate\"><State encoding=\"none\" format=\"text\">"
                "brim-file:f32:std:n=1073741824:samples/3_x.wav</State></Module>"
                "</Modules>"),
          "could not be restored",
          [] (P& p) {
              // The text must not reach the module in part, so restoreExtraState has to stay
              // uncalled. Module 2 lists 4001 numbers in 8001 characters, read with maxStateBytes
              // at 4096.
              for (int id = 1; id <= 2; ++id)
                  EXPECT_EQ (stateOf (p, id).restores, 0) << id;
              EXPECT_TRUE (reportContains (p, "module 2 (util.testpatchstate)"));
              // A missing file stands for nothing, not for a gigabyte of silence.
              EXPECT_EQ (stateOf (p, 3).text, juce::String());
              EXPECT_TRUE (reportContains (p, "module 3 (util.testpatchstate) names 1 sample file that the patch "
                                              "does not hold"));
          } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Declared inside the loop, so the limits are put back after each case before the next one
        // lowers them again.
        ScopedLimits limits;
        getPatchLimits().maxStateBytes = 4096;
        P p;
        // The documents are read over an existing patch, so modules or cables left over from it
        // would upset the counts in the checks.
        buildPatch (p);
        auto xml = parseXmlSafely (c.document);
        ASSERT_NE (xml, nullptr);
        ASSERT_TRUE (p.readPatchXml (*xml, {}));
        EXPECT_TRUE (reportContains (p, c.phrase)) << reportText (p);
        for (auto& s : p.getLastLoadReport())
            EXPECT_TRUE (s.endsWithChar ('.')) << s;
        c.check (p);
    }
}

TEST (PatchXml, ManyModulesAndUnknownTypesAreBounded)
{
    ScopedLimits limits;
    // With a limit of 50, modules 51 to 60 and the 20 of unknown type behind them are skipped: 10
    // + 20 = 30. The ones past the limit are only counted, whatever their type.
    getPatchLimits().maxModules = 50;
    juce::String modules;
    for (int i = 1; i <= 60; ++i)
        modules << "<Module id=\"" << i << "\" type=\"util.testpatchstate\"/>";
    // The 20 type names are over 200 characters each, so a report that listed them in one sentence
    // would pass 4000 characters.
    for (int i = 0; i < 20; ++i)
        modules << "<Module type=\"osc.unknown" << i << juce::String::repeatedString ("x", 200) << "\"/>";

    P p;
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (minimalPatch ("<Modules>" + modules + "</Modules>")), {}));
    EXPECT_EQ (p.modules.size(), 50u);
    EXPECT_TRUE (reportContains (p, "too many modules; 30 modules were skipped.")) << reportText (p);
    // Keeps the report short enough to show, whatever names a file contains.
    for (auto& s : p.getLastLoadReport())
        EXPECT_LT (s.length(), 400) << s;
}

//==============================================================================
TEST (PatchFilesIo, FolderArchivesBareXmlAndNames)
{
    TempFolder dir;
    P source;
    buildPatch (source);
    const auto brim = dir.file ("My Patch.draft.brim");
    ASSERT_TRUE (source.savePatchFile (brim));
    const auto contents = readArchive (brim);

    // Zipped from a folder, with a macOS copy of the XML in front; the
    // folder may have any name a file system allows.
    for (const juce::String folder : { "F", "Kit: 808", "~Drafts" })
    {
        SCOPED_TRACE (folder);
        juce::ZipFile::Builder b;
        // The stream keeps its own copy of the data, because the builder reads it only when the
        // archive is written.
        auto add = [&b] (const juce::String& name, const juce::MemoryBlock& data) {
            b.addEntry (new juce::MemoryInputStream (data, true), 5, name, juce::Time::getCurrentTime());
        };
        const juce::MemoryBlock xml (contents.patchXml.toRawUTF8(), contents.patchXml.getNumBytesAsUTF8());
        // Comes first and holds no XML, so a reader that took the first entry ending in patch.xml
        // would fail here.
        add ("__MACOSX/" + folder + "/patch.xml", juce::MemoryBlock ("junk", 4));
        add (folder + "/patch.xml", xml);
        // The sample names inside the XML do not contain the folder, so the reader must look them
        // up relative to where it found patch.xml.
        for (auto& [name, data] : contents.samples)
            add (folder + "/" + name, data);
        // FileOutputStream appends to a file that exists, so the archive of the round before has
        // to go first.
        dir.file ("folder.zip").deleteFile();
        {
            // The inner scope closes the stream, so the archive is complete on disk before it is
            // loaded.
            juce::FileOutputStream out (dir.file ("folder.zip"));
            b.writeToStream (out, nullptr);
        }
        P zipped;
        ASSERT_TRUE (zipped.loadPatchFile (dir.file ("folder.zip"))) << reportText (zipped);
        EXPECT_TRUE (zipped.getLastLoadReport().isEmpty()) << reportText (zipped);
        EXPECT_NE (zipped.findModule (1)->module->getEmbeddedSample (nullptr), nullptr);
        EXPECT_EQ (stateOf (zipped, 2).text, stateOf (source, 2).text);
        // The patch is named after the archive, folder.zip, and not after the folder inside it.
        EXPECT_EQ (zipped.patchName, "folder");
    }

    P named;
    ASSERT_TRUE (named.loadPatchFile (brim));
    // Only the last extension is cut off, so a dot within the name survives.
    EXPECT_EQ (named.patchName, "My Patch.draft");

    // A bare XML file beside its samples folder, with a byte-order mark and blank lines.
    const auto bare = dir.folder.getChildFile ("bare");
    bare.getChildFile ("samples").createDirectory();
    // The names start with "samples/", so the files land in the folder created just above, beside
    // the XML file.
    for (auto& [name, data] : contents.samples)
        bare.getChildFile (name).replaceWithData (data.getData(), data.getSize());
    // The length of 7 is the three bytes of the mark and two line ends of two bytes each.
    juce::MemoryBlock text ("\xef\xbb\xbf\r\n\r\n", 7);
    text.append (contents.patchXml.toRawUTF8(), contents.patchXml.getNumBytesAsUTF8());
    bare.getChildFile ("bare.xml").replaceWithData (text.getData(), text.getSize());
    P fromXml;
    ASSERT_TRUE (fromXml.loadPatchFile (bare.getChildFile ("bare.xml"))) << reportText (fromXml);
    EXPECT_TRUE (fromXml.getLastLoadReport().isEmpty()) << reportText (fromXml);
    EXPECT_NE (fromXml.findModule (1)->module->getEmbeddedSample (nullptr), nullptr);
    EXPECT_EQ (stateOf (fromXml, 2).text, stateOf (source, 2).text);

    // From a stream there is no folder: samples named by path are missing.
    juce::FileInputStream stream (bare.getChildFile ("bare.xml"));
    P fromStream;
    ASSERT_TRUE (fromStream.loadPatchFromStream (stream, "Streamed"));
    EXPECT_EQ (fromStream.patchName, "Streamed");
    // The module itself loads. Only its sample is lost, since a relative path means nothing
    // without a folder.
    EXPECT_EQ (fromStream.findModule (1)->module->getEmbeddedSample (nullptr), nullptr);
    EXPECT_TRUE (reportContains (fromStream, "is missing"));
}

TEST (PatchFilesIo, SavingReplacesOnlyOnSuccess)
{
    TempFolder dir;
    P p;
    buildPatch (p);
    const auto target = dir.file ("patch.brim");
    // The target exists and is no patch, so the save has to replace it as a whole.
    target.replaceWithText ("previous content");

    ASSERT_TRUE (p.savePatchFile (target));
    EXPECT_EQ (classifyPatchData ([&] {
                   juce::MemoryBlock b;
                   target.loadFileAsData (b);
                   return b;
               }()),
               0);
    // Nothing but the patch is left in the folder.
    EXPECT_EQ (dir.folder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);

    // Saving does not create missing folders. It fails and says so in the save report.
    EXPECT_FALSE (p.savePatchFile (dir.file ("missing-folder/patch.brim")));
    EXPECT_FALSE (p.getLastSaveReport().isEmpty());
    // The target is a folder itself and cannot be replaced by a file.
    EXPECT_FALSE (p.savePatchFile (dir.folder));

    // The root user may write into read-only folders, so the save would succeed there and the
    // check would mean nothing.
    if (geteuid() != 0)
    {
        // A folder the new file cannot be written into keeps the old one.
        const auto locked = dir.file ("locked");
        locked.createDirectory();
        locked.getChildFile ("patch.brim").replaceWithText ("old");
        locked.setReadOnly (true);
        EXPECT_FALSE (p.savePatchFile (locked.getChildFile ("patch.brim")));
        EXPECT_EQ (locked.getChildFile ("patch.brim").loadFileAsString(), "old");
        // Without this the TempFolder destructor could not delete what is inside the locked
        // folder.
        locked.setReadOnly (false);
    }
}

TEST (PatchFilesIo, SampleThatCannotBeEncodedIsReported)
{
    P p;
    const int id = p.addModule ("util.testpatchsampler", 0, 0);
    // One channel and no frames: a buffer that exists but holds nothing to encode.
    p.findModule (id)->module->setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (1, 0), 44100.0);
    auto xml = p.writePatchXml (true, nullptr);
    // The patch is still written. The element is left out as a whole, and the single report line
    // is what tells the user of the loss.
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->toString().indexOf ("EmbeddedSample"), -1);
    ASSERT_EQ (p.getLastSaveReport().size(), 1);
    EXPECT_TRUE (p.getLastSaveReport()[0].contains ("could not be encoded"));
}

TEST (PatchXml, WhatOneLoadDecodesIsBounded)
{
    // Four samples of 3000 stereo frames (24 kB each as floats) against a 60 kB budget.
    P source;
    for (int i = 0; i < 4; ++i)
    {
        const int id = source.addModule ("util.testpatchsampler", i * 100, 0);
        source.findModule (id)->module->setEmbeddedSample (stereoTone (3000), 44100.0);
    }
    // Written in the plug-in form, so the samples are inside the XML and can be read without a
    // file. This happens before the limit is lowered.
    auto xml = source.writePatchXml (true, nullptr);

    ScopedLimits limits;
    getPatchLimits().maxLoadBytes = 60000;
    P p;
    ASSERT_TRUE (p.readPatchXml (*xml, {}));
    int loaded = 0;
    for (int id = 1; id <= 4; ++id)
        loaded += p.findModule (id)->module->getEmbeddedSample (nullptr) != nullptr ? 1 : 0;
    // 3000 frames * 2 channels * 4 bytes are 24000 bytes. Two samples take 48000; a third would
    // make 72000, over the 60000 allowed. The modules beyond that still exist, as the loop above
    // relies on.
    EXPECT_EQ (loaded, 2);
    EXPECT_TRUE (reportContains (p, "would make the patch too large")) << reportText (p);

    // A state's own budget sits inside the load's.
    TokenBudget outer (100);
    juce::XmlElement state ("State");
    state.setAttribute ("encoding", "none");
    state.setAttribute ("format", "text");
    state.addTextElement ("brim-u8:std:" + juce::String::repeatedString ("1 ", 200) + "1");
    juce::String text;
    EXPECT_FALSE (decodeStateElement (state, {}, text));
}

TEST (PatchXml, ManyCablesReadInOnePassAndAreBounded)
{
    std::string cables;
    for (int i = 0; i < 20000; ++i)
        cables += "<Cable fromModule=\"2\" fromSocket=\"audioOut\" toModule=\"1\" toSocket=\"audioIn\"/>";
    // Both modules exist, so the 20000 cables are all valid and differ in nothing. Only the check
    // for repeats can reduce them to one.
    const auto doc = minimalPatch ("<Modules><Module id=\"1\" type=\"util.testpatchsampler\"/>"
                                   "<Module id=\"2\" type=\"util.testpatchstate\"/></Modules><Cables>"
                                   + juce::String (cables) + "</Cables>");
    P p;
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {}));
    EXPECT_EQ (p.cables.size(), 1u);
    // The first cable stays and the other 19999 are counted in one sentence, not reported one by
    // one.
    EXPECT_TRUE (reportContains (p, "19999 repeated cables were dropped.")) << reportText (p);

    ScopedLimits limits;
    getPatchLimits().maxCables = 100;
    ASSERT_TRUE (p.readPatchXml (*juce::parseXML (doc), {}));
    // The limit counts cables as they are read, before repeats are taken out: 20000 - 100 = 19900
    // are skipped, although only one different cable is in the file.
    EXPECT_TRUE (reportContains (p, "too many cables; 19900 cables were skipped.")) << reportText (p);
}
