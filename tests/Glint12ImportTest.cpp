// Glint12's import of six-operator voices: the SysEx reader's framing and
// acceptance rules on bytes built from the layout, and the conversion into
// Glint12's parameters.

#include "engine/OpaltoneVoices.h"
#include "hosted/glint12/Glint12OpaltoneImport.h"
#include "hosted/glint12/Glint12Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>
#include <algorithm>
#include <iterator>

namespace
{
using Image = std::array<juce::uint8, 155>;
using brvl_glint12::Glint12SynthAudioProcessor;

// A plain voice: algorithm 32 (all six heard), operator 1 at full output,
// instant envelopes, no pitch movement, the given name.
Image makeImage (const char* name)
{
    // Zero-filled first, so whatever is not set below stays 0. That includes the output levels of
    // operators 2 to 6 and the four pitch envelope rates at 126 to 129, which several cases
    // further down rely on or override.
    Image v {};
    for (int op = 0; op < 6; ++op)
    {
        // The 21-byte blocks run backwards: block 0 is operator 6 and block 5 is operator 1. Byte
        // n of operator k is therefore at (6 - k) * 21 + n, which puts operator 1 at 105 and
        // operator 2 at 84.
        auto* b = v.data() + op * 21;
        for (int i = 0; i < 4; ++i)
            b[i] = 99;
        // Levels 1 to 3 are full and level 4 is 0, so with all rates at 99 a note is at full level
        // at once and falls to silence on release.
        b[4] = b[5] = b[6] = 99;
        b[7] = 0;
        b[8] = 39;
        b[18] = 1;
        b[20] = 7;
    }
    v[5 * 21 + 16] = 99; // operator 1's output level
    // 50 is the centre of the pitch envelope's levels. With all four there the conversion yields a
    // start offset of 0 semitones.
    for (int i = 130; i < 134; ++i)
        v[(size_t) i] = 50;
    // The algorithm is stored from 0, so 31 means algorithm 32 and a stored 32 is already out of
    // range.
    v[134] = 31;
    v[137] = 35;
    v[141] = 1;
    // 24 is no transposition; one octave up is 36.
    v[144] = 24;
    // The name field is ten bytes without a terminator, from 145 to the image's last byte, 154.
    // Longer names are cut and shorter ones padded with spaces.
    const size_t length = std::min<size_t> (std::strlen (name), 10);
    for (size_t i = 0; i < 10; ++i)
        v[145 + i] = (juce::uint8) (i < length ? name[i] : ' ');
    return v;
}

// Builds the bare form of a bank: 32 packed voices of 128 bytes, 4096 in all, with no header or
// checksum. Voices are numbered from 01, so a test can tell from a name which position a voice
// came from.
std::vector<juce::uint8> bankData (int count, const char* prefix = "BANK")
{
    std::vector<juce::uint8> data (4096);
    for (int k = 0; k < 32; ++k)
    {
        char name[11] = {};
        std::snprintf (name, sizeof (name), "%s %02d", prefix, k < count ? k + 1 : k + 1);
        const auto image = makeImage (name);
        brimvale::packVmemImage (image.data(), data.data() + 128 * k);
    }
    return data;
}

// Wraps bank data as a SysEx message of 6 + 4096 + 2 = 4104 bytes. The header's last two bytes
// give the data size in seven-bit digits: 0x20 * 128 + 0 = 4096. The checksum covers the data
// alone, not the header.
std::vector<juce::uint8> bankDump (const std::vector<juce::uint8>& data)
{
    std::vector<juce::uint8> out { 0xF0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    std::copy (data.begin(), data.end(), std::back_inserter (out));
    out.push_back (brimvale::opaltoneChecksum (data.data(), data.size()));
    out.push_back (0xF7);
    return out;
}

// Wraps one unpacked voice; its size bytes give 1 * 128 + 27 = 155. With complete set to false the
// message stops after the data, lacking both checksum and end byte.
std::vector<juce::uint8> singleDump (const Image& v, bool complete = true)
{
    std::vector<juce::uint8> out { 0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B };
    std::copy (v.begin(), v.end(), std::back_inserter (out));
    if (complete)
    {
        out.push_back (brimvale::opaltoneChecksum (v.data(), v.size()));
        out.push_back (0xF7);
    }
    return out;
}

std::vector<brimvale::VcedVoice> read (const std::vector<juce::uint8>& bytes)
{
    return brvl_glint12::readSyxVoices (bytes.data(), bytes.size());
}

// Gives the value in the parameter's own units, not the 0 to 1 range a host sees. The id must
// exist, since JUCE returns a null pointer for an unknown one and it is dereferenced here.
float plainOf (Glint12SynthAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace

TEST (Glint12Import, TheReaderFramesBanksAndSingleVoices)
{
    const auto bank = bankData (32);
    const auto bare = read (bank);
    ASSERT_EQ (bare.size(), 32u);
    EXPECT_EQ (bare[0].name, "BANK 01");
    EXPECT_EQ (bare[31].name, "BANK 32");

    // Comparing whole images shows that the header shifts nothing: the same 4096 bytes must decode
    // alike with and without framing.
    const auto dumped = read (bankDump (bank));
    ASSERT_EQ (dumped.size(), 32u);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ (dumped[i].image, bare[i].image);

    // Two messages back to back: the reader has to carry on after the bank's end byte and append
    // the single voice after the bank's 32.
    auto both = bankDump (bank);
    const auto single = singleDump (makeImage ("LONE VOICE"));
    both.insert (both.end(), single.begin(), single.end());
    const auto mixed = read (both);
    ASSERT_EQ (mixed.size(), 33u);
    EXPECT_EQ (mixed.back().name, "LONE VOICE");

    // A single voice is accepted on its 155 data bytes alone, without the checksum and end byte.
    const auto shortSingle = read (singleDump (makeImage ("SHORT"), false));
    ASSERT_EQ (shortSingle.size(), 1u);
    EXPECT_EQ (shortSingle[0].name, "SHORT");

    // A bank header cut short yields nothing from it; the scan goes on.
    auto cut = bankDump (bank);
    // 3000 bytes leave the header and 2994 data bytes, enough for 23 whole voices, yet none of
    // them may be returned. The one voice expected is the single message appended at offset 3000.
    cut.resize (3000);
    cut.insert (cut.end(), single.begin(), single.end());
    EXPECT_EQ (read (cut).size(), 1u);

    EXPECT_TRUE (read ({ 0xF0, 0x43, 0x00 }).empty());
    // Past any real collection the file is not read; its size alone says so.
    EXPECT_TRUE (read (std::vector<juce::uint8> (brvl_glint12::maxSyxFileBytes + 1, 0)).empty());
}

// A collection of more than a megabyte and of more than a thousand voices
// gives every voice; past 65,536 voices the rest is counted, not kept.
TEST (Glint12Import, ALargeCollectionGivesEveryVoice)
{
    const auto dump = bankDump (bankData (32));
    // 300 banks make 1,231,200 bytes and 9,600 voices, below the voice limit. The second count is
    // 2,051 banks, or 65,632 voices, which is 96 over it; that file of about 8.4 million bytes
    // must still be within the size limit.
    for (const size_t banks : { (size_t) 300, brvl_glint12::maxSyxVoices / 32 + 3 })
    {
        SCOPED_TRACE (juce::String ((juce::int64) banks) + " banks");
        std::vector<juce::uint8> file;
        for (size_t b = 0; b < banks; ++b)
            file.insert (file.end(), dump.begin(), dump.end());
        size_t usable = 0;
        const auto voices = brvl_glint12::readSyxVoices (file.data(), file.size(), &usable);
        EXPECT_EQ (usable, banks * 32);
        EXPECT_EQ (voices.size(), std::min (banks * 32, brvl_glint12::maxSyxVoices));
        // Both expected sizes are multiples of 32, so the last voice kept is the end of a bank
        // even when the list was cut.
        EXPECT_EQ (voices.back().name, "BANK 32");
    }
}

TEST (Glint12Import, TheAcceptanceRulesDropAndNameVoices)
{
    // The edits are lambdas without captures, which convert to plain function pointers. The name
    // is compared only for voices that are kept.
    struct Case
    {
        const char* what;
        void (*edit) (Image&);
        bool kept;
        const char* name;
    };
    // An out-of-range rate, algorithm or transposition drops the voice, while an out-of-range
    // break point does not. In the last case the G and the second O of "GOOD" become spaces, and
    // the leading one is trimmed away: "O D".
    const Case cases[] = {
        { "init voice in capitals", [] (Image& v) { std::memcpy (v.data() + 145, "INIT VOICE", 10); }, false, "" },
        { "init voice in small letters", [] (Image& v) { std::memcpy (v.data() + 145, "init voice", 10); }, false, "" },
        { "transpose 49", [] (Image& v) { v[144] = 49; }, false, "" },
        { "an envelope rate of 100", [] (Image& v) { v[2 * 21 + 1] = 100; }, false, "" },
        { "algorithm 33", [] (Image& v) { v[134] = 32; }, false, "" },
        { "break point 120", [] (Image& v) { v[8] = 120; }, true, "GOOD" },
        { "a blank name", [] (Image& v) { std::memset (v.data() + 145, ' ', 10); }, true, "Voice 3" },
        { "bytes 0 and 127 read as spaces", [] (Image& v) { v[145] = 0; v[147] = 127; }, true, "O D" },
    };
    for (const auto& c : cases)
    {
        std::vector<brimvale::VcedVoice> list;
        // Two good voices go in first, so the edited one would be third. That is where the blank
        // name's replacement "Voice 3" gets its number.
        for (const char* first : { "ONE", "TWO" })
        {
            const auto image = makeImage (first);
            brvl_glint12::addVcedVoiceIfUsable (list, image.data());
        }
        auto image = makeImage ("GOOD");
        c.edit (image);
        brvl_glint12::addVcedVoiceIfUsable (list, image.data());
        ASSERT_EQ (list.size(), c.kept ? 3u : 2u) << c.what;
        if (c.kept)
            EXPECT_EQ (list.back().name, c.name) << c.what;
    }
}

TEST (Glint12Import, TheConversionSetsOperatorsRoutesAndTheOpaltoneMode)
{
    {
        // Coarse 0 in ratio mode halves; a fixed operator ignores transpose.
        auto image = makeImage ("RATIOS");
        // Operator 1 gets coarse 0, which counts as 0.5, and the transposition of 36 - 24 = 12
        // semitones doubles it to 1. Operator 2 is switched to fixed frequency, where coarse 1 and
        // fine 0 mean 10 Hz; it is expressed as a ratio to middle C, 261.6256 Hz, and the octave
        // must not appear in it.
        image[5 * 21 + 18] = 0;
        image[4 * 21 + 17] = 1;
        image[4 * 21 + 18] = 1;
        image[4 * 21 + 19] = 0;
        image[144] = 36;
        brimvale::VcedVoice voice;
        voice.image = image;
        const auto c = brvl_glint12::convertOpaltoneVoice (voice);
        EXPECT_NEAR (c.operators[0].ratio, 0.5f * 2.0f, 1e-4f);
        EXPECT_NEAR (c.operators[1].ratio, 10.0f / 261.6256f, 1e-5f);
        EXPECT_EQ (c.peStart, 0.0f);
        // With no pitch movement the glide time still has a value, 0.2, rather than 0.
        EXPECT_EQ (c.peTime, 0.2f);
    }
    {
        // Feedback 7 on algorithm 32: operator 6 takes its amplitude / 6.
        auto image = makeImage ("FEEDBACK");
        // Block 0 is operator 6, whose output level makeImage leaves at 0; without this line there
        // would be no amplitude to feed back.
        image[0 * 21 + 16] = 99;
        image[135] = 7;
        brimvale::VcedVoice voice;
        voice.image = image;
        const auto c = brvl_glint12::convertOpaltoneVoice (voice);
        // Feedback is a setting of the operator itself, so it must not show up as a route. At the
        // full setting of 7 it equals the operator's level.
        EXPECT_TRUE (c.routes.empty());
        EXPECT_GT (c.operators[5].feedback, 0.0f);
        EXPECT_NEAR (c.operators[5].feedback, c.operators[5].level, 1e-4f);
    }
    {
        // Algorithm 1: 2>1, 4>3, 5>4, 6>5; carriers 1 and 3.
        auto image = makeImage ("ALG ONE");
        image[134] = 0;
        brimvale::VcedVoice voice;
        voice.image = image;
        voice.name = "ALG ONE";
        Glint12SynthAudioProcessor p;
        // Operator 10 lies beyond the six an imported voice has. Raising it first shows that
        // loading clears leftovers of the previous sound.
        auto* level = p.getParameterTree().getParameter ("op9_level");
        level->setValueNotifyingHost (1.0f);
        ASSERT_TRUE (brvl_glint12::loadOpaltoneVoice (p, voice));
        EXPECT_EQ (p.getVoiceName(), "ALG ONE");
        EXPECT_EQ (plainOf (p, "opaltoneMode"), 1.0f);
        EXPECT_EQ (plainOf (p, "op9_level"), 0.0f);
        // Route ids count from 0 and name the modulator first, so route_1_0 is operator 2 into
        // operator 1. Routes are set even though operators 2 to 6 have output level 0 here.
        for (const auto* id : { "route_1_0", "route_3_2", "route_4_3", "route_5_4" })
            EXPECT_EQ (plainOf (p, id), 1.0f) << id;
        EXPECT_EQ (plainOf (p, "route_0_1"), 0.0f);
        // 0.4 is well above the 1/6 that operator 1 gets as one of six carriers, so its share has
        // to follow the carrier count of the algorithm.
        EXPECT_GT (plainOf (p, "op0_level"), 0.4f);
    }
    {
        // Algorithm 32 at level 0 is not heard: nothing changes.
        auto image = makeImage ("SILENT");
        // Operator 1 was the only one with any output, so now every operator is at 0. The load
        // must report false and leave both the name and the mode as they were.
        image[5 * 21 + 16] = 0;
        brimvale::VcedVoice voice;
        voice.image = image;
        voice.name = "SILENT";
        Glint12SynthAudioProcessor p;
        p.setVoiceName ("Before");
        EXPECT_FALSE (brvl_glint12::loadOpaltoneVoice (p, voice));
        EXPECT_EQ (p.getVoiceName(), "Before");
        EXPECT_EQ (plainOf (p, "opaltoneMode"), 0.0f);
    }
}

TEST (Glint12Import, TheFirstBuiltInVoiceOfEachCategoryLoadsAndPlays)
{
    const auto& builtins = brimvale::getBuiltinOpaltoneVoices();
    std::set<int> seen;
    for (const auto& builtin : builtins)
    {
        // insert reports false for a category already in the set, so just the first voice of each
        // one is played.
        if (! seen.insert (builtin.category).second)
            continue;
        Glint12SynthAudioProcessor p;
        ASSERT_TRUE (brvl_glint12::loadOpaltoneVoice (p, builtin.voice)) << builtin.voice.name;
        EXPECT_EQ (p.getVoiceName(), builtin.voice.name);
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        float peak = 0.0f;
        // 300 blocks of 32 samples at 48 kHz are 0.2 s, the time each voice has to become audible.
        // The MIDI buffer is new in each block, so the note starts once and is held to the end.
        for (int b = 0; b < 300; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            p.processBlock (buffer, midi);
            // Samples are checked one by one because std::max keeps the old peak when compared
            // with a NaN, so the peak alone could hide one.
            for (int i = 0; i < 32; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (0, i))) << builtin.voice.name;
            peak = std::max (peak, buffer.getMagnitude (0, 0, 32));
        }
        EXPECT_GT (peak, 0.01f) << builtin.voice.name;
    }
    // Guards against an empty list, with which the loop above would pass without testing anything.
    EXPECT_GT (seen.size(), 1u);
}

// Exactly 4096 bytes are a bare bank even when they begin like a message.
TEST (Glint12Import, AFileOfOneBareBankIsNeverReadAsAMessage)
{
    auto bank = bankData (32);
    bank[0] = 0xF0; // operator 6's first rate of voice 1 reads 0x70: out of range
    bank[1] = 0x43;
    bank[3] = 0x09;
    const auto voices = read (bank);
    // Just the first voice is lost: its first rate reads 112, above the limit of 99, while the
    // other two changed bytes, 67 and 9, stay in range. Taken as a message, the file would not
    // give the 31 voices after it.
    ASSERT_EQ (voices.size(), 31u);
    EXPECT_EQ (voices.front().name, "BANK 02");
    EXPECT_EQ (voices.back().name, "BANK 32");
}

// What the conversion makes of a voice's levels, envelope, LFO and pitch
// envelope, each against the value worked out by hand.
TEST (Glint12Import, TheConversionsValuesMatchTheirWorkedExamples)
{
    struct Case
    {
        const char* what;
        void (*edit) (Image&);
        float (*read) (const brvl_glint12::OpaltoneConversion&);
        float expected, tolerance;
    };
    using C = brvl_glint12::OpaltoneConversion;
    constexpr int op1 = 5 * 21, op2 = 4 * 21;
    // Levels move in steps of 0.75 dB: 7 steps are 5.25 dB, and level 80 is 19 steps below 99, or
    // 14.25 dB. The release then covers the rest of a 96 dB range, 81.75 dB. Pitch levels move
    // 0.375 semitones per unit near the centre, so 60 gives 3.75. At pitch rate 0 the speed is
    // 0.5634 semitones per second; 48 semitones would take about 85 s, hence the 10 s limit.
    // Amplitude targets are 0 for carriers, 1 for modulators and 2 for all.
    const Case cases[] = {
        { "operator 1 at full output, one of six carriers", [] (Image&) {}, [] (const C& c) { return c.operators[0].level; },
          1.0f / 6.0f, 1.0e-4f },
        { "a linear falling scaling of depth 99 takes 7 steps", [] (Image& v) { v[op1 + 10] = 99; v[op1 + 12] = 0; },
          [] (const C& c) { return c.operators[0].level; }, std::pow (10.0f, -5.25f / 20.0f) / 6.0f, 1.0e-4f },
        { "velocity sensitivity 7 on top of it", [] (Image& v) { v[op1 + 10] = 99; v[op1 + 12] = 0; v[op1 + 15] = 7; },
          [] (const C& c) { return c.operators[0].level; }, std::pow (10.0f, -10.875f / 20.0f) / 6.0f, 1.0e-4f },
        { "level 3 of 80 sustains at -14.25 dB", [] (Image& v) { v[op1 + 6] = 80; },
          [] (const C& c) { return c.operators[0].sustain; }, std::pow (10.0f, -14.25f / 20.0f), 1.0e-3f },
        { "an instant envelope has no attack", [] (Image&) {}, [] (const C& c) { return c.operators[0].attack; }, 0.0f, 0.0f },
        { "rate 4 of 99 releases 81.75 dB at 16600 dB/s", [] (Image& v) { v[op1 + 6] = 80; },
          [] (const C& c) { return c.operators[0].release; }, 81.75f / 16600.0f, 1.0e-4f },
        { "LFO speed 35", [] (Image&) {}, [] (const C& c) { return c.lfoRate; }, 5.6173f, 1.0e-3f },
        { "LFO delay 33 of 99", [] (Image& v) { v[138] = 33; }, [] (const C& c) { return c.lfoDelay; }, 6.0f / 9.0f, 1.0e-5f },
        { "an LFO wave byte of 7 is sample and hold", [] (Image& v) { v[142] = 7; },
          [] (const C& c) { return (float) c.lfoWave; }, 5.0f, 0.0f },
        { "pitch sensitivity 3 at depth 99", [] (Image& v) { v[143] = 3; v[139] = 99; },
          [] (const C& c) { return c.lfoPitch; }, 90.0f, 1.0e-3f },
        { "the wheel reaches half the sensitivity", [] (Image& v) { v[143] = 3; }, [] (const C& c) { return c.lfoWheel; },
          45.0f, 1.0e-3f },
        { "a carrier's amplitude sensitivity 3 at depth 99", [] (Image& v) { v[op1 + 14] = 3; v[140] = 99; },
          [] (const C& c) { return c.lfoAmp; }, 44.0f, 1.0e-3f },
        { "... reaches the carriers", [] (Image& v) { v[op1 + 14] = 3; v[140] = 99; },
          [] (const C& c) { return (float) c.lfoAmpTarget; }, 0.0f, 0.0f },
        { "a modulator's sensitivity 3 at depth 50", [] (Image& v) { v[134] = 0; v[op2 + 14] = 3; v[op2 + 16] = 99; v[140] = 50; },
          [] (const C& c) { return c.lfoAmp; }, 44.0f * std::pow (50.0f / 99.0f, 2.9f), 1.0e-3f },
        { "... reaches the modulators", [] (Image& v) { v[134] = 0; v[op2 + 14] = 3; v[op2 + 16] = 99; v[140] = 50; },
          [] (const C& c) { return (float) c.lfoAmpTarget; }, 1.0f, 0.0f },
        { "a carrier's 1 and a modulator's 2 give 22 dB", [] (Image& v) { v[134] = 0; v[op1 + 14] = 1; v[op2 + 14] = 2; v[op2 + 16] = 99; v[140] = 99; },
          [] (const C& c) { return c.lfoAmp; }, 22.0f, 1.0e-3f },
        { "... on all operators", [] (Image& v) { v[134] = 0; v[op1 + 14] = 1; v[op2 + 14] = 2; v[op2 + 16] = 99; v[140] = 99; },
          [] (const C& c) { return (float) c.lfoAmpTarget; }, 2.0f, 0.0f },
        { "pitch level 4 of 99 starts the note 47.625 st up", [] (Image& v) { v[133] = 99; v[126] = 99; },
          [] (const C& c) { return c.peStart; }, 47.625f, 1.0e-4f },
        { "... gliding at rate 1", [] (Image& v) { v[133] = 99; v[126] = 99; },
          [] (const C& c) { return c.peTime; }, 47.625f / (255.0f * 0.5634f), 1.0e-4f },
        { "a quick first stage starts at level 1", [] (Image& v) { v[130] = 60; v[126] = 99; },
          [] (const C& c) { return c.peStart; }, 3.75f, 1.0e-4f },
        { "... and glides at rate 2", [] (Image& v) { v[130] = 60; v[126] = 99; v[127] = 0; },
          [] (const C& c) { return c.peTime; }, 3.75f / 0.5634f, 1.0e-3f },
        { "a slow first stage is not taken", [] (Image& v) { v[130] = 60; v[126] = 0; },
          [] (const C& c) { return c.peStart; }, 0.0f, 0.0f },
        { "a long glide stops at 10 s", [] (Image& v) { v[133] = 0; v[130] = 99; v[126] = 0; },
          [] (const C& c) { return c.peTime; }, 10.0f, 0.0f },
        { "... from -48 st", [] (Image& v) { v[133] = 0; v[130] = 99; v[126] = 0; },
          [] (const C& c) { return c.peStart; }, -48.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        // Each case edits a fresh image, so nothing carries over; the cases starting with "..."
        // repeat the edit above them to check another field. A tolerance of 0 demands the exact
        // value.
        brimvale::VcedVoice voice;
        voice.image = makeImage ("WORKED");
        c.edit (voice.image);
        EXPECT_NEAR (c.read (brvl_glint12::convertOpaltoneVoice (voice)), c.expected, c.tolerance) << c.what;
    }
}
