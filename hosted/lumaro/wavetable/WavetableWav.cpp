/*
 * Renders a wavetable into an in-memory WAV image for export and rebuilds one from an audio stream
 * on import. Both ways meet in the "clm " chunk: the export stores a fixed text there, and the
 * import scans for such a text and derives the fade style and the author from it. An import checks
 * the size first, then reads the text, then lets the creator build the table, and sets name and
 * author last, so a failed build changes neither.
 */
#include "hosted/lumaro/wavetable/WavetableWav.h"

#include "engine/PatchFiles.h"

#include "hosted/lumaro/synth/SynthBase.h"
#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <cmath>
#include <vector>

namespace brvl_lumaro::wavetableWav
{
namespace
{
// A bound against hostile streams only (2 GiB), far beyond any recording a
// table is made from.
constexpr juce::int64 kMaxImportBytes = (juce::int64) 2 << 30;

// Writes exactly four characters without the terminating zero, so a shorter id would be read past
// its end.
void putId (juce::MemoryOutputStream& out, const char* id) { out.write (id, 4); }

// Assembles the value byte by byte, which works at any alignment and on any host byte order. Bytes
// 10 00 00 00 in hex give 16. The caller must make sure that four bytes are there.
juce::uint32 readLe (const juce::uint8* p)
{
    return (juce::uint32) p[0] | ((juce::uint32) p[1] << 8) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[3] << 24);
}
} // namespace

const char* clmText() { return "<!>2048 20000000 wavetable (lumaro)"; }

juce::MemoryBlock toBytes (WavetableCreator& creator)
{
    std::vector<float> samples ((size_t) kFrames * kFrameSize, 0.0f);
    creator.renderForExport (samples.data());

    // The "clm " body is the text with its terminating zero byte.
    const juce::String clm (clmText());
    const int clmSize = clm.getNumBytesAsUTF8() + 1;
    // RIFF chunks start at even offsets, so an odd body gets one extra zero. The chunk's own
    // length field holds the unpadded size, while the RIFF length counts the padding. The present
    // text has 35 characters, giving 36 for both.
    const int clmPadded = clmSize + (clmSize & 1);
    const juce::uint32 dataSize = (juce::uint32) (samples.size() * 2);
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream out (bytes, false);
    putId (out, "RIFF");
    // The RIFF length leaves out its own 8 byte header: 4 + 24 + 44 + (8 + 1048576) = 1048656 for
    // a file of 1048664 bytes.
    out.writeInt ((int) (4 + (8 + 16) + (8 + clmPadded) + (8 + dataSize)));
    putId (out, "WAVE");
    putId (out, "fmt ");
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (1);
    out.writeInt (kSampleRate);
    out.writeInt (kSampleRate * 2);
    out.writeShort (2);
    out.writeShort (16);
    putId (out, "clm ");
    out.writeInt (clmSize);
    out.write (clm.toRawUTF8(), (size_t) clmSize - 1);
    out.writeByte (0);
    if (clmPadded != clmSize)
        out.writeByte (0);
    putId (out, "data");
    out.writeInt ((int) dataSize);
    for (float s : samples)
    {
        // NaN and infinity become silence before the clamp, because rounding them to an integer
        // has no defined result. The factor 32767 keeps +1 inside 16 bits.
        const float clipped = juce::jlimit (-1.0f, 1.0f, std::isfinite (s) ? s : 0.0f);
        out.writeShort ((short) std::lround (clipped * 32767.0f));
    }
    // The stream allocates ahead; flushing cuts the block to the bytes really written, which
    // write() relies on for the file size.
    out.flush();
    return bytes;
}

juce::String write (WavetableCreator& creator, const juce::File& file)
{
    const juce::MemoryBlock bytes = toBytes (creator);
    if (! writeBytesFileSafely (file, bytes.getData(), bytes.getSize()))
        return "The wavetable could not be written to \"" + file.getFullPathName() + "\".";
    return {};
}

juce::String readClmText (const void* data, size_t size)
{
    const auto* p = static_cast<const juce::uint8*> (data);
    if (p == nullptr || size < 12 || std::memcmp (p, "RIFF", 4) != 0 || std::memcmp (p + 8, "WAVE", 4) != 0)
        return {};
    // Added in 64 bits, so a RIFF length close to 4 GiB cannot wrap round to a small end.
    const juce::uint64 end = std::min ((juce::uint64) size, (juce::uint64) 8 + readLe (p + 4));
    juce::uint64 at = 12;
    while (at + 8 <= end)
    {
        const juce::uint32 length = readLe (p + at + 4);
        if (std::memcmp (p + at, "clm ", 4) == 0)
        {
            // A chunk that claims more than is left is cut at the end; the loop condition keeps
            // this subtraction from going below zero.
            const juce::uint64 available = std::min ((juce::uint64) length, end - (at + 8));
            return textFromUntrustedBytes (p + at + 8, (size_t) available);
        }
        at += 8 + (juce::uint64) length;
    }
    return {};
}

int fadeStyleFor (const juce::String& clm)
{
    if (! clm.startsWith ("<!>"))
        return 3;
    // Split at every space: two spaces in a row make an empty token.
    juce::StringArray tokens;
    tokens.addTokens (clm.substring (3), " ", "");
    if (tokens.size() < 2 || tokens[1].isEmpty())
        return 3;
    // Only the first character of the second token counts: "2048 01000000" gives 1, "2048
    // 10000000" gives 2, and the exported "2048 20000000" gives 3.
    const juce::juce_wchar c = tokens[1][0];
    return c == '0' ? 1 : (c == '1' ? 2 : 3);
}

juce::String authorFor (const juce::String& clm)
{
    if (! clm.startsWith ("<!>"))
        return {};
    // Takes the first bracket of each kind, so "<!>2048 [abc]" gives "abc", while a "]" that comes
    // before the "[" gives an empty author.
    const int open = clm.indexOfChar ('['), close = clm.indexOfChar (']');
    return open >= 0 && close > open ? clm.substring (open + 1, close) : juce::String();
}

bool import (WavetableCreator& creator, const juce::String& name, std::unique_ptr<juce::InputStream> stream,
             int loadStyle, std::string* error)
{
    if (stream == nullptr)
    {
        if (error != nullptr)
            *error = "it cannot be read.";
        return false;
    }
    const juce::int64 length = stream->getTotalLength();
    juce::MemoryBlock bytes;
    // A stream of unknown length reports a negative one and passes this test. Reading one byte
    // more than allowed then shows whether it went over the limit.
    if (length <= kMaxImportBytes)
        stream->readIntoMemoryBlock (bytes, (ssize_t) kMaxImportBytes + 1);
    if (length > kMaxImportBytes || (juce::int64) bytes.getSize() > kMaxImportBytes)
    {
        if (error != nullptr)
            *error = "it is larger than 2 GB, far beyond any recording a wavetable is made from.";
        return false;
    }
    const juce::String clm = readClmText (bytes.getData(), bytes.getSize());
    // The memory stream refers to the block without copying it, so `bytes` has to live for as long
    // as the stream is read.
    if (! creator.buildFromAudioStream (std::make_unique<juce::MemoryInputStream> (bytes, false), loadStyle,
                                        fadeStyleFor (clm), error))
        return false;
    creator.setName (name.toStdString());
    creator.setAuthor (authorFor (clm).toStdString());
    return true;
}
} // namespace brvl_lumaro::wavetableWav
