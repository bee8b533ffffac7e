/*
 * Turns a tagged binary program chunk into an OriginalPatch and back, with or without an .fxp or
 * .fxb header around it. Reading finds the first globals tag, walks the length-prefixed records
 * from there and gives each known one to a decoder, which gets its own copy of the cursor and
 * fills its part of the patch. Writing starts from a complete built-in chunk, replaces the name,
 * then overwrites known fields in place, so bytes it does not know keep their built-in values.
 * Chunk numbers are little-endian, header numbers big-endian.
 */
#include "hosted/pinecrest/engine/PinecrestProgramFiles.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace brvl_pinecrest
{
namespace
{
// The position here is the patch's filterType. Each name is exactly four characters, because the
// search for the filter field in the globals compares a four-byte window.
const char* const fileFilterTypes[5] = { "LP12", "LP24", "LP2+", "BP12", "HP12" };
// The writer pads every wave text to six characters; the reader compares the
// trimmed file text, so its names carry no blanks.
const char* const fileLfoWaves[6] = { "Sine  ", "Triang", "Sawtoo", "Square", "Noise ", "Sam&Ho" };
const char* const fileLfoWavesRead[6] = { "Sine", "Triang", "Sawtoo", "Square", "Noise", "Sam&Ho" };
// Blanks and letter case matter in the file text. The reader trims and upper-cases what it finds,
// hence the second table in capitals.
const char* const fileGlideModes[4] = { "Off ", "Held", " On ", "Bend" };
const char* const fileGlideModesRead[4] = { "OFF", "HELD", "ON", "BEND" };
// Indexed by range + 2: range -2 is 32", range 0 is 8", range 2 is 2".
const char* const fileRanges[5] = { "32\"", "16\"", " 8\"", " 4\"", " 2\"" };
// The fxID of the modelled instrument's programs.
const char* const modelledPluginId = "LwAF";

const std::uint8_t* asBytes (const void* p) { return static_cast<const std::uint8_t*> (p); }

std::uint32_t bigEndianAt (const std::uint8_t* p) noexcept
{
    return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3];
}

// Built byte by byte, so the address needs no alignment and the host's byte order plays no part.
std::int32_t littleEndianAt (const std::uint8_t* p) noexcept
{
    return (std::int32_t) ((std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16)
                           | ((std::uint32_t) p[3] << 24));
}

// Reads four bytes at `p` without a bounds check; the caller makes sure they exist.
bool bytesEqual (const std::uint8_t* p, const char* text) noexcept { return std::memcmp (p, text, 4) == 0; }

// The first offset t with t + 4 <= limit where `tag` stands; -1 when none.
std::int64_t find (const std::uint8_t* p, size_t size, const char* tag, size_t need)
{
    // `need` is how many bytes must remain from the tag onward, at least the tag's own 4. With 8,
    // the record's length field is sure to be there too.
    if (size < need)
        return -1;
    for (size_t t = 0; t + need <= size; ++t)
        if (bytesEqual (p + t, tag))
            return (std::int64_t) t;
    return -1;
}

std::string cutAtNul (std::string s)
{
    const auto nul = s.find ('\0');
    if (nul != std::string::npos)
        s.resize (nul);
    return s;
}

// Changes ASCII letters only, whatever the locale; bytes of multi-byte UTF-8 characters pass
// through.
std::string lower (std::string s)
{
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char) (c - 'A' + 'a');
    return s;
}

std::string upper (std::string s)
{
    for (auto& c : s)
        if (c >= 'a' && c <= 'z')
            c = (char) (c - 'a' + 'A');
    return s;
}

// A leading base-10 integer after blanks, with an optional sign; false when
// there is none or it leaves the 32-bit range.
bool leadingInteger (const std::string& t, long long& value)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    if (i >= t.size() || t[i] < '0' || t[i] > '9')
        return false;
    long long v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i)
    {
        v = v * 10 + (t[i] - '0');
        // Stopping here keeps `v` far from overflow however many digits follow. 2147483648 itself
        // gets through because it is valid with a minus sign; the final range test rejects it
        // without one.
        if (v > 2147483648LL)
            return false;
    }
    value = negative ? -v : v;
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

template <typename T>
T clampTo (T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

//==============================================================================
std::int32_t ChunkCursor::numberAt (std::int64_t at) const noexcept
{
    // A number that does not lie wholly inside the payload reads as 0, so decoders can use fixed
    // offsets on short records.
    return fits (at, 4) ? littleEndianAt (bytes + at) : 0;
}

std::int32_t ChunkCursor::number() noexcept
{
    // With fewer than four bytes left, the cursor jumps to the end. Later reads then also give 0
    // or an empty text instead of taking leftover bytes for a new field.
    if (position > length - 4)
    {
        position = length;
        return 0;
    }
    const auto v = numberAt (position);
    position += 4;
    return v;
}

void ChunkCursor::skip() noexcept { position = juce::jmin (position + 4, length); }

std::string ChunkCursor::bytesAt (std::int64_t at, int n) const
{
    // The result has exactly `n` characters, NULs included; callers trim or normalise it.
    std::string s ((size_t) n, '\0');
    for (int i = 0; i < n; ++i)
        s[(size_t) i] = (char) byteAt (at + i);
    return s;
}

std::string ChunkCursor::readString() noexcept
{
    if (position > length - 4)
    {
        position = length;
        return {};
    }
    const auto count = (std::uint32_t) number();
    // A count with the top bit set, or one larger than what remains, ends the reading of this
    // payload just as a truncated number does.
    if ((count & 0x80000000u) != 0 || ! fits (position, (std::int64_t) count))
    {
        position = length;
        return {};
    }
    std::string s (reinterpret_cast<const char*> (bytes + position), count);
    // The cursor moves by the stored count, not by the text kept: a count of 8 before "LP24" and
    // four NULs returns four characters but steps over all eight.
    position += count;
    return cutAtNul (std::move (s));
}

//==============================================================================
std::string trimSpaces (const std::string& text)
{
    // NULs are dropped at the end only, where fixed-width fields are filled up with them; blanks
    // are dropped at both ends.
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0'))
        --end;
    size_t start = 0;
    while (start < end && text[start] == ' ')
        ++start;
    return text.substr (start, end - start);
}

// Treats blanks, NULs and '$' alike as separators and reduces a run of them to one blank, so
// differently padded labels compare equal: "$A  B " becomes "A B".
std::string normaliseLabel (const std::string& text)
{
    std::string out;
    bool pendingSpace = false;
    for (char c : text)
    {
        if (c == '\0' || c == ' ' || c == '$')
        {
            // The blank is only noted here and written before the next visible character, so none
            // appears at the start or the end.
            pendingSpace = ! out.empty();
            continue;
        }
        if (pendingSpace)
            out += ' ';
        pendingSpace = false;
        out += c;
    }
    return out;
}

// Whole matches are tried over the full table first, so a label is not taken for an earlier,
// longer name that merely begins with it.
int findLabel (const char* const* names, int count, const std::string& text)
{
    const auto s = normaliseLabel (text);
    if (s.empty())
        return -1;
    for (int i = 0; i < count; ++i)
        if (normaliseLabel (names[i]) == s)
            return i;
    // File labels are cut to 16 bytes, so a name that starts with the text also counts. Entry 0 is
    // left out here and can be found only by a whole match.
    for (int i = 1; i < count; ++i)
        if (normaliseLabel (names[i]).compare (0, s.size(), s) == 0)
            return i;
    return -1;
}

// Case counts and only `text` is trimmed, so a table entry with blanks at its ends can never
// match.
int findExactName (const char* const* names, int count, const std::string& text)
{
    const auto t = trimSpaces (text);
    for (int i = 0; i < count; ++i)
        if (t == names[i])
            return i;
    return -1;
}

int waveIndexFromName (const std::string& text)
{
    const auto t = lower (trimSpaces (text));
    for (int i = 0; i < 30; ++i)
        if (lower (a3WaveNames[i]) == t)
            return i;
    // Names may be cut short in the file, so the first six characters decide next; among equal
    // beginnings the earliest entry wins. Text that matches nothing gives wave 2.
    const auto key = t.substr (0, juce::jmin<size_t> (6, t.size()));
    for (int i = 0; i < 30; ++i)
    {
        const auto name = lower (a3WaveNames[i]);
        if (name.substr (0, juce::jmin<size_t> (6, name.size())) == key)
            return i;
    }
    return 2;
}

int rangeFromText (const std::string& text)
{
    const auto t = trimSpaces (text);
    const char* const labels[5] = { "32\"", "16\"", "8\"", "4\"", "2\"" };
    // The labels go before the plain number: 8" read as a number would be 8 and be clamped to 2,
    // while as a label it is 0.
    for (int i = 0; i < 5; ++i)
        if (t == labels[i])
            return i - 2;
    // Text without the inch mark is taken as the range itself: "-1" gives -1, "5" is clamped to 2,
    // and unreadable text gives 0.
    long long v = 0;
    if (! leadingInteger (t, v))
        return 0;
    return (int) clampTo<long long> (v, -2, 2);
}

//==============================================================================
namespace
{
// The front part is read in sequence because the name and labels vary in length; the rest is found
// by searching for the filter type. `olderLayout` affects only the matrix amounts.
void decodeGlobals (ChunkCursor c, OriginalPatch& p, std::string& name, bool olderLayout)
{
    c.skip();
    c.skip();
    name = trimSpaces (c.readString());
    // Stored -91 to 90 maps to 0 to 1; writeGlobals applies the inverse, volume * 181 - 91.
    p.volume = clampTo ((c.number() + 91) / 181.0, 0.0, 1.0);
    c.skip();

    int sources[24], destinations[24];
    std::int32_t amounts[24];
    // Compares the 16 bytes after the length field, then advances by the stored length, which may
    // differ from 16. An unknown label becomes entry 0.
    const auto readLabels = [&c] (int* into, const char* const* names, int count) {
        for (int i = 0; i < 24; ++i)
        {
            const auto l = c.number();
            into[i] = juce::jmax (0, findLabel (names, count, c.bytesAt (c.position, 16)));
            c.position += l;
        }
    };
    readLabels (sources, a3MatrixSourceNames, 11);
    for (auto& a : amounts)
        a = c.number();
    readLabels (destinations, a3MatrixDestNames, 20);
    // The file holds three columns of 24: sources, amounts, destinations. All 24 rows must be read
    // to reach what follows, though only the first numMatrixSlots enter the patch.
    for (int k = 0; k < numMatrixSlots; ++k)
    {
        auto& slot = p.matrix[(size_t) k];
        slot.source = sources[k];
        slot.destination = destinations[k];
        double amount = amounts[k] / 10000.0;
        // Both reductions can apply to one slot: a stored 10000 with source 1 and destination 19
        // becomes 1.0 * 0.5 * 0.75 = 0.375.
        if (olderLayout)
        {
            if (slot.destination == 19)
                amount *= 0.5;
            if (slot.source == 1 || slot.source == 2)
                amount *= 0.75;
        }
        slot.amount = clampTo (amount, -1.0, 1.0);
    }

    const std::int64_t labelsEnd = c.position;
    std::int64_t f = -1;
    // The filter type is stored as a count of 8 and its text, a pattern that can be recognised at
    // any byte offset. It anchors the fields around it, whose distances from `f` are fixed.
    for (std::int64_t at = juce::jmax<std::int64_t> (labelsEnd, 0); at <= c.length - 12; ++at)
        if (c.numberAt (at) == 8 && findExactName (fileFilterTypes, 5, c.bytesAt (at + 4, 4)) >= 0)
        {
            f = at;
            break;
        }
    // Without the anchor, detune, balance, spread, voices and velocity keep the values the patch
    // already had.
    if (f < 0)
        return;
    // Closer than 32 bytes, this offset would fall inside the matrix labels, so the depth is left
    // alone.
    if (f - labelsEnd >= 32)
        p.envDepth = clampTo (c.numberAt (f - 32) / 100.0, -1.0, 1.0);
    p.detune = clampTo (c.numberAt (f - 12) / 10.0, 0.0, 100.0);
    p.balance = clampTo (c.numberAt (f - 8) / 100.0, 0.0, 1.0);
    if (c.fits (f + 16, 4))
        p.spread = clampTo (c.numberAt (f + 16) / 100.0, 0.0, 50.0);
    c.position = f + 32;
    const auto voices = trimSpaces (c.readString());
    long long n = 0;
    // 0 voices stands for "all". Other text gives 1 to 12, and text without a number gives 1.
    if (voices == "all")
        p.voices = 0;
    else if (voices == "mono")
        p.voices = 1;
    else
        p.voices = (int) clampTo<long long> (leadingInteger (voices, n) ? n : 0, 1, 12);
    // Steps over one more text and three numbers. When both texts hold 8 bytes, this ends at f +
    // 68, where writeGlobals puts the velocity.
    c.readString();
    c.skip();
    c.skip();
    c.skip();
    p.velocity = clampTo (c.number(), 0, 100) / 100.0;
}

// The record names its own oscillator, and an index other than 0 or 1 is ignored. Reads must keep
// this order, since the texts have no fixed length.
void decodeOscillator (ChunkCursor c, OriginalPatch& p)
{
    const int osc = c.number();
    if (osc != 0 && osc != 1)
        return;
    c.skip();
    p.setWave (osc, false, waveIndexFromName (c.readString()));
    p.setRange (osc, false, rangeFromText (c.readString()));
    p.setWave (osc, true, waveIndexFromName (c.readString()));
    p.setRange (osc, true, rangeFromText (c.readString()));
    p.setMix (osc, clampTo (c.number(), 0, 100) / 100.0);
}

void decodeFilter (ChunkCursor c, OriginalPatch& p)
{
    c.skip();
    c.skip();
    c.skip();
    p.filterType = juce::jmax (0, findExactName (fileFilterTypes, 5, c.readString()));
    const double h = clampTo ((double) c.number(), 40.0, 20000.0);
    // Inverse of an exponential frequency curve: 40 gives 0, 20000 gives 1, and about 2419 gives
    // 0.5.
    p.cutoff = clampTo (std::log (1.0 + (h - 40.0) * (std::exp (4.0) - 1.0) / 19960.0) / 4.0, 0.0, 1.0);
    p.resonance = clampTo (c.number(), 0, 100) / 100.0;
}

// Index 0 is the amplifier envelope, 1 the filter envelope. Times are stored in milliseconds and
// never come out below 0.001 s; sustain is in thousandths, fade in hundredths from -10 to 10.
void decodeEnvelope (ChunkCursor c, OriginalPatch& p)
{
    const int index = c.number();
    if (index != 0 && index != 1)
        return;
    auto& e = index == 0 ? p.ampEnvelope : p.filterEnvelope;
    c.skip();
    e.attack = juce::jmax (c.number(), 1) / 1000.0;
    e.decay = juce::jmax (c.number(), 1) / 1000.0;
    e.sustain = clampTo (c.number(), 0, 1000) / 1000.0;
    e.fade = clampTo (c.number(), -1000, 1000) / 100.0;
    e.release = juce::jmax (c.number(), 1) / 1000.0;
}

void decodeLfo (ChunkCursor c, OriginalPatch& p)
{
    // Only the LFO record with index 0 feeds the patch; the others are passed over.
    if (c.number() != 0)
        return;
    c.skip();
    c.skip();
    const int wave = findExactName (fileLfoWavesRead, 6, c.readString());
    // An unknown wave becomes entry 1, the triangle, whereas an unknown sync name below becomes
    // entry 0.
    p.lfoWave = wave < 0 ? 1 : wave;
    p.lfoRate = clampTo (c.number(), 1, 3200) / 100.0;
    c.skip();
    p.lfoSync = juce::jmax (0, findExactName (a3SyncNames, numSyncDivisions, c.readString()));
    c.skip();
    p.lfoAttack = clampTo (c.number(), 0, 10000) / 1000.0;
}

void decodeGlide (ChunkCursor c, OriginalPatch& p)
{
    c.skip();
    c.skip();
    // Upper-casing lets "Held" match "HELD"; an unknown mode becomes 0, off.
    p.glideMode =
        juce::jmax (0, findExactName (fileGlideModesRead, 4, trimSpaces (upper (trimSpaces (c.readString())))));
    p.glideBend = clampTo (c.number(), -48, 48);
    p.glideTime = clampTo (c.number(), 1, 4000) / 1000.0;
}

void decodeDrive (ChunkCursor c, OriginalPatch& p) { p.drive = clampTo (c.numberAt (12), 0, 100) / 100.0; }

// No text precedes these fields, so fixed payload offsets serve. In a record too short to hold
// them they read as 0 and are clamped to 0.01, 0.02 and 0.
void decodeChorus (ChunkCursor c, OriginalPatch& p)
{
    p.chorusTime = clampTo (c.numberAt (12), 1, 600) / 100.0;
    p.chorusRate = clampTo (c.numberAt (20), 20, 4000) / 1000.0;
    p.chorusWet = clampTo (c.numberAt (28), 0, 100) / 100.0;
}

// Calls `visit` (id bytes as stored, payload cursor) for each whole record
// from `start`; stops at a length below 8 or a record running past the end.
template <typename Visit>
void walkRecords (const std::uint8_t* p, size_t size, std::int64_t start, Visit&& visit)
{
    const auto total = (std::int64_t) size;
    for (std::int64_t pos = start; pos <= total - 8;)
    {
        // The length counts the 8 header bytes as well, so accepting only 8 or more guarantees
        // that the loop moves forward.
        const std::int64_t length = littleEndianAt (p + pos + 4);
        if (length < 8 || length > total - pos)
            return;
        visit (p + pos, ChunkCursor { p + pos + 8, length - 8, 0 }, length);
        pos += length;
    }
}
} // namespace

// Records with an unknown id are skipped, and a group whose record is absent keeps the patch's
// defaults. Success means the globals tag was found, not that all records were present.
OriginalFxpResult parseOriginalChunk (const void* data, size_t size)
{
    OriginalFxpResult result;
    const auto* p = asBytes (data);
    const auto start = find (p, size, "2GYS", 8);
    if (start < 0)
    {
        result.message = "no Alpha data in chunk";
        return result;
    }
    bool newerLayout = false;
    // A separate pass, because the globals come first in the walk and their amounts depend on the
    // size of a glide record that may stand later.
    walkRecords (p, size, start, [&] (const std::uint8_t* id, const ChunkCursor&, std::int64_t length) {
        if (bytesEqual (id, "0GRM") && length >= 64)
            newerLayout = true;
    });
    walkRecords (p, size, start, [&] (const std::uint8_t* id, const ChunkCursor& payload, std::int64_t) {
        auto& patch = result.patch;
        if (bytesEqual (id, "2GYS"))
            decodeGlobals (payload, patch, result.name, ! newerLayout);
        else if (bytesEqual (id, "10MT"))
            decodeOscillator (payload, patch);
        else if (bytesEqual (id, "0SFV"))
            decodeFilter (payload, patch);
        else if (bytesEqual (id, "30EM"))
            decodeEnvelope (payload, patch);
        else if (bytesEqual (id, "10LM"))
            decodeLfo (payload, patch);
        else if (bytesEqual (id, "0GRM"))
            decodeGlide (payload, patch);
        else if (bytesEqual (id, "10DV"))
            decodeDrive (payload, patch);
        else if (bytesEqual (id, "0HCV"))
            decodeChorus (payload, patch);
    });
    result.ok = true;
    return result;
}

OriginalFxpResult readOriginalFxp (const void* data, size_t size)
{
    const auto* p = asBytes (data);
    // 60 bytes is the .fxp header before the chunk; the fixed-offset reads below rely on it.
    if (size < 60 || ! bytesEqual (p, "CcnK"))
    {
        OriginalFxpResult result;
        result.message = "not an .fxp file";
        return result;
    }
    if (bytesEqual (p + 8, "FPCh"))
    {
        const std::uint64_t stated = bigEndianAt (p + 56);
        // The stated size is capped at what the file holds, so a shortened file is still read as
        // far as its whole records go.
        const auto n = (size_t) juce::jmin<std::uint64_t> (stated, size - 60);
        auto result = parseOriginalChunk (p + 60, n);
        // The chunk's own name has priority. The header field may fill all 28 bytes without a NUL,
        // hence the explicit length.
        if (result.name.empty())
            result.name = trimSpaces (cutAtNul (std::string (reinterpret_cast<const char*> (p + 28), 28)));
        return result;
    }
    if (bytesEqual (p + 8, "FBCh"))
    {
        // A bank is read from its first globals tag, so its first program is the one returned.
        const auto start = find (p, size, "2GYS", 4);
        if (start >= 0)
            return parseOriginalChunk (p + start, size - (size_t) start);
        OriginalFxpResult result;
        result.message = "bank without Alpha data";
        return result;
    }
    OriginalFxpResult result;
    result.message = "only chunk presets (FPCh) are supported";
    return result;
}

//==============================================================================
std::vector<ChunkRecordInfo> listChunks (const Bytes& bytes)
{
    std::vector<ChunkRecordInfo> records;
    const auto start = find (bytes.data(), bytes.size(), "2GYS", 8);
    if (start < 0)
        return records;
    walkRecords (bytes.data(), bytes.size(), start,
                 [&] (const std::uint8_t* id, const ChunkCursor&, std::int64_t length) {
                     // Ids are stored backwards; reversing them turns "2GYS" into "SYG2". The
                     // offset points at the id and the length includes the header, so the payload
                     // begins at offset + 8.
                     records.push_back ({ std::string { (char) id[3], (char) id[2], (char) id[1], (char) id[0] },
                                          (size_t) (id - bytes.data()), (size_t) length });
                 });
    return records;
}

void putLE32 (Bytes& bytes, std::int64_t offset, std::int32_t value)
{
    // A write that would not fit entirely is dropped, leaving the buffer as it was.
    if (offset < 0 || offset > (std::int64_t) bytes.size() - 4)
        return;
    const auto v = (std::uint32_t) value;
    for (int i = 0; i < 4; ++i)
        bytes[(size_t) offset + (size_t) i] = (std::uint8_t) (v >> (8 * i));
}

void putText (Bytes& bytes, std::int64_t offset, int width, const std::string& text)
{
    if (width <= 0 || offset < 0 || offset > (std::int64_t) bytes.size() - width)
        return;
    // Fills the whole field: longer text is cut and shorter text is followed by NULs, so nothing
    // of the previous text remains.
    for (int i = 0; i < width; ++i)
        bytes[(size_t) offset + (size_t) i] = i < (int) text.size() ? (std::uint8_t) text[(size_t) i] : 0;
}

std::string padTo (const std::string& text, int width)
{
    auto s = text.substr (0, (size_t) width);
    s.resize ((size_t) width, ' ');
    return s;
}

std::string cutUtf8 (const std::string& text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // text[end] exists because the text is longer than the limit. If a two-byte character occupies
    // bytes 22 and 23 and the limit is 23, the cut moves back to 22.
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the character the limit cuts.
    while (end > 0 && ((unsigned char) text[end] & 0xc0) == 0x80)
        --end;
    return text.substr (0, end);
}

std::string filterTypeLabel (int index) { return fileFilterTypes[clampTo (index, 0, 4)]; }

// Builds five characters: the division right-aligned in four, then '*', 'T' or a blank. "1/4"
// becomes " 1/4 " and "1/8T" becomes " 1/8T"; "1/64" has a form of its own.
std::string syncLabel (int index)
{
    if (index < 1)
        return " Off ";
    std::string label = a3SyncNames[juce::jmin (index, numSyncDivisions - 1)];
    if (label == "1/64")
        return " 1/64";
    char suffix = ' ';
    if (label.back() == '*' || label.back() == 'T')
    {
        suffix = label.back();
        label.pop_back();
    }
    while (label.size() < 4)
        label.insert (label.begin(), ' ');
    return label + suffix;
}

// Gives four characters in the forms decodeGlobals reads back: 0 is " all", 1 is "mono", 5 is "  5
// ", and more than 12 is written as 12.
std::string voicesLabel (int count)
{
    if (count <= 0)
        return " all";
    if (count == 1)
        return "mono";
    auto digits = std::to_string (juce::jmin (count, 12));
    while (digits.size() < 3)
        digits.insert (digits.begin(), ' ');
    return digits + " ";
}

namespace
{
// Half away from zero; what does not fit a 32-bit number, or is not one, is 0.
std::int32_t nearest (double x)
{
    const double r = std::round (x);
    // Written as a negated test so that NaN, which fails both comparisons, is caught as well.
    if (! (r >= -2147483648.0 && r <= 2147483647.0))
        return 0;
    return (std::int32_t) r;
}

std::string matrixLabel (const char* text)
{
    if (std::strcmp (text, "- - -") == 0)
        return "      - - -     ";
    return padTo (text, 16);
}

std::int32_t storedNumber (const Bytes& b, std::int64_t at)
{
    return at >= 0 && at <= (std::int64_t) b.size() - 4 ? littleEndianAt (b.data() + at) : 0;
}

// `nameCount` must be the padded name length now in the chunk, since the volume and all that
// follows move with it.
void writeGlobals (Bytes& b, const ChunkRecordInfo& r, const OriginalPatch& p, std::int32_t nameCount)
{
    const auto base = (std::int64_t) r.offset + 8;
    const auto payloadLength = (std::int64_t) r.length - 8;
    // Two numbers and the name's count take 12 bytes, then comes the name; the volume stands right
    // after it.
    std::int64_t pos = 12 + nameCount;
    putLE32 (b, base + pos, nearest (p.volume * 181.0 - 91.0));
    pos += 8;
    // Each label keeps the field length already in the chunk, so no later field moves. Rows beyond
    // numMatrixSlots become "- - -" with amount 0, clearing what the built-in program had there.
    const auto writeLabels = [&] (bool destinations) {
        for (int i = 0; i < 24; ++i)
        {
            const auto l = storedNumber (b, base + pos);
            const char* text = "- - -";
            if (i < numMatrixSlots)
                text = destinations ? a3MatrixDestNames[clampTo (p.matrix[(size_t) i].destination, 0, 19)]
                                    : a3MatrixSourceNames[clampTo (p.matrix[(size_t) i].source, 0, 10)];
            auto label = matrixLabel (text).substr (0, (size_t) clampTo (l, 0, 16));
            putText (b, base + pos + 4, juce::jmax (l, 0), label);
            pos += 4 + (std::int64_t) l;
        }
    };
    writeLabels (false);
    for (int i = 0; i < 24; ++i, pos += 4)
        putLE32 (b, base + pos,
                 i < numMatrixSlots ? nearest (clampTo (p.matrix[(size_t) i].amount, -1.0, 1.0) * 10000.0) : 0);
    writeLabels (true);

    // Finds the same anchor as decodeGlobals. Requiring 72 bytes from `f` leaves room for the
    // velocity, the last field written, at f + 68.
    for (std::int64_t f = juce::jmax<std::int64_t> (pos, 0); f + 72 <= payloadLength; ++f)
    {
        if (storedNumber (b, base + f) != 8)
            continue;
        const auto* text = reinterpret_cast<const char*> (b.data() + base + f + 4);
        if (findExactName (fileFilterTypes, 5, std::string (text, 4)) < 0)
            continue;
        putLE32 (b, base + f - 32, nearest (p.envDepth * 100.0));
        putLE32 (b, base + f - 12, nearest (p.detune * 10.0));
        putLE32 (b, base + f - 8, nearest (p.balance * 100.0));
        putText (b, base + f + 4, 8, filterTypeLabel (p.filterType));
        putLE32 (b, base + f + 16, nearest (p.spread * 100.0));
        putText (b, base + f + 36, 8, voicesLabel (p.voices));
        putLE32 (b, base + f + 68, nearest (p.velocity * 100.0));
        return;
    }
}

// Chooses by the reversed id, and by the leading index where several records share one id. Fixed
// offsets work because the text fields keep the widths they have in the built-in chunk.
void writeRecord (Bytes& b, const ChunkRecordInfo& r, const OriginalPatch& p)
{
    const auto base = (std::int64_t) r.offset + 8;
    const auto index = storedNumber (b, base);
    const auto le = [&] (int at, std::int32_t v) { putLE32 (b, base + at, v); };
    const auto text = [&] (int at, int width, const std::string& s) { putText (b, base + at, width, s); };
    if (r.id == "TM01" && (index == 0 || index == 1))
    {
        for (int w = 0; w < 2; ++w)
        {
            // Each wave and range pair takes 24 bytes: a 12-byte wave field, a count, a 4-byte
            // range, and the next count. Names are cut to 8 characters, enough for the reader's
            // six-character match.
            text (12 + 24 * w, 12, padTo (a3WaveNames[clampTo (p.wave (index, w == 1), 0, 29)], 8));
            text (28 + 24 * w, 4, fileRanges[clampTo (p.range (index, w == 1), -2, 2) + 2]);
        }
        le (56, nearest (p.mix (index) * 100.0));
    }
    else if (r.id == "VCH0")
    {
        le (12, nearest (p.chorusTime * 100.0));
        le (20, nearest (p.chorusRate * 1000.0));
        le (28, nearest (p.chorusWet * 100.0));
    }
    else if (r.id == "ML02" && index >= 3 && index <= 6)
    {
        // Records 3 to 6 follow the chorus rate, each with its own factor; index 4 takes 0.7.
        // parseOriginalChunk does not read them back.
        const float factors[4] = { 1.0f, 0.7f, 1.3f, 1.0f };
        // Rate times k rounded to a float first, then 100 times that cut toward
        // zero: 0.1 Hz at 0.7 is 7, where a wider product gives 6.
        const float product = (float) p.chorusRate * factors[index - 3];
        const double v = (double) product * 100.0;
        le (24, v > -2147483648.0 && v < 2147483647.0 ? (std::int32_t) v : 0);
    }
    else if (r.id == "ML01" && index == 0)
    {
        text (16, 8, fileLfoWaves[clampTo (p.lfoWave, 0, 5)]);
        le (24, nearest (p.lfoRate * 100.0));
        text (36, 8, syncLabel (p.lfoSync));
        le (48, nearest (p.lfoAttack * 1000.0));
    }
    else if (r.id == "ME03" && (index == 0 || index == 1))
    {
        const auto& e = index == 0 ? p.ampEnvelope : p.filterEnvelope;
        // Times keep the 1 ms floor used in reading: 0.0004 s rounds to 0 and is stored as 1.
        le (8, juce::jmax (1, nearest (e.attack * 1000.0)));
        le (12, juce::jmax (1, nearest (e.decay * 1000.0)));
        le (16, nearest (e.sustain * 1000.0));
        le (20, nearest (e.fade * 100.0));
        le (24, juce::jmax (1, nearest (e.release * 1000.0)));
    }
    else if (r.id == "MRG0")
    {
        text (12, 8, fileGlideModes[clampTo (p.glideMode, 0, 3)]);
        le (20, nearest (p.glideBend));
        le (24, juce::jmax (1, nearest (p.glideTime * 1000.0)));
    }
    else if (r.id == "VD01")
    {
        le (12, nearest (p.drive * 100.0));
    }
    else if (r.id == "VFS0")
    {
        // The type is also written in the globals, where it serves as the search anchor; the
        // reader takes its value from this record.
        text (16, 8, filterTypeLabel (p.filterType));
        le (24, nearest (cutoffHz (p.cutoff)));
        le (28, nearest (p.resonance * 100.0));
    }
}

// Unlike putLE32 this does not check bounds; the buffer must already hold four bytes at `at`.
void putBigEndian (Bytes& b, size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + (size_t) i] = (std::uint8_t) (v >> (24 - 8 * i));
}

void putTag (Bytes& b, size_t at, const char* tag) { std::memcpy (b.data() + at, tag, 4); }
} // namespace

Bytes writeOriginalChunk (const OriginalPatch& patch, const std::string& name)
{
    Bytes b (initialProgramChunk, initialProgramChunk + initialProgramChunkSize);
    const auto cut = cutUtf8 (name, 23);
    const auto n = (std::int32_t) cut.size();
    // The next multiple of four above `n`, so at least one NUL follows the name: 0 gives 4, 20
    // gives 24, and 23 gives 24.
    const std::int32_t count = 4 * (n / 4) + 4;

    auto records = listChunks (b);
    if (records.empty() || records.front().id != "SYG2")
        return b;
    const auto& globals = records.front();
    // The name's count follows the 8-byte record header and two numbers.
    const size_t countAt = globals.offset + 16;
    const auto oldCount = juce::jmax (0, storedNumber (b, (std::int64_t) countAt));
    // An old name that would run past its record stops the edit, and the built-in chunk is
    // returned as it is.
    if ((std::int64_t) countAt + 4 + oldCount > (std::int64_t) globals.offset + (std::int64_t) globals.length)
        return b;
    Bytes text (4 + (size_t) count, 0);
    putLE32 (text, 0, count);
    std::memcpy (text.data() + 4, cut.data(), cut.size());
    b.erase (b.begin() + (std::ptrdiff_t) countAt, b.begin() + (std::ptrdiff_t) (countAt + 4 + (size_t) oldCount));
    b.insert (b.begin() + (std::ptrdiff_t) countAt, text.begin(), text.end());
    // The record length must change with the name, or the walk below would miss the next record:
    // replacing a count of 8 by 24 adds 16.
    putLE32 (b, (std::int64_t) globals.offset + 4, (std::int32_t) globals.length + count - oldCount);

    // Listed anew because the edit moved the records after the globals, which makes the offsets in
    // `records` stale.
    for (const auto& r : listChunks (b))
    {
        if (r.id == "SYG2")
            writeGlobals (b, r, patch, count);
        else
            writeRecord (b, r, patch);
    }
    return b;
}

Bytes writeOriginalFxp (const OriginalPatch& patch, const std::string& name)
{
    const auto chunk = writeOriginalChunk (patch, name);
    Bytes b (60, 0);
    putTag (b, 0, "CcnK");
    // The size leaves out the tag and the size field itself: 60 + chunk - 8.
    putBigEndian (b, 4, (std::uint32_t) (52 + chunk.size()));
    putTag (b, 8, "FPCh");
    putBigEndian (b, 12, 1);
    putTag (b, 16, modelledPluginId);
    putBigEndian (b, 20, 1);
    putBigEndian (b, 24, 1);
    // At most 27 bytes in the 28-byte field, so a NUL remains at the end. The name inside the
    // chunk is cut separately, at 23.
    const auto headerName = cutUtf8 (name, 27);
    std::memcpy (b.data() + 28, headerName.data(), headerName.size());
    putBigEndian (b, 56, (std::uint32_t) chunk.size());
    b.resize (60 + chunk.size());
    std::copy (chunk.begin(), chunk.end(), b.begin() + 60);
    return b;
}

Bytes writeOriginalFxb (const OriginalPatch& patch, const std::string& name)
{
    const auto chunk = writeOriginalChunk (patch, name);
    Bytes data (bankPrefix, bankPrefix + bankPrefixSize);
    Bytes program (12, 0);
    putTag (program, 0, "GORP");
    // The program record's length spans its 12-byte header and the whole chunk after it.
    putLE32 (program, 4, (std::int32_t) (12 + chunk.size()));
    data.insert (data.end(), program.begin(), program.end());
    data.insert (data.end(), chunk.begin(), chunk.end());

    Bytes b (160, 0);
    putTag (b, 0, "CcnK");
    // As in the .fxp, the first 8 bytes are not counted: 160 - 8 = 152.
    putBigEndian (b, 4, (std::uint32_t) (152 + data.size()));
    putTag (b, 8, "FBCh");
    putBigEndian (b, 12, 1);
    putTag (b, 16, modelledPluginId);
    putBigEndian (b, 20, 1);
    putBigEndian (b, 24, 208);
    putBigEndian (b, 156, (std::uint32_t) data.size());
    b.resize (160 + data.size());
    std::copy (data.begin(), data.end(), b.begin() + 160);
    return b;
}
} // namespace brvl_pinecrest
