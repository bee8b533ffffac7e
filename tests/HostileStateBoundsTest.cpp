// States built to be slow rather than broken: an element of a hundred
// thousand attributes in the state of one card of each reader family, drum
// patterns of megabytes, edit lists of a hundred thousand edits. Each must
// load with its sentence in the load report, leave the rest of the patch as
// it was and render finite sound. How long each took and the peak resident
// memory are printed, never asserted (the machine may be busy).

#include "ConditionWait.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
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
#include <fstream>
#include <string>

using brimvale::test::TemporaryFolder;
using P = BrimvaleZuzaderAudioProcessor;

namespace
{
constexpr int hostileAttributes = 100'000;

// The attributes "a0".."a99999" as they stand in an opening tag.
std::string manyAttributes (int count)
{
    std::string text;
    text.reserve ((size_t) count * 14);
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string (i) + "=\"" + std::to_string (i) + "\"";
    return text;
}

// Peak resident memory of this process, in MB, from the kernel's own count.
double peakResidentMegabytes()
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stod (line.substr (6)) / 1024.0;
    return 0.0;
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
    auto xml = fresh.writePatchXml (true, nullptr);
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

void expectTheRestLoaded (const Outcome& o)
{
    EXPECT_EQ (o.modules, 3u);
    EXPECT_TRUE (o.rollState.contains ("0:1:64:0.8")) << o.rollState;
    EXPECT_EQ (o.renderError, juce::String());
    EXPECT_TRUE (o.finite);
}
} // namespace

//==============================================================================
TEST (HostileStateBounds, AnElementOfManyAttributesIsCutInEveryReaderFamily)
{
    const auto attributes = manyAttributes (hostileAttributes);
    const juce::String cut = "has an element with more than " + juce::String (getPatchLimits().maxXmlAttributes)
                             + " attributes; those after the first";

    // One card of each way a state is read: a value tree settled from binary
    // XML, the parameter-state restore of the effect cards, a card's own XML
    // text, and the sequencer stage's custom text beside them.
    struct Case
    {
        const char* type;
        std::function<void (juce::XmlElement&)> spoil;
    };
    const std::vector<Case> cases {
        { "plugin.bayrhythm", markStateRoot },
        { "plugin.choplet", markStateRoot },
        { "osc.spectralresynth",
          [] (juce::XmlElement& module) {
              module.deleteAllChildElementsWithTagName ("State");
              module.deleteAllChildElementsWithTagName ("CustomState");
              module.createNewChildElement ("CustomState")
                  ->addTextElement ("<SpectralResynth version=\"2\" " + marker
                                    + "=\"1\"><E op=\"gain\" a=\"-3\"><R t0=\"0\" t1=\"1\" f0=\"100\" f1=\"200\"/></E>"
                                      "</SpectralResynth>");
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        auto text = patchWith (c.type, c.spoil);
        ASSERT_TRUE (text.contains (marker));
        // A custom state's text stands escaped inside the patch.
        const auto spot = text.indexOf (marker);
        const bool escaped = text.substring (spot, spot + marker.length() + 8).contains ("&quot;");
        const auto markerText = marker + (escaped ? "=&quot;1&quot;" : "=\"1\"");
        ASSERT_TRUE (text.contains (markerText));
        const juce::String plain (attributes.substr (1));
        text = text.replace (markerText, escaped ? plain.replace ("\"", "&quot;") : plain);

        const auto o = loadAndRender (text);
        std::printf ("[ measured ] %s, %d attributes: load %.2f s, render of 3 s %.2f s, peak RSS %.0f MB\n", c.type,
                     hostileAttributes, o.loadSeconds, o.renderSeconds, peakResidentMegabytes());
        EXPECT_TRUE (o.report.contains ("(" + juce::String (c.type) + ") " + cut)) << o.report;
        expectTheRestLoaded (o);
    }
}

TEST (HostileStateBounds, AnElementIsCutWhereItsReaderParsesIt)
{
    ScopedPatchLimits limits;
    getPatchLimits().maxXmlAttributes = 3;
    const auto text = juce::String ("<R") + juce::String (manyAttributes (5)) + " a1=\"again\"><C x=\"1\" y=\"2\"/></R>";
    {
        StateNoteScope notes;
        auto xml = parseXmlSafely (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 3);
        EXPECT_EQ (xml->getStringAttribute ("a2"), "2");
        EXPECT_FALSE (xml->hasAttribute ("a3"));
        EXPECT_EQ (notes.getNotes().size(), 1);
        EXPECT_TRUE (notes.getNotes()[0].startsWith ("has an element with more than 3 attributes")) << notes.getNotes()[0];
    }
    {
        // A patch document keeps its elements whole; nothing is noted.
        StateNoteScope notes;
        auto xml = parseXmlSafely (text, nullptr, false);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getNumAttributes(), 6);
        EXPECT_TRUE (notes.getNotes().isEmpty());
        // Settled for a value tree in one pass: the repeated name goes, the first stays.
        settleAttributesForValueTree (*xml);
        EXPECT_EQ (xml->getNumAttributes(), 5);
        EXPECT_EQ (xml->getStringAttribute ("a1"), "1");
        juce::StringArray order;
        brimvale::xml::forEachAttribute (*xml, [&order] (const juce::Identifier& name, const juce::String&) {
            order.add (name.toString());
        });
        EXPECT_EQ (order.joinIntoString (","), "a0,a1,a2,a3,a4");
    }
    // Without a scope a cut goes nowhere, and the parse is the same.
    auto xml = parseXmlSafely (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 3);
}

TEST (HostileStateBounds, APatternOfMegabyteLanesIsRefusedAndTheCardKeepsItsOwn)
{
    using brvl_bayrhythm::Pattern;
    // What the card writes reads back; a lane past twice the steps is no pattern.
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
    EXPECT_TRUE (read.fromText (at (8, 2 * Pattern::maxSteps)));
    EXPECT_EQ (read.steps[0][Pattern::maxSteps - 1].velocity, 0x77);
    EXPECT_FALSE (read.fromText (at (8, 2 * Pattern::maxSteps + 1)));
    EXPECT_FALSE (read.fromText (at (7, 4)));
    EXPECT_FALSE (read.fromText ("b"));

    // Eight lanes of 2 MB, in the card and in the sequencer stage.
    const auto huge = at (8, (size_t) 1 << 20);
    for (const char* type : { "plugin.bayrhythm", "plugin.bayrhythm.sequencer" })
    {
        SCOPED_TRACE (type);
        const juce::String typeText (type);
        const auto text = patchWith (type, [&] (juce::XmlElement& module) {
            if (typeText == "plugin.bayrhythm")
            {
                auto* state = module.getChildByName ("State");
                ASSERT_NE (state, nullptr);
                auto* root = state->getFirstChildElement();
                ASSERT_NE (root, nullptr);
                root->setAttribute ("pattern", huge);
                return;
            }
            module.deleteAllChildElementsWithTagName ("State");
            module.deleteAllChildElementsWithTagName ("CustomState");
            // Then a model list of five million commas.
            module.createNewChildElement ("CustomState")
                ->addTextElement (huge + ";m1,2" + juce::String::repeatedString (",", 5'000'000));
        });
        ASSERT_TRUE (text.isNotEmpty());
        const auto o = loadAndRender (text);
        std::printf ("[ measured ] %s, 8 lanes of 2 MB: load %.2f s, render of 3 s %.2f s, peak RSS %.0f MB\n", type,
                     o.loadSeconds, o.renderSeconds, peakResidentMegabytes());
        EXPECT_TRUE (o.report.contains ("(" + typeText + ") " + brvl_bayrhythm::patternRefusedClause)) << o.report;
        expectTheRestLoaded (o);
    }
}

TEST (HostileStateBounds, AHundredThousandResynthesisEditsAreCutToWhatTheEditorMakes)
{
    using namespace brimvale::spectral;
    const auto text = editListText (100'000);
    {
        StateNoteScope notes;
        const auto state = readEditState (text);
        EXPECT_EQ ((int) state.edits.size(), maxEdits);
        EXPECT_TRUE (notes.getNotes().contains ("holds more than " + juce::String (maxEdits) + " edits; those after the first "
                                                + juce::String (maxEdits) + " were left out."))
            << notes.getNotes().joinIntoString ("\n");
    }

    // In a patch: the sentence, the rest of the patch, a finite render.
    const auto patch = patchWith ("osc.spectralresynth", [&] (juce::XmlElement& module) {
        module.deleteAllChildElementsWithTagName ("State");
        module.deleteAllChildElementsWithTagName ("CustomState");
        module.createNewChildElement ("CustomState")->addTextElement (text);
    });
    const auto o = loadAndRender (patch);
    std::printf ("[ measured ] osc.spectralresynth, 100000 edits: load %.2f s, render of 3 s %.2f s, peak RSS %.0f MB\n",
                 o.loadSeconds, o.renderSeconds, peakResidentMegabytes());
    EXPECT_TRUE (o.report.contains ("(osc.spectralresynth) holds more than")) << o.report;
    expectTheRestLoaded (o);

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
            sound->setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / 48000.0));
        const auto began = std::chrono::steady_clock::now();
        worker.setEdits (readEditState (text).edits);
        worker.setSound (sound, 48000.0);
        std::shared_ptr<const ResynthModel> model;
        ASSERT_TRUE (brimvale::test::waitUntil ([&] {
            model = worker.acquireModel();
            return model != nullptr && model->editCount == maxEdits;
        }));
        std::printf ("[ measured ] %s engine, %d edits on 3 s: analysis and edits %.2f s, peak RSS %.0f MB\n",
                     engine == 0 ? "bin" : "partial", maxEdits,
                     std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count(),
                     peakResidentMegabytes());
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
        "05.ABCDEFG",  // leading zero
        "5.ABCDEF",    // one character short
        "5.ABCDEFGH",  // one too many
        "1.ZZ",        // bits past the last byte
        "2.AB/",       // not of the alphabet
        juce::String::fromUTF8 ("2.A\xc3\xa9"), // nor is this
        ".AB",
        "2AB",
    };
    for (const auto& text : refused)
        EXPECT_FALSE (::decodeMemoryBlockBase64 (text, bytes)) << text;
}
