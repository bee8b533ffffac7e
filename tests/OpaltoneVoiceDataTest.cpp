// Opaltone's voice data: the two layouts and their conversions, the init
// voice, names and value limits, the single-voice and bulk dumps, the search
// for a bulk dump in a file's bytes, and the starter bank.

#include "hosted/opaltone/voice/OpaltoneSysEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>

using namespace brvl_opaltone::oplt;

namespace
{
// Copies the block into a vector of its own, so the tests can index, slice and compare dumps after
// the temporary MemoryBlock they came from is gone.
const std::vector<juce::uint8> bytesOf (const juce::MemoryBlock& block)
{
    const auto* b = static_cast<const juce::uint8*> (block.getData());
    // Two pointers cannot be read as a list of byte values, so these braces pick the vector's
    // range constructor.
    return { b, b + block.getSize() };
}

// A voice with every value a seeded draw inside its parameter's range.
Voice randomVoiceInRange (juce::Random& random)
{
    Voice v {};
    // nextInt leaves out its upper bound, so the + 1 lets a parameter reach its maximum: a detune
    // row with maximum 14 draws 0 to 14.
    for (const auto& row : voiceParamTable())
        v[(size_t) row.index] = (juce::uint8) random.nextInt (row.maximum + 1);
    // Name characters run from 32 to 126. 127 has to stay out because unpackVoice reads it as a
    // blank, and such a voice would not survive the round trip below.
    for (int i = nameOffset; i < voiceBytes; ++i)
        v[(size_t) i] = (juce::uint8) (32 + random.nextInt (95));
    return v;
}

// The same seed gives the same bank, so a test can build an expected bank again instead of keeping
// it. One generator runs through all the slots, so changing the number of draws per voice changes
// every later slot.
Bank seededBank (juce::int64 seed)
{
    juce::Random random (seed);
    Bank bank;
    for (int slot = 0; slot < bankVoices; ++slot)
        packVoice (randomVoiceInRange (random), bank.data() + slot * packedVoiceBytes);
    return bank;
}
} // namespace

TEST (OpaltoneVoiceData, InitVoiceAndItsSingleVoiceDump)
{
    Voice v;
    // The filler makes a byte that fillInitVoice leaves unwritten show up in the checks below;
    // 0x55 is none of the values expected there.
    v.fill (0x55);
    fillInitVoice (v);
    EXPECT_EQ (getVoiceName (v), "INIT VOICE");
    for (int k = 0; k < 6; ++k)
    {
        // A voice opens with six operator blocks of 21 bytes, operator 6 first, so operator n
        // starts at 21 * (6 - n). Within a block, byte 16 is the output level, 18 the coarse ratio
        // and 20 the detune.
        const auto* op = v.data() + 21 * k;
        EXPECT_EQ (std::vector<int> (op, op + 8), (std::vector<int> { 99, 99, 99, 60, 99, 99, 99, 0 })) << k;
        EXPECT_EQ (op[16], k == 5 ? 99 : 0) << "only operator 1 (the last block) sounds";
        EXPECT_EQ (op[18], 1);
        EXPECT_EQ (op[20], 7);
    }
    EXPECT_EQ (v[136], 1);
    EXPECT_EQ (v[137], 35);
    EXPECT_EQ (v[143], 3);
    // Transpose runs from 0 to 48, so 24 is its middle.
    EXPECT_EQ (v[144], 24);

    const auto dump = bytesOf (makeSingleVoiceSysEx (v));
    // Six header bytes, 155 voice bytes, the checksum and the closing F7 make 163. The header's
    // last two bytes hold the data length in 7-bit halves, high half first: 1 * 128 + 27 = 155.
    ASSERT_EQ (dump.size(), 163u);
    EXPECT_EQ (std::vector<int> (dump.begin(), dump.begin() + 6),
               (std::vector<int> { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b }));
    EXPECT_EQ (dump.back(), 0xf7);
    EXPECT_TRUE (std::equal (v.begin(), v.end(), dump.begin() + 6));
    // The range ends before byte 162, so it takes in the checksum at 161 but not the F7. The
    // checksum is whatever brings the data's sum to a multiple of 128.
    EXPECT_EQ (std::accumulate (dump.begin() + 6, dump.begin() + 162, 0) % 128, 0) << "data plus checksum";

    // The voice's bytes go into the dump as they are, top bits too, and the
    // checksum is taken over those bytes: (-(8-bit sum)) AND 0x7F.
    Voice odd = v;
    odd[5] = 0x80 | 40;
    odd[100] = 0xff;
    odd[150] = 0xc1;
    const auto oddDump = bytesOf (makeSingleVoiceSysEx (odd));
    ASSERT_EQ (oddDump.size(), 163u);
    EXPECT_EQ (std::vector<int> (oddDump.begin() + 6, oddDump.begin() + 161), std::vector<int> (odd.begin(), odd.end()));
    // The cast keeps the sum modulo 256, which is enough for a 7-bit checksum. With a sum of 200,
    // -200 & 0x7f is 56, and 200 + 56 = 256 is a multiple of 128.
    const auto sum8 = (juce::uint8) std::accumulate (odd.begin(), odd.end(), 0u);
    EXPECT_EQ (oddDump[161], (juce::uint8) (-sum8 & 0x7f));
    EXPECT_EQ (oddDump[162], 0xf7);
}

TEST (OpaltoneVoiceData, UnpackMasksAndLimitsPackMasksOnly)
{
    struct Case
    {
        const char* what;
        int packedByte;
        juce::uint8 value;
        int voiceIndex;
        int expected;
    };
    // Each case sets one packed byte and reads one voice byte. Masking comes first and the limit
    // second: 0xff becomes 127 and then 99, while 0x80 | 40 is simply 40. Algorithm 0x20 gives 31
    // and not 0, so it is limited rather than cut to five bits. A detune of 15 passes although its
    // row ends at 14, so an unpacked voice may still hold a value above its row's maximum.
    const Case cases[] = {
        { "whole byte 0x7F", 0, 0x7f, 0, 99 },
        { "whole byte 0xFF", 14, 0xff, 16, 99 },
        { "whole byte 0x80 reads its low bits", 5, 0x80 | 40, 5, 40 },
        { "algorithm 0x20", 110, 0x20, 134, 31 },
        { "transpose 0x31", 117, 0x31, 144, 48 },
        { "detune nibble 15 passes", 12, 15 << 3, 20, 15 },
        { "LFO wave 7 passes", 116, 7 << 1, 142, 7 },
        { "coarse field", 15, 31 << 1, 18, 31 },
        { "name 0xC1 reads A", 118, 0xc1, 145, 'A' },
        { "name 0x7F is a blank", 119, 0x7f, 146, ' ' },
        { "name 0xFF is a blank", 120, 0xff, 147, ' ' },
        { "name control byte is a blank", 121, 0x05, 148, ' ' },
    };
    for (const auto& c : cases)
    {
        juce::uint8 packed[packedVoiceBytes] {};
        packed[c.packedByte] = c.value;
        Voice v;
        unpackVoice (packed, v);
        EXPECT_EQ (v[(size_t) c.voiceIndex], c.expected) << c.what;
    }

    juce::uint8 zeros[packedVoiceBytes] {};
    Voice v;
    unpackVoice (zeros, v);
    // The check stops at the name because zero bytes there are control characters, which unpack to
    // blanks (32) and not to 0.
    EXPECT_TRUE (std::all_of (v.begin(), v.begin() + nameOffset, [] (int b) { return b == 0; }));
    EXPECT_EQ (getVoiceName (v), "") << "ten blanks";

    // The detune nibble of 15 packs back as it came.
    juce::uint8 packed[packedVoiceBytes] {};
    packed[12] = 15 << 3;
    unpackVoice (packed, v);
    juce::uint8 again[packedVoiceBytes] {};
    packVoice (v, again);
    EXPECT_EQ (again[12], 15 << 3);

    // Coarse 40 is masked to five bits, not held at 31.
    fillInitVoice (v);
    v[18] = 40;
    packVoice (v, again);
    // The coarse field fills bits 1 to 5 of packed byte 15, hence the shift. 40 is 101000 in
    // binary and its low five bits are 8, so a value has to be brought into range before packing
    // or it turns into a different one.
    EXPECT_EQ ((again[15] >> 1) & 31, 8);
}

TEST (OpaltoneVoiceData, VoicesInRangeSurvivePackAndUnpack)
{
    // A fixed seed makes every run draw the same voices, so the n printed on a failure leads back
    // to the same voice.
    juce::Random random (20240611);
    for (int n = 0; n < 200; ++n)
    {
        const auto v = randomVoiceInRange (random);
        juce::uint8 packed[packedVoiceBytes];
        packVoice (v, packed);
        // Packed bytes travel as MIDI data, where a byte of 128 or more would be taken for a
        // status byte.
        EXPECT_TRUE (std::all_of (std::begin (packed), std::end (packed), [] (int b) { return b < 128; }));
        Voice back;
        unpackVoice (packed, back);
        ASSERT_EQ (back, v) << n;
    }
}

TEST (OpaltoneVoiceData, NamesAndValueLimits)
{
    Voice v;
    fillInitVoice (v);
    // Reading a name drops the blanks at its end but keeps those in front and in the middle.
    const std::pair<const char*, const char*> names[] = {
        { "E.PIANO 1 ", "E.PIANO 1" },
        { "          ", "" },
        { " LEAD     ", " LEAD" },
        { "A  B", "A  B" },
    };
    for (const auto& [stored, read] : names)
    {
        setVoiceName (v, stored);
        EXPECT_EQ (getVoiceName (v), read) << stored;
    }
    setVoiceName (v, juce::String (juce::CharPointer_UTF8 ("\xc3\xa9tude")));
    EXPECT_EQ (std::string (v.begin() + nameOffset, v.end()), "  tude    ") << "a two-byte letter is two blanks";
    setVoiceName (v, "NINE CHAR");
    EXPECT_EQ (v[154], ' ');
    setVoiceName (v, "MUCH TOO LONG NAME");
    EXPECT_EQ (getVoiceName (v), "MUCH TOO L");

    EXPECT_EQ (clampVoiceValue (20, 99), 14);
    EXPECT_EQ (clampVoiceValue (150, 120), 99) << "a name byte has no row";
    EXPECT_EQ (clampVoiceValue (0, -5), 0);
    EXPECT_EQ (clampVoiceValue (134, 40), 31);
    const auto before = v;
    // Index 155 is one past the last voice byte and -1 is before the first; both writes must be
    // ignored rather than touch memory outside the voice.
    setVoiceValue (v, 155, 3);
    setVoiceValue (v, -1, 3);
    EXPECT_EQ (v, before);
    setVoiceValue (v, 135, 9);
    EXPECT_EQ (v[135], 7);

    const auto& table = voiceParamTable();
    // Six operators of 21 rows and 19 common rows make 145. The ten name bytes that follow have no
    // row, which is why clampVoiceValue falls back to 0..99 for them.
    ASSERT_EQ (table.size(), 145u);
    for (int i = 0; i < 145; ++i)
    {
        // A row's place in the table equals its voice byte, so callers may look a row up directly
        // by that index.
        EXPECT_EQ (table[(size_t) i].index, i);
        EXPECT_EQ (table[(size_t) i].minimum, 0);
    }
    EXPECT_STREQ (table[20].name, "Detune");
    EXPECT_STREQ (table[105].name, "EG R1") << "every operator block has the same rows";
    EXPECT_EQ (table[134].maximum, 31);
    EXPECT_STREQ (table[144].name, "Transpose");
}

TEST (OpaltoneVoiceData, ALiveValueIsRoundedThenHeldToItsByte)
{
    // A knob's or another instrument's value for a byte: halves away from
    // zero, anything that is no usable number reads 0, and then the byte's range.
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        int index;
        double live;
        int byte;
    };
    // Byte 121 is 105 + 16, operator 1's output level. Rounding comes before the limit: 31.5
    // becomes 32 and is held at 31, and -0.5 becomes -1 and is held at 0. A value too large for 32
    // bits reads 0 and not the maximum, so 3.0e9 gives 0 where 2.0e9 gives 99.
    const Case cases[] = {
        { 121, 99.5, 99 }, // an output level: 0..99
        { 121, 2.5, 3 },     { 121, 2.49, 2 },   { 121, -0.5, 0 },  { 121, 98.5, 99 },
        { 121, nan, 0 },     { 121, inf, 0 },    { 121, -inf, 0 },  { 121, 3.0e9, 0 }, // beyond 32 bits
        { 121, -3.0e9, 0 },  { 121, 2.0e9, 99 }, // within 32 bits, then held
        { 134, 31.4, 31 },   { 134, 31.5, 31 },  { 134, nan, 0 },   { 135, 6.5, 7 },  { 135, 7.6, 7 },
        { 20, 13.5, 14 },    { 20, 20.0, 14 },   { 144, 48.7, 48 }, { 136, 0.5, 1 },
        { 150, 120.0, 99 }, // a byte without a row: 0..99
    };
    for (const auto& c : cases)
        EXPECT_EQ (voiceValueFromLive (c.index, c.live), c.byte) << c.index << " " << c.live;
    EXPECT_EQ (voiceValueFromLive (121, nan), voiceParamTable()[121].minimum) << "not a number gives the minimum";
}

TEST (OpaltoneVoiceData, BankDumpWrittenAndFoundAgainByteForByte)
{
    const auto bank = seededBank (7);
    const auto dump = bytesOf (makeBankSysEx (bank));
    // Six header bytes, 32 voices of 128 bytes, the checksum and the F7 make 4104; the length
    // bytes 0x20 0x00 stand for 32 * 128 = 4096.
    ASSERT_EQ (dump.size(), 4104u);
    EXPECT_EQ (std::vector<int> (dump.begin(), dump.begin() + 6),
               (std::vector<int> { 0xf0, 0x43, 0x00, 0x09, 0x20, 0x00 }));
    EXPECT_EQ (dump.back(), 0xf7);
    EXPECT_EQ (std::accumulate (dump.begin() + 6, dump.begin() + 4103, 0) % 128, 0);
    Bank found {};
    ASSERT_TRUE (findBankSysEx (dump.data(), dump.size(), found)) << "a buffer of exactly one dump";
    EXPECT_EQ (found, bank);
    // Every voice read and packed again gives the same bytes.
    Bank repacked {};
    for (int slot = 0; slot < bankVoices; ++slot)
        packVoice (voiceFromBank (found, slot), repacked.data() + slot * packedVoiceBytes);
    EXPECT_EQ (repacked, bank);

    const auto other = bytesOf (makeBankSysEx (seededBank (8)));
    const auto joined = [] (std::initializer_list<std::vector<juce::uint8>> parts) {
        std::vector<juce::uint8> all;
        for (const auto& p : parts)
            all.insert (all.end(), p.begin(), p.end());
        return all;
    };
    auto device6 = dump;
    device6[2] = 0x05;
    auto wrongChecksum = dump;
    // The flipped bits stay within the low seven, so the byte remains valid MIDI data. The search
    // is expected to accept the dump all the same: a checksum that does not add up is no reason to
    // refuse a bank.
    wrongChecksum[4102] ^= 0x11;
    auto noEnd = dump;
    // With byte 4103 no longer F7 the header still matches but the dump does not end where it
    // should, so the search has to move on to the next F0.
    noEnd[4103] = 0xf0;
    // 0x20 is neither F0 nor F7, so no dump can seem to start or end inside the junk.
    const std::vector<juce::uint8> junk (37, 0x20);

    struct Case
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        const Bank* expected; // null: not found
    };
    const auto otherBank = seededBank (8);
    const Case cases[] = {
        { "two dumps: the first", joined ({ dump, other }), &bank },
        { "device number 6", device6, &bank },
        { "a wrong checksum", wrongChecksum, &bank },
        { "after other bytes", joined ({ junk, dump, junk }), &bank },
        { "an F0 in place of the F7 is skipped", joined ({ noEnd, other }), &otherBank },
        { "cut by a byte", std::vector<juce::uint8> (dump.begin(), dump.end() - 1), nullptr },
        { "starting 4103 bytes before the end",
          joined ({ junk, std::vector<juce::uint8> (dump.begin(), dump.end() - 1) }), nullptr },
        { "no F7 at all", noEnd, nullptr },
        { "empty", {}, nullptr },
    };
    for (const auto& c : cases)
    {
        Bank out;
        // Seeded banks hold only bytes below 128, so 0xaa cannot come from a dump. On failure the
        // whole buffer must still hold it, which means nothing may be copied out before a complete
        // dump is found.
        out.fill (0xaa);
        const bool ok = findBankSysEx (c.bytes.data(), c.bytes.size(), out);
        EXPECT_EQ (ok, c.expected != nullptr) << c.what;
        if (c.expected != nullptr)
            EXPECT_EQ (out, *c.expected) << c.what;
        else
            EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (int b) { return b == 0xaa; }))
                << c.what << ": left alone";
    }
    Bank out;
    // The size given is larger than a dump, so a length check alone would let this call through;
    // the null pointer has to be caught by itself.
    EXPECT_FALSE (findBankSysEx (nullptr, 5000, out));
}

// A bank taken from a file may hold bytes with the top bit set (their low 7
// bits are what a voice reads). Written out as they are, such a byte would
// end the dump early in any MIDI stream and the rest would read as notes:
// the dump carries their low 7 bits, so it holds one F0 and one F7 and
// reads back as the same voices.
TEST (OpaltoneVoiceData, ABankWithTopBitsSetIsWrittenAsSevenBitData)
{
    auto bank = seededBank (9);
    // 37 shares no factor with the 128 bytes of a packed voice, so the marked bytes fall on
    // different fields from voice to voice.
    for (size_t i = 0; i < bank.size(); i += 37)
        bank[i] = (juce::uint8) (bank[i] | 0x80);
    // This is the end-of-dump byte itself, placed in the first voice's transpose. Its low bits,
    // 0x77 or 119, unpack to the limit of 48 on both sides of the comparison below.
    bank[117] = 0xf7;
    const auto dump = bytesOf (makeBankSysEx (bank));
    ASSERT_EQ (dump.size(), 4104u);
    EXPECT_EQ (std::count_if (dump.begin() + 1, dump.end() - 1, [] (int b) { return b >= 0x80; }), 0);
    EXPECT_EQ (std::accumulate (dump.begin() + 6, dump.begin() + 4103, 0) % 128, 0);
    Bank found {};
    ASSERT_TRUE (findBankSysEx (dump.data(), dump.size(), found));
    // The voices are compared and not the banks, since the bytes found have lost their top bits
    // and differ from the source there.
    for (int slot = 0; slot < bankVoices; ++slot)
        EXPECT_EQ (voiceFromBank (found, slot), voiceFromBank (bank, slot)) << "slot " << slot + 1;
}

TEST (OpaltoneStarterBank, SlotsNamesAndTheFirstVoice)
{
    const auto& bank = starterBank();
    const char* const names[32] = { "SUITCASE",   "GLASS KEYS", "TUBE BELL",  "MARIMBA",   "WOOD BASS",  "SYNTH BASS",
                                    "BRIGHT BRS", "SOFT HORN",  "STRING PAD", "GLASS PAD", "PIPE ORGAN", "ROCK ORGAN",
                                    "CLAVI",      "HARPSICORD", "NYLON GTR",  "STEEL GTR", "WOOD FLUTE", "PAN PIPE",
                                    "VIBRAPHONE", "CELESTA",    "SQUARE LD",  "SAW LEAD",  "SYNC LEAD",  "BELL PAD",
                                    "GLOCKEN",    "KOTO",       "MUTED BASS", "FAT BRASS", "AIR CHOIR",  "METAL PERC",
                                    "TIMPANI",    "CLARINET" };
    const int algorithms[32] = { 5, 5, 5, 7, 3, 2, 22, 5, 5, 5, 32, 32, 5, 5, 5, 5,
                                 5, 5, 5, 5, 1, 2, 16, 5, 5, 5, 1,  22, 5, 5, 7, 1 };
    for (int slot = 0; slot < 32; ++slot)
    {
        const auto v = voiceFromBank (bank, slot);
        EXPECT_EQ (voiceNameFromBank (bank, slot), names[slot]) << slot + 1;
        // The voice stores algorithms as 0 to 31, while this list counts them from 1.
        EXPECT_EQ (v[134] + 1, algorithms[slot]) << names[slot];
        EXPECT_EQ (v[144], slot == 19 || slot == 24 ? 36 : 24) << names[slot];
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (v[(size_t) (21 * k + 17)], 0) << names[slot] << ": ratio mode";
        // Unpacking alone does not prove this, because it lets some fields, such as detune, pass
        // above their row's maximum.
        for (const auto& row : voiceParamTable())
            EXPECT_LE (v[(size_t) row.index], row.maximum) << names[slot] << " " << row.index;
        int sounding = 0;
        for (int k = 0; k < 6; ++k)
            sounding += v[(size_t) (21 * k + 16)] > 0 ? 1 : 0;
        EXPECT_GE (sounding, 2) << names[slot];
    }

    // Slot 1 as designed: operator 6's row, operator 1's row and the common values.
    const auto first = voiceFromBank (bank, 0);
    EXPECT_EQ (std::string (first.begin() + nameOffset, first.end()), "SUITCASE  ");
    EXPECT_EQ (std::vector<int> (first.begin(), first.begin() + 21),
               (std::vector<int> { 99, 50, 35, 60, 99, 84, 0, 0, 39, 0, 40, 0, 1, 2, 0, 7, 78, 0, 1, 0, 5 }));
    EXPECT_EQ (std::vector<int> (first.begin() + 105, first.begin() + 126),
               (std::vector<int> { 96, 32, 26, 58, 99, 88, 0, 0, 39, 0, 0, 0, 0, 2, 1, 2, 99, 0, 1, 0, 7 }));
    EXPECT_EQ (std::vector<int> (first.begin() + 126, first.begin() + 145),
               (std::vector<int> { 99, 99, 99, 99, 50, 50, 50, 50, 4, 6, 1, 30, 0, 0, 58, 0, 4, 0, 24 }));

    const auto& fallback = fallbackVoiceSet();
    // The fallback set must hold at least eight banks one after another, as std::equal reads
    // bankBytes from each offset without checking the end; each of the eight is a copy of the
    // starter bank.
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE (std::equal (bank.begin(), bank.end(), fallback.begin() + k * bankBytes)) << k;
}
