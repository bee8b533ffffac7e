/*
 * Turns the bytes of a software instrument's bank into program records. bankChunkOf finds the
 * chunk inside the file, parseBankChunk reads it into names and columns, and readChunkBank runs
 * convertChunkProgram once for each name. A conversion starts from initProgram, lets the rows of
 * mapRows fill bytes by nearest reference, then overrides single bytes where several entries share
 * one or a switch decides its meaning. Those later steps read or replace what the map pass left,
 * so their order matters. Sample files are only noted by name in the record; nothing here opens
 * them.
 */
#include "hosted/wavelorn/model/BankImport.h"

#include "engine/PatchFiles.h"
#include "hosted/wavelorn/model/BankTables.h"

#include <cmath>
#include <cstring>

namespace brvl_wavelorn
{
namespace
{
using namespace banktables;

// A bounds-checked cursor over little-endian data it does not own. A failed read returns false and
// leaves the output alone, though text() may already have stepped over its length byte, so the
// parser gives up on the first failure instead of trying again.
struct Reader
{
    const std::uint8_t* data;
    size_t size;
    size_t at = 0;

    // Subtracting from the size, rather than adding n to the position, keeps a huge n from
    // wrapping round and passing the test.
    bool has (size_t n) const noexcept { return n <= size - std::min (at, size); }
    bool u32 (std::uint32_t& v) noexcept
    {
        if (! has (4))
            return false;
        v = (std::uint32_t) data[at] | ((std::uint32_t) data[at + 1] << 8) | ((std::uint32_t) data[at + 2] << 16)
            | ((std::uint32_t) data[at + 3] << 24);
        at += 4;
        return true;
    }
    bool f32 (float& v) noexcept
    {
        std::uint32_t bits;
        if (! u32 (bits))
            return false;
        // Infinities and NaNs (all exponent bits set) read as 0.
        if ((bits & 0x7f800000u) == 0x7f800000u)
            bits = 0;
        std::memcpy (&v, &bits, 4);
        return true;
    }
    // One length byte, then that many characters. They are appended, not assigned, so that a text
    // column can pack all its items into one buffer; a caller that wants a single text clears the
    // buffer first.
    bool text (std::vector<char>& out) noexcept
    {
        if (! has (1))
            return false;
        const size_t n = data[at++];
        if (! has (n))
            return false;
        out.insert (out.end(), data + at, data + at + n);
        at += n;
        return true;
    }
};

// Rounds to six decimals, so that references compare equal to values written that way: 43 / 128 =
// 0.3359375 becomes 0.335938.
inline float round6 (double x) noexcept { return (float) (std::round (x * 1e6) / 1e6); }

// The 128 reference values of a row, indexed by data byte. The computed tables are built on the
// first call and live as long as the program, so the pointer may be kept.
const float* references (const MapRow& row) noexcept
{
    static const auto tables = [] {
        std::array<std::array<float, 128>, 5> t {};
        for (int j = 0; j < 128; ++j)
        {
            t[0][(size_t) j] = j < 127 ? round6 (j / 128.0) : 1.0f;                                  // L
            t[1][(size_t) j] = (float) j;                                                            // I
            t[2][(size_t) j] = (float) (j / 100.0);                                                  // H
            // The division 4 * (j - 16) / 3 is in integers and drops the fraction: j = 17 gives 1,
            // j = 52 gives 48 (0.375) and j = 111 gives 126. Indices 0 to 16 all hold 0 and those
            // from 112 all hold 1, so nearest() answers 0 and 112 for the two ends.
            t[3][(size_t) j] = j <= 16 ? 0.0f : j <= 111 ? round6 ((4 * (j - 16) / 3) / 128.0) : 1.0f; // T
            t[4][(size_t) j] = j <= 28 ? 0.72f : j <= 99 ? (float) (0.72 - 0.01 * (j - 28)) : 0.0f;  // B
        }
        return t;
    }();
    switch (row.kind)
    {
        case 'L': return tables[0].data();
        case 'I': return tables[1].data();
        case 'H': return tables[2].data();
        case 'T': return tables[3].data();
        case 'B': return tables[4].data();
        default: return explicitReferences[row.references];
    }
}

// The index of the reference nearest to x, the lowest on ties.
int nearest (const float* r, int from, int to, float x) noexcept
{
    double best = 1e9;
    int index = from;
    for (int j = from; j <= to; ++j)
    {
        // A NaN reference marks an index that can never be chosen. If the whole range is NaN, the
        // result is `from`.
        if (std::isnan (r[j]))
            continue;
        const double d = std::abs ((double) r[j] - x);
        // The small margin makes a later reference win only when it is really closer, so rounding
        // noise cannot move a tie off the lowest index.
        if (d < best - 1e-9)
        {
            best = d;
            index = j;
        }
    }
    return index;
}

const MapRow* rowOfEntry (int entry) noexcept
{
    for (const auto& row : mapRows)
        if (row.entry == entry)
            return &row;
    return nullptr;
}

// The leading decimal number of a text, 0 when it starts with no digit. It
// stops growing past every number the callers accept (at most 99), so any
// count of digits reads without overflow.
int bankLeadingNumber (const juce::String& text) noexcept
{
    int n = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c < '0' || c > '9')
            break;
        n = n > 100000 ? n : n * 10 + (int) (c - '0');
    }
    return n;
}

// Rounds and clamps to the 0 to 127 of a data byte. Values that are not finite become 0 first,
// because converting a NaN to an integer is undefined.
inline std::uint8_t byteOf (double x) noexcept
{
    const double r = std::isfinite (x) ? std::round (x) : 0.0;
    return (std::uint8_t) juce::jlimit (0.0, 127.0, r);
}

// Searched from index 1, since a clock byte of 0 means the clock is off; entry 0 only keeps the
// indices aligned.
const float clockTable[22] = { 0.0f,      0.0f,     0.046875f, 0.09375f,  0.148438f, 0.195313f, 0.25f,     0.296875f,
                               0.34375f,  0.398438f, 0.445313f, 0.5f,      0.546875f, 0.59375f,  0.648438f, 0.695313f,
                               0.75f,     0.796875f, 0.84375f,  0.898438f, 0.945313f, 1.0f };
// Not in ascending order, so the whole range has to be searched. Repeated values resolve to their
// lowest index: 0.53125 stands at 13 to 16 and gives 13.
const float reverbClockTable[17] = { 0.0f,     0.0f,     0.625f,    0.26562f,  0.46093f,  0.66406f,
                                     0.66406f, 0.19531f, 0.39843f,  0.59375f,  0.19531f,  0.13281f,
                                     0.32812f, 0.53125f, 0.53125f,  0.53125f,  0.53125f };

// Indices 58 to 92 all hold 0.305, so any larger value gives 58.
const float* predelayTable() noexcept
{
    static const auto table = [] {
        static const float head[58] = { 0,     0,     0,     0,     0.005f, 0.011f, 0.016f, 0.022f, 0.027f, 0.033f,
                                        0.039f, 0.044f, 0.05f,  0.055f, 0.061f, 0.066f, 0.072f, 0.077f, 0.083f, 0.088f,
                                        0.094f, 0.1f,   0.105f, 0.111f, 0.116f, 0.122f, 0.127f, 0.133f, 0.138f, 0.144f,
                                        0.15f,  0.155f, 0.161f, 0.166f, 0.172f, 0.177f, 0.183f, 0.188f, 0.194f, 0.199f,
                                        0.205f, 0.211f, 0.216f, 0.222f, 0.227f, 0.233f, 0.238f, 0.244f, 0.249f, 0.255f,
                                        0.261f, 0.266f, 0.272f, 0.277f, 0.283f, 0.288f, 0.294f, 0.299f };
        std::array<float, 93> t {};
        for (int i = 0; i < 93; ++i)
            t[(size_t) i] = i < 58 ? head[i] : 0.305f;
        return t;
    }();
    return table.data();
}
} // namespace

// Empty for a column of another type and for a program past the last item; the end of item p is
// offsets[p + 1], hence the test on p + 1.
juce::String ChunkEntry::text (size_t p) const
{
    if (type != 2 || p + 1 >= offsets.size())
        return {};
    return textFromUntrustedBytes (textBytes.data() + offsets[p], offsets[p + 1] - offsets[p]);
}

// The pointer leads into this entry's own storage and is valid only while the entry lives
// unchanged. The count is 0 whenever null is returned, and may also be 0 for a list that exists
// but is empty.
const float* ChunkEntry::list (size_t p, size_t& count) const noexcept
{
    count = 0;
    if (type != 1 || p + 1 >= offsets.size())
        return nullptr;
    count = offsets[p + 1] - offsets[p];
    return listValues.data() + offsets[p];
}

// The result points into `data`, nothing is copied, so the caller must keep those bytes alive.
std::pair<const std::uint8_t*, size_t> bankChunkOf (const std::uint8_t* data, size_t size) noexcept
{
    if (data != nullptr && size > 160 && std::memcmp (data, "CcnK", 4) == 0 && std::memcmp (data + 8, "FBCh", 4) == 0
        && std::memcmp (data + 16, "VIPR", 4) == 0)
    {
        // The length is big-endian here, unlike the numbers inside the chunk. It is cut to the
        // bytes present, so a truncated file yields a shorter chunk and the parser decides whether
        // that is enough.
        const size_t stated = ((size_t) data[156] << 24) | ((size_t) data[157] << 16) | ((size_t) data[158] << 8)
                              | (size_t) data[159];
        return { data + 160, std::min (size - 160, stated) };
    }
    return { data, size };
}

// On false the chunk may be partly filled and must not be used. Bytes after the last entry are
// ignored.
bool parseBankChunk (const std::uint8_t* data, size_t size, BankChunk& chunk)
{
    chunk = BankChunk {};
    if (data == nullptr || size < 16 || std::memcmp (data, "/C/", 3) != 0)
        return false;
    size_t k = 0;
    // The marker must begin within the first 64 bytes. The size check above keeps this subtraction
    // from going below zero.
    const size_t last = std::min<size_t> (size, 64) - 4;
    while (k <= last && std::memcmp (data + k, "FsCa", 4) != 0)
        ++k;
    if (k > last)
        return false;
    Reader in { data, size, k + 4 };
    std::uint32_t version, n, m;
    if (! in.u32 (version) || ! in.u32 (n) || n == 0 || n > 1024)
        return false;
    if (version >= 2)
    {
        if (! in.has (4))
            return false;
        in.at += 4;
    }
    std::vector<char> bytes;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        bytes.clear();
        if (! in.text (bytes))
            return false;
        chunk.names.add (textFromUntrustedBytes (bytes.data(), bytes.size()));
    }
    if (! in.u32 (m) || m == 0 || m > 4096)
        return false;
    chunk.entries.reserve (m);
    for (std::uint32_t e = 0; e < m; ++e)
    {
        ChunkEntry entry;
        std::uint32_t count;
        // A column must hold exactly one item per program; this is what lets one index p address
        // the names and every column alike.
        if (! in.u32 (entry.type) || ! in.u32 (count) || count != n || entry.type > 2)
            return false;
        if (entry.type == 0)
        {
            // With the room for all n values checked here, the f32 calls below cannot fail and
            // their results need no test. The lists below rely on the same check.
            if (! in.has ((size_t) n * 4))
                return false;
            entry.values.resize (n);
            for (auto& v : entry.values)
                in.f32 (v);
        }
        else
        {
            entry.offsets.reserve ((size_t) n + 1);
            // The leading 0 gives n + 1 offsets for n items, so the last item has an end like the
            // others.
            entry.offsets.push_back (0);
            for (std::uint32_t p = 0; p < n; ++p)
            {
                if (entry.type == 1)
                {
                    std::uint32_t c;
                    if (! in.u32 (c) || c > 4096 || ! in.has ((size_t) c * 4))
                        return false;
                    for (std::uint32_t i = 0; i < c; ++i)
                    {
                        float v;
                        in.f32 (v);
                        entry.listValues.push_back (v);
                    }
                    entry.offsets.push_back ((std::uint32_t) entry.listValues.size());
                }
                else
                {
                    if (! in.text (entry.textBytes))
                        return false;
                    entry.offsets.push_back ((std::uint32_t) entry.textBytes.size());
                }
            }
        }
        chunk.entries.push_back (std::move (entry));
    }
    // A chunk that reads well but holds fewer than 246 entries is still refused. The conversion
    // addresses entries by fixed numbers, up to 242 in the code below.
    return m >= 246;
}

// Returns 0 for the sine, 1 for the triangle, and for a numbered classic waveform its number less
// one: a text ending in "Wave 03.wav" gives 2 and "Wave 64.wav" gives 63. Numbers outside 3 to 64
// and all other texts give -1.
int waveformNumberFromName (const juce::String& t)
{
    if (t == "\\Sine")
        return 0;
    if (t == "\\Triangle")
        return 1;
    if (! t.contains ("Classic Waveforms"))
        return -1;
    const auto tail = t.contains ("Wave ") ? t.fromLastOccurrenceOf ("Wave ", false, false) : t;
    const int n = bankLeadingNumber (tail);
    return n >= 3 && n <= 64 ? n - 1 : -1;
}

// Builds the record of one program; a negative index is taken as 0. An index past the end is
// harmless: numbers read as their fallback and texts as empty.
SingleRecord convertChunkProgram (const BankChunk& chunk, int program)
{
    const size_t p = (size_t) std::max (0, program);
    auto entry = [&] (int e) -> const ChunkEntry* {
        return e >= 0 && e < (int) chunk.entries.size() ? &chunk.entries[(size_t) e] : nullptr;
    };
    // True only for a number column with a value for this program. Steps that must not mistake a
    // missing column for a switch at 0 ask this before reading v().
    auto has = [&] (int e) {
        const auto* x = entry (e);
        return x != nullptr && x->hasValue (p);
    };
    auto v = [&] (int e, float fallback = 0.0f) { return has (e) ? entry (e)->values[p] : fallback; };
    auto isNumberColumn = [&] (int e) {
        const auto* x = entry (e);
        return x != nullptr && x->type == 0;
    };
    auto level = [] (float x) { return x > 0.996f ? (std::uint8_t) 127 : byteOf (x * 128.0); };

    // Bytes that no row or later step writes keep their value from initProgram.
    std::array<std::uint8_t, 512> d;
    std::copy (initProgram, initProgram + 512, d.begin());

    // Map pass, then the switch rows again: a row in a position only one of
    // its two references holds wins over the others of its byte.
    // A number column without a value for this program reads as 0.
    for (const auto& row : mapRows)
        if (isNumberColumn (row.entry))
            d[(size_t) row.destination] = (std::uint8_t) nearest (references (row), 0, 127, v (row.entry));
    // Picks out rows with exactly two distinct references; counting stops at three. Suppose a row
    // holds 1 at index 127 and 0 elsewhere: a value of 1 matches one index and writes 127 over
    // whatever the first pass left, while a value of 0 matches 127 indices and leaves the byte to
    // the other rows.
    for (const auto& row : mapRows)
    {
        if (! isNumberColumn (row.entry))
            continue;
        const float* r = references (row);
        float distinct[2];
        int count = 0;
        for (int j = 0; j < 128 && count <= 2; ++j)
        {
            bool seen = false;
            for (int i = 0; i < count; ++i)
                seen = seen || std::abs (distinct[i] - r[j]) < 0.00001f;
            if (! seen)
            {
                if (count < 2)
                    distinct[count] = r[j];
                ++count;
            }
        }
        if (count != 2)
            continue;
        const int j = nearest (r, 0, 127, v (row.entry));
        int close = 0;
        for (int i = 0; i < 128; ++i)
            close += std::abs (r[i] - r[j]) < 0.000001f ? 1 : 0;
        if (close == 1)
            d[(size_t) row.destination] = (std::uint8_t) j;
    }
    for (int i = 504; i <= 507; ++i)
        d[(size_t) i] = 0;

    // Each row lists the value entry, its clock switch entry, the plain value byte and the clock
    // byte. A value of 0.25 gives clock byte 6 with the switch on; with it off, the clock byte is
    // 0 and the value byte is 32.
    static const int clocks[3][4] = { { 121, 95, 67, 146 }, { 122, 97, 79, 147 }, { 123, 99, 135, 149 } };
    for (const auto& c : clocks)
    {
        if (v (c[1]) > 0.005f)
            d[(size_t) c[3]] = (std::uint8_t) std::max (1, nearest (clockTable, 1, 21, v (c[0])));
        else
        {
            d[(size_t) c[3]] = 0;
            d[(size_t) c[2]] = byteOf (v (c[0]) * 128.0);
        }
    }
    // Tests the byte the map pass has just produced, so this must come after it.
    if (d[51] <= 3)
        d[49] = (std::uint8_t) std::min ((int) byteOf (v (26) * 100.0), 14);
    {
        const double x = std::round (v (242) * 100.0);
        // Hundredths up to 3 give 0, 4 to 7 give 1 to 4, and anything above stays at 4: 0.05 gives
        // 2.
        d[94] = x <= 3.0 ? 0 : (std::uint8_t) juce::jlimit (1.0, 4.0, x - 3.0);
    }
    if (! (v (173) > 0.005f))
        d[113] = 0;
    // Two entries share one byte: the high one covers 65 to 127 and wins whenever it is above
    // 0.003, the low one covers 0 to 64. The byte stays as mapped if either entry has no row.
    auto splitColour = [&] (int low, int high, int byte) {
        const auto* lowRow = rowOfEntry (low);
        const auto* highRow = rowOfEntry (high);
        if (lowRow == nullptr || highRow == nullptr)
            return;
        if (v (high) > 0.003f)
            d[(size_t) byte] = (std::uint8_t) nearest (references (*highRow), 65, 127, v (high));
        else
            d[(size_t) byte] = (std::uint8_t) nearest (references (*lowRow), 0, 64, v (low));
    };
    splitColour (178, 179, 119);
    if (! (v (212) > 0.005f))
        d[258] = 0;
    splitColour (219, 220, 262);
    if (v (214) > 0.005f)
        d[264] = (std::uint8_t) std::max (1, nearest (reverbClockTable, 1, 16, v (216)));
    else
    {
        d[264] = 0;
        d[263] = (std::uint8_t) nearest (predelayTable(), 0, 92, v (216));
    }
    if (v (206) > 0.005f)
    {
        if (const auto* row = rowOfEntry (207))
            d[228] = (std::uint8_t) std::max (1, nearest (references (*row), 1, 19, v (207)));
    }
    else
        d[228] = 0;
    d[229] = level (v (209));
    d[328] = level (v (208));
    d[329] = level (v (211));
    if (v (222) > 0.005f)
        d[277] = level (v (229));
    // In this and the next two tests an absent column leaves the mapped bytes alone; only a value
    // that is present and below 0.5 switches off.
    if (has (198) && v (198) < 0.5f)
        d[213] = 0;
    if (has (190) && v (190) < 0.5f)
        d[220] = d[223] = d[224] = 64;
    if (has (170) && v (170) < 0.5f)
        d[225] = 0;
    {
        const double x = std::round (v (232) * 100.0);
        // Hundredths 0 to 6 pass through, 7 becomes 6 with byte 131 cleared, 8 becomes 7, and
        // larger values fall back to 6.
        d[129] = x < 0.0 ? 0 : x <= 6.0 ? (std::uint8_t) x : x == 7.0 ? 6 : x == 8.0 ? 7 : 6;
        if (x == 7.0)
            d[131] = 0;
    }
    if (const auto* pattern = entry (230); pattern != nullptr && pattern->type == 1)
    {
        size_t count = 0;
        const float* steps = pattern->list (p, count);
        // The list holds 32 steps of three numbers, the on flag first; a shorter one leaves the
        // pattern bytes as they are.
        if (steps != nullptr && count >= 96)
        {
            const double lengthValue = has (231) ? v (231) : 0.125f;
            // The length is a fraction of 32 steps: the fallback 0.125 gives 4.
            const int L = juce::jlimit (1, 32, (int) std::round (lengthValue * 32.0));
            bool allOn = true;
            for (int s = 0; s < L; ++s)
                allOn = allOn && steps[3 * s] > 0.5f;
            // A pattern with every step on and a length of 1, 16 or 32 needs only byte 130; the
            // step bytes are then left untouched. Any other pattern is written out in full,
            // including steps beyond its length.
            if (allOn && (L == 1 || L == 16 || L == 32))
                d[130] = 1;
            else
            {
                d[130] = 0;
                d[383] = (std::uint8_t) (L - 1);
                for (int s = 0; s < 32; ++s)
                {
                    d[(size_t) (384 + 3 * s)] = byteOf (steps[3 * s + 1] * 127.0);
                    d[(size_t) (385 + 3 * s)] = byteOf (steps[3 * s + 2] * 127.0);
                    // The flag comes first in the list but last in the record's three bytes.
                    d[(size_t) (386 + 3 * s)] = steps[3 * s] > 0.5f ? 1 : 0;
                }
            }
        }
    }

    SingleRecord record;
    record.is512 = true;
    // A copy: from here on changes must go to record.data, as a write to `d` would be lost.
    record.data = d;
    auto textOf = [&] (int e) {
        const auto* x = entry (e);
        return x != nullptr ? x->text (p) : juce::String();
    };
    auto isWav = [] (const juce::String& t) { return t.endsWithIgnoreCase (".wav"); };
    for (int o = 0; o < 2; ++o)
    {
        const auto t = textOf (42 + o);
        auto& mode = record.data[(size_t) (286 + 5 * o)];
        auto& wave = record.data[(size_t) (19 + 5 * o)];
        // The mode byte decides whether the text names a wavetable or a single waveform. In both
        // branches the built-in names are tried before the .wav ending, because a built-in name
        // may end in .wav too and must not become a file reference. A text that fits neither keeps
        // the mapped byte.
        if (mode >= 2)
        {
            const int n = bankLeadingNumber (t.fromLastOccurrenceOf ("\\", false, false));
            if (t.contains ("TI Wavetables") && n >= 1 && n <= 99)
                wave = (std::uint8_t) n;
            else if (isWav (t))
            {
                record.waveRefs[o] = t;
                record.waveIsTable[o] = 1;
                wave = 1;
            }
        }
        else
        {
            const int n = waveformNumberFromName (t);
            if (n >= 0)
                wave = (std::uint8_t) n;
            else if (isWav (t))
            {
                record.waveRefs[o] = t;
                record.waveIsTable[o] = 0;
                wave = 2;
            }
        }
    }
    {
        const auto t = textOf (44);
        static const char* const names[6] = { "\\Off", "\\Slave", "\\Saw", "\\Pulse", "\\Sine", "\\Triangle" };
        int mode = -1;
        for (int i = 0; i < 6; ++i)
            if (t == names[i])
                mode = i;
        // The six fixed names give 0 to 5, and numbered waveforms follow them: "Wave 03" is 2 and
        // becomes 6, "Wave 64" is 63 and becomes 67. A file of the user's takes 6 as well and is
        // told apart by its reference in slot 2.
        if (mode >= 0)
            record.data[169] = (std::uint8_t) mode;
        else if (const int n = waveformNumberFromName (t); n >= 2)
            record.data[169] = (std::uint8_t) (n + 4);
        else if (isWav (t))
        {
            record.data[169] = 6;
            record.waveRefs[2] = t;
            record.waveIsTable[2] = 0;
        }
    }
    {
        const float x = has (239) ? v (239) : 0.5f;
        // 0.5 is 0 dB and 0.25 about -12 dB; 1.0 would be 12.04 and is cut to 12. The floor of
        // 0.01 keeps the logarithm finite, and the clamp then gives -24.
        record.trimDb = juce::jlimit (-24.0f, 12.0f, (float) (40.0 * std::log10 (2.0 * std::max (x, 0.01f))));
    }
    const auto name = (int) p < chunk.names.size() ? chunk.names[(int) p] : juce::String();
    record.name = name;
    setRecordName (record, name);
    return record;
}

std::vector<SingleRecord> readChunkBank (const BankChunk& chunk)
{
    std::vector<SingleRecord> records;
    records.reserve ((size_t) chunk.names.size());
    for (int p = 0; p < chunk.names.size(); ++p)
        records.push_back (convertChunkProgram (chunk, p));
    return records;
}

} // namespace brvl_wavelorn
