#pragma once

// The outside plug-in's VST2 program (".fxp") and bank (".fxb") files: its
// opaque program chunk read by a tolerant scanner and written back whole,
// with the effect section it carries kept byte for byte.
//
// Byte order: the container headers are big-endian, everything inside the
// chunk little-endian. Four-character codes are given as they lie on disk.

#include "hosted/cinder20/Cinder20Programs.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace brvl_cinder20
{
constexpr int outsideChunkBytes = 2745;   // every chunk this side writes
constexpr int outsideChunkMinBytes = 452; // the shortest chunk accepted
constexpr int outsideEffectsOffset = 2048;
constexpr int outsideBankHeaderBytes = 2048;

// The programs of a file in file order. On failure the list is empty and
// `error` holds the reason; it is only ever set, never cleared. Never reads
// outside [data, data + size).
std::vector<Cinder20Program> readOutsideFile (const void* data, size_t size, juce::String& error);

// Appends every program chunk found anywhere in the range.
void scanOutsidePrograms (const uint8_t* data, size_t size, std::vector<Cinder20Program>& programs);

// One chunk from `data`, with `available` bytes from there to the range's
// end. False (program untouched) for a short chunk or a wrong magic.
bool parseOutsideProgramChunk (const uint8_t* data, size_t available, Cinder20Program& program);

// A 32-byte name field: up to the first NUL, bytes outside printable ASCII as
// '?', trailing blanks removed.
juce::String readOutsideProgramName (const uint8_t* field);

// Fills `chunk` (2745 bytes) with one program.
void writeOutsideProgramChunk (const Cinder20Program& program, bool bankEntry, uint8_t* chunk);

std::vector<uint8_t> writeOutsideFxp (const Cinder20Program& program);
// The bank, then the program at `current` (limited to the bank) once more.
std::vector<uint8_t> writeOutsideFxb (const std::vector<Cinder20Program>& bank, int current);

// The names of the kept effects joined by " + "; empty when there are none.
juce::String describeOutsideEffects (const Cinder20Program& program);

void appendBigEndian32 (std::vector<uint8_t>& bytes, uint32_t value);
} // namespace brvl_cinder20
