#pragma once

// Six-operator voices in the 155-byte single-voice layout: the program's
// built-in bank (seven categories, 299 voices) and the reader of SysEx files
// from outside (32-voice bulk dumps, single-voice dumps, bare 4096-byte banks).
//
// Threads: getBuiltinOpaltoneVoices is safe from any thread (built once); the rest
// are plain functions of their arguments.

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace brimvale
{
// One voice: the unpacked image (operator 6's block first, then the pitch
// envelope, algorithm, feedback, key sync, LFO, transpose and the 10-character
// name at bytes 145-154) and its name.
struct VcedVoice
{
    std::array<juce::uint8, 155> image {};
    juce::String name;
};

struct BuiltinOpaltoneVoice
{
    VcedVoice voice;
    int category = 0; // index into getOpaltoneVoiceCategories
    int number = 1;   // within its category, from 1
};

struct OpaltoneVoiceBank
{
    juce::String name;
    std::vector<VcedVoice> voices;

    // Appends the voice unless its name is a placeholder.
    void addVoice (VcedVoice voice);
};

// Largest SysEx file read: 16384 bulk dumps (half a million voices), far past
// any real collection; a longer one is hostile, refused unread, and the
// reader says so.
constexpr size_t maxOpaltoneSysExBytes = (size_t) 64 << 20;
constexpr size_t maxOpaltoneBankFileBytes = maxOpaltoneSysExBytes;

// Row k for algorithm k + 1: input masks of operators 1-6 (bit j: operator
// j + 1 feeds it), carrier mask, feedback source and destination (0-based),
// number of carriers.
extern const std::array<std::array<juce::uint8, 10>, 32> kOpaltoneAlgorithms;

const std::vector<BuiltinOpaltoneVoice>& getBuiltinOpaltoneVoices();
juce::StringArray getOpaltoneVoiceCategories();

VcedVoice makeVcedVoice (const juce::uint8* image155);
// A packed voice as the reader of files has it: the image of unpackVmemImage
// with the detune held to 14 and the LFO wave to 5, the name bytes 7-bit.
VcedVoice unpackVmemVoice (const juce::uint8* packed128);
bool isPlaceholderVoiceName (const juce::String& name);

// The 128-byte packed layout spread into the 155-byte image and nothing more:
// whole bytes 7-bit, bit fields cut out with their masks, name bytes 7-bit.
// Readers that check ranges themselves start from this.
void spreadVmemBits (const juce::uint8* packed128, juce::uint8* image155) noexcept;
// The one reading of the 128-byte packed layout (six 17-byte operator blocks,
// operator 6 first, then the common bytes and the name) into the 155-byte
// image. Whole bytes are taken 7-bit and held to 99 (the algorithm to 31, the
// transpose to 48); bit fields are cut out with their masks and nothing more,
// so the detune can read 15 and the LFO wave 6 or 7; name bytes go through
// vcedNameCharacter. Every one of the 155 bytes is written.
void unpackVmemImage (const juce::uint8* packed128, juce::uint8* image155) noexcept;
// The image into the packed layout: whole bytes copied as they are, bit fields
// masked into place. Unpacking the result gives back any image whose values
// lie in their parameters' ranges.
void packVmemImage (const juce::uint8* image155, juce::uint8* packed128) noexcept;
// A name byte as shown: a control byte (neither bit 5 nor bit 6 set) and 127
// become a blank, anything else its low 7 bits.
juce::uint8 vcedNameCharacter (juce::uint8 c) noexcept;
// Every usable voice of a SysEx file. An empty list is a valid result (the
// caller says so); a file above maxOpaltoneBankFileBytes gives an empty bank.
OpaltoneVoiceBank parseOpaltoneSysEx (const void* data, size_t size, const juce::String& bankName);

// The checksum of a dump's data bytes: the two's complement of their sum, low 7 bits.
juce::uint8 opaltoneChecksum (const juce::uint8* data, size_t size) noexcept;

// The first whole single-voice dump in the bytes (F0 43 0n 00 01 1B, 155 data
// bytes below 0x80, the right checksum, F7): its voice image. False when there
// is none, or the bytes are above maxOpaltoneSysExBytes.
bool findOpaltoneSingleVoiceDump (const void* data, size_t size, std::array<juce::uint8, 155>& image);

namespace opaltone
{
struct BuiltinVoiceTable
{
    const unsigned char* images;
    int count;
};
extern const BuiltinVoiceTable builtinVoiceTables[7];
} // namespace opaltone
} // namespace brimvale
