#pragma once

// VST2 banks ("CcnK" / "FBCh" / "VIPR") of a software instrument built on
// the hardware's parameter set: the opaque chunk, where every parameter is a
// column of values, one per program, and the conversion of one program into
// a program record. The parser checks every count against the bytes left
// before it sizes anything, so memory stays within a small multiple of the
// chunk.
//
// Threads: pure functions on the caller's thread.

#include "hosted/wavelorn/model/SysExImport.h"

namespace brvl_wavelorn
{

struct ChunkEntry
{
    std::uint32_t type = 0; // 0 numbers, 1 lists, 2 texts
    std::vector<float> values;
    // Lists and texts, packed: item p runs from offsets[p] to offsets[p + 1].
    std::vector<float> listValues;
    std::vector<char> textBytes;
    std::vector<std::uint32_t> offsets;

    bool hasValue (size_t program) const noexcept { return type == 0 && program < values.size(); }
    juce::String text (size_t program) const;
    const float* list (size_t program, size_t& count) const noexcept;
};

struct BankChunk
{
    juce::StringArray names;
    std::vector<ChunkEntry> entries;
};

// The chunk of a VST2 bank file, or the whole data when it is not one.
std::pair<const std::uint8_t*, size_t> bankChunkOf (const std::uint8_t* data, size_t size) noexcept;

bool parseBankChunk (const std::uint8_t* data, size_t size, BankChunk& chunk);
SingleRecord convertChunkProgram (const BankChunk& chunk, int program);
std::vector<SingleRecord> readChunkBank (const BankChunk& chunk);
int waveformNumberFromName (const juce::String& reference);

} // namespace brvl_wavelorn
