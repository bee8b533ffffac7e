// Number lists, file tokens and the sample archive, blob extraction and the
// module-state codec.

#include "engine/BlobExtraction.h"
#include "engine/ModuleState.h"
#include "engine/NumberList.h"
#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <optional>

#include <cmath>
#include <cstring>

namespace
{
// Writes the values as consecutive 32-bit little-endian floats, so twelve values give 48 bytes,
// which is 64 characters of standard Base64.
juce::MemoryBlock floatBytes (const std::vector<float>& values)
{
    juce::MemoryBlock b;
    juce::MemoryOutputStream out (b, false);
    for (float f : values)
        out.writeFloat (f);
    // The stream grows its block ahead of what is written; flushing trims the block to the bytes
    // written before it is returned.
    out.flush();
    return b;
}

// The same size and seed give the same bytes on each call, which lets a test build its input and
// its expected value separately. Different seeds stand for different contents.
juce::MemoryBlock pseudoRandomBytes (size_t n, int seed)
{
    juce::Random r (seed);
    // The block starts uninitialised; the loop below sets its n bytes.
    juce::MemoryBlock b (n);
    for (size_t i = 0; i < n; ++i)
        static_cast<unsigned char*> (b.getData())[i] = (unsigned char) r.nextInt (256);
    return b;
}

// The padded RFC dialect ("std" in the encoded texts). MemoryBlock::toBase64Encoding writes the
// other one ("mb"), which starts with the byte count and a dot and uses another alphabet, so the
// two are not interchangeable.
juce::String stdBase64 (const juce::MemoryBlock& b) { return juce::Base64::toBase64 (b.getData(), b.getSize()); }

// Builds a complete one-channel WAV file of noise. Two calls with the same arguments give equal
// files, and a change of seed gives different audio of the same length.
juce::MemoryBlock monoWav16 (int frames, int seed)
{
    std::vector<juce::int16> samples ((size_t) frames);
    juce::Random r (seed);
    // nextInt (65536) gives 0 to 65535, so the shift covers the whole signed range from -32768 to
    // 32767.
    for (auto& s : samples)
        s = (juce::int16) (r.nextInt (65536) - 32768);
    return writeWavBytes ({ samples.data() }, frames, 16, false, 44100);
}

// Archive entries are only reachable through a builder; this one collects
// what a write would store.
struct ArchiveFixture
{
    // Must stay declared before the archive, whose initialiser binds to it; members are
    // constructed in this order.
    juce::ZipFile::Builder builder;
    SampleArchive archive { builder };

    // Writes out what has reached the builder so far. Samples get there by a commit, so a test
    // calls archive.commit() first.
    juce::MemoryBlock write()
    {
        juce::MemoryBlock zip;
        juce::MemoryOutputStream out (zip, false);
        builder.writeToStream (out, nullptr);
        out.flush();
        return zip;
    }

    // Serves samples straight from the archive, pending ones included, so encoded text can be
    // decoded again without a commit or a written zip. The returned function holds this fixture's
    // address and must not outlive it.
    PatchEntryLoader loader()
    {
        return [this] (const juce::String& path, juce::MemoryBlock& b) { return archive.findSample (path, b); };
    }
};

// Compression method of each local entry header: 0 stored, 8 deflated.
std::map<juce::String, int> compressionMethods (const juce::MemoryBlock& zip)
{
    std::map<juce::String, int> methods;
    const auto* b = static_cast<const unsigned char*> (zip.getData());
    // Looks at each byte offset in turn instead of following entry sizes. A local header has 30
    // fixed bytes before its name; adding 30 to i, where subtracting it from the size could wrap
    // around, keeps short inputs out of the loop.
    for (size_t i = 0; i + 30 < zip.getSize(); ++i)
    {
        // The signature "PK\3\4" read as a little-endian number; it opens each local file header
        // in a zip.
        if (juce::ByteOrder::littleEndianInt (b + i) != 0x04034b50)
            continue;
        // Within the local header the compression method sits at byte 8, the length of the name at
        // byte 26, and the name itself starts at byte 30.
        const int method = juce::ByteOrder::littleEndianShort (b + i + 8);
        const int nameLength = juce::ByteOrder::littleEndianShort (b + i + 26);
        methods[juce::String::fromUTF8 ((const char*) b + i + 30, nameLength)] = method;
    }
    return methods;
}
} // namespace

//==============================================================================
TEST (NumberList, ShortTextsAndTokensStayAsTheyAre)
{
    // These are valid Base64 letters, but one short of the 64 characters from which the encoder
    // takes a text for a blob.
    const juce::String sixtyThree = juce::String::repeatedString ("A", 63);
    EXPECT_EQ (encodeNumberLists (sixtyThree, {}), sixtyThree);
    // The path holds a run of more than 64 characters that could pass for Base64. A token has to
    // be recognised first, or encoding an already encoded state would damage it.
    const auto token = "brim-file:file:std:n=4:samples/" + juce::String::repeatedString ("a", 80) + ".wav";
    EXPECT_EQ (encodeNumberLists (token, {}), token);
}

TEST (NumberList, FloatBlobBecomesShortestFloatsAndReadsBack)
{
    // Twelve floats are 48 bytes, or 16 groups of three, so the Base64 text has exactly 64
    // characters: the smallest blob that is converted.
    const auto thirds = floatBytes (std::vector<float> (12, 1.0f / 3.0f));
    const auto base64 = stdBase64 (thirds);
    ASSERT_EQ (base64.length(), 64);

    // The text before the blob is not part of it and has to stay in place; only the run of Base64
    // after "w=1;" is replaced.
    const auto encoded = encodeNumberLists ("w=1;" + base64, {});
    juce::StringArray twelve;
    for (int i = 0; i < 12; ++i)
        twelve.add ("0.33333334");
    // The segment names its value type and its Base64 dialect, since decoding needs both to give
    // back the same characters.
    EXPECT_EQ (encoded, "w=1;brim-f32:std:" + twelve.joinIntoString (" "));
    EXPECT_EQ (decodeStateText (encoded, {}), "w=1;" + base64);
}

TEST (NumberList, HexNanAndOddBlobs)
{
    // A group size of 0 writes no spaces between the bytes, so 32 bytes give one run of 64
    // lower-case digits.
    const auto hex = juce::String::toHexString (pseudoRandomBytes (32, 1).getData(), 32, 0);
    ASSERT_EQ (hex.length(), 64);
    const auto encoded = encodeNumberSegment (hex, {});
    ASSERT_TRUE (encoded.startsWith ("brim-hex:"));
    // Skips the nine characters of "brim-hex:"; what is left is one decimal number for each byte.
    EXPECT_EQ (juce::StringArray::fromTokens (encoded.substring (9), " ", "").size(), 32);
    EXPECT_EQ (decodeNumberSegment (encoded), hex);
    // Decoding writes hex digits in lower case, so an upper-case text would not come back as it
    // was and must not take this form.
    EXPECT_FALSE (encodeNumberSegment (hex.toUpperCase(), {}).startsWith ("brim-hex:"));

    // One NaN among the floats is enough to rule out the float list for the whole blob; the same
    // 48 bytes are then written as 24 signed 16-bit numbers, which keep every bit.
    auto withNan = std::vector<float> (12, 0.5f);
    withNan[3] = std::numeric_limits<float>::quiet_NaN();
    const auto nanList = encodeNumberSegment (stdBase64 (floatBytes (withNan)), {});
    EXPECT_TRUE (nanList.startsWith ("brim-i16:std:")) << nanList;

    // 51 bytes divide neither into floats nor into 16-bit values, which leaves the byte list. They
    // make 68 characters without padding, so the length is enough for a blob.
    const auto odd = stdBase64 (pseudoRandomBytes (51, 2));
    EXPECT_TRUE (encodeNumberSegment (odd, {}).startsWith ("brim-u8:std:"));
    // Forcing 16-bit values drops the odd last byte: the text no longer rebuilds.
    EXPECT_NE (decodeNumberSegment (encodeNumberSegment (odd, "i16")), odd);

    // Decoding has no minimum length, unlike encoding: three numbers give three bytes, 01, ff and
    // 10.
    EXPECT_EQ (decodeNumberSegment ("brim-hex:1 255 16"), "01ff10");
    // A type the decoder does not know leaves the segment exactly as it stands.
    EXPECT_EQ (decodeNumberSegment ("brim-f64:std:1 2"), "brim-f64:std:1 2");
}

// The numbers are what a reader of the patch file sees and edits: 16-bit
// values are signed, the memory-block dialect is named "mb", and numbers
// out of their width keep only their low bits on the way back.
TEST (NumberList, ListTextsAreSignedAndCutToTheirWidth)
{
    // 62 bytes are 31 values of 16 bits, one -32768 and thirty -1. The size is not a multiple of
    // four, so the blob cannot be read as floats.
    juce::MemoryBlock pairs (62, true);
    auto* p = static_cast<unsigned char*> (pairs.getData());
    p[1] = 0x80; // -32768
    std::memset (p + 2, 0xff, 60); // thirty times -1
    juce::StringArray numbers ("-32768");
    for (int i = 0; i < 30; ++i)
        numbers.add ("-1");
    // The text is "62." and 83 characters, since this dialect writes 6 bits in each and adds no
    // padding.
    const auto mb = pairs.toBase64Encoding();
    ASSERT_GE (mb.length(), 64);
    const auto encoded = encodeNumberSegment (mb, {});
    EXPECT_EQ (encoded, "brim-i16:mb:" + numbers.joinIntoString (" "));
    EXPECT_EQ (decodeNumberSegment (encoded), mb);

    const auto bytes = [] (std::initializer_list<int> list) {
        juce::MemoryBlock b;
        for (int v : list)
            b.append (&v, 1); // little-endian low byte
        return b;
    };
    // Numbers wrap to their width. As a byte 256 becomes 0 and -1 becomes 255; in 16 bits 65536
    // becomes 0 and 32768 becomes the bytes 00 80, the same as -32768. The floats 1 and -2 are
    // 3f800000 and c0000000, stored low byte first. The dialect "none" still yields standard
    // Base64 when a number segment is decoded.
    const struct
    {
        const char* segment;
        juce::String decoded;
    } cases[] = {
        { "brim-u8:std:256 1 -1", stdBase64 (bytes ({ 0, 1, 255 })) },
        { "brim-u8:none:7", stdBase64 (bytes ({ 7 })) },
        { "brim-i16:std:65536 -1 32768", stdBase64 (bytes ({ 0, 0, 255, 255, 0, 128 })) },
        { "brim-f32:mb:1 -2", bytes ({ 0, 0, 0x80, 0x3f, 0, 0, 0, 0xc0 }).toBase64Encoding() },
        { "brim-hex:256 -1 17 0", "00ff1100" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (decodeNumberSegment (c.segment), c.decoded) << c.segment;
}

// The text has just enough digits to read back as the same float: a third needs eight of them. The
// sign of negative zero is kept because it is a bit of the value, and 2 to the power of 24 is
// written out without an exponent or a decimal point.
TEST (NumberList, ShortestFloatText)
{
    EXPECT_EQ (shortestFloatText (0.1f), "0.1");
    EXPECT_EQ (shortestFloatText (1.0f / 3.0f), "0.33333334");
    EXPECT_EQ (shortestFloatText (-0.0f), "-0");
    EXPECT_EQ (shortestFloatText (16777216.0f), "16777216");
}

TEST (NumberList, BlobsOfBothDialectsRoundTrip)
{
    // 48 bytes is the smallest size whose standard text reaches 64 characters; 49 and 50 need two
    // and one padding characters, and 333 is an odd size well above the minimum.
    for (size_t size : { 48u, 49u, 50u, 64u, 333u, 4096u })
    {
        const auto bytes = pseudoRandomBytes (size, (int) size);
        for (const auto& text : { bytes.toBase64Encoding(), stdBase64 (bytes) })
        {
            // Two blobs in one text, parted by a character found in neither alphabet, check that
            // each is found and replaced on its own and that the text around them survives.
            const auto joined = "a=1;" + text + "|" + text;
            const auto encoded = encodeNumberLists (joined, {});
            // Without this, an encoder that changed nothing would pass the comparison below.
            EXPECT_NE (encoded, joined);
            EXPECT_EQ (decodeStateText (encoded, {}), joined) << size;
        }
    }
}

// For input that cannot be a proper list, two outcomes are accepted: the segment comes back
// untouched, or it becomes a blob. A blob has no space and no colon, so a half-converted mixture
// of the two is caught.
TEST (NumberList, MalformedListsDecodeWithoutHarm)
{
    // Covers empty lists, numbers too large for their type, words that are no numbers, doubled and
    // trailing spaces, and headers that end before their last colon.
    for (const char* segment : { "brim-f32:std:", "brim-f32:std:1e999 nan -x  ", "brim-i16:mb:99999999999999999999 -5",
                                 "brim-u8:none:-1 256 abc", "brim-hex:", "brim-hex:1  2 ", "brim-f32", "brim-i16:std" })
    {
        const auto decoded = decodeNumberSegment (segment);
        EXPECT_TRUE (decoded == segment || ! decoded.containsAnyOf (" :")) << segment << " -> " << decoded;
    }
}

//==============================================================================
TEST (SampleArchive, EqualAudioIsStoredOnceAndNamesAreNumbered)
{
    // Both files have the same length and label and differ only in their audio, so only the
    // content can tell them apart.
    ArchiveFixture f;
    const auto a = monoWav16 (100, 1), b = monoWav16 (100, 2);

    StateSampleContext first (f.archive, 3, "plugin.lumaro.osc");
    // The prefix is the module's id and its type with "plugin." dropped and dots turned into
    // underscores. Other type families keep their first part: "util.sampler" with id 4 gives
    // "4_util_sampler".
    EXPECT_EQ (first.namePrefix, "3_lumaro_osc");
    const auto p1 = first.addSample (a, "Pad", "wav");
    const auto p2 = first.addSample (b, "Pad", "wav");
    EXPECT_EQ (p1, "samples/3_lumaro_osc_Pad.wav");
    // The name is taken by different audio, so the second sample gets a number after its label.
    EXPECT_EQ (p2, "samples/3_lumaro_osc_Pad 2.wav");
    // Moves the pending samples into the builder, so the lookup below has to find audio that is
    // already committed.
    f.archive.commit();

    StateSampleContext second (f.archive, 9, "util.sampler");
    // Equal audio returns the path it was first stored under. The other module's id, type and
    // label play no part, and no second entry is made.
    EXPECT_EQ (second.addSample (a, "Other", "wav"), p1);
}

TEST (SampleArchive, WithdrawnSamplesLeaveNoEntryAndFreeTheirNames)
{
    ArchiveFixture f;
    StateSampleContext c (f.archive, 1, "util.x");
    const auto path = c.addSample (monoWav16 (10, 1), "Loop", "wav");
    // Drops what was added since the last commit or withdrawal, as is done when a state turns out
    // not to be encoded after all.
    f.archive.withdraw();
    // Other audio gets the same path. Had the withdrawn name stayed reserved, this one would have
    // become "Loop 2".
    EXPECT_EQ (c.addSample (monoWav16 (10, 2), "Loop", "wav"), path);
    f.archive.withdraw();
    EXPECT_EQ (f.archive.getNumCommitted(), 0);

    // Only the four opening letters are those of a FLAC file. The extension passed below is "flac"
    // too, and the content is never decoded here.
    juce::MemoryBlock flacLike ("fLaC-not-really", 15);
    const auto wavPath = c.addSample (monoWav16 (2000, 3), "Deflated", "wav");
    const auto flacPath = c.addSample (flacLike, "Stored", "flac");
    f.archive.commit();
    auto methods = compressionMethods (f.write());
    // Checked before the lookups: operator[] adds a missing name with the value 0, which is also
    // the method expected for the stored file.
    EXPECT_EQ (methods.size(), 2u);
    // WAV data is deflated, while FLAC is compressed already and is stored as it is.
    EXPECT_EQ (methods[wavPath], 8);
    EXPECT_EQ (methods[flacPath], 0);
}

TEST (SampleArchive, LabelsAreCleaned)
{
    // Characters that do not belong in a file name are removed, not replaced, and a run of spaces
    // becomes one: "a:b  c/d" gives "ab cd".
    EXPECT_EQ (sanitizeSampleLabel ("a:b  c/d"), "ab cd");
    EXPECT_EQ (sanitizeSampleLabel ("  x\"y\\z  "), "xyz");
    // A label is cut at 60 characters, which bounds the length of the paths built from it.
    EXPECT_EQ (sanitizeSampleLabel (juce::String::repeatedString ("n", 200)).length(), 60);
}

TEST (FileToken, MakeAndParse)
{
    // The fields are type, Base64 dialect, count and path, parted by colons. "@2048" in the type
    // is the first frame to read and n the number of values. The path comes last and may hold
    // spaces and dashes.
    const auto text = makeFileToken ("f32@2048", Base64Kind::standard, 2048, "samples/7_lumaro_Wavetable 1 - Init.wav");
    EXPECT_EQ (text, "brim-file:f32@2048:std:n=2048:samples/7_lumaro_Wavetable 1 - Init.wav");
    FileToken t;
    ASSERT_TRUE (parseFileToken (text, t));
    EXPECT_EQ (t.type, "f32@2048");
    EXPECT_EQ (t.kind, Base64Kind::standard);
    EXPECT_EQ (t.count, 2048);
    EXPECT_EQ (t.path, "samples/7_lumaro_Wavetable 1 - Init.wav");

    // In order: no fields at all, a count without its "n=", an empty type, an empty path, and a
    // text that lacks the "brim-file:" opening.
    for (const char* bad : { "brim-file:", "brim-file:file:std:4:samples/x.wav", "brim-file::std:n=4:samples/x",
                             "brim-file:file:std:n=4:", "file:std:n=4:samples/x.wav" })
        EXPECT_FALSE (parseFileToken (bad, t)) << bad;
    // A count with more digits than an integer can hold still parses, and must not wrap round to
    // zero or below.
    ASSERT_TRUE (parseFileToken ("brim-file:file:mb:n=99999999999999999999999:samples/x.wav", t));
    EXPECT_GT (t.count, 0);
}

TEST (FileToken, FetchingSamplesFromFilesAndSilenceWhenMissing)
{
    std::vector<float> ramp (4096);
    // Multiples of 1/4096 below 1 are exact as floats, so the values can be compared for equality
    // after the trip through the WAV file.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 4096.0f;
    // One channel of 32-bit float samples. The temporary block behind the pointer lives until the
    // end of this statement, long enough for the call to read it.
    const auto wav = writeWavBytes ({ floatBytes (ramp).getData() }, 4096, 32, true, 44100);
    const PatchEntryLoader loader = [&wav] (const juce::String& path, juce::MemoryBlock& b) {
        if (path != "samples/ramp.wav")
            return false;
        b = wav;
        return true;
    };
    // Parses a token and fetches it through the loader above, which knows a single path and
    // reports every other one as missing.
    auto fetch = [&loader] (const char* text) {
        FileToken t;
        EXPECT_TRUE (parseFileToken (text, t)) << text;
        return fetchFileToken (t, loader);
    };

    // Reading starts at frame 2048, so the first value is 2048/4096 = 0.5 and the fourth is
    // 2051/4096. Four floats are 16 bytes.
    auto frame = fetch ("brim-file:f32@2048:std:n=4:samples/ramp.wav");
    ASSERT_EQ (frame.getSize(), 16u);
    float values[4];
    std::memcpy (values, frame.getData(), 16);
    EXPECT_EQ (values[0], 0.5f);
    EXPECT_EQ (values[3], 2051.0f / 4096.0f);

    // Past the end of the audio: zeros of the stated length.
    auto beyond = fetch ("brim-file:f32@5000:std:n=4096:samples/ramp.wav");
    ASSERT_EQ (beyond.getSize(), 4096u * 4);
    EXPECT_TRUE (beyond.matches (juce::MemoryBlock (4096 * 4, true).getData(), 4096 * 4));

    // A mono file serves channel 1 from channel 0; values are rounded to 16 bits.
    auto pcm = fetch ("brim-file:i16.1:std:n=3:samples/ramp.wav");
    ASSERT_EQ (pcm.getSize(), 6u);
    // The second value, two bytes in, is frame 1 of the ramp: 1/4096 of full scale is 32768/4096 =
    // 8.
    EXPECT_EQ ((int) (juce::int16) juce::ByteOrder::littleEndianShort ((const char*) pcm.getData() + 2), 8);

    // A count beyond the audio gives that count, zeros after the file's end.
    auto padded = fetch ("brim-file:f32:std:n=8192:samples/ramp.wav");
    ASSERT_EQ (padded.getSize(), 8192u * 4);
    std::vector<float> paddedValues (8192);
    std::memcpy (paddedValues.data(), padded.getData(), padded.getSize());
    // Frame 4095 is the last one in the file; from 4096 on the values are padding.
    EXPECT_EQ (paddedValues[4095], 4095.0f / 4096.0f);
    EXPECT_EQ (paddedValues[4096], 0.0f);
    EXPECT_EQ (paddedValues[8191], 0.0f);
    auto paddedPcm = fetch ("brim-file:i16.0:std:n=6000:samples/ramp.wav");
    ASSERT_EQ (paddedPcm.getSize(), 6000u * 2);
    // Byte 11998 is where the last of the 6000 two-byte values starts.
    EXPECT_EQ ((int) (juce::int16) juce::ByteOrder::littleEndianShort ((const char*) paddedPcm.getData() + 11998), 0);

    auto missing = fetch ("brim-file:i16.0:std:n=10:samples/other.wav");
    // A missing file still gives the stated length, ten 16-bit zeros, so the state keeps its
    // shape.
    EXPECT_EQ (missing.getSize(), 20u);
    // A "file" token stands for the bytes of a whole file, for which silence is no substitute, so
    // it gives nothing.
    EXPECT_TRUE (fetch ("brim-file:file:std:n=10:samples/other.wav").isEmpty());
    EXPECT_TRUE (fetch ("brim-file:file:std:n=10:samples/../ramp.wav").isEmpty());

    // A missing four-minute stereo sample source restores as silence of its
    // whole length, channel by channel (48 kHz, 16 bits).
    {
        // 11520000 values are 240 seconds at 48000 per second, or 23040000 bytes for each channel.
        // Both channels have to fit into the default state limit together. The enclosing braces
        // end this budget before the next one begins.
        TokenBudget budget (PatchLimits {}.maxStateBytes);
        for (const char* text : { "brim-file:i16.0:std:n=11520000:samples/other.wav",
                                  "brim-file:i16.1:std:n=11520000:samples/other.wav" })
        {
            const auto silence = fetch (text);
            ASSERT_EQ (silence.getSize(), (size_t) 11520000 * 2) << text;
            EXPECT_TRUE (silence.matches (juce::MemoryBlock (silence.getSize(), true).getData(), silence.getSize()));
        }
        EXPECT_FALSE (TokenBudget::wasExceeded());
    }

    // Silence stands for what the token says, so it is charged: a few bytes
    // that ask for more than the budget holds give nothing.
    TokenBudget budget (65536 * 4 + 1000);
    // Takes 262144 of the 263144 bytes, leaving 1000.
    EXPECT_EQ (fetch ("brim-file:f32:std:n=65536:samples/other.wav").getSize(), (size_t) 65536 * 4);
    EXPECT_FALSE (TokenBudget::wasExceeded());
    // The same request again no longer fits into the remaining 1000 bytes, so the result is empty
    // instead of shortened.
    EXPECT_TRUE (fetch ("brim-file:f32:std:n=65536:samples/other.wav").isEmpty());
    EXPECT_TRUE (TokenBudget::wasExceeded());
    // Both requests count as missing files, the one refused by the budget included.
    EXPECT_EQ (TokenBudget::getMissingFiles(), 2);
}

// A missing sample's silence is written as a text, never as bytes: the text
// must be what JUCE's encoders give for that many zero bytes, padding and
// stated size included, or a state would not save back as it came.
TEST (FileToken, SilenceIsTheTextTheEncodersWriteForZeros)
{
    const auto missing = [] (const juce::String&, juce::MemoryBlock&) { return false; };
    // The small counts give byte sizes with each remainder modulo three, so every form of padding
    // is met: for 16-bit values 1, 2 and 3 make 2, 4 and 6 bytes. A count of 0 covers the empty
    // text, and 100001 a long one.
    for (const char* kind : { "std", "mb" })
        for (const char* type : { "f32", "i16.1" })
            for (int count : { 0, 1, 2, 3, 4, 5, 100001 })
            {
                const auto token = juce::String ("brim-file:") + type + ":" + kind + ":n=" + juce::String (count)
                                   + ":samples/gone.wav";
                SCOPED_TRACE (token);
                const juce::MemoryBlock zeros ((size_t) count * (juce::String (type) == "f32" ? 4 : 2), true);
                const auto expected = juce::String (kind) == "mb"
                                          ? zeros.toBase64Encoding()
                                          : juce::Base64::toBase64 (zeros.getData(), zeros.getSize());
                // Goes through decodeStateText, which puts the text for a token straight into the
                // state; fetchFileToken would hand over bytes instead.
                EXPECT_EQ (decodeStateText (token, missing), expected);
            }
}

// The keyframes of a wave source name one file: within one state's decoding
// it is fetched and decoded once, and charged once.
TEST (FileToken, OneStatesTokensDecodeEachFileOnce)
{
    std::vector<float> ramp (4096);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / 4096.0f;
    const auto wav = writeWavBytes ({ floatBytes (ramp).getData() }, 4096, 32, true, 44100);
    // Counts only the loads that found the file, so it shows how often the audio was really
    // fetched.
    int loads = 0;
    const PatchEntryLoader loader = [&wav, &loads] (const juce::String& path, juce::MemoryBlock& b) {
        if (path != "samples/ramp.wav")
            return false;
        ++loads;
        b = wav;
        return true;
    };
    FileToken t;
    // 64 keyframes of 64 values each cover the 4096 frames of the ramp exactly once.
    const int keyframes = 64;
    // The decoded file takes 16384 bytes and one keyframe 256.
    const juce::int64 decodedOnce = 4096 * 4, perKeyframe = 64 * 4;
    for (bool scoped : { false, true })
    {
        loads = 0;
        // 16384 bytes for one decoded file and 64 times 256 for the keyframes make 32768, with
        // nothing to spare: a second charge for the decoded file cannot fit beside all the
        // keyframes. Each pass starts with a fresh budget.
        TokenBudget budget (decodedOnce + keyframes * perKeyframe);
        // Holds the scope only in the second pass. While it exists, tokens naming the same file
        // share one decoded copy; it is destroyed at the end of the pass, before the budget it was
        // charged to.
        std::optional<DecodedAudioScope> scope;
        if (scoped)
            scope.emplace();
        int right = 0;
        for (int k = 0; k < keyframes; ++k)
        {
            ASSERT_TRUE (parseFileToken ("brim-file:f32@" + juce::String (k * 64) + ":std:n=64:samples/ramp.wav", t));
            const auto frame = fetchFileToken (t, loader);
            // The ramp never goes below 0, so -1 marks a keyframe that came back empty or with the
            // wrong size.
            float first = -1.0f;
            if (frame.getSize() == 64 * 4)
                std::memcpy (&first, frame.getData(), 4);
            // Keyframe k starts at frame k * 64, so keyframe 32 has to begin with 2048/4096 = 0.5.
            // The division is exact, which allows the comparison with ==.
            right += first == (float) (k * 64) / 4096.0f ? 1 : 0;
        }
        EXPECT_EQ (loads, scoped ? 1 : keyframes);
        // Unscoped, every keyframe decodes the file again, and the budget that
        // holds the wave and its keyframes runs out.
        EXPECT_EQ (right == keyframes, scoped);
        EXPECT_EQ (TokenBudget::wasExceeded(), ! scoped);
    }

    // A whole state read back: its keyframes fetch and decode the file once.
    juce::String json = "{\"keyframes\":[";
    // Builds the same 64 tokens as above, now inside a JSON text.
    for (int k = 0; k < keyframes; ++k)
        json << (k > 0 ? "," : "") << "{\"wave_data\":\"brim-file:f32@" << k * 64 << ":std:n=64:samples/ramp.wav\"}";
    json << "]}";
    juce::XmlElement state ("State");
    state.setAttribute ("encoding", "none");
    state.setAttribute ("format", "json");
    state.addTextElement (json);
    // The counter still holds the loads of the last pass.
    loads = 0;
    juce::String text;
    // No DecodedAudioScope is open here any more, so the single load counted below shows that
    // decodeStateElement shares decoded files by itself.
    ASSERT_TRUE (decodeStateElement (state, loader, text));
    EXPECT_EQ (loads, 1);
    // The last keyframe, frames 4032 to 4095, shows that the shared copy still serves the right
    // part of the file at the end.
    const auto lastFrame = floatBytes (std::vector<float> (ramp.end() - 64, ramp.end()));
    EXPECT_TRUE (text.contains ("\"" + juce::Base64::toBase64 (lastFrame.getData(), lastFrame.getSize()) + "\""));
}

TEST (AudioHelpers, WavHeaderLayoutAndForgedLengths)
{
    const juce::int16 s[] = { 1, -2, 3 };
    // The plain 16-bit header has 44 bytes, and three samples add 6, which makes 50.
    const auto wav = writeWavBytes ({ s }, 3, 16, false, 48000);
    ASSERT_EQ (wav.getSize(), 50u);
    const auto* b = static_cast<const char*> (wav.getData());
    EXPECT_EQ (std::memcmp (b, "RIFF", 4), 0);
    // The RIFF size leaves out its own 8-byte opening: 50 - 8 = 42.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 4), 42u);
    // Byte 24 holds the sample rate and byte 40 the length of the audio data in bytes.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 24), 48000u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + 40), 6u);
    EXPECT_EQ (sniffAudioFormat (wav), "wav");

    std::vector<float> channel;
    ASSERT_TRUE (readAudioChannel (wav, 0, channel));
    ASSERT_EQ (channel.size(), 3u);
    // Samples are scaled by 32768, so -2 reads as -2/32768.
    EXPECT_FLOAT_EQ (channel[1], -2.0f / 32768.0f);

    // A header that claims four gigabytes of audio over a few bytes.
    auto forged = wav;
    juce::uint32 huge = 0xfffffff0u;
    // Overwrites the data length in the header and leaves the six bytes of audio as they are.
    std::memcpy (static_cast<char*> (forged.getData()) + 40, &huge, 4);
    ASSERT_TRUE (readAudioChannel (forged, 0, channel));
    // The whole file is 50 bytes, so no more than 25 values of 16 bits can come from it whatever
    // the header claims. Reading still succeeds with what is there.
    EXPECT_LE (channel.size(), 25u);
}

//==============================================================================
TEST (JsonScan, BackslashAtTheEndOfTheText)
{
    // The texts stop inside a string, right after a backslash, after a key or after a complete
    // object. The scan must not step over the end when it skips an escaped character, and finds at
    // most one pair in each.
    for (const char* text : { "\"abc\\", "{\"a\":\"x\\", "{\"a\\\":1", "\"", "{\"k\":", "{\"k\" : \"v\"}\\" })
    {
        const auto records = scanJsonPairs (text);
        EXPECT_LE (records.size(), 1u) << text;
    }
    // Gives one record for each key in the order of the text, containers included: name,
    // sample_rate, x, keyframes and a. The escaped quote inside the last value does not end it.
    const auto r =
        scanJsonPairs ("{\"name\":\"Pad\",\"sample_rate\":48000,\"x\":{\"keyframes\":[{\"a\":\"b\\\"c\"}]}}");
    ASSERT_EQ (r.size(), 5u);
    EXPECT_EQ (r[2].key, "x");
    EXPECT_FALSE (r[2].isString);
    EXPECT_EQ (r[3].keyframeIndex, 0);
    // The name and the sample rate come from the outermost object and still apply to a pair nested
    // inside x and its keyframes.
    EXPECT_EQ (r[4].currentName, "Pad");
    EXPECT_EQ (r[4].currentSampleRate, 48000.0);
    EXPECT_EQ (r[4].key, "a");
}

namespace
{
// Builds one component with the given number of keyframes, each a wave of 2048 floats as Base64.
// The first keyframe and the later ones may use different dialects. The name follows the
// keyframes, so an encoder has to look ahead to find it.
juce::String keyframes (int component, int frames, Base64Kind firstKind, Base64Kind laterKind)
{
    juce::String json ("{\"keyframes\":[");
    for (int k = 0; k < frames; ++k)
    {
        std::vector<float> wave (2048);
        // The factor k + 1 + component * 7 differs for each wave used here: 1 to 4 for component 0
        // and 8 to 11 for component 1. No two components are equal audio, which the archive would
        // store only once.
        for (size_t i = 0; i < wave.size(); ++i)
            wave[i] = std::sin ((float) i * 0.01f * (float) (k + 1 + component * 7));
        const auto bytes = floatBytes (wave);
        const auto kind = k == 0 ? firstKind : laterKind;
        json << (k > 0 ? "," : "") << "{\"position\":" << k << ",\"wave_data\":\""
             << encodeBase64 (bytes.getData(), bytes.getSize(), kind) << "\"}";
    }
    json << "],\"name\":\"Comp" << component << "\"}";
    return json;
}
} // namespace

// The four keyframes of a component are laid end to end in one file, 2048 values each, and each
// token points at its own part by an offset: 0, 2048, 4096 and 6144. The files are numbered by
// component and carry its name.
TEST (JsonBlobs, LumaroWavetablesBecomeOneFilePerComponent)
{
    ArchiveFixture f;
    StateSampleContext c (f.archive, 7, "plugin.lumaro");
    const juce::String json = "{\"components\":[" + keyframes (0, 4, Base64Kind::standard, Base64Kind::standard) + ","
                              + keyframes (1, 4, Base64Kind::standard, Base64Kind::standard) + "]}";

    const auto encoded = encodeJsonBlobs (json, c);
    EXPECT_EQ (f.archive.getNumPending(), 2);
    for (int offset : { 0, 2048, 4096, 6144 })
    {
        EXPECT_TRUE (encoded.contains ("brim-file:f32@" + juce::String (offset)
                                       + ":std:n=2048:samples/7_lumaro_Wavetable 1 - Comp0.wav"));
        EXPECT_TRUE (encoded.contains ("brim-file:f32@" + juce::String (offset)
                                       + ":std:n=2048:samples/7_lumaro_Wavetable 2 - Comp1.wav"));
    }
    // The samples are still pending here; the loader finds them without a commit.
    EXPECT_EQ (decodeJsonTokens (encoded, f.loader()), json);
}

// The keyframes share a file only if they use the same dialect as the first one. The two others
// stay in the text as number lists that name their own dialect, so each comes back in the form it
// had.
TEST (JsonBlobs, KeyframeOfTheOtherDialectStaysOutOfTheFile)
{
    ArchiveFixture f;
    StateSampleContext c (f.archive, 7, "plugin.lumaro");
    const auto json = keyframes (0, 3, Base64Kind::standard, Base64Kind::memoryBlock);
    const auto encoded = encodeJsonBlobs (json, c);
    EXPECT_TRUE (encoded.contains ("brim-file:f32@0:std:n=2048:"));
    // The first and the last token are at the same place, so there is exactly one.
    EXPECT_EQ (encoded.indexOf ("brim-file:"), encoded.lastIndexOf ("brim-file:"));
    EXPECT_TRUE (encoded.contains ("brim-f32:mb:"));
    EXPECT_EQ (decodeJsonTokens (encoded, f.loader()), json);
}

// The limit depends on the module type, the key and a "length" in the same object; the table below
// changes one of these at a time.
TEST (JsonBlobs, ALumaroSampleTokenGivesNoMoreThanItsSampleReads)
{
    // A sample reads its length in 16-bit values, or twice that from the
    // older form of 32-bit floats: a token beside a "length" in its object
    // gives at most that much (here from a missing file, so silence) and a
    // cut is noted; every other token gives its whole count.
    const auto missing = [] (const juce::String&, juce::MemoryBlock&) { return false; };
    auto token = [] (int channel, int count) {
        return "\"brim-file:i16." + juce::String (channel) + ":std:n=" + juce::String (count) + ":samples/gone.wav\"";
    };
    // The text expected for count 16-bit zeros, which is what a missing file decodes to.
    auto silentValues = [] (int count) {
        return encodeBase64 (juce::MemoryBlock ((size_t) count * 2, true).getData(), (size_t) count * 2,
                             Base64Kind::standard);
    };
    struct Case
    {
        const char* what;
        juce::String type, json;
        int values; // what the token gives
        bool noted;
        const char* key = "samples";
    };
    // A length of 100 allows 200 values, so 5000 are cut to 200, while a token for exactly 200
    // passes without a note. 10.7 is cut to 10 and allows 20, and -3 allows none. The length may
    // come after the samples, but one in an enclosing object does not count.
    const Case cases[] = {
        { "past twice the length", "plugin.lumaro",
          "{\"sample\":{\"length\":100,\"samples\":" + token (0, 5000) + ",\"samples_stereo\":" + token (1, 5000)
              + "}}",
          200, true },
        { "the older form's twice the length", "plugin.lumaro",
          "{\"sample\":{\"length\":100,\"samples\":" + token (0, 200) + "}}", 200, false },
        { "the length after the samples", "plugin.lumaro.sampler",
          "{\"samples\":" + token (0, 5000) + ",\"length\":10.7,\"name\":\"x\"}", 20, true },
        { "a length of no use", "plugin.lumaro", "{\"length\":-3,\"samples\":" + token (0, 50) + "}", 0, true },
        { "the length of another object", "plugin.lumaro",
          "{\"length\":10,\"sample\":{\"samples\":" + token (0, 5000) + "}}", 5000, false },
        { "another card", "util.text", "{\"length\":10,\"samples\":" + token (0, 5000) + "}", 5000, false },
        { "another key", "plugin.lumaro", "{\"length\":10,\"audio_file\":" + token (0, 5000) + "}", 5000, false,
          "audio_file" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Collects the notes made while it is in scope, so each case sees only its own.
        StateNoteScope notes;
        const auto decoded = juce::JSON::parse (decodeJsonTokens (c.json, missing, c.type));
        // Some cases put the pair in a "sample" object and others at the root; without such an
        // object the lookup falls back to the root itself.
        const auto* sample = decoded.getProperty ("sample", decoded).getDynamicObject();
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->getProperty (c.key).toString(), silentValues (c.values));
        if (sample->hasProperty ("samples_stereo"))
            EXPECT_EQ (sample->getProperty ("samples_stereo").toString(), silentValues (c.values));
        // The first case cuts both channels, yet expects a single note: the same remark is not
        // repeated for the second channel.
        EXPECT_EQ (notes.getNotes().size(), c.noted ? 1 : 0) << notes.getNotes().joinIntoString ("\n");
        // The note gives the count asked for and the length in frames, which is half the number of
        // values allowed: 200 values for 100 frames.
        if (c.noted)
            EXPECT_EQ (notes.getNotes()[0], "names more sample data than its sample's length holds ("
                                                + juce::String (c.json.contains ("n=5000") ? 5000 : 50) + " values for "
                                                + juce::String (c.values / 2) + " frames); the rest was left out.");
    }
}

// The right channel joins the left in a stereo file only if both have the same size. With 199
// bytes against 200 the file stays mono, and the right channel is kept in the text as a byte list,
// since an odd size does not split into 16-bit values.
TEST (JsonBlobs, LumaroSamplesStereoMonoAndRates)
{
    auto pcm = [] (int frames, int seed) { return pseudoRandomBytes ((size_t) frames * 2, seed); };
    struct Case
    {
        const char* rate;
        int expectedRate;
        int rightBytes;
        int channels;
    };
    // A rate of 0 falls back to 44100; others are held between 1000 and 768000, so 500 becomes
    // 1000 and 3000000 becomes 768000.
    const Case cases[] = { { "0", 44100, 200, 2 }, { "3000000", 768000, 200, 2 }, { "500", 1000, 199, 1 } };
    for (auto& k : cases)
    {
        ArchiveFixture f;
        StateSampleContext c (f.archive, 2, "plugin.lumaro");
        const auto left = pcm (100, 1);
        const auto right = pseudoRandomBytes ((size_t) k.rightBytes, 2);
        const juce::String json = juce::String ("{\"name\":\"Kick\",\"sample_rate\":") + k.rate + ",\"samples\":\""
                                  + stdBase64 (left) + "\",\"samples_stereo\":\"" + stdBase64 (right) + "\"}";
        const auto encoded = encodeJsonBlobs (json, c);
        ASSERT_EQ (f.archive.getNumPending(), 1) << k.rate;

        juce::MemoryBlock wav;
        ASSERT_TRUE (f.archive.findSample ("samples/2_lumaro_Sample - Kick.wav", wav));
        const auto* h = static_cast<const char*> (wav.getData());
        // Byte 22 of the WAV header is the channel count, byte 24 the sample rate.
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianShort (h + 22), k.channels);
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (h + 24), k.expectedRate);
        EXPECT_EQ (encoded.contains ("brim-file:i16.1:"), k.channels == 2);
        if (k.channels == 1)
            EXPECT_TRUE (encoded.contains ("\"samples_stereo\":\"brim-u8:std:"));
        // The rate in the JSON text is not touched when the file gets a corrected one, so the
        // state still comes back unchanged.
        EXPECT_EQ (decodeJsonTokens (encoded, f.loader()), json);
    }
}

TEST (JsonBlobs, LumaroWavetableAudioTakesItsRateFromTheNextElevenPairs)
{
    // fillers: pairs between the audio and its rate; rates: the numbers (or
    // quoted texts) of the rate pairs that follow them.
    struct Case
    {
        int fillers;
        const char* rates;
        int expectedRate;
    };
    // With 10 pairs in between, the rate is the eleventh pair and is used; with 11 it is the
    // twelfth, and 44100 is taken. Of two rates in reach the later one wins, a quoted number is
    // ignored, 22050.9 is cut to 22050, and the limits 1000 and 768000 hold here too.
    const Case cases[] = {
        { 0, "", 44100 },         { 0, "48000", 48000 },        { 10, "48000", 48000 },
        { 11, "48000", 44100 },   { 0, "22050,96000", 96000 },  { 0, "\"48000\"", 44100 },
        { 0, "500", 1000 },       { 0, "3000000", 768000 },     { 3, "22050.9", 22050 },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String (k.fillers) + " / " + k.rates);
        ArchiveFixture f;
        StateSampleContext c (f.archive, 3, "plugin.lumaro");
        juce::String json ("{\"name\":\"Glass\",\"audio_file\":\"" + stdBase64 (pseudoRandomBytes (200, 5)) + "\"");
        for (int i = 0; i < k.fillers; ++i)
            json << ",\"f" << i << "\":" << i;
        // An empty rate text gives no tokens, so that case has no rate pair at all.
        for (const auto& rate : juce::StringArray::fromTokens (k.rates, ",", ""))
            json << ",\"audio_sample_rate\":" << rate;
        json << "}";

        const auto encoded = encodeJsonBlobs (json, c);
        EXPECT_TRUE (encoded.contains ("\"audio_file\":\"brim-file:i16.0:std:n=100:samples/3_lumaro_Wavetable audio - "
                                       "Glass.wav\""))
            << encoded;
        juce::MemoryBlock wav;
        ASSERT_TRUE (f.archive.findSample ("samples/3_lumaro_Wavetable audio - Glass.wav", wav));
        const auto* h = static_cast<const char*> (wav.getData());
        // This audio is a single channel; its 200 bytes are the 100 values named in the token.
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianShort (h + 22), 1);
        EXPECT_EQ ((int) juce::ByteOrder::littleEndianInt (h + 24), k.expectedRate);
        EXPECT_EQ (decodeJsonTokens (encoded, f.loader()), json);
    }
}

TEST (JsonBlobs, EscapesAudioLabelsAndPlainModules)
{
    ArchiveFixture f;
    StateSampleContext c (f.archive, 4, "util.sampler");
    auto escaped = stdBase64 (pseudoRandomBytes (150, 3));
    ASSERT_EQ (escaped.length(), 200);
    // Replaces two characters by an escaped slash, so the length stays 200. Decoding would write
    // the slash without its backslash, so a blob with escapes has to stay as it is, which the
    // check on the encoded text below confirms.
    escaped = escaped.substring (0, 100) + "\\/" + escaped.substring (102);
    const juce::String json =
        "{\"name\":\"Pad\",\"audio\":\"" + stdBase64 (monoWav16 (64, 1)) + "\",\"other\":\"" + escaped + "\"}";
    const auto encoded = encodeJsonBlobs (json, c);
    // The Base64 holds a complete WAV file, so the token is of type "file" and the bytes are
    // stored unchanged instead of being read as raw samples.
    EXPECT_TRUE (encoded.contains ("\"audio\":\"brim-file:file:std:"));
    EXPECT_TRUE (encoded.contains ("samples/4_util_sampler_Library - Pad.wav"));
    EXPECT_TRUE (encoded.contains (escaped));
    EXPECT_EQ (decodeJsonTokens (encoded, f.loader()), json);
}

// A name attribute that shares the blob attribute's beginning labels it, as osc_name does for
// osc_data. Otherwise tag, index and name are used as far as they exist, and with none of these
// the attribute's name comes before the tag. A lane with a curve gets its own word for index 2,
// while index 8 stays a number. An index too long for an integer is kept as text, and a label
// handed down from the parent serves an element that has nothing of its own.
TEST (XmlBlobs, Labels)
{
    auto make = [] (const char* text) { return juce::parseXML (text); };
    EXPECT_EQ (blobLabel (*make ("<Osc osc_data='x' osc_name='Saw'/>"), "osc_data", {}), "osc Saw");
    EXPECT_EQ (blobLabel (*make ("<Slot index='3' name='Pad'/>"), "data", {}), "Slot 3 - Pad");
    EXPECT_EQ (blobLabel (*make ("<Voice/>"), "sample", {}), "sample Voice");
    EXPECT_EQ (blobLabel (*make ("<Lane index='2' curve='1' name='Big'/>"), "x", {}), "Clap - Big");
    EXPECT_EQ (blobLabel (*make ("<Lane index='8' curve='1'/>"), "data", {}), "Lane 8");
    EXPECT_EQ (blobLabel (*make ("<Lane index='99999999999999999999' curve='1'/>"), "data", {}),
               "Lane 99999999999999999999");
    EXPECT_EQ (blobLabel (*make ("<Part/>"), {}, "Inherited"), "Inherited");
}

TEST (XmlBlobs, AttributesAndTextsRoundTrip)
{
    ArchiveFixture f;
    StateSampleContext c (f.archive, 5, "plugin.pinecrest");
    const auto wave = stdBase64 (floatBytes (std::vector<float> (64, 0.25f)));
    const auto curve = stdBase64 (pseudoRandomBytes (90, 4));
    auto xml = juce::parseXML ("<S><WAVETABLE slot='1' name='Glass' data='" + wave + "'/><Curve> " + curve
                               + "</Curve><Curve>" + curve + "</Curve></S>");
    // Kept as text because encoding and decoding both change the tree in place.
    const auto original = xml->toString();
    encodeXmlBlobs (*xml, c, {});

    EXPECT_TRUE (xml->getChildElement (0)->getStringAttribute ("data").startsWith ("brim-file:f32:std:n=64:"));
    EXPECT_EQ (xml->getChildElement (1)->getAllSubText(), " " + curve); // leading space: not looked at
    // The same curve without the leading space is recognised, so the space alone kept the other
    // one as it was.
    EXPECT_TRUE (xml->getChildElement (2)->getAllSubText().startsWith ("brim-"));
    // Only the wavetable becomes a file; the curve is written as a number list inside the element.
    EXPECT_EQ (f.archive.getNumPending(), 1);

    decodeXmlTokens (*xml, f.loader());
    EXPECT_EQ (xml->toString(), original);
}

//==============================================================================
namespace
{
// Encodes one module state and decodes it again through the fixture's archive. A state the encoder
// refuses gives "<not encoded>", which cannot be mistaken for a decoded state. With keep set, the
// caller also gets the encoded element to look at.
juce::String roundTrip (ArchiveFixture& f, int id, const juce::String& type, const juce::String& text,
                        std::unique_ptr<juce::XmlElement>* keep = nullptr)
{
    auto element = encodeStateElement (id, type, text, f.archive);
    if (element == nullptr)
        return "<not encoded>";
    juce::String decoded;
    // Decodes from the printed XML, not from the element in memory, so whatever printing and
    // parsing would lose shows up in the result.
    auto reparsed = juce::parseXML (element->toString());
    EXPECT_TRUE (decodeStateElement (*reparsed, f.loader(), decoded));
    if (keep != nullptr)
        *keep = std::move (element);
    return decoded;
}

// Builds the text a hosted processor's state takes: XML in JUCE's binary wrapping, then in the
// memory-block dialect of Base64.
juce::String binaryXmlState (const juce::XmlElement& xml)
{
    juce::MemoryBlock b;
    juce::AudioProcessor::copyXmlToBinary (xml, b);
    return b.toBase64Encoding();
}
} // namespace

// The prefix is a run of "key=number;" pairs at the start of the text. Keys are lower case and
// shorter than nine letters; values are short and numeric, may be empty, negative or fractional.
// The run ends at the first pair that does not fit, so "x=abc;" stays in the rest, and a text of
// nothing but pairs leaves an empty rest.
TEST (StatePrefix, Pairs)
{
    EXPECT_EQ (splitStatePrefix ("w=420;h=300;ABC").first, "w=420;h=300;");
    EXPECT_EQ (splitStatePrefix ("w=;rest").first, "w=;");
    EXPECT_EQ (splitStatePrefix ("W=420;x").first, "");
    EXPECT_EQ (splitStatePrefix ("abcdefghi=1;x").first, "");
    EXPECT_EQ (splitStatePrefix ("w=1234567890123;x").first, "");
    EXPECT_EQ (splitStatePrefix ("w=1;v=-1.5;x=abc;").first, "w=1;v=-1.5;");
    EXPECT_EQ (splitStatePrefix ("w=1;").second, "");
}

TEST (ModuleState, HostedCardWithBinaryXml)
{
    ArchiveFixture f;
    juce::XmlElement inner ("PLUGIN");
    inner.setAttribute ("gain", 0.5);
    inner.createNewChildElement ("Table")->setAttribute ("data", stdBase64 (pseudoRandomBytes (96, 5)));
    const auto text = "w=420;h=300;" + binaryXmlState (inner);

    std::unique_ptr<juce::XmlElement> element;
    // Three layers are undone and rebuilt here, the prefix, the Base64 and the binary XML, and the
    // text must still match to the last character.
    EXPECT_EQ (roundTrip (f, 3, "plugin.x", text, &element), text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("prefix"), "w=420;h=300;");
    EXPECT_EQ (element->getStringAttribute ("encoding"), "base64");
    EXPECT_EQ (element->getStringAttribute ("format"), "xml");
}

TEST (ModuleState, JsonWithTrailingNul)
{
    ArchiveFixture f;
    const juce::String json = "{\"a\": 1, \"b\": \"" + juce::String::repeatedString ("x", 70) + "\"}";
    juce::MemoryBlock bytes (json.toRawUTF8(), json.getNumBytesAsUTF8());
    // Appends one byte, the terminator of the empty string, as a state saved with its closing zero
    // would have.
    bytes.append ("", 1);
    const auto text = bytes.toBase64Encoding();

    std::unique_ptr<juce::XmlElement> element;
    const auto decoded = roundTrip (f, 1, "util.x", text, &element);
    EXPECT_EQ (decoded, text);
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("format"), "json");
    // The zero cannot be written in XML text, so an attribute records it and decoding puts it
    // back.
    EXPECT_TRUE (element->getBoolAttribute ("nul"));
}

TEST (ModuleState, InnerZipArchives)
{
    ArchiveFixture f;
    // Packs the entries in the given order with a fixed time. The builder takes ownership of each
    // stream, and the stream keeps its own copy of the data.
    auto zipOf = [] (const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries) {
        juce::ZipFile::Builder b;
        for (auto& [name, data] : entries)
            b.addEntry (new juce::MemoryInputStream (data, true), 9, name, juce::Time (2001, 1, 1, 0, 0));
        juce::MemoryBlock out;
        juce::MemoryOutputStream s (out, false);
        b.writeToStream (s, nullptr);
        s.flush();
        return out;
    };

    // An archive without entries is not taken apart and stays in its original text.
    EXPECT_EQ (roundTrip (f, 1, "util.x", zipOf ({}).toBase64Encoding()), "<not encoded>");

    const juce::String xmlText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Kit name=\"K\"/>\r\n";
    // One entry of each kind: audio in a folder written with a backslash, XML with its own header
    // and line ends, and bytes that are neither. Only the file's own name, Kick, goes into the
    // sample's label.
    const auto archive = zipOf ({ { "Kit\\Kick.wav", monoWav16 (300, 9) },
                                  { "kit.xml", juce::MemoryBlock (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8()) },
                                  { "blob.bin", pseudoRandomBytes (40, 1) } });
    const auto text = archive.toBase64Encoding();

    std::unique_ptr<juce::XmlElement> element;
    const auto decoded = roundTrip (f, 2, "util.x", text, &element);
    ASSERT_NE (element, nullptr);
    EXPECT_NE (decoded, text); // rebuilt with other time stamps and compression
    // Compares the entries instead of the zip bytes, which is the most a rebuilt archive can
    // promise.
    EXPECT_TRUE (sameZipContents (decoded, text));
    ASSERT_EQ (element->getNumChildElements(), 3);
    // The dialect is "none" because an entry holds plain bytes; there is no Base64 text to
    // restore.
    EXPECT_TRUE (element->getChildElement (0)->getStringAttribute ("file").startsWith ("brim-file:file:none:"));
    EXPECT_TRUE (element->getChildElement (0)->getStringAttribute ("file").endsWith ("samples/2_util_x_Kick.wav"));
    EXPECT_EQ (element->getChildElement (1)->getStringAttribute ("format"), "xml");
    EXPECT_TRUE (element->getChildElement (2)->hasAttribute ("base64"));
}

TEST (ModuleState, ValueTrees)
{
    ArchiveFixture f;
    juce::ValueTree tree ("Root");
    tree.setProperty ("d", 0.1, nullptr);
    tree.setProperty ("i", 42, nullptr);
    tree.setProperty ("l", (juce::int64) 1 << 40, nullptr);
    tree.setProperty ("b", true, nullptr);
    tree.setProperty ("s", "text", nullptr);
    tree.appendChild (juce::ValueTree ("Child"), nullptr);
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        tree.writeToStream (out);
    }
    const auto text = bytes.toBase64Encoding();

    std::unique_ptr<juce::XmlElement> element;
    EXPECT_EQ (roundTrip (f, 1, "util.x", text, &element), text);
    ASSERT_NE (element, nullptr);
    auto* root = element->getChildElement (0);
    // 17 significant digits are enough to read any double back exactly.
    EXPECT_EQ (root->getStringAttribute ("d"), "0.10000000000000001");
    // XML attributes are all text. This list records that d was a double, i an int, l a 64-bit
    // int, b a bool and s a string, without which the binary tree could not be rebuilt byte for
    // byte.
    EXPECT_EQ (root->getStringAttribute ("brim-types"), "d:d,i:i,l:l,b:b,s:s");

    // A property holding binary data has no place among those types, so the whole tree is refused
    // instead of being saved with a loss.
    tree.setProperty ("blob", juce::var (juce::MemoryBlock (100, true)), nullptr);
    bytes.reset();
    {
        juce::MemoryOutputStream out (bytes, false);
        tree.writeToStream (out);
    }
    EXPECT_EQ (roundTrip (f, 1, "util.x", bytes.toBase64Encoding()), "<not encoded>");
}

TEST (ModuleState, ForgedValueTreeCountsAreRefusedQuickly)
{
    // A tree stream claiming two billion children (JUCE would reserve storage for them).
    juce::MemoryBlock bytes;
    {
        juce::MemoryOutputStream out (bytes, false);
        // The parts follow the order in which a value tree is streamed: type name, number of
        // properties, number of children. The string after them gives the block some more bytes,
        // but far fewer than that many children would need.
        out.writeString ("T");
        out.writeCompressedInt (0);
        out.writeCompressedInt (2000000000);
        out.writeString (juce::String::repeatedString ("p", 80));
    }
    ArchiveFixture f;
    StateSampleContext c (f.archive, 1, "util.x");
    juce::XmlElement element ("State");
    EXPECT_FALSE (encodeBinaryState (element, bytes, c));
    // An empty block is refused as well.
    EXPECT_FALSE (encodeBinaryState (element, juce::MemoryBlock(), c));
}

TEST (ModuleState, TextsThatStayVerbatim)
{
    ArchiveFixture f;
    // Laid out otherwise than JUCE writes it: the rebuilt text would differ.
    const juce::String oddXml = "<Root   a='1'>\n\t<Child/>\n</Root>" + juce::String::repeatedString (" ", 40);
    // The encoder accepts a text only if it can be rebuilt exactly, so a different layout is
    // enough to refuse it.
    EXPECT_EQ (roundTrip (f, 1, "util.x", oddXml), "<not encoded>");

    const auto plain = juce::String::repeatedString ("just words ", 8);
    EXPECT_EQ (roundTrip (f, 1, "util.x", plain), "<not encoded>");

    // The prefix is split off first, so the blob after it starts the element's text. 96 bytes
    // would also divide into floats, but these random ones are written as 16-bit numbers.
    const auto curve = "v=2;" + stdBase64 (pseudoRandomBytes (96, 6));
    std::unique_ptr<juce::XmlElement> element;
    EXPECT_EQ (roundTrip (f, 1, "util.drawlfo", curve, &element), curve);
    ASSERT_NE (element, nullptr);
    EXPECT_TRUE (element->getAllSubText().startsWith ("brim-i16:std:"));

    // Refused states and plain number lists must leave no samples behind in the archive.
    EXPECT_EQ (f.archive.getNumPending(), 0);
}

TEST (ModuleState, ElementsThatDoNotDecode)
{
    juce::String text;
    // In order: an unknown format, an element with no content, a value tree given as text instead
    // of an element, a zip entry whose file token does not parse, and one whose Base64 is invalid.
    // Each has to fail without a loader being there to call.
    for (const char* xml : { "<State encoding='none' format='binary'>x</State>", "<State format='xml'/>",
                             "<State format='valuetree'>text</State>",
                             "<State encoding='base64' format='zip'><Entry name='a' file='nonsense'/></State>",
                             "<State encoding='base64' format='zip'><Entry name='a' base64='***'/></State>" })
        EXPECT_FALSE (decodeStateElement (*juce::parseXML (xml), {}, text)) << xml;

    // A missing file stands for silence of the stated length; a token asking
    // for 4 GB of it (2^30 floats) is more than one state may hold, and says so.
    TokenBudget load (1 << 20);
    // 1000 floats are 4000 zero bytes, well inside the budget of 1048576.
    auto shortSilence = juce::parseXML ("<State encoding='none' format='text'>brim-file:f32:std:n=1000:samples/x.wav</State>");
    ASSERT_TRUE (decodeStateElement (*shortSilence, {}, text));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (decodeStandardBase64 (text, bytes));
    EXPECT_EQ (bytes, juce::MemoryBlock (4000, true));
    auto huge =
        juce::parseXML ("<State encoding='none' format='text'>brim-file:f32:std:n=1073741824:samples/x.wav</State>");
    // Tells a state refused for its size from one that is malformed; both return false.
    bool tooLarge = false;
    EXPECT_FALSE (decodeStateElement (*huge, {}, text, &tooLarge));
    EXPECT_TRUE (tooLarge);
    // The refused token counts as a missing file too.
    EXPECT_EQ (TokenBudget::getMissingFiles(), 2);
}

TEST (ModuleState, HugeNumberListIsBoundedByTheStateLimit)
{
    std::string list ("brim-u8:std:");
    // A million sevens and one more below make 1000001 bytes. The last one is added apart so that
    // the list does not end in a space.
    for (int i = 0; i < 1000000; ++i)
        list += "7 ";
    list += "7";
    juce::XmlElement state ("State");
    state.setAttribute ("encoding", "none");
    state.setAttribute ("format", "text");
    state.addTextElement (juce::String (list));

    juce::String text;
    ASSERT_TRUE (decodeStateElement (state, {}, text));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (decodeStandardBase64 (text, bytes));
    EXPECT_EQ (bytes.getSize(), 1000001u);

    // The limits are shared by the whole process, so they are copied here and put back at the end.
    // The check in between is an EXPECT, which carries on after a failure; an ASSERT would return
    // and leave the small limit in force.
    const auto saved = getPatchLimits();
    getPatchLimits().maxStateBytes = 1 << 20;
    // The decoded bytes alone, 1000001, would fit into 1048576, yet the state is refused: the
    // limit covers more than the raw bytes. As Base64 they take 1333336 characters.
    EXPECT_FALSE (decodeStateElement (state, {}, text));
    getPatchLimits() = saved;
}

TEST (ModuleState, Base64Recognition)
{
    juce::MemoryBlock b;
    const auto bytes = pseudoRandomBytes (60, 8);
    EXPECT_TRUE (decodeMemoryBlockBase64 (bytes.toBase64Encoding(), b));
    EXPECT_EQ (b, bytes);
    EXPECT_TRUE (decodeStandardBase64 (stdBase64 (bytes), b));
    // A stated length far beyond what follows the dot is refused before anything is allocated.
    EXPECT_FALSE (decodeMemoryBlockBase64 ("2000000000." + juce::String::repeatedString ("A", 80), b));
    // The number 60 is right, but encoding would write it without the leading zero, so this text
    // could not be rebuilt and is not accepted.
    EXPECT_FALSE (
        decodeMemoryBlockBase64 ("060." + bytes.toBase64Encoding().fromFirstOccurrenceOf (".", false, false), b));
    // Padding may stand only at the end.
    EXPECT_FALSE (decodeStandardBase64 ("AB=C", b));

    Base64Kind kind;
    // 45 bytes make 60 characters, too few to tell a blob from an ordinary word; 48 bytes make the
    // 64 that are needed.
    EXPECT_FALSE (decodeAnyBase64 (stdBase64 (pseudoRandomBytes (45, 1)), b, kind)); // 60 characters
    EXPECT_TRUE (decodeAnyBase64 (stdBase64 (pseudoRandomBytes (48, 1)), b, kind));
    EXPECT_EQ (kind, Base64Kind::standard);
}

// A hosted card's state is this text, saved back as it came: the writer must
// give JUCE's own encoding, to the last character, for every length.
TEST (ModuleState, MemoryBlockBase64IsJucesOwn)
{
    // Sizes 0 to 7 meet each remainder modulo three, which decides how many bits the last
    // character carries. The large size covers a long text.
    for (size_t n : { 0, 1, 2, 3, 4, 5, 6, 7, 64, 65, 66, 100003 })
    {
        SCOPED_TRACE (n);
        const auto bytes = pseudoRandomBytes (n, (int) n);
        EXPECT_EQ (encodeMemoryBlockBase64 (bytes.getData(), bytes.getSize()), bytes.toBase64Encoding());
        // The prefix is written in front of the byte count and is not counted in it.
        EXPECT_EQ (encodeMemoryBlockBase64 (bytes.getData(), bytes.getSize(), "w=400;h=300;"),
                   "w=400;h=300;" + bytes.toBase64Encoding());
    }
    // With every bit set, any bit lost or added where characters cross byte borders changes the
    // text.
    juce::MemoryBlock ones (1000, true);
    std::memset (ones.getData(), 0xff, ones.getSize());
    EXPECT_EQ (encodeMemoryBlockBase64 (ones.getData(), ones.getSize()), ones.toBase64Encoding());
}

// Text has to be valid UTF-8 and not empty. The second argument allows one closing zero after at
// least one character; a zero on its own is not text either way.
TEST (ModuleState, TextDataCheck)
{
    auto block = [] (std::initializer_list<int> v) {
        juce::MemoryBlock b;
        for (int x : v)
        {
            const auto c = (char) x;
            b.append (&c, 1);
        }
        return b;
    };
    EXPECT_FALSE (isTextData ({}, true));
    EXPECT_FALSE (isTextData (block ({ 0 }), true));
    EXPECT_TRUE (isTextData (block ({ 'a', 0 }), true));
    EXPECT_FALSE (isTextData (block ({ 'a', 0 }), false));
    // The two bytes of U+00E9, a valid sequence outside ASCII.
    EXPECT_TRUE (isTextData (block ({ 0xc3, 0xa9 }), false));
    EXPECT_FALSE (isTextData (block ({ 0xc0, 0x80 }), false));       // overlong
    EXPECT_FALSE (isTextData (block ({ 0xed, 0xa0, 0x80 }), false)); // surrogate
    EXPECT_FALSE (isTextData (block ({ 0xe2, 0x82 }), false));       // cut off
    // Would encode a code point above U+10FFFF, the last one there is.
    EXPECT_FALSE (isTextData (block ({ 0xf5, 0x80, 0x80, 0x80 }), false));
}
