#pragma once

// The ".nmsv" sound files of the outside synthesizer whose sounds Stormhold
// imports and exports: their packed sound block and its LZF coding, the
// recognisers that find the structures inside the decoded sound data, and
// the reader and the template writer built on them.
//
// Nothing in these files follows a fixed grammar: every structure is found
// by a scan whose plausibility tests decide. Every read and write here is
// bounded by the vector it touches (a read that does not fit gives 0, a write
// that does not fit does nothing), positions are 64-bit, and every scan is
// linear in the data, so a hostile file costs at most a few passes over it.
//
// Threads: pure functions of their arguments; any thread but the audio one.

#include "hosted/stormhold/engine/Patch.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace brvl_stormhold::stormhold::nmsv
{
using Bytes = std::vector<std::uint8_t>;

// Little-endian reads and writes that never leave the vector.
bool fits (const Bytes& b, std::int64_t pos, std::int64_t n) noexcept;
std::uint8_t readU8 (const Bytes& b, std::int64_t pos) noexcept;
std::uint32_t readU32 (const Bytes& b, std::int64_t pos) noexcept;
std::int32_t readI32 (const Bytes& b, std::int64_t pos) noexcept;
std::uint64_t readU64 (const Bytes& b, std::int64_t pos) noexcept;
float readF32 (const Bytes& b, std::int64_t pos) noexcept;
void writeU8 (Bytes& b, std::int64_t pos, std::uint8_t v) noexcept;
void writeU32 (Bytes& b, std::int64_t pos, std::uint32_t v) noexcept;
void writeI32 (Bytes& b, std::int64_t pos, std::int32_t v) noexcept;
void writeU64 (Bytes& b, std::int64_t pos, std::uint64_t v) noexcept;
void writeF32 (Bytes& b, std::int64_t pos, float v) noexcept;

//==============================================================================
// The decoder stops (without error) at the expected size, at a literal run
// that would read past the input and at a reference further back than the
// output; the caller compares the size.
Bytes decodeLzf (const std::uint8_t* input, size_t inputLength, size_t expectedSize);
// Literal runs of 32 bytes: n + ceil(n / 32) bytes for n bytes.
Bytes encodeLzfLiterals (const Bytes& payload);

struct PackedSound
{
    bool found = false;
    std::int64_t offset = 0; // of the 0x01 byte
    std::uint32_t rawSize = 0, packedSize = 0;
    Bytes payload;
};

// At most this many candidates are decoded in full: real files hold one, right
// after their header, and a crafted file could offer one every few bytes.
constexpr int maxBlockDecodes = 64;
// `decodeBudget`, when given, is charged the expected size of every candidate
// decoded and ends the search once it runs out, so that a caller reading many
// files (a sound bundle) bounds their cost together.
PackedSound findPackedSound (const Bytes& file, std::int64_t* decodeBudget = nullptr);

//==============================================================================
struct Entry
{
    float depth = 0.0f;
    std::int32_t source = -1; // the file's numbering
    std::uint8_t off = 0, second = 0;
};

struct RangeRecord
{
    std::int32_t id = 0;
    std::int64_t offset = 0; // of the id field; the entries lie directly before it
    float low = 0.0f, high = 0.0f;
    std::vector<Entry> entries;
};

struct HeaderRecord
{
    std::int64_t offset = 0;
    std::int32_t id = 0, value = 0, gap = 0;
    std::vector<Entry> entries; // from offset + gap + 13

    std::int64_t entryOffset (int e) const noexcept { return offset + gap + 13 + 10 * (std::int64_t) e; }
};

std::vector<RangeRecord> findRangeRecords (const Bytes& payload);
std::vector<HeaderRecord> findHeaderRecords (const Bytes& payload);

// The first range record per id (below 137), then the header records for the
// ids that have none. -1: not found.
struct RecordIndex
{
    explicit RecordIndex (const Bytes& payload);

    std::int64_t R (int id) const noexcept;
    std::int64_t B (int id) const noexcept;
    const HeaderRecord* H (int id) const noexcept;
    const RangeRecord* firstRange (int id) const noexcept;

    std::vector<RangeRecord> ranges;
    std::vector<HeaderRecord> headers;
    std::array<int, numKnobs> rangeByIdIndex {};
};

// Modulation sources: the sound's numbering to the file's and back (-1 none).
int sourceToFile (int source) noexcept;
int sourceFromFile (int fileSource) noexcept;

// The value tables of the field map. `toFile` writes `outOfRange` for a value
// beyond the table; `fromFile` gives `notFound` for a value it does not hold.
struct ValueTable
{
    const std::int32_t* entries;
    int size;
    std::int32_t outOfRange;
    std::int32_t notFound;

    std::int32_t toFile (int value) const noexcept;
    std::int32_t fromFile (std::int32_t fileValue) const noexcept;
};
const ValueTable& oscModeTable();
const ValueTable& filterTypeTable();
const ValueTable& insertTypeTable();
const ValueTable& feedbackTapTable();
const ValueTable& effectTypeTable();
const ValueTable& wavetableTable();

//==============================================================================
struct CurveRecord
{
    std::int64_t start = 0, end = 0;
    std::int32_t kind = 0, points = 0;
    std::vector<float> values; // y0, x1, y1, .. x(n-2), y(n-2), y(n-1)
};
// The shape test at `p`.
bool curveRecordAt (const Bytes& payload, std::int64_t p, CurveRecord& out);
// The pair block within 64 bytes after `from`; -1 when absent.
std::int64_t findPairBlock (const Bytes& payload, std::int64_t from) noexcept;

struct MacroBlock
{
    bool found = false;
    std::int64_t start = 0, end = 0; // S and Z
    std::array<std::string, 8> names; // Latin-1 bytes as read
};
MacroBlock findMacroBlock (const Bytes& payload);

// The envelope-pair gap after B(61): 11 or 10, or -1.
int envelopePairGap (const Bytes& payload, std::int64_t b61, bool reading) noexcept;

// From the start of the modulator area: true when its four blocks and the
// terminator 3 are well formed; `end` is then the end of the terminator.
bool modulatorAreaExtent (const Bytes& payload, std::int64_t start, std::int64_t& end, bool reading) noexcept;

bool hasTempoTrailer (const Bytes& payload) noexcept;
std::int64_t knobArrayStart (const Bytes& payload) noexcept;

// The name chunk: the position of its unit count, or -1. The reader looks in
// the first 4096 bytes of the file, the writer in the header.
struct NameChunk
{
    std::int64_t countOffset = -1;
    std::uint32_t units = 0;
};
NameChunk findNameChunk (const Bytes& bytes, std::int64_t limit, bool reading) noexcept;

//==============================================================================
// Reads a sound into `sound` (replaced whole on success; untouched on failure,
// when `error` receives "no compressed payload found" or "payload too small").
bool readNmsvSound (const Bytes& file, Patch& sound, std::string* error, std::int64_t* decodeBudget = nullptr);

// Writes `sound` over the template: only the bytes whose field differs from
// the template's own sound change. False with a reason in `error`.
bool writeNmsvSound (const Patch& sound, const Bytes& templateFile, Bytes& out, std::string* error);

// Text conversions of the format.
std::string latin1ToUtf8 (const std::string& latin1);
std::string utf8ToLatin1Name (const std::string& utf8); // at most 24 bytes, controls dropped
std::vector<std::uint16_t> utf8ToNameUnits (const std::string& utf8); // at most 128 units of 32..55295
} // namespace brvl_stormhold::stormhold::nmsv
