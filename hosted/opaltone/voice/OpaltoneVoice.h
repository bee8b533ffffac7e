#pragma once

// Opaltone's voices in their two layouts: the 155-byte single-voice edit
// layout (`Voice`: six 21-byte operator blocks, operator 6 first, the 19
// common values, the 10-character name) and the 128-byte packed layout, 32 of
// which make a 4096-byte `Bank`. The packing itself is the system's one
// reading of that layout (engine/OpaltoneVoices.h); this is the voice model
// the instrument, its parameters and its dumps work in.
//
// Threads: plain functions of their arguments, safe anywhere; the parameter
// table is built once on first use (thread-safe) and never changes.

#include <juce_core/juce_core.h>

#include <array>

namespace brvl_opaltone::oplt
{
constexpr int voiceBytes = 155;
constexpr int packedVoiceBytes = 128;
constexpr int bankVoices = 32;
constexpr int bankBytes = bankVoices * packedVoiceBytes;
// Voice bytes 0..144 are values with a parameter; 145..154 are the name.
constexpr int voiceParameterCount = 145;
constexpr int nameOffset = 145;
constexpr int nameLength = 10;

using Voice = std::array<juce::uint8, voiceBytes>;
using Bank = std::array<juce::uint8, bankBytes>;

struct VoiceParamInfo
{
    const char* name;
    int index;
    int minimum;
    int maximum;
};

// The init voice: operator 1 alone as a sine, "INIT VOICE".
void fillInitVoice (Voice& voice) noexcept;

void unpackVoice (const juce::uint8* packed128, Voice& voice) noexcept;
void packVoice (const Voice& voice, juce::uint8* packed128) noexcept;

// Slot 0..31 of the bank (not checked: callers pass a valid slot).
Voice voiceFromBank (const Bank& bank, int slot) noexcept;
juce::String voiceNameFromBank (const Bank& bank, int slot);

// The ten name characters without trailing blanks.
juce::String getVoiceName (const Voice& voice);
// Name character i becomes byte i of the text's UTF-8 form when that byte is
// printable ASCII, otherwise a blank (so a two-byte letter gives two blanks).
void setVoiceName (Voice& voice, const juce::String& text) noexcept;

// The 145 voice parameters in voice order: the 21 operator rows six times
// (operator 6 first), then the 19 common rows. Every minimum is 0.
const std::array<VoiceParamInfo, voiceParameterCount>& voiceParamTable();

// The value held to its row's range, or to 0..99 for an index without a row.
int clampVoiceValue (int index, int value) noexcept;
// A control's or another instrument's value for a byte: taken to the nearest
// whole number (halves away from zero), 0 when it is not a finite number or
// lies beyond the 32-bit range, then held to the byte's range.
int voiceValueFromLive (int index, double live) noexcept;
// Stores the clamped value; an index outside 0..154 changes nothing.
void setVoiceValue (Voice& voice, int index, int value) noexcept;

void clearBank (juce::uint8* bank4096) noexcept;
} // namespace brvl_opaltone::oplt
