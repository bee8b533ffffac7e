// Lumaro's wavetable WAV import against hostile files: each is refused with
// a reason and the table kept, or read bounded into finite frames.

#include "hosted/lumaro/wavetable/WavetableModel.h"
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <cstring>
#include <functional>

using namespace brvl_lumaro;

namespace
{
// Writes byte by byte, lowest first, so the offset needs no alignment. There is no range check: at
// + 4 must lie within the block.
void putLe (juce::MemoryBlock& b, size_t at, juce::uint32 v)
{
    auto* p = static_cast<juce::uint8*> (b.getData()) + at;
    for (int i = 0; i < 4; ++i)
        p[i] = (juce::uint8) (v >> (8 * i));
}

// Walks the chunks from offset 12, past the RIFF tag, its length and the WAVE tag. Since no chunk
// can start before that, 0 means not found.
size_t chunkAt (const juce::MemoryBlock& b, const char* id)
{
    const auto* p = static_cast<const char*> (b.getData());
    for (size_t at = 12; at + 8 <= b.getSize();)
    {
        if (std::memcmp (p + at, id, 4) == 0)
            return at;
        const size_t length = juce::ByteOrder::littleEndianInt (p + at + 4);
        // The length leaves out the 8-byte chunk header and the pad byte: a 5-byte body at 12 puts
        // the next chunk at 12 + 8 + 5 + 1 = 26.
        at += 8 + length + (length & 1); // chunks start on even offsets
    }
    return 0;
}

// Our export of the preset shapes cut to four frames, sizes kept true.
juce::MemoryBlock shortExport()
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    creator.initWithPresetShapes();
    creator.render();
    const auto full = wavetableWav::toBytes (creator);
    const size_t data = chunkAt (full, "data");
    // Four frames at two bytes a sample; the even count means the cut file needs no pad byte.
    const auto bytes = (juce::uint32) (4 * wavetableWav::kFrameSize * 2);
    juce::MemoryBlock out (full.getData(), data + 8 + bytes);
    // The RIFF length leaves out the tag and the length field themselves, hence the 8. Both
    // lengths must be rewritten after the cut, or the undamaged case would already be a broken
    // file.
    putLe (out, 4, (juce::uint32) (out.getSize() - 8));
    putLe (out, data + 4, bytes);
    return out;
}
} // namespace

TEST (LumaroWavetableWavFiles, HostileFilesAreRefusedOrReadBounded)
{
    const juce::MemoryBlock good = shortExport();
    const size_t fmt = chunkAt (good, "fmt "), clm = chunkAt (good, "clm "), data = chunkAt (good, "data");
    // An offset of 0 would mean a missing chunk, and the damage below would then hit the wrong
    // bytes.
    ASSERT_GT (fmt, 0u);
    ASSERT_GT (clm, 0u);
    ASSERT_GT (data, 0u);
    struct Case
    {
        const char* what;
        std::function<void (juce::MemoryBlock&)> damage;
        // False demands a refusal. True only permits loading: such a file may also be refused, as
        // long as the refusal gives a reason and changes nothing.
        bool mayLoad;
    };
    // Offsets within a chunk count its 8-byte header, so the channel count, 2 bytes into the
    // format body, is at fmt + 10 and the sample rate at fmt + 12. Likewise clm + 12 keeps just
    // four bytes of text.
    const Case cases[] = {
        { "our own short export", [] (juce::MemoryBlock&) {}, true },
        { "empty", [] (juce::MemoryBlock& b) { b.setSize (0); }, false },
        { "plain text", [] (juce::MemoryBlock& b) { b.replaceAll ("not a sound file", 16); }, false },
        { "cut inside the header", [] (juce::MemoryBlock& b) { b.setSize (20); }, false },
        { "cut inside the chunk text", [=] (juce::MemoryBlock& b) { b.setSize (clm + 12); }, false },
        { "RIFF length of 4 GiB", [] (juce::MemoryBlock& b) { putLe (b, 4, 0xffffffffu); }, true },
        { "chunk text claiming 4 GiB", [=] (juce::MemoryBlock& b) { putLe (b, clm + 4, 0xffffffffu); }, true },
        { "negative data length", [=] (juce::MemoryBlock& b) { putLe (b, data + 4, 0x80000000u); }, true },
        { "65535 channels", [=] (juce::MemoryBlock& b) { static_cast<juce::uint8*> (b.getData())[fmt + 10] = 0xff;
                                                          static_cast<juce::uint8*> (b.getData())[fmt + 11] = 0xff; },
          true },
        { "no data chunk", [=] (juce::MemoryBlock& b) { std::memcpy (static_cast<char*> (b.getData()) + data, "junk", 4); },
          false },
        { "sample rate 0", [=] (juce::MemoryBlock& b) { putLe (b, fmt + 12, 0); }, false },
        { "broken UTF-8 in the chunk text",
          [=] (juce::MemoryBlock& b) {
              // The literal is split before the 0 because a hex escape takes in every hex digit
              // that follows it.
              const char broken[] = "<!>2048 2 wave\xdc\xbd\x86\xbd" "0\xbd\xdb\xbc\x85";
              const auto stated = (size_t) juce::ByteOrder::littleEndianInt (static_cast<char*> (b.getData()) + clm + 4);
              // The smaller of the two lengths keeps the copy inside the chunk's body, and the - 1
              // leaves out the literal's closing zero.
              std::memcpy (static_cast<char*> (b.getData()) + clm + 8, broken, std::min (stated, sizeof (broken) - 1));
          },
          true },
    };
    for (const auto& c : cases)
    {
        // A fresh copy for each case, so damage never adds up.
        juce::MemoryBlock bytes = good;
        c.damage (bytes);
        // The text reader is tried on every case, refused files included: its result must be valid
        // UTF-8 and no longer than the file, whatever length the chunk claims.
        const auto text = wavetableWav::readClmText (bytes.getData(), bytes.getSize());
        EXPECT_LE ((size_t) text.getNumBytesAsUTF8(), bytes.getSize()) << c.what;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text.toRawUTF8(), text.getNumBytesAsUTF8())) << c.what;

        MemoryFrameSink sink;
        WavetableCreator creator (&sink);
        creator.init();
        creator.setName ("Before");
        // Taken after the rename and before the import, so a refused file that altered the
        // document or the rendered frames shows up as a difference.
        const auto before = creator.stateToJson().dump();
        const auto framesBefore = sink.frames;
        std::string error;
        // The stream reads the block in place, without a copy, so bytes has to outlive the import.
        const bool loaded = wavetableWav::import (
            creator, "Hostile", std::make_unique<juce::MemoryInputStream> (bytes, false), 1, &error);
        if (! loaded)
        {
            EXPECT_FALSE (error.empty()) << c.what;
            EXPECT_EQ (creator.stateToJson().dump(), before) << c.what;
            EXPECT_EQ (sink.frames, framesBefore) << c.what;
            EXPECT_EQ (creator.getName(), "Before") << c.what;
            continue;
        }
        EXPECT_TRUE (c.mayLoad) << c.what << " loaded";
        EXPECT_EQ (creator.getName(), "Hostile") << c.what;
        // A failed ASSERT leaves the whole test, so later cases don't run; the EXPECT checks let
        // the loop go on.
        ASSERT_GE (sink.frameCount, 1) << c.what;
        ASSERT_LE (sink.frameCount, kMaxWavetableFrames) << c.what;
        // Gathered into one flag so that a bad file gives one failure, not one for each sample.
        bool finite = true;
        for (const auto& frame : sink.frames)
            for (float s : frame)
                finite = finite && std::isfinite (s);
        EXPECT_TRUE (finite) << c.what;
    }
}

TEST (LumaroWavetableWavFiles, OurShortExportLoadsWithTheChunksFadeAndAuthor)
{
    juce::MemoryBlock bytes = shortExport();
    const size_t clm = chunkAt (bytes, "clm ");
    // Same length as the export's text, so the sizes stay true; the body's
    // last byte stays the text's zero.
    const juce::String text ("<!>2048 10000000 [Ada Lind] wavetab");
    // The 35 bytes of text and their zero must fill the stated 36 exactly.
    ASSERT_EQ (text.getNumBytesAsUTF8() + 1, (int) juce::ByteOrder::littleEndianInt (static_cast<char*> (bytes.getData()) + clm + 4));
    std::memcpy (static_cast<char*> (bytes.getData()) + clm + 8, text.toRawUTF8(), (size_t) text.getNumBytesAsUTF8());
    EXPECT_EQ (wavetableWav::readClmText (bytes.getData(), bytes.getSize()), text);

    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    creator.init();
    ASSERT_TRUE (wavetableWav::import (creator, "Four", std::make_unique<juce::MemoryInputStream> (bytes, false), 1));
    EXPECT_EQ (creator.getName(), "Four");
    // The author comes from the square brackets in the chunk text, while the name is the one
    // passed to the import.
    EXPECT_EQ (creator.getAuthor(), "Ada Lind");
    EXPECT_GE (sink.frameCount, 1);
}
