/*
 * Finds the parts of a sound file by scanning bytes and testing whether what lies there is
 * plausible. findPackedSound locates and unpacks the compressed block; the payload it returns is
 * what the record, curve, macro and envelope recognisers are then run over. RecordIndex runs the
 * two record scans once and answers lookups by id, while the source map and the value tables
 * translate numbers between the sound and the file. Reads go through bounds-checked helpers or
 * follow a test that the span exists, so a scan may probe near the end. Nothing is kept between
 * calls except constant tables.
 */
#include "hosted/stormhold/engine/NmsvFormat.h"

#include "hosted/stormhold/engine/Wavetable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brvl_stormhold::stormhold::nmsv
{
bool fits (const Bytes& b, std::int64_t pos, std::int64_t n) noexcept
{
    // n is compared with the room left instead of adding pos + n, which could overflow for a huge
    // n. An empty span at pos == size fits.
    return pos >= 0 && n >= 0 && pos <= (std::int64_t) b.size() && n <= (std::int64_t) b.size() - pos;
}

std::uint8_t readU8 (const Bytes& b, std::int64_t pos) noexcept { return fits (b, pos, 1) ? b[(size_t) pos] : 0; }

std::uint32_t readU32 (const Bytes& b, std::int64_t pos) noexcept
{
    // Zero is also a legitimate value, so a caller that must tell it from a failed read tests fits
    // itself, as entriesAt does.
    if (! fits (b, pos, 4))
        return 0;
    const auto* p = b.data() + pos;
    // Each byte is widened before its shift, as a byte of 128 or more shifted by 24 would not fit
    // a signed int. Building the word from bytes also makes the result independent of the host's
    // byte order.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

std::int32_t readI32 (const Bytes& b, std::int64_t pos) noexcept { return (std::int32_t) readU32 (b, pos); }

std::uint64_t readU64 (const Bytes& b, std::int64_t pos) noexcept
{
    // Tested for all eight bytes, otherwise a value straddling the end would come back as its low
    // half with zeros above.
    if (! fits (b, pos, 8))
        return 0;
    return (std::uint64_t) readU32 (b, pos) | ((std::uint64_t) readU32 (b, pos + 4) << 32);
}

float readF32 (const Bytes& b, std::int64_t pos) noexcept
{
    const std::uint32_t bits = readU32 (b, pos);
    float v;
    // Copies the bit pattern unchanged, so NaN and infinity can come out of file data; callers
    // have to range-test what they get.
    std::memcpy (&v, &bits, 4);
    return v;
}

void writeU8 (Bytes& b, std::int64_t pos, std::uint8_t v) noexcept
{
    if (fits (b, pos, 1))
        b[(size_t) pos] = v;
}

void writeU32 (Bytes& b, std::int64_t pos, std::uint32_t v) noexcept
{
    // All or nothing: a word that overlaps the end leaves even the bytes that would fit untouched.
    if (! fits (b, pos, 4))
        return;
    for (int i = 0; i < 4; ++i)
        b[(size_t) pos + (size_t) i] = (std::uint8_t) (v >> (8 * i));
}

void writeI32 (Bytes& b, std::int64_t pos, std::int32_t v) noexcept { writeU32 (b, pos, (std::uint32_t) v); }

void writeU64 (Bytes& b, std::int64_t pos, std::uint64_t v) noexcept
{
    // Checked as a whole so that the low half is never written without the high half.
    if (! fits (b, pos, 8))
        return;
    writeU32 (b, pos, (std::uint32_t) v);
    writeU32 (b, pos + 4, (std::uint32_t) (v >> 32));
}

void writeF32 (Bytes& b, std::int64_t pos, float v) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &v, 4);
    writeU32 (b, pos, bits);
}

//==============================================================================
Bytes decodeLzf (const std::uint8_t* input, size_t inputLength, size_t expectedSize)
{
    Bytes out;
    out.reserve (expectedSize);
    size_t i = 0;
    while (i < inputLength)
    {
        // Tested only between items, so the last run or copy can carry the output past
        // expectedSize. findPackedSound turns such a result away by comparing sizes.
        if (out.size() >= expectedSize)
            break;
        const unsigned c = input[i];
        if (c < 32)
        {
            // A control byte of 0 to 31 announces 1 to 32 literal bytes.
            const size_t run = c + 1;
            if (i + 1 + run > inputLength)
                break;
            out.insert (out.end(), input + i + 1, input + i + 1 + run);
            i += run + 1;
            continue;
        }
        // The top three bits hold the copy length less 2. The value 7 means that another byte
        // follows and is added, so a copy spans 3 to 264 bytes.
        size_t length = c >> 5;
        size_t j = i + 1;
        if (length == 7)
        {
            if (j >= inputLength)
                break;
            length = (size_t) input[j] + 7;
            j = i + 2;
        }
        if (j >= inputLength)
            break;
        // The low five bits are the high part of the distance, and the 1 added makes the range 1
        // to 8192. For example, the bytes 0x20 0x00 give length 1 and distance 1: the last output
        // byte is repeated three times.
        const size_t distance = ((size_t) (c & 31) << 8) + input[j] + 1;
        // Also keeps the unsigned subtraction below from wrapping around.
        if (distance > out.size())
            break;
        // Byte by byte, so that an overlapping copy repeats the pattern.
        const size_t from = out.size() - distance;
        for (size_t n = 0; n < length + 2; ++n)
            out.push_back (out[from + n]);
        // j stands on the distance byte, so a reference takes two bytes, or three with the extra
        // length byte.
        i = j + 1;
    }
    return out;
}

Bytes encodeLzfLiterals (const Bytes& payload)
{
    Bytes out;
    out.reserve (payload.size() + payload.size() / 32 + 2);
    for (size_t i = 0; i < payload.size(); i += 32)
    {
        // The last run may be shorter. A payload of 33 bytes becomes 31, 32 bytes, 0, 1 byte: 35
        // bytes in all.
        const size_t n = std::min<size_t> (32, payload.size() - i);
        out.push_back ((std::uint8_t) (n - 1));
        out.insert (out.end(), payload.begin() + (std::ptrdiff_t) i, payload.begin() + (std::ptrdiff_t) (i + n));
    }
    return out;
}

// Tries each offset as the start of a block: the byte 0x01, the raw size, the packed size, then
// the data from offset 9. The cheap tests on the sizes come first because only a full decode can
// confirm a candidate.
PackedSound findPackedSound (const Bytes& file, std::int64_t* decodeBudget)
{
    PackedSound result;
    const auto size = (std::int64_t) file.size();
    int decodes = 0;
    for (std::int64_t b = 0; b + 9 < size; ++b)
    {
        if (file[(size_t) b] != 0x01)
            continue;
        const std::uint32_t raw = readU32 (file, b + 1);
        if (raw < 101 || raw > 9999999)
            continue;
        const std::uint32_t packed = readU32 (file, b + 5);
        // The data must lie wholly inside the file, which is what lets decodeLzf be handed a raw
        // pointer and this length.
        if (packed <= 10 || (std::int64_t) packed > size - b - 9)
            continue;
        // Literal coding is the largest a sensible block gets, and it passes with room to spare:
        // for raw 3200 the limit is 3200 + 103 + 64 = 3367, and encodeLzfLiterals needs 3300.
        if ((std::uint64_t) packed > (std::uint64_t) raw + raw / 31 + 64)
            continue;
        // At most 40 bytes may follow the block, so it has to reach nearly to the end of the file.
        if (b + 9 + (std::int64_t) packed + 40 < size)
            continue;
        // Either limit ends the whole search, not just this candidate. The budget is tested before
        // it is charged, so the charge never takes it below zero.
        if (++decodes > maxBlockDecodes || (decodeBudget != nullptr && *decodeBudget < (std::int64_t) raw))
            break;
        if (decodeBudget != nullptr)
            *decodeBudget -= raw;
        auto payload = decodeLzf (file.data() + b + 9, packed, raw);
        // A candidate that decodes to another size is dropped, but its charge and its place in the
        // count are not given back.
        if (payload.size() != raw)
            continue;
        result.found = true;
        result.offset = b;
        result.rawSize = raw;
        result.packedSize = packed;
        result.payload = std::move (payload);
        return result;
    }
    return result;
}

//==============================================================================
namespace
{
// NaN is the one value that differs from itself. Infinity passes, so callers add a range test.
bool isNumber (float v) noexcept { return v == v; }

// The entry test at a count position.
bool entriesAt (const Bytes& payload, std::int64_t c, std::vector<Entry>* out)
{
    // The layout is a count of 1 to 4, then ten bytes per entry: depth, source and two flag bytes.
    // Reading before the fits test is harmless, since a read outside the payload gives 0.
    const std::int32_t n = readI32 (payload, c);
    if (! fits (payload, c, 4) || n < 1 || n > 4)
        return false;
    for (int e = 0; e < n; ++e)
    {
        const std::int64_t at = c + 4 + 10 * (std::int64_t) e;
        if (! fits (payload, at, 10))
            return false;
        const float depth = readF32 (payload, at);
        const std::int32_t source = readI32 (payload, at + 4);
        const std::uint8_t off = payload[(size_t) at + 8], second = payload[(size_t) at + 9];
        // NaN needs its own test because both depth comparisons are false for it and would let it
        // through.
        if (! isNumber (depth) || depth < -16.0f || depth > 16.0f || source < -1 || source > 40 || off > 1 || second > 1)
            return false;
    }
    // Filled only once every entry has passed, so a failed call leaves the caller's list as it
    // was. findRangeRecords depends on this when it tries a second position with the same list.
    if (out != nullptr)
    {
        out->clear();
        for (int e = 0; e < n; ++e)
        {
            const std::int64_t at = c + 4 + 10 * (std::int64_t) e;
            out->push_back ({ readF32 (payload, at), readI32 (payload, at + 4), payload[(size_t) at + 8],
                              payload[(size_t) at + 9] });
        }
    }
    return true;
}

bool headerAt (const Bytes& payload, std::int64_t p) noexcept
{
    // A header takes nine bytes: an id below 200, a zero byte and a value from 1 to 24.
    if (! fits (payload, p, 9))
        return false;
    const std::uint32_t v = readU32 (payload, p + 5);
    return readU32 (payload, p) < 200 && payload[(size_t) p + 4] == 0 && v >= 1 && v <= 24;
}

int blockSize (std::uint32_t type) noexcept
{
    switch (type)
    {
        case 0: return 24;
        case 1: return 336;
        case 2: return 144;
        default: return -1;
    }
}
} // namespace

// Steps over four blocks whose sizes follow from their type words, then expects the word 3. Types
// 0, 1, 2, 0 take 24 + 336 + 144 + 24 = 528 bytes, so end becomes start + 532. On failure end is
// not set.
bool modulatorAreaExtent (const Bytes& payload, std::int64_t start, std::int64_t& end, bool reading) noexcept
{
    std::int64_t w = start;
    for (int k = 0; k < 4; ++k)
    {
        // A reader asks for 340 bytes at every block, whatever its type: the largest block, 336,
        // plus four.
        if (reading && ! fits (payload, w, 340))
            return false;
        // Without reading, a type word beyond the payload counts as 0 and the walk goes on. The
        // terminator test then fails, since w only grows.
        const std::uint32_t type = fits (payload, w, 4) ? readU32 (payload, w) : 0u;
        const int size = blockSize (type);
        if (size < 0)
            return false;
        w += size;
    }
    if (! fits (payload, w, 4) || readU32 (payload, w) != 3)
        return false;
    end = w + 4;
    return true;
}

// Walks the payload once, stepping one byte after a mismatch and past the whole record after a
// match, so accepted records do not overlap. Two layouts are tried at each position, the short one
// first: kind, low, high and entries, or kind, low, span, low again, high and entries.
std::vector<RangeRecord> findRangeRecords (const Bytes& payload)
{
    std::vector<RangeRecord> records;
    const auto length = (std::int64_t) payload.size();
    std::int64_t p = 0;
    while (p + 27 < length)
    {
        const std::uint32_t kind = readU32 (payload, p);
        if (kind < 2 || kind > 4)
        {
            ++p;
            continue;
        }
        RangeRecord r;
        std::int64_t c;
        if (entriesAt (payload, p + 12, &r.entries))
        {
            c = p + 12;
            r.low = readF32 (payload, p + 4);
            r.high = readF32 (payload, p + 8);
        }
        else if (p + 40 < length && readF32 (payload, p + 4) == readF32 (payload, p + 12)
                 // In double: in float the bound is the float nearest 0.0001, which lies
                 // below it, so a span of that float failed, and the sum rounds as well.
                 && std::abs ((double) readF32 (payload, p + 8) + (double) readF32 (payload, p + 4)
                              - (double) readF32 (payload, p + 16)) < 0.0001
                 && entriesAt (payload, p + 20, &r.entries))
        {
            // In the long layout the low value stands twice and low plus span must give high, as
            // in 20, 80, 20, 100. The high value is taken from its own field, not from the sum.
            c = p + 20;
            r.low = readF32 (payload, p + 4);
            r.high = readF32 (payload, p + 16);
        }
        else
        {
            ++p;
            continue;
        }
        // The id comes after the entries. In the short layout with one entry the count is at p +
        // 12, the id at p + 26, and the scan resumes at p + 31.
        const std::int64_t e = c + 4 + 10 * (std::int64_t) r.entries.size();
        // These last tests cover both layouts: the id and its zero byte must fit, the id must be
        // below 137, and both bounds must be numbers under 10000 in magnitude.
        if (e + 5 > length || ! isNumber (r.low) || ! isNumber (r.high) || std::abs (r.low) >= 10000.0f
            || std::abs (r.high) >= 10000.0f || readU32 (payload, e) >= 137 || payload[(size_t) e + 4] != 0)
        {
            ++p;
            continue;
        }
        r.id = (std::int32_t) readU32 (payload, e);
        r.offset = e;
        records.push_back (r);
        p = e + 5;
        std::int64_t end;
        // A well-formed modulator area behind id 126 is skipped whole, so that its bytes are not
        // taken for range records. If it does not parse, the scan simply goes on behind the id.
        if (r.id == 126 && modulatorAreaExtent (payload, e + 22, end, false))
            p = end;
    }
    return records;
}

// The distance from a header to its entries varies, so the listed gaps are tried and scored: 2
// points when another header directly follows the entries, 1 for a gap of 8, 12 or 16. The best
// gap decides where the scan continues.
std::vector<HeaderRecord> findHeaderRecords (const Bytes& payload)
{
    // The order matters: a later gap must score strictly higher to win, so among equals the
    // earlier one stays.
    static constexpr int gaps[] = { 8, 16, 12, 20, 24, 4, 0, 28, 32, 36, 38, 40, 44, 48 };
    std::vector<HeaderRecord> records;
    const auto length = (std::int64_t) payload.size();
    std::int64_t p = 0;
    while (p + 20 < length)
    {
        if (! headerAt (payload, p))
        {
            ++p;
            continue;
        }
        int bestScore = 0, bestGap = -1;
        std::vector<Entry> bestEntries, entries;
        for (const int d : gaps)
        {
            if (! entriesAt (payload, p + d + 9, &entries))
                continue;
            int score = 0;
            // Where the next header would start. With gap 8 and one entry this is p + 31.
            const std::int64_t q = p + d + 13 + 10 * (std::int64_t) entries.size();
            if (q + 9 <= length && headerAt (payload, q))
                score += 2;
            if (d == 8 || d == 12 || d == 16)
                score += 1;
            if (score > bestScore)
            {
                bestScore = score;
                bestGap = d;
                bestEntries = entries;
                if (score == 3)
                    break;
            }
        }
        // Entries at one of the other gaps with no header behind them score 0 and are not accepted
        // on their own.
        if (bestScore <= 0)
        {
            ++p;
            continue;
        }
        HeaderRecord h;
        h.offset = p;
        h.id = (std::int32_t) readU32 (payload, p);
        h.value = (std::int32_t) readU32 (payload, p + 5);
        h.gap = bestGap;
        h.entries = std::move (bestEntries);
        // Computed while h still owns its entries; the push_back below moves them away. It lands
        // on the position tested above as q.
        p = p + bestGap + 10 * (std::int64_t) h.entries.size() + 13;
        records.push_back (std::move (h));
    }
    return records;
}

RecordIndex::RecordIndex (const Bytes& payload) : ranges (findRangeRecords (payload)), headers (findHeaderRecords (payload))
{
    // 0 is a valid position in ranges, so empty slots need -1.
    rangeByIdIndex.fill (-1);
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const int id = ranges[i].id;
        // The first record of an id wins. Later duplicates stay in ranges but cannot be reached
        // through the index.
        if (id >= 0 && id < numKnobs && rangeByIdIndex[(size_t) id] < 0)
            rangeByIdIndex[(size_t) id] = (int) i;
    }
}

const RangeRecord* RecordIndex::firstRange (int id) const noexcept
{
    if (id < 0 || id >= numKnobs || rangeByIdIndex[(size_t) id] < 0)
        return nullptr;
    // Points into ranges, so it is good only while this index lives and that vector is not
    // changed.
    return &ranges[(size_t) rangeByIdIndex[(size_t) id]];
}

std::int64_t RecordIndex::B (int id) const noexcept
{
    const auto* r = firstRange (id);
    return r != nullptr ? r->offset : -1;
}

const HeaderRecord* RecordIndex::H (int id) const noexcept
{
    // A linear search, in which the first header with the id wins.
    for (const auto& h : headers)
        if (h.id == id)
            return &h;
    return nullptr;
}

std::int64_t RecordIndex::R (int id) const noexcept
{
    // A range record takes precedence over a header. Either way the offset is that of the id word,
    // but in a range record the entries lie before it and in a header they come after it.
    if (const auto b = B (id); b >= 0)
        return b;
    const auto* h = H (id);
    return h != nullptr ? h->offset : -1;
}

//==============================================================================
int sourceToFile (int source) noexcept
{
    // Values 0 to 24 are reordered without two sharing a number: 0 to 7 stay, 8 to 19 become 13 to
    // 24, 20 becomes 12, and 21 to 24 become 8 to 11. Anything else gives -1.
    if (source >= 0 && source <= 7)
        return source;
    if (source >= 8 && source <= 15)
        return source + 5;
    if (source >= 16 && source <= 19)
        return source + 5;
    if (source == 20)
        return 12;
    if (source >= 21 && source <= 24)
        return source - 13;
    return -1;
}

int sourceFromFile (int fileSource) noexcept
{
    // Searches the forward map instead of keeping a second table, so the two directions cannot
    // drift apart. File source 12 gives 20.
    for (int s = 0; s < numModSources; ++s)
        if (sourceToFile (s) == fileSource)
            return s;
    return -1;
}

std::int32_t ValueTable::toFile (int value) const noexcept
{
    return value >= 0 && value < size ? entries[value] : outOfRange;
}

std::int32_t ValueTable::fromFile (std::int32_t fileValue) const noexcept
{
    // The position of the entry is the sound's value. In the effect type table file value 13 gives
    // 15, while 14 gives 14.
    for (int i = 0; i < size; ++i)
        if (entries[i] == fileValue)
            return i;
    return notFound;
}

namespace
{
// In all these tables the index is the sound's value and the entry the file's, so moving an entry
// changes both reading and writing.
constexpr std::int32_t oscModeEntries[] = { 5, 2, 3, 4, 1 };
constexpr std::int32_t filterTypeEntries[] = { 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12 };
constexpr std::int32_t insertTypeEntries[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
constexpr std::int32_t feedbackTapEntries[] = { -1, 0, 1, 2, 3 };
constexpr std::int32_t effectTypeEntries[] = { 17, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13, 15, 16 };
constexpr std::int32_t wavetableEntries[] = { -2, -4, 0,  73, 31, 1,  51, 44, 46, 35, 41, 50, 47, 57, 52, 36, 76, 34,
                                              37, 38, 39, 45, 77, 48, 49, 56, 83, 9,  63, 21, 22, 23, 27, 28, 2,  3,
                                              19, 16, 70, 29, 69, 68, 60, 8,  72, 6,  14, 59, 62, 7,  81, 54, 4,  18,
                                              12, 53, 65, 66, 5,  17, 11, 71, 20, 24, 25, 80, 26, 32, 33, 43, 10, 30,
                                              40, 42, 58, 74, 67, 64, 75, 78, 79, 15, 61, 13, 55, 82, 84 };
// Catches a missing or surplus entry only; a duplicate would pass, and fromFile would then give
// the earlier slot.
static_assert (std::size (wavetableEntries) == numWavetableSlots, "one entry per slot");
} // namespace

const ValueTable& oscModeTable()
{
    // The fields are entries, size, outOfRange and notFound. Here 5 is the entry of value 0, so
    // unknown values fall back to 0 in both directions.
    static const ValueTable t { oscModeEntries, 5, 5, 0 };
    return t;
}
const ValueTable& filterTypeTable()
{
    static const ValueTable t { filterTypeEntries, 13, 11, 0 };
    return t;
}
const ValueTable& insertTypeTable()
{
    static const ValueTable t { insertTypeEntries, 9, 0, 0 };
    return t;
}
const ValueTable& feedbackTapTable()
{
    static const ValueTable t { feedbackTapEntries, 5, -1, 0 };
    return t;
}
const ValueTable& effectTypeTable()
{
    static const ValueTable t { effectTypeEntries, 18, 17, 0 };
    return t;
}
const ValueTable& wavetableTable()
{
    // Both fallbacks meet at slot 2, whose entry is 0, unlike the other tables, which fall back to
    // value 0.
    static const ValueTable t { wavetableEntries, (int) std::size (wavetableEntries), 0, 2 };
    return t;
}

//==============================================================================
bool curveRecordAt (const Bytes& payload, std::int64_t p, CurveRecord& out)
{
    const auto length = (std::int64_t) payload.size();
    // Accepts starts from 256 up to the first 4096 bytes only. The bound of p + 17 also covers the
    // fixed fields and the count byte read below.
    if (p < 256 || p + 17 >= std::min<std::int64_t> (length, 4096))
        return false;
    if (readU32 (payload, p + 4) != 128 || readU32 (payload, p + 8) != 128)
        return false;
    const std::uint32_t kind = readU32 (payload, p);
    int n;
    std::int64_t first, end;
    // Kind 2 stores its point count in a byte, so its floats start at the odd offset 13. Its 2n -
    // 2 floats end at 13 + 8n - 8 = 8n + 5, which is 21 for two points.
    if (kind == 2)
    {
        n = payload[(size_t) p + 12];
        if (n < 2 || n > 16)
            return false;
        first = p + 13;
        end = p + 8 * (std::int64_t) n + 5;
    }
    else if (kind == 1)
    {
        // Kind 1 has no count: five points make eight floats, from offset 12 to 44.
        n = 5;
        first = p + 12;
        end = p + 44;
    }
    else
        return false;
    if (end > length)
        return false;
    // The list is emptied and refilled before the verdict is known, so out may be used only when
    // the result is true.
    out.values.clear();
    for (int i = 0; i < 2 * n - 2; ++i)
    {
        const float v = readF32 (payload, first + 4 * i);
        // Written as a negated range so that NaN, which fails every comparison, is rejected too.
        if (! (v >= -0.01f && v <= 1.01f))
            return false;
        out.values.push_back (v);
    }
    out.start = p;
    out.end = end;
    out.kind = (std::int32_t) kind;
    out.points = n;
    return true;
}

std::int64_t findPairBlock (const Bytes& payload, std::int64_t from) noexcept
{
    const auto length = (std::int64_t) payload.size();
    for (std::int64_t q = from; q < from + 64 && q + 40 < length; ++q)
    {
        const std::uint32_t v8 = readU32 (payload, q + 8);
        // The word at q + 24 is not tested and may hold anything.
        if (readU32 (payload, q) == 1 && readU32 (payload, q + 4) <= 3 && (v8 == 60 || v8 == 0)
            && readU32 (payload, q + 12) == 0 && readU32 (payload, q + 16) == 1 && readU32 (payload, q + 20) < 4
            && readU32 (payload, q + 28) == 0)
            return q;
    }
    return -1;
}

MacroBlock findMacroBlock (const Bytes& payload)
{
    MacroBlock block;
    const auto length = (std::int64_t) payload.size();
    std::int64_t k = -1;
    // Looks for an anchor behind the names: a zero word followed by a float close to 10.5833. The
    // two byte tests check the upper half of that float first, which spares most positions the
    // conversion. Only the first anchor is used.
    for (std::int64_t m = 768; m + 8 < length; ++m)
        if (readU32 (payload, m) == 0 && payload[(size_t) m + 6] == 0x29 && payload[(size_t) m + 7] == 0x41
            && std::abs (readF32 (payload, m + 4) - 10.5833f) <= 0.001f)
        {
            k = m;
            break;
        }
    if (k < 0)
        return block;
    const std::int64_t z = k - 4;
    if (z < 301)
        return block;
    // The names vary in length, so their start is unknown and each offset in the 240 bytes before
    // z is tried, the farthest first. Eight empty names still need 32 bytes for their lengths.
    for (std::int64_t s = std::max<std::int64_t> (0, z - 240); s + 32 <= z; ++s)
    {
        std::int64_t at = s;
        std::array<std::string, 8> names;
        bool ok = true;
        for (int i = 0; i < 8 && ok; ++i)
        {
            const std::uint32_t n = readU32 (payload, at);
            if (! fits (payload, at, 4) || n > 30 || ! fits (payload, at + 4, n))
            {
                ok = false;
                break;
            }
            for (std::uint32_t j = 0; j < n; ++j)
            {
                const std::uint8_t c = payload[(size_t) (at + 4 + j)];
                // Control characters reject this start, while bytes from 128 up are allowed
                // because the names are Latin-1.
                if (c < 32 || c == 127)
                {
                    ok = false;
                    break;
                }
                names[(size_t) i].push_back ((char) c);
            }
            at += 4 + n;
        }
        // The eight names must end exactly at z, which weeds out most chance parses. Eight names
        // of five letters take 72 bytes, so they are found at z - 72.
        if (ok && at == z)
        {
            block.found = true;
            block.start = s;
            block.end = z;
            block.names = std::move (names);
            return block;
        }
    }
    return block;
}

int envelopePairGap (const Bytes& payload, std::int64_t b, bool reading) noexcept
{
    if (b < 0)
        return -1;
    // Gap 11 is preferred when both fit. Five pairs lie 12 bytes apart and the last one ends 17
    // bytes after its start, hence 48 + 17 = 65 bytes.
    for (const int g : { 11, 10 })
    {
        if (! fits (payload, b + g, 65))
            continue;
        bool ok = true;
        for (int i = 0; i < 5 && ok; ++i)
        {
            const std::int64_t at = b + g + 12 * i;
            if (readU32 (payload, at + 5) != 2)
                ok = false;
            else if (reading)
            {
                // Only a reader also demands that both values lie in 0 to 1; NaN fails this.
                // Otherwise the word 2 in each pair is enough.
                const float a = readF32 (payload, at + 9), r = readF32 (payload, at + 13);
                ok = a >= 0.0f && a <= 1.0f && r >= 0.0f && r <= 1.0f;
            }
        }
        if (ok)
            return g;
    }
    return -1;
}

bool hasTempoTrailer (const Bytes& payload) noexcept
{
    static constexpr std::uint8_t signature[] = { 0x00, 0x00, 0x0D, 0x62, 0x65, 0x85, 0x01, 0x00 };
    const auto length = (std::int64_t) payload.size();
    // The length test comes first and keeps the pointer inside the payload. The six bytes behind
    // the signature are not compared.
    return length > 199 && std::memcmp (payload.data() + length - 14, signature, 8) == 0;
}

std::int64_t knobArrayStart (const Bytes& payload) noexcept
{
    // With the tag at 200 the array starts eight bytes after the tag's first byte. A payload too
    // short for the tag also gives 192, so the result does not promise that anything is there.
    return fits (payload, 200, 4) && std::memcmp (payload.data() + 200, "tsrp", 4) == 0 ? 208 : 192;
}

NameChunk findNameChunk (const Bytes& bytes, std::int64_t limit, bool reading) noexcept
{
    const auto size = (std::int64_t) bytes.size();
    const std::int64_t region = reading ? size : std::min (limit, size);
    // When reading, limit bounds only where the tag may start and the text may run on to the end
    // of the data. Otherwise the whole chunk must lie below limit.
    for (std::int64_t j = 0; reading ? (j < limit && j + 40 < size) : (j + 40 < region); ++j)
    {
        if (std::memcmp (bytes.data() + j, "DSIN", 4) != 0)
            continue;
        const std::uint32_t n = readU32 (bytes, j + 32);
        if (n < 1 || n > 255 || j + 36 + 2 * (std::int64_t) n > region)
            continue;
        bool ok = true;
        // One unit below 32 rejects the chunk and the search goes on. The units start right after
        // the count, two bytes each with the low byte first.
        for (std::uint32_t u = 0; u < n && ok; ++u)
            ok = (bytes[(size_t) (j + 36 + 2 * u)] | (bytes[(size_t) (j + 37 + 2 * u)] << 8)) >= 32;
        if (ok)
            return { j + 32, n };
    }
    return {};
}

//==============================================================================
std::string latin1ToUtf8 (const std::string& latin1)
{
    std::string out;
    for (const char ch : latin1)
    {
        // char may be signed, so without this cast bytes from 128 up could compare as negative and
        // be copied as if they were ASCII.
        const auto c = (std::uint8_t) ch;
        if (c < 128)
            out.push_back ((char) c);
        else
        {
            // Two bytes are enough for any Latin-1 character: 0xE9 becomes 0xC3 0xA9.
            out.push_back ((char) (0xC0 | (c >> 6)));
            out.push_back ((char) (0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace
{
// Decodes the sequence at i by its lead byte alone, within the string.
std::uint32_t nextCodePoint (const std::string& s, size_t& i)
{
    // At least one byte is consumed per call, which is what ends the callers' loops. A stray
    // continuation byte comes back as its own value, so a lone 0x80 gives 128.
    const auto lead = (std::uint8_t) s[i++];
    int more = 0;
    std::uint32_t cp = lead;
    if (lead >= 0xF0)
    {
        more = 3;
        cp = lead & 0x07;
    }
    else if (lead >= 0xE0)
    {
        more = 2;
        cp = lead & 0x0F;
    }
    else if (lead >= 0xC0)
    {
        more = 1;
        cp = lead & 0x1F;
    }
    // A sequence cut off by the end of the string yields the bits gathered so far.
    for (int k = 0; k < more && i < s.size(); ++k)
        cp = (cp << 6) | ((std::uint8_t) s[i++] & 0x3F);
    return cp;
}
} // namespace

std::string utf8ToLatin1Name (const std::string& utf8)
{
    std::string out;
    // The limit counts characters written, so dropped controls do not use up any of the 24.
    for (size_t i = 0; i < utf8.size() && out.size() < 24;)
    {
        const std::uint32_t cp = nextCodePoint (utf8, i);
        if (cp < 32 || cp == 127)
            continue;
        // Each character kept takes one byte: code points 128 to 255 go in directly, and anything
        // higher, such as the euro sign, becomes a question mark.
        out.push_back (cp >= 256 ? '?' : (char) cp);
    }
    return out;
}

std::vector<std::uint16_t> utf8ToNameUnits (const std::string& utf8)
{
    std::vector<std::uint16_t> units;
    for (size_t i = 0; i < utf8.size() && units.size() < 128;)
    {
        const std::uint32_t cp = nextCodePoint (utf8, i);
        // 55295 is the last code point before the UTF-16 surrogates, so each unit stands alone.
        // Higher code points are dropped, not replaced, and 127 is kept here although
        // utf8ToLatin1Name drops it.
        if (cp >= 32 && cp <= 55295)
            units.push_back ((std::uint16_t) cp);
    }
    return units;
}
} // namespace brvl_stormhold::stormhold::nmsv
