// The file operations on one oscillator's wavetable: documents and WAV files
// written and read back, exports that fail without harming the old file,
// names whose folders hold dots, hostile files refused with the table kept,
// and the resynthesis of the current sound, which holds the synth meanwhile.

#include "TestSupport.h"
#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/interface/wavetable/WavetableFileActions.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/state/FileKinds.h"
#include "hosted/lumaro/wavetable/FileSource.h"
#include "hosted/lumaro/wavetable/Wavetable.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace brvl_lumaro;

namespace
{
struct Rig
{
    Rig() { plugin.prepareToPlay (44100.0, 128); }
    WavetableCreator& creator() { return *plugin.getWavetableCreator (0); }
    const rozoz::Wavetable::WavetableData& frames()
    {
        return dynamic_cast<rozoz::Wavetable&> (*plugin.getEngine().getWavetable (0)).currentBlock();
    }
    // One block; the larger channel's peak.
    float play (juce::MidiBuffer midi = {})
    {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        plugin.processBlock (buffer, midi);
        return std::max (buffer.getMagnitude (0, 0, 128), buffer.getMagnitude (1, 0, 128));
    }

    SynthPlugin plugin;
    WavetableFileActions actions { plugin, 0 };
};

void shapes (WavetableCreator& creator, const char* name)
{
    creator.initWithPresetShapes();
    creator.setName (name);
    creator.setAuthor ("Ada");
    creator.render();
}

float largestDifference (const rozoz::Wavetable::WavetableData& a, const rozoz::Wavetable::WavetableData& b)
{
    if (a.frame_count != b.frame_count)
        return 1.0e9f;
    float worst = 0.0f;
    for (int f = 0; f < a.frame_count; ++f)
        for (int k = 0; k < kWaveFrameSize; ++k)
            worst = std::max (worst, std::abs (a.frames[(size_t) f].cycle[k] - b.frames[(size_t) f].cycle[k]));
    return worst;
}

juce::MemoryBlock bytesOf (std::initializer_list<juce::uint32> words, int extraZeroBytes = 0)
{
    juce::MemoryOutputStream out;
    for (juce::uint32 w : words)
        out.writeInt ((int) w);
    for (int i = 0; i < extraZeroBytes; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}

constexpr juce::uint32 id (const char (&t)[5])
{
    return (juce::uint32) (juce::uint8) t[0] | ((juce::uint32) (juce::uint8) t[1] << 8)
           | ((juce::uint32) (juce::uint8) t[2] << 16) | ((juce::uint32) (juce::uint8) t[3] << 24);
}
// A PCM format chunk: 1 channel, 44.1 kHz, 16 bits.
#define PCM_FORMAT id ("fmt "), 16u, 0x00010001u, 44100u, 88200u, 0x00100002u
} // namespace

TEST (LumaroWavetableFileActions, ADocumentWrittenAndReadBackGivesTheSameFramesAndName)
{
    Rig from, to;
    shapes (from.creator(), "Glass Shapes");
    brimvale::test::TemporaryFolder temp;
    const juce::File folder = temp.folder.getChildFile ("My.Tables");
    ASSERT_TRUE (folder.createDirectory());

    ASSERT_EQ (from.actions.exportWavetableFile (folder.getChildFile ("glass")), "");
    const juce::File written = folder.getChildFile (juce::String ("glass.") + wavetableFileKind);
    ASSERT_TRUE (written.existsAsFile()) << "the folder kept, the kind's extension added";
    const juce::String text = written.loadFileAsString();
    EXPECT_FALSE (text.startsWith ("\xef\xbb\xbf")) << "no byte-order mark";

    // Read as a document: the document's own name and every frame.
    ASSERT_TRUE (to.actions.importWavetableJson (nlohmann::json::parse (text.toStdString())));
    EXPECT_EQ (to.creator().getName(), "Glass Shapes");
    EXPECT_EQ (to.creator().getAuthor(), "Ada");
    EXPECT_EQ (largestDifference (from.frames(), to.frames()), 0.0f);

    // Opened as a file: the same frames, named after the file, remembered.
    to.creator().init();
    ASSERT_EQ (to.actions.openFile (written), "");
    EXPECT_EQ (to.creator().getName(), "glass");
    EXPECT_EQ (to.creator().getLoadedFile(), written.getFullPathName().toStdString());
    EXPECT_EQ (largestDifference (from.frames(), to.frames()), 0.0f);
}

TEST (LumaroWavetableFileActions, AWavExportHoldsThe256FramesWithin16BitErrorAndOpensAsATable)
{
    Rig from, to;
    shapes (from.creator(), "Shapes");
    brimvale::test::TemporaryFolder temp;
    const juce::File folder = temp.folder.getChildFile ("Some.Folder");
    ASSERT_TRUE (folder.createDirectory());
    // A chosen extension that differs only in case is replaced too: the
    // export lands in "sweep.wav" and the other file stays as it was.
    const juce::File upper = folder.getChildFile ("sweep.WAV");
    ASSERT_TRUE (upper.replaceWithText ("another file"));
    ASSERT_EQ (from.actions.exportToWavFile (upper), "");
    const juce::File file = folder.getChildFile ("sweep.wav");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_EQ (upper.loadFileAsString(), "another file");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    ASSERT_EQ (reader->lengthInSamples, (juce::int64) 256 * 2048);
    EXPECT_EQ (reader->sampleRate, 88200.0);
    juce::AudioBuffer<float> read (1, 256 * 2048);
    reader->read (&read, 0, 256 * 2048, 0, true, false);
    std::vector<float> expected ((size_t) 256 * 2048);
    from.creator().renderForExport (expected.data());
    float worst = 0.0f;
    for (int i = 0; i < 256 * 2048; ++i)
        worst = std::max (worst, std::abs (read.getSample (0, i) - expected[(size_t) i]));
    EXPECT_LE (worst, 1.5f / 32768.0f);

    // The export opens as a recording cut into a full table.
    ASSERT_EQ (to.actions.openFile (file), "");
    EXPECT_EQ (to.creator().getName(), "sweep");
    EXPECT_EQ (to.creator().getAuthor(), "") << "the chunk names no author";
    EXPECT_EQ (to.frames().frame_count, kMaxWavetableFrames);
}

TEST (LumaroWavetableFileActions, AFailedExportLeavesTheOldFileAndSaysWhy)
{
    Rig rig;
    shapes (rig.creator(), "Shapes");
    brimvale::test::TemporaryFolder temp;
    const juce::File wavFile = temp.folder.getChildFile ("keep.wav");
    const juce::File document = temp.folder.getChildFile (juce::String ("keep.") + wavetableFileKind);
    ASSERT_TRUE (wavFile.replaceWithText ("the old sound"));
    ASSERT_TRUE (document.replaceWithText ("the old table"));

    // The file system refuses the bytes part way: a file size limit, which
    // holds for every user (a read-only folder does not stop root).
    juce::String wavFailure;
    {
        const brimvale::test::FileSizeLimit limit (4096);
        ASSERT_TRUE (limit.active);
        wavFailure = rig.actions.exportToWavFile (wavFile);
    }
    EXPECT_TRUE (wavFailure.contains (wavFile.getFullPathName())) << wavFailure;
    EXPECT_EQ (wavFile.loadFileAsString(), "the old sound");

    // A folder that cannot be written (where the user is bound by it) and a
    // folder that does not exist.
    const juce::File locked = temp.folder.getChildFile ("locked");
    ASSERT_TRUE (locked.createDirectory());
    const juce::File lockedFile = locked.getChildFile (juce::String ("t.") + wavetableFileKind);
    ASSERT_TRUE (lockedFile.replaceWithText ("the old table"));
    locked.setReadOnly (true);
    const bool lockHolds = ! locked.getChildFile ("probe").create().wasOk();
    struct Case
    {
        juce::File target;
        bool applies;
    };
    for (const Case& c : { Case { lockedFile, lockHolds },
                           Case { temp.folder.getChildFile ("missing").getChildFile ("t"), true } })
    {
        if (! c.applies)
            continue;
        const juce::String failure = rig.actions.exportWavetableFile (c.target);
        EXPECT_TRUE (failure.startsWith ("The wavetable could not be written to")) << c.target.getFullPathName();
    }
    locked.setReadOnly (false);
    EXPECT_EQ (lockedFile.loadFileAsString(), "the old table");
    EXPECT_EQ (document.loadFileAsString(), "the old table");
}

TEST (LumaroWavetableFileActions, ChosenNamesKeepTheirFoldersAndGetTheKindsExtension)
{
    const juce::File root ("/home/u");
    struct Case
    {
        const char* chosen;
        const char* extension;
        const char* expected;
    };
    for (const Case& c : {
             Case { "My.Presets/bass", "wav", "My.Presets/bass.wav" },
             Case { "My.Presets/bass.WAV", "wav", "My.Presets/bass.wav" },
             Case { "My.Presets/bass.txt", "wav", "My.Presets/bass.wav" },
             Case { "a.b/c.d/glass", wavetableFileKind, "a.b/c.d/glass.verivivuva" },
             Case { "a.b/glass.Verivivuva", wavetableFileKind, "a.b/glass.verivivuva" },
             Case { "a.b/glass.verivivuva", wavetableFileKind, "a.b/glass.verivivuva" },
             Case { "a.b/two.dots.here", ".wav", "a.b/two.dots.wav" },
         })
    {
        const juce::File got = WavetableFileActions::exportTarget (root.getChildFile (c.chosen), c.extension);
        EXPECT_EQ (got, root.getChildFile (c.expected)) << c.chosen;
        EXPECT_EQ (got.getParentDirectory(), root.getChildFile (c.chosen).getParentDirectory()) << c.chosen;
    }

    // A file without an extension in a dotted folder opens by its contents.
    Rig from, to;
    shapes (from.creator(), "Shapes");
    brimvale::test::TemporaryFolder temp;
    const juce::File folder = temp.folder.getChildFile ("My.Presets");
    ASSERT_TRUE (folder.createDirectory());
    const juce::File plain = folder.getChildFile ("bass");
    ASSERT_TRUE (plain.replaceWithText (from.creator().stateToJson().dump()));
    ASSERT_EQ (to.actions.openFile (plain), "");
    EXPECT_EQ (to.creator().getName(), "bass");
}

// The import dialog offers WAV and FLAC files; their extensions as written
// are read as recordings. Any other name, the same extensions in capitals
// among them, is read as a document, which a recording's bytes are not.
TEST (LumaroWavetableFileActions, TheDialogsSoundKindsOpenAsRecordingsByTheirExtensionAsWritten)
{
    Rig from;
    shapes (from.creator(), "Shapes");
    const juce::MemoryBlock wav = wavetableWav::toBytes (from.creator());
    juce::MemoryBlock flac;
    {
        juce::AudioBuffer<float> saw (1, 8192);
        for (int i = 0; i < 8192; ++i)
            saw.setSample (0, i, (float) (i % 2048) / 1024.0f - 1.0f);
        juce::FlacAudioFormat format;
        auto* out = new juce::MemoryOutputStream (flac, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (out, 44100.0, 1, 16, {}, 0));
        ASSERT_NE (writer, nullptr);
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (saw, 0, 8192));
    }
    brimvale::test::TemporaryFolder temp;
    struct Case
    {
        const char* name;
        const juce::MemoryBlock& bytes;
        bool audio;
    };
    for (const Case& c : { Case { "Bell.wav", wav, true }, Case { "Bell.WAV", wav, false }, Case { "Bell.Wav", wav, false },
                           Case { "Bell.flac", flac, true }, Case { "Bell.FLAC", flac, false },
                           Case { "Bell.aiff", wav, false }, Case { "Bell.wave", wav, false },
                           Case { "Bell.verivivuva", wav, false }, Case { "Bell", wav, false } })
    {
        EXPECT_EQ (WavetableFileActions::isAudioFile (juce::File ("/t/" + juce::String (c.name))), c.audio) << c.name;
        Rig to;
        shapes (to.creator(), "Kept");
        const juce::File file = temp.folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        const juce::String failure = to.actions.openFile (file);
        if (c.audio)
        {
            EXPECT_EQ (failure, "") << c.name;
            EXPECT_EQ (to.creator().getName(), "Bell") << c.name;
            EXPECT_GT (to.frames().frame_count, 1) << c.name << ": cut into frames";
        }
        else
        {
            EXPECT_TRUE (failure.contains ("does not read as a wavetable document")) << c.name << ": " << failure;
            EXPECT_EQ (to.creator().getName(), "Kept") << c.name;
        }
    }
}

TEST (LumaroWavetableFileActions, HostileFilesAreRefusedAndTheTableStays)
{
    Rig rig;
    shapes (rig.creator(), "Kept");
    const std::string before = rig.creator().stateToJson().dump();
    brimvale::test::TemporaryFolder temp;

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
    };
    const Case cases[] = {
        // A "clm " chunk whose length reads as negative, before the audio.
        { "negative-clm.wav", bytesOf ({ id ("RIFF"), 60u, id ("WAVE"), PCM_FORMAT, id ("clm "), 0xfffffff8u,
                                         id ("data"), 8u, 0u, 0u }) },
        // A data chunk claiming four gigabytes, holding eight bytes.
        { "huge-data.wav", bytesOf ({ id ("RIFF"), 0xffffffffu, id ("WAVE"), PCM_FORMAT, id ("data"), 0xfffffff0u,
                                      0u, 0u }) },
        // A 64-bit size claiming an exabyte of samples.
        { "huge.wav", bytesOf ({ id ("RF64"), 0xffffffffu, id ("WAVE"), id ("ds64"), 28u, 0xffffffffu, 0x7fffffffu,
                                 0xffffffffu, 0x7fffffffu, 0xffffffffu, 0x7fffffffu, 0u, PCM_FORMAT, id ("data"),
                                 0xffffffffu, 0u, 0u }) },
        // Sixty-five thousand channels.
        { "channels.wav", bytesOf ({ id ("RIFF"), 48u, id ("WAVE"), id ("fmt "), 16u, 0xffff0001u, 44100u, 88200u,
                                     0x00100002u, id ("data"), 8u, 0u, 0u }) },
        { "empty.wav", {} },
        { "cut.verivivuva", juce::MemoryBlock ("{\"groups\": [", 12) },
        { "words.verivivuva", juce::MemoryBlock ("hello", 5) },
    };
    for (const Case& c : cases)
    {
        const juce::File file = temp.folder.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));
        if (juce::String (c.name).startsWith ("huge"))
        {
            // A recording cut short: the few samples its bytes hold, never
            // a table of the gigabytes it claims.
            rig.actions.openFile (file);
            EXPECT_LT (rig.creator().stateToJson().dump().size(), (size_t) 4096) << c.name;
            shapes (rig.creator(), "Kept");
            ASSERT_EQ (rig.creator().stateToJson().dump(), before);
            continue;
        }
        EXPECT_NE (rig.actions.openFile (file), "") << c.name;
        EXPECT_FALSE (rig.actions.importAudioStream (c.name, file.createInputStream(), 1)) << c.name;
        EXPECT_EQ (rig.creator().stateToJson().dump(), before) << c.name;
        EXPECT_EQ (rig.creator().getName(), "Kept") << c.name;
    }
}

TEST (LumaroResynthesis, TheNoteIsNormalisedAndANullRequestFillsNothing)
{
    SynthPlugin plugin;
    plugin.prepareToPlay (44100.0, 128);
    for (int n : { 0, 100, 4410 })
    {
        std::vector<float> buffer ((size_t) n + 8, 7.0f);
        plugin.renderNoteForResynthesis (buffer.data(), n);
        float peak = 0.0f;
        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (buffer[(size_t) i]));
        if (n > 0)
            EXPECT_NEAR (peak, 1.0f, 1e-6f) << n << " samples, the last block shorter";
        for (size_t i = (size_t) n; i < buffer.size(); ++i)
            ASSERT_EQ (buffer[i], 7.0f) << "nothing past the request";
    }
}

// The render switches every sound off before and after the note: the
// voices, the effects and the decimator behind them. A delay that rings on from
// what was played before runs neither into the note nor past the render:
// the note is the one a synth at rest renders, and the synth is silent after.
TEST (LumaroResynthesis, TheRenderSilencesTheVoicesAndTheEffectsBeforeAndAfterTheNote)
{
    auto ringingDelay = [] (SynthPlugin& plugin) {
        plugin.prepareToPlay (44100.0, 128);
        for (const auto& [name, value] : { std::pair<const char*, float> { "delay_on", 1.0f },
                                           { "delay_feedback", 1.0f }, { "delay_dry_wet", 1.0f } })
            plugin.valueChanged (name, value);
    };
    auto play = [] (SynthPlugin& plugin, const juce::MidiBuffer& midi) {
        juce::AudioBuffer<float> buffer (2, 128);
        buffer.clear();
        juce::MidiBuffer copy (midi);
        plugin.processBlock (buffer, copy);
        return std::max (buffer.getMagnitude (0, 0, 128), buffer.getMagnitude (1, 0, 128));
    };
    constexpr int n = 8192;

    SynthPlugin atRest;
    ringingDelay (atRest);
    std::vector<float> expected (n);
    atRest.renderNoteForResynthesis (expected.data(), n);

    SynthPlugin played;
    ringingDelay (played);
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    play (played, noteOn);
    for (int i = 0; i < 100; ++i)
        play (played, {});
    ASSERT_GT (play (played, {}), 0.01f) << "the delay rings";
    std::vector<float> rendered (n);
    played.renderNoteForResynthesis (rendered.data(), n);
    float largest = 0.0f;
    for (int i = 0; i < n; ++i)
        largest = std::max (largest, std::abs (rendered[(size_t) i] - expected[(size_t) i]));
    EXPECT_LT (largest, 1e-4f) << "the note is rendered as from rest";

    float after = 0.0f;
    for (int i = 0; i < 40; ++i)
        after = std::max (after, play (played, {}));
    EXPECT_EQ (after, 0.0f) << "nothing rings after the render";
    EXPECT_TRUE (played.getEngine().getVoiceHandler().getActiveVoices().size() == 0) << "no voice plays";
}

// The render plays the live synth's own sound on the message thread, so
// the table is built when the action returns, and it ends with every
// sound switched off: the note held before is gone.
TEST (LumaroResynthesis, TheRenderTakesTheLiveSynthAndFillsTheTableAtOnce)
{
    Rig rig;
    const int rate = static_cast<SynthBase&> (rig.plugin).getSampleRate();
    juce::MidiBuffer noteOn;
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    rig.play (noteOn);
    for (int i = 0; i < 8; ++i)
        ASSERT_GT (rig.play(), 0.01f) << "the held note sounds";
    const std::string before = rig.creator().stateToJson().dump();

    ASSERT_TRUE (rig.actions.resynthesizeToWavetable());
    EXPECT_TRUE (rig.plugin.getEngine().getVoiceHandler().getActiveVoices().size() == 0) << "all sounds off after";
    EXPECT_EQ (rig.creator().getName(), WavetableFileActions::kResynthesisName);
    EXPECT_NE (rig.creator().stateToJson().dump(), before);
    ASSERT_GT (rig.creator().numGroups(), 0);
    auto* source = dynamic_cast<FileSource*> (rig.creator().group (0)->component (0));
    ASSERT_NE (source, nullptr);
    EXPECT_NEAR (source->getWindowSize(), rate / (std::pow (2.0, 4.0 / 3.0) * 8.175799), 1e-6);
    float peak = 0.0f;
    for (int f = 0; f < rig.frames().frame_count; ++f)
        for (int k = 0; k < kWaveFrameSize; ++k)
            peak = std::max (peak, std::abs (rig.frames().frames[(size_t) f].cycle[k]));
    EXPECT_GT (peak, 0.1f) << "the table holds the rendered sound";
    float after = 0.0f;
    for (int i = 0; i < 40; ++i)
        after = std::max (after, rig.play());
    EXPECT_EQ (after, 0.0f) << "the held note did not outlive the render";

    // A second request renders again at once.
    EXPECT_TRUE (rig.actions.resynthesizeToWavetable());
    EXPECT_EQ (rig.creator().getName(), WavetableFileActions::kResynthesisName);
}
