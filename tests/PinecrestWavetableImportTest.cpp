// Audio files as Pinecrest wavetables: the frame sizes (automatic, requested,
// marked by a "clm " chunk), the even picks of a long file, the mono mix, the
// slot it lands in, and hostile files refused before anything is sized.

#include "PinecrestTestRig.h"
#include "TestSupport.h"
#include "hosted/pinecrest/engine/PinecrestWavetableImport.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace PinecrestTest;
using namespace brvl_pinecrest;

namespace
{
// Gives the tests paths inside a temporary folder. file() only composes a path and creates
// nothing, so a test can name a file that does not exist, as the "missing.wav" and "none.wav"
// checks do.
struct TempFolder : brimvale::test::TemporaryFolder
{
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }
};

// A 16-bit WAV file; sample i of channel c is value (c, i).
juce::File writeWav (const juce::File& f, int length, const std::function<float (int, int)>& value, int channels = 1)
{
    // The lambda is sampled into a float buffer first, then the whole buffer is written in one
    // call.
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, value (c, i));
    // A JUCE FileOutputStream opens an existing file at its end. Without the delete, a test that
    // writes "w.wav" again for its next case would add the new audio after the old bytes and read
    // back the old file.
    f.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the output stream. Its destructor, at the end of this function,
    // completes the header and closes the file, so the caller receives a finished file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (f), 44100.0, (unsigned) channels, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, length);
    return f;
}

// Half-scale sine advancing 0.01 radians per sample, a period of about 628 samples. The tests that
// use it look at lengths, names and slots rather than at the waveform.
juce::File writeSine (const juce::File& f, int length)
{
    return writeWav (f, length, [] (int, int i) { return 0.5f * (float) std::sin (0.01 * i); });
}

// Writes the lowest `bytes` bytes of v, least significant first, as RIFF fields need. 44100 is
// 0xAC44, so four bytes come out as 44 AC 00 00.
void putLE (juce::MemoryOutputStream& out, juce::uint32 v, int bytes)
{
    for (int b = 0; b < bytes; ++b)
        out.writeByte ((char) ((v >> (8 * b)) & 0xff));
}

// A hand-made WAV: an optional extra chunk (possibly odd), an optional
// "clm " chunk, then the fmt and data chunks as stated.
juce::File writeRawWav (const juce::File& f, const juce::String& clmText, int oddChunk, int channels,
                        juce::uint32 dataBytesStated, int dataBytesPresent)
{
    // The body is built on its own so that the RIFF size can be taken from its finished length.
    // That size counts what was really written, even when the data chunk or the junk chunk states
    // something else.
    juce::MemoryOutputStream body;
    body.write ("WAVE", 4);
    if (oddChunk > 0)
    {
        body.write ("junk", 4);
        // The stated size leaves out the pad byte that follows an odd chunk. For oddChunk = 3 the
        // header says 3 and four zeros follow, so a reader that skips just the stated size lands
        // one byte before the next chunk.
        putLE (body, (juce::uint32) oddChunk, 4);
        // A chunk beyond 64 kB only claims its size and holds nothing.
        for (int i = 0; oddChunk < 65536 && i < oddChunk + (oddChunk & 1); ++i)
            body.writeByte (0);
    }
    if (clmText.isNotEmpty())
    {
        body.write ("clm ", 4);
        // The same padding rule applies here: "<!>256 and more" is 15 characters, so 15 is stated
        // and 16 bytes are written, while the six of "<!>256" need no pad.
        putLE (body, (juce::uint32) clmText.length(), 4);
        body.write (clmText.toRawUTF8(), (size_t) clmText.length());
        if (clmText.length() & 1)
            body.writeByte (0);
    }
    body.write ("fmt ", 4);
    putLE (body, 16, 4);
    putLE (body, 1, 2);
    putLE (body, (juce::uint32) channels, 2);
    putLE (body, 44100, 4);
    // Bytes per second equal the sample rate times the channels, as a sample takes one byte. Even
    // 65,535 channels give 2,890,093,500, which still fits the unsigned 32-bit field.
    putLE (body, 44100u * (juce::uint32) channels, 4);
    putLE (body, (juce::uint32) channels, 2); // 8-bit samples
    putLE (body, 8, 2);
    body.write ("data", 4);
    // The stated size and the bytes that follow are separate arguments, so a test can claim four
    // gigabytes while writing a few kilobytes.
    putLE (body, dataBytesStated, 4);
    // 8-bit WAV samples are unsigned with silence at 128, so this sine stays between 28 and 228.
    for (int i = 0; i < dataBytesPresent; ++i)
        body.writeByte ((char) (128 + (int) (100 * std::sin (0.05 * i))));
    juce::MemoryOutputStream file;
    file.write ("RIFF", 4);
    putLE (file, (juce::uint32) body.getDataSize(), 4);
    file.write (body.getData(), body.getDataSize());
    f.replaceWithData (file.getData(), file.getDataSize());
    return f;
}
} // namespace

TEST (PinecrestWavetableImport, FrameSizesAndFrameCounts)
{
    TempFolder tmp;
    struct Case
    {
        int length, requested, frames;
    };
    // A requested size of 0 means automatic, where these cases expect whole frames of 2048: 10000
    // samples give 4 and the rest is dropped. A file shorter than one frame still gives one, as 16
    // and 3000 / 4096 show. A request of 8 on 64 samples yields 4 frames rather than 8, the count
    // for frames of 16.
    const Case cases[] = {
        { 4096, 0, 2 },  { 3000, 0, 1 },    { 10000, 0, 4 },  { 16, 0, 1 },     { 8192 + 100, 0, 4 },
        { 3000, 4096, 1 }, { 64, 8, 4 },    { 65536, 256, 256 }, { 2048 * 3, 1024, 6 },
    };
    for (const auto& c : cases)
    {
        juce::String error;
        auto table = loadWavetableFile (writeSine (tmp.file ("w.wav"), c.length), error, c.requested);
        ASSERT_NE (table, nullptr) << c.length << " " << error;
        EXPECT_EQ (table->getNumFrames(), c.frames) << c.length << " / " << c.requested;
        // The table takes the file's name without its extension, while the error texts below keep
        // the extension.
        EXPECT_EQ (table->getName(), "w");
    }
    juce::String error;
    // 15 samples is one below the shortest length accepted in the table above.
    EXPECT_EQ (loadWavetableFile (writeSine (tmp.file ("short.wav"), 15), error, 0), nullptr);
    EXPECT_EQ (error, "File is too short");
    EXPECT_EQ (loadWavetableFile (tmp.file ("missing.wav"), error, 0), nullptr);
    EXPECT_EQ (error, "Can't read missing.wav");
}

TEST (PinecrestWavetableImport, ALongFileKeepsTheFirstAndLastFrameAmongEvenPicks)
{
    TempFolder tmp;
    // 512 frames of 256 samples, frame k holding the level k / 1024.
    const auto f = writeWav (tmp.file ("steps.wav"), 131072, [] (int, int i) { return (float) (i / 256) / 1024.0f; });
    juce::String error;
    auto table = loadWavetableFile (f, error, 256);
    ASSERT_NE (table, nullptr);
    ASSERT_EQ (table->getNumFrames(), 256);
    // 512 source frames are thinned to 256 by the integer quotient 511 * i / 255: table frame 1
    // comes from source frame 2, frame 100 from 200, frame 254 from 508 and frame 255 from 511.
    // Taking every second frame would end at 510 and lose the last one.
    for (const int i : { 0, 1, 100, 254, 255 })
    {
        // A source frame holds one level throughout, so resampling leaves it flat and any position
        // within the frame would do. Multiplying by 1024 turns the level back into the source
        // frame's number.
        const float level = table->getFrames()[(size_t) i * Wavetable::frameSize + 1000];
        EXPECT_NEAR (level * 1024.0f, (float) (511 * i / 255), 0.1f) << i;
    }
}

TEST (PinecrestWavetableImport, ResamplingWrapsToTheFirstSample)
{
    // Four samples spread over 2048 outputs advance 1/512 of a sample per output, so out[512]
    // falls exactly on ramp[1]. out[2047] lies at position 3.998, between the last sample and the
    // first, and comes to about 0.006; holding the last sample instead would give 3.
    const float ramp[4] = { 0.0f, 1.0f, 2.0f, 3.0f };
    std::vector<float> out (2048);
    resampleFrameTo2048 (ramp, 4, out.data());
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[512], 1.0f);
    EXPECT_FLOAT_EQ (out[2047], 3.0f + (0.0f - 3.0f) * (2047.0f * 4 / 2048 - 3));
}

TEST (PinecrestWavetableImport, TheClmChunkMarksTheFrameSizeOfAWavFileOnly)
{
    TempFolder tmp;
    struct Case
    {
        const char* text;
        int odd;
        int expected;
    };
    // The number counts when "<!>" stands before it, and spaces between them are skipped. 8, 70000
    // and a text without the prefix all give 0, meaning no marked size. The odd chunks of 3 and 7
    // bytes come before "clm ", so those cases also fail if the walk ignores the pad byte.
    const Case cases[] = { { "<!>256 and more", 0, 256 }, { "<!>  1024", 3, 1024 }, { "<!>8", 0, 0 },
                           { "<!>70000", 0, 0 },          { "256", 0, 0 },          { "<!>2048", 7, 2048 } };
    for (const auto& c : cases)
        EXPECT_EQ (readClmFrameSize (writeRawWav (tmp.file ("m.wav"), c.text, c.odd, 1, 4096, 4096)), c.expected)
            << c.text;
    const auto marked = writeRawWav (tmp.file ("M.WAV"), "<!>256", 0, 1, 4096, 4096);
    EXPECT_EQ (readClmFrameSize (marked), 256);
    // The same bytes under another extension give 0, so the file's name decides whether the chunk
    // is looked for. The upper-case "M.WAV" above still counts as a WAV file.
    const auto other = tmp.file ("m.bin");
    marked.copyFileTo (other);
    EXPECT_EQ (readClmFrameSize (other), 0);

    juce::String error;
    auto table = loadWavetableFile (marked, error, 0);
    ASSERT_NE (table, nullptr) << error;
    // 4096 samples in marked frames of 256 make 16 frames; the automatic size would have made 2.
    EXPECT_EQ (table->getNumFrames(), 16);
    EXPECT_EQ (loadWavetableFile (marked, error, 1024)->getNumFrames(), 4) << "a requested size wins";
}

TEST (PinecrestWavetableImport, HostileFilesAreRefusedOrBounded)
{
    TempFolder tmp;
    juce::String error;
    // Starts at -1 so that the 0 expected below shows the loader wrote the count itself, even for
    // a file it refused.
    juce::int64 framesRead = -1;
    // 65,535 channels and a stated length of four gigabytes: refused by its
    // header, before a sample is read.
    EXPECT_EQ (loadWavetableFile (writeRawWav (tmp.file ("wide.wav"), {}, 0, 65535, 0xFFFFFFF0u, 65535), error, 0,
                                  &framesRead),
               nullptr);
    EXPECT_EQ (error, "Can't read wide.wav");
    EXPECT_EQ (framesRead, 0);
    // One channel claiming four gigabytes reads at most the capped length.
    auto table = loadWavetableFile (writeRawWav (tmp.file ("long.wav"), {}, 0, 1, 0xFFFFFFF0u, 8192), error, 0,
                                    &framesRead);
    EXPECT_LE (framesRead, (juce::int64) maxWavetableImportSamples);
    // The test accepts either outcome for a file cut short, a table or a refusal, and just bounds
    // the size of what comes back.
    if (table != nullptr)
        EXPECT_LE (table->getNumFrames(), Wavetable::maxFrames);
    // A chunk that claims more bytes than the file holds ends the "clm " walk.
    EXPECT_EQ (readClmFrameSize (writeRawWav (tmp.file ("lie.wav"), {}, 0x7FFFFFF1, 1, 16, 16)), 0);
    const auto text = tmp.file ("text.wav");
    text.replaceWithText ("not audio at all");
    EXPECT_EQ (loadWavetableFile (text, error, 0), nullptr);
    EXPECT_EQ (error, "Can't read text.wav");
}

TEST (PinecrestWavetableImport, OppositeChannelsMixToSilence)
{
    TempFolder tmp;
    const auto f = writeWav (tmp.file ("opp.wav"), 4096,
                             [] (int c, int i) { return (c == 0 ? 0.5f : -0.5f) * (i % 64 < 32 ? 1.0f : -0.5f); }, 2);
    juce::String error;
    auto table = loadWavetableFile (f, error, 0);
    ASSERT_NE (table, nullptr) << error;
    // Either channel alone swings between half scale and a quarter scale of the opposite sign, so
    // a loader that took one channel would fail here. The comparison is exact, so no residue of
    // the mix may remain either.
    for (float s : table->getFrames())
        ASSERT_EQ (s, 0.0f);
}

TEST (PinecrestWavetableImport, ALoadReplacesEveryEntryOfItsSlotAndAFailureKeepsThem)
{
    TempFolder tmp;
    PinecrestAudioProcessor p;
    const auto f = writeSine (tmp.file ("mywave.wav"), 4096);
    juce::String error;
    auto first = loadWavetableFile (f, error, 0);
    // Two entries for the same slot are planted by hand, so the load below has duplicates to clear
    // and not just one entry to overwrite.
    p.state.state.appendChild (first->toValueTree (1), nullptr);
    p.state.state.appendChild (first->toValueTree (1), nullptr);
    EXPECT_EQ (loadWavetableIntoSlot (p, 1, f, 0), "");
    int children = 0;
    for (const auto& child : p.state.state)
        if (child.hasType ("WAVETABLE"))
            ++children;
    EXPECT_EQ (children, 1);
    EXPECT_EQ (p.getWavetableName (1), "mywave");

    // A failed load hands back the loader's own message, and the slot must still carry the earlier
    // table's name.
    EXPECT_EQ (loadWavetableIntoSlot (p, 1, tmp.file ("none.wav"), 0), "Can't read none.wav");
    EXPECT_EQ (p.getWavetableName (1), "mywave");
}
