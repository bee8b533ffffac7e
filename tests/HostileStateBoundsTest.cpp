// States built to be slow rather than broken: an element of a hundred
// thousand attributes in the state of one card of each reader family, drum
// patterns of megabytes, edit lists of a hundred thousand edits. Each must
// load with its sentence in the load report, leave the rest of the patch as
// it was and render finite sound. How long each took is printed, never
// asserted (the machine may be busy); the peak resident memory of the render
// command on each is measured by the kernel and held under 1.5 GB.

#include "ConditionWait.h"
#include "RenderCommand.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/XmlAttributes.h"
#include "hosted/bayrhythm/engine/Pattern.h"
#include "modules/spectral/ResynthEditText.h"
#include "modules/spectral/ResynthWorker.h"
#include "tools/render/OfflineRender.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>

using brimvale::test::TemporaryFolder;
using P = BrimvaleZuzaderAudioProcessor;

namespace
{
constexpr int hostileAttributes = 100'000;

// The attributes "a0".."a99999" as they stand in an opening tag, or escaped
// as they stand inside a text element.
std::string manyAttributes (int count, bool escaped = false)
{
    const std::string quote = escaped ? "&quot;" : "\"";
    std::string text;
    text.reserve ((size_t) count * 24);
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=" + quote + std::to_string (i) + quote;
    return text;
}

struct ScopedPatchLimits
{
    PatchLimits saved = getPatchLimits();
    ~ScopedPatchLimits() { getPatchLimits() = saved; }
};

juce::String reportOf (const P& p) { return p.getLastLoadReport().joinIntoString ("\n"); }

juce::MemoryBlock archiveOf (const juce::String& xml)
{
    juce::ZipFile::Builder builder;
    const char* raw = xml.toRawUTF8();
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (raw, std::strlen (raw)), true), 6, "patch.xml",
                      juce::Time());
    juce::MemoryBlock out;
    juce::MemoryOutputStream stream (out, false);
    builder.writeToStream (stream, nullptr);
    stream.flush();
    return out;
}

bool loadText (P& p, const juce::String& xml)
{
    const auto archive = archiveOf (xml);
    juce::MemoryInputStream in (archive, false);
    return p.loadPatchFromStream (in, "hostile");
}

// A patch of the card `type` (its fresh state as the system saves it), a
// piano roll with a state of its own and an output; `spoil` then changes the
// card's <Module> element.
juce::String patchWith (const juce::String& type, const std::function<void (juce::XmlElement&)>& spoil)
{
    P fresh;
    fresh.addModule (type, 0, 0);
    const int roll = fresh.addModule ("util.pianoroll", 200, 0);
    fresh.addModule ("io.audioOut", 400, 0);
    fresh.findModule (roll)->module->restoreExtraState ("PR1 0:1:64:0.8");
    // Written as a patch file is, so that each state is stored in its
    // readable form (this card's samples, if any, are not kept).
    juce::ZipFile::Builder samples;
    auto xml = fresh.writePatchXml (false, &samples);
    if (xml == nullptr)
        return {};
    for (auto* m : xml->getChildByName ("Modules")->getChildIterator())
        if (m->getStringAttribute ("type") == type)
            spoil (*m);
    return xml->toString (juce::XmlElement::TextFormat().singleLine());
}

// The element of the card's stored state that its reader parses, marked
// with one attribute that the text then turns into a hundred thousand.
const juce::String marker = "hostileAttributesGoHere";

void markStateRoot (juce::XmlElement& module)
{
    auto* state = module.getChildByName ("State");
    ASSERT_NE (state, nullptr) << "the card keeps its state inline as XML";
    auto* root = state->getFirstChildElement();
    while (root != nullptr && root->isTextElement())
        root = root->getNextElement();
    ASSERT_NE (root, nullptr) << "the card keeps its state inline as XML";
    root->setAttribute (marker, "1");
}

struct Outcome
{
    juce::String report;
    juce::String rollState;
    size_t modules = 0;
    juce::String renderError;
    bool finite = false;
    double loadSeconds = 0.0, renderSeconds = 0.0;
};

// Loads the patch text, then renders 3 s of it as the render command would.
Outcome loadAndRender (const juce::String& text)
{
    Outcome out;
    P p;
    const auto began = std::chrono::steady_clock::now();
    if (! loadText (p, text))
    {
        out.report = reportOf (p);
        return out;
    }
    const auto loaded = std::chrono::steady_clock::now();
    out.loadSeconds = std::chrono::duration<double> (loaded - began).count();
    out.report = reportOf (p);
    out.modules = p.modules.size();
    for (auto& m : p.modules)
        if (m->info->id == "util.pianoroll")
            out.rollState = m->module->saveExtraState();

    TemporaryFolder scratch;
    brimvale::render::RenderRequest request;
    request.output = scratch.folder.getChildFile ("out.wav");
    request.seconds = 3.0;
    out.renderError = brimvale::render::renderProcessorToFile (p, request).error;
    out.renderSeconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - loaded).count();

    std::unique_ptr<juce::AudioFormatReader> reader (
        juce::WavAudioFormat().createReaderFor (new juce::FileInputStream (request.output), true));
    if (reader != nullptr && reader->lengthInSamples > 0)
    {
        juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&b, 0, b.getNumSamples(), 0, true, true);
        out.finite = true;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                out.finite = out.finite && std::isfinite (b.getSample (c, i));
    }
    return out;
}

// A pattern text of `lanes` lanes, each `pairs` steps long.
std::string longPattern (int lanes, size_t pairs)
{
    std::string text = "b4";
    for (int l = 0; l < lanes; ++l)
    {
        text += '|';
        text.append (pairs * 2, l % 2 == 0 ? '7' : 'f');
    }
    return text;
}

juce::String editListText (int edits)
{
    std::string text = "<SpectralResynth version=\"2\">";
    for (int i = 0; i < edits; ++i)
        text += "<E op=\"gain\" a=\"-0.5\"><R t0=\"0\" t1=\"10\" f0=\"20\" f1=\"20000\"/></E>";
    text += "</SpectralResynth>";
    return juce::String::fromUTF8 (text.data(), (int) text.size());
}

// The piano roll's state as the system saves it.
juce::String rollState()
{
    P fresh;
    auto* roll = fresh.findModule (fresh.addModule ("util.pianoroll", 0, 0));
    roll->module->restoreExtraState ("PR1 0:1:64:0.8");
    return roll->module->saveExtraState();
}

void expectTheRestLoaded (const Outcome& o)
{
    EXPECT_EQ (o.modules, 3u);
    EXPECT_EQ (o.rollState, rollState());
    EXPECT_TRUE (o.rollState.contains (":64:")) << o.rollState;
    EXPECT_EQ (o.renderError, juce::String());
    EXPECT_TRUE (o.finite);
}
} // namespace

//==============================================================================
namespace
{
// The table of hostile states: each row is a patch of one spoilt card beside
// a piano roll and an output, and the clause its load report must carry (none
// for a state that is read as it stands, however large).
struct HostileCase
{
    const char* name;
    juce::String type;
    std::function<juce::String()> patch;
    juce::String clause;
};

std::ostream& operator<< (std::ostream& out, const HostileCase& c) { return out << c.name; }

juce::String attributeCut()
{
    return "has an element with more than " + juce::String (getPatchLimits().maxXmlAttributes)
           + " attributes; those after the first";
}

// The card's stored state, its first element carrying a hundred thousand
// attributes. A custom state's text stands escaped inside the patch.
juce::String withManyAttributes (const juce::String& type, const std::function<void (juce::XmlElement&)>& mark)
{
    auto text = patchWith (type, mark);
    if (! text.contains (marker))
        return {};
    const auto spot = text.indexOf (marker);
    const bool escaped = text.substring (spot, spot + marker.length() + 8).contains ("&quot;");
    const auto markerText = marker + (escaped ? "=&quot;1&quot;" : "=\"1\"");
    const auto attributes = manyAttributes (hostileAttributes, escaped).substr (1);
    return text.replace (markerText, juce::String::fromUTF8 (attributes.data(), (int) attributes.size()));
}

juce::String patternText (int lanes, size_t pairs)
{
    const auto t = longPattern (lanes, pairs);
    return juce::String::fromUTF8 (t.data(), (int) t.size());
}

std::function<void (juce::XmlElement&)> customState (const juce::String& text)
{
    return [text] (juce::XmlElement& module) {
        module.deleteAllChildElementsWithTagName ("State");
        module.deleteAllChildElementsWithTagName ("CustomState");
        module.createNewChildElement ("CustomState")->addTextElement (text);
    };
}

std::vector<HostileCase> hostileCases()
{
    using brvl_bayrhythm::Pattern;
    const auto eightLanesOfTwoMegabytes = [] { return patternText (8, (size_t) 1 << 20); };
    return {
        // One card of each way a state is read: a value tree settled from
        // binary XML, the parameter-state restore of the effect cards, and a
        // card's own XML text.
        { "AttributesInAValueTreeState", "plugin.bayrhythm",
          [] { return withManyAttributes ("plugin.bayrhythm", markStateRoot); }, attributeCut() },
        { "AttributesInAParameterState", "plugin.choplet",
          [] { return withManyAttributes ("plugin.choplet", markStateRoot); }, attributeCut() },
        { "AttributesInACardsOwnXml", "osc.spectralresynth",
          [] {
              return withManyAttributes (
                  "osc.spectralresynth",
                  customState ("<SpectralResynth version=\"2\" " + marker
                               + "=\"1\"><E op=\"gain\" a=\"-3\"><R t0=\"0\" t1=\"1\" f0=\"100\" f1=\"200\"/></E>"
                                 "</SpectralResynth>"));
          },
          attributeCut() },
        { "PatternOfMegabyteLanesInTheCard", "plugin.bayrhythm",
          [=] {
              return patchWith ("plugin.bayrhythm", [&] (juce::XmlElement& module) {
                  if (auto* state = module.getChildByName ("State"))
                      if (auto* root = state->getFirstChildElement())
                          root->setAttribute ("pattern", eightLanesOfTwoMegabytes());
              });
          },
          {} },
        { "PatternOfMegabyteLanesInTheStage", "plugin.bayrhythm.sequencer",
          [=] { return patchWith ("plugin.bayrhythm.sequencer", customState (eightLanesOfTwoMegabytes() + ";m1,2")); },
          {} },
        { "ModelListOfMillionsOfCommas", "plugin.bayrhythm.sequencer",
          [] {
              Pattern own;
              own.clear();
              own.steps[0][0] = { 100, 0 };
              return patchWith ("plugin.bayrhythm.sequencer",
                                customState (own.toText() + ";m1,2" + juce::String::repeatedString (",", 5'000'000)));
          },
          {} }, // what follows the eighth lane's model means nothing and is read over unmentioned
        { "DrumTextOfMillionsOfLines", "plugin.bayrhythm.kick",
          [] {
              return patchWith ("plugin.bayrhythm.kick",
                                customState ("c0:0,1:1" + juce::String::repeatedString (",", 5'000'000)
                                             + juce::String::repeatedString ("\n", 2'000'000) + "n"
                                             + juce::String::repeatedString ("x", 2'000'000)));
          },
          "has a sample name of more than 1024 characters; the rest of it was left out." },
        { "AHundredThousandResynthesisEdits", "osc.spectralresynth",
          [] { return patchWith ("osc.spectralresynth", customState (editListText (100'000))); },
          "holds more than " + juce::String (brimvale::spectral::maxEdits) + " edits; those after the first "
              + juce::String (brimvale::spectral::maxEdits) + " were left out." },
    };
}

class HostileStates : public ::testing::TestWithParam<HostileCase>
{
};

std::string caseName (const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; }

// The render command next to the tests, or nothing when it is not built.
} // namespace

TEST_P (HostileStates, LoadsWithItsClauseKeepsTheRestAndRenders)
{
    const auto& c = GetParam();
    const auto text = c.patch();
    ASSERT_TRUE (text.isNotEmpty()) << "the card's state has the shape the case spoils";
    const auto o = loadAndRender (text);
    std::printf ("[ measured ] %s: load %.2f s, render of 3 s %.2f s\n", c.name, o.loadSeconds, o.renderSeconds);
    if (c.clause.isEmpty())
        EXPECT_FALSE (o.report.contains ("(" + c.type + ")")) << o.report;
    else
        EXPECT_TRUE (o.report.contains ("(" + c.type + ") " + c.clause)) << o.report;
    expectTheRestLoaded (o);
}

// The same patch as a file handed to the render command, whose peak resident
// memory the kernel counts for the child alone.
TEST_P (HostileStates, TheRenderCommandStaysWithinItsMemory)
{
    const auto tool = brimvale::test::renderCommand();
    if (tool == juce::File())
        GTEST_SKIP() << "the render command is not built next to the tests";
    const auto& c = GetParam();
    TemporaryFolder scratch;
    const auto patch = scratch.folder.getChildFile ("hostile.brim");
    const auto archive = archiveOf (c.patch());
    ASSERT_TRUE (patch.replaceWithData (archive.getData(), archive.getSize()));
    const auto out = scratch.folder.getChildFile ("out.wav");
    const auto errors = scratch.folder.getChildFile ("errors.txt");

    // A child spawned from this process starts as a copy of it, and the
    // kernel's count of its peak keeps what it had before its exec: the
    // count from wait4 is the larger of this process's peak and the render
    // command's. /usr/bin/time forks a small process of its own first, so
    // its count is the render command's alone; without it the larger bound
    // is held instead.
    const juce::File timer ("/usr/bin/time");
    const auto peakFile = scratch.folder.getChildFile ("peak.txt");
    std::vector<std::string> args;
    if (timer.existsAsFile())
        args = { timer.getFullPathName().toStdString(), "-f", "%M", "-o", peakFile.getFullPathName().toStdString() };
    for (const auto& a : { tool.getFullPathName(), patch.getFullPathName(), out.getFullPathName() })
        args.push_back (a.toStdString());
    args.insert (args.end(), { "--seconds", "3" });
    const auto pid = brimvale::test::spawnProgram (args, errors);
    ASSERT_NE (pid, 0);
    int status = 0;
    rusage usage {};
    ASSERT_EQ (::wait4 (pid, &status, 0, &usage), pid);

    const bool timed = peakFile.existsAsFile();
    const double peakMegabytes =
        (timed ? (double) peakFile.loadFileAsString().trim().getLargeIntValue() : (double) usage.ru_maxrss) / 1024.0;
    std::printf ("[ measured ] %s: render command peak RSS %.0f MB (%s)\n", c.name, peakMegabytes,
                 timed ? "/usr/bin/time" : "wait4, with the test's own peak");
    if (timed)
        EXPECT_GT (peakMegabytes, 1.0);
    const auto said = errors.loadFileAsString();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << said;
    if (c.clause.isEmpty())
        EXPECT_FALSE (said.contains ("(" + c.type + ")")) << said;
    else
        EXPECT_TRUE (said.contains ("(" + c.type + ") " + c.clause)) << said;
    EXPECT_LT (peakMegabytes, 1536.0);
    EXPECT_TRUE (out.existsAsFile());
}

INSTANTIATE_TEST_SUITE_P (Table, HostileStates, ::testing::ValuesIn (hostileCases()), caseName);

TEST (HostileStateBounds, AnElementIsCutWhereItsReaderParsesIt)
{
    ScopedPatchLimits limits;
    getPatchLimits().maxXmlAttributes = 3;
    const auto text =
        juce::String ("<R") + juce::String (manyAttributes (5)) + " a1=\"again\"><C x=\"1\" y=\"2\"/></R>";
    {
        StateNoteScope notes;
        auto xml = parseXmlSafely (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 3);
        EXPECT_EQ (xml->getStringAttribute ("a2"), "2");
        EXPECT_FALSE (xml->hasAttribute ("a3"));
        EXPECT_EQ (notes.getNotes().size(), 1);
        EXPECT_TRUE (notes.getNotes()[0].startsWith ("has an element with more than 3 attributes"))
            << notes.getNotes()[0];
    }
    {
        // A patch document keeps one attribute more than the bound, so that
        // the reader of each state sees the excess and says so with its
        // card; nothing is noted here.
        StateNoteScope notes;
        auto xml = parseXmlSafely (text, nullptr, false);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 4);
        EXPECT_EQ (xml->getChildByName ("C")->getNumAttributes(), 2);
        EXPECT_TRUE (notes.getNotes().isEmpty());
    }
    {
        // Settled for a value tree in one pass: the repeated name goes, the
        // first stays; within the bound nothing else is cut.
        getPatchLimits().maxXmlAttributes = 5;
        StateNoteScope notes;
        auto xml = parseXmlSafely (text, nullptr, false);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 6);
        settleAttributesForValueTree (*xml);
        EXPECT_TRUE (notes.getNotes().isEmpty());
        EXPECT_EQ (xml->getNumAttributes(), 5);
        EXPECT_EQ (xml->getStringAttribute ("a1"), "1");
        juce::StringArray order;
        brimvale::xml::forEachAttribute (
            *xml, [&order] (const juce::Identifier& name, const juce::String&) { order.add (name.toString()); });
        EXPECT_EQ (order.joinIntoString (","), "a0,a1,a2,a3,a4");
    }
    // Without a scope a cut goes nowhere, and the parse is the same.
    getPatchLimits().maxXmlAttributes = 3;
    auto xml = parseXmlSafely (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 3);
}

TEST (HostileStateBounds, BinaryValuesAreKeptWhenTheirTextHoldsThemAndToldWhenNot)
{
    // What JUCE's own tree writes for a binary value, and counts its text
    // cannot hold (JUCE's decoder would allocate what they say).
    const juce::MemoryBlock blob ("\x01\x02\x03\xff\x00\x7f", 6);
    juce::ValueTree written ("S");
    written.setProperty ("blob", blob, nullptr);
    written.setProperty ("name", "kept", nullptr);
    auto xml = written.createXml();
    ASSERT_TRUE (xml->hasAttribute ("base64:blob"));
    xml->setAttribute (juce::String ("base64:lie"), "2000000000.AAAA");
    xml->setAttribute (juce::String ("base64:negative"), "-1.AAAA");
    xml->setAttribute (juce::String ("base64:"), "2.AAA");

    StateNoteScope notes;
    settleAttributesForValueTree (*xml);
    const auto tree = juce::ValueTree::fromXml (*xml);
    ASSERT_NE (tree.getProperty ("blob").getBinaryData(), nullptr);
    EXPECT_EQ (*tree.getProperty ("blob").getBinaryData(), blob);
    EXPECT_EQ (tree.getProperty ("name").toString(), "kept");
    EXPECT_EQ (tree.getNumProperties(), 2);
    ASSERT_EQ (notes.getNotes().size(), 1);
    EXPECT_EQ (notes.getNotes()[0], "has a binary value whose stated size its text cannot hold; it was left out.");
}

TEST (HostileStateBounds, AttributesPastTheBoundAreLeftOutOfTheTextBeforeItIsParsed)
{
    struct Case
    {
        const char* text;
        int keep;
        const char* shortened; // nullptr: nothing to leave out
    };
    const Case cases[] {
        { "<a x=\"1\" y=\"2\" z=\"3\"/>", 2, "<a x=\"1\" y=\"2\"/>" },
        { "<a x=\"1\" y='>2\"' z=\"3\"><b p=\"1\" q=\"2\" r=\"3\">t\"x</b></a>", 2,
          "<a x=\"1\" y='>2\"'><b p=\"1\" q=\"2\">t\"x</b></a>" },
        { "<a x=\"1\" y=\"2\"/>", 2, nullptr },
        { "<!-- <a x=\"1\" y=\"2\" z=\"3\"> --><a/>", 2, nullptr },
        { "<a><![CDATA[<b x=\"1\" y=\"2\" z=\"3\">]]></a>", 2, nullptr },
        { "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a/>", 2, nullptr },
        { "<a x=\"1\" y=\"2\" z=\"3", 2, nullptr }, // no end: JUCE's reader refuses it whole
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        std::string shortened = "untouched";
        const bool cut = dropAttributesPast (c.text, std::strlen (c.text), c.keep, shortened);
        EXPECT_EQ (cut, c.shortened != nullptr);
        EXPECT_EQ (shortened, c.shortened != nullptr ? c.shortened : "untouched");
    }
}

TEST (HostileStateBounds, APatternIsReadToItsStepsHoweverLongItsLanes)
{
    using brvl_bayrhythm::Pattern;
    // What the card writes reads back; a lane of any length gives its first
    // steps and reads over the rest.
    Pattern own;
    own.clear();
    own.steps[2][5] = { 100, 1 };
    Pattern read;
    ASSERT_TRUE (read.fromText (own.toText()));
    EXPECT_TRUE (read == own);
    const auto at = [] (int lanes, size_t pairs) {
        const auto t = longPattern (lanes, pairs);
        return juce::String::fromUTF8 (t.data(), (int) t.size());
    };
    for (const size_t pairs : { (size_t) 2 * Pattern::maxSteps, (size_t) 2 * Pattern::maxSteps + 1, (size_t) 1 << 20 })
    {
        ASSERT_TRUE (read.fromText (own.toText()));
        EXPECT_TRUE (read.fromText (at (8, pairs))) << pairs;
        EXPECT_EQ (read.bars, 4);
        EXPECT_EQ (read.steps[0][Pattern::maxSteps - 1].velocity, 0x77) << pairs;
        EXPECT_EQ (read.steps[1][0].velocity, 0x7f) << pairs;
        EXPECT_EQ (read.steps[1][0].second, 1) << pairs;
    }
    // A text that is no pattern leaves the pattern as it was.
    ASSERT_TRUE (read.fromText (own.toText()));
    EXPECT_FALSE (read.fromText (at (7, 4)));
    EXPECT_FALSE (read.fromText ("b"));
    EXPECT_TRUE (read == own);
}

TEST (HostileStateBounds, AHundredThousandResynthesisEditsAreCutToWhatTheEditorMakes)
{
    using namespace brimvale::spectral;
    const auto text = editListText (100'000);
    {
        StateNoteScope notes;
        const auto state = readEditState (text);
        EXPECT_EQ ((int) state.edits.size(), maxEdits);
        EXPECT_TRUE (notes.getNotes().contains ("holds more than " + juce::String (maxEdits)
                                                + " edits; those after the first " + juce::String (maxEdits)
                                                + " were left out."))
            << notes.getNotes().joinIntoString ("\n");
    }

    // A long session's drawn edits (160 of four shapes of 300 points) are
    // kept whole: only a list far beyond that is cut.
    {
        juce::String shape;
        for (int i = 0; i < 300; ++i)
            shape << (i > 0 ? " " : "") << (i % 2) << "," << (100 + i);
        juce::String drawn = "<SpectralResynth version=\"2\">";
        for (int e = 0; e < 160; ++e)
        {
            drawn << "<E op=\"gain\" a=\"-1\">";
            for (int r = 0; r < 4; ++r)
                drawn << "<R t0=\"0\" t1=\"1\" f0=\"100\" f1=\"5000\" shape=\"" << shape << "\"/>";
            drawn << "</E>";
        }
        drawn << "</SpectralResynth>";
        StateNoteScope notes;
        const auto state = readEditState (drawn);
        EXPECT_EQ ((int) state.edits.size(), 160);
        EXPECT_EQ (outlinePointsOf (state.edits), 160 * 4 * 300);
        EXPECT_TRUE (notes.getNotes().isEmpty()) << notes.getNotes().joinIntoString ("\n");
    }

    // Outlines as long as a region may have, until the list's share of
    // outline points is spent: the edit past it, and all after, are left out.
    {
        juce::String shape;
        for (int i = 0; i < maxOutlinePoints; ++i)
            shape << (i > 0 ? " " : "") << (i % 2) << "," << (100 + i);
        juce::String outlined = "<SpectralResynth version=\"2\">";
        const int fit = maxOutlinePointsInList / maxOutlinePoints;
        for (int i = 0; i < fit + 3; ++i)
            outlined << "<E op=\"gain\" a=\"-1\"><R t0=\"0\" t1=\"1\" f0=\"100\" f1=\"5000\" shape=\"" << shape
                     << "\"/></E>";
        outlined << "</SpectralResynth>";
        StateNoteScope notes;
        const auto state = readEditState (outlined);
        ASSERT_EQ ((int) state.edits.size(), fit);
        EXPECT_EQ ((int) state.edits.back().regions[0].outline.size(), maxOutlinePoints);
        EXPECT_EQ (state.edits.back().regions[0].outline[7].y, 107.0f);
        EXPECT_EQ (outlinePointsOf (state.edits), maxOutlinePointsInList);
        EXPECT_TRUE (notes.getNotes().joinIntoString ("\n").contains ("outline points in all"))
            << notes.getNotes().joinIntoString ("\n");
    }

    // One outline past what a region may have keeps its first points and
    // says so; one at the bound says nothing.
    for (const int extra : { 0, 1 })
    {
        juce::String shape;
        for (int i = 0; i < maxOutlinePoints + extra; ++i)
            shape << (i > 0 ? " " : "") << (i % 2) << "," << (100 + i);
        StateNoteScope notes;
        const auto state = readEditState ("<SpectralResynth><E op=\"keep\"><R shape=\"" + shape
                                          + "\"/></E></SpectralResynth>");
        ASSERT_EQ (state.edits.size(), 1u);
        EXPECT_EQ ((int) state.edits[0].regions[0].outline.size(), maxOutlinePoints);
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n").contains ("outline points; the points after those were left out"),
                   extra == 1);
    }

    // Regions: an edit keeps its first maxRegionsPerEdit, the list stops at
    // the edit that would pass maxRegionsInList.
    {
        std::string regionTag = "<R t0=\"0\" t1=\"1\" f0=\"100\" f1=\"200\"/>";
        std::string many = "<SpectralResynth version=\"2\"><E op=\"delete\">";
        for (int i = 0; i <= maxRegionsPerEdit; ++i)
            many += regionTag;
        many += "</E>";
        const int fit = maxRegionsInList / maxRegionsPerEdit;
        for (int e = 1; e < fit + 2; ++e)
        {
            many += "<E op=\"keep\">";
            for (int i = 0; i < maxRegionsPerEdit; ++i)
                many += regionTag;
            many += "</E>";
        }
        many += "</SpectralResynth>";
        StateNoteScope notes;
        const auto state = readEditState (juce::String::fromUTF8 (many.data(), (int) many.size()));
        ASSERT_EQ ((int) state.edits.size(), fit);
        EXPECT_EQ ((int) state.edits[0].regions.size(), maxRegionsPerEdit);
        EXPECT_EQ (regionsOf (state.edits), maxRegionsInList);
        const auto all = notes.getNotes().joinIntoString ("\n");
        EXPECT_TRUE (all.contains ("has an edit of more than " + juce::String (maxRegionsPerEdit) + " regions")) << all;
        EXPECT_TRUE (all.contains ("regions in all")) << all;
    }

    // The edits that are left, applied to 3 s of sound in both engines.
    for (const int engine : { 0, 1 })
    {
        SCOPED_TRACE (engine);
        ResynthWorker worker (
            [engine] {
                AnalysisSettings s;
                s.engine = engine;
                s.log2FftSize = 11;
                s.hopDivisor = 4;
                s.sampleRate = engine == 0 ? 48000.0 : 0.0;
                return s;
            },
            [] (int, float) {});
        worker.start();
        auto sound = std::make_shared<juce::AudioBuffer<float>> (1, 3 * 48000);
        for (int i = 0; i < sound->getNumSamples(); ++i)
            sound->setSample (0, i,
                              0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
        const auto began = std::chrono::steady_clock::now();
        worker.setEdits (readEditState (text).edits);
        worker.setSound (sound, 48000.0);
        std::shared_ptr<const ResynthModel> model;
        ASSERT_TRUE (brimvale::test::waitUntil ([&] {
            model = worker.acquireModel();
            return model != nullptr && model->editCount == maxEdits;
        }));
        std::printf ("[ measured ] %s engine, %d edits on 3 s: analysis and edits %.2f s\n",
                     engine == 0 ? "bin" : "partial", maxEdits,
                     std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count());
        EXPECT_EQ (model->isBins, engine == 0);
    }
}

TEST (HostileStateBounds, Base64IsTakenOnlyAsTheEncoderWritesIt)
{
    juce::MemoryBlock bytes;
    for (int size : { 0, 1, 2, 3, 4, 5, 64, 1000 })
    {
        juce::MemoryBlock source ((size_t) size);
        for (int i = 0; i < size; ++i)
            source[i] = (char) (i * 37 + 11);
        const auto text = source.toBase64Encoding();
        ASSERT_TRUE (::decodeMemoryBlockBase64 (text, bytes)) << text;
        EXPECT_EQ (bytes, source);
    }
    const std::vector<juce::String> refused {
        "05.ABCDEFG",                           // leading zero
        "5.ABCDEF",                             // one character short
        "5.ABCDEFGH",                           // one too many
        "1.ZZ",                                 // bits past the last byte
        "2.AB/",                                // not of the alphabet
        juce::String::fromUTF8 ("2.A\xc3\xa9"), // nor is this
        ".AB",
        "2AB",
    };
    for (const auto& text : refused)
        EXPECT_FALSE (::decodeMemoryBlockBase64 (text, bytes)) << text;

    // The standard alphabet, padded to groups of four.
    for (int size : { 0, 1, 2, 3, 4, 5, 64, 1000 })
    {
        juce::MemoryBlock source ((size_t) size);
        for (int i = 0; i < size; ++i)
            source[i] = (char) (i * 53 + 7);
        const auto text = juce::Base64::toBase64 (source.getData(), source.getSize());
        ASSERT_TRUE (::decodeStandardBase64 (text, bytes)) << text;
        EXPECT_EQ (bytes, source) << text;
    }
    const std::vector<juce::String> refusedStandard {
        "QUJ",      // not a group of four
        "QUJ=A",    // nor this
        "QR==",     // bits past the last byte
        "QUI=QUI=", // padding inside
        "AB=C",
        "Q===",
        "QU.D", // not of the alphabet
        juce::String::fromUTF8 ("QU\xc3\xa9"),
    };
    for (const auto& text : refusedStandard)
        EXPECT_FALSE (::decodeStandardBase64 (text, bytes)) << text;
}

// A sub-instrument's state past its own size bound (each far past any state it
// writes) is not read: the load report says so, and the sound stays as it was.
TEST (HostileStateBounds, AStatePastItsSubInstrumentsBoundIsNotedAndChangesNothing)
{
    ScopedPatchLimits limits;
    getPatchLimits().maxStateBytes = 1 << 20;
    const struct
    {
        const char* id;
        juce::int64 bound;
    } cases[] = {
        { "chordwick", 8 << 20 }, { "duskfold", 4 << 20 }, { "starwell", 4 << 20 }, { "tollbell", 4 << 20 },
        { "jaggle", 4 << 20 },    { "choplet", 4 << 20 },  { "voxmire", 4 << 20 },  { "glint12", 8 << 20 },
        { "lookwell", 1 << 20 },  { "harmonara", 4 << 20 },
        // These follow what one state of a patch may hold.
        { "cinder20", 1 << 20 },  { "rilleq", 1 << 20 },   { "belltrove", 1 << 20 },
    };
    for (const auto& c : cases)
    {
        auto processor = brimvale::plugins::createHostedProcessor (c.id, 48000.0);
        ASSERT_NE (processor, nullptr) << c.id;
        juce::MemoryBlock before, after;
        processor->getStateInformation (before);
        const juce::MemoryBlock huge ((size_t) c.bound + 1, true);
        StateNoteScope notes;
        processor->setStateInformation (huge.getData(), (int) huge.getSize());
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
                   "is " + juce::String (c.bound + 1) + " bytes, more than the " + juce::String (c.bound)
                       + " its sub-instrument reads; it was not read.")
            << c.id;
        processor->getStateInformation (after);
        EXPECT_EQ (after, before) << c.id;
    }
}
