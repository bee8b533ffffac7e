/*
 * Converts between Cinder20Program records and the bytes of VST2 program and bank files. Reading
 * checks the container header, then hands the payload to a scanner that tries each offset and lets
 * the chunk parser turn each plausible hit into a program; data without a container header is
 * scanned whole. Writing goes the other way: a template fills a chunk, the program's own data is
 * laid over it, and the fxp or fxb header goes in front. Both directions share the offsets and the
 * parameter-to-slot table below, so a change there alters what is read as well as what is written.
 */
#include "hosted/cinder20/Cinder20OutsideFiles.h"

#include <cmath>
#include <algorithm>
#include <cstring>

namespace brvl_cinder20
{
namespace
{
// Offsets from the start of a chunk. Values are 4-byte floats, so slot s lies at 48 + 4 * s; 17
// cable slots of 4 bytes run from 384 to 452, which is exactly outsideChunkMinBytes. Any chunk
// that passes the length check therefore holds all values and cables.
constexpr int valueSlotsOffset = 48;
constexpr int cableSlotsOffset = 384;
constexpr int effectSlotBytes = 296;
constexpr int secondNameOffset = 2680;
constexpr int fxpHeaderBytes = 60;
constexpr int fxbHeaderBytes = 160;

// The value slot of each parameter in the chunk; 0 to 35 sit in their own.
constexpr int slotOf[numParameters] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 72, 73, 40, 41, 39, 76,
    42, 43, 44, 47, 48, 49, 50, 51, 74, 75, 56, 57, 59, 61, 63, 64, 65, 67, 69, 71
};

bool isCode (const uint8_t* p, const char* code) noexcept { return std::memcmp (p, code, 4) == 0; }
// Both codes are accepted on reading; the writer puts "prog" on bank entries and "gorp" on a
// single program.
bool isProgramMagic (const uint8_t* p) noexcept { return isCode (p, "gorp") || isCode (p, "prog"); }

float readFloatLE (const uint8_t* p) noexcept
{
    // Put together by shifts, so the result does not depend on the host's byte order or on the
    // alignment of p.
    const uint32_t bits = (uint32_t) p[0] | ((uint32_t) p[1] << 8) | ((uint32_t) p[2] << 16) | ((uint32_t) p[3] << 24);
    float f;
    std::memcpy (&f, &bits, 4);
    return f;
}

void writeU32LE (uint8_t* p, uint32_t v) noexcept
{
    p[0] = (uint8_t) v;
    p[1] = (uint8_t) (v >> 8);
    p[2] = (uint8_t) (v >> 16);
    p[3] = (uint8_t) (v >> 24);
}

void writeFloatLE (uint8_t* p, float f) noexcept
{
    uint32_t bits;
    std::memcpy (&bits, &f, 4);
    writeU32LE (p, bits);
}

void writeFloatBits (uint8_t* p, uint32_t bits) noexcept { writeU32LE (p, bits); }

uint32_t readU32BE (const uint8_t* p) noexcept
{
    return ((uint32_t) p[0] << 24) | ((uint32_t) p[1] << 16) | ((uint32_t) p[2] << 8) | (uint32_t) p[3];
}

void putVersion (uint8_t* p) noexcept
{
    // The last byte lands at offset 11 of a chunk, where the parser wants at least 2 before it
    // looks for effects.
    const uint8_t version[4] = { 0, 0, 5, 2 };
    std::memcpy (p, version, 4);
}

// The name's first bytes as it is held, UTF-8, at most `limit` of them; the
// reader turns every byte outside printable ASCII into '?'.
std::vector<char> nameBytes (const juce::String& name, size_t limit)
{
    const char* utf8 = name.toRawUTF8();
    // The cut counts bytes, so it can split a multi-byte character. No terminator is added:
    // callers rely on zeros already in place or pad the result themselves.
    return std::vector<char> (utf8, utf8 + std::min (limit, name.getNumBytesAsUTF8()));
}

bool noEffectType (const uint8_t* type) noexcept
{
    const uint8_t zero[4] = {};
    return std::memcmp (type, zero, 4) == 0 || isCode (type, "xfon");
}

// Lays down the fixed content of a chunk and must run before anything else is written, since it
// clears all 2745 bytes. The value slots set here (45, 46, 58 and so on) do not occur in slotOf,
// so the parameter values written later leave them alone.
void putTemplate (uint8_t* c)
{
    std::memset (c, 0, (size_t) outsideChunkBytes);
    putVersion (c + 8);
    auto slot = [c] (int s) { return c + valueSlotsOffset + 4 * s; };
    writeFloatLE (slot (45), 1.0f);
    writeFloatBits (slot (46), 0x3EA712DDu);
    for (int s : { 58, 60, 62, 66, 68, 70 })
        writeFloatLE (slot (s), 0.5f);
    writeFloatLE (slot (79), 0.8f);
    writeFloatLE (slot (80), 0.8f);

    for (int k = 0; k < 2; ++k)
    {
        uint8_t* e = c + outsideEffectsOffset + effectSlotBytes * k;
        // Nine characters without a terminator; the zero after them comes from the memset above.
        std::memcpy (e, "No Effect", 9);
        std::memcpy (e + 32, "xfon", 4);
        putVersion (e + 36);
        writeFloatLE (e + 44, 1.0f);
        const uint32_t shape = k == 0 ? 0x3F608F82u : 0x3F471C72u;
        writeFloatBits (e + 48, shape);
        writeFloatBits (e + 52, shape);
        for (int off : { 60, 64, 108, 112, 124, 128, 140, 144, 156, 160 })
            writeFloatLE (e + off, 0.5f);
        if (k == 1)
            writeFloatLE (e + 92, 1.0f);
    }
    // 2640 is the first byte after the two effect slots: 2048 + 2 * 296.
    std::memset (c + 2640, 0xff, 8);
    std::memcpy (c + 2648, "No tag", 6);
}

void appendCode (std::vector<uint8_t>& bytes, const char* code) { bytes.insert (bytes.end(), code, code + 4); }
} // namespace

juce::String readOutsideProgramName (const uint8_t* field)
{
    std::string name;
    for (int i = 0; i < 32 && field[i] != 0; ++i)
        name.push_back (field[i] >= 0x20 && field[i] <= 0x7e ? (char) field[i] : '?');
    while (! name.empty() && name.back() == ' ')
        name.pop_back();
    return juce::String (name.c_str());
}

bool parseOutsideProgramChunk (const uint8_t* data, size_t available, Cinder20Program& program)
{
    // The length test has to come first, because the magic test reads four bytes.
    if (available < (size_t) outsideChunkMinBytes || ! isProgramMagic (data))
        return false;
    // Starting from the init program gives each value that is skipped below a defined setting.
    makeInitProgram (program);
    program.name = readOutsideProgramName (data + 16);
    for (int i = 0; i < numParameters; ++i)
    {
        const int s = slotOf[i];
        if ((size_t) (52 + 4 * s) > available)
            continue;
        const float v = readFloatLE (data + valueSlotsOffset + 4 * s);
        // NaN would pass through the clamp below unchanged, as both comparisons are false for it.
        // Infinities do get clamped, to 0 or 1.
        if (std::isnan (v))
            continue;
        program.values[(size_t) i] = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    for (int k = 0; k < maxCables; ++k)
    {
        const int a = data[cableSlotsOffset + 4 * k], b = data[cableSlotsOffset + 4 * k + 1];
        // Empty slots hold 0xff, and 255 fails the range test. Direction is not checked here, so a
        // pair of two outputs is kept as listed.
        if (a < numJacks && b < numJacks && a != b)
            program.cables.push_back ({ a, b });
    }
    // Both slots must lie fully inside the data, which takes 2048 + 2 * 296 = 2640 bytes.
    if (data[11] >= 2 && available >= (size_t) (outsideEffectsOffset + 2 * effectSlotBytes))
    {
        const uint8_t* fx = data + outsideEffectsOffset;
        // One real effect is enough to keep the section, and then both slots are kept, the empty
        // one included.
        if (! noEffectType (fx + 32) || ! noEffectType (fx + effectSlotBytes + 32))
            program.effects.replaceAll (fx, (size_t) effectSectionBytes);
    }
    return true;
}

void scanOutsidePrograms (const uint8_t* data, size_t size, std::vector<Cinder20Program>& programs)
{
    size_t o = 0;
    while (o + (size_t) outsideChunkMinBytes <= size)
    {
        // Four matching bytes can turn up by chance, so the first 36 value slots must also look
        // like unit values. The loop condition leaves at least 452 bytes from here, and these
        // slots end at 192.
        bool candidate = isProgramMagic (data + o);
        for (int s = 0; candidate && s < 36; ++s)
        {
            // Against the bounds as written, not as rounded to floats: the
            // float nearest 1.001 lies above it and is out of range.
            const double v = readFloatLE (data + o + valueSlotsOffset + 4 * s);
            candidate = ! std::isnan (v) && v >= -0.001 && v <= 1.001;
        }
        Cinder20Program program;
        if (candidate && parseOutsideProgramChunk (data + o, size - o, program))
        {
            programs.push_back (std::move (program));
            // Moves on by less than a full chunk, so shorter chunks packed closely are found too.
            // The rest of a 2745-byte chunk is then searched byte by byte.
            o += 448;
        }
        else
            ++o;
    }
}

std::vector<Cinder20Program> readOutsideFile (const void* data, size_t size, juce::String& error)
{
    std::vector<Cinder20Program> programs;
    const auto* bytes = static_cast<const uint8_t*> (data);
    if (bytes == nullptr)
        size = 0;
    // 60 bytes cover the codes read at offsets 8 and 16 for both kinds of file; the longer bank
    // header gets its own length test further down.
    if (size >= (size_t) fxpHeaderBytes && isCode (bytes, "CcnK"))
    {
        const bool bank = isCode (bytes + 8, "FBCh");
        const size_t header = bank ? (size_t) fxbHeaderBytes : (size_t) fxpHeaderBytes;
        if (! bank && ! isCode (bytes + 8, "FPCh"))
        {
            error = "This VST2 file stores plain parameters, not the outside plug-in's own data";
            return {};
        }
        if (! isCode (bytes + 16, "KLMV"))
        {
            error = "This VST2 file was not made by the outside plug-in";
            return {};
        }
        if (size < header)
        {
            error = "The file is too short";
            return {};
        }
        // In 64 bits: a forged length near 4 GB must not wrap past the check.
        const uint64_t length = readU32BE (bytes + header - 4);
        if ((uint64_t) header + length > (uint64_t) size)
        {
            error = "The file is cut short";
            return {};
        }
        scanOutsidePrograms (bytes + header, (size_t) length, programs);
        // A bank ends with a repeat of the current program, so three programs are found as four
        // and the last is dropped. A lone program is kept.
        if (bank && programs.size() >= 2)
            programs.pop_back();
    }
    else if (size > 0)
        scanOutsidePrograms (bytes, size, programs);
    if (programs.empty())
        error = "No outside-plug-in programs found in the file";
    return programs;
}

void writeOutsideProgramChunk (const Cinder20Program& program, bool bankEntry, uint8_t* chunk)
{
    putTemplate (chunk);
    // Any other size, such as an empty block, leaves the template's "No Effect" slots in place.
    if (program.effects.getSize() == (size_t) effectSectionBytes)
        std::memcpy (chunk + outsideEffectsOffset, program.effects.getData(), (size_t) effectSectionBytes);
    std::memcpy (chunk, bankEntry ? "prog" : "gorp", 4);
    writeU32LE (chunk + 4, (uint32_t) outsideChunkBytes - 8);
    // At most 31 bytes, so the last byte of each 32-byte field stays zero from the template.
    const auto name = nameBytes (program.name, 31);
    std::memcpy (chunk + 16, name.data(), name.size());
    std::memcpy (chunk + secondNameOffset, name.data(), name.size());
    for (int i = 0; i < numParameters; ++i)
        writeFloatLE (chunk + valueSlotsOffset + 4 * slotOf[i], program.values[(size_t) i]);
    // Writes all 17 slots; cables past the seventeenth are left out of the file. Unused slots get
    // 0xff, which the parser rejects as a jack number.
    for (int k = 0; k < maxCables; ++k)
    {
        uint8_t* slot = chunk + cableSlotsOffset + 4 * k;
        if ((size_t) k < program.cables.size())
        {
            slot[0] = (uint8_t) program.cables[(size_t) k].first;
            slot[1] = (uint8_t) program.cables[(size_t) k].second;
            slot[2] = (uint8_t) (k % 4);
        }
        else
            slot[0] = slot[1] = 0xff;
    }
}

void appendBigEndian32 (std::vector<uint8_t>& bytes, uint32_t value)
{
    // Highest byte first: 2745 is appended as 00 00 0A B9.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back ((uint8_t) (value >> shift));
}

std::vector<uint8_t> writeOutsideFxp (const Cinder20Program& program)
{
    std::vector<uint8_t> bytes;
    bytes.reserve ((size_t) (fxpHeaderBytes + outsideChunkBytes));
    appendCode (bytes, "CcnK");
    appendBigEndian32 (bytes, 0);
    appendCode (bytes, "FPCh");
    appendBigEndian32 (bytes, 1);
    appendCode (bytes, "KLMV");
    appendBigEndian32 (bytes, 1);
    appendBigEndian32 (bytes, 0);
    // 27 bytes of name padded to 28, so the field ends in at least one zero.
    auto name = nameBytes (program.name, 27);
    name.resize (28, 0);
    bytes.insert (bytes.end(), name.begin(), name.end());
    appendBigEndian32 (bytes, (uint32_t) outsideChunkBytes);
    const size_t at = bytes.size();
    bytes.resize (at + (size_t) outsideChunkBytes);
    // The pointer is taken after the resize, which may move the buffer.
    writeOutsideProgramChunk (program, false, bytes.data() + at);
    return bytes;
}

std::vector<uint8_t> writeOutsideFxb (const std::vector<Cinder20Program>& bank, int current)
{
    const size_t n = bank.size();
    // Three programs take 2048 + 4 * 2745 = 13028 bytes, the fourth chunk being the repeat of the
    // current one. An empty bank is the header alone.
    const size_t chunkLength = (size_t) outsideBankHeaderBytes + (size_t) outsideChunkBytes * (n > 0 ? n + 1 : 0);
    std::vector<uint8_t> chunk (chunkLength, 0);
    std::memcpy (chunk.data(), "bolg", 4);
    writeU32LE (chunk.data() + 4, (uint32_t) (chunkLength - 8));
    putVersion (chunk.data() + 8);
    uint8_t* at = chunk.data() + outsideBankHeaderBytes;
    for (const auto& p : bank)
    {
        writeOutsideProgramChunk (p, true, at);
        at += outsideChunkBytes;
    }
    // With an empty bank there is neither a program to index nor room for a chunk. Otherwise an
    // index of 9 in a bank of three picks the last program.
    if (n > 0)
        writeOutsideProgramChunk (bank[(size_t) juce::jlimit (0, (int) n - 1, current)], false, at);

    std::vector<uint8_t> bytes;
    bytes.reserve ((size_t) fxbHeaderBytes + chunkLength);
    appendCode (bytes, "CcnK");
    appendBigEndian32 (bytes, 0);
    appendCode (bytes, "FBCh");
    appendBigEndian32 (bytes, 1);
    appendCode (bytes, "KLMV");
    appendBigEndian32 (bytes, 1);
    appendBigEndian32 (bytes, (uint32_t) n);
    // Fills bytes 28 to 155, which puts the length at 156, where the reader expects it.
    bytes.insert (bytes.end(), 128, 0);
    appendBigEndian32 (bytes, (uint32_t) chunkLength);
    bytes.insert (bytes.end(), chunk.begin(), chunk.end());
    return bytes;
}

juce::String describeOutsideEffects (const Cinder20Program& program)
{
    if (program.effects.getSize() != (size_t) effectSectionBytes)
        return {};
    const auto* fx = static_cast<const uint8_t*> (program.effects.getData());
    juce::StringArray labels;
    for (int k = 1; k <= 2; ++k)
    {
        const uint8_t* slot = fx + effectSlotBytes * (k - 1);
        if (noEffectType (slot + 32))
            continue;
        auto label = readOutsideProgramName (slot);
        // A blank or default name tells the user nothing, so the slot's number, counted from 1,
        // stands in for it.
        if (label.isEmpty() || label == "Init Program")
            label = "effect " + juce::String (k);
        labels.add (label);
    }
    return labels.joinIntoString (" + ");
}
} // namespace brvl_cinder20
