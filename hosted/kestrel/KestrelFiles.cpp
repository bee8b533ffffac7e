// Kestrel's preset and bank files: its own XML and the VST2 program and bank
// formats, including the read-only chunk forms.
#include "hosted/kestrel/KestrelProcessor.h"

#include "engine/FileBytes.h"
#include "engine/PatchFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_kestrel
{
namespace
{
// The largest file that can be legitimate: a 4096 x 4096 chunk plus names.
constexpr juce::int64 maxFileBytes = 80ll * 1024 * 1024;

// Program and bank headers, and the floats of plain programs, have their high byte first: 00 00 01
// C8 gives 456. Each byte is widened before the shift, so a high first byte can't run into the
// sign bit of an int. The caller must have checked that four bytes are there.
juce::uint32 readBigEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[0] << 24) | ((juce::uint32) p[1] << 16) | ((juce::uint32) p[2] << 8) | (juce::uint32) p[3];
}

// The contents of a chunk are read with this one, while the length word in front of the chunk is
// big-endian.
juce::uint32 readLittleEndian (const juce::uint8* p)
{
    return ((juce::uint32) p[3] << 24) | ((juce::uint32) p[2] << 16) | ((juce::uint32) p[1] << 8) | (juce::uint32) p[0];
}

// Copying the bytes avoids the undefined behaviour of reading an integer through a float pointer.
// The bits may spell NaN or infinity, so the readers pass the result through storedValue.
float floatFromBits (juce::uint32 bits)
{
    float f;
    std::memcpy (&f, &bits, sizeof (f));
    return f;
}

// NaN and inf bits in a file fall back to the parameter's default.
float storedValue (float v, int index)
{
    return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : parameterSpec (index).defaultValue;
}

// The scan ends at the first zero byte or at the field's end, so a name that fills its field with
// no terminator doesn't run into the data behind it.
juce::String nameFromBytes (const juce::uint8* p, size_t size)
{
    size_t length = 0;
    while (length < size && p[length] != 0) ++length;
    return textFromUntrustedBytes (p, length).trim();
}

void writeInt (juce::OutputStream& out, juce::uint32 v) { out.writeIntBigEndian ((int) v); }
void writeTag (juce::OutputStream& out, const char* tag) { out.write (tag, 4); }

// writeFileBytes answers with a text that is empty on success, hence the isEmpty test.
bool writeWhole (const juce::File& file, const juce::MemoryBlock& bytes)
{
    return writeFileBytes (juce::URL (file), bytes.getData(), bytes.getSize()).isEmpty();
}

bool writeXmlFile (const juce::File& file, const juce::XmlElement& element)
{
    const auto text = element.toString();
    return writeFileBytes (juce::URL (file), text.toRawUTF8(), text.getNumBytesAsUTF8()).isEmpty();
}

// The bounds are tested before the compare, so an offset too near the end gives false instead of a
// read past the block.
bool hasTag (const juce::MemoryBlock& bytes, juce::int64 offset, const char* tag)
{
    return offset >= 0 && offset + 4 <= (juce::int64) bytes.getSize()
        && std::memcmp (static_cast<const char*> (bytes.getData()) + offset, tag, 4) == 0;
}
} // namespace

// Only the last dot counts: "Lead.v2.fxp" gives "Lead.v2", a name with no dot comes back whole,
// and ".fxp" gives an empty string.
juce::String presetBaseName (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 0 ? name.substring (0, dot) : name;
}

// Writes one record in the layout readFxProgram expects: seven 4-byte fields, a 28-byte name, then
// the values from byte 56 on.
void writeFxpProgram (juce::OutputStream& out, const juce::String& name, const ParameterValues& values)
{
    writeTag (out, "CcnK");
    // The size field leaves out the tag and itself. A record of 56 + 4 * 102 = 464 bytes gives
    // 456, so this number and the 464 in writeBankFxb are tied to the parameter count.
    writeInt (out, 456);
    writeTag (out, "FxCk");
    writeInt (out, 1);
    writeTag (out, "ZUZI");
    writeInt (out, 1);
    writeInt (out, (juce::uint32) numParameters);
    // At most 27 bytes of whole UTF-8 characters, zero-filled to 28.
    char nameBytes[28] {};
    size_t used = 0;
    for (auto t = name.getCharPointer(); ! t.isEmpty();)
    {
        auto next = t;
        next.getAndAdvance();
        const size_t bytes = (size_t) (next.getAddress() - t.getAddress());
        // With 26 bytes used, a two-byte character would make 28, so copying ends there and the
        // zero fill still terminates the name.
        if (used + bytes > 27) break;
        std::memcpy (nameBytes + used, t.getAddress(), bytes);
        used += bytes;
        t = next;
    }
    out.write (nameBytes, sizeof (nameBytes));
    for (float v : values)
    {
        juce::uint32 bits;
        std::memcpy (&bits, &v, sizeof (bits));
        writeInt (out, bits);
    }
}

// Saves the live parameters under programName and leaves the bank entry as it was.
bool KestrelProcessor::writePresetXml (const juce::File& file)
{
    ParameterValues values {};
    captureParameterValues (values);
    return writeXmlFile (file, *presetToXml (programName, values));
}

bool KestrelProcessor::writeBankXml (const juce::File& file)
{
    // Edits live only in the parameters until they are stored, so without this step the file would
    // hold the current program as it was before them.
    storeCurrentIntoBank();
    juce::XmlElement element ("Bank");
    for (const auto& p : bank)
        element.addChildElement (presetToXml (p.name, p.values).release());
    return writeXmlFile (file, element);
}

bool KestrelProcessor::writeProgramFxp (const juce::File& file)
{
    ParameterValues values {};
    captureParameterValues (values);
    juce::MemoryOutputStream out;
    // An unnamed program takes the file's name without its extension.
    writeFxpProgram (out, programName.isNotEmpty() ? programName : presetBaseName (file), values);
    return writeWhole (file, out.getMemoryBlock());
}

bool KestrelProcessor::writeBankFxb (const juce::File& file)
{
    storeCurrentIntoBank();
    juce::MemoryOutputStream out;
    const auto n = (juce::uint32) bank.size();
    writeTag (out, "CcnK");
    // The bank header is 156 bytes, less the 8 that the size field leaves out; two programs give
    // 148 + 928 = 1076.
    writeInt (out, 148 + 464 * n);
    writeTag (out, "FxBk");
    writeInt (out, 1);
    writeTag (out, "ZUZI");
    writeInt (out, 1);
    writeInt (out, n);
    // These zero bytes follow 28 bytes of fields and put the first program at 156, the offset
    // where loadFxBytes starts reading.
    const char reserved[128] {};
    out.write (reserved, sizeof (reserved));
    for (const auto& p : bank)
        writeFxpProgram (out, p.name, p.values);
    return writeWhole (file, out.getMemoryBlock());
}

bool KestrelProcessor::loadXmlPresetFile (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxFileBytes).isNotEmpty())
    {
        error = "Not a valid XML file";
        return false;
    }
    return loadXmlPresetBytes (bytes, error);
}

// A Bank root replaces the whole bank; a Preset root changes only the live parameters and
// programName. On failure error is set and the processor keeps its state.
bool KestrelProcessor::loadXmlPresetBytes (const juce::MemoryBlock& bytes, juce::String& error)
{
    auto document = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
    if (document == nullptr)
    {
        error = "Not a valid XML file";
        return false;
    }
    if (document->getTagName().equalsIgnoreCase ("Bank"))
    {
        std::vector<KestrelPreset> programs;
        for (auto* child : document->getChildIterator())
        {
            KestrelPreset p;
            // A child that isn't a preset is passed over and doesn't spoil the rest of the bank.
            if (! presetFromXml (*child, p)) continue;
            programs.push_back (std::move (p));
        }
        if (programs.empty())
        {
            error = "Bank contains no presets";
            return false;
        }
        // The list has at least one program here, which replaceBank needs in order to select one.
        replaceBank (std::move (programs), 0);
        return true;
    }
    KestrelPreset p;
    if (! presetFromXml (*document, p))
    {
        error = "XML is not a Kestrel preset";
        return false;
    }
    programName = p.name;
    applyParameterValues (p.values);
    return true;
}

bool KestrelProcessor::loadFxFile (const juce::File& file, juce::String& error)
{
    juce::MemoryBlock bytes;
    if (readRegularFile (file, bytes, maxFileBytes).isNotEmpty())
    {
        error = "Could not read file";
        return false;
    }
    return loadFxBytes (bytes, error);
}

// Reads the record that starts at byte o. On failure out is untouched and length is 0; on success
// length is the distance to the next record.
bool KestrelProcessor::readFxProgram (const juce::MemoryBlock& bytes, juce::int64 o, KestrelPreset& out, juce::int64& length) const
{
    length = 0;
    const auto size = (juce::int64) bytes.getSize();
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    if (o < 0 || o + 56 > size || ! hasTag (bytes, o, "CcnK") || ! hasTag (bytes, o + 8, "FxCk")) return false;
    const auto count = (juce::int64) (juce::int32) readBigEndian (data + o + 24);
    // Every record must move the reader on: a negative or zero-length count
    // would otherwise repeat one record until memory runs out.
    if (count < 0 || count > (size - o - 56) / 4) return false;
    KestrelPreset p;
    p.name = nameFromBytes (data + o + 28, 28);
    // A record with fewer values leaves the others as KestrelPreset starts them. Surplus values
    // are ignored here but still count towards length.
    for (int i = 0; i < numParameters && i < count; ++i)
        p.values[(size_t) i] = storedValue (floatFromBits (readBigEndian (data + o + 56 + 4 * i)), i);
    out = std::move (p);
    length = 56 + 4 * count;
    return true;
}

// The layout is three little-endian integers P, N and current, then P rows of N floats, then P
// names of 32 bytes. The caller must have checked that start + length lies within the block.
bool KestrelProcessor::readChunk (const juce::MemoryBlock& bytes, juce::int64 start, juce::int64 length, bool wholeBank, juce::String& error)
{
    if (length <= 11)
    {
        error = "Chunk too small";
        return false;
    }
    const auto* c = static_cast<const juce::uint8*> (bytes.getData()) + start;
    const auto P = (juce::int64) (juce::int32) readLittleEndian (c);
    const auto N = (juce::int64) (juce::int32) readLittleEndian (c + 4);
    const auto current = (juce::int64) (juce::int32) readLittleEndian (c + 8);
    // P and N are bounded before they are multiplied, so 4 * P * N stays at or below 64 MiB. One
    // program of 102 values needs 12 + 408 + 32 = 452 bytes.
    if (P < 1 || P > 4096 || N < 1 || N > 4096 || length < 12 + 4 * P * N + 32 * P)
    {
        error = "Unrecognised chunk layout";
        return false;
    }
    // The chunk's own current program picks the program a program chunk
    // gives; a bank read, like every other, makes program 0 current.
    const int chosen = (int) std::clamp<juce::int64> (current, 0, P - 1);
    // All rows come before all names. With N at 102, the first value of program 2 is at 12 + 4 *
    // 204 = 828.
    auto readProgram = [&] (juce::int64 p) {
        KestrelPreset preset;
        for (int i = 0; i < numParameters && i < N; ++i)
            preset.values[(size_t) i] = storedValue (floatFromBits (readLittleEndian (c + 12 + 4 * (p * N + i))), i);
        preset.name = nameFromBytes (c + 12 + 4 * P * N + 32 * p, 32);
        return preset;
    };
    // A program chunk changes only the live sound and its name; the bank stays.
    if (! wholeBank)
    {
        const auto preset = readProgram (chosen);
        programName = preset.name;
        applyParameterValues (preset.values);
        return true;
    }
    std::vector<KestrelPreset> programs;
    programs.reserve ((size_t) P);
    for (juce::int64 p = 0; p < P; ++p)
        programs.push_back (readProgram (p));
    replaceBank (std::move (programs), 0);
    return true;
}

// The tag at byte 8 picks the reader. The minimum of 60 bytes covers the count at 24 and a program
// chunk's length word at 56.
bool KestrelProcessor::loadFxBytes (const juce::MemoryBlock& bytes, juce::String& error)
{
    const auto size = (juce::int64) bytes.getSize();
    if (size < 60 || size > maxFileBytes)
    {
        error = "Could not read file";
        return false;
    }
    if (! hasTag (bytes, 0, "CcnK"))
    {
        error = "Not an FXB/FXP file";
        return false;
    }
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());
    if (hasTag (bytes, 8, "FxCk"))
    {
        KestrelPreset p;
        juce::int64 length = 0;
        if (! readFxProgram (bytes, 0, p, length))
        {
            error = "Corrupt FXP";
            return false;
        }
        programName = p.name;
        applyParameterValues (p.values);
        return true;
    }
    if (hasTag (bytes, 8, "FxBk"))
    {
        const auto count = (juce::int64) (juce::int32) readBigEndian (data + 24);
        std::vector<KestrelPreset> programs;
        juce::int64 offset = 156;
        // The first unreadable record ends the loop and the programs before it are kept, so a
        // count larger than the file holds does no harm. A negative count reads nothing and ends
        // in the error below.
        for (juce::int64 i = 0; i < count; ++i)
        {
            KestrelPreset p;
            juce::int64 length = 0;
            if (! readFxProgram (bytes, offset, p, length)) break;
            programs.push_back (std::move (p));
            offset += length;
        }
        if (programs.empty())
        {
            error = "Bank has no readable programs";
            return false;
        }
        replaceBank (std::move (programs), 0);
        return true;
    }
    const bool programChunk = hasTag (bytes, 8, "FPCh");
    if (programChunk || hasTag (bytes, 8, "FBCh"))
    {
        // The length word takes the four bytes just before the chunk, at 56 for a program and 156
        // for a bank.
        const juce::int64 start = programChunk ? 60 : 160;
        if (size < start)
        {
            error = "Corrupt chunk file";
            return false;
        }
        // Read as unsigned, a length with its top bit set becomes a large positive number and
        // fails the size test below.
        const auto length = (juce::int64) (juce::uint32) readBigEndian (data + start - 4);
        if (size < start + length)
        {
            error = "Corrupt chunk file";
            return false;
        }
        return readChunk (bytes, start, length, ! programChunk, error);
    }
    error = "Unknown FX file type";
    return false;
}
} // namespace brvl_kestrel
