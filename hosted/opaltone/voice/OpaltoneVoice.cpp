/*
 * Converts between packed bank slots and 155-byte voices, and holds edited bytes to their ranges.
 * Two static row tables supply names and maximums; voiceParamTable expands them once into an entry
 * for each value byte, and clampVoiceValue reads the range there for both voiceValueFromLive and
 * setVoiceValue. Name bytes travel separately as characters, through getVoiceName and
 * setVoiceName.
 */
#include "hosted/opaltone/voice/OpaltoneVoice.h"

#include "engine/OpaltoneVoices.h"

#include <algorithm>
#include <cmath>

namespace brvl_opaltone::oplt
{
namespace
{
struct Row
{
    const char* name;
    int maximum;
};

// A row's position is its byte's offset inside an operator block, so the order matters: Output is
// row 16 and sits at offset 16.
constexpr Row operatorRows[21] = {
    { "EG R1", 99 },  { "EG R2", 99 },     { "EG R3", 99 },    { "EG R4", 99 },   { "EG L1", 99 },   { "EG L2", 99 },
    { "EG L3", 99 },  { "EG L4", 99 },     { "Break Pt", 99 }, { "L Depth", 99 }, { "R Depth", 99 }, { "L Curve", 3 },
    { "R Curve", 3 }, { "Rate Scale", 7 }, { "Amp Mod", 3 },   { "Vel Sens", 7 }, { "Output", 99 },  { "Mode", 1 },
    { "Coarse", 31 }, { "Fine", 99 },      { "Detune", 14 },
};

// Row i describes voice byte 126 + i: Algorithm, row 8, is byte 134.
constexpr Row commonRows[19] = {
    { "Pitch R1", 99 }, { "Pitch R2", 99 },  { "Pitch R3", 99 },  { "Pitch R4", 99 },  { "Pitch L1", 99 },
    { "Pitch L2", 99 }, { "Pitch L3", 99 },  { "Pitch L4", 99 },  { "Algorithm", 31 }, { "Feedback", 7 },
    { "Osc Sync", 1 },  { "LFO Speed", 99 }, { "LFO Delay", 99 }, { "LFO PMD", 99 },   { "LFO AMD", 99 },
    { "LFO Sync", 1 },  { "LFO Wave", 5 },   { "P Mod Sens", 7 }, { "Transpose", 48 },
};
} // namespace

void fillInitVoice (Voice& v) noexcept
{
    v.fill (0);
    for (int k = 0; k < 6; ++k)
    {
        juce::uint8* b = v.data() + 21 * k;
        b[0] = b[1] = b[2] = 99;
        b[3] = 60;
        b[4] = b[5] = b[6] = 99;
        b[8] = 39;
        // Operator 6 comes first, so k == 5 is operator 1: its output, byte 21 * 5 + 16 = 121, is
        // the one raised to 99.
        b[16] = k == 5 ? 99 : 0;
        b[18] = 1;
        b[20] = 7;
    }
    for (int i = 0; i < 4; ++i)
    {
        v[(size_t) (126 + i)] = 99;
        v[(size_t) (130 + i)] = 50;
    }
    v[136] = 1;
    v[137] = 35;
    v[141] = 1;
    v[143] = 3;
    // Transpose runs from 0 to 48, so 24 is its midpoint, as 7 is for detune.
    v[144] = 24;
    setVoiceName (v, "INIT VOICE");
}

void unpackVoice (const juce::uint8* packed, Voice& voice) noexcept
{
    brimvale::unpackVmemImage (packed, voice.data());
}

void packVoice (const Voice& voice, juce::uint8* packed) noexcept { brimvale::packVmemImage (voice.data(), packed); }

Voice voiceFromBank (const Bank& bank, int slot) noexcept
{
    Voice v;
    // A new array holds indeterminate bytes; filling it first defines each one whatever the
    // unpacking writes.
    fillInitVoice (v);
    unpackVoice (bank.data() + (size_t) slot * packedVoiceBytes, v);
    return v;
}

juce::String voiceNameFromBank (const Bank& bank, int slot) { return getVoiceName (voiceFromBank (bank, slot)); }

juce::String getVoiceName (const Voice& voice)
{
    // Shown characters only: a name byte from outside may be anything.
    char shown[nameLength + 1] {};
    int end = 0;
    for (int i = 0; i < nameLength; ++i)
    {
        shown[i] = (char) brimvale::vcedNameCharacter (voice[(size_t) (nameOffset + i)]);
        // Tracks one past the last non-blank, so inner blanks survive: "AB C" ends at 4, and ten
        // blanks give an empty string.
        if (shown[i] != ' ')
            end = i + 1;
    }
    return juce::String (shown, (size_t) end);
}

void setVoiceName (Voice& voice, const juce::String& text) noexcept
{
    const char* bytes = text.toRawUTF8();
    const size_t length = text.getNumBytesAsUTF8();
    for (size_t i = 0; i < (size_t) nameLength; ++i)
    {
        const auto c = i < length ? (juce::uint8) bytes[i] : (juce::uint8) ' ';
        voice[(size_t) nameOffset + i] = c >= 32 && c <= 126 ? c : (juce::uint8) ' ';
    }
}

const std::array<VoiceParamInfo, voiceParameterCount>& voiceParamTable()
{
    static const auto table = [] {
        std::array<VoiceParamInfo, voiceParameterCount> t {};
        for (int k = 0; k < 6; ++k)
            for (int offset = 0; offset < 21; ++offset)
            {
                // The six operators share row names, so the index tells them apart: Coarse of
                // operator 1 is 21 * 5 + 18 = 123.
                const int index = 21 * k + offset;
                t[(size_t) index] = { operatorRows[offset].name, index, 0, operatorRows[offset].maximum };
            }
        for (int i = 0; i < 19; ++i)
            t[(size_t) (126 + i)] = { commonRows[i].name, 126 + i, 0, commonRows[i].maximum };
        return t;
    }();
    return table;
}

int clampVoiceValue (int index, int value) noexcept
{
    if (index >= 0 && index < voiceParameterCount)
    {
        const auto& row = voiceParamTable()[(size_t) index];
        return juce::jlimit (row.minimum, row.maximum, value);
    }
    return juce::jlimit (0, 99, value);
}

int voiceValueFromLive (int index, double live) noexcept
{
    // Converting a double outside int's range is undefined, so the bounds admit just what rounds
    // into it. 98.5 becomes 99, while 1e12 becomes 0 and not the maximum.
    const bool representable = std::isfinite (live) && live > -2147483648.5 && live < 2147483647.5;
    return clampVoiceValue (index, representable ? (int) std::round (live) : 0);
}

void setVoiceValue (Voice& voice, int index, int value) noexcept
{
    // Name bytes are accepted here too, but without a row they are held to 0..99.
    if (index >= 0 && index < voiceBytes)
        voice[(size_t) index] = (juce::uint8) clampVoiceValue (index, value);
}

void clearBank (juce::uint8* bank) noexcept { std::fill (bank, bank + bankBytes, (juce::uint8) 0); }
} // namespace brvl_opaltone::oplt
