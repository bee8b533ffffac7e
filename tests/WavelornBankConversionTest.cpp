// A VST2 bank program turned into a program record: the chunk's shape, then
// the rules that follow the nearest-match pass (LFO clocks, sends, the
// distortion, the arpeggiator and its user pattern, the oscillators' waves,
// the trim and the name), each against the bytes its rule gives.

#include "WavelornBankFixtures.h"

#include "hosted/wavelorn/model/BankImport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace WavelornBankConversionTest
{
using namespace WavelornBankFixtures;
using namespace brvl_wavelorn;

namespace
{
// One program's chunk: every entry a number column holding 0 unless given,
// a text column or a list column where given.
struct Program
{
    // An entry is looked up in texts first, then in lists, then in numbers, so a key set in more
    // than one map takes the text before the list and the list before the number.
    std::map<std::uint32_t, float> numbers;
    std::map<std::uint32_t, juce::String> texts;
    std::map<std::uint32_t, std::vector<float>> lists;
};

// Writes the chunk by hand in the layout that parseBankChunk is given: a fixed header, the
// version, a program count of 1, the name behind its length, the entry count, then one column per
// entry. A key at or above `entries` is never reached by the loop and leaves no trace in the
// bytes.
Bytes chunkOf (const Program& program, std::uint32_t entries = 246, std::uint32_t version = 1,
               const juce::String& name = "Prog")
{
    Bytes c { '/', 'C', '/', 0, 0, 0, 0, 0, 'F', 's', 'C', 'a' };
    append32le (c, version);
    append32le (c, 1);
    // The extra word sits between the program count and the name. Its first byte as written is
    // 0xef, so a parser that did not step over it would take 239 as the length of the name.
    if (version >= 2)
        append32le (c, 0xdeadbeef);
    // The byte holds a count of characters and the next line copies that many bytes. The two agree
    // for plain ASCII names of up to 255 characters.
    c.push_back ((std::uint8_t) name.length());
    c.insert (c.end(), name.toRawUTF8(), name.toRawUTF8() + name.length());
    append32le (c, entries);
    for (std::uint32_t e = 0; e < entries; ++e)
    {
        // Each column opens with its kind (2 for a text, 1 for a list, 0 for a number) and the
        // number of programs, here 1. The value then follows in the form its kind needs.
        if (const auto t = program.texts.find (e); t != program.texts.end())
        {
            append32le (c, 2);
            append32le (c, 1);
            // Here the length is counted in UTF-8 bytes and has to fit the single byte in front of
            // the text, so a text may take up to 255 bytes.
            const auto bytes = (std::uint8_t) std::strlen (t->second.toRawUTF8());
            c.push_back (bytes);
            c.insert (c.end(), t->second.toRawUTF8(), t->second.toRawUTF8() + bytes);
            continue;
        }
        // memcpy takes the float's bit pattern without breaking the aliasing rules. append32le
        // then writes it lowest byte first, so 0.5 (0x3f000000) ends as 00 00 00 3f.
        auto asBits = [] (float v) {
            std::uint32_t bits;
            std::memcpy (&bits, &v, 4);
            return bits;
        };
        if (const auto l = program.lists.find (e); l != program.lists.end())
        {
            append32le (c, 1);
            append32le (c, 1);
            // A list states its own length before its values, because the start of the next column
            // depends on it. A list from pattern() gives 96 here.
            append32le (c, (std::uint32_t) l->second.size());
            for (float v : l->second)
                append32le (c, asBits (v));
            continue;
        }
        append32le (c, 0);
        append32le (c, 1);
        const auto n = program.numbers.find (e);
        append32le (c, asBits (n != program.numbers.end() ? n->second : 0.0f));
    }
    return c;
}

// EXPECT_TRUE records a failed parse but does not stop, so the conversion still runs on whatever
// the chunk then holds. Index 0 is the chunk's single program and 1 asks for one past its end.
SingleRecord convert (const Program& program, int index = 0)
{
    const auto bytes = chunkOf (program);
    BankChunk chunk;
    EXPECT_TRUE (parseBankChunk (bytes.data(), bytes.size(), chunk));
    return convertChunkProgram (chunk, index);
}

// 32 steps of gate, length and velocity.
std::vector<float> pattern (float gate, float length, float velocity, int offStep = -1)
{
    // Steps are stored as triples: step s has its gate at 3s, its length at 3s + 1 and its
    // velocity at 3s + 2. With offStep 3 the value at 9 becomes 0.2; the default of -1 matches no
    // step.
    std::vector<float> steps;
    for (int s = 0; s < 32; ++s)
        for (float v : { s == offStep ? 0.2f : gate, length, velocity })
            steps.push_back (v);
    return steps;
}
} // namespace

TEST (WavelornBankConversion, AChunkNeedsTwoHundredFortySixEntriesAndSkipsTheVersionTwoField)
{
    // 245 and 246 stand on either side of the limit, and 300 shows that further columns are
    // accepted.
    const struct
    {
        std::uint32_t entries, version;
        bool accepted;
    } cases[] = { { 245, 1, false }, { 246, 1, true }, { 246, 2, true }, { 300, 2, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.entries) + " entries, version " + juce::String (c.version));
        const auto bytes = chunkOf ({}, c.entries, c.version, "Glass");
        BankChunk chunk;
        EXPECT_EQ (parseBankChunk (bytes.data(), bytes.size(), chunk), c.accepted);
        // Reading "Glass" back at version 2 also proves that the extra word was passed over, since
        // the name comes straight after it.
        if (c.accepted)
            EXPECT_EQ (chunk.names, juce::StringArray { "Glass" });
    }
}

TEST (WavelornBankConversion, TheRulesAfterTheMapPassSetTheirBytes)
{
    // A number column can carry any bit pattern, NaN included. Casting NaN to an integer is
    // undefined in C++, so the conversion has to turn it into 0 beforehand.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the pattern cases entry 231 gives the length as a fraction of 32 steps, 0.5 for 16 and
    // 0.125 for 4, and byte 383 holds it less one: 15 and 3. A velocity of 1.0 comes to 128 and is
    // held to 127.
    const struct
    {
        const char* what;
        // Entries that a case does not set hold the number 0, which is a value like any other. To
        // make a number missing, as for "no length entry", the case puts a text in that column.
        Program program;
        // Offsets run past 255, up to 477 for the length of step 31 (384 + 3 x 31). A level or
        // rate scales by 128, so 0.3 gives 38.4 and byte 38; a key mode scales by 100, so 0.05 is
        // x = 5 and gives 2.
        std::vector<std::pair<int, int>> bytes; // data byte, value
    } cases[] = {
        { "a near-linear row takes the nearest of j/128", { { { 40, 0.5f } } }, { { 40, 64 } } },
        { "a number that is not a number converts as 0", { { { 40, nan } } }, { { 40, 0 } } },
        { "LFO 1 with its sync at 0.004 keeps clock 0 and takes its rate",
          { { { 95, 0.004f }, { 121, 0.3f } } },
          { { 146, 0 }, { 67, 38 } } },
        { "LFO 1 with its sync at 0.006 takes the nearest clock",
          { { { 95, 0.006f }, { 121, 0.5f } } },
          { { 146, 11 } } },
        { "LFO 2 synced to the first clock index is at least 1", { { { 97, 1.0f }, { 122, 0.0f } } }, { { 147, 1 } } },
        { "LFO 3 free runs at round(rate x 128), held to 127", { { { 123, 1.0f } } }, { { 149, 0 }, { 135, 127 } } },
        { "the saturation curve follows entry 26 below filter mode 4", { { { 26, 0.07f } } }, { { 49, 7 } } },
        { "and stops at 14", { { { 26, 0.5f } } }, { { 49, 14 } } },
        { "key mode 0 up to x = 3", { { { 242, 0.03f } } }, { { 94, 0 } } },
        { "key mode x - 3 above", { { { 242, 0.05f } } }, { { 94, 2 } } },
        { "key mode at most 4", { { { 242, 0.5f } } }, { { 94, 4 } } },
        { "the delay send stays only when its switch is on", { { { 173, 0.004f }, { 176, 0.5f } } }, { { 113, 0 } } },
        { "the reverb send stays only when its switch is on", { { { 212, 0.004f }, { 215, 0.5f } } }, { { 258, 0 } } },
        { "the delay colour's upper half above 0.003", { { { 179, 0.004f } } }, { { 119, 65 } } },
        { "the delay colour's lower half otherwise", { { { 179, 0.003f }, { 178, 0.034f } } }, { { 119, 14 } } },
        { "reverb clocked: the nearest reverb clock index",
          { { { 214, 1.0f }, { 216, 0.625f } } },
          { { 264, 2 } } },
        { "reverb free: clock 0 and the nearest predelay",
          { { { 214, 0.0f }, { 216, 0.1f } } },
          { { 264, 0 }, { 263, 21 } } },
        { "distortion off", { { { 206, 0.0f }, { 207, 0.05f } } }, { { 228, 0 } } },
        { "distortion on: the nearest of references 1 to 19",
          { { { 206, 1.0f }, { 207, 0.05f } } },
          { { 228, 5 } } },
        { "levels: 127 above 0.996, else round(x x 128)",
          { { { 209, 0.998f }, { 208, 0.5f }, { 211, 0.25f } } },
          { { 229, 127 }, { 328, 64 }, { 329, 32 } } },
        { "the filter bank frequency follows entry 229 when its type is on",
          { { { 222, 1.0f }, { 229, 0.25f } } },
          { { 277, 32 } } },
        { "the phaser, equaliser and bass switches off",
          { { { 198, 0.0f }, { 190, 0.0f }, { 170, 0.0f }, { 200, 0.5f }, { 191, 0.1f }, { 171, 0.5f } } },
          { { 213, 0 }, { 220, 64 }, { 223, 64 }, { 224, 64 }, { 225, 0 } } },
        { "arpeggiator mode 7 plays as 6 without octaves", { { { 232, 0.07f }, { 233, 0.02f } } }, { { 129, 6 }, { 131, 0 } } },
        { "arpeggiator mode 8 plays as 7", { { { 232, 0.08f } } }, { { 129, 7 } } },
        { "arpeggiator modes above 8 play as 6", { { { 232, 0.3f } } }, { { 129, 6 } } },
        { "sixteen steps all on select the built-in pattern and keep the init steps",
          { { { 231, 0.5f } }, {}, { { 230, pattern (0.9f, 0.25f, 0.5f) } } },
          { { 130, 1 }, { 384, 0x40 }, { 385, 0x64 }, { 386, 1 }, { 383, 0x1f } } },
        { "one step off writes all 32 steps and the length",
          { { { 231, 0.5f } }, {}, { { 230, pattern (0.9f, 0.25f, 0.5f, 3) } } },
          { { 130, 0 }, { 383, 15 }, { 384, 32 }, { 385, 64 }, { 386, 1 }, { 386 + 9, 0 }, { 384 + 93, 32 } } },
        { "no length entry: a pattern of 4 steps (0.125)",
          { {}, { { 231, "none" } }, { { 230, pattern (0.9f, 1.0f, 1.0f) } } },
          { { 130, 0 }, { 383, 3 }, { 384, 127 }, { 385, 127 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto record = convert (c.program);
        EXPECT_TRUE (record.is512);
        for (const auto& [byte, value] : c.bytes)
            EXPECT_EQ ((int) record.data[(size_t) byte], value) << "byte " << byte;
    }
}

TEST (WavelornBankConversion, OscillatorWavesTrimAndName)
{
    // A reader that kept only the last digits of 10000000000005 would see 5, a valid wave, and
    // drop the path. Byte 2 with the path kept shows that the file counts as the oscillator's own.
    const struct
    {
        const char* what;
        Program program;
        // Wave 05 gives 4 on oscillator 1 while Wave 10 gives 13 on oscillator 3, so the two bytes
        // number the classic waves from different starting points.
        int byte, value;
        // Counted from 0. The file name for `osc` stands in entry 42 + osc, and the same index
        // selects its place in waveRefs and waveIsTable.
        int osc;
        // Holds the whole path when the file is the oscillator's own. A name that resolves to a
        // built-in wave or table leaves it empty.
        juce::String reference;
        int isTable;
    } waves[] = {
        { "a classic wave by its file name", { {}, { { 42, "C:\\Sounds\\Classic Waveforms\\Wave 05.wav" } } }, 19, 4, 0, {}, 0 },
        { "the triangle", { {}, { { 42, "\\Triangle" } } }, 19, 1, 0, {}, 0 },
        { "another file as the oscillator's own wave",
          { {}, { { 42, "D:\\Mine\\Bell Tone.WAV" } } },
          19,
          2,
          0,
          "D:\\Mine\\Bell Tone.WAV",
          0 },
        { "oscillator 2 in a wavetable mode: a numbered table",
          { { { 47, 0.02f } }, { { 43, "C:\\Sounds\\TI Wavetables\\07 Glass.wav" } } },
          24,
          7,
          1,
          {},
          0 },
        { "oscillator 2 in a wavetable mode: its own table",
          { { { 47, 0.02f } }, { { 43, "C:\\Tables\\Pad.wav" } } },
          24,
          1,
          1,
          "C:\\Tables\\Pad.wav",
          1 },
        { "oscillator 3 as slave", { {}, { { 44, "\\Slave" } } }, 169, 1, 2, {}, 0 },
        { "oscillator 3 on classic wave 10", { {}, { { 44, "X:\\Classic Waveforms\\Wave 10.wav" } } }, 169, 13, 2, {}, 0 },
        { "oscillator 3 on a file of its own", { {}, { { 44, "X:\\Own\\Hum.wav" } } }, 169, 6, 2, "X:\\Own\\Hum.wav", 0 },
        // The whole leading number counts, however many digits it has.
        { "a zero-padded classic wave number",
          { {}, { { 42, "C:\\Classic Waveforms\\Wave 0000005.wav" } } },
          19,
          4,
          0,
          {},
          0 },
        { "a zero-padded numbered table",
          { { { 47, 0.02f } }, { { 43, "C:\\TI Wavetables\\0000007 Glass.wav" } } },
          24,
          7,
          1,
          {},
          0 },
        { "a classic wave number past 64, however long",
          { {}, { { 42, "C:\\Classic Waveforms\\Wave 10000000000005.wav" } } },
          19,
          2,
          0,
          "C:\\Classic Waveforms\\Wave 10000000000005.wav",
          0 },
    };
    for (const auto& c : waves)
    {
        SCOPED_TRACE (c.what);
        const auto record = convert (c.program);
        EXPECT_EQ ((int) record.data[(size_t) c.byte], c.value);
        // The path has to come back letter for letter, including the upper-case extension of "Bell
        // Tone.WAV".
        EXPECT_EQ (record.waveRefs[c.osc], c.reference);
        EXPECT_EQ ((int) record.waveIsTable[c.osc], c.isTable);
    }

    const struct
    {
        const char* what;
        Program program;
        // The rule is 40 log10 (2x) within limits: 1 gives 12.04 and is held to 12, 0.25 gives
        // -12.04, and 0, where the logarithm has no finite value, gives -24. A text in entry 239
        // leaves the trim at 0 dB.
        float trimDb;
    } trims[] = {
        { "no trim entry", { {}, { { 239, "none" } } }, 0.0f },
        { "1 gives 40 log10 2, held to 12", { { { 239, 1.0f } } }, 12.0f },
        { "0 gives -24", { { { 239, 0.0f } } }, -24.0f },
        { "0.25 gives 40 log10 0.5", { { { 239, 0.25f } } }, (float) (40.0 * std::log10 (0.5)) },
    };
    for (const auto& c : trims)
    {
        SCOPED_TRACE (c.what);
        // The tolerance is far finer than the 0.04 dB between 12.04 and 12, so losing the upper
        // limit would fail here.
        EXPECT_NEAR (convert (c.program).trimDb, c.trimDb, 1e-4f);
    }

    // The name goes into the record and its bytes; a program past the names
    // has an empty name, blank name bytes, and every row of the map pass
    // reads its entry as 0 (Cutoff, 127 in the init program, goes to 0).
    const auto named = convert ({ { { 40, 0.5f } } });
    EXPECT_EQ (named.name, "Prog");
    // The length of 10 is passed because the name field need not end in a zero byte. A shorter
    // name is filled up with spaces.
    EXPECT_EQ (juce::String ((const char*) named.data.data() + 240, 10), "Prog      ");
    const auto past = convert ({ { { 40, 0.5f } } }, 1);
    EXPECT_EQ (past.name, juce::String());
    // 32 is the space character, the same filler that pads "Prog" above.
    for (int i = 240; i < 250; ++i)
        EXPECT_EQ ((int) past.data[(size_t) i], 32) << i;
    // Program 0 holds 0.5 in this entry, which would give 64. The 0 shows that its value is not
    // reused for a program past the end.
    EXPECT_EQ ((int) past.data[40], 0);
}

} // namespace WavelornBankConversionTest
