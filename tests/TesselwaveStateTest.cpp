// Tesselwave's state and preset files: bit-exact round trips with the
// wavetables embedded as the files they came from, saves that stay the same
// while the sound does (so an idle patch records no undo step), the older
// path-based forms, and hostile files that must leave the sound alone.

#include "HostedTestSupport.h"
#include "SignalTestSupport.h"
#include "TesselwaveTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/PatchFiles.h"
#include "hosting/HostedPluginModule.h"

#include <gtest/gtest.h>

#include <thread>

using namespace brvl_tesselwave;
using namespace brvl_tesselwave::test;
using brimvale::test::TemporaryFolder;

namespace
{
// Asks the processor for its state exactly as a host saving a project would, so the comparisons
// below are of the bytes a host would store.
juce::MemoryBlock stateOf (juce::AudioProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation (b);
    return b;
}

void restore (juce::AudioProcessor& p, const juce::MemoryBlock& b)
{
    p.setStateInformation (b.getData(), (int) b.getSize());
}

// The entries of an archive by name.
std::map<juce::String, juce::MemoryBlock> entriesOf (const juce::MemoryBlock& archive)
{
    // Keyed by full entry name, so two entries of the same name would count as one and the later
    // would win. An entry that can't be opened stays in the map with an empty block, which keeps
    // the entry counts in the tests honest.
    std::map<juce::String, juce::MemoryBlock> out;
    // The stream reads the archive in place without copying it, so the block must outlive the zip,
    // which in turn owns and deletes the stream.
    juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        juce::MemoryBlock bytes;
        if (in != nullptr)
            in->readIntoMemoryBlock (bytes);
        out[zip.getEntry (i)->filename] = bytes;
    }
    return out;
}

// Returns null both when there is no "state.xml" and when its text does not parse, so callers that
// go on to read attributes assert on the result first.
std::unique_ptr<juce::XmlElement> stateXmlOf (const juce::MemoryBlock& archive)
{
    const auto entries = entriesOf (archive);
    const auto it = entries.find ("state.xml");
    return it == entries.end() ? nullptr : juce::parseXML (it->second.toString());
}

// An archive of a state.xml text and further entries, as another program could write it.
juce::MemoryBlock archiveOf (const juce::String& xml, std::vector<std::pair<juce::String, juce::MemoryBlock>> more = {},
                             int level = 9)
{
    // Entries get the default juce::Time, a fixed moment, so the bytes built here do not depend on
    // when the test runs. The builder owns the streams and reads them in writeToStream, after they
    // have all been added.
    juce::ZipFile::Builder builder;
    builder.addEntry (new juce::MemoryInputStream (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true), level, "state.xml",
                      juce::Time());
    for (auto& [name, bytes] : more)
        builder.addEntry (new juce::MemoryInputStream (bytes, true), level, name, juce::Time());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

// Encodes one channel at 48 kHz and 16 bits. Samples are rounded on the way in, so tests compare
// decoded tables with each other and not with the floats passed here.
juce::MemoryBlock flacOf (const std::vector<float>& samples)
{
    juce::MemoryBlock bytes;
    {
        // The inner scope destroys the writer before the block is returned. Its destructor
        // finishes the FLAC stream, and the output stream it owns then trims the block to the
        // bytes really written.
        juce::FlacAudioFormat flac;
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (stream, 48000.0, 1, 16, {}, 0));
        if (writer == nullptr)
        {
            // A writer takes over the stream only when it is created; on failure the stream still
            // belongs to the caller. The empty block returned then shows up in the size check of
            // the test that uses it.
            delete stream;
            return {};
        }
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
    return bytes;
}

// A processor with a sound of its own: both slots, edited parameters and curves.
struct Sounding
{
    // Uses EXPECT and not ASSERT, because gtest's ASSERT macros return from the function on
    // failure and so do not compile in a constructor.
    Sounding()
    {
        p.prepareToPlay (48000.0, 32);
        // Slot 0 gets 4 frames of 512 samples. The name has two dots so that tests can tell
        // cutting the last extension, which leaves "pad.loop", from cutting at the first dot.
        EXPECT_TRUE (p.loadWavetableFromMemory (floatWav (sineFrames (4, 512)), "pad.loop.wav", 512, 0));
        // Slot 1 gets three frames that differ in level and pitch, peaking near 0.3, 0.6 and 0.9,
        // so frames restored in the wrong order or rescaled would not compare equal.
        std::vector<std::vector<float>> frames (3, std::vector<float> (256));
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < 256; ++i)
                frames[(size_t) f][(size_t) i] = 0.3f * (float) (f + 1) * (float) std::sin (0.1 * i * (f + 1));
        // The seed is far above the 32-bit range, so a save that narrowed it to an int would be
        // caught. The origin, frame count, unpitched flag and status text given here are read back
        // one by one in the round trip test.
        EXPECT_TRUE (p.installGeneratedWavetable (1, frames, 256, "Grown", 1, 987654321012345LL, 3, true, "rolled"));
        p.setSlotGeneratorArchetype (1, 4);
        setParam (p, "gain", 0.55f);
        setParam (p, "filterFreq", 3000.0f);
        setParam (p, "evoTime", 1.5f);
        setParam (p, "scanStyle", 2.0f);
        p.setEvoPoint (3, 0.9f, true);
        p.setSampleFolder ("/tmp/waves");
        p.setPresetName ("Glass");
        // Lies inside the 4 to 256 range that a restore clamps to, so it must come back as 64
        // unchanged.
        p.genFramesSetting = 64;
    }
    TranswaveAudioProcessor p;
};

std::vector<float> frameOf (const TranswaveAudioProcessor& p, int slot, int frame)
{
    std::vector<float> out;
    p.copyFrame (slot, frame, out);
    return out;
}
} // namespace

TEST (TesselwaveState, RoundTripsBitExactAndPlaysTheSameSound)
{
    Sounding s;
    const auto saved = stateOf (s.p);
    const auto entries = entriesOf (saved);
    // Two loaded slots make three entries: "state.xml" and one audio file per slot, under "A/" for
    // slot 0 and "B/" for slot 1.
    ASSERT_EQ (entries.size(), 3u);
    EXPECT_EQ (entries.count ("A/pad.loop.wav"), 1u);
    EXPECT_EQ (entries.count ("B/Grown.wav"), 1u);

    TranswaveAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    restore (q, saved);
    // Saving straight after the restore compares the whole archive at once, so a value lost on the
    // way in shows even if no line below asks for it. It comes before the rendering so that
    // playing cannot affect the result.
    EXPECT_EQ (stateOf (q), saved);
    EXPECT_EQ (q.getSlotDisplayName (0), "pad.loop");
    EXPECT_EQ (q.getSlotDisplayName (1), "Grown");
    for (int f = 0; f < 3; ++f)
        EXPECT_EQ (frameOf (q, 1, f), frameOf (s.p, 1, f)) << "a generated table reads back unchanged";
    const auto info = q.getSlotInfo (1);
    EXPECT_EQ (info.origin, 1);
    EXPECT_EQ (info.genSeed, 987654321012345LL);
    EXPECT_EQ (info.genFrames, 3);
    EXPECT_EQ (info.genArch, 4);
    EXPECT_TRUE (info.genUnpitched);
    EXPECT_EQ (info.genStatus, "rolled");
    EXPECT_EQ (q.getSampleFolder(), "/tmp/waves");
    EXPECT_EQ (q.genFramesSetting.load(), 64);
    EXPECT_EQ (q.getEvoPoint (3, true), s.p.getEvoPoint (3, true));

    // Both processors were prepared with the same rate and block size and get the same notes in
    // the first block. 9600 samples are 300 blocks of 32, or 0.2 s, and the output must match
    // sample for sample.
    const auto a = render (s.p, 9600, { noteOn (60), noteOn (67) });
    const auto b = render (q, 9600, { noteOn (60), noteOn (67) });
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);
    // Two silent renders would match as well, so this makes sure there was sound to compare.
    EXPECT_GT (brimvale::test::peakOf (a.left), 0.01f);
}

TEST (TesselwaveState, EmptySlotsNamelessTablesAndRestoredCycleSizes)
{
    TranswaveAudioProcessor empty;
    const auto bare = stateOf (empty);
    // With no table loaded the archive holds "state.xml" alone.
    ASSERT_EQ (entriesOf (bare).size(), 1u);
    auto xml = stateXmlOf (bare);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("fileNameA"), "");
    EXPECT_EQ (xml->getIntAttribute ("cycleSizeB"), 2048);
    EXPECT_EQ (xml->getFirstChildElement()->getTagName(), "Parameters");

    TranswaveAudioProcessor p;
    // 4 cycles of 1024 samples are 4096 samples, loaded here with a cycle size of 2048. An empty
    // name is allowed, and the save falls back to "WavetableA.wav" for slot 0.
    ASSERT_TRUE (p.loadWavetableFromMemory (floatWav (sineFrames (4, 1024)), "", 2048, 0));
    const auto saved = stateOf (p);
    EXPECT_EQ (entriesOf (saved).count ("A/WavetableA.wav"), 1u);

    // The stored cycle size splits the audio, whatever the parameter says.
    xml = stateXmlOf (saved);
    // Halving the stored cycle size must re-split the same 4096 samples: 4096 / 1024 gives the 4
    // frames expected below, where 2048 would give 2.
    xml->setAttribute ("cycleSizeA", 1024);
    // Out-of-range generator settings are clamped on restore and not refused: 1000 becomes 256,
    // the archetype -3 becomes 0, and further down a frame count of 2 becomes 4.
    xml->setAttribute ("genFramesSetting", 1000);
    xml->setAttribute ("genArchetypeSetting", -3);
    TranswaveAudioProcessor q;
    restore (q, archiveOf (xml->toString(), { { "A/WavetableA.wav", entriesOf (saved)["A/WavetableA.wav"] } }));
    EXPECT_EQ (q.getSlotCycleSize (0), 1024);
    EXPECT_EQ (q.getSlotNumFrames (0), 4);
    EXPECT_EQ (q.getSlotDisplayName (0), "WavetableA");
    EXPECT_EQ (q.genFramesSetting.load(), 256);
    EXPECT_EQ (q.genArchetypeSetting.load(), 0);
    xml->setAttribute ("genFramesSetting", 2);
    restore (q, archiveOf (xml->toString()));
    EXPECT_EQ (q.genFramesSetting.load(), 4);
}

// A restored wavetable keeps its file name exactly, through any number of
// saves and restores: punctuation, blanks, other scripts, a long name.
TEST (TesselwaveState, FileNamesSurviveSavesAndRestoresExactly)
{
    // The UTF-8 literal is split before its "e" because a hex escape takes in every hex digit that
    // follows, so "\x9fe" would be read as one oversized character. The long name comes to 94
    // characters: nine times ten, plus the extension.
    const juce::String names[] = {
        "Bass, Deep #2.wav",
        " Lead (old) .wav",
        juce::String::fromUTF8 ("Gr\xc3\xb6\xc3\x9f" "e & Klang.wav"),
        juce::String::repeatedString ("long name ", 9) + ".wav",
    };
    for (const auto& name : names)
    {
        SCOPED_TRACE (name);
        TranswaveAudioProcessor p;
        ASSERT_TRUE (p.loadWavetableFromMemory (floatWav (sineFrames (2, 2048)), name, 2048, 1));
        auto saved = stateOf (p);
        // Each round restores what the previous round saved, into a fresh processor. A name that
        // changed a little per save, such as a trimmed blank, would therefore drift and be caught.
        for (int round = 0; round < 3; ++round)
        {
            TranswaveAudioProcessor q;
            restore (q, saved);
            EXPECT_EQ (q.getSlotInfo (1).fileName, name) << "round " << round;
            saved = stateOf (q);
            EXPECT_EQ (entriesOf (saved).count ("B/" + name), 1u) << "round " << round;
            // The attribute holds the shown name, without its last extension, while the archive
            // entry keeps the whole file name.
            EXPECT_EQ (stateXmlOf (saved)->getStringAttribute ("fileNameB"), name.upToLastOccurrenceOf (".", false, false));
        }
    }
}

// What the state says comes back as it was written: an entry name is cut at
// a backslash only (another system's folders stay part of the name), the
// active slot is the number stored, and the slot record's shown name and
// path are saved under "fileNameA" and "pathA".
TEST (TesselwaveState, TheStateGivesBackWhatItHolds)
{
    Sounding s;
    const auto goodXml = stateXmlOf (stateOf (s.p));
    ASSERT_NE (goodXml, nullptr);
    const auto wav = floatWav (sineFrames (2, 512));

    struct Case
    {
        const char* entry;
        const char* fileName;
        const char* shown;
    };
    // The slot folder "A/" is taken off and the rest is the file name, further slashes included.
    // The shown name is then cut at a backslash and at the last dot: "Waves\bell.flac.wav" becomes
    // "bell.flac.wav" and then "bell.flac". A name without a dot is shown whole.
    for (const auto& c : { Case { "A/sub/pad.wav", "sub/pad.wav", "sub/pad" },
                           Case { "A/Waves\\bell.flac.wav", "Waves\\bell.flac.wav", "bell.flac" },
                           Case { "A/noext", "noext", "noext" } })
    {
        SCOPED_TRACE (c.entry);
        TranswaveAudioProcessor q;
        // The XML comes from a patch whose slot 0 is shown as "pad.loop", yet the names expected
        // below follow the archive entry, so the entry decides and not the attribute.
        restore (q, archiveOf (goodXml->toString(), { { c.entry, wav } }));
        EXPECT_EQ (q.getSlotInfo (0).fileName, c.fileName);
        EXPECT_EQ (q.getSlotDisplayName (0), c.shown);
    }

    // Edits a copy, so one case cannot leak into the next. The resulting archive has no audio
    // entries.
    auto edited = [&] (std::function<void (juce::XmlElement&)> edit) {
        juce::XmlElement xml (*goodXml);
        edit (xml);
        return archiveOf (xml.toString());
    };
    TranswaveAudioProcessor q;
    // Numbers that match no slot are stored and returned as they are, not clamped. The same
    // processor takes all three in turn, so each must replace the one before.
    for (int stored : { 7, -2, 1 })
    {
        restore (q, edited ([stored] (juce::XmlElement& x) { x.setAttribute ("activeSlot", stored); }));
        EXPECT_EQ (q.getActiveSlot(), stored);
        EXPECT_EQ (stateXmlOf (stateOf (q))->getIntAttribute ("activeSlot"), stored);
    }

    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("Warm pad.wav");
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));
    TranswaveAudioProcessor p;
    // Importing from disk, unlike loading from memory, gives the slot a path, which the "pathB"
    // check below needs.
    p.importWavetable (file, 512, 1);
    ASSERT_TRUE (p.isSlotLoaded (1));
    for (bool preset : { false, true })
    {
        SCOPED_TRACE (preset ? "preset" : "state");
        juce::MemoryBlock bytes;
        if (preset)
        {
            // A preset file is the same kind of archive as the state, so its raw bytes go through
            // the same checks.
            const auto target = temp.folder.getChildFile ("warm.tessel");
            ASSERT_TRUE (p.savePresetFile (target));
            target.loadFileAsData (bytes);
        }
        else
            bytes = stateOf (p);
        const auto xml = stateXmlOf (bytes);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("fileNameB"), "Warm pad");
        EXPECT_EQ (xml->getStringAttribute ("pathB"), file.getFullPathName());
        EXPECT_EQ (xml->getStringAttribute ("fileNameA"), "");
        EXPECT_EQ (xml->getStringAttribute ("pathA"), "");
        EXPECT_EQ (entriesOf (bytes).count ("B/Warm pad.wav"), 1u) << "the audio keeps its file's own name";
    }
}

TEST (TesselwaveState, FlacBytesRoundTripAsFlac)
{
    const auto flac = flacOf (sineFrames (2, 2048, 0.5f));
    // A failed encoder returns an empty block; stopping here keeps the later comparisons from
    // running on nothing.
    ASSERT_GT (flac.getSize(), 100u);
    TranswaveAudioProcessor p;
    ASSERT_TRUE (p.loadWavetableFromMemory (flac, "bell.flac", 2048, 0));
    const auto saved = stateOf (p);
    // The original file bytes are embedded as they came, not decoded and written again as WAV.
    EXPECT_EQ (entriesOf (saved)["A/bell.flac"], flac);

    TranswaveAudioProcessor q;
    restore (q, saved);
    EXPECT_EQ (q.getSlotInfo (0).fileName, "bell.flac");
    ASSERT_EQ (q.getSlotNumFrames (0), 2);
    EXPECT_EQ (frameOf (q, 0, 1), frameOf (p, 0, 1));
    // Must stop the test when null, since the next line dereferences the pointer.
    ASSERT_NE (q.getSlotInfo (0).wavData, nullptr);
    EXPECT_EQ (*q.getSlotInfo (0).wavData, flac);
}

// The archive carries no time: saves seconds apart are the same bytes, and
// a patch holding the card records no step while nothing changes.
TEST (TesselwaveState, IdenticalSoundsSaveIdenticalBytesAndRecordNoUndoStep)
{
    // Declared before the patch so that it is destroyed after it: the card type has to stay
    // available for as long as a patch can hold such a card.
    brimvale::test::ScopedHostedCardType type ("tesselwave", [] { return createTesselwaveProcessor(); });
    BrimvaleZuzaderAudioProcessor patch;
    const int card = patch.addModule ("plugin.tesselwave", 60, 60);
    ASSERT_GE (card, 0);
    auto* hosted = dynamic_cast<brimvale::plugins::HostedPluginModule*> (patch.findModule (card)->module.get());
    ASSERT_NE (hosted, nullptr);
    auto* t = dynamic_cast<TranswaveAudioProcessor*> (hosted->getHostedProcessor().get());
    ASSERT_TRUE (t->loadWavetableFromMemory (floatWav (sineFrames (8, 2048)), "w.wav", 2048, 0));
    // Called once the wavetable is loaded, so that the later calls are measured against a patch
    // that already holds it.
    patch.recordUndoStep (false);
    const auto first = stateOf (*t);

    Sounding other;
    const auto otherFirst = stateOf (other.p);
    // No clock reaches the bytes: every entry's time is the fixed one
    // (checked below), so a later save, or a later undo step, is the same.
    patch.recordUndoStep (false);
    EXPECT_TRUE (patch.undoStack.empty());
    EXPECT_EQ (stateOf (*t), first);
    // A second instance of the same sound compresses afresh, and still agrees.
    Sounding again;
    EXPECT_EQ (stateOf (again.p), otherFirst);
    juce::ZipFile zip (new juce::MemoryInputStream (first, false), true);
    // The bound just has to lie well before the present: a clock reading would give the current
    // year, while a fixed early time stays below it.
    for (int i = 0; i < zip.getNumEntries(); ++i)
        EXPECT_LT (zip.getEntry (i)->fileTime.getYear(), 2002);

    setParam (*t, "gain", 0.2f);
    patch.recordUndoStep (false);
    EXPECT_EQ (patch.undoStack.size(), 1u) << "a real edit is still a step";
}

TEST (TesselwaveState, PresetFilesAndTheirFolders)
{
    TemporaryFolder temp;
    Sounding s;
    const auto file = temp.folder.getChildFile ("glass.tessel");
    ASSERT_TRUE (s.p.savePresetFile (file));
    // The lambda reads the file back as raw bytes, so the XML is inspected without going through
    // the processor's own loader.
    auto xml = stateXmlOf (juce::MemoryBlock ([&] { juce::MemoryBlock b; file.loadFileAsData (b); return b; }()));
    ASSERT_NE (xml, nullptr);
    EXPECT_FALSE (xml->hasAttribute ("presetName")) << "a preset leaves the editor's settings out";
    EXPECT_TRUE (xml->hasAttribute ("genSeedB"));

    TranswaveAudioProcessor q;
    // The saving processor was named "Glass". The preset carries no name, so loading it must leave
    // "Mine" in place.
    q.setPresetName ("Mine");
    ASSERT_TRUE (q.loadPresetFile (file));
    EXPECT_EQ (q.getPresetName(), "Mine");
    EXPECT_EQ (q.getSlotDisplayName (0), "pad.loop");
    EXPECT_EQ (q.getSlotInfo (1).genSeed, 987654321012345LL);
    EXPECT_NEAR (paramValue (q, "gain"), 0.55f, 1.0e-6f);

    // An older plain XML preset is read only with its own root.
    const auto legacy = temp.folder.getChildFile ("old.tessel");
    // Well-formed XML is not enough: the same attribute under another root is refused, and under
    // "TesselwaveState" it loads, even with no parameter tree inside.
    ASSERT_TRUE (legacy.replaceWithText ("<?xml version=\"1.0\"?><Other activeSlot=\"1\"/>"));
    EXPECT_FALSE (q.loadPresetFile (legacy));
    ASSERT_TRUE (legacy.replaceWithText ("<?xml version=\"1.0\"?><TesselwaveState activeSlot=\"1\"/>"));
    EXPECT_TRUE (q.loadPresetFile (legacy));
    EXPECT_EQ (q.getActiveSlot(), 1);
    EXPECT_FALSE (q.loadPresetFile (temp.folder.getChildFile ("missing.tessel")));
    // Reading this device never reaches an end, so a loader that tried to take in the whole file
    // would hang the test here instead of returning false.
    EXPECT_FALSE (q.loadPresetFile (juce::File ("/dev/zero")));

    q.setPresetFolderSetting (temp.folder.getFullPathName());
    EXPECT_EQ (q.getPresetFolder(), temp.folder);
    // The setting names a folder that was never created, so the getter falls back to the default
    // folder.
    q.setPresetFolderSetting (temp.folder.getChildFile ("gone").getFullPathName());
    EXPECT_EQ (q.getPresetFolder(), TranswaveAudioProcessor::getDefaultPresetFolder());
}

TEST (TesselwaveState, OlderStatesNamingFilesByPathReadOnlyFilesChosenHere)
{
    TemporaryFolder temp;
    const auto wav = temp.folder.getChildFile ("old wave.wav");
    // Both calls build the same WAV, so the pointer from one and the size from the other agree,
    // and the temporaries live until the whole expression has ended. The file holds 1024 samples,
    // which make 2 frames at a cycle size of 512.
    ASSERT_TRUE (wav.replaceWithData (floatWav (sineFrames (2, 512)).getData(), floatWav (sineFrames (2, 512)).getSize()));

    // Builds the older form: JUCE's binary-wrapped XML in place of an archive, with the audio
    // named by path and not embedded. The root's name is arbitrary because this form is restored
    // whatever its root is called, unlike the plain XML presets above.
    auto legacyState = [&] (const juce::String& pathA) {
        juce::XmlElement root ("AnyRoot");
        juce::XmlElement params ("Parameters");
        auto* param = params.createNewChildElement ("PARAM");
        param->setAttribute ("id", "gain");
        param->setAttribute ("value", 0.25);
        // The root deletes its children, so it gets a heap copy of the tree and not the local one.
        root.addChildElement (new juce::XmlElement (params));
        root.setAttribute ("activeSlot", 1);
        root.setAttribute ("pathA", pathA);
        root.setAttribute ("cycleSizeA", 512);
        juce::MemoryBlock b;
        juce::AudioProcessor::copyXmlToBinary (root, b);
        return b;
    };

    // Named by a state from elsewhere, the file is not read: the slot stays
    // as a missing file leaves it, the parameters come back, and the load
    // report says the file can be chosen again.
    const auto notChosenHere = [] (const juce::String& path) {
        return "names an audio file that was not chosen on this computer (" + path
               + "); it was not read: choose it again to load it.";
    };
    // Has to run before the import below. That choice is made in one processor and counts for
    // others too, so afterwards this path would no longer be unknown.
    TranswaveAudioProcessor stranger;
    {
        StateNoteScope notes;
        restore (stranger, legacyState (wav.getFullPathName()));
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"), notChosenHere (wav.getFullPathName()));
    }
    EXPECT_FALSE (stranger.isSlotLoaded (0));
    EXPECT_NEAR (paramValue (stranger, "gain"), 0.25f, 1.0e-6f);

    // Once the user chose it here, an older state naming it reads it.
    TranswaveAudioProcessor chooser;
    // The file is chosen in another instance and for slot 1, yet the state restored into slot 0 of
    // a new processor may then read it: what counts is the path, not who chose it or for which
    // slot.
    chooser.importWavetable (wav, 512, 1);
    ASSERT_TRUE (chooser.isSlotLoaded (1));
    TranswaveAudioProcessor p;
    restore (p, legacyState (wav.getFullPathName()));
    EXPECT_EQ (p.getSlotNumFrames (0), 2);
    EXPECT_EQ (p.getSlotInfo (0).path, wav.getFullPathName());
    EXPECT_EQ (p.getSlotInfo (0).fileName, "old wave.wav");
    EXPECT_NEAR (paramValue (p, "gain"), 0.25f, 1.0e-6f);

    // A backslash is a letter of a file's name here like any other.
    const auto slashed = temp.folder.getChildFile ("old\\wave.wav");
    // Three frames, where the other file has two, so the frame count shows which file was read.
    ASSERT_TRUE (slashed.replaceWithData (floatWav (sineFrames (3, 512)).getData(), floatWav (sineFrames (3, 512)).getSize()));
    chooser.importWavetable (slashed, 512, 1);
    TranswaveAudioProcessor r;
    restore (r, legacyState (slashed.getFullPathName()));
    EXPECT_EQ (r.getSlotNumFrames (0), 3);
    EXPECT_EQ (r.getSlotInfo (0).fileName, "old\\wave.wav");

    TranswaveAudioProcessor q;
    restore (q, legacyState (temp.folder.getChildFile ("deleted.wav").getFullPathName()));
    EXPECT_FALSE (q.isSlotLoaded (0));
    EXPECT_NEAR (paramValue (q, "gain"), 0.25f, 1.0e-6f) << "the parameters are restored all the same";
    // A bare file name does not match the chosen file, even though that file has the same name. A
    // drive-letter path and a device get the same note, and the slot stays empty.
    for (const char* path : { "old wave.wav", "C:\\waves\\old wave.wav", "/dev/zero" })
    {
        StateNoteScope notes;
        restore (q, legacyState (path));
        EXPECT_FALSE (q.isSlotLoaded (0)) << path;
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"), notChosenHere (path));
    }
}

// Each hostile file is refused or clamped at once, and the sound that was
// there (tables and parameters) stays.
TEST (TesselwaveState, HostileFilesLeaveTheSoundThatWasThere)
{
    // A wavetable file may take 16 MB here, so that the bombs below go past it.
    struct ScopedLimits
    {
        // The limits are shared by the whole process, so the destructor puts them back even when a
        // failed ASSERT leaves the test early; otherwise later tests would run with the lowered
        // value.
        PatchLimits saved = getPatchLimits();
        ~ScopedLimits() { getPatchLimits() = saved; }
    } limits;
    getPatchLimits().maxStateBytes = 16 << 20;
    Sounding s;
    const auto good = stateOf (s.p);
    const auto goodXml = stateXmlOf (good);

    // Writes a 16-bit PCM header whose claimed data length is independent of the samples that
    // follow. For 0xfffffff0 the RIFF size wraps to 20, since adding 36 passes 32 bits, and 40
    // samples supply just 80 bytes of the claimed data.
    auto wavHeader = [] (juce::uint32 dataBytes, int channels, int extra) {
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt ((int) (dataBytes + 36));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt (48000);
        out.writeInt (48000 * 2 * channels);
        out.writeShort ((short) (2 * channels));
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        for (int i = 0; i < extra; ++i)
            out.writeShort ((short) (i * 37));
        return out.getMemoryBlock();
    };
    auto withEntry = [&] (const juce::MemoryBlock& wav) {
        auto xml = juce::XmlElement (*goodXml);
        return archiveOf (xml.toString(), { { "A/hostile.wav", wav } });
    };
    auto edited = [&] (std::function<void (juce::XmlElement&)> edit) {
        auto xml = juce::XmlElement (*goodXml);
        edit (xml);
        return archiveOf (xml.toString());
    };
    juce::String deep;
    // Opens and closes 300 elements in balance, so the text is well-formed and its depth is the
    // one unusual thing about it.
    for (int i = 0; i < 300; ++i)
        deep << "<e>";
    for (int i = 0; i < 300; ++i)
        deep << "</e>";
    // 40 MB of zeros pack into a small archive but unpack to well over the 16 MB limit set above.
    juce::MemoryBlock zeros ((size_t) 40 << 20, true);
    juce::MemoryBlock legacyDevZero;
    {
        juce::XmlElement root ("TesselwaveState");
        root.setAttribute ("pathA", "/dev/zero");
        juce::AudioProcessor::copyXmlToBinary (root, legacyDevZero);
    }

    // The last field is the active slot expected after the restore; the tables and the gain must
    // be the same as before in each case.
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int activeSlot;
    };
    // The 2000-channel header is consistent in itself: 8000 bytes are two frames of 4000 bytes,
    // and all 4000 samples are present. Cutting an archive in half loses the directory at its end.
    // The edited states hold no audio entries, so they also show that a loaded table stays when a
    // state brings none. "activeSlot 7" is accepted, as that number is kept as stored.
    const std::vector<Case> cases {
        { "a 4 GB length", withEntry (wavHeader (0xfffffff0u, 1, 40)), 0 },
        { "a 2000-channel WAV", withEntry (wavHeader (8000, 2000, 4000)), 0 },
        { "a zip bomb", archiveOf (goodXml->toString(), { { "A/bomb.wav", zeros } }, 1), 0 },
        { "a state.xml bomb", [&] {
              juce::ZipFile::Builder b;
              b.addEntry (new juce::MemoryInputStream (zeros, false), 1, "state.xml", juce::Time());
              juce::MemoryOutputStream out;
              b.writeToStream (out, nullptr);
              return out.getMemoryBlock();
          }(), 0 },
        { "XML 300 levels deep", archiveOf ("<TesselwaveState>" + deep + "</TesselwaveState>"), 0 },
        { "pathA naming /dev/zero", legacyDevZero, 0 },
        { "activeSlot 7", edited ([] (juce::XmlElement& x) { x.setAttribute ("activeSlot", 7); }), 7 },
        { "a PARAM nan", edited ([] (juce::XmlElement& x) {
              for (auto* param : x.getFirstChildElement()->getChildIterator())
                  if (param->getStringAttribute ("id") == "gain")
                      param->setAttribute ("value", "nan");
          }), 0 },
        { "a truncated archive", juce::MemoryBlock (good.getData(), good.getSize() / 2), 0 },
        { "a foreign parameter tree", edited ([] (juce::XmlElement& x) { x.getFirstChildElement()->setTagName ("Other"); }), 0 },
    };
    const auto framesBefore = frameOf (s.p, 0, 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        restore (s.p, c.bytes);
        // Read before anything else is restored, because the good state loaded further down is a
        // restore as well. The byte bound proves that unpacking stopped early and did not measure
        // the 40 MB first.
        const auto work = s.p.getLastRestoreWork();
        EXPECT_LE (work.archiveBytes, TranswaveAudioProcessor::maxStateXmlBytes + maxWavetableBytes());
        EXPECT_EQ (work.filesOpened, 0) << "no device, pipe or folder is opened";
        EXPECT_EQ (s.p.getSlotDisplayName (0), "pad.loop");
        EXPECT_EQ (s.p.getSlotNumFrames (0), 4);
        EXPECT_EQ (frameOf (s.p, 0, 2), framesBefore);
        EXPECT_EQ (s.p.getSlotDisplayName (1), "Grown");
        EXPECT_NEAR (paramValue (s.p, "gain"), 0.55f, 1.0e-6f);
        EXPECT_EQ (s.p.getActiveSlot(), c.activeSlot);
        // An empty state is passed in too, and the good one must still load after it. That reload
        // also undoes what a case was allowed to change, such as the active slot 7.
        s.p.setStateInformation (good.getData(), 0);
        restore (s.p, good);
        const auto out = render (s.p, 320, { noteOn (60) });
        for (float x : out.left)
            ASSERT_TRUE (std::isfinite (x));
        EXPECT_GT (brimvale::test::peakOf (out.left), 0.0f);
        // Silences the held note, so that voices from one case do not sound on into the next.
        render (s.p, 32, { juce::MidiMessage::allSoundOff (1) });
    }
}

TEST (TesselwaveThreads, LoadsAndSavesWhileRendering)
{
    Sounding s;
    // Both flags cross threads: the test thread clears the first to end the loop, and the audio
    // thread reports through the second, which is checked once it has been joined.
    std::atomic<bool> running { true };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        int n = 0;
        while (running)
        {
            juce::MidiBuffer midi;
            // Starts a note every 50 blocks, or 1600 samples. The counter has already moved on
            // when the pitch is worked out, so the notes begin 49, 51, 53 and stay within 48 to
            // 71.
            if (n++ % 50 == 0)
                midi.addEvent (noteOn (48 + n % 24), 0);
            s.p.processBlock (buffer, midi);
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (buffer.getSample (0, i)))
                    finite = false;
        }
    });
    const auto saved = stateOf (s.p);
    // Loads tables of 1 to 5 frames into alternating slots, then restores the saved sound over
    // them while the other thread renders. Checks in this loop must be EXPECT: an ASSERT would
    // return with the thread unjoined, and destroying a joinable std::thread ends the program.
    for (int round = 0; round < 20; ++round)
    {
        s.p.loadWavetableFromMemory (floatWav (sineFrames (1 + round % 5, 256)), "r.wav", 256, round % 2);
        restore (s.p, saved);
        stateOf (s.p);
        s.p.setEvoPoint (round, 0.5f, round % 2 == 1);
        EXPECT_TRUE (s.p.isSlotLoaded (round % 2));
    }
    running = false;
    // The thread uses the processor and the flags by reference, so it must have ended before they
    // go out of scope, and before its verdict is read.
    audio.join();
    EXPECT_TRUE (finite.load());
}
