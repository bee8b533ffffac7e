/*
 * Turns a raw SysEx bank or a Standard MIDI file into program records, and reads and writes a
 * record's name bytes. readSysExBank picks the path by the first four bytes: a MIDI file goes
 * through the track walk, other input through a scan for F0..F7 spans. Both hand each message to
 * decodeSingleDump, which decides whether it becomes a record and brings shorter dumps to the
 * 512-byte layout.
 */
#include "hosted/wavelorn/model/SysExImport.h"

#include "hosted/wavelorn/model/PatchParameterTable.h"

#include <algorithm>

namespace brvl_wavelorn
{
namespace
{
// Needs four readable bytes at p. The casts come before the shifts so that a top byte of 0x80 or
// more does not run into an int's sign bit.
std::uint32_t bigEndian32 (const std::uint8_t* p) noexcept
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
}

// A variable-length quantity, seven bits a byte while the top bit is set.
// Its value stops growing past any length a file can hold, so a long run of
// continuation bytes reads as "longer than what is left". False when the
// bytes end before the last one.
bool readQuantity (const std::uint8_t* data, std::uint64_t& at, std::uint64_t end, std::uint64_t& value) noexcept
{
    // Below this bound one more shift by seven still fits in 64 bits. As an example, the bytes 81
    // 48 give 1, then 1 * 128 + 72 = 200.
    constexpr std::uint64_t past = std::uint64_t (1) << 56;
    value = 0;
    while (at < end)
    {
        const std::uint8_t b = data[at++];
        value = value >= past ? past : (value << 7) | (b & 0x7f);
        if ((b & 0x80) == 0)
            return true;
    }
    return false;
}

// The complete SysEx messages of the tracks, each handed over as it is met.
template <typename OnMessage>
void walkMidiFileSysEx (const std::uint8_t* data, size_t size, OnMessage&& onMessage)
{
    if (data == nullptr || size < 14 || std::memcmp (data, "MThd", 4) != 0)
        return;
    const std::uint64_t end = size;
    // The header's stated length is followed: the usual 6 puts the first track at 14.
    std::uint64_t chunk = 8 + (std::uint64_t) bigEndian32 (data + 4);
    std::vector<std::uint8_t> buffer;
    while (chunk + 8 <= end && std::memcmp (data + chunk, "MTrk", 4) == 0)
    {
        const std::uint64_t start = chunk + 8;
        const std::uint64_t trackEnd = std::min (end, start + (std::uint64_t) bigEndian32 (data + chunk + 4));
        // Each chunk starts after the last one; a length never walks back.
        chunk = trackEnd;
        std::uint64_t at = start;
        int runningStatus = -1;
        buffer.clear();
        while (at < trackEnd)
        {
            // The delta time: every byte with its top bit set, then one without.
            while (at < trackEnd && (data[at] & 0x80) != 0)
                ++at;
            if (++at >= trackEnd)
                break;
            // A byte without its top bit is already data, so the last channel status applies
            // again. With none set, -1 reaches the final break and ends this track.
            int status = runningStatus;
            if ((data[at] & 0x80) != 0)
                status = data[at++];
            if (status >= 0x80 && status <= 0xef)
            {
                runningStatus = status;
                const std::uint64_t skip = (status >= 0xc0 && status <= 0xdf) ? 1 : 2;
                at = std::min (trackEnd, at + skip);
            }
            else if (status == 0xf0 || status == 0xf7)
            {
                std::uint64_t length;
                if (! readQuantity (data, at, trackEnd, length))
                    break;
                length = std::min (length, trackEnd - at);
                // The event's length does not count F0, so it is put back here. An F7 event
                // appends to the buffer instead, which joins a message split over several events.
                if (status == 0xf0)
                    buffer.assign (1, 0xf0);
                buffer.insert (buffer.end(), data + at, data + at + length);
                at += length;
                runningStatus = -1;
                if (! buffer.empty() && buffer.back() == 0xf7)
                {
                    onMessage (buffer);
                    buffer.clear();
                }
            }
            else if (status == 0xff)
            {
                if (at >= trackEnd)
                    break;
                ++at; // the type
                std::uint64_t length;
                if (! readQuantity (data, at, trackEnd, length))
                    break;
                at += std::min (length, trackEnd - at);
                runningStatus = -1;
            }
            else
                break;
        }
    }
}
} // namespace

bool decodeSingleDump (const std::uint8_t* m, size_t L, SingleRecord& record)
{
    // The test for 12 comes first so that L - 10 cannot wrap; the last test then asks for 267
    // bytes.
    if (m == nullptr || L < 12 || m[0] != 0xf0 || m[1] != 0x00 || m[2] != 0x20 || m[3] != 0x33 || m[4] != 0x01
        || m[6] != 0x10 || L - 10 < 257)
        return false;
    record = SingleRecord {};
    // From 524 bytes on there are two blocks of 256, at 9 and 266; the byte at 265 between them is
    // not copied.
    record.is512 = L - 10 >= 514;
    std::copy (m + 9, m + 265, record.data.begin());
    if (record.is512)
        std::copy (m + 266, m + 522, record.data.begin() + 256);
    else
    {
        // A short dump has no second half, so pages 110 and 111 start from the table's defaults
        // before the old fields are moved over them.
        for (const auto& row : getPatchParameterDefs())
            if (row.page == 110 || row.page == 111)
                record.data[(size_t) recordOffset (row)] = (std::uint8_t) juce::jlimit (0, 127, row.defaultValue);
        auto& d = record.data;
        const int mode = d[112];
        if (mode >= 2 && mode <= 4)
        {
            // Mode 3 becomes 2 in d[257], and d[113] to d[119] move up with it. The old d[112] and
            // d[113] are cleared last, since d[113] is read first.
            d[257] = (std::uint8_t) (mode - 1);
            d[258] = d[113];
            d[259] = std::min<std::uint8_t> (d[117], 3);
            d[260] = d[116];
            d[261] = d[118];
            d[262] = d[119];
            d[263] = std::min<std::uint8_t> (d[114], 92);
            d[265] = mode >= 3 ? d[115] : 0;
            d[112] = d[113] = 0;
        }
        else
        {
            d[257] = d[258] = 0;
            // Closes the gap left by modes 2 to 4: 5 becomes 2, 24 becomes 21, and 25 or more
            // becomes 22.
            if (mode >= 5)
                d[112] = (std::uint8_t) (mode < 25 ? mode - 3 : 22);
        }
    }
    return record.data[240] >= 32 && record.data[240] <= 127;
}

std::vector<std::vector<std::uint8_t>> extractSysExFromMidiFile (const std::uint8_t* data, size_t size)
{
    std::vector<std::vector<std::uint8_t>> messages;
    walkMidiFileSysEx (data, size, [&messages] (const std::vector<std::uint8_t>& m) { messages.push_back (m); });
    return messages;
}

std::vector<SingleRecord> readSysExBank (const std::uint8_t* data, size_t size)
{
    std::vector<SingleRecord> records;
    if (data == nullptr)
        return records;
    SingleRecord r;
    if (size >= 4 && std::memcmp (data, "MThd", 4) == 0)
    {
        // Each message is decoded as it is met: only the dumps are kept.
        walkMidiFileSysEx (data, size, [&records, &r] (const std::vector<std::uint8_t>& m) {
            if (decodeSingleDump (m.data(), m.size(), r))
                records.push_back (r);
        });
        return records;
    }
    // An F0 with no F7 after it ends the scan; bytes between messages are skipped.
    size_t at = 0;
    while (at < size)
    {
        const auto* f0 = static_cast<const std::uint8_t*> (std::memchr (data + at, 0xf0, size - at));
        if (f0 == nullptr)
            break;
        const size_t from = (size_t) (f0 - data);
        const auto* f7 = static_cast<const std::uint8_t*> (std::memchr (f0 + 1, 0xf7, size - from - 1));
        if (f7 == nullptr)
            break;
        const size_t to = (size_t) (f7 - data);
        if (decodeSingleDump (data + from, to - from + 1, r))
            records.push_back (r);
        at = to + 1;
    }
    return records;
}

// Ten added blanks make the substring ten long even for an empty name. Only data bytes change, so
// a non-empty record.name still wins in recordDisplayName.
void setRecordName (SingleRecord& record, const juce::String& name)
{
    const auto padded = (name + "          ").substring (0, 10);
    for (int i = 0; i < 10; ++i)
        record.data[(size_t) (240 + i)] = (std::uint8_t) juce::jlimit (32, 127, (int) padded[i]);
}

// The eleventh char stays zero and ends the text.
juce::String recordDisplayName (const SingleRecord& record)
{
    if (record.name.isNotEmpty())
        return record.name;
    char text[11] = {};
    for (int i = 0; i < 10; ++i)
    {
        const auto b = record.data[(size_t) (240 + i)];
        text[i] = b >= 0x20 && b <= 0x7f ? (char) b : ' ';
    }
    // Only the trailing blanks go: leading ones are part of the name.
    return juce::String (text).trimEnd();
}

} // namespace brvl_wavelorn
