// Files and states as they arrive from outside, built to hurt: each must end
// in bounded time and memory with a plain sentence or a finite render, and
// the rest of the patch must still load. Everything large is made here, in
// memory or in a temporary folder.

#include "ConditionWait.h"
#include "RenderCommand.h"
#include "ResidentMemory.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/FileBytes.h"
#include "engine/HostedPlugins.h"
#include "engine/MidiFiles.h"
#include "engine/ModuleState.h"
#include "engine/PatchFiles.h"
#include "engine/StateText.h"
#include "hosted/lumaro/plugin/SynthPlugin.h"
#include "hosted/lumaro/synth/LumaroLibrary.h"
#include "modules/spectral/SampleFileLoading.h"
#include "render/RenderJob.h"
#include "tools/render/OfflineRender.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/wait.h>
#include <set>
#include <thread>

using brimvale::test::TemporaryFolder;
using P = BrimvaleZuzaderAudioProcessor;

namespace
{
//==============================================================================
// A module whose state restore throws what the test asks for, so that the
// paths that must survive an exception can be reached. Quiet unless asked.
enum class Throw
{
    nothing,
    outOfMemory,
    runtimeError,
    somethingElse
};
// Shared by every HostileThrower in the process, so a test sets it just before the load or render
// it watches and puts it back to nothing straight after. Left set, it would make the next restore
// of this type throw in a test that never asked for it.
std::atomic<Throw> throwOnRestore { Throw::nothing };

ModuleInfo makeHostileThrowerInfo()
{
    ModuleInfo info;
    info.id = "util.testhostilethrower";
    info.name = "Hostile Test Thrower";
    info.listed = false;
    info.ports = { PortInfo::audioOut ("audioOut", "Audio Out") };
    return info;
}

// The constant text gives a save something to carry. That matters for the render test, which adds
// this module by hand and never restores it: the exception then comes from restoring the copy that
// the render makes of the patch.
struct HostileThrower : brimvale::SynthModule
{
    juce::String saveExtraState() const override { return "state"; }
    void restoreExtraState (const juce::String&) override
    {
        switch (throwOnRestore.load())
        {
            case Throw::outOfMemory: throw std::bad_alloc();
            case Throw::runtimeError: throw std::runtime_error ("the test's own failure");
            // An int is no std::exception, so just a catch (...) stops it and there is no what()
            // to quote. The render test therefore expects the bare "the render failed" here,
            // against the quoted message for the runtime_error.
            case Throw::somethingElse: throw 7;
            case Throw::nothing: break;
        }
    }
};
BRIMVALE_REGISTER_MODULE (HostileThrower, makeHostileThrowerInfo)

struct HostileInputsScopedLimits
{
    // getPatchLimits() returns a reference to limits that the code under test reads too, so they
    // have to be put back. The copy is taken when the object is built and written back when it
    // goes out of scope, also when an ASSERT leaves the test early. Declare it before the first
    // change to a limit, or the lowered value is what gets saved.
    PatchLimits saved = getPatchLimits();
    ~HostileInputsScopedLimits() { getPatchLimits() = saved; }
};

// The sentences are joined so that one contains() can search them all. On failure the same text is
// printed, which shows what the load did say.
juce::String reportOf (const P& p) { return p.getLastLoadReport().joinIntoString ("\n"); }

// The parts are pasted in unescaped, so callers pass finished XML. The result is what
// loadPatchFromStream expects as patch.xml, or what stands alone in a bare XML file.
juce::String patchXml (const juce::String& modules, const juce::String& cables = {})
{
    return "<BrimvalePatch version=\"1\" bpm=\"120\"><Modules>" + modules + "</Modules><Cables>" + cables
           + "</Cables></BrimvalePatch>";
}

// Modules lie side by side by their id: module 3 gets x = 180. The inner XML is not escaped
// either, so a state with quotes or angle brackets must be escaped by the caller.
juce::String moduleXml (int id, const juce::String& type, const juce::String& inner = {})
{
    return "<Module id=\"" + juce::String (id) + "\" type=\"" + type + "\" x=\"" + juce::String (id * 60)
           + "\" y=\"0\">" + inner + "</Module>";
}

juce::String cableXml (int from, const char* fromSocket, int to, const char* toSocket)
{
    return "<Cable fromModule=\"" + juce::String (from) + "\" fromSocket=\"" + fromSocket + "\" toModule=\""
           + juce::String (to) + "\" toSocket=\"" + toSocket + "\"/>";
}

// A ".brim" archive in memory: the patch XML and further entries.
juce::MemoryBlock archiveOf (const juce::String& xml, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries = {})
{
    juce::ZipFile::Builder builder;
    const char* raw = xml.toRawUTF8();
    // The builder takes ownership of the stream, and the stream keeps its own copy of the bytes
    // (the true), since the temporary block is gone at the end of this statement. The length is in
    // UTF-8 bytes, not characters, and leaves out the closing zero, which would otherwise be part
    // of the XML entry.
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock (raw, std::strlen (raw)), true), 9, "patch.xml",
                      juce::Time());
    for (auto& [name, bytes] : entries)
        builder.addEntry (new juce::MemoryInputStream (bytes, true), 9, name, juce::Time());
    juce::MemoryBlock out;
    juce::MemoryOutputStream stream (out, false);
    builder.writeToStream (stream, nullptr);
    // A MemoryOutputStream grows its block in larger steps and cuts it to the written size when
    // flushed. Without this the returned block could carry spare bytes after the archive, and the
    // tests that measure the archive's size would measure those too.
    stream.flush();
    return out;
}

bool loadArchive (P& p, const juce::MemoryBlock& archive)
{
    // The stream reads the archive in place, so the block has to outlive the call. The return
    // value tells whether the patch as a whole loaded; a module whose state was refused still
    // gives true and is told of in the report.
    juce::MemoryInputStream in (archive, false);
    return p.loadPatchFromStream (in, "hostile");
}

std::vector<float> leftChannelOf (const juce::File& file)
{
    // createReaderFor deletes the file stream itself when it cannot read it (the true), so the
    // null case leaks nothing. A file that is no WAV then gives an empty vector rather than a
    // failure here.
    std::unique_ptr<juce::AudioFormatReader> reader (juce::WavAudioFormat().createReaderFor (
        new juce::FileInputStream (file), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> b ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&b, 0, b.getNumSamples(), 0, true, true);
    return { b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples() };
}

bool allFinite (const std::vector<float>& x)
{
    // True for an empty vector as well, so a caller that needs proof of sound checks for emptiness
    // or for a peak besides.
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// Everything a folder holds, hidden files included.
int entriesIn (const juce::File& folder)
{
    // The first count leaves hidden entries out and the second takes the names that begin with a
    // dot, which is what hidden means on POSIX, so no entry counts twice: a folder with out.wav
    // and .part gives 1 + 1 = 2. Temporary files are often hidden, and a plain count of the
    // visible ones would miss them. Subfolders count as one entry and are not searched.
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
           + folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
}
} // namespace

//==============================================================================
TEST (HostileStates, SeparatorRunsEndAtEachReadersOwnLimit)
{
    // Each reader split the whole text first: 200 million separators behind
    // its own prefix made a list of 200 million strings (and, in a patch,
    // a crash). The readers that split the same way get 20 million.
    const std::vector<std::tuple<const char*, const char*, char, int>> readers {
        { "util.pianoroll", "PR1", ' ', 200'000'000 },      { "osc.multisample", "v1|", ';', 200'000'000 },
        { "util.curvecv", "CV1", ' ', 200'000'000 },        { "fx.splinefold", "spline1", ';', 20'000'000 },
        { "osc.transwave", "TW1", ' ', 20'000'000 },        { "osc.chordwavetable", "CBO1", ' ', 20'000'000 },
        { "util.multilfo", "CBL1", ' ', 20'000'000 },       { "filter.resonance", "curve:", ',', 20'000'000 },
    };
    for (auto& [type, prefix, separator, length] : readers)
    {
        SCOPED_TRACE (type);
        auto module = createModule (getModuleRegistry(), type);
        ASSERT_NE (module, nullptr);
        // Taken before the restore because the bound below is relative to it: a module whose fresh
        // state is, say, 100 characters may end with fewer than 4196, whatever it wrote for the
        // millions of separators.
        const auto fresh = module->saveExtraState();
        std::string text (prefix);
        text.append ((size_t) length, separator);
        // The length is passed along, so the text is not searched for its end first. Even the
        // longest, 200 million separators and a prefix of a few characters, fits the int.
        module->restoreExtraState (juce::String::fromUTF8 (text.data(), (int) text.size()));
        // Nothing usable was in it: the module holds a state of its own size.
        EXPECT_LT (module->saveExtraState().length(), fresh.length() + 4096);
    }

    // The tokens a reader is given: at most its limit, empty ones as JUCE gives them.
    EXPECT_EQ (brimvale::splitStateText ("a;;b;", ';', 10), juce::StringArray ("a", "", "b", ""));
    // The limit counts empty tokens too: "a" and the empty one after it use up the 2, and "b" is
    // never reached.
    EXPECT_EQ (brimvale::splitStateText ("a;;b;", ';', 2), juce::StringArray ("a", ""));
    // With the fourth argument true, empty tokens are dropped before they count. The two leading
    // blanks and the run between the words would otherwise use up the limit of 2 before "7" came.
    EXPECT_EQ (brimvale::splitStateText ("  TW1   7 ", ' ', 2, true), juce::StringArray ("TW1", "7"));
    // The last argument is where reading starts: 3 skips the "v1|", so that a reader need not copy
    // the text to drop its prefix.
    EXPECT_EQ (brimvale::splitStateText ("v1|x,y", ',', 5, false, 3), juce::StringArray ("x", "y"));
    // An empty text gives no token at all, not one empty token, so a reader that looks at the
    // first token must check the size before it does.
    EXPECT_TRUE (brimvale::splitStateText ({}, ';', 5).isEmpty());
}

TEST (HostileStates, EveryTypeSurvivesLongRunsBehindItsOwnState)
{
    // Every registered type, its own saved state followed by long runs of the
    // separators states use: no type may crash, hang or split the run whole.
    const auto& registry = getModuleRegistry();
    for (auto& entry : registry)
    {
        // The test's own type has no state format to try: it saves a constant and ignores what it
        // is given.
        if (entry.info.id == "util.testhostilethrower")
            continue;
        auto module = createModule (registry, entry.info.id);
        if (module == nullptr)
            continue;
        // Kept for all five separators, so that each run follows the module's own valid state and
        // not whatever the run before it left behind.
        const auto own = module->saveExtraState();
        for (const char* separator : { " ", ";", ",", ":", "|" })
        {
            module->restoreExtraState (own + juce::String::repeatedString (separator, 1 << 16));
            // Each run is 65536 separators and the growth allowed is under 131072 characters. A
            // module that keeps an unknown text just as it came grows by 65536 and passes, while
            // one that writes two characters for each separator reaches the bound and fails.
            EXPECT_LT (module->saveExtraState().length(), own.length() + (1 << 17)) << entry.info.id << separator;
        }
    }
}

TEST (HostileStates, AStateTextBeyondTheLimitIsReportedAndTheRestLoads)
{
    HostileInputsScopedLimits limits;
    getPatchLimits().maxStateBytes = 1 << 20;
    // The spaces alone are 2 MiB against a limit of 1 MiB. The front of the text is a valid state
    // on its own, so it is the length that is refused here, not the contents.
    const auto text = "PR1 0:1:60:0.8" + juce::String::repeatedString (" ", 2 << 20);
    P p;
    ASSERT_TRUE (loadArchive (p, archiveOf (patchXml (moduleXml (1, "util.pianoroll", "<CustomState>" + text + "</CustomState>")
                                                     + moduleXml (2, "util.pianoroll",
                                                                  "<CustomState>PR1 0:1:64:0.8</CustomState>")
                                                     + moduleXml (3, "io.audioOut")))));
    EXPECT_TRUE (reportOf (p).contains ("The saved state of module 1 (util.pianoroll) is too large and was not restored"))
        << reportOf (p);
    ASSERT_EQ (p.modules.size(), 3u);
    // The whole text is refused rather than cut to the limit: had the reader been given its first
    // megabyte, the valid entry with 60 at the front would be in the saved state. Module 2, of the
    // same type and read after it, shows that the refusal stays with module 1.
    EXPECT_FALSE (p.findModule (1)->module->saveExtraState().contains (":60:"));
    EXPECT_TRUE (p.findModule (2)->module->saveExtraState().contains (":64:"));
}

TEST (HostileStates, RunningOutOfMemoryInARestoreIsASentence)
{
    throwOnRestore = Throw::outOfMemory;
    P p;
    ASSERT_TRUE (loadArchive (p, archiveOf (patchXml (moduleXml (1, "util.testhostilethrower", "<CustomState>x</CustomState>")
                                                     + moduleXml (2, "io.audioOut")))));
    // Reset before the expectations, so that a failing one cannot carry the setting into a later
    // test.
    throwOnRestore = Throw::nothing;
    EXPECT_TRUE (reportOf (p).contains ("There was not enough memory for the state or sample of module 1")) << reportOf (p);
    // The module whose state could not be restored stays in the patch with the state it was made
    // with, so both modules are there.
    EXPECT_EQ (p.modules.size(), 2u);
}

//==============================================================================
namespace
{
// A real FLAC stream of `frames` frames of a 441 Hz sine whose stream info
// then claims 2^36 - 1 frames, with `padding` bytes of zeros (a padding
// block) after it: zeros a zip archive shrinks to nothing.
juce::MemoryBlock lyingFlac (int frames, int padding)
{
    juce::MemoryBlock bytes;
    {
        // A raw pointer, because createWriterFor takes the stream over when it succeeds and leaves
        // it to the caller when it returns null; hence the delete below. The block around it ends
        // the writer before the bytes are looked at, since the writer completes the stream info
        // and the stream sets the block's final size as they are destroyed.
        auto* stream = new juce::MemoryOutputStream (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::FlacAudioFormat().createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        if (writer == nullptr)
        {
            delete stream;
            return {};
        }
        const auto tone = brimvale::test::sineTone (441.0, 44100.0, frames, 0.5f);
        const float* channels[] = { tone.data() };
        writer->writeFromFloatArrays (channels, 1, frames);
    }
    auto* b = static_cast<unsigned char*> (bytes.getData());
    // A FLAC stream opens with the 4-byte marker, a 4-byte block header and 34 bytes of stream
    // info, 42 in all. Everything below relies on that layout, so anything else gives an empty
    // block, which the test asserts against.
    if (bytes.getSize() < 42 || std::memcmp (b, "fLaC", 4) != 0)
        return {};
    // The frame count is 36 bits wide: the low half of byte 21 and the four bytes after it.
    // Setting them all claims 2^36 - 1 frames. The or leaves the upper half of byte 21 alone, as
    // it belongs to the bits per sample, and a change there would make the sound itself
    // unreadable.
    b[21] |= 0x0f;
    std::memset (b + 22, 0xff, 4);

    // The top bit of a block header marks the last metadata block. The padding goes in right after
    // the stream info, so it takes over whatever that bit said (0x81 or 0x01, type 1 being
    // padding) and the stream info gives it up. With the bit left on the stream info, a decoder
    // would take the padding for audio.
    const bool streamInfoWasLast = (b[4] & 0x80) != 0;
    b[4] &= 0x7f;
    juce::MemoryBlock forged (b, 42);
    // The block length has 24 bits, high byte first, so padding may be at most 2^24 - 1 =
    // 16777215, which is just what the test passes. A larger value would lose its upper bits and
    // no longer match the zeros that follow.
    const unsigned char header[] = { (unsigned char) (streamInfoWasLast ? 0x81 : 0x01), (unsigned char) (padding >> 16),
                                     (unsigned char) (padding >> 8), (unsigned char) padding };
    forged.append (header, 4);
    forged.append (juce::MemoryBlock ((size_t) padding, true).getData(), (size_t) padding);
    forged.append (b + 42, bytes.getSize() - 42);
    return forged;
}
} // namespace

TEST (HostileSounds, AFlacStreamClaimingTwoToThe36FramesDecodesWhatItHolds)
{
    constexpr int frames = 4410;
    // The padding makes the file large, about 16 MB, while its sound is a tenth of a second. A
    // guess at the frame count from the file's size is therefore far off as well, and just
    // decoding tells the real 4410.
    const auto flac = lyingFlac (frames, (1 << 24) - 1);
    ASSERT_FALSE (flac.isEmpty());

    // Every way in: the embedded-sample codec, the shared reader, the file
    // loader's decoder and the token fetch.
    double rate = 0.0;
    const auto embedded = decodeEmbeddedSample (flac.getData(), flac.getSize(), rate);
    ASSERT_NE (embedded, nullptr);
    EXPECT_EQ (embedded->getNumSamples(), frames);
    EXPECT_EQ (rate, 44100.0);

    auto reader = createSoundFileReader (flac.getData(), flac.getSize());
    ASSERT_NE (reader, nullptr);
    // The reader itself already gives the real length, so callers that size a buffer by
    // lengthInSamples do not allocate for the claimed 2^36 - 1 frames.
    EXPECT_EQ (reader->lengthInSamples, frames);
    EXPECT_EQ (plausibleAudioFrames (*reader, flac.getSize()), frames);

    const auto decoded = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (flac, false), {});
    ASSERT_NE (decoded.buffer, nullptr) << decoded.error;
    EXPECT_EQ (decoded.buffer->getNumSamples(), frames);
    std::vector<float> left (decoded.buffer->getReadPointer (0), decoded.buffer->getReadPointer (0) + frames);
    // The right number of frames could still be silence. The tone measured at the 0.5 it was
    // written with shows that the frames are the sound that went in.
    EXPECT_NEAR (brimvale::test::toneAmplitude (left, 441.0, 44100.0), 0.5, 0.01);

    std::vector<float> channel;
    ASSERT_TRUE (readAudioChannel (flac, 0, channel));
    EXPECT_EQ (channel.size(), (size_t) frames);

    // Through a patch: a small archive, the sample as it is, nothing reported.
    const auto archive = archiveOf (
        patchXml (moduleXml (1, "osc.sampler", "<EmbeddedSample format=\"flac\" file=\"samples/1_osc_sampler.flac\"/>")
                  + moduleXml (2, "io.audioOut")),
        { { "samples/1_osc_sampler.flac", flac } });
    // The 16 MB of zeros pack down to under 64 KB, so the archive's own size gives no hint of what
    // is inside.
    EXPECT_LT (archive.getSize(), 64u << 10);
    P p;
    ASSERT_TRUE (loadArchive (p, archive));
    // A false claim in the header is not a cut: every frame the file holds was read, so there is
    // nothing to report.
    EXPECT_TRUE (p.getLastLoadReport().isEmpty()) << reportOf (p);
    auto sample = p.findModule (1)->module->getEmbeddedSample (nullptr);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getNumSamples(), frames);
}

namespace
{
// `frames` 16-bit frames of `channels` channels, each sample (frame * 8) + channel.
juce::MemoryBlock wave16 (int channels, int frames)
{
    std::vector<std::vector<juce::int16>> data ((size_t) channels, std::vector<juce::int16> ((size_t) frames));
    std::vector<const void*> pointers;
    for (int c = 0; c < channels; ++c)
    {
        // A ramp, so that each frame can be told from its neighbours and a cut or a shift shows.
        // The steps of 8 stay inside 16 bits for the 1000 frames used here (999 * 8 = 7992); from
        // frame 4096 on they would wrap.
        for (int i = 0; i < frames; ++i)
            data[(size_t) c][(size_t) i] = (juce::int16) (i * 8 + c);
        pointers.push_back (data[(size_t) c].data());
    }
    return writeWavBytes (pointers, frames, 16, false, 44100);
}

// What an "i16.0" token of `count` values gives for wave16's first channel
// when `read` frames of it were read.
juce::String ramp16Text (int count, int read)
{
    // Starts as zeros, so the values past `read` stand for the silence that fills a token up to
    // its count: with count 1000 and read 600, the last 400 values are 0. The text has the same
    // length however much was read.
    juce::MemoryBlock values ((size_t) count * 2, true);
    for (int i = 0; i < read; ++i)
    {
        // The low byte goes first, written by hand so that the result does not depend on the
        // machine's byte order. Frame 100 is 800, or 0x0320, and gives the bytes 20 03. The step
        // through an unsigned type keeps the shift free of sign bits.
        const auto v = (juce::uint16) (juce::int16) (i * 8);
        static_cast<juce::uint8*> (values.getData())[i * 2] = (juce::uint8) (v & 0xff);
        static_cast<juce::uint8*> (values.getData())[i * 2 + 1] = (juce::uint8) (v >> 8);
    }
    return juce::Base64::toBase64 (values.getData(), values.getSize());
}

juce::String tokenState (const juce::String& path, int count)
{
    return "<State encoding=\"none\" format=\"text\">brim-file:i16.0:std:n=" + juce::String (count) + ":" + path
           + "</State>";
}
} // namespace

TEST (HostileSounds, SampleFilesAreFoundByTheNamesTheyHaveAndWhatIsNotReadIsTold)
{
    const auto ramp = wave16 (1, 1000);
    // An interrupted copy: the chunk after the sound claims more than is there.
    auto cut = wave16 (1, 1000);
    cut.append ("LIST\xe8\x03\x00\x00INFOIS", 14);
    // The size in a RIFF header counts what follows its first 8 bytes. For a sound file of N bytes
    // the uncut file had N - 8 of those, and 8 + 1000 more for the added chunk, so N + 1000. In
    // the block that chunk has 14 bytes: its 8-byte header and 6 of the 1000 it claims.
    const auto riffSize = (juce::uint32) (cut.getSize() - 14 - 8 + 8 + 1000);
    std::memcpy (cut.begin() + 4, &riffSize, 4); // the length the whole file had
    // It has the marks of a WAV file and no chunk behind them, so a check of the first 12 bytes
    // passes and the reader has to be the one to refuse it.
    const juce::String garbage ("RIFF    WAVEnothing a reader takes");

    P p;
    // Modules 2 and 3 fail for different reasons, 65 channels and a file without sound, and must
    // get the same sentence. The cut file is stored twice because it is reached in two ways: by a
    // token in module 4's state and as the embedded sample of module 5.
    ASSERT_TRUE (loadArchive (
        p, archiveOf (patchXml (moduleXml (1, "util.text", tokenState ("sounds/kick.wav", 1000))
                                + moduleXml (2, "util.text", tokenState ("samples/wide.wav", 10))
                                + moduleXml (3, "util.text", tokenState ("samples/garbage.wav", 10))
                                + moduleXml (4, "util.text", tokenState ("samples/cut.wav", 1000))
                                + moduleXml (5, "osc.sampler", "<EmbeddedSample format=\"wav\" file=\"cut.wav\"/>")
                                + moduleXml (6, "io.audioOut")),
                      { { "sounds/kick.wav", ramp },
                        { "samples/wide.wav", wave16 (65, 10) },
                        { "samples/garbage.wav", juce::MemoryBlock (garbage.toRawUTF8(), garbage.length()) },
                        { "samples/cut.wav", cut },
                        { "cut.wav", cut } })));
    const auto report = reportOf (p);
    const auto stateOf = [&p] (int id) { return p.findModule (id)->module->saveExtraState(); };

    // Compared from the end, since a Text module puts a few characters of its own before the text
    // it saves.
    EXPECT_TRUE (stateOf (1).endsWith (ramp16Text (1000, 1000))) << "a path outside samples/ is an entry like any";
    EXPECT_FALSE (report.contains ("module 1 ")) << report;
    for (int id : { 2, 3 })
    {
        EXPECT_TRUE (report.contains ("The saved state of module " + juce::String (id)
                                      + " (util.text) names 1 sample file that could not be read; it was left out."))
            << report;
        EXPECT_TRUE (stateOf (id).endsWith (ramp16Text (10, 0))) << "silence, as for a missing file";
    }
    // "does not hold" is the wording for a file that is not there. All these files are in the
    // archive, so using it would send the user looking for the wrong fault.
    EXPECT_FALSE (report.contains ("does not hold")) << report;
    // The cut lies in the chunk after the sound, so all 1000 frames are kept and the report still
    // tells of the cut.
    EXPECT_TRUE (stateOf (4).endsWith (ramp16Text (1000, 1000)));
    EXPECT_TRUE (report.contains ("The saved state of module 4 (util.text) holds a WAV file that was cut short"))
        << report;
    auto sample = p.findModule (5)->module->getEmbeddedSample (nullptr);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (sample->getNumSamples(), 1000);
    // 16-bit values are divided by 32768 on reading, so the last frame is 7992 / 32768, about
    // 0.244, and exact in a float.
    EXPECT_EQ (sample->getSample (0, 999), (float) (999 * 8) / 32768.0f);
    EXPECT_TRUE (report.contains ("The embedded sample of module 5 (osc.sampler) holds a WAV file that was cut short"))
        << report;

    // Beside a bare XML file: any path inside its folder, none that leaves it.
    TemporaryFolder scratch;
    // The patch gets a folder of its own inside the temporary one, which leaves a place outside
    // the patch's folder that still belongs to the test.
    const auto folder = scratch.folder.getChildFile ("patch");
    ASSERT_TRUE (folder.getChildFile ("sounds").createDirectory());
    folder.getChildFile ("sounds/kick.wav").replaceWithData (ramp.getData(), ramp.getSize());
    // The file outside the folder exists and is readable. The silence in modules 2 and 3, one with
    // a relative path upwards and one with an absolute path, thus shows that the path was refused
    // and not that nothing was found there.
    scratch.folder.getChildFile ("kick.wav").replaceWithData (ramp.getData(), ramp.getSize());
    const auto xml = folder.getChildFile ("p.xml");
    xml.replaceWithText (patchXml (moduleXml (1, "util.text", tokenState ("sounds/kick.wav", 1000))
                                   + moduleXml (2, "util.text", tokenState ("../kick.wav", 10))
                                   + moduleXml (3, "util.text",
                                                tokenState (scratch.folder.getChildFile ("kick.wav").getFullPathName(), 10))));
    P bare;
    ASSERT_TRUE (bare.loadPatchFile (xml));
    EXPECT_TRUE (bare.findModule (1)->module->saveExtraState().endsWith (ramp16Text (1000, 1000)));
    for (int id : { 2, 3 })
    {
        EXPECT_TRUE (bare.findModule (id)->module->saveExtraState().endsWith (ramp16Text (10, 0))) << id;
        EXPECT_TRUE (reportOf (bare).contains ("module " + juce::String (id)
                                               + " (util.text) names 1 sample file that the patch does not hold"))
            << reportOf (bare);
    }
}

TEST (HostileSounds, AFileCutToTheReadLimitsSaysSo)
{
    juce::AudioBuffer<float> quiet (1, 100000);
    quiet.clear();
    juce::MemoryBlock flac;
    juce::String format;
    ASSERT_TRUE (encodeEmbeddedSample (quiet, 44100.0, flac, format));
    // The third case below needs a compressed format, so the encoder's choice is asserted and not
    // assumed.
    ASSERT_EQ (format, "flac");
    // The third case reads 2 frames for each byte of the file. Under 25000 bytes that is fewer
    // than 50000 of the 100000 frames, so the file is sure to be cut; a larger file might be read
    // whole and the case would test nothing.
    ASSERT_LT (flac.getSize(), 25000u) << "silence packs tightly";

    struct Case
    {
        const char* name;
        std::function<void (PatchLimits&)> lower;
        juce::MemoryBlock file;
        int count, read;
        const char* clause;
    };
    // The limit on values counts every channel: 1000 values over 4 channels are 250 frames,
    // although the token asks for one channel. The frame limit does not look at channels, so 600
    // stays 600. In the third case the number read follows from the size the encoder reached.
    const Case cases[] = {
        { "the frames of one file", [] (PatchLimits& l) { l.maxAudioFrames = 600; }, wave16 (1, 1000), 1000, 600,
          "it was cut after 600 of its 1000 frames." },
        { "the values of one file", [] (PatchLimits& l) { l.maxAudioValues = 1000; }, wave16 (4, 1000), 1000, 250,
          "it was cut after 250 of its 1000 frames." },
        { "the frames per byte of a compressed file", [] (PatchLimits& l) { l.maxCompressedFramesPerByte = 2; }, flac,
          100000, (int) flac.getSize() * 2, "frames." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Made anew in each round, so that the limit one case lowers is back in place before the
        // next case lowers another.
        HostileInputsScopedLimits limits;
        c.lower (getPatchLimits());
        P p;
        ASSERT_TRUE (loadArchive (p, archiveOf (patchXml (moduleXml (1, "util.text", tokenState ("samples/a", c.count))),
                                                { { "samples/a", c.file } })));
        const auto report = reportOf (p);
        EXPECT_TRUE (report.contains ("The saved state of module 1 (util.text) holds more sound than is read of one "
                                      "file: it was cut after " + juce::String (c.read) + " of its"))
            << report;
        EXPECT_TRUE (report.contains (c.clause)) << report;
        // The ramp is what wave16 writes, so the comparison holds for the two WAV cases. The FLAC
        // file is silence and is judged by its sentence alone.
        if (c.file != flac)
            EXPECT_TRUE (p.findModule (1)->module->saveExtraState().endsWith (ramp16Text (c.count, c.read)));
    }
}

// An embedded sample keeps at most two channels, so only those count against
// the values one file may give: a 6-channel file is read as long as a stereo
// one.
TEST (HostileSounds, AnEmbeddedSampleCountsTheChannelsItKeeps)
{
    // The frames read are the smaller of the file's 1000 and valuesCap / min (2, channels). Six
    // channels under 1000 values keep two and give 500, the same as a stereo file, while one
    // channel under 1000 values is read whole and nothing is told.
    const struct
    {
        int channels, valuesCap, read;
    } cases[] = {
        { 6, 2000, 1000 }, // 2000 values of 6 channels would be 333 frames
        { 6, 1000, 500 },
        { 2, 1000, 500 },
        { 1, 1000, 1000 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.channels) + " channels, " + juce::String (c.valuesCap) + " values");
        HostileInputsScopedLimits limits;
        getPatchLimits().maxAudioValues = c.valuesCap;
        P p;
        ASSERT_TRUE (loadArchive (p, archiveOf (patchXml (moduleXml (1, "osc.sampler",
                                                                     "<EmbeddedSample format=\"wav\" file=\"wide.wav\"/>")),
                                                { { "wide.wav", wave16 (c.channels, 1000) } })));
        const auto report = reportOf (p);
        auto sample = p.findModule (1)->module->getEmbeddedSample (nullptr);
        ASSERT_NE (sample, nullptr) << report;
        EXPECT_EQ (sample->getNumChannels(), juce::jmin (2, c.channels));
        ASSERT_EQ (sample->getNumSamples(), c.read) << report;
        // The last frame read still has its own place on the ramp: for 500 frames it is 499 * 8 =
        // 3992. So it is the end of the file that was left out, and the frames kept are in step.
        EXPECT_EQ (sample->getSample (0, c.read - 1), (float) ((c.read - 1) * 8) / 32768.0f);
        // Compares two truths, so that the sentence is demanded when the file was cut and
        // forbidden when it was read whole.
        EXPECT_EQ (report.contains ("The embedded sample of module 1 (osc.sampler) holds more sound than is read of one "
                                    "file: it was cut after " + juce::String (c.read) + " of its 1000 frames."),
                   c.read < 1000)
            << report;
    }
}

// What a card says while its embedded sample is read reaches the load report:
// a Transwave Osc whose sample is longer than a table keeps says what it left
// out.
TEST (HostileSounds, WhatACardSaysOfItsEmbeddedSampleIsInTheLoadReport)
{
    TemporaryFolder scratch;
    // 1000 samples more than the table keeps, which gives the 16778216 and the 16777216 that the
    // sentence must name. The file is written to disk and loaded beside a bare XML file, so the
    // test need not hold it in an archive as well.
    constexpr juce::uint32 frames = 16777216 + 1000;
    ASSERT_TRUE (brimvale::test::writeLongQuietWav (scratch.folder.getChildFile ("long.wav"), frames));
    const auto xml = scratch.folder.getChildFile ("p.xml");
    ASSERT_TRUE (xml.replaceWithText (
        patchXml (moduleXml (1, "plugin.tesselwave.osc", "<EmbeddedSample format=\"wav\" file=\"long.wav\"/>"))));
    P p;
    ASSERT_TRUE (p.loadPatchFile (xml));
    EXPECT_TRUE (reportOf (p).contains ("The embedded sample of module 1 (plugin.tesselwave.osc) has a wavetable of "
                                        "16778216 samples; the table keeps the first 16777216 samples and the rest "
                                        "was left out."))
        << reportOf (p);
}

TEST (HostileSounds, TakesComeBackWholeAndTracksAreBoundedByTheirLongest)
{
    constexpr double rate = 1000.0; // a small buffer stands for minutes
    auto silence = [] (int frames) {
        auto b = std::make_shared<juce::AudioBuffer<float>> (2, frames);
        b->clear();
        return b;
    };

    auto record = createModule (getModuleRegistry(), "util.record");
    ASSERT_NE (record, nullptr);
    // 500 seconds at this rate are 500000 frames, where 48 kHz would need 24 million. The length
    // limits meant here are in seconds, so the low rate tests them with little memory.
    record->setEmbeddedSample (silence ((int) (rate * 500.0)), rate);
    double taken = 0.0;
    auto take = record->getEmbeddedSample (&taken);
    ASSERT_NE (take, nullptr);
    EXPECT_EQ (taken, rate);
    // A take longer than two minutes at its rate keeps every sample.
    EXPECT_EQ (take->getNumSamples(), (int) (rate * 500.0));

    // A multi-sample track is bounded by the audio the patch holds, not by
    // a file's load limit: one of 700 s loads, and so does the one after it.
    auto multi = createModule (getModuleRegistry(), "osc.multisample");
    ASSERT_NE (multi, nullptr);
    // The text gives the length and rate of each track, and the packed audio that comes next is
    // divided by those lengths. So the state has to be restored before the sample is set: 700000 +
    // 2000 frames are the 702000 handed over below, and 700000 at a rate of 1000 are the 700
    // seconds.
    multi->restoreExtraState ("v1|700000,1000.000,;2000,1000.000,");
    multi->setEmbeddedSample (silence (702000), 48000.0);
    auto packed = multi->getEmbeddedSample (nullptr);
    ASSERT_NE (packed, nullptr);
    EXPECT_EQ (packed->getNumSamples(), 702000);
    EXPECT_TRUE (multi->saveExtraState().startsWith ("v1|700000,1000.000,;2000,1000.000,"));

    // One that claims more than the packed audio holds is left empty.
    multi->restoreExtraState ("v1|702001,1000.000,;2000,1000.000,");
    multi->setEmbeddedSample (silence (702000), 48000.0);
    // 702001 is one frame more than the whole packed audio, so the first track goes back to no
    // frames and a rate of 48000. The second keeps its own length and rate.
    EXPECT_TRUE (multi->saveExtraState().startsWith ("v1|0,48000.000,;2000,1000.000,"));
}

//==============================================================================
TEST (HostileBudgets, MissingFilesStandForNoMoreThanAShortSilence)
{
    // 43 Text notes, each naming a gigabyte of silence in a file the patch
    // does not hold: once this took gigabytes; now each is a sentence.
    juce::String modules;
    for (int i = 1; i <= 43; ++i)
        modules += moduleXml (i, "util.text",
                              "<State encoding=\"none\" format=\"text\">brim-file:i16:std:n=1073741824:samples/gone"
                                  + juce::String (i) + ".wav</State>");
    P p;
    ASSERT_TRUE (loadArchive (p, archiveOf (patchXml (modules + moduleXml (44, "io.audioOut")))));
    EXPECT_EQ (p.modules.size(), 44u);
    EXPECT_TRUE (reportOf (p).contains ("names 1 sample file that the patch does not hold")) << reportOf (p);
    EXPECT_TRUE (reportOf (p).contains ("further modules")) << "listed, then counted";
    // The state of every one of them is measured, also of those the report just counts. A single
    // module that kept its silence would be over this by far.
    for (int i = 1; i <= 43; ++i)
        EXPECT_LT (p.findModule (i)->module->saveExtraState().length(), 4096) << i;

    juce::MemoryBlock state;
    p.getStateInformation (state);
    EXPECT_LT (state.getSize(), 1u << 20) << "the render's copy is as small";
}

TEST (HostileBudgets, HostedCardsCountTowardTheLoadBudget)
{
    // 0 means that the heap cannot be measured, and then neither the budget nor this test has
    // anything to go by.
    if (TokenBudget::heapBytesInUse() == 0)
        GTEST_SKIP() << "the allocator cannot tell what the heap holds here";

    // One Lumaro card's own saved patch, then many copies of its card.
    P one;
    const int card = one.addModule ("plugin.lumaro", 0, 0);
    ASSERT_GE (card, 0);
    auto xml = one.writePatchXml (false, nullptr);
    ASSERT_NE (xml, nullptr);
    const auto* saved = xml->getChildByName ("Modules")->getChildElement (0);
    ASSERT_NE (saved, nullptr);

    // Measured with the first card still alive, so the difference after the load is the cost of
    // one loaded card and nothing of the one it was copied from.
    const auto before = TokenBudget::heapBytesInUse();
    P single;
    ASSERT_TRUE (loadArchive (single, archiveOf (patchXml (saved->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader())))));
    const auto oneCard = TokenBudget::heapBytesInUse() - before;
    // Makes sure that the measurement saw the card. With a cost near 0 the limit derived from it
    // would refuse every card and the counts below would mean nothing.
    ASSERT_GT (oneCard, 1 << 20);

    HostileInputsScopedLimits limits;
    // Room for two and a half cards, with six asked for. The expectation is kept loose, at least
    // one and fewer than six, since later cards need not cost what the first one did.
    getPatchLimits().maxLoadBytes = oneCard * 5 / 2;
    juce::String modules;
    for (int i = 1; i <= 6; ++i)
    {
        juce::XmlElement copy (*saved);
        // The copies need ids of their own, as a patch addresses its modules by id and the report
        // names them by it.
        copy.setAttribute ("id", i);
        modules += copy.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    }
    P many;
    ASSERT_TRUE (loadArchive (many, archiveOf (patchXml (modules + moduleXml (7, "io.audioOut")))));
    const auto cards = std::count_if (many.modules.begin(), many.modules.end(),
                                      [] (auto& m) { return m->info->id == "plugin.lumaro"; });
    EXPECT_GE (cards, 1);
    EXPECT_LT (cards, 6);
    EXPECT_TRUE (reportOf (many).contains ("Together they would take more memory than one patch may")) << reportOf (many);
}

//==============================================================================
namespace
{
// What this process holds in memory now, as the system counts it (0 where it cannot tell).
juce::int64 residentBytes()
{
    // The second number in statm is the resident set in pages, taken here as 4096 bytes each.
    // Where there is no such file or it cannot be read, the result is 0, and the test skips
    // itself.
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return (juce::int64) resident * 4096;
}

juce::String silenceTextState (int i, juce::int64 values)
{
    // Every module names a different file, so silence that is shared between modules can be shared
    // by its length alone and not by its name.
    return moduleXml (i, "util.text",
                      "<State encoding=\"none\" format=\"text\">brim-file:i16:std:n=" + juce::String (values)
                          + ":samples/gone" + juce::String (i) + ".wav</State>");
}
} // namespace

TEST (HostileMemory, SilenceTakesNoMemoryUntilWrittenAndOneLoadSharesIt)
{
    if (residentBytes() == 0 || TokenBudget::heapBytesInUse() == 0)
        GTEST_SKIP() << "the system cannot tell what this process holds here";

    // 256 MB of a missing sample's silence, and a real sample's 300 values
    // followed by the silence past its end: the pages hold only what was written.
    std::vector<juce::int16> pcm (300, 12000);
    const auto wav = writeWavBytes ({ pcm.data() }, 300, 16, false, 48000);
    // Knows one file and answers false for every other path, which is how a token comes to stand
    // for silence.
    const PatchEntryLoader loader = [&wav] (const juce::String& path, juce::MemoryBlock& b) {
        if (path != "samples/short.wav")
            return false;
        b = wav;
        return true;
    };
    for (const char* text : { "brim-file:f32:std:n=67108864:samples/gone.wav", "brim-file:f32:std:n=67108864:samples/short.wav" })
    {
        SCOPED_TRACE (text);
        FileToken token;
        ASSERT_TRUE (parseFileToken (text, token));
        // Four times the 256 MB that a token stands for here, so that the budget is not what ends
        // the fetch.
        TokenBudget budget ((juce::int64) 1 << 30);
        const auto before = residentBytes();
        const auto bytes = fetchFileToken (token, loader);
        // Checked before any value is read. The block is 67108864 floats, 256 MB, and fewer than
        // 16 MB of it may have become resident. Filling the silence with zeros by hand would touch
        // every page and fail here.
        EXPECT_LT (residentBytes() - before, 16 << 20);
        ASSERT_EQ (bytes.getSize(), (size_t) 256 << 20);
        const auto* values = static_cast<const float*> (bytes.getData());
        const bool audio = juce::String (text).contains ("short");
        EXPECT_NEAR (values[0], audio ? 12000.0f / 32768.0f : 0.0f, 1.0e-4f);
        // Index 299 is the last of the 300 real values and 300 the first of the silence, so the
        // two checks pin the seam between them. The last value of the block, further down, shows
        // that its whole length can be read.
        EXPECT_NEAR (values[299], audio ? 12000.0f / 32768.0f : 0.0f, 1.0e-4f);
        EXPECT_EQ (values[300], 0.0f);
        EXPECT_EQ (values[(64 << 20) - 1], 0.0f);
    }

    // Twelve Text cards naming 8 MB of silence each: every card keeps its
    // text at full length, and the load holds one of them, not twelve.
    constexpr juce::int64 values = 4 << 20;
    // The length of the Base64 text: 4194304 values of 2 bytes are 8388608 bytes, rounded up to
    // groups of three and written as four characters each, which makes 11184812.
    const auto textLength = (values * 2 + 2) / 3 * 4;
    juce::String modules;
    for (int i = 1; i <= 12; ++i)
        modules += silenceTextState (i, values);
    const auto file = archiveOf (patchXml (modules + moduleXml (13, "io.audioOut")));
    const auto before = TokenBudget::heapBytesInUse();
    P p;
    ASSERT_TRUE (loadArchive (p, file));
    // Twelve texts would be over 134 million characters, and the bound is about 33.5 million: one
    // shared text and room for the rest of the patch. It is checked before the states are asked
    // for below, as those calls may make texts of their own.
    EXPECT_LT (TokenBudget::heapBytesInUse() - before, 3 * textLength);
    ASSERT_EQ (p.modules.size(), 13u);
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ (p.findModule (i)->module->saveExtraState().length(), textLength + 6) << i;
    EXPECT_TRUE (reportOf (p).contains ("names 1 sample file that the patch does not hold")) << reportOf (p);
}

TEST (HostileMemory, SilencePastWhatOneLoadMayTakeIsToldAndTheRestLoads)
{
    // Silences of different lengths share nothing: the load stops taking
    // them at its bound, says so, and loads every other module.
    HostileInputsScopedLimits limits;
    getPatchLimits().maxLoadBytes = 24 << 20;
    juce::String modules;
    // Each length differs by one value from the next, so no text fits two modules. Every one is
    // about 5.6 million characters, together some 45 million against a bound of about 25 million,
    // so the load has to stop part of the way.
    for (int i = 1; i <= 8; ++i)
        modules += silenceTextState (i, (2 << 20) + i);
    P p;
    ASSERT_TRUE (loadArchive (p, archiveOf (patchXml (modules + moduleXml (9, "io.audioOut")))));
    ASSERT_EQ (p.modules.size(), 9u);
    EXPECT_TRUE (reportOf (p).contains ("would make the patch too large and was not restored")) << reportOf (p);
    int restored = 0;
    // A restored text has millions of characters and a module left without its state just a few,
    // so any bound between them tells the two apart.
    for (int i = 1; i <= 8; ++i)
        restored += p.findModule (i)->module->saveExtraState().length() > 1000 ? 1 : 0;
    EXPECT_GE (restored, 3);
    EXPECT_LT (restored, 8);
}

TEST (HostileMemory, FileTokensPastTheirBoundAreRefusedBeforeOneIsFetched)
{
    HostileInputsScopedLimits limits;
    // Small bounds keep the cases readable: 12 tokens in one state, 5 in one list. Each case is
    // built to sit on one of them or to go past it by one, apart from the brackets that test how
    // lists are told apart.
    getPatchLimits().maxStateFileTokens = 12;
    getPatchLimits().maxListFileTokens = 5;
    // All the items name the same file, so a state that loads asks for it once, however many
    // tokens it has. That is what makes the fetch count at the end a fixed 1.
    auto tokens = [] (int n) {
        juce::StringArray items;
        for (int i = 0; i < n; ++i)
            items.add ("{\"position\":" + juce::String (i) + ",\"wave_data\":\"brim-file:f32@0:std:n=64:samples/w.wav\"}");
        return "[" + items.joinIntoString (",") + "]";
    };
    auto json = [] (const juce::String& text) {
        auto e = std::make_unique<juce::XmlElement> ("State");
        e->setAttribute ("encoding", "none");
        e->setAttribute ("format", "json");
        e->addTextElement (text);
        return e;
    };
    auto xml = [] (int n) {
        auto e = std::make_unique<juce::XmlElement> ("State");
        e->setAttribute ("encoding", "base64");
        e->setAttribute ("format", "xml");
        auto* inner = e->createNewChildElement ("HOSTED");
        for (int i = 0; i < n; ++i)
            inner->createNewChildElement ("WAVE")->setAttribute ("data", "brim-file:f32@0:std:n=64:samples/w.wav");
        return e;
    };
    // Filled one by one in a lambda, because the elements of an initializer list can be copied but
    // not moved, and a unique_ptr cannot be copied.
    const std::vector<std::tuple<const char*, std::unique_ptr<juce::XmlElement>, bool>> cases = [&] {
        std::vector<std::tuple<const char*, std::unique_ptr<juce::XmlElement>, bool>> c;
        c.emplace_back ("one list at its bound", json ("{\"keyframes\":" + tokens (5) + "}"), true);
        c.emplace_back ("one list past it", json ("{\"keyframes\":" + tokens (6) + "}"), false);
        // 10 tokens in all, within the 12, and 5 in either inner list. Counting them toward the
        // list around them would refuse the state.
        c.emplace_back ("lists inside a list count apart",
                        json ("{\"groups\":[{\"keyframes\":" + tokens (5) + "},{\"keyframes\":" + tokens (5) + "}]}"), true);
        // A scan that took the brackets inside the name for structure would see three lists opened
        // and never closed, and would count the tokens after them in the wrong place.
        c.emplace_back ("brackets in a string are text", json ("{\"name\":\"[[[\",\"keyframes\":" + tokens (5) + "}"), true);
        // 5 + 5 + 3 = 13: no list is past its 5, but the state is one past its 12.
        c.emplace_back ("all lists past the state's bound",
                        json ("{\"a\":" + tokens (5) + ",\"b\":" + tokens (5) + ",\"c\":" + tokens (3) + "}"), false);
        // The first node ends within the list, its closing bracket cut off, and the second goes on
        // without an opening one. Either node has 3 tokens, and the list has 6, so the count must
        // run on from one text node to the next.
        auto split = json ("{\"keyframes\":" + tokens (3).dropLastCharacters (1) + ",");
        split->addTextElement (tokens (3).substring (1) + "}");
        c.emplace_back ("one list over two text nodes", std::move (split), false);
        // Attributes in XML belong to no list, so 12 in a row are fine although a list could hold
        // just 5.
        c.emplace_back ("XML at the state's bound", xml (12), true);
        c.emplace_back ("XML past it", xml (13), false);
        return c;
    }();

    std::vector<float> frame (64, 0.25f);
    const auto wav = writeWavBytes ({ frame.data() }, 64, 32, true, 48000);
    for (const auto& [what, state, loads] : cases)
    {
        SCOPED_TRACE (what);
        int fetched = 0;
        const PatchEntryLoader loader = [&] (const juce::String&, juce::MemoryBlock& b) {
            ++fetched;
            b = wav;
            return true;
        };
        juce::String text;
        bool tooLarge = false, tooMany = false;
        // A refusal has two possible reasons with a flag for each, from which the load picks its
        // sentence. Here it is the number of tokens every time, so the flag for a text that is too
        // large must stay down.
        EXPECT_EQ (decodeStateElement (*state, loader, text, &tooLarge, &tooMany), loads);
        EXPECT_EQ (tooMany, ! loads);
        EXPECT_FALSE (tooLarge);
        // For a refused state the loader must not have been called at all: the tokens are counted
        // before the first file is read.
        EXPECT_EQ (fetched, loads ? 1 : 0) << "each file is fetched once, and none for a refused state";
    }
}

namespace
{
// The patch of one card's own save (its "patch.xml" and sample entries).
std::pair<juce::String, std::vector<std::pair<juce::String, juce::MemoryBlock>>> savedPatchOf (const char* type)
{
    // A card that cannot be added or saved gives an empty pair. Callers assert on the XML or on a
    // marker in it before they use the positions found there.
    P one;
    if (one.addModule (type, 0, 0) < 0)
        return {};
    juce::MemoryBlock saved;
    {
        // The block is complete once the stream is gone, which is why the stream has a scope of
        // its own and the zip is read after it.
        juce::MemoryOutputStream out (saved, false);
        if (! one.writePatchZip (out))
            return {};
    }
    juce::MemoryInputStream in (saved, false);
    juce::ZipFile zip (in);
    juce::String xml;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> samples;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        std::unique_ptr<juce::InputStream> entry (zip.createStreamForEntry (i));
        if (entry == nullptr)
            return {};
        juce::MemoryBlock bytes;
        entry->readIntoMemoryBlock (bytes);
        if (zip.getEntry (i)->filename == "patch.xml")
            xml = bytes.toString();
        else
            samples.emplace_back (zip.getEntry (i)->filename, bytes);
    }
    return { xml, samples };
}
} // namespace

TEST (HostileMemory, AWaveComponentOfManyKeyframesIsRefusedBeforeItsFramesAreMade)
{
    if (TokenBudget::heapBytesInUse() == 0)
        GTEST_SKIP() << "the allocator cannot tell what the heap holds here";

    // A Lumaro card's saved patch whose first wave component names its one
    // frame 20000 times: with the real bounds the state is told and left
    // out before a frame is decoded, and the rest of the patch loads.
    auto saved = savedPatchOf ("plugin.lumaro");
    auto& xml = saved.first;
    const auto& samples = saved.second;
    ASSERT_TRUE (xml.isNotEmpty());
    // The card's JSON stands inside XML, so its quotes are written as &quot; and the search has to
    // use them in that form.
    const int keyframes = xml.indexOf ("keyframes&quot;:[{");
    ASSERT_GT (keyframes, 0) << "the card saves its wave as keyframes";
    const int itemStart = keyframes + (int) std::strlen ("keyframes&quot;:[");
    // The first "}]" after the start closes both the one keyframe and its list. The text taken as
    // the item runs from its opening brace up to and including the closing one, without the
    // bracket.
    const int itemEnd = xml.indexOf (itemStart, "}]");
    ASSERT_GT (itemEnd, itemStart);
    const auto item = xml.substring (itemStart, itemEnd + 1);
    ASSERT_TRUE (item.contains ("brim-file:")) << item;
    // Joined once: a text grown by 20000 appends is copied at every one.
    juce::StringArray items;
    for (int i = 0; i < 20000; ++i)
        items.add (item);
    // The text before the item, 20000 copies of it, and then the rest from the list's closing
    // bracket on. Everything else of the saved state stays as the card wrote it, so the number of
    // keyframes is the one thing that can be refused.
    xml = xml.substring (0, itemStart) + items.joinIntoString (",") + xml.substring (itemEnd + 1);
    xml = xml.replace ("</Modules>", moduleXml (2, "io.audioOut") + "</Modules>");

    const auto file = archiveOf (xml, samples);
    const auto before = TokenBudget::heapBytesInUse();
    P p;
    ASSERT_TRUE (loadArchive (p, file));
    EXPECT_TRUE (reportOf (p).contains ("names more sample data than one state may hold")) << reportOf (p);
    // The card is still in the patch, without its state, and the module added after it has loaded.
    ASSERT_EQ (p.modules.size(), 2u);
    // One card and the patch's text: far from 20000 frames' 8 KB each.
    EXPECT_LT (TokenBudget::heapBytesInUse() - before, (juce::int64) 320 << 20);
}

namespace
{
// Two long texts compared at memory speed.
bool sameText (const juce::String& a, const juce::String& b) { return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0; }

// The JSON a Lumaro card's state holds (its prefix, then MemoryBlock Base64 of the text and a zero).
juce::String lumaroJsonOf (const juce::String& state)
{
    juce::MemoryBlock bytes;
    // A payload that cannot be decoded gives an empty string, in which the caller finds no sample.
    // The text ends at its closing zero, so the length is taken up to there and not from the size
    // of the block.
    if (! decodeMemoryBlockBase64 (splitStatePrefix (state).second, bytes))
        return {};
    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()),
                                   (int) std::strlen (static_cast<const char*> (bytes.getData())));
}
} // namespace

TEST (HostileMemory, CardsKeepingOneSilenceBehindTheirPrefixShareItsOneText)
{
    if (TokenBudget::heapBytesInUse() == 0)
        GTEST_SKIP() << "the allocator cannot tell what the heap holds here";

    // Eight Opaltone cards that cannot read their state keep it, to save it
    // again: 2 MB of a missing sample's silence behind their editor size.
    // The load, the history, a copy of a card, an undo and the next save
    // keep that silence as one text, and every card still saves what it kept.
    constexpr int cards = 8;
    constexpr juce::int64 values = 1 << 19;
    constexpr int textLength = (int) ((values * 4 + 2) / 3 * 4);
    // 524288 floats are 2097152 bytes. That is two more than a multiple of three, so the Base64
    // ends in a single "=", and zero bytes are written as "A". Compared in full, with the editor
    // size in front, it shows that nothing of the kept state was changed.
    const auto kept = "w=400;h=300;" + juce::String::repeatedString ("A", textLength - 1) + "=";
    auto patchOf = [] (bool withState) {
        juce::String modules;
        for (int i = 1; i <= cards; ++i)
            modules += moduleXml (i, "plugin.opaltone",
                                  withState ? "<State prefix=\"w=400;h=300;\" encoding=\"none\" format=\"text\">"
                                              "brim-file:f32:std:n=" + juce::String (values) + ":samples/missing.wav</State>"
                                            : juce::String());
        return archiveOf (patchXml (modules + moduleXml (cards + 1, "io.audioOut")));
    };
    // Every card saves what it kept, and all of them hold one text for it.
    auto keptByAll = [&] (const P& p, std::vector<int> ids) {
        std::set<const void*> texts;
        for (int id : ids)
        {
            const auto& module = *p.findModule (id)->module;
            if (! sameText (module.saveExtraState(), kept))
                return "card " + juce::String (id) + " does not save what it kept";
            // juce::String shares its characters between copies, so equal addresses mean one text
            // in memory. The prefix is held apart from the payload; joined to it, each card's text
            // would be a new one.
            texts.insert (module.saveExtraStateParts().payload.getCharPointer().getAddress());
        }
        // Empty when all is well, otherwise a sentence, so that a failed comparison with "" prints
        // what was wrong.
        return texts.size() == 1 ? juce::String() : juce::String ((int) texts.size()) + " texts";
    };
    std::vector<int> ids;
    for (int i = 1; i <= cards; ++i)
        ids.push_back (i);

    // The same cards without the state: what the cards themselves take.
    const auto plainBefore = TokenBudget::heapBytesInUse();
    P plain;
    ASSERT_TRUE (loadArchive (plain, patchOf (false)));
    // What the nine modules cost without any kept state. It is taken off the later measurements,
    // so that those speak of the silence alone.
    const auto plainCards = TokenBudget::heapBytesInUse() - plainBefore;

    const auto before = TokenBudget::heapBytesInUse();
    P p;
    ASSERT_TRUE (loadArchive (p, patchOf (true)));
    ASSERT_EQ (p.modules.size(), (size_t) cards + 1);
    // One text is about 2.8 million characters, eight would be over 22 million, and the bound is
    // about 5.6 million.
    EXPECT_LT (TokenBudget::heapBytesInUse() - before - plainCards, 2 * textLength) << "one text, not one a card";
    EXPECT_EQ (keptByAll (p, ids), "");

    // Gives the history its starting point. The duplicate that follows is then the first
    // difference it finds, hence exactly one undo step; the third call finds none and must add
    // nothing.
    p.recordUndoStep (true);
    const int copy = p.duplicateModule (1);
    ASSERT_GT (copy, 0);
    p.recordUndoStep (true);
    EXPECT_EQ (p.undoStack.size(), 1u) << "the copy is one step";
    p.recordUndoStep (true);
    EXPECT_EQ (p.undoStack.size(), 1u) << "the kept states are the same step after step";
    auto withCopy = ids;
    withCopy.push_back (copy);
    EXPECT_EQ (keptByAll (p, withCopy), "");
    EXPECT_LT (TokenBudget::heapBytesInUse() - before - plainCards, 3 * textLength)
        << "the history and the copy hold the same text";

    ASSERT_TRUE (p.undo());
    ASSERT_EQ (p.modules.size(), (size_t) cards + 1);
    EXPECT_EQ (keptByAll (p, ids), "") << "after the undo";
    // Recording right after the undo must find the patch equal to the step it went back to. If the
    // kept states compared as different, this would add a step and the undone copy could not be
    // brought back from the redo stack.
    p.recordUndoStep (true);
    EXPECT_TRUE (p.redoStack.size() == 1u && p.undoStack.empty()) << "the undone patch is the step it was";

    juce::MemoryBlock saved;
    {
        juce::MemoryOutputStream out (saved, false);
        ASSERT_TRUE (p.writePatchZip (out));
    }
    P again;
    // Loaded from the archive just written, so the cards must come to share one text again by way
    // of the load and not because they were copied in memory.
    ASSERT_TRUE (loadArchive (again, saved));
    ASSERT_EQ (again.modules.size(), (size_t) cards + 1);
    EXPECT_EQ (keptByAll (again, ids), "") << "after the save";
}

TEST (HostileMemory, ASampleTokenPastItsLengthGivesWhatTheSampleReadsAndIsTold)
{
    // A Lumaro card whose stereo sample of 1000 frames names 8,000,000 values
    // of a missing file for each channel: the sample takes its 1000 frames of
    // silence, what lies past them is never made, and the report says so.
    const auto saved = savedPatchOf ("plugin.lumaro");
    const auto& xml = saved.first;
    const auto& entries = saved.second;
    const int start = xml.indexOf ("sample&quot;:{");
    ASSERT_GT (start, 0) << "the card saves its sample";
    // The first closing brace ends the sample object, as it has no object within it. The brace is
    // kept from the saved text, which is why the piece built below does not close it.
    const int end = xml.indexOf (start, "}");
    ASSERT_GT (end, start);
    auto sampleOf = [&] (juce::int64 count) {
        auto token = [count] (int channel) {
            return "&quot;brim-file:i16." + juce::String (channel) + ":std:n=" + juce::String (count)
                   + ":samples/missing.wav&quot;";
        };
        return archiveOf (xml.substring (0, start)
                              + "sample&quot;:{&quot;length&quot;:1000,&quot;name&quot;:&quot;Gone&quot;,&quot;sample_"
                                "rate&quot;:44100,"
                                "&quot;samples&quot;:"
                              + token (0) + ",&quot;samples_stereo&quot;:" + token (1) + xml.substring (end),
                          entries);
    };

    auto sampleHeld = [] (const P& p) {
        const auto json = juce::JSON::parse (lumaroJsonOf (p.findModule (1)->module->saveExtraState()));
        return json["settings"]["sample"];
    };
    // 2000 bytes are 666 groups of three and two bytes over, so 667 groups of four characters, the
    // last ending in "=": 2667 times "A" and the "=".
    const auto silence = juce::String::repeatedString ("A", 2667) + "="; // 2000 zero bytes
    const char* note = "The saved state of module 1 (plugin.lumaro) names more sample data than its sample's length "
                       "holds (8000000 values for 1000 frames); the rest was left out.";
    {
        // The state's own bound (here 4 MB) never meets what the token stood for.
        HostileInputsScopedLimits limits;
        // 8000000 values of 2 bytes are 16 MB for one channel, four times this bound. The state
        // loads within it all the same, because the token is cut to the sample's 1000 frames
        // before its text is made.
        getPatchLimits().maxStateBytes = 4 << 20;
        P p;
        ASSERT_TRUE (loadArchive (p, sampleOf (8000000)));
        ASSERT_EQ (p.modules.size(), 1u);
        EXPECT_FALSE (reportOf (p).contains ("too large")) << reportOf (p);
        EXPECT_TRUE (p.getLastLoadReport().contains (note)) << reportOf (p);
        const auto sample = sampleHeld (p);
        EXPECT_EQ ((int) sample["length"], 1000);
        EXPECT_EQ (sample["samples"].toString(), silence);
        EXPECT_EQ (sample["samples_stereo"].toString(), silence) << "stereo, both channels silent";
    }

    // The peak can be compared where the system lets it be reset and read. Elsewhere the test ends
    // here, with the checks above done.
    if (brimvale::test::underAddressSanitizer || ! brimvale::test::resetPeakResident()
        || brimvale::test::peakResidentBytes() == 0)
        return; // the sanitizer's quarantine is part of what the process holds
    // With the real bounds, one load of it takes what a load of the honest
    // sample takes.
    auto peakOfLoad = [&] (juce::int64 count) {
        const auto before = brimvale::test::residentBytes();
        brimvale::test::resetPeakResident();
        P p;
        EXPECT_TRUE (loadArchive (p, sampleOf (count)));
        // The sentence must come for 8000000 values and must not come for the honest 1000, so the
        // cheaper load is not bought with a false report.
        EXPECT_EQ (p.getLastLoadReport().contains (note), count > 2000) << reportOf (p);
        return brimvale::test::peakResidentBytes() - before;
    };
    const auto honest = peakOfLoad (1000);
    // Made in full, the two channels would be 32 million bytes of silence and some 43 million
    // characters of Base64, more than the 32 MB allowed over the honest load.
    EXPECT_LT (peakOfLoad (8000000), honest + (32 << 20));
}

//==============================================================================
TEST (HostileRenders, AFailingRenderSaysSoAndLeavesNoFile)
{
    using namespace brimvale::render;
    const std::vector<std::tuple<Throw, const char*>> cases {
        { Throw::runtimeError, "the render failed: the test's own failure" },
        { Throw::somethingElse, "the render failed" },
        // Caught by the load, whose report the render does not keep to itself.
        { Throw::outOfMemory, "did not load as the patch did: There was not enough memory" },
    };
    for (auto& [kind, phrase] : cases)
    {
        SCOPED_TRACE (phrase);
        TemporaryFolder scratch;
        P p;
        p.addModule ("util.testhostilethrower", 0, 0);
        p.addModule ("io.audioOut", 200, 0);
        RenderRequest request;
        request.output = scratch.folder.getChildFile ("out.wav");
        request.seconds = 0.5;
        // Set after the modules were added, so that the patch under test is in order and the
        // exception comes from the copy the render makes.
        throwOnRestore = kind;
        const auto result = renderProcessorToFile (p, request);
        throwOnRestore = Throw::nothing;
        EXPECT_TRUE (result.error.contains (phrase)) << result.error;
        EXPECT_EQ (entriesIn (scratch.folder), 0) << "no output and no temporary file";
    }
}

TEST (HostileRenders, AnInterruptedRenderLeavesNoTemporaryFile)
{
    const auto tool = brimvale::test::renderCommand();
    const auto patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/init.brim");
    // Skips where there is no render command to start, since the test needs a process of its own
    // that it can stop.
    if (tool == juce::File() || ! patch.existsAsFile())
        GTEST_SKIP() << "the render command is not built next to the tests";

    // The render's temporary folder is one of its own, so that no other
    // render running beside this test writes into the folder watched here.
    TemporaryFolder scratch, temporaryFolder;
    const auto out = scratch.folder.getChildFile ("long.wav");
    // 3000 seconds of sound keep the render busy long enough to be stopped in the middle. TMPDIR
    // sends its temporary files into the watched folder.
    const auto pid = brimvale::test::spawnProgram (
        { tool.getFullPathName().toStdString(), patch.getFullPathName().toStdString(),
          out.getFullPathName().toStdString(), "--seconds", "3000" },
        {}, { "TMPDIR=" + temporaryFolder.folder.getFullPathName().toStdString() });
    ASSERT_NE (pid, 0);

    // Stopped as a time limit stops it, once its temporary file is there (or
    // at once, should it end before writing anything).
    int status = 0;
    bool ended = false;
    const bool writing = brimvale::test::waitUntil ([&] {
        if (entriesIn (temporaryFolder.folder) > 0)
            return true;
        // WNOHANG asks without waiting, so that the loop can go on watching the folder. An ended
        // process is collected by this very call.
        ended = ::waitpid (pid, &status, WNOHANG) == pid;
        return ended;
    }) && ! ended;
    // Has to come before the signal: once the process was collected its number is free, and the
    // signal could reach another process or none.
    ASSERT_FALSE (ended) << "the render ended before writing";
    ::kill (pid, SIGTERM);
    ASSERT_EQ (::waitpid (pid, &status, 0), pid);
    EXPECT_TRUE (writing);
    // The process must end by the signal itself and not with an exit code, so whatever removes the
    // temporary file on SIGTERM still has to let the signal end the process. A caller then sees
    // that the render was stopped.
    EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGTERM);
    EXPECT_EQ (entriesIn (temporaryFolder.folder), 0) << "the temporary file is gone";
    EXPECT_EQ (entriesIn (scratch.folder), 0);
}

//==============================================================================
namespace
{
// Seven bits to a byte, filled from the back, with the high bit set on all but the last: 480
// becomes 83 60. Five bytes are room for 32 bits, though a MIDI file allows four, so callers stay
// at or below 0x0fffffff.
juce::MemoryBlock variableLength (juce::uint32 v)
{
    unsigned char b[5];
    int n = 0;
    b[4 - n++] = (unsigned char) (v & 0x7f);
    while ((v >>= 7) != 0)
        b[4 - n++] = (unsigned char) (0x80 | (v & 0x7f));
    return juce::MemoryBlock (b + 5 - n, (size_t) n);
}

juce::MemoryBlock smf (const std::vector<juce::MemoryBlock>& tracks, int division = 480)
{
    juce::MemoryOutputStream out;
    out.write ("MThd", 4);
    out.writeIntBigEndian (6);
    // Format 1, tracks that play together, as the tempo track and the note tracks here do. Each
    // track gets its end event below, which is why 4 is added to its length and callers leave that
    // event out.
    out.writeShortBigEndian (1);
    out.writeShortBigEndian ((short) tracks.size());
    out.writeShortBigEndian ((short) division);
    for (auto& t : tracks)
    {
        out.write ("MTrk", 4);
        out.writeIntBigEndian ((int) t.getSize() + 4);
        out.write (t.getData(), t.getSize());
        out.write ("\x00\xff\x2f\x00", 4);
    }
    return out.getMemoryBlock();
}

// `n` events: notes on and off at one tick apart, in running status.
juce::MemoryBlock notes (int n, int delta = 1, int key = 60)
{
    juce::MemoryOutputStream out;
    const auto d = variableLength ((juce::uint32) delta);
    for (int i = 0; i < n; ++i)
    {
        out << d;
        // The status byte is written once; the events after it leave it out, which is running
        // status. A velocity of 0 makes a note-on count as a note-off, so even events start a note
        // and odd ones end it, and an even n leaves none hanging.
        if (i == 0)
            out.writeByte ((char) 0x90);
        out.writeByte ((char) key);
        out.writeByte ((char) (i % 2 == 0 ? 100 : 0));
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock tempoChanges (int n)
{
    juce::MemoryOutputStream out;
    for (int i = 0; i < n; ++i)
    {
        out.write ("\x01\xff\x51\x03", 4);
        // The tempo changes a little from event to event, so that none repeats the one before it
        // and could be passed over as no change. It is written high byte first, in microseconds
        // per quarter note.
        const int micros = 500000 + i % 7;
        out.writeByte ((char) (micros >> 16));
        out.writeByte ((char) (micros >> 8));
        out.writeByte ((char) micros);
    }
    return out.getMemoryBlock();
}

juce::MemoryBlock controllersAtOneInstant (int n)
{
    juce::MemoryOutputStream out;
    // The first event carries the status and those after it 3 bytes each, the first being a delta
    // time of 0. A million of them are thus a file of about 3 MB in which no time passes.
    out.write ("\x00\xb0\x01\x00", 4);
    for (int i = 1; i < n; ++i)
    {
        out.writeByte (0);
        out.writeByte (1);
        out.writeByte ((char) (i & 0x7f));
    }
    return out.getMemoryBlock();
}

juce::String readNotes (const juce::MemoryBlock& file, juce::MidiMessageSequence& seq)
{
    // Empty when the file was read, otherwise the sentence for the user.
    return brimvale::readMidiFileNotes (file.getData(), file.getSize(), seq);
}
} // namespace

TEST (HostileMidi, FilesBeyondWhatCanBePlayedAreRefusedWithASentence)
{
    // In 0xe700 the top bit marks SMPTE time and the low byte, the ticks in a frame, is 0. In the
    // last case 10 bytes are taken off the end while the track's length still counts them. Either
    // way there would be no time, or no data, to read the notes by.
    const std::vector<std::tuple<const char*, juce::MemoryBlock, const char*>> cases {
        { "a million controllers at one instant", smf ({ controllersAtOneInstant (1'000'000) }),
          "more than 4096 events within 12 ms" },
        { "SMPTE frames of 0 ticks", smf ({ notes (10, 100) }, 0xe700), "its SMPTE frames have 0 ticks" },
        { "0 ticks per quarter", smf ({ notes (10) }, 0), "0 ticks per quarter note" },
        { "cut short", [] { auto f = smf ({ notes (100) }); f.setSize (f.getSize() - 10); return f; }(),
          "cut short" },
    };
    for (auto& [what, file, phrase] : cases)
    {
        juce::MidiMessageSequence seq;
        const auto problem = readNotes (file, seq);
        EXPECT_TRUE (problem.contains (phrase)) << what << ": " << problem;
        EXPECT_TRUE (problem.endsWithChar ('.')) << what;
        // A refused file leaves the sequence empty, so a caller that goes on regardless has no
        // half-read notes to play.
        EXPECT_EQ (seq.getNumEvents(), 0) << what;
    }

    // As many events and tempo changes as a file holds are read, in linear
    // steps, every note paired.
    {
        juce::MidiMessageSequence seq;
        ASSERT_EQ (readNotes (smf ({ notes (1'000'000), notes (1'000'000, 1, 62) }), seq), juce::String());
        ASSERT_EQ (seq.getNumEvents(), 2'000'000);
        // 997 is odd, and two events fall on each tick, one from either track. So the sample of
        // about 2000 events takes in both keys, and note-ons as well as note-offs.
        for (int i = 0; i < seq.getNumEvents(); i += 997)
            if (seq.getEventPointer (i)->message.isNoteOn())
                ASSERT_NE (seq.getEventPointer (i)->noteOffObject, nullptr) << i;
    }
    {
        juce::MidiMessageSequence seq;
        ASSERT_EQ (readNotes (smf ({ tempoChanges (200'000), notes (10) }), seq), juce::String());
        // The tempo changes shape the times of the notes and are not handed on, so just the 10
        // events of the note track are left.
        EXPECT_EQ (seq.getNumEvents(), 10);
    }
}

TEST (HostileMidi, TimesMergingAndPairingAreJuceOwn)
{
    // Three tracks: tempo changes (one at a note's own tick), notes at equal
    // ticks across tracks, a restruck key and a program change.
    juce::MidiMessageSequence tempo, a, b;
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (400000), 0.0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (750000), 960.0);
    tempo.addEvent (juce::MidiMessage::tempoMetaEvent (300000), 1500.0);
    a.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), 0.0);
    // The same key again before its note-off: the case in which pairing has to decide which note
    // the off at 960 ends. That tick also has a tempo change and events from both tracks, which
    // makes the order of equal times count.
    a.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 70), 480.0);
    a.addEvent (juce::MidiMessage::noteOff (1, 60), 960.0);
    a.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 80), 960.0);
    a.addEvent (juce::MidiMessage::noteOff (1, 64), 2000.0);
    b.addEvent (juce::MidiMessage::programChange (2, 5), 0.0);
    b.addEvent (juce::MidiMessage::noteOn (2, 48, (juce::uint8) 100), 960.0);
    b.addEvent (juce::MidiMessage::noteOff (2, 48), 1500.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote (480);
    for (auto* t : { &tempo, &a, &b })
        file.addTrack (*t);
    juce::MemoryOutputStream bytes;
    ASSERT_TRUE (file.writeTo (bytes, 1));

    // What the render took from JUCE before: read, converted, merged, sorted, paired.
    juce::MidiFile read;
    juce::MemoryInputStream in (bytes.getData(), bytes.getDataSize(), false);
    ASSERT_TRUE (read.readFrom (in));
    read.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence expected;
    for (int t = 0; t < read.getNumTracks(); ++t)
        for (auto* e : *read.getTrack (t))
            if (! e->message.isMetaEvent() && ! e->message.isSysEx())
                expected.addEvent (e->message);
    // Sorted before pairing, as updateMatchedPairs looks for a note's end among the events behind
    // it.
    expected.sort();
    expected.updateMatchedPairs();

    juce::MidiMessageSequence seq;
    ASSERT_EQ (brimvale::readMidiFileNotes (bytes.getData(), bytes.getDataSize(), seq), juce::String());
    ASSERT_EQ (seq.getNumEvents(), expected.getNumEvents());
    for (int i = 0; i < seq.getNumEvents(); ++i)
    {
        const auto& got = seq.getEventPointer (i)->message;
        const auto& want = expected.getEventPointer (i)->message;
        // Compared exactly and not within a tolerance: the reader has to do the same arithmetic as
        // JUCE, so that a render of the same file stays the same to the sample.
        EXPECT_EQ (got.getTimeStamp(), want.getTimeStamp()) << i;
        EXPECT_EQ (got.getDescription(), want.getDescription()) << i;
        // The two sequences hold different objects, so the partners are compared by their place.
        // An event without a partner gives -1 on both sides.
        EXPECT_EQ (seq.getIndexOf (seq.getEventPointer (i)->noteOffObject),
                   expected.getIndexOf (expected.getEventPointer (i)->noteOffObject))
            << i;
    }
}

TEST (HostileMidi, AFileLongerThanARenderMayBeIsRefused)
{
    using namespace brimvale::render;
    TemporaryFolder scratch;
    const auto write = [&] (const char* name, const juce::MemoryBlock& bytes) {
        const auto f = scratch.folder.getChildFile (name);
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    };
    // 40 bytes lasting 142 years; a note held for 231 days. A render is as
    // long as a FLAC file can count its frames (2^36 - 1: 397 hours at 48 kHz).
    juce::MemoryOutputStream years;
    // The slowest tempo a file can name, 16777215 microseconds for a quarter note. With one tick
    // per quarter, the 268435455 ticks after it last about 4.5 thousand million seconds, the 142
    // years. The header, the track's 14 bytes and its end event make up the 40 bytes.
    years.write ("\x00\xff\x51\x03\xff\xff\xff", 7);
    years << variableLength (0x0fffffff);
    years.write ("\x90\x3c\x64", 3);
    juce::MemoryOutputStream held;
    held.write ("\x00\x90\x3c\x64", 4);
    // No tempo is given, so a quarter note lasts the standard half second, and with one tick per
    // quarter this is 20 million seconds, about 231 days. The length comes from a held note here
    // and not from a slow tempo.
    held << variableLength (40'000'000); // half-second ticks
    held.write ("\x80\x3c\x00", 3);

    const juce::File files[] = { write ("years.mid", smf ({ years.getMemoryBlock() }, 1)),
                                 write ("held.mid", smf ({ held.getMemoryBlock() }, 1)) };
    EXPECT_EQ (files[0].getSize(), 40);
    for (auto& f : files)
    {
        RenderRequest request;
        request.patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/init.brim");
        request.output = scratch.folder.getChildFile ("out.wav");
        request.midiFile = f;
        const auto result = renderToFile (request);
        EXPECT_TRUE (result.error.contains ("longer than a render can be (1431655 s, 397 hours at 48000 Hz: the most "
                                            "sample frames a FLAC file can count)"))
            << result.error;
        // Refused before anything is written, so not even an empty output is left.
        EXPECT_FALSE (request.output.exists());
    }

    // Hours of audio may be asked for, at any rate and in either format; past
    // what a FLAC file counts is refused with the same words.
    for (const char* name : { "set.wav", "set.flac" })
        for (const double rate : { 44100.0, 96000.0 })
        {
            RenderRequest request;
            request.output = scratch.folder.getChildFile (name);
            request.sampleRate = rate;
            request.seconds = 4.0 * 3600.0;
            EXPECT_EQ (checkRequest (request), juce::String()) << name << " " << rate;
            // 200 days at 44100 Hz are about 762 thousand million frames against the 68.7 thousand
            // million a FLAC file can count. Four hours at 96000 Hz are under 1.4 thousand
            // million. The same bound holds for WAV, so the answer does not depend on the file's
            // name.
            request.seconds = 200.0 * 24.0 * 3600.0;
            EXPECT_TRUE (checkRequest (request).contains ("the most sample frames a FLAC file can count"))
                << checkRequest (request);
        }

    // The render job itself has no length limit of its own: only a length
    // whose frames no file can count is refused.
    FixedNotes hours;
    hours.seconds = 4000.0;
    Job job (juce::MemoryBlock(), {}, scratch.folder.getChildFile ("job.wav"), hours);
    // The job is given an empty patch and may well fail for that. What counts is that its error
    // does not speak of the length.
    EXPECT_FALSE (job.error.contains ("longer than a render can be")) << job.error;
    FixedNotes endless;
    endless.seconds = 1.0e300;
    Job never (juce::MemoryBlock(), {}, scratch.folder.getChildFile ("never.wav"), endless);
    EXPECT_TRUE (never.error.contains ("more sample frames than a file can count")) << never.error;
}

//==============================================================================
namespace
{
std::string lumaroStateWith (const std::function<void (nlohmann::json&)>& edit)
{
    brvl_lumaro::SynthPlugin source;
    juce::MemoryBlock block;
    source.getStateInformation (block);
    // The text is read up to its first zero, so the state must be JSON with a zero behind it.
    // Starting from a real state means that the edit is the one thing in it that can be refused.
    auto state = nlohmann::json::parse (std::string ((const char*) block.getData()));
    edit (state);
    return brvl_lumaro::dumpCompact (state);
}
} // namespace

TEST (HostileJson, HugeOrDeepLumaroStatesAreRefusedAndTheSoundStays)
{
    using nlohmann::json;
    using brvl_lumaro::SynthPlugin;
    const juce::String corrupted = SynthPlugin::kCorruptedStateText;
    const std::vector<std::tuple<const char*, std::string, juce::String>> cases {
        { "a million objects in one list", lumaroStateWith ([] (json& s) {
              s["lumaro_library"]["LFOs"] = json::array();
              for (int i = 0; i < 1'000'000; ++i)
                  s["lumaro_library"]["LFOs"].push_back (json::object());
          }),
          "The state's library holds more than 100000 LFO shapes." },
        { "200 thousand modulations", lumaroStateWith ([] (json& s) {
              s["settings"]["modulations"] = json::array();
              for (int i = 0; i < 200'000; ++i)
                  s["settings"]["modulations"].push_back ({ { "source", "lfo_1" }, { "destination", "volume" } });
          }),
          corrupted },
        { "200 thousand presets", lumaroStateWith ([] (json& s) {
              s["lumaro_library"]["Presets"] = json::array();
              for (int i = 0; i < 200'000; ++i)
                  s["lumaro_library"]["Presets"].push_back ({ { "name", "p" } });
          }),
          "The state's library holds more than 100000 presets." },
        { "three million values", "[" + juce::String::repeatedString ("0,", 3'000'000).toStdString() + "0]", corrupted },
        { "nested past the limit", std::string (100, '[') + std::string (100, ']'), corrupted },
    };
    auto refused = [] (const char* what, const std::string& text, const juce::String& message) {
        SynthPlugin p;
        // Moves the sound away from its default first, so that the save taken before the refusal
        // is that of a plugin in use.
        p.valueChanged ("volume", 4321.0f);
        juce::MemoryBlock before;
        p.getStateInformation (before);
        // From here on the plugin saves the text it was given, though it did not apply it. A user
        // who opens the project elsewhere, where the state can be read, still has it, which is why
        // the save afterwards is as long as the refused text and unlike the one before.
        p.setStateInformation (text.data(), (int) text.size());
        juce::MemoryBlock after;
        p.getStateInformation (after);
        EXPECT_EQ (p.getLastStateError(), message) << what;
        EXPECT_EQ (juce::String::fromUTF8 ((const char*) after.getData(), (int) after.getSize()).length(),
                   (int) text.size())
            << what << ": kept unapplied, saved back as it came";
        EXPECT_NE (after, before) << what;
    };
    for (auto& [what, text, message] : cases)
        refused (what, text, message);

    // More values than the memory a load may take can hold parsed: said so.
    {
        HostileInputsScopedLimits limits;
        // The limit on values follows from the memory a load may take, at 192 bytes a value, so
        // this budget allows exactly 100000. The assertion after it guards that relation, on which
        // the sentence below depends.
        getPatchLimits().maxLoadBytes = 192 * 100'000;
        ASSERT_EQ (brvl_lumaro::maxJsonValues(), 100'000);
        const auto text = lumaroStateWith ([] (json& s) {
            s["lumaro_library"]["LFOs"] = json::array();
            // 60000 shapes stay under the library's own limit of 100000, but each is an object and
            // a string, so at least 120000 values. It is therefore the memory bound that refuses
            // the state.
            for (int i = 0; i < 60'000; ++i)
                s["lumaro_library"]["LFOs"].push_back ({ { "name", "l" } });
        });
        refused ("past the memory", text,
                 "The state holds more than 100000 JSON values (about 76 presets), more than this computer's memory "
                 "can open.");
    }

    // Brackets and separators inside strings are text, not structure.
    bool ok = false;
    const auto parsed = brvl_lumaro::tryParseJson ("{\"a\":\"" + std::string (200, '[') + ",,\\\"]\"}", ok);
    EXPECT_TRUE (ok);
    // 200 brackets, two commas, one quote and one closing bracket are 204 characters. The depth
    // scan refused 100 real brackets above, so it must know strings, and must not take the escaped
    // quote for the end of one.
    EXPECT_EQ (parsed["a"].get<std::string>().size(), 204u);
}

TEST (HostileJson, AHostedCardThatCannotApplyItsStateIsReported)
{
    P one;
    ASSERT_GE (one.addModule ("plugin.lumaro", 0, 0), 0);
    auto xml = one.writePatchXml (true, nullptr);
    ASSERT_NE (xml, nullptr);
    auto* card = xml->getChildByName ("Modules")->getChildElement (0);
    ASSERT_NE (card, nullptr);
    auto* state = card->getChildByName ("CustomState");
    ASSERT_NE (state, nullptr);
    const auto text = state->getAllSubText();
    // Everything up to and including the last semicolon is the card's own prefix. It is kept, so
    // that the card accepts the text as its own and the plugin inside is the one to refuse the
    // payload.
    const auto prefix = text.upToLastOccurrenceOf (";", true, false);
    const std::string deep (100, '[');
    state->deleteAllTextElements();
    state->addTextElement (prefix + juce::MemoryBlock (deep.data(), deep.size()).toBase64Encoding());

    P p;
    ASSERT_TRUE (p.readPatchXml (*xml, {}));
    EXPECT_TRUE (reportOf (p).contains ("The saved state of module 1 (plugin.lumaro) could not be applied"))
        << reportOf (p);
    // A state that cannot be applied costs the card its sound settings but not its place in the
    // patch.
    EXPECT_EQ (p.modules.size(), one.modules.size());

    // The card saves the state back as it came; the render's copy says the
    // same as the patch did, which does not fail the render.
    TemporaryFolder scratch;
    brimvale::render::RenderRequest request;
    request.output = scratch.folder.getChildFile ("out.wav");
    request.seconds = 0.25;
    // The render loads a copy of the patch and meets the same refusal. It fails when its copy
    // loads differently from the patch, so an equal report must pass and give a file.
    EXPECT_EQ (brimvale::render::renderProcessorToFile (p, request).error, juce::String());
    EXPECT_TRUE (allFinite (leftChannelOf (request.output)));
}

//==============================================================================
TEST (HostilePipes, NamedPipesAreNeverOpened)
{
    using namespace brimvale::render;
    TemporaryFolder scratch;
    const auto pipe = [&] (const juce::File& f) {
        f.getParentDirectory().createDirectory();
        // Nothing ever writes to these pipes, and opening one for reading waits for a writer. A
        // path that opened one would hang the test rather than fail an expectation, so each entry
        // has to look at the kind of file first.
        EXPECT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0) << f.getFullPathName();
        return f;
    };

    // A bare patch whose sample is a pipe: reported missing, the rest loads.
    const auto folder = scratch.folder.getChildFile ("bare");
    pipe (folder.getChildFile ("samples/1_osc_sampler.wav"));
    folder.getChildFile ("patch.xml")
        .replaceWithText (patchXml (moduleXml (1, "osc.sampler", "<EmbeddedSample format=\"wav\" file=\"samples/1_osc_sampler.wav\"/>")
                                    + moduleXml (2, "io.audioOut")));
    P p;
    ASSERT_TRUE (p.loadPatchFile (folder.getChildFile ("patch.xml")));
    EXPECT_TRUE (reportOf (p).contains ("(samples/1_osc_sampler.wav) is missing.")) << reportOf (p);
    EXPECT_EQ (p.modules.size(), 2u);

    // The patch, a sample to load, a MIDI file, any outside read.
    const auto patchPipe = pipe (scratch.folder.getChildFile ("patch.brim"));
    EXPECT_FALSE (p.loadPatchFile (patchPipe));
    // The load before this had a report of its own, so the sentence also shows that the report is
    // that of the latest load.
    EXPECT_TRUE (reportOf (p).contains ("not a regular file")) << reportOf (p);

    auto sampler = createModule (getModuleRegistry(), "osc.sampler");
    EXPECT_TRUE (brimvale::loadSampleFile (*sampler, pipe (scratch.folder.getChildFile ("sound.wav")))
                     .contains ("not a regular file"));

    RenderRequest request;
    request.patch = juce::File (BRIMVALE_TEST_SOURCE_DIR).getChildFile ("examples/init.brim");
    request.output = scratch.folder.getChildFile ("out.wav");
    request.midiFile = pipe (scratch.folder.getChildFile ("notes.mid"));
    EXPECT_TRUE (checkRequest (request).contains ("not a regular file")) << checkRequest (request);

    juce::MemoryBlock bytes;
    EXPECT_EQ (readRegularFile (request.midiFile, bytes, 1 << 20), "it is not a regular file");
    EXPECT_FALSE (isRegularFile (request.midiFile));
    EXPECT_FALSE (isRegularFile (scratch.folder));
    // The counterpart to the refusals: an ordinary file must still pass, or a check that refuses
    // everything would pass this test.
    EXPECT_TRUE (isRegularFile (folder.getChildFile ("patch.xml")));
}

//==============================================================================
TEST (HostileNesting, ARendersCopyCountsOnItsOwnAndTellsWhatItDropped)
{
    using namespace brimvale::render;
    // A patch at the bound with 64 nested instances, each playing into the
    // output (the rest of the bound is taken by tokens): the render's copy
    // once counted against the live patch and came out silent.
    constexpr int cards = 64;
    P p;
    std::vector<std::unique_ptr<brimvale::NestedInstanceToken>> taken;
    // Tokens take up the bound until room for 64 is left, which spares the test from building some
    // thousand instances. They are held to the end of the test, as each gives its place back when
    // destroyed.
    while (p.nestedPool->getCount() < maxNestedInstancesTotal - cards)
        taken.push_back (std::make_unique<brimvale::NestedInstanceToken> (p.nestedPool));
    {
        P::EditBatch batch (p);
        p.clearPatch();
        const int out = p.addModule ("io.audioOut", 0, 0);
        for (int i = 0; i < cards; ++i)
        {
            const int card = p.addModule ("plugin.brimvale", 100 + i, 0);
            ASSERT_GE (card, 0) << i;
            ASSERT_TRUE (p.addCable (card, "audioOut", out, "audioIn"));
        }
    }
    // The pool is now full, so a render whose copy drew on the same pool would have no room for a
    // single card.
    EXPECT_FALSE (p.canAddModuleType ("plugin.brimvale"));

    TemporaryFolder scratch;
    RenderRequest request;
    request.output = scratch.folder.getChildFile ("out.wav");
    request.seconds = 1.0;
    const auto result = renderProcessorToFile (p, request);
    ASSERT_EQ (result.error, juce::String());
    const auto left = leftChannelOf (request.output);
    ASSERT_FALSE (left.empty());
    EXPECT_TRUE (allFinite (left));
    // A copy that dropped its cards would still render, finite and without an error, but silent.
    // The peak is what shows that the cards are playing.
    EXPECT_GT (brimvale::test::peakOf (left), 0.01f);

    // One more than a patch may hold: the load says so.
    auto xml = p.writePatchXml (false, nullptr);
    ASSERT_NE (xml, nullptr);
    auto* extra = xml->getChildByName ("Modules")->createNewChildElement ("Module");
    extra->setAttribute ("id", 1000);
    extra->setAttribute ("type", "plugin.brimvale");
    P loaded;
    // The second processor has a pool of its own, so it has to be filled in the same way before
    // the 65th card in the XML is one too many.
    std::vector<std::unique_ptr<brimvale::NestedInstanceToken>> takenThere;
    while (loaded.nestedPool->getCount() < maxNestedInstancesTotal - cards)
        takenThere.push_back (std::make_unique<brimvale::NestedInstanceToken> (loaded.nestedPool));
    ASSERT_TRUE (loaded.readPatchXml (*xml, {}));
    EXPECT_TRUE (reportOf (loaded).contains ("at most 1024 nested instances")) << reportOf (loaded);
}

// A layered patch: four nested cards, each holding four, each holding four
// (84 instances of the system) is built whole.
TEST (HostileNesting, ALayeredPatchOfNestedCardsIsBuiltWhole)
{
    P top;
    std::vector<P*> level { &top };
    for (int depth = 0; depth < 3; ++depth)
    {
        std::vector<P*> next;
        for (auto* holder : level)
            for (int i = 0; i < 4; ++i)
            {
                const int card = holder->addModule ("plugin.brimvale", 100 * i, 0);
                ASSERT_GE (card, 0) << "level " << depth << ": " << holder->getModuleTypeRefusal ("plugin.brimvale");
                auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (holder->findModule (card)->module.get());
                ASSERT_NE (hosted, nullptr);
                auto nested = std::dynamic_pointer_cast<P> (hosted->getHostedProcessor());
                ASSERT_NE (nested, nullptr);
                // Plain pointers are enough, since every nested processor is held by the card it
                // came from, and those all hang from `top`, which outlives the loop.
                next.push_back (nested.get());
            }
        level = next;
    }
    EXPECT_EQ (level.size(), 64u);
    // Counted at the top although most of the cards were added further down: the nested processors
    // share one pool, so the bound holds for the whole tree and not for each patch in it.
    EXPECT_EQ (top.nestedPool->getCount(), 4 + 16 + 64);
}

TEST (HostileNesting, NestingRefusedDeepDownIsInTheTopReport)
{
    // Five levels of nested patches, written by hand.
    juce::String inner = patchXml (moduleXml (1, "io.audioOut"));
    for (int level = 0; level < maxNestingLevel + 1; ++level)
    {
        // A new holder in every round; what carries over is the text alone. Each round puts the
        // patch so far inside one more card, and one round more than the nesting limit makes the
        // text too deep to load whole.
        P holder;
        const int card = holder.addModule ("plugin.brimvale", 0, 0);
        ASSERT_GE (card, 0);
        auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (holder.findModule (card)->module.get());
        ASSERT_NE (hosted, nullptr);
        auto nested = std::dynamic_pointer_cast<P> (hosted->getHostedProcessor());
        ASSERT_NE (nested, nullptr);
        auto innerXml = parseXmlSafely (inner);
        ASSERT_NE (innerXml, nullptr);
        // Lets the nested processor read as if it stood at the top. At its real level it would
        // refuse the innermost patches while the text is still being built, and the load under
        // test would have nothing left to refuse.
        nested->nestingLevel = 0;
        ASSERT_TRUE (nested->readPatchXml (*innerXml, {}));
        inner = holder.writePatchXml (false, nullptr)->toString (juce::XmlElement::TextFormat().singleLine());
    }
    auto top = parseXmlSafely (inner);
    ASSERT_NE (top, nullptr);
    P p;
    ASSERT_TRUE (p.readPatchXml (*top, {}));
    // The refusal happens several patches down. Each level has to hand its report to the one that
    // holds it, with the card named in front, or the user would see a patch that loaded without a
    // word.
    EXPECT_TRUE (reportOf (p).contains ("In the nested instance module 1 (plugin.brimvale)")) << reportOf (p);
    EXPECT_TRUE (reportOf (p).contains ("levels deep")) << reportOf (p);
}
