#pragma once

// Opaltone's SysEx dumps and its built-in voices: the 163-byte single-voice
// dump, the 4104-byte 32-voice bulk dump, the search for a bulk dump inside
// any bytes (a .syx file with other messages around it), the 32-voice starter
// bank and the fallback voice set of eight copies of it that stands in for
// factory voices nobody loaded.
//
// Threads: plain functions, safe anywhere; the two built-in sets are built
// once on first use (thread-safe) and never change.

#include "hosted/opaltone/voice/OpaltoneVoice.h"

#include <juce_core/juce_core.h>

namespace brvl_opaltone::oplt
{
constexpr int singleVoiceDumpBytes = 163;
constexpr int bankDumpBytes = 4104;
constexpr int factoryBanks = 8;
using VoiceSet = std::array<juce::uint8, (size_t) factoryBanks * bankBytes>;

// F0 43 00 00 01 1B, the 155 voice bytes as they are, their checksum, F7.
juce::MemoryBlock makeSingleVoiceSysEx (const Voice& voice);
// F0 43 00 09 20 00, the 4096 bank bytes (each its low 7 bits), their checksum, F7.
juce::MemoryBlock makeBankSysEx (const Bank& bank);

// The first bulk dump in the bytes: F0 43, any byte, 09 20 00, and F7 at its
// 4104th byte (the device number and the checksum are not looked at). True
// with its 4096 bank bytes in `bank`; false, with `bank` untouched, when
// there is none.
bool findBankSysEx (const void* data, size_t size, Bank& bank) noexcept;
// Where that dump starts in the bytes, -1 when there is none.
int findBankSysExOffset (const void* data, size_t size) noexcept;

const Bank& starterBank();
const VoiceSet& fallbackVoiceSet();

// A starter voice as designed: its name (blank-padded to 10) and its values
// for voice bytes 0..144.
struct StarterVoice
{
    const char* name;
    juce::uint8 values[voiceParameterCount];
};
extern const std::array<StarterVoice, bankVoices> starterVoices;
} // namespace brvl_opaltone::oplt
