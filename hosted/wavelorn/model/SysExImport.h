#pragma once

// The hardware's single-program SysEx dumps, raw SysEx banks and Standard
// MIDI files that carry such dumps, read into program records. Every reader
// is bounded by its input: offsets are 64-bit and checked before each byte,
// a chunk walk only moves forward, and a bank keeps only the messages that
// are dumps, so a crafted file ends in time with what it held. Every dump a
// file holds becomes a record: the file's own size bounds their number.
//
// Threads: pure functions on the caller's thread.

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace brvl_wavelorn
{

// One imported program: 512 data bytes in the hardware's four pages (A, B,
// C, D at 0, 128, 256, 384), plus what a VST2 bank gives besides them.
struct SingleRecord
{
    std::array<std::uint8_t, 512> data {};
    bool is512 = false;
    juce::String name;
    juce::String waveRefs[3];
    std::uint8_t waveIsTable[3] = {};
    float trimDb = 0.0f;
};

// An accepted single dump (header F0 00 20 33 01 xx 10, at least 267 bytes)
// whose name starts with a printable character. Once the header passes the
// record is filled, also when the name check then fails.
bool decodeSingleDump (const std::uint8_t* message, size_t length, SingleRecord& record);

// The complete SysEx messages of a Standard MIDI file's tracks, in order.
std::vector<std::vector<std::uint8_t>> extractSysExFromMidiFile (const std::uint8_t* data, size_t size);

// Every accepted dump of a raw SysEx file or a MIDI file, in file order.
std::vector<SingleRecord> readSysExBank (const std::uint8_t* data, size_t size);

// Writes a name into data bytes 240..249, blank-padded.
void setRecordName (SingleRecord& record, const juce::String& name);

// The record's name, or its data bytes 240..249 with bytes outside 32..127
// as blanks, and the blanks at both ends removed.
juce::String recordDisplayName (const SingleRecord& record);

} // namespace brvl_wavelorn
