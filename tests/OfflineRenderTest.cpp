/*
 * Renders patches to audio files and checks the files by decoding them again. Renders go in by
 * three routes: a request naming a patch file, a processor that already holds a patch, and the
 * command with its arguments and console text. A test that renders first makes a scratch folder,
 * puts patches and MIDI files in it, renders into it and reads the result back, so the folder
 * object has to outlive the paths taken from it. An empty error string or an exit code of 0 means
 * success. The committed examples are read from the source tree and are not written to.
 */
#include "tools/render/OfflineRender.h"
#include "SignalTestSupport.h"
#include "engine/Platform.h"
#include "modules/midi/PianoRollModule.h"
#include "tools/render/DemoPatches.h"
#include "tools/render/RenderCommand.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cctype>
#include <cmath>

using namespace brimvale::render;
using namespace brimvale::test;

namespace
{
// A folder of its own for each test, removed with what is in it. The name is
// unique across the test processes that run side by side.
struct OfflineRenderScratchFolder
{
    juce::File folder =
        brimvale::platform::getTempFolder().getChildFile ("brimvale-render-test-" + juce::Uuid().toString());
    OfflineRenderScratchFolder() { folder.createDirectory(); }
    // Runs also when a failed ASSERT returns early from the test, so an open reader on a file in
    // here should be gone by then: some platforms refuse to delete open files.
    ~OfflineRenderScratchFolder() { folder.deleteRecursively(); }
    // Only builds the path; nothing is created, so a test can name a file that must not exist.
    juce::File operator/ (const char* name) const { return folder.getChildFile (name); }
    // Counts direct children only, files and folders alike. Comparing counts reveals a leftover
    // under a name the test could not guess.
    int count() const { return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};

juce::File examplesFolder() { return juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples"); }

// Writes the whole set of demo patches into the scratch folder, then returns the path of the one
// asked for. fileName has to be one of the names the set writes. A failed write is recorded but
// does not stop the caller, which still gets the path.
juce::File savedDemo (const OfflineRenderScratchFolder& scratch, const char* fileName)
{
    const auto f = scratch / fileName;
    EXPECT_EQ (writeDemoPatches (scratch.folder), juce::String());
    return f;
}

// The caller owns the reader, which is null when no basic format can open the file. The reader may
// keep the file open, so release it before the file is rewritten or deleted.
std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& f)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (f));
}

// Decodes the whole file to floats but returns just the first channel. An unreadable file gives an
// empty vector, so callers check the size or the peak before they trust a comparison: two empty
// vectors are equal.
std::vector<float> readLeft (const juce::File& f)
{
    auto reader = openAudio (f);
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
}
// a4.mid: one A4 at full velocity for half a second at 120 BPM.
juce::File writeHalfSecondOfA4 (const OfflineRenderScratchFolder& scratch)
{
    const auto file = scratch / "a4.mid";
    // The qualification is needed: inside this namespace the plain name finds the function being
    // defined here, which hides the shared helper that takes a file.
    if (! brimvale::test::writeHalfSecondOfA4 (file))
        ADD_FAILURE() << "cannot write " << file.getFullPathName();
    return file;
}

TEST (OfflineRender, RendersTheSubtractiveDemoTo24BitWavAtTheAskedLength)
{
    OfflineRenderScratchFolder scratch;
    RenderRequest request;
    request.patch = savedDemo (scratch, "subtractive-poly.brim");
    request.output = scratch / "demo.wav";
    request.seconds = 2.0;
    int progressCalls = 0;
    double lastProgress = 0.0;
    const auto result = renderToFile (request, [&] (double p) {
        ++progressCalls;
        // Equal values are allowed, so a repeated report passes; only a step backwards fails.
        EXPECT_GE (p, lastProgress);
        lastProgress = p;
    });
    ASSERT_EQ (result.error, juce::String());
    // How many steps are seen between start and end depends on how fast the
    // render runs; that it rises and ends at the whole is what holds.
    EXPECT_GE (progressCalls, 1);
    EXPECT_DOUBLE_EQ (lastProgress, 1.0);
    EXPECT_DOUBLE_EQ (result.audioSeconds, 2.0);
    EXPECT_GT (result.timesRealTime(), 0.0); // how fast is the bench's business, not a test's

    auto reader = openAudio (request.output);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->sampleRate, 48000.0);
    // 2.0 s at the 48000 Hz the request uses by default is 96000 samples per channel.
    EXPECT_EQ (reader->lengthInSamples, 96000);
    // Lets go of the file before readLeft opens it a second time.
    reader.reset();

    const auto left = readLeft (request.output);
    EXPECT_GT (peakOf (left), 0.05f);
    EXPECT_LE (peakOf (left), 1.0f);
    EXPECT_EQ (scratch.count(), (int) getDemoPatches().size() + 1); // the patches and the render: no temporary file left
}

TEST (OfflineRender, TwoRendersOfOnePatchAreBitIdentical)
{
    OfflineRenderScratchFolder scratch;
    for (const char* extension : { "wav", "flac" })
    {
        SCOPED_TRACE (extension);
        juce::MemoryBlock first, second;
        // Both takes go to the same path, so the first is loaded into memory before the second
        // render replaces it. That also exercises rendering over an existing file.
        for (auto* into : { &first, &second })
        {
            RenderRequest request;
            request.patch = savedDemo (scratch, "subtractive-poly.brim");
            request.output = scratch.folder.getChildFile (juce::String ("take.") + extension);
            request.seconds = 1.5;
            request.sampleRate = 44100.0;
            ASSERT_EQ (renderToFile (request).error, juce::String());
            ASSERT_TRUE (request.output.loadFileAsData (*into));
        }
        // Guards the comparison below, since two empty blocks would also be equal. The comparison
        // covers the complete file, headers as well as audio, so anything that varies between
        // runs, such as a time stamp, would fail it.
        EXPECT_GT (first.getSize(), 1000u);
        EXPECT_TRUE (first == second);
    }
}

// The command plays the patch it loaded; a render of a patch held elsewhere
// plays a copy read back from its saved state. Both must sound the same, with
// the patch's own roll, a MIDI file's notes and the built-in chord.
TEST (OfflineRender, TheLoadedPatchAndItsCopyRenderTheSame)
{
    OfflineRenderScratchFolder scratch;
    EXPECT_EQ (writeDemoPatches (scratch.folder), juce::String());
    const auto midi = writeHalfSecondOfA4 (scratch);
    const auto rollPatch = scratch / "roll.brim";
    {
        BrimvaleZuzaderAudioProcessor p;
        // Declared after the processor, so it is destroyed first and never refers to a dead one.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.initialisePatch();
        const int roll = p.addModule ("util.pianoroll", 0, 400);
        // Wires the roll to each basic oscillator in the initial patch. Modules are found by type
        // because their ids are handed out by the processor.
        for (auto& m : p.modules)
            if (m->info->id == "osc.basic")
                p.addCable (roll, "midiOut", m->id, "addMidiIn");
        p.setModuleParameter (roll, "bars", 1.0f);
        // Casting to a reference throws if the module is of another type, so a wrong id ends the
        // test here instead of writing through a null pointer.
        dynamic_cast<PianoRollModule&> (*p.findModule (roll)->module).setNotes ({ { 0.0, 1.0, 57, 0.8f } });
        ASSERT_TRUE (p.savePatchFile (rollPatch));
    }
    struct Case
    {
        juce::File patch;
        bool withMidi;
        const char* notes;
    };
    // The second case keeps the roll in the patch and adds a MIDI file, so it also shows which of
    // the two is used. The third has neither and falls back to the chord.
    for (const auto& c : { Case { rollPatch, false, "the patch's own" }, Case { rollPatch, true, "the MIDI file" },
                           Case { scratch / "fm-bell.brim", false, "the built-in chord" } })
    {
        SCOPED_TRACE (c.patch.getFileName() + (c.withMidi ? " with a MIDI file" : ""));
        RenderRequest request;
        request.patch = c.patch;
        if (c.withMidi)
            request.midiFile = midi;
        request.output = scratch / "adopted.wav";
        const auto adopted = renderToFile (request);
        ASSERT_EQ (adopted.error, juce::String());
        // Only the start is compared, because the text goes on to name the source, such as the
        // roll or the file.
        EXPECT_TRUE (adopted.notesPlayed.startsWith (c.notes)) << adopted.notesPlayed;

        BrimvaleZuzaderAudioProcessor held;
        held.setNonRealtime (true);
        // Uses the sample rate of the request and is done before the patch is loaded, so the held
        // processor is ready to play when the copy is taken from it.
        held.prepareToPlay (request.sampleRate, Job::blockSize);
        ASSERT_TRUE (held.loadPatchFile (request.patch));
        auto copied = request;
        // The processor passed in supplies the patch, so the request names none. The output path
        // changes too, since both files are read back afterwards.
        copied.patch = juce::File();
        copied.output = scratch / "copied.wav";
        const auto viaCopy = renderProcessorToFile (held, copied);
        ASSERT_EQ (viaCopy.error, juce::String());
        EXPECT_EQ (adopted.notesPlayed, viaCopy.notesPlayed);

        const auto a = readLeft (request.output), b = readLeft (copied.output);
        ASSERT_GT (a.size(), 1000u);
        EXPECT_GT (peakOf (a), 0.05f);
        // Exact equality, sample for sample, with no tolerance. The size and peak checks before it
        // rule out a match between two empty or silent files.
        EXPECT_TRUE (a == b);
    }
}

TEST (OfflineRender, BadRequestsAndUnreadablePatchesLeaveNoFileBehind)
{
    OfflineRenderScratchFolder scratch;
    const auto garbage = scratch / "broken.brim";
    garbage.replaceWithText ("this is not a patch");
    const auto good = savedDemo (scratch, "init.brim");
    // Taken after the broken file and the demo patches are written, so any later difference comes
    // from a render.
    const int filesBefore = scratch.count();

    struct Case
    {
        const char* what;
        juce::File patch;
        const char* output;
        double rate, seconds;
    };
    // Each row breaks one thing and keeps the rest valid, so an error can be traced to that one
    // cause. The last asks for 1e9 s, which at 48000 Hz is 4.8e13 samples, and has to be refused
    // up front, not attempted.
    const Case cases[] = {
        { "unreadable patch", garbage, "out.wav", 48000.0, 1.0 },
        { "missing patch", scratch / "nothing.brim", "out.wav", 48000.0, 1.0 },
        { "unknown format", good, "out.mp3", 48000.0, 1.0 },
        { "odd rate", good, "out.wav", 22050.0, 1.0 },
        { "negative length", good, "out.wav", 48000.0, -1.0 },
        { "endless", good, "out.flac", 48000.0, 1.0e9 },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RenderRequest request;
        request.patch = c.patch;
        request.output = scratch.folder.getChildFile (c.output);
        request.sampleRate = c.rate;
        request.seconds = c.seconds;
        const auto result = renderToFile (request);
        EXPECT_NE (result.error, juce::String());
        EXPECT_FALSE (request.output.exists());
        // The check above covers the target itself; this one also catches a temporary file left
        // under another name.
        EXPECT_EQ (scratch.count(), filesBefore);
    }

    // A failed render never harms a file already at the target.
    const auto existing = scratch / "keep.wav";
    existing.replaceWithText ("old take");
    RenderRequest request;
    request.patch = garbage;
    request.output = existing;
    EXPECT_NE (renderToFile (request).error, juce::String());
    EXPECT_EQ (existing.loadFileAsString(), "old take");
}

TEST (OfflineRender, NotesFromAMidiFilePlayAndSetTheLength)
{
    OfflineRenderScratchFolder scratch;
    const auto midiFile = writeHalfSecondOfA4 (scratch);
    ASSERT_TRUE (midiFile.existsAsFile());

    RenderRequest request;
    request.patch = savedDemo (scratch, "init.brim");
    request.midiFile = midiFile;
    request.output = scratch / "a4.wav";
    const auto result = renderToFile (request);
    ASSERT_EQ (result.error, juce::String());
    // No length is requested, so it follows from the notes: 0.5 s of MIDI plus a 2 s tail. At
    // 48000 Hz that makes the 120000 samples expected below.
    EXPECT_NEAR (result.audioSeconds, 0.5 + 2.0, 1e-6);

    const auto left = readLeft (request.output);
    ASSERT_EQ (left.size(), 120000u);
    // From 0.05 s to 0.5 s: past the onset and up to the end of the note. These 21600 samples hold
    // 198 cycles of 440 Hz, enough for a close frequency estimate.
    const std::vector<float> held (left.begin() + 2400, left.begin() + 24000);
    EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 440.0, 0.5);
    EXPECT_NEAR (peakOf (held), 0.284f, 0.003f);
    // Looks from 1.0 s on, half a second after the note ends, which leaves room for its release.
    // The silence is exact zero, not merely quiet.
    EXPECT_EQ (peakOf (left, 48000), 0.0f); // silent once the note is over

    const auto notMidi = scratch / "fake.mid";
    // Starts with the right chunk name but has no valid header after it, so neither the extension
    // nor the first four bytes are enough to be accepted.
    notMidi.replaceWithText ("MThd but not really");
    request.midiFile = notMidi;
    request.output = scratch / "fake.wav";
    EXPECT_NE (renderToFile (request).error, juce::String());
    EXPECT_FALSE (request.output.exists());
}

TEST (OfflineRender, CommittedExamplesAreWhatTheSystemWritesAndLoadBack)
{
    const auto folder = examplesFolder();
    for (auto& demo : getDemoPatches())
    {
        SCOPED_TRACE (demo.name);
        const auto file = folder.getChildFile (juce::String (demo.name) + ".brim");
        ASSERT_TRUE (file.existsAsFile());

        BrimvaleZuzaderAudioProcessor loaded;
        ASSERT_TRUE (loaded.loadPatchFile (file));
        EXPECT_EQ (loaded.patchName, demo.name);

        BrimvaleZuzaderAudioProcessor built;
        demo.build (built);
        // Set by hand to match the name the loaded patch was just found to carry, so that the name
        // cannot make the two differ.
        built.patchName = demo.name;
        // Both sides go through the same writer, so the comparison is about what the file loads as
        // and not about its layout or white space. After a deliberate change to a demo, its
        // committed file has to be written again.
        const auto a = loaded.writePatchXml (false, nullptr), b = built.writePatchXml (false, nullptr);
        ASSERT_TRUE (a != nullptr && b != nullptr);
        EXPECT_EQ (a->toString(), b->toString());
    }
}

struct CommandRun
{
    // Starts at a value that is not success, so a run that never set it cannot pass for a good
    // one.
    int code = -1;
    juce::String out, err;
};

// Runs the command in this process and collects both streams as text. The callbacks refer to the
// local run, so the console must not be used after this function returns.
CommandRun runCommand (const juce::StringArray& args)
{
    CommandRun run;
    Console console;
    console.out = [&run] (const juce::String& t) { run.out << t; };
    console.err = [&run] (const juce::String& t) { run.err << t; };
    run.code = runRenderCommand (args, console);
    return run;
}

// Every committed example, rendered as the README shows it (two seconds, no
// other option): the file is written, every sample is finite and the patch
// is heard, its background work (images, rendered selections) included. One
// test per file, so they run side by side.
std::vector<std::string> examplePatchNames()
{
    std::vector<std::string> names;
    for (const auto& f : examplesFolder().findChildFiles (juce::File::findFiles, false, "*.brim"))
        names.push_back (f.getFileNameWithoutExtension().toStdString());
    // Directory listings come in no fixed order; sorting keeps the order of the tests the same on
    // each machine.
    std::sort (names.begin(), names.end());
    return names;
}

class ExamplePatch : public ::testing::TestWithParam<std::string>
{
};

TEST (RenderCommand, EveryDemoPatchIsAnExample)
{
    const auto names = examplePatchNames();
    // There may be more examples than demos, but not fewer. This also notices an empty or
    // misplaced folder, for which the parameterised tests below would have no cases to run.
    ASSERT_GE (names.size(), getDemoPatches().size());
    for (auto& demo : getDemoPatches())
        EXPECT_TRUE (std::find (names.begin(), names.end(), std::string (demo.name)) != names.end()) << demo.name;
}

TEST_P (ExamplePatch, SoundsWhenRenderedAsTheReadmeShows)
{
    OfflineRenderScratchFolder scratch;
    const auto patch = examplesFolder().getChildFile (GetParam() + ".brim");
    const auto output = scratch / "out.wav";
    const auto run = runCommand ({ patch.getFullPathName(), output.getFullPathName(), "--seconds", "2" });
    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_FALSE (run.err.contains ("stopped waiting")) << run.err;
    auto reader = openAudio (output);
    ASSERT_NE (reader, nullptr);
    // Allows the file to be one sample short of two seconds: at 48000 Hz, 95999 is enough. The
    // rate comes from the file, so the check holds at other rates.
    ASSERT_GE (reader->lengthInSamples, (juce::int64) (2 * reader->sampleRate) - 1);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    reader.reset();
    float peak = 0.0f;
    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float x = audio.getSample (c, i);
            // Has to come before the peak is updated: std::max (peak, NaN) returns peak, so a NaN
            // would otherwise vanish without a trace.
            ASSERT_TRUE (std::isfinite (x)) << "channel " << c << ", sample " << i;
            peak = std::max (peak, std::abs (x));
        }
    EXPECT_GT (peak, 0.01f) << "heard: at least -40 dBFS";
}

INSTANTIATE_TEST_SUITE_P (Examples, ExamplePatch, ::testing::ValuesIn (examplePatchNames()),
                          [] (const ::testing::TestParamInfo<std::string>& info) {
                              // GoogleTest accepts only letters, digits and underscores here, so
                              // "fm-bell" becomes "fm_bell". Names must stay unique, so two
                              // example files may not differ in punctuation alone. The cast is
                              // there because isalnum is undefined for negative char values.
                              std::string name;
                              for (char ch : info.param)
                                  name += std::isalnum ((unsigned char) ch) ? ch : '_';
                              return name;
                          });

TEST (RenderCommand, PrintsTheLoadProblemsAndStrictRefusesToRender)
{
    OfflineRenderScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor p;
    p.initialisePatch();
    auto xml = p.writePatchXml (false, nullptr);
    ASSERT_NE (xml, nullptr);
    auto* modules = xml->getChildByName ("Modules");
    ASSERT_NE (modules, nullptr);
    // Adds a module of a type that does not exist to an otherwise valid saved patch, so the file
    // parses and the unknown module is the only problem to report.
    auto* stranger = modules->createNewChildElement ("Module");
    stranger->setAttribute ("id", 77);
    stranger->setAttribute ("type", "osc.nonesuch");
    const auto patch = scratch / "stranger.brim";
    ASSERT_TRUE (patch.replaceWithText (xml->toString()));

    const auto out = scratch / "out.wav";
    // Without --strict a load problem is printed but the render goes on, and the exit code stays
    // 0.
    auto run = runCommand ({ patch.getFullPathName(), out.getFullPathName(), "--seconds", "0.5" });
    EXPECT_EQ (run.code, 0) << run.err;
    EXPECT_TRUE (run.err.contains ("unknown module type \"osc.nonesuch\"")) << run.err;
    EXPECT_TRUE (out.existsAsFile());
    EXPECT_TRUE (run.out.contains ("notes: the built-in chord")) << run.out;

    const auto strictOut = scratch / "strict.wav";
    run = runCommand ({ patch.getFullPathName(), strictOut.getFullPathName(), "--strict" });
    EXPECT_NE (run.code, 0);
    EXPECT_TRUE (run.err.contains ("unknown module type")) << run.err;
    EXPECT_TRUE (run.err.contains ("--strict")) << run.err;
    // The same path is used by the next run, so this also establishes that the file found there
    // later was written by that run.
    EXPECT_FALSE (strictOut.exists());

    // A clean patch says nothing on the error stream, strict or not.
    run = runCommand ({ savedDemo (scratch, "init.brim").getFullPathName(), strictOut.getFullPathName(), "--strict",
                        "--seconds", "0.5" });
    EXPECT_EQ (run.code, 0) << run.err;
    EXPECT_EQ (run.err, juce::String());
    EXPECT_TRUE (strictOut.existsAsFile());
}

TEST (RenderCommand, PlaysThePatchsOwnRollWhenNoMidiFileIsGiven)
{
    OfflineRenderScratchFolder scratch;
    BrimvaleZuzaderAudioProcessor p;
    // Declared outside the block because the id is needed again for the text the command prints.
    int roll = 0;
    {
        // The batch closes with this block, before the patch is saved.
        BrimvaleZuzaderAudioProcessor::EditBatch batch (p);
        p.initialisePatch();
        roll = p.addModule ("util.pianoroll", 0, 400);
        for (auto& m : p.modules)
            if (m->info->id == "osc.basic")
                p.addCable (roll, "midiOut", m->id, "addMidiIn");
        p.setModuleParameter (roll, "bars", 1.0f);
        // One bar of four beats at 120 BPM lasts 4 x 0.5 = 2 s, or 96000 samples at 48000 Hz.
        p.setModuleParameter (roll, "tempo", 120.0f);
        dynamic_cast<PianoRollModule&> (*p.findModule (roll)->module).setNotes ({ { 0.0, 3.0, 57, 0.8f } });
    }
    const auto patch = scratch / "roll.brim";
    ASSERT_TRUE (p.savePatchFile (patch));

    const auto out = scratch / "roll.wav";
    auto run = runCommand ({ patch.getFullPathName(), out.getFullPathName() });
    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("notes: the patch's own note sources (Piano Roll " + juce::String (roll) + ")"))
        << run.out;
    const auto left = readLeft (out);
    ASSERT_GT (left.size(), 96000u); // one 2 s bar, then the tail
    // From 0.1 s to 1 s, inside the held note and clear of its onset. At 220 Hz that is 198
    // cycles.
    const std::vector<float> held (left.begin() + 4800, left.begin() + 48000);
    EXPECT_NEAR (zeroCrossingFrequency (held, 48000.0), 220.0, 0.5) << "the roll's A3, not the chord";

    // A MIDI file still wins over the patch's own notes.
    const auto midiFile = writeHalfSecondOfA4 (scratch);
    run = runCommand ({ patch.getFullPathName(), out.getFullPathName(), "--midi", midiFile.getFullPathName() });
    ASSERT_EQ (run.code, 0) << run.err;
    EXPECT_TRUE (run.out.contains ("notes: the MIDI file a4.mid")) << run.out;
}

} // namespace
