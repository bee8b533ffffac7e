#pragma once

// The modelled engine's program (".fxp") and bank (".fxb") files: VST2 chunk
// containers around a chunk of records, each a four-character id stored last
// character first, a little-endian length that counts its 8 header bytes and
// a payload of little-endian numbers and counted strings.
//
// The reader is a pure decoder over bytes that come from other people: every
// position is 64-bit and bounded, a read outside its payload gives 0 or an
// empty text, and failure is a message in the result, never an exception.
// The writer copies the embedded initial program and overwrites the fields
// the engine models.
//
// Threads: pure functions, any thread.

#include "hosted/pinecrest/engine/PinecrestOriginalPatch.h"

#include <cstdint>
#include <string>
#include <vector>

namespace brvl_pinecrest
{
struct OriginalFxpResult
{
    bool ok = false;     // program data was found
    std::string name;    // UTF-8 as stored
    std::string message; // why not, when `ok` is false
    OriginalPatch patch; // what the bytes do not carry keeps its default
};

OriginalFxpResult readOriginalFxp (const void* data, size_t size);
OriginalFxpResult parseOriginalChunk (const void* data, size_t size);

// A read position over one record payload.
struct ChunkCursor
{
    const std::uint8_t* bytes = nullptr;
    std::int64_t length = 0;
    std::int64_t position = 0;

    std::uint8_t byteAt (std::int64_t i) const noexcept { return i >= 0 && i < length ? bytes[i] : 0; }
    // The little-endian number at `at`; 0 unless all four bytes lie inside.
    std::int32_t numberAt (std::int64_t at) const noexcept;
    bool fits (std::int64_t at, std::int64_t n) const noexcept { return at >= 0 && n >= 0 && at <= length - n; }

    std::int32_t number() noexcept;
    void skip() noexcept;
    std::string readString() noexcept;
    std::string bytesAt (std::int64_t at, int n) const;
};

std::string trimSpaces (const std::string& text);
std::string normaliseLabel (const std::string& text);
int findLabel (const char* const* names, int count, const std::string& text);
int findExactName (const char* const* names, int count, const std::string& text);
int waveIndexFromName (const std::string& text);
int rangeFromText (const std::string& text);

//==============================================================================
constexpr size_t initialProgramChunkSize = 2564;
constexpr size_t bankPrefixSize = 996;
extern const unsigned char initialProgramChunk[initialProgramChunkSize];
extern const unsigned char bankPrefix[bankPrefixSize];

using Bytes = std::vector<std::uint8_t>;

struct ChunkRecordInfo
{
    std::string id; // in reading order ("SYG2")
    size_t offset = 0;
    size_t length = 0;
};

std::vector<ChunkRecordInfo> listChunks (const Bytes& bytes);

void putLE32 (Bytes& bytes, std::int64_t offset, std::int32_t value);
void putText (Bytes& bytes, std::int64_t offset, int width, const std::string& text);
std::string padTo (const std::string& text, int width);

// The longest prefix of at most `maxBytes` that ends on a whole UTF-8 character.
std::string cutUtf8 (const std::string& text, size_t maxBytes);

std::string filterTypeLabel (int index);
std::string syncLabel (int index);
std::string voicesLabel (int count);

Bytes writeOriginalChunk (const OriginalPatch& patch, const std::string& name);
Bytes writeOriginalFxp (const OriginalPatch& patch, const std::string& name);
Bytes writeOriginalFxb (const OriginalPatch& patch, const std::string& name);
} // namespace brvl_pinecrest
