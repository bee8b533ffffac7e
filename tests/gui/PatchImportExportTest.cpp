// Export, import and "Initialize Patch" on the editor side: names, extensions
// and above all the plain message a failed import shows, with the patch kept.

#include "GuiTestSupport.h"

using namespace brimvale::test;

namespace
{
// Builds a zip in memory from pairs of entry name and text. The name is stored as given, so
// "inside/patch.xml" puts the entry in a folder of the zip.
juce::MemoryBlock zipWith (const std::vector<std::pair<juce::String, juce::String>>& entries)
{
    juce::ZipFile::Builder builder;
    // The builder owns each stream and reads it only in writeToStream; the true makes the stream
    // hold its own copy of the text.
    for (auto& [name, text] : entries)
        builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 9, name,
                          juce::Time::getCurrentTime());
    juce::MemoryOutputStream out;
    builder.writeToStream (out, nullptr);
    return out.getMemoryBlock();
}

juce::MemoryBlock bytesOf (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

// copyXmlToBinary puts its own header before the XML, so these bytes are a well-formed plugin
// state whose only oddity is the root tag.
juce::MemoryBlock otherPluginState()
{
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SomeoneElsesPlugin"), state);
    return state;
}

// A mono 16-bit WAV of 64 silent samples.
juce::MemoryBlock wavFile()
{
    // The writer takes ownership of this raw pointer and deletes the stream with itself, so the
    // bytes must be copied out before the inner scope ends.
    juce::MemoryOutputStream* stream = new juce::MemoryOutputStream();
    juce::MemoryBlock result;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> buffer (1, 64);
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, 64);
        // Flushing rewrites the header with the length written so far; without it the copied bytes
        // would carry the header from before the samples.
        writer->flush();
        result = stream->getMemoryBlock();
    }
    return result;
}

// A zip that starts like one but whose directory lists nothing.
juce::MemoryBlock emptyLookingZip()
{
    juce::MemoryBlock b;
    const unsigned char head[] = { 'P', 'K', 3, 4, 20, 0, 0, 0, 0, 0 };
    b.append (head, sizeof (head));
    // 46 is the text's 45 characters and its terminating zero, which makes a block of 56 bytes
    // with the head.
    b.append ("not really a zip at all, just its first bytes", 46);
    return b;
}

// One import that must fail: the file to write and the exact message expected, compared whole.
struct BadFile
{
    const char* fileName;
    juce::MemoryBlock bytes;
    const char* message;
};
} // namespace

TEST (PatchImport, ABadFileShowsItsReasonAndKeepsThePatch)
{
    // The cases also pin how a message names the file. A patch extension is dropped (folder.zip
    // gives "folder"), any other is kept (state.bin), and a name with nothing left becomes "the
    // file". An entry in a subfolder is found, while PATCH.XML in capitals is not.
    const BadFile cases[] = {
        { "x.brim", {}, "Could not import x: the file is empty." },
        { "folder.zip", zipWith ({ { "inside/patch.xml", "<NotAPatch/>" } }),
          "Could not import folder: its patch.xml is not a Brimvale patch, or could not be read." },
        { "capitals.zip", zipWith ({ { "PATCH.XML", "<BrimvalePatch/>" } }),
          "Could not import capitals: it is a zip, but there is no patch.xml in it." },
        { "broken.brim", emptyLookingZip(), "Could not import broken: the zip could not be read." },
        { "preset.xml", bytesOf ("<?xml version=\"1.0\"?>\n<preset name=\"Warm\"/>\n"),
          "Could not import preset: it is XML, but not a Brimvale patch (<preset>)." },
        { "garbled.xml", bytesOf ("<?xml version=\"1.0\"?>\n<preset name=\"Warm\" <<<"),
          "Could not import garbled: its XML could not be read." },
        { "state.bin", otherPluginState(),
          "Could not import state.bin: it is a saved plugin state, but not Brimvale Duzozud's." },
        { "sound.wav", wavFile(),
          "Could not import sound.wav: it is neither a patch (.brim / .zip) nor a patch's .xml." },
        { ".xml", bytesOf ("plain words"),
          "Could not import the file: it is neither a patch (.brim / .zip) nor a patch's .xml." },
        { "Song.zip.xml", bytesOf ("hello"),
          "Could not import Song.zip: it is neither a patch (.brim / .zip) nor a patch's .xml." },
    };

    EditorRig rig;
    auto& e = rig.e();
    rig.p().addModule ("osc.basic", 100, 100);
    // The name is set before the signature is taken, and the cards are rebuilt so that the single
    // card counted after each case is really there.
    rig.p().patchName = "Keep me";
    e.canvas.rebuildCards();
    const auto before = rig.signature();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileName);
        const auto file = rig.temp.folder.getChildFile (c.fileName);
        file.deleteFile();
        // replaceWithData deletes the file when given no bytes, so the empty case needs create()
        // to have a file to import.
        ASSERT_TRUE (c.bytes.isEmpty() ? file.create().wasOk()
                                       : file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        // A fresh capture for each case, so the count of one below belongs to this import alone.
        CapturedAlerts alerts;
        e.importPatchFile (file);
        // Fatal, because front() on an empty list would be undefined.
        ASSERT_EQ (alerts.alerts.size(), 1u);
        EXPECT_EQ (alerts.alerts.front().title, "Import Patch");
        EXPECT_EQ (alerts.alerts.front().message, c.message);
        EXPECT_EQ (rig.signature(), before);
        EXPECT_EQ (rig.p().patchName, "Keep me");
        EXPECT_EQ (e.canvas.cards.size(), 1u);
    }
}

// An empty File, a folder and a path where nothing exists are all passed over without an alert.
TEST (PatchImport, CancelledOrMissingChoicesDoNothing)
{
    EditorRig rig;
    CapturedAlerts alerts;
    rig.e().importPatchFile ({});
    rig.e().importPatchFile (rig.temp.folder);
    rig.e().importPatchFile (rig.temp.folder.getChildFile ("missing.brim"));
    EXPECT_TRUE (alerts.alerts.empty());
}

TEST (PatchImport, AGoodFileReplacesThePatchAtTheHomeViewAndUndoBringsTheOldOneBack)
{
    EditorRig source (false, false);
    source.p().addModule ("osc.basic", 100, 100);
    source.p().addModule ("io.audioOut", 400, 100);
    const auto file = source.temp.folder.getChildFile ("Two Cards.brim");
    ASSERT_TRUE (source.p().savePatchFile (file));

    EditorRig rig;
    auto& e = rig.e();
    rig.p().addModule ("util.lfo", 50, 50);
    // This step holds the single-module patch that the undo at the end must return to.
    e.historyStep();
    const auto before = rig.signature();
    // Zoom and pan are moved off their home values, or the checks for 1.0 and 0 could pass without
    // any reset.
    e.canvas.setZoom (0.5f, { 0.0f, 0.0f });
    e.canvas.panX = 37;

    CapturedAlerts alerts;
    e.importPatchFile (file);
    EXPECT_TRUE (alerts.alerts.empty());
    EXPECT_EQ (rig.p().patchName, "Two Cards");
    EXPECT_EQ (e.canvas.cards.size(), 2u);
    // The view is checked only after the queued messages have run.
    drainMessages();
    EXPECT_FLOAT_EQ (e.canvas.zoom, 1.0f);
    EXPECT_EQ (e.canvas.panX, 0);
    EXPECT_EQ (e.canvas.panY, 0);

    // The imported patch becomes a step of its own, so one undo goes back past it.
    e.historyStep();
    e.undoOrRedo (false);
    EXPECT_EQ (rig.signature(), before);
}

TEST (PatchExport, TheDefaultNameAndTheExtension)
{
    using E = BrimvaleZuzaderAudioProcessorEditor;
    // Surrounding spaces are trimmed before the comparison with "Init", which minds case: "  Init
    // " gives "Patch", but "init" stays.
    EXPECT_EQ (E::defaultExportName ("Init"), "Patch");
    EXPECT_EQ (E::defaultExportName (""), "Patch");
    EXPECT_EQ (E::defaultExportName ("  Init  "), "Patch");
    EXPECT_EQ (E::defaultExportName ("init"), "init");
    EXPECT_EQ (E::defaultExportName ("Bass"), "Bass");
    // Only the forbidden characters and the start are checked, which leaves open what replaces
    // them.
    const auto odd = E::defaultExportName ("Lead: A/B");
    EXPECT_FALSE (odd.containsAnyOf (":/"));
    EXPECT_TRUE (odd.startsWith ("Lead"));

    // An inner .xml goes too once .zip is off, but after .xml is taken off an inner .zip stays.
    EXPECT_EQ (E::importDisplayName (juce::File ("/tmp/Song.xml.zip")), "Song");
    EXPECT_EQ (E::importDisplayName (juce::File ("/tmp/Song.zip.xml")), "Song.zip");
    EXPECT_EQ (E::importDisplayName (juce::File ("/tmp/Pad.BRIM")), "Pad");
    EXPECT_EQ (E::importDisplayName (juce::File ("/tmp/.xml")), "");

    EditorRig rig;
    rig.p().addModule ("osc.basic", 100, 100);
    CapturedAlerts alerts;
    // A .zip extension is replaced and an absent one added, so both files end in .brim.
    rig.e().exportPatchTo (rig.temp.folder.getChildFile ("x.zip"));
    rig.e().exportPatchTo (rig.temp.folder.getChildFile ("y"));
    EXPECT_TRUE (rig.temp.folder.getChildFile ("x.brim").existsAsFile());
    EXPECT_FALSE (rig.temp.folder.getChildFile ("x.zip").exists());
    EXPECT_TRUE (rig.temp.folder.getChildFile ("y.brim").existsAsFile());
    EXPECT_TRUE (alerts.alerts.empty());
    EXPECT_EQ (rig.p().patchName, "Init") << "export does not rename the patch";

    // A folder where the file should go cannot be written over.
    const auto blocked = rig.temp.folder.getChildFile ("blocked.brim");
    // The folder already bears the .brim name, so the export aims at this very path.
    blocked.createDirectory();
    rig.e().exportPatchTo (blocked);
    // The same capture saw the two good exports, so this one alert comes from the blocked path.
    ASSERT_EQ (alerts.alerts.size(), 1u);
    EXPECT_EQ (alerts.alerts.front().title, "Export Patch");
    EXPECT_EQ (alerts.alerts.front().message, "The patch could not be saved to " + blocked.getFullPathName() + ".");
}

TEST (PatchInitialise, ReplacesThePatchAndKeepsTheView)
{
    EditorRig rig;
    auto& e = rig.e();
    rig.p().addModule ("util.lfo", 50, 50);
    rig.p().patchName = "Busy";
    e.canvas.setZoom (0.5f, { 0.0f, 0.0f });
    // triggerClick only posts the click; the button acts when the messages are drained.
    e.initButton.triggerClick();
    drainMessages();
    EXPECT_EQ (rig.p().patchName, "Init");
    // Compared with the module count rather than a fixed number, so the test holds whatever
    // modules the initial patch has.
    EXPECT_EQ (e.canvas.cards.size(), rig.p().modules.size());
    EXPECT_FLOAT_EQ (e.canvas.zoom, 0.5f);
}
