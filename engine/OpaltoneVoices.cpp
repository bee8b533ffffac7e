/*
 * Converts voice bytes between the packed and unpacked layouts and gathers voices from files and
 * from the built-in tables. A packed voice passes through spreadVmemBits, unpackVmemImage and
 * unpackVmemVoice, each building on the one before, and ends in makeVcedVoice, which derives the
 * readable name from the image. parseOpaltoneSysEx scans a file leniently and keeps what it can
 * read, while findOpaltoneSingleVoiceDump accepts a dump only when header, count, data bytes,
 * checksum and end byte all fit. The built-in voices go straight to makeVcedVoice and stay in one
 * list built on first use.
 */
#include "engine/OpaltoneVoices.h"

#include <algorithm>

namespace brimvale
{
// The last column repeats the number of bits set in the carrier mask (0x15 has three, so 3);
// change the two together.
const std::array<std::array<juce::uint8, 10>, 32> kOpaltoneAlgorithms = { {
    { 0x02, 0x00, 0x08, 0x10, 0x20, 0x00, 0x05, 0x05, 0x05, 0x02 },
    { 0x02, 0x00, 0x08, 0x10, 0x20, 0x00, 0x05, 0x01, 0x01, 0x02 },
    { 0x02, 0x04, 0x00, 0x10, 0x20, 0x00, 0x09, 0x05, 0x05, 0x02 },
    { 0x02, 0x04, 0x00, 0x10, 0x20, 0x00, 0x09, 0x03, 0x05, 0x02 },
    { 0x02, 0x00, 0x08, 0x00, 0x20, 0x00, 0x15, 0x05, 0x05, 0x03 },
    { 0x02, 0x00, 0x08, 0x00, 0x20, 0x00, 0x15, 0x04, 0x05, 0x03 },
    { 0x02, 0x00, 0x18, 0x00, 0x20, 0x00, 0x05, 0x05, 0x05, 0x02 },
    { 0x02, 0x00, 0x18, 0x00, 0x20, 0x00, 0x05, 0x03, 0x03, 0x02 },
    { 0x02, 0x00, 0x18, 0x00, 0x20, 0x00, 0x05, 0x01, 0x01, 0x02 },
    { 0x02, 0x04, 0x00, 0x30, 0x00, 0x00, 0x09, 0x02, 0x02, 0x02 },
    { 0x02, 0x04, 0x00, 0x30, 0x00, 0x00, 0x09, 0x05, 0x05, 0x02 },
    { 0x02, 0x00, 0x38, 0x00, 0x00, 0x00, 0x05, 0x01, 0x01, 0x02 },
    { 0x02, 0x00, 0x38, 0x00, 0x00, 0x00, 0x05, 0x05, 0x05, 0x02 },
    { 0x02, 0x00, 0x08, 0x30, 0x00, 0x00, 0x05, 0x05, 0x05, 0x02 },
    { 0x02, 0x00, 0x08, 0x30, 0x00, 0x00, 0x05, 0x01, 0x01, 0x02 },
    { 0x16, 0x00, 0x08, 0x00, 0x20, 0x00, 0x01, 0x05, 0x05, 0x01 },
    { 0x16, 0x00, 0x08, 0x00, 0x20, 0x00, 0x01, 0x01, 0x01, 0x01 },
    { 0x0e, 0x00, 0x00, 0x10, 0x20, 0x00, 0x01, 0x02, 0x02, 0x01 },
    { 0x02, 0x04, 0x00, 0x20, 0x20, 0x00, 0x19, 0x05, 0x05, 0x03 },
    { 0x04, 0x04, 0x00, 0x30, 0x00, 0x00, 0x0b, 0x02, 0x02, 0x03 },
    { 0x04, 0x04, 0x00, 0x20, 0x20, 0x00, 0x1b, 0x02, 0x02, 0x04 },
    { 0x02, 0x00, 0x20, 0x20, 0x20, 0x00, 0x1d, 0x05, 0x05, 0x04 },
    { 0x00, 0x04, 0x00, 0x20, 0x20, 0x00, 0x1b, 0x05, 0x05, 0x04 },
    { 0x00, 0x00, 0x20, 0x20, 0x20, 0x00, 0x1f, 0x05, 0x05, 0x05 },
    { 0x00, 0x00, 0x00, 0x20, 0x20, 0x00, 0x1f, 0x05, 0x05, 0x05 },
    { 0x00, 0x04, 0x00, 0x30, 0x00, 0x00, 0x0b, 0x05, 0x05, 0x03 },
    { 0x00, 0x04, 0x00, 0x30, 0x00, 0x00, 0x0b, 0x02, 0x02, 0x03 },
    { 0x02, 0x00, 0x08, 0x10, 0x00, 0x00, 0x25, 0x04, 0x04, 0x03 },
    { 0x00, 0x00, 0x08, 0x00, 0x20, 0x00, 0x17, 0x05, 0x05, 0x04 },
    { 0x00, 0x00, 0x08, 0x10, 0x00, 0x00, 0x27, 0x04, 0x04, 0x04 },
    { 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x1f, 0x05, 0x05, 0x05 },
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x3f, 0x05, 0x05, 0x06 },
} };


// The order is part of the data: BuiltinOpaltoneVoice::category indexes this list and
// opaltone::builtinVoiceTables alike.
juce::StringArray getOpaltoneVoiceCategories() { return { "Bass", "Bell", "FX", "Keys", "Lead", "Pad", "Pluck" }; }

// Bit 7 is dropped before anything is judged: 0xC1 gives 0x41, "A", while 0x8A gives 0x0A, a
// control byte, and so a blank.
juce::uint8 vcedNameCharacter (juce::uint8 c) noexcept
{
    const juce::uint8 plain = c & 0x7f;
    return (c & 0x60) == 0 || plain == 127 ? (juce::uint8) ' ' : plain;
}

// Needs 155 readable bytes. The image keeps its name bytes as they came; the replaced characters
// go into `name` alone, which loses trailing blanks but keeps leading ones.
VcedVoice makeVcedVoice (const juce::uint8* image)
{
    VcedVoice v;
    std::copy (image, image + 155, v.image.begin());
    juce::String name;
    for (int i = 145; i < 155; ++i)
        name += juce::String::charToString ((juce::juce_wchar) vcedNameCharacter (v.image[(size_t) i]));
    v.name = name.trimEnd();
    return v;
}

// The image is cleared before the packed bytes are read, so the two buffers must not overlap.
void spreadVmemBits (const juce::uint8* p, juce::uint8* image) noexcept
{
    std::fill (image, image + 155, (juce::uint8) 0);
    const auto plain = [] (juce::uint8 value) { return (juce::uint8) (value & 0x7f); };
    for (int op = 0; op < 6; ++op)
    {
        // Operator blocks grow from 17 bytes to 21, so the common bytes start at 6 * 17 = 102 in
        // the packed layout and at 6 * 21 = 126 in the image.
        const juce::uint8* b = p + op * 17;
        juce::uint8* o = image + op * 21;
        for (int i = 0; i < 11; ++i)
            o[i] = plain (b[i]);
        o[11] = b[11] & 3;
        o[12] = (b[11] >> 2) & 3;
        o[13] = b[12] & 7;
        // Out of sequence because image byte 20 shares packed byte 12 with image byte 13: a packed
        // 59 splits into 59 & 7 = 3 and 59 >> 3 = 7.
        o[20] = (b[12] >> 3) & 15;
        o[14] = b[13] & 3;
        o[15] = (b[13] >> 2) & 7;
        o[16] = plain (b[14]);
        o[17] = b[15] & 1;
        o[18] = (b[15] >> 1) & 31;
        o[19] = plain (b[16]);
    }
    for (int i = 0; i < 8; ++i)
        image[126 + i] = plain (p[102 + i]);
    image[134] = p[110] & 31;
    image[135] = p[111] & 7;
    image[136] = (p[111] >> 3) & 1;
    for (int i = 0; i < 4; ++i)
        image[137 + i] = plain (p[112 + i]);
    image[141] = p[116] & 1;
    image[142] = (p[116] >> 1) & 7;
    image[143] = (p[116] >> 4) & 7;
    image[144] = p[117] & 63;
    for (int i = 0; i < 10; ++i)
        image[145 + i] = plain (p[118 + i]);
}

// Runs spreadVmemBits first and then corrects its result, so whole bytes arrive here already
// 7-bit: a 120 among them becomes 99.
void unpackVmemImage (const juce::uint8* p, juce::uint8* image) noexcept
{
    spreadVmemBits (p, image);
    const auto holdTo = [image] (int index, int limit) { image[index] = (juce::uint8) juce::jmin ((int) image[index], limit); };
    for (int op = 0; op < 6; ++op)
    {
        for (int i = 0; i < 11; ++i)
            holdTo (op * 21 + i, 99);
        holdTo (op * 21 + 16, 99);
        holdTo (op * 21 + 19, 99);
    }
    for (int i = 0; i < 8; ++i)
        holdTo (126 + i, 99);
    for (int i = 0; i < 4; ++i)
        holdTo (137 + i, 99);
    // These two read the whole byte, held, where the bit layout masks it.
    image[134] = (juce::uint8) juce::jmin (p[110] & 0x7f, 31);
    // A packed 70 gives 48 here, where the mask would have wrapped it to 70 - 64 = 6; likewise 40
    // in the line above gives 31 and not 8.
    image[144] = (juce::uint8) juce::jmin (p[117] & 0x7f, 48);
    for (int i = 0; i < 10; ++i)
        image[145 + i] = vcedNameCharacter (p[118 + i]);
}

// Fills all 128 packed bytes. Whole bytes are not masked or held, so an image value above 127
// would put its top bit into the packed voice.
void packVmemImage (const juce::uint8* image, juce::uint8* p) noexcept
{
    for (int op = 0; op < 6; ++op)
    {
        const juce::uint8* v = image + op * 21;
        juce::uint8* b = p + op * 17;
        std::copy (v, v + 11, b);
        b[11] = (juce::uint8) ((v[11] & 3) | ((v[12] << 2) & 0x0c));
        // The reverse of the split in spreadVmemBits: 3 and 7 become 3 | 56 = 59. Masking after
        // the shift keeps an oversized value from spilling into neighbouring bits.
        b[12] = (juce::uint8) ((v[13] & 7) | ((v[20] << 3) & 0x78));
        b[13] = (juce::uint8) ((v[14] & 3) | ((v[15] << 2) & 0x1c));
        b[14] = v[16];
        b[15] = (juce::uint8) ((v[17] & 1) | ((v[18] << 1) & 0x3e));
        b[16] = v[19];
    }
    std::copy (image + 126, image + 134, p + 102);
    p[110] = image[134];
    p[111] = (juce::uint8) ((image[135] & 7) | ((image[136] << 3) & 0x08));
    std::copy (image + 137, image + 141, p + 112);
    p[116] = (juce::uint8) ((image[141] & 1) | ((image[142] << 1) & 0x0e) | ((image[143] << 4) & 0x70));
    p[117] = image[144];
    std::copy (image + 145, image + 155, p + 118);
}

VcedVoice unpackVmemVoice (const juce::uint8* p)
{
    std::array<juce::uint8, 155> image {};
    unpackVmemImage (p, image.data());
    // Every operator block's detune is held to 14.
    for (int op = 0; op < 6; ++op)
        image[(size_t) (op * 21 + 20)] = juce::jmin<juce::uint8> (image[(size_t) (op * 21 + 20)], 14);
    image[142] = juce::jmin<juce::uint8> (image[142], 5);
    // Puts the 7-bit name bytes back over the blanks that unpackVmemImage wrote, so the image
    // keeps the file's own name; makeVcedVoice still shows control bytes as blanks.
    for (int i = 0; i < 10; ++i)
        image[(size_t) (145 + i)] = p[118 + i] & 0x7f;
    return makeVcedVoice (image.data());
}

// Compares the whole name, ignoring case and outer blanks: " INIT VOICE " is a placeholder, "Init
// Bass" is not.
bool isPlaceholderVoiceName (const juce::String& name)
{
    const auto n = name.trim().toLowerCase();
    return n.isEmpty() || n == "init" || n == "init voice" || n == "default" || n == "-";
}

// Skipped voices leave no gap, so an index into `voices` need not be the voice's position in its
// dump.
void OpaltoneVoiceBank::addVoice (VcedVoice voice)
{
    if (! isPlaceholderVoiceName (voice.name))
        voices.push_back (std::move (voice));
}

// Null data, too long a file and a file without voices all give a bank that has its name and an
// empty list.
OpaltoneVoiceBank parseOpaltoneSysEx (const void* data, size_t size, const juce::String& bankName)
{
    OpaltoneVoiceBank bank;
    bank.name = bankName;
    if (data == nullptr || size > maxOpaltoneBankFileBytes)
        return bank;
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // Exactly 32 * 128 bytes is read as a bare bank before any header is looked for, even if the
    // data starts with F0.
    if (size == 4096)
    {
        for (int v = 0; v < 32; ++v)
            bank.addVoice (unpackVmemVoice (bytes + v * 128));
        return bank;
    }
    size_t offset = 0;
    // Seven bytes must remain so that the format byte at offset + 3 can be read; each longer read
    // below checks its own length.
    while (offset + 7 <= size)
    {
        if (bytes[offset] != 0xf0 || bytes[offset + 1] != 0x43)
        {
            ++offset;
            continue;
        }
        const juce::uint8 format = bytes[offset + 3];
        if (format == 9)
        {
            // 4102 is the 6-byte header plus 4096 data bytes. A dump that ends right after its
            // data is still read; a shorter one is passed over a byte at a time, so a dump further
            // on can still be found.
            if (offset + 4102 > size)
            {
                ++offset;
                continue;
            }
            for (int v = 0; v < 32; ++v)
                bank.addVoice (unpackVmemVoice (bytes + offset + 6 + (size_t) v * 128));
            // Steps over header, data and checksum. The end byte left behind is not F0, so the
            // scan walks past it.
            offset += 4103;
        }
        else if (format == 0)
        {
            if (offset + 161 > size)
            {
                ++offset;
                continue;
            }
            std::array<juce::uint8, 155> image {};
            // Values are made 7-bit but not held to parameter ranges, unlike those of a packed
            // voice.
            for (int i = 0; i < 155; ++i)
                image[(size_t) i] = bytes[offset + 6 + (size_t) i] & 0x7f;
            bank.addVoice (makeVcedVoice (image.data()));
            offset += 162;
        }
        else
            ++offset;
    }
    return bank;
}

// Sum and checksum together are a multiple of 128: data 1, 2, 3 adds up to 6 and gives 122.
// Wraparound of the unsigned sum does no harm, since 128 divides its modulus.
juce::uint8 opaltoneChecksum (const juce::uint8* data, size_t size) noexcept
{
    unsigned int sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum += data[i];
    return (juce::uint8) ((0u - sum) & 0x7fu);
}

namespace
{
// Finds F0 43 0n <format> <count high> <count low>, `count` data bytes below
// 0x80, their checksum and F7, and copies the data bytes out.
bool findOpaltoneDump (const void* data, size_t size, juce::uint8 format, juce::uint8* out, size_t count)
{
    if (data == nullptr || size > maxOpaltoneSysExBytes)
        return false;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    // Six header bytes, the data, the checksum and F7. For 155 data bytes that is 163, with a
    // count of 155 >> 7 = 1 and 155 & 0x7f = 27 in the header.
    const size_t whole = count + 8;
    for (size_t offset = 0; offset + whole <= size; ++offset)
    {
        const auto* b = bytes + offset;
        if (b[0] != 0xf0 || b[1] != 0x43 || (b[2] & 0xf0) != 0 || b[3] != format
            || b[4] != (juce::uint8) (count >> 7) || b[5] != (juce::uint8) (count & 0x7f))
            continue;
        const auto* payload = b + 6;
        if (std::any_of (payload, payload + count, [] (juce::uint8 x) { return x >= 0x80; }))
            continue;
        if (payload[count] != opaltoneChecksum (payload, count) || payload[count + 1] != 0xf7)
            continue;
        // `out` is written only once every check has passed, so a failed search leaves the
        // caller's buffer as it was.
        std::copy (payload, payload + count, out);
        return true;
    }
    return false;
}
} // namespace

bool findOpaltoneSingleVoiceDump (const void* data, size_t size, std::array<juce::uint8, 155>& image)
{
    return findOpaltoneDump (data, size, 0, image.data(), image.size());
}

const std::vector<BuiltinOpaltoneVoice>& getBuiltinOpaltoneVoices()
{
    // Initialising a function-local static is thread-safe in C++, and the list is const
    // afterwards, so references into it stay valid.
    static const std::vector<BuiltinOpaltoneVoice> voices = [] {
        std::vector<BuiltinOpaltoneVoice> list;
        for (int category = 0; category < 7; ++category)
        {
            const auto& table = opaltone::builtinVoiceTables[category];
            for (int i = 0; i < table.count; ++i)
                list.push_back ({ makeVcedVoice (table.images + (size_t) i * 155), category, i + 1 });
        }
        return list;
    }();
    return voices;
}
} // namespace brimvale
