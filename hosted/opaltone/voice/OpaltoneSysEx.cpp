#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include "engine/OpaltoneVoices.h"

#include <algorithm>

namespace brvl_opaltone::oplt
{
namespace
{
// The data bytes follow the head as they are, then their checksum and F7.
// With `sevenBit` each goes as its low 7 bits instead: a bank taken from a
// file may hold bytes with the top bit set, and such a byte would end the
// dump early in any MIDI stream. A voice is held 7-bit, so it goes unchanged.
juce::MemoryBlock makeDump (const juce::uint8 (&head)[6], const juce::uint8* data, size_t count, bool sevenBit)
{
    juce::MemoryBlock block (count + 8);
    auto* b = static_cast<juce::uint8*> (block.getData());
    std::copy (std::begin (head), std::end (head), b);
    for (size_t i = 0; i < count; ++i)
        b[6 + i] = sevenBit ? (juce::uint8) (data[i] & 0x7f) : data[i];
    b[6 + count] = brimvale::opaltoneChecksum (b + 6, count);
    b[7 + count] = 0xf7;
    return block;
}
} // namespace

juce::MemoryBlock makeSingleVoiceSysEx (const Voice& voice)
{
    static constexpr juce::uint8 head[6] = { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b };
    return makeDump (head, voice.data(), voice.size(), false);
}

juce::MemoryBlock makeBankSysEx (const Bank& bank)
{
    static constexpr juce::uint8 head[6] = { 0xf0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    return makeDump (head, bank.data(), bank.size(), true);
}

int findBankSysExOffset (const void* data, size_t size) noexcept
{
    if (data == nullptr || size < (size_t) bankDumpBytes)
        return -1;
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (size_t s = 0; s + bankDumpBytes <= size; ++s)
    {
        const auto* b = bytes + s;
        if (b[0] == 0xf0 && b[1] == 0x43 && b[3] == 0x09 && b[4] == 0x20 && b[5] == 0x00
            && b[bankDumpBytes - 1] == 0xf7)
            return (int) s;
    }
    return -1;
}

bool findBankSysEx (const void* data, size_t size, Bank& bank) noexcept
{
    const int at = findBankSysExOffset (data, size);
    if (at < 0)
        return false;
    const auto* b = static_cast<const juce::uint8*> (data) + at;
    std::copy (b + 6, b + 6 + bankBytes, bank.begin());
    return true;
}

const Bank& starterBank()
{
    static const Bank bank = [] {
        Bank b {};
        clearBank (b.data());
        for (int slot = 0; slot < bankVoices; ++slot)
        {
            const auto& design = starterVoices[(size_t) slot];
            Voice v {};
            std::copy (std::begin (design.values), std::end (design.values), v.begin());
            for (int k = 0; k < 6; ++k)
                v[(size_t) (21 * k + 17)] = 0; // every starter voice plays in ratio mode
            setVoiceName (v, design.name);
            packVoice (v, b.data() + (size_t) slot * packedVoiceBytes);
        }
        return b;
    }();
    return bank;
}

const VoiceSet& fallbackVoiceSet()
{
    static const VoiceSet set = [] {
        VoiceSet s {};
        for (int k = 0; k < factoryBanks; ++k)
            std::copy (starterBank().begin(), starterBank().end(), s.begin() + (size_t) k * bankBytes);
        return s;
    }();
    return set;
}
} // namespace brvl_opaltone::oplt
