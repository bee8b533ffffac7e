// Stormhold's wavetable files and folders: the WAV walker against hostile
// headers, names to slots, oscillator files, zips, folder scans and
// start-up folders, the WAV images it writes, and the file writer.

#include "StormholdTestRig.h"
#include "engine/FileBytes.h"
#include "hosted/stormhold/engine/WavetableFiles.h"

#include <sys/stat.h>

using namespace stormhold_test;

namespace
{
// The cast keeps the bit pattern, so a size such as 0xFFFFFFF8 reaches the image unchanged, and
// writeInt puts the low byte first as RIFF requires.
void put32 (juce::MemoryOutputStream& out, std::uint32_t v) { out.writeInt ((int) v); }

// A RIFF/WAVE image: a "fmt " chunk (unless fmtSize is 0), extra chunks, then
// the data chunk as given.
juce::MemoryBlock makeWav (int format, int channels, int bits, const juce::MemoryBlock& data,
                           const std::vector<std::pair<std::string, juce::MemoryBlock>>& extra = {}, int fmtSize = 16,
                           std::uint32_t dataSizeField = 0xFFFFFFFFu)
{
    // Nothing is checked here: channel counts, bit depths and sizes go into the header as given,
    // so the same helper makes both good and broken files. With the default arguments the data
    // chunk's id sits at byte 36 and its samples start at byte 44.
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    // Placeholder for the RIFF size, which is patched below once the whole length is known.
    put32 (out, 0);
    out.write ("WAVE", 4);
    if (fmtSize > 0)
    {
        out.write ("fmt ", 4);
        put32 (out, (std::uint32_t) fmtSize);
        juce::MemoryOutputStream fmt;
        fmt.writeShort ((short) format);
        fmt.writeShort ((short) channels);
        fmt.writeInt (44100);
        // The product is taken in 64 bits because 65535 channels of 16 bits give 5780187000 bytes
        // a second, more than an int holds. The cast then keeps only the low 32 bits for the
        // field.
        fmt.writeInt ((int) (44100LL * channels * bits / 8));
        // Integer division, so one channel of 4 bits yields a block size of 0, and 65535 channels
        // of 16 bits give 131070, of which the field keeps the low 16 bits.
        fmt.writeShort ((short) (channels * bits / 8));
        fmt.writeShort ((short) bits);
        auto bytes = fmt.getMemoryBlock();
        // The sixteen bytes written above are cut to a smaller fmtSize or filled up with zeros to
        // a larger one, so the body always agrees with the size field in front of it.
        bytes.setSize ((size_t) fmtSize, true);
        out.write (bytes.getData(), bytes.getSize());
    }
    for (const auto& [id, body] : extra)
    {
        // Exactly four bytes are taken, so an id must have at least four characters, trailing
        // space included, as in "clm ".
        out.write (id.data(), 4);
        put32 (out, (std::uint32_t) body.getSize());
        out << body;
        // RIFF chunks start at even offsets. The pad byte is not counted in the chunk's size
        // field, so a reader has to add it itself to find the next chunk.
        if (body.getSize() % 2 == 1)
            out.writeByte (0);
    }
    out.write ("data", 4);
    // 0xFFFFFFFF means "use the true size". Any other value is written as it stands and may
    // contradict the bytes that follow.
    put32 (out, dataSizeField == 0xFFFFFFFFu ? (std::uint32_t) data.getSize() : dataSizeField);
    out << data;
    auto block = out.getMemoryBlock();
    // The RIFF size leaves out the "RIFF" id and the size field itself, 8 bytes together. A plain
    // image with no samples is 44 bytes long and gets 36 here.
    const auto riffSize = (std::uint32_t) block.getSize() - 8;
    std::memcpy (static_cast<char*> (block.getData()) + 4, &riffSize, 4);
    return block;
}

// Scales by 32767 and rounds, so 0.5 becomes 16384. Samples must lie within -1 to 1, since a
// larger value would not fit the short. The reader divides by 32768, so full scale comes back just
// below 1.
juce::MemoryBlock pcm16 (const std::vector<float>& samples)
{
    juce::MemoryOutputStream out;
    for (float x : samples)
        out.writeShort ((short) std::lround (x * 32767.0f));
    return out.getMemoryBlock();
}

// The length comes from strlen: the closing zero is not part of the block, and an earlier zero
// byte would end it there.
juce::MemoryBlock text (const char* t) { return juce::MemoryBlock (t, std::strlen (t)); }

// One sine period of amplitude 0.5 over the whole length, whatever the length is. A length of
// several frames therefore holds one slow sine spread across them, and the frames differ from each
// other.
std::vector<float> cycle (int length)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = 0.5f * std::sin (2.0f * 3.14159265f * (float) i / (float) length);
    return x;
}

// There is no "clm " chunk, so the reader stays at its default frame length of 2048 and finds
// exactly the given number of frames.
juce::MemoryBlock tableFile (int frames) { return makeWav (1, 1, 16, pcm16 (cycle (2048 * frames))); }

// The same table as a 16-bit FLAC file.
juce::MemoryBlock flacTableFile (int frames)
{
    const auto samples = cycle (2048 * frames);
    juce::MemoryBlock block;
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        flac.createWriterFor (new juce::MemoryOutputStream (block, false), 44100.0, 1, 16, {}, 0));
    // An empty block tells the caller that no FLAC writer could be made; the test that uses it
    // checks the size first.
    if (writer == nullptr)
        return {};
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    // The writer must go before the block is returned. Its destruction finishes the FLAC stream
    // and deletes the memory stream, which then trims the block to the bytes really written.
    writer.reset();
    return block;
}

} // namespace

// Matching ignores case, a leading number with its separator, and trailing spaces, but not every
// spelling: "07-va-pwm" is slot 0 while "va_pwm" is no table. A name that matches nothing gives
// -1.
TEST (StormholdFiles, NamesToSlots)
{
    const std::pair<const char*, int> rows[] = {
        { "01 VA-PWM.wav", 0 }, { "va_pwm.WAV", -1 },     { "Plysaw I.wav", 7 },
        { "polysaw i.wav", 7 }, { "07-va-pwm", 0 },        { "A.I..wav", 71 },
        { "a.i", 71 },          { "Luna.Wav", 86 },        { "Crème.wav", -1 },
        { "", -1 },             { "12345", -1 },           { "luna  ", 86 },          { "camchord.wav.bak", 81 },
        // The name is cut at its rightmost audio extension, whichever it is.
        { "VA-PWM.flac", 0 },   { "07 va-pwm.ogg", 0 },    { "E-Bass Pulse.aiff", 80 }, { "E-Bass Pulse.AIF", 80 },
        { "A.I..flac", 71 },    { "Squ-Sw I.ogg", 2 },     { "Squ-Sw I.wav.ogg", -1 },  { "VA-PWM.flac.wav", -1 },
        { "luna.ogg.bak", 86 },
    };
    for (const auto& [name, slot] : rows)
        EXPECT_EQ (findWavetableIndex (name), slot) << name;
    // Accented letters are dropped, not turned into plain ones, which is why "Crème.wav" above
    // finds nothing: it is compared as "crme".
    EXPECT_EQ (normaliseWavetableName ("Crème Brûlée.wav"), "crme brle");

    // Here only the very end of the name counts, unlike the name matching above:
    // "camchord.wav.bak" still names slot 81, yet a file ending like "x.wav.txt" is not taken for
    // audio.
    for (const auto& [name, audio] : { std::pair { "x.WAV", true }, { "x.aiff", true }, { "x.Ogg", true }, { "x.flac", true },
                                       { "x.mp3", false }, { "wav", false }, { "x.wav.txt", false } })
        EXPECT_EQ (hasWavetableAudioExtension (name), audio) << name;
}

TEST (StormholdFiles, WavWalkerReadsWhatTheHeaderSays)
{
    // A "clm " frame length of 256 over 2560 samples: ten frames.
    juce::MemoryOutputStream clm;
    // The text is 25 bytes long, an odd size, so a pad byte follows it. A walker that forgot the
    // pad would look for the data chunk one byte too early.
    clm.write ("<!>256 10000000 wavetable", 25);
    const auto marked = makeWav (1, 1, 16, pcm16 (cycle (2560)), { { "clm ", clm.getMemoryBlock() } });
    // Each frame of 256 samples is brought to 2048, so the result holds 20480 samples and not the
    // 2560 of the file.
    EXPECT_EQ (decodeWavetableFrames (marked.getData(), marked.getSize()).size(), 10u * 2048);

    // The number right after "<!>", whatever its digits, in 64..65536.
    const std::pair<const char*, int> marks[] = { { "<!>0000000000256 wavetable", 256 }, { "<!>65536", 65536 },
                                                  { "<!>64", 64 },         { "<!>63", 2048 },
                                                  { "<!>65537", 2048 },     { "<!>99999999999999999999", 2048 },
                                                  { "x<!>512", 512 },       { "<!>", 2048 } };
    for (const auto& [text, expected] : marks)
    {
        const auto image = makeWav (1, 1, 16, pcm16 (cycle (100)), { { "clm ", juce::MemoryBlock (text, std::strlen (text)) } });
        std::vector<float> read;
        // The frame length is both input and output: the caller's 2048 stays unless the file
        // carries a valid mark.
        int frame = 2048;
        ASSERT_TRUE (parseWavetableWav (image.getData(), image.getSize(), read, frame)) << text;
        EXPECT_EQ (frame, expected) << text;
    }

    // Three channels of 24 bits: channel 0 only, full scale 8388607 / 8388608.
    juce::MemoryOutputStream three;
    // Channels 1 and 2 hold full negative scale, so any mixing of channels, or a wrong stride
    // between samples, would show in the result. The bytes go low first: 0x7FFFFF is written as FF
    // FF 7F.
    for (int i = 0; i < 100; ++i)
        for (int c = 0; c < 3; ++c)
        {
            const int v = c == 0 ? 0x7FFFFF : -0x800000;
            three.writeByte ((char) (v & 0xFF));
            three.writeByte ((char) ((v >> 8) & 0xFF));
            three.writeByte ((char) ((v >> 16) & 0xFF));
        }
    const auto wide = makeWav (1, 3, 24, three.getMemoryBlock());
    std::vector<float> samples;
    int length = 2048;
    ASSERT_TRUE (parseWavetableWav (wide.getData(), wide.getSize(), samples, length));
    // One sample for each group of three channels: 900 bytes of data give 100 samples, not 300.
    ASSERT_EQ (samples.size(), 100u);
    // The comparison can be exact because 8388607 / 8388608 needs only 23 significant bits, which
    // a float holds.
    EXPECT_EQ (samples[0], (float) (8388607.0 / 8388608.0));
    EXPECT_EQ (length, 2048);

    // Float samples that are not finite come out as 0.
    juce::MemoryOutputStream floats;
    for (float v : { 0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -0.25f })
        floats.writeFloat (v);
    // Format 3 is IEEE float in a WAVE header.
    const auto floaty = makeWav (3, 1, 32, floats.getMemoryBlock());
    ASSERT_TRUE (parseWavetableWav (floaty.getData(), floaty.getSize(), samples, length));
    // The vector still held the 100 samples of the file before, so this also shows that parsing
    // replaces the contents and does not append to them.
    EXPECT_EQ (samples, (std::vector<float> { 0.5f, 0.0f, 0.0f, -0.25f }));
}

TEST (StormholdFiles, HostileWavHeaders)
{
    juce::MemoryBlock junk (32);
    const auto someSound = pcm16 (cycle (3000));
    struct Row
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The order matters: the checks after the loop pick the row with 65535 channels by index 1 and
    // the frame length row as the last one.
    std::vector<Row> rows;
    // A chunk claiming 0xFFFFFFF8 bytes: the walk must end, not circle.
    {
        auto hostile = makeWav (1, 1, 16, someSound, { { "JUNK", junk } });
        const std::uint32_t huge = 0xFFFFFFF8u;
        // The size field of JUNK is at byte 40: 12 for the RIFF header, 8 and 16 for the fmt
        // chunk, 4 for the id. With the 8 bytes of its own header, 0xFFFFFFF8 adds up to exactly 2
        // to the 32nd, so a position kept in 32 bits would not move and the same chunk would be
        // met for ever.
        std::memcpy (static_cast<char*> (hostile.getData()) + 12 + 8 + 16 + 4, &huge, 4);
        rows.push_back ({ "JUNK of 0xFFFFFFF8", hostile });
    }
    rows.push_back ({ "65535 channels", makeWav (1, 65535, 16, someSound) });
    rows.push_back ({ "a fmt chunk of 6 bytes at the end", [] {
                         juce::MemoryOutputStream out;
                         // The data chunk comes before the fmt chunk, which claims 16 bytes though
                         // the image ends sooner. The length 38 is given outright because the
                         // literal contains zero bytes.
                         out.write ("RIFF\0\0\0\0WAVEdata\4\0\0\0abcdfmt \x10\0\0\0\x01\0\x01\0\0\0", 38);
                         // Filled up to 44 bytes so that this row does not become the same case as
                         // the one below, which is too short.
                         while (out.getDataSize() < 44)
                             out.writeByte (0);
                         return out.getMemoryBlock();
                     }() });
    rows.push_back ({ "fewer than 44 bytes", text ("RIFF\x10\0\0\0WAVEfmt ") });
    rows.push_back ({ "not RIFF", [&] {
                         auto b = makeWav (1, 1, 16, someSound);
                         std::memcpy (b.getData(), "RIFX", 4);
                         return b;
                     }() });
    rows.push_back ({ "no channels", makeWav (1, 0, 16, someSound) });
    rows.push_back ({ "4-bit samples", makeWav (1, 1, 4, someSound) });
    // The data chunk holds 200 bytes and claims nearly 2 GB, so the number of samples has to
    // follow from the bytes present and not from the field.
    rows.push_back ({ "data longer than the file", makeWav (1, 1, 16, pcm16 (cycle (100)), {}, 16, 0x7FFFFFF0u) });
    rows.push_back ({ "no data chunk", [] {
                         auto b = makeWav (1, 1, 16, pcm16 (cycle (100)));
                         // Byte 36 is where the id of the data chunk stands in a plain image.
                         // Renamed, it is just another unknown chunk to step over, and the walk
                         // reaches the end without finding samples.
                         std::memcpy (static_cast<char*> (b.getData()) + 36, "dat@", 4);
                         return b;
                     }() });
    rows.push_back ({ "clm frame length out of range", makeWav (1, 1, 16, pcm16 (cycle (4096)), { { "clm ", text ("<!>999999") } }) });

    for (const auto& row : rows)
    {
        std::vector<float> samples;
        int length = 2048;
        size_t chunks = 0;
        // The return value is left alone because the rows differ: some files are refused, others
        // still give samples. What must hold for every row is the bounds checked below.
        parseWavetableWav (row.bytes.getData(), row.bytes.getSize(), samples, length, &chunks);
        // A sample takes at least one byte of the file, so more samples than bytes would mean
        // reading past the data or sizing by a claimed length.
        EXPECT_LE (samples.size(), row.bytes.getSize()) << row.what;
        // Each chunk has a header of 8 bytes, which limits how many a walk that only moves forward
        // can meet.
        EXPECT_LE (chunks, row.bytes.getSize() / 8) << row.what << ": the walk ends, never circles";
        const auto frames = decodeWavetableFrames (row.bytes.getData(), row.bytes.getSize());
        EXPECT_LE (frames.size(), (size_t) 256 * 2048) << row.what;
        for (float x : frames)
            ASSERT_TRUE (std::isfinite (x)) << row.what;
    }
    EXPECT_TRUE (decodeWavetableFrames (rows[1].bytes.getData(), rows[1].bytes.getSize()).empty()) << "refused, not read";
    // With 999999 ignored, the 4096 samples are cut at the default of 2048 and make two frames.
    EXPECT_EQ (decodeWavetableFrames (rows.back().bytes.getData(), rows.back().bytes.getSize()).size(), 2u * 2048)
        << "an out-of-range frame length is ignored";
}

TEST (StormholdFiles, WrittenImagesReadBack)
{
    // The slot export: a 32-bit float image that the walker reads at 2048.
    StormholdProcessor p;
    brimvale::test::TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("slot.wav");
    ASSERT_TRUE (p.exportSlotAsWav (5, file));
    // Slot 86 is used elsewhere in these tests, 87 is refused. The refused call gets the same
    // file, and the checks below show that the export of slot 5 is still in it.
    EXPECT_FALSE (p.exportSlotAsWav (87, file));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    // 92 bytes surround the samples, and each sample takes 4 bytes as a 32-bit float.
    EXPECT_EQ (bytes.getSize(), 92u + 4u * generateWavetable (5).size());
    std::vector<float> samples;
    // Starting from 0 instead of 2048 shows that the frame length comes from the image itself.
    int length = 0;
    ASSERT_TRUE (parseWavetableWav (bytes.getData(), bytes.getSize(), samples, length));
    EXPECT_EQ (length, 2048);
    // Exact equality is right here: floats are stored as they are, with no scaling or rounding on
    // the way.
    EXPECT_EQ (samples, generateWavetable (5));

    // The 16-bit image divides by the peak when it is above 1.
    std::vector<float> loud = cycle (2048);
    // The sine's 0.5 becomes 1.6, reached at sample 512, a quarter of the way through the cycle.
    for (auto& x : loud)
        x *= 3.2f;
    float peak = 0.0f;
    const auto image = encodeFramesAsWav16 (loud, peak);
    EXPECT_FLOAT_EQ (peak, 1.6f);
    ASSERT_TRUE (parseWavetableWav (image.getData(), image.getSize(), samples, length));
    ASSERT_EQ (samples.size(), 2048u);
    // Sample 512 was divided by 1.6 to give 1, stored as 32767 and read back as 32767 / 32768. The
    // factor undoes that last step.
    EXPECT_NEAR (samples[512] * 32768.0f / 32767.0f, 1.0f, 1.0e-4f);
    encodeFramesAsWav16 (cycle (2048), peak);
    // A quiet table reports 1 and not its true peak of 0.5, so it is stored at its own level and
    // not made louder.
    EXPECT_EQ (peak, 1.0f);
}

TEST (StormholdFiles, FileDroppedOnAnOscillator)
{
    // Declared before the processor, so it is also destroyed after it: the processor never
    // outlives the folder set up for it.
    EmptyDefaultFolder clean;
    StormholdProcessor p;
    juce::String error;

    // A 600-sample single cycle with an unknown name: one frame in the slot oscillator 2 plays.
    p.setChoiceParameter ("wt2", 33);
    const auto single = makeWav (1, 1, 16, pcm16 (cycle (600)));
    EXPECT_EQ (p.loadWavetableFileForOscillator (1, single, "/somewhere/My Cycle.wav", error), 33);
    auto summary = p.getSlotSummary (33);
    // Source 3 is a user's own file. Its bytes stay with the slot, which is why the data size
    // below equals that of the whole WAV image.
    EXPECT_EQ (summary.source, 3);
    EXPECT_EQ (summary.frameCount, 1);
    EXPECT_EQ (summary.fileName, "My Cycle.wav");
    EXPECT_EQ (summary.fileDataSize, single.getSize());

    // A known name: kept in the default folder, selected on its oscillator.
    const auto luna = tableFile (3);
    // The name decides and not the selection: the table goes to slot 86, and the oscillator is
    // switched to it.
    EXPECT_EQ (p.loadWavetableFileForOscillator (0, luna, "LUNA.wav", error), 86);
    EXPECT_EQ (rawValue (p, "wt1"), 86.0f);
    summary = p.getSlotSummary (86);
    EXPECT_EQ (summary.source, 1);
    EXPECT_EQ (summary.frameCount, 3);
    // Source 1 is a table from a folder. The file lies in the default folder, so the slot holds no
    // bytes of its own.
    EXPECT_EQ (summary.fileDataSize, 0u);
    EXPECT_TRUE (getDefaultWavetableFolder().getChildFile ("LUNA.wav").existsAsFile());

    // Only "/" parts a path; a backslash is a character of the name, which
    // the matching drops ("tablesva-pwm" is no known table).
    p.setChoiceParameter ("wt3", 40);
    EXPECT_EQ (p.loadWavetableFileForOscillator (2, luna, "tables\\va-pwm.wav", error), 40);
    EXPECT_EQ (p.getSlotSummary (40).source, 3);
    EXPECT_EQ (p.getSlotSummary (40).fileName, "tables\\va-pwm.wav");
    EXPECT_EQ (p.getSlotSummary (0).source, 0);
    // Only Luna counts. The user's files in slots 33 and 40 are not among the loaded wavetables.
    EXPECT_EQ (p.countLoadedWavetables(), 1);

    // Refusals change nothing.
    EXPECT_EQ (p.loadWavetableFileForOscillator (3, luna, "luna.wav", error), -1);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_EQ (p.loadWavetableFileForOscillator (2, text ("not audio at all, not at all"), "x.wav", error), -1);
    EXPECT_EQ (error, "This file could not be read as a wavetable (WAV, FLAC, AIFF or Ogg).");
    EXPECT_EQ (p.getSlotSummary (2).source, 0);

    // New sounds keep the original table, not the user's one.
    p.loadInitSound();
    EXPECT_EQ (p.getSlotSummary (86).source, 1);
    EXPECT_EQ (p.getSlotSummary (33).source, 0);
}

// Making another sound current resets only the slots of the old sound's own
// tables (a recipe, a user's file); a slot playing its substitute or a table
// loaded from the folder keeps the very table it built, whichever way the
// sound comes.
TEST (StormholdFiles, ANewSoundKeepsTheBuiltSubstituteAndFolderTables)
{
    EmptyDefaultFolder clean;
    StormholdProcessor p;
    juce::String error;
    ASSERT_EQ (p.loadWavetableFileForOscillator (0, tableFile (3), "LUNA.wav", error), 86);
    ASSERT_EQ (p.getSlotSummary (86).source, 1);
    // Kept to compare by address in the loop: a table built again from the same samples would be
    // equal in content and still fail the check.
    const auto loaded = p.buildSlotTable (86);
    const auto substitute = p.buildSlotTable (5);
    ASSERT_TRUE (loaded != nullptr && substitute != nullptr);
    ASSERT_EQ (p.getSlotSummary (5).source, 0);

    const std::pair<const char*, std::function<void()>> changes[] = {
        { "a built-in sound", [&p] { p.loadFactorySound (2); } },
        { "a generated sound", [&p] { p.generateSound (3, 1); } },
        { "a wild sound", [&p] { p.generateSound (-1, 0); } },
        { "Init", [&p] { p.loadInitSound(); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        // The recipe and the file are set again in every round because the change at the end of
        // the round before has reset both slots.
        p.setSlotRecipe (10, WavetableRecipe { 3, 0.0f, 0.0f, 1.0f, 0, 2 });
        // The sound made current in the last round may have selected another table, and a file
        // with an unknown name lands in whichever slot the oscillator has selected.
        p.setChoiceParameter ("wt2", 33);
        ASSERT_EQ (p.loadWavetableFileForOscillator (1, makeWav (1, 1, 16, pcm16 (cycle (600))), "Mine.wav", error), 33);
        ASSERT_EQ (p.getSlotSummary (10).source, 2);
        ASSERT_EQ (p.getSlotSummary (33).source, 3);
        change();
        EXPECT_EQ (p.getSlotSummary (10).source, 0);
        EXPECT_EQ (p.getSlotSummary (33).source, 0);
        EXPECT_FALSE (p.getSlotSummary (33).built);
        EXPECT_EQ (p.getSlotSummary (86).source, 1);
        EXPECT_EQ (p.getSlotTable (86).get(), loaded.get());
        EXPECT_EQ (p.getSlotSummary (5).source, 0);
        EXPECT_EQ (p.getSlotTable (5).get(), substitute.get());
    }
}

TEST (StormholdFiles, ZipImport)
{
    EmptyDefaultFolder clean;
    StormholdProcessor p;
    juce::String error;
    const auto good = tableFile (2);
    // Four entries, one table: the first lies under __MACOSX and has a name starting with "._",
    // the text file is no audio, and "unknown" names no slot.
    const auto zip = zipOf ({ { "__MACOSX/._va-pwm.wav", good }, { "Tables/va-pwm.wav", good }, { "readme.txt", text ("hi") },
                              { "Tables/unknown.wav", good } });
    // The stream does not copy the block, so the zip has to stay alive while it is read.
    juce::MemoryInputStream in (zip, false);
    EXPECT_EQ (p.importWavetableZip (in, error), 1);
    EXPECT_TRUE (error.isEmpty());
    EXPECT_TRUE (getDefaultWavetableFolder().getChildFile ("va-pwm.wav").existsAsFile());
    // Entries that were passed over leave no file behind in the default folder.
    EXPECT_EQ (getDefaultWavetableFolder().getNumberOfChildFiles (juce::File::findFiles), 1);
    EXPECT_EQ (p.getSlotSummary (0).source, 1);
    EXPECT_EQ (p.getSlotSummary (0).frameCount, 2);

    // A known name alone is not enough. "sync.txt" has the wrong extension and the last "sync.wav"
    // cannot be decoded; both end with the same message as a zip of unknown names.
    const std::pair<juce::MemoryBlock, const char*> refused[] = {
        { text ("not a zip"), "This is not a zip file." },
        { zipOf ({ { "unknown.wav", good }, { "sync.txt", good } }), "No wavetables with known names were found in this zip." },
        { zipOf ({ { "sync.wav", text ("RIFF but nothing else of a wave") } }), "No wavetables with known names were found in this zip." },
    };
    for (const auto& [bytes, message] : refused)
    {
        juce::String why;
        juce::MemoryInputStream stream (bytes, false);
        EXPECT_EQ (p.importWavetableZip (stream, why), 0);
        EXPECT_EQ (why, message);
    }
}

// A table kept as FLAC, AIFF or Ogg names its slot as the WAV file would:
// from a zip, a folder and an oscillator's Load alike.
TEST (StormholdFiles, FlacTablesTakeTheSlotsTheirNamesGive)
{
    EmptyDefaultFolder clean;
    const auto flac = flacTableFile (2);
    ASSERT_GT (flac.getSize(), 0u);
    ASSERT_EQ (std::memcmp (flac.getData(), "fLaC", 4), 0) << "a FLAC stream, not a WAV image";
    juce::String error;
    {
        StormholdProcessor p;
        const auto zip = zipOf ({ { "Tables/VA-PWM.flac", flac }, { "sync.FLAC", flac } });
        juce::MemoryInputStream in (zip, false);
        EXPECT_EQ (p.importWavetableZip (in, error), 2) << error;
        for (const int slot : { 0, 27 })
        {
            EXPECT_EQ (p.getSlotSummary (slot).source, 1) << slot;
            EXPECT_EQ (p.getSlotSummary (slot).frameCount, 2) << slot;
        }
        EXPECT_TRUE (getDefaultWavetableFolder().getChildFile ("VA-PWM.flac").existsAsFile());
    }
    {
        brimvale::test::TemporaryFolder folder;
        ASSERT_TRUE (folder.folder.getChildFile ("frozen.flac").replaceWithData (flac.getData(), flac.getSize()));
        StormholdProcessor p;
        // Loading a folder takes in the default folder as well, so the count covers both.
        EXPECT_EQ (p.loadWavetableFolder (folder.folder), 3) << "frozen, and the zip's two in the default folder";
        EXPECT_EQ (p.getSlotSummary (46).source, 1);
        EXPECT_EQ (p.getSlotSummary (46).frameCount, 2);
    }
    StormholdProcessor p;
    // No such path has to exist: the bytes are handed over, and only the last part of the path is
    // used for the name.
    EXPECT_EQ (p.loadWavetableFileForOscillator (1, flac, "/mine/Acid.flac", error), 28) << error;
    EXPECT_EQ (p.getSlotSummary (28).source, 1) << "its own slot, kept in the default folder";
    EXPECT_TRUE (getDefaultWavetableFolder().getChildFile ("Acid.flac").existsAsFile());
}

TEST (StormholdFiles, FoldersAtStartUpAndWhenSwitching)
{
    EmptyDefaultFolder clean;
    brimvale::test::TemporaryFolder docs;
    // The lambda returns nothing because ASSERT_TRUE leaves by a plain return. A failure inside
    // ends only the lambda, not the test.
    auto write = [] (const juce::File& f, int frames) {
        f.getParentDirectory().createDirectory();
        const auto bytes = tableFile (frames);
        ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
    };
    write (docs.folder.getChildFile ("Stormhold/sync.wav"), 2);
    write (docs.folder.getChildFile ("Brim Stormhold/Wavetables/acid.wav"), 2);
    {
        StormholdProcessor p;
        p.loadStartupWavetables (docs.folder);
        // Both places hold a table, but only one folder is taken: "Stormhold" wins over "Brim
        // Stormhold/Wavetables", and acid, slot 28, stays unloaded.
        EXPECT_EQ (p.wavetableFolder, docs.folder.getChildFile ("Stormhold").getFullPathName());
        EXPECT_EQ (p.getSlotSummary (27).source, 1);
        EXPECT_EQ (p.getSlotSummary (28).source, 0);
    }
    // With this folder present the inner "Stormhold/Wavetables" is preferred to "Stormhold"
    // itself. A new processor is used so that nothing of the first choice remains.
    write (docs.folder.getChildFile ("Stormhold/Wavetables/woody.wav"), 2);
    {
        StormholdProcessor p;
        p.loadStartupWavetables (docs.folder);
        EXPECT_EQ (p.wavetableFolder, docs.folder.getChildFile ("Stormhold/Wavetables").getFullPathName());
        EXPECT_EQ (p.getSlotSummary (26).source, 1);
    }

    // Switching A to B: A's slots go, the default folder's stay, B's come.
    brimvale::test::TemporaryFolder a, b;
    write (a.folder.getChildFile ("crude.wav"), 2);
    write (a.folder.getChildFile ("deep/er/still/deeper/drive i.wav"), 2); // five levels down, found all the same
    write (b.folder.getChildFile ("Sub/frozen.WAV"), 3);
    write (b.folder.getChildFile ("vulgar.wav"), 300); // a folder file keeps every frame it holds
    write (getDefaultWavetableFolder().getChildFile ("iron.wav"), 2);
    // A 600-sample cycle in a folder is not a frame of 2048.
    const auto shortCycle = makeWav (1, 1, 16, pcm16 (cycle (600)));
    b.folder.getChildFile ("crusher.wav").replaceWithData (shortCycle.getData(), shortCycle.getSize());

    StormholdProcessor p;
    EXPECT_EQ (p.loadWavetableFolder (a.folder), 3); // crude + drive i + iron
    EXPECT_EQ (p.getSlotSummary (33).source, 1);
    EXPECT_EQ (p.getSlotSummary (34).source, 1);
    EXPECT_EQ (p.loadWavetableFolder (b.folder), 3); // frozen + vulgar + iron
    EXPECT_EQ (p.wavetableFolder, b.folder.getFullPathName());
    EXPECT_EQ (p.getSlotSummary (33).source, 0);
    EXPECT_EQ (p.getSlotSummary (34).source, 0);
    EXPECT_EQ (p.getSlotSummary (46).frameCount, 3);
    EXPECT_EQ (p.getSlotSummary (47).frameCount, 300);
    EXPECT_EQ (p.getSlotSummary (83).source, 1);
    EXPECT_EQ (p.getSlotSummary (43).source, 0);
    EXPECT_EQ (p.countLoadedWavetables(), 3);

    // Folders without a known table, or no folder at all, change nothing.
    brimvale::test::TemporaryFolder empty;
    // The default folder still holds iron, yet the result is 0: only tables in the chosen folder
    // make it acceptable.
    for (const auto& refused : { empty.folder, empty.folder.getChildFile ("missing") })
        EXPECT_EQ (p.loadWavetableFolder (refused), 0) << refused.getFullPathName();
    EXPECT_EQ (p.wavetableFolder, b.folder.getFullPathName());
}

// A folder table of more frames than Stormhold reads (8192 of 2048) keeps
// its first 8192, and the load names the file it cut.
TEST (StormholdFiles, AFolderTableLongerThanTheReadBoundIsCutAndNamed)
{
    EmptyDefaultFolder clean;
    brimvale::test::TemporaryFolder folder;
    // Two frames more than are read: 8194 against 8192. At 8 bits a sample is one byte, which
    // keeps the file near 16 MB.
    constexpr int heldFrames = maxDecodedSamples / 2048 + 2;
    juce::MemoryBlock data ((size_t) heldFrames * 2048);
    auto* bytes = static_cast<std::uint8_t*> (data.getData());
    // Each frame is one constant level that tells its number. 8-bit WAV samples are unsigned with
    // 128 as zero, so frame f reads as (f % 100) / 128, and the largest byte, 227, still fits.
    for (int f = 0; f < heldFrames; ++f)
        std::memset (bytes + (size_t) f * 2048, 128 + f % 100, 2048);
    const auto longFile = folder.folder.getChildFile ("sync.wav");
    const auto longImage = makeWav (1, 1, 8, data);
    ASSERT_TRUE (longFile.replaceWithData (longImage.getData(), longImage.getSize()));
    const auto ordinary = tableFile (300);
    ASSERT_TRUE (folder.folder.getChildFile ("acid.wav").replaceWithData (ordinary.getData(), ordinary.getSize()));

    StormholdProcessor p;
    ASSERT_EQ (p.loadWavetableFolder (folder.folder), 2);
    EXPECT_EQ (p.getSlotSummary (27).frameCount, 8192);
    EXPECT_EQ (p.getSlotSummary (28).frameCount, 300);
    const auto frames = p.getSlotFrames (27);
    ASSERT_EQ (frames.size(), (size_t) maxDecodedSamples);
    // Frame 8191 has byte 219 and reads as 91 / 128. If the cut came one frame late, this would be
    // 92 / 128.
    EXPECT_FLOAT_EQ (frames.back(), (float) (8191 % 100) / 128.0f) << "the last frame read is the 8192nd";
    EXPECT_EQ (p.folderFilesCutShort(), juce::StringArray (longFile.getFullPathName()));

    // The decode is cached: the next reload names it all the same; without it, nothing is named.
    EXPECT_EQ (p.reloadWavetables (fullSlotMask()), 2);
    EXPECT_EQ (p.folderFilesCutShort(), juce::StringArray (longFile.getFullPathName()));
    ASSERT_TRUE (longFile.deleteFile());
    EXPECT_EQ (p.reloadWavetables (fullSlotMask()), 1);
    EXPECT_TRUE (p.folderFilesCutShort().isEmpty());
}

TEST (StormholdFiles, FolderWalkGoesToAnyDepthAndFollowsLinksOnce)
{
    brimvale::test::TemporaryFolder root, outside;
    auto deep = root.folder;
    // Six folders, each inside the one before, with a "sync.wav" at every level. The files are
    // empty, since the listing goes by name and does not decode.
    for (int i = 0; i < 6; ++i)
    {
        deep = deep.getChildFile ("d" + juce::String (i));
        deep.createDirectory();
        deep.getChildFile ("sync.wav").create();
    }
    // A link back to the top adds nothing; a link to a folder of tables
    // elsewhere and links to table files are followed like the user's own
    // folders and files.
    outside.folder.getChildFile ("Tables").createDirectory();
    outside.folder.getChildFile ("Tables/acid.wav").create();
    outside.folder.getChildFile ("crude.wav").create();
    // The link's target is the object and the link's own path is the argument. This one makes a
    // ring, which only a walk that remembers the folders it has been in can leave.
    ASSERT_TRUE (root.folder.createSymbolicLink (root.folder.getChildFile ("d0/loop"), true));
    ASSERT_TRUE (outside.folder.getChildFile ("Tables").createSymbolicLink (root.folder.getChildFile ("theirs"), true));
    ASSERT_TRUE (outside.folder.getChildFile ("crude.wav").createSymbolicLink (root.folder.getChildFile ("crude.wav"), true));
    // This link leads to a file that is listed already and still appears under its own name:
    // folders are walked once, but files are not merged by target.
    ASSERT_TRUE (root.folder.getChildFile ("d0/sync.wav").createSymbolicLink (root.folder.getChildFile ("va-sync.wav"), true));

    const auto listing = listWavetableFolderFiles (root.folder);
    EXPECT_FALSE (listing.stoppedEarly);
    juce::StringArray names;
    for (const auto& f : listing.files)
        names.add (f.getFileName());
    // The order in which a directory gives its entries is not fixed, so the names are sorted
    // before they are compared.
    names.sort (false);
    EXPECT_EQ (names.joinIntoString (","),
               "acid.wav,crude.wav,sync.wav,sync.wav,sync.wav,sync.wav,sync.wav,sync.wav,va-sync.wav")
        << "every level is walked once, linked folders where they lead";
}

// The walk is bounded by the entries it visits, whatever they are: a folder
// of many other files ends the walk with a word of it, never by a table count.
TEST (StormholdFiles, FolderWalkEndsAfterItsEntriesAndSaysSo)
{
    brimvale::test::TemporaryFolder root;
    for (int i = 0; i < 40; ++i)
        root.folder.getChildFile ("notes " + juce::String (i) + ".txt").create();
    root.folder.getChildFile ("Deeper").createDirectory();
    root.folder.getChildFile ("Deeper/acid.wav").create();

    // The limit counts visited entries, not tables, and a limit equal to the number of entries is
    // still enough to finish.
    const auto whole = listWavetableFolderFiles (root.folder, 42);
    EXPECT_FALSE (whole.stoppedEarly) << "41 files and a folder are 42 entries";
    EXPECT_EQ (whole.files.size(), 1);
    // One entry short. How many tables were found by then depends on the directory's order, so
    // only the early stop is checked.
    const auto cut = listWavetableFolderFiles (root.folder, 41);
    EXPECT_TRUE (cut.stoppedEarly);
    EXPECT_EQ (maxFolderEntries, 1000000);

    // Pipes and devices named like tables are listed but never opened.
    const auto pipe = root.folder.getChildFile ("Deeper/crude.wav");
    // Opening a pipe for reading waits until someone writes to it, so code that opened this one
    // would hang the test instead of failing it.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (decodeFolderFile (pipe), nullptr);
    StormholdProcessor p;
    WavetableScan scan;
    // Neither table loads: "crude.wav" is the pipe and "acid.wav" has no bytes.
    EXPECT_EQ (p.scanWavetableFolder (root.folder, scan, fullSlotMask()), 0);
}

TEST (StormholdFiles, FileWriterReportsFailures)
{
    brimvale::test::TemporaryFolder temp;
    const auto target = temp.folder.getChildFile ("preset.stormhold");
    ASSERT_TRUE (target.replaceWithText ("the old preset"));

    EXPECT_EQ (writeFileBytes (juce::URL(), nullptr, 0), "no file was chosen");
    // A null pointer and a length of 0 are both "nothing to write", and the check comes before the
    // target is touched, as the old text read back below shows.
    EXPECT_EQ (writeFileBytes (juce::URL (target), nullptr, 0), "there was nothing to write");
    EXPECT_EQ (writeFileBytes (juce::URL (target), "x", 0), "there was nothing to write");
    EXPECT_EQ (target.loadFileAsString(), "the old preset");
    // A missing parent folder is not created on the way; the write fails.
    EXPECT_EQ (writeFileBytes (juce::URL (temp.folder.getChildFile ("missing/x.wav")), "x", 1), "the file could not be written");
    EXPECT_EQ (writeFileBytes (juce::URL ("https://example.invalid/x"), "x", 1), "the file could not be opened for writing");
    EXPECT_EQ (writeFileBytes (juce::URL (temp.folder), "x", 1), "the file could not be written");

    EXPECT_EQ (writeFileBytes (juce::URL (target), "y", 1), juce::String());
    // The new text is shorter than the old, so reading exactly "y" shows that the contents were
    // replaced and not written over from the start.
    EXPECT_EQ (target.loadFileAsString(), "y");
    ASSERT_TRUE (target.replaceWithText ("the old preset"));

    // A write that fails part-way (the file-size limit stands in for a full
    // disk) reports it and leaves the old file whole.
    const std::vector<char> big (1 << 20, 'z');
    juce::String result;
    {
        // The limit lives only in this block. It has to be lifted before the checks and the
        // clean-up that follow, which is why the result is declared outside.
        const brimvale::test::FileSizeLimit limit (4096);
        ASSERT_TRUE (limit.active);
        result = writeFileBytes (juce::URL (target), big.data(), big.size());
    }
    EXPECT_EQ (result, "the file could not be written");
    // The old text can survive a write that broke off only if the new bytes went somewhere other
    // than the target first.
    EXPECT_EQ (target.loadFileAsString(), "the old preset");
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFiles, "*"), 1) << "no temporary file is left";
}
