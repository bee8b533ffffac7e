// Opaltone: its native FM engine, voice and bank operations, the random
// presets it rolls from the built-in voices and its preset-file loader (its
// state has a file of its own).

#include "HostedTestSupport.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneProcessor.h"
#include "hosted/opaltone/OpaltoneRegistration.h"
#include "hosting/RandomPresetModule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace brimvale;
using brvl_opaltone::OPLTAudioProcessor;
using brvl_opaltone::Vced;
namespace rp = brimvale::plugins::randompreset;

namespace
{
// At 48000 Hz the sample counts below read as times: 4800 samples are 0.1 s, 24000 are half a
// second. playNote prepares the engine at this rate, so the frequency and amplitude measurements
// must be given the same one.
constexpr double rate = 48000.0;

// Plays `note` for `heldSamples`, then lets it go, in blocks of 32; the left channel.
std::vector<float> playNote (OPLTAudioProcessor& p, int note, int heldSamples, int totalSamples, int velocity = 100)
{
    // The processor is prepared again on each call, but its voice stays as the caller set it, so
    // one processor can play several notes in turn.
    p.prepareToPlay (rate, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    std::vector<float> out;
    // The length is rounded up to whole blocks of 32; the totals used here (24000, 36000, 48000,
    // 60000) are multiples of 32 and come out exact.
    for (int start = 0; start < totalSamples; start += 32)
    {
        midi.clear();
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity), 0);
        // The note-off goes into the one block that contains heldSamples, at its offset there.
        // Held for 24000 of 36000, it falls at offset 0 of the block starting at 24000. Where
        // heldSamples equals totalSamples the loop ends before that block, so no note-off is sent
        // and the whole result is held tone.
        if (start <= heldSamples && heldSamples < start + 32)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), heldSamples - start);
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int i = 0; i < 32; ++i)
        {
            // The engine must write the same signal to both channels, which is why returning the
            // left one alone loses nothing.
            EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
            out.push_back (buffer.getSample (0, i));
        }
    }
    return out;
}

bool allFinite (const std::vector<float>& x)
{
    return std::all_of (x.begin(), x.end(), [] (float v) { return std::isfinite (v); });
}

// Operator n's block (1..6) inside a voice image.
juce::uint8* operatorBlock (Vced& v, int n) { return v.data() + (6 - n) * 21; }

// A bulk dump of 32 seeded voices: header, 4096 packed bytes, checksum, F7.
juce::MemoryBlock makeBulkDump (juce::uint32 seed)
{
    // The seed fixes the contents, so two calls with one seed give equal dumps and different seeds
    // give distinguishable banks.
    juce::Random random ((juce::int64) seed);
    std::vector<juce::uint8> bytes { 0xf0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    // Values stay in 0..127 because data bytes inside a system exclusive message must have their
    // top bit clear. Being random, they can exceed a parameter's own range, so comparisons with
    // the imported bank have to clamp first.
    for (int i = 0; i < 4096; ++i)
        bytes.push_back ((juce::uint8) random.nextInt (128));
    // The checksum covers the 4096 packed bytes only, not the six header bytes. It lands at index
    // 4102 and the end byte at 4103, for 4104 bytes in all; the bank tests cut and alter dumps at
    // these positions.
    bytes.push_back (opaltoneChecksum (bytes.data() + 6, 4096));
    bytes.push_back (0xf7);
    return { bytes.data(), bytes.size() };
}

// Two of these blocks compared byte for byte show whether a refused operation changed anything
// that the processor saves.
juce::MemoryBlock stateOf (OPLTAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A negative category takes the whole bank. The list keeps bank order, and the roll test depends
// on that because it picks an expected voice by its index in this list.
std::vector<Vced> voicesOfCategory (int category)
{
    std::vector<Vced> list;
    for (const auto& entry : getBuiltinOpaltoneVoices())
        if (category < 0 || entry.category == category)
            list.push_back (entry.voice.image);
    return list;
}
} // namespace

TEST (OpaltoneEngine, PlaysOneCarrierAtItsPitchAndEndsAfterTheRelease)
{
    // The init voice: operator 1 alone at ratio 1, algorithm 1 (two carriers,
    // so half the level of one), at the engine's output scale of 0.175.
    OPLTAudioProcessor p;
    p.setCurrentVoice (brvl_opaltone::makeInitVoice());
    for (const auto& [note, hz] : { std::pair { 69, 440.0 }, std::pair { 81, 880.0 }, std::pair { 57, 220.0 } })
    {
        const auto y = playNote (p, note, 24000, 36000);
        ASSERT_TRUE (allFinite (y));
        // The first 0.1 s is skipped to keep the attack out of the measurement, and the window
        // stops at the note-off, leaving 19200 samples of steady tone.
        const std::vector<float> held (y.begin() + 4800, y.begin() + 24000);
        EXPECT_NEAR (test::zeroCrossingFrequency (held, rate), hz, 0.05) << note;
        // The expected level is the output scale shared by two carriers: 0.175 / 2 = 0.0875.
        EXPECT_NEAR (test::toneAmplitude (held, hz, rate), 0.0875, 0.002) << note;
        EXPECT_LT (test::toneAmplitude (held, hz * 2.0, rate), 1.0e-3) << "a sine has no harmonics";
        // Exact zero is required, not merely a low level: 10000 samples after the note-off the
        // voice must have ended, not just faded.
        EXPECT_EQ (test::peakOf (y, 34000), 0.0f) << "silent once released";
    }
}

// Checks the routing in two ways: first the algorithm table itself, then the sound of voices whose
// levels, algorithm or frequency mode are changed one step at a time.
TEST (OpaltoneEngine, FollowsTheAlgorithmAndTheOperatorLevels)
{
    // Every modulator of every algorithm has a higher number than the operator it feeds.
    for (int a = 0; a < 32; ++a)
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ (kOpaltoneAlgorithms[(size_t) a][(size_t) k] & ((1 << (k + 1)) - 1), 0) << a + 1;

    // Algorithm 1: operator 2 modulates operator 1; at level 0 it does not.
    auto voice = brvl_opaltone::makeInitVoice();
    OPLTAudioProcessor p;
    // Byte 16 of an operator's 21-byte block is its output level. Blocks are stored from operator
    // 6 down, so operator 2's starts at byte 84 and this writes byte 100 of the image.
    operatorBlock (voice, 2)[16] = 90;
    p.setCurrentVoice (voice);
    auto y = playNote (p, 69, 24000, 24000);
    const std::vector<float> modulated (y.begin() + 4800, y.end());
    // The unmodulated init voice stays below 0.001 at 880 Hz in the test above, so a reading over
    // 0.007 can only come from operator 2.
    EXPECT_GT (test::toneAmplitude (modulated, 880.0, rate), 0.007) << "sidebands of the modulation";

    // Algorithm 32: all six are carriers and each is divided by six.
    voice[134] = 31;
    // Algorithm numbers are stored from zero, so 31 selects algorithm 32. Setting all six levels
    // to 99 also replaces the 90 left on operator 2.
    for (int n = 1; n <= 6; ++n)
        operatorBlock (voice, n)[16] = 99;
    p.setCurrentVoice (voice);
    y = playNote (p, 69, 24000, 24000);
    const std::vector<float> six (y.begin() + 4800, y.end());
    // Six equal sines in phase, each at a sixth of the scale, add up to the full 0.175, twice the
    // level of the init voice.
    EXPECT_NEAR (test::toneAmplitude (six, 440.0, rate), 0.175, 0.004);
    EXPECT_LT (test::toneAmplitude (six, 880.0, rate), 1.0e-3);

    // A fixed-frequency operator ignores the key: 10^2 = 100 Hz.
    voice = brvl_opaltone::makeInitVoice();
    // Byte 17 switches the operator to fixed frequency, and byte 18 is then the power of ten: 2
    // gives 100 Hz.
    operatorBlock (voice, 1)[17] = 1;
    operatorBlock (voice, 1)[18] = 2;
    p.setCurrentVoice (voice);
    // Note 90 would sound near 1480 Hz if the operator followed the key, far from the 100 Hz
    // expected.
    y = playNote (p, 90, 24000, 24000);
    EXPECT_NEAR (test::zeroCrossingFrequency ({ y.begin() + 4800, y.end() }, rate), 100.0, 0.05);
}

// Compares three held tones, plain, with vibrato and with tremolo, and checks that each depth
// moves its own quantity and leaves the other alone.
TEST (OpaltoneEngine, TheLfoModulatesPitchAndLevel)
{
    const auto heldTone = [] (const Vced& voice) {
        // A new processor for each tone keeps the LFO and envelope state of one measurement out of
        // the next.
        OPLTAudioProcessor p;
        p.setCurrentVoice (voice);
        const auto y = playNote (p, 69, 48000, 48000);
        EXPECT_TRUE (allFinite (y));
        return std::vector<float> (y.begin() + 4800, y.end());
    };
    auto voice = brvl_opaltone::makeInitVoice();
    const auto plain = heldTone (voice);
    EXPECT_NEAR (test::toneAmplitude (plain, 440.0, rate), 0.0875, 0.002);

    voice[139] = 99; // pitch depth, with the sensitivity of 3
    const auto vibrato = heldTone (voice);
    // A moving pitch spreads the energy away from 440 Hz, so the amplitude measured at exactly
    // that frequency drops below the plain 0.0875 although the peak stays the same.
    EXPECT_LT (test::toneAmplitude (vibrato, 440.0, rate), 0.07) << "the pitch moves";
    EXPECT_NEAR (test::peakOf (vibrato), test::peakOf (plain), 0.004) << "the level does not";

    // The pitch depth goes back to zero first, otherwise the last check could not tell tremolo
    // from leftover vibrato.
    voice[139] = 0;
    voice[140] = 99;                  // amplitude depth
    operatorBlock (voice, 1)[14] = 3; // operator 1's sensitivity
    const auto tremolo = heldTone (voice);
    EXPECT_LT (test::toneAmplitude (tremolo, 440.0, rate), 0.07);
    // Changing the level of a sine does not move its zero crossings, so counting them still gives
    // the pitch while the amplitude swings.
    EXPECT_NEAR (test::zeroCrossingFrequency (tremolo, rate), 440.0, 0.5) << "the pitch does not move";
}

TEST (OpaltoneEngine, EveryBuiltinVoicePlaysFiniteAndAudible)
{
    OPLTAudioProcessor p;
    int quiet = 0;
    for (const auto& entry : getBuiltinOpaltoneVoices())
    {
        p.setCurrentVoice (entry.voice.image);
        // One processor plays the whole bank, so the reset drops what still sounds from the last
        // voice; a leftover tail could make a silent voice pass as audible.
        p.reset();
        const auto y = playNote (p, 60, 48000, 60000);
        ASSERT_TRUE (allFinite (y)) << entry.voice.name;
        // The bound lies well above full scale: it catches a runaway voice, not mere clipping.
        EXPECT_LT (test::peakOf (y), 4.0f) << entry.voice.name;
        if (test::peakOf (y) < 1.0e-3f)
            ++quiet;
    }
    EXPECT_EQ (quiet, 0);
}

// Follows one edited voice through the generator's save, the dump's byte layout and the reader,
// then into a second processor that must save the same bytes.
TEST (OpaltoneVoice, SingleVoiceDumpRoundTripsWithItsChecksum)
{
    OPLTAudioProcessor p;
    const auto& entry = getBuiltinOpaltoneVoices()[42];
    p.setCurrentVoice (entry.voice.image);
    // The stored range is 0 to 31, so 200 is cut to 31, which is algorithm 32.
    p.setVoiceParameter (134, 200); // the algorithm, clamped to 32
    p.setVoiceParameter (16, 98);   // operator 6's level
    const auto edited = p.getEditedVced();
    EXPECT_EQ (edited[134], 31);
    EXPECT_EQ (edited[16], 98);
    // Edits are kept apart from the loaded voice: getEditedVced shows the voice with them applied,
    // getCurrentVoice the one that was set.
    EXPECT_EQ (p.getCurrentVoice(), entry.voice.image) << "edits leave the current voice";

    const auto& generator = *rp::findPresetGenerator ("opaltone");
    juce::MemoryBlock saved;
    // The save writes the edited voice. The name passed in does not reach the bytes, as the second
    // save below passes an empty one and must match.
    ASSERT_TRUE (generator.save (p, "ignored", saved));
    // Six header bytes, 155 voice bytes, a checksum and the end byte make 163.
    ASSERT_EQ (saved.getSize(), 163u);
    const auto* b = static_cast<const juce::uint8*> (saved.getData());
    const juce::uint8 head[] = { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b };
    EXPECT_TRUE (std::equal (std::begin (head), std::end (head), b));
    EXPECT_EQ (b[162], 0xf7);
    // The sum starts with the checksum itself, so a correct dump gives a multiple of 128. If the
    // data added up to 300, the remainder would be 44 and the checksum 84, for a total of 384 = 3
    // * 128.
    unsigned int sum = b[161];
    for (int i = 6; i < 161; ++i)
        sum += b[i];
    EXPECT_EQ (sum % 128, 0u);
    EXPECT_TRUE (std::equal (edited.begin(), edited.end(), b + 6));
    EXPECT_EQ (saved, brvl_opaltone::makeSingleVoiceSysEx (edited));

    // Read back as a voice dump: the same voice, written again bit for bit.
    std::array<juce::uint8, 155> image {};
    ASSERT_TRUE (brimvale::findOpaltoneSingleVoiceDump (saved.getData(), saved.getSize(), image));
    OPLTAudioProcessor other;
    other.setCurrentVoice (image);
    // After the round trip the edits are part of the loaded voice, no longer a layer over it.
    EXPECT_EQ (other.getCurrentVoice(), edited);
    juce::MemoryBlock again;
    ASSERT_TRUE (generator.save (other, "", again));
    EXPECT_EQ (again, saved);

    // The preset-file loader takes bank dumps only: a single voice loads
    // nothing and leaves the voice that plays.
    test::TemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("one.syx");
    ASSERT_TRUE (file.replaceWithData (saved.getData(), saved.getSize()));
    OPLTAudioProcessor loader;
    const auto before = loader.getCurrentVoice();
    EXPECT_FALSE (brvl_opaltone::loadOpaltonePresetFile (loader, file));
    EXPECT_EQ (loader.getCurrentVoice(), before);
    EXPECT_FALSE (loader.isUserBankActive());

    test::TestHostedProcessor notOpaltone;
    EXPECT_FALSE (generator.save (notOpaltone, "", again));
}

// The native display texts are written on the audio thread while it plays,
// and the editor reads them on the message thread: what it reads is always a
// whole pair of lines as one block wrote them, never half of one voice's name
// and half of another's.
TEST (OpaltoneVoice, TheNativeDisplayReadsWholeLinesWhileTheAudioThreadWritesThem)
{
    OPLTAudioProcessor opaltone;
    opaltone.prepareToPlay (48000.0, 32);
    Vced a = opaltone.getCurrentVoice(), b = a;
    brvl_opaltone::oplt::setVoiceName (a, "AAAAAAAAAA");
    brvl_opaltone::oplt::setVoiceName (b, "BBBBBBBBBB");
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        while (! stop.load())
            opaltone.processBlock (buffer, midi);
    });
    const std::set<std::string> whole { "INIT VOICE      ", "SUITCASE        ", "AAAAAAAAAA      ", "BBBBBBBBBB      " };
    int torn = 0;
    for (int round = 0; round < 200; ++round)
    {
        // Alternating the names makes each round a real change of text, so a half-written line
        // would mix the two and match no entry in the set.
        const bool toA = round % 2 == 0;
        opaltone.setCurrentVoice (toA ? a : b);
        const std::string wanted = toA ? "AAAAAAAAAA      " : "BBBBBBBBBB      ";
        for (;;) // until the audio thread has taken the voice
        {
            char line1[17], line2[17];
            opaltone.getLcdText (line1, line2);
            torn += std::string (line1) != "NATIVE FM ENGINE" || whole.count (line2) == 0 ? 1 : 0;
            if (line2 == wanted)
                break;
            std::this_thread::yield();
        }
    }
    // The thread uses the processor and the flag by reference, so it has to be stopped and joined
    // before they go out of scope. Keep fatal assertions out of the stretch since its start: an
    // early return would destroy a thread that is still joinable, which ends the program.
    stop = true;
    audio.join();
    EXPECT_EQ (torn, 0);
}

// Imports one good bank, then tries bad input against it. A refusal must leave the saved state
// untouched, and a later good import must replace the bank and go back to its first voice.
TEST (OpaltoneBank, ImportsAWholeBulkDumpOrKeepsTheOldBank)
{
    OPLTAudioProcessor p;
    const auto first = makeBulkDump (7);
    ASSERT_TRUE (p.importBankSysEx (first.getData(), first.getSize(), "First"));
    EXPECT_EQ (p.getBankName(), "First");
    EXPECT_EQ (p.getSelectedBankVoice(), 0);
    const auto* packed = static_cast<const juce::uint8*> (first.getData()) + 6;
    brvl_opaltone::oplt::Bank bank;
    std::copy (packed, packed + 4096, bank.begin());
    for (int v = 0; v < 32; ++v)
        EXPECT_EQ (p.getBank()[(size_t) v], brvl_opaltone::clampVced (brvl_opaltone::oplt::voiceFromBank (bank, v))) << v;
    EXPECT_EQ (p.getCurrentVoice(), p.getBank()[0]);
    // Moving off voice 0 makes the state differ from that of a fresh import, so a refused import
    // that reset the selection would show up in the comparison.
    p.selectProgram (5);
    const auto stateBefore = stateOf (p);

    const auto second = makeBulkDump (8);
    const auto* s = static_cast<const char*> (second.getData());
    juce::MemoryBlock badChecksum (second);
    // Index 4102 is the checksum, after 6 header and 4096 data bytes; flipping its lowest bit
    // makes it wrong whatever the data.
    static_cast<juce::uint8*> (badChecksum.getData())[4102] ^= 1;
    juce::MemoryBlock statusInside (second);
    static_cast<juce::uint8*> (statusInside.getData())[100] = 0x90;
    const auto single = brvl_opaltone::makeSingleVoiceSysEx (brvl_opaltone::makeInitVoice());
    // Each byte looks like the start of a message but no valid header follows, and 5000 bytes
    // exceed a whole dump, so length alone cannot be the ground for refusal.
    juce::MemoryBlock noise (5000);
    noise.fillWith (0xf0);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // The cases differ in what is wrong: half a dump, a dump lacking only its final byte (4103 of
    // 4104), a valid message of another kind, and a whole dump with another maker's number in byte
    // 1.
    const Case refused[] = {
        { "empty", {} },
        { "truncated", { s, second.getSize() / 2 } },
        { "without its end", { s, 4103 } },
        { "a single-voice dump", single },
        { "no dump", noise },
        { "other maker",
          [&] {
              juce::MemoryBlock m (second);
              static_cast<char*> (m.getData())[1] = 0x41;
              return m;
          }() },
    };
    for (const auto& c : refused)
    {
        EXPECT_FALSE (p.importBankSysEx (c.bytes.getData(), c.bytes.getSize(), "Second")) << c.what;
        EXPECT_EQ (stateOf (p), stateBefore) << c.what;
    }
    EXPECT_FALSE (p.importBankSysEx (nullptr, 0, "Second"));

    // A dump is taken as it stands: a wrong checksum, or a byte with its top
    // bit inside (read as its low 7 bits), does not refuse it.
    for (const auto* accepted : { &badChecksum, &statusInside })
    {
        OPLTAudioProcessor q;
        ASSERT_TRUE (q.importBankSysEx (accepted->getData(), accepted->getSize(), "Taken"));
        EXPECT_EQ (q.getBankName(), "Taken");
    }

    // A whole dump after a cut one and other messages is found.
    juce::MemoryBlock mixed (s, 3000);
    mixed.append (single.getData(), single.getSize());
    mixed.append (second.getData(), second.getSize());
    ASSERT_TRUE (p.importBankSysEx (mixed.getData(), mixed.getSize(), "Second"));
    EXPECT_EQ (p.getBankName(), "Second");
    EXPECT_EQ (p.getSelectedBankVoice(), 0);
    EXPECT_NE (stateOf (p), stateBefore);

    // A bank given no name keeps the one it had.
    ASSERT_TRUE (p.importBankSysEx (first.getData(), first.getSize(), {}));
    EXPECT_EQ (p.getBankName(), "Second");
    EXPECT_EQ (p.getBank()[0], brvl_opaltone::clampVced (brvl_opaltone::oplt::voiceFromBank (bank, 0)));
}

TEST (OpaltoneBank, PresetFileLoaderNamesTheBankAfterTheFile)
{
    test::TemporaryFolder folder;
    const auto dump = makeBulkDump (3);
    // The name is cut at the last dot, whatever the case of the extension. A name that starts with
    // its only dot is kept whole, since cutting it would leave nothing.
    const std::pair<const char*, const char*> names[] = {
        { "Brass Set.syx", "Brass Set" }, { "a.b.SYX", "a.b" }, { "nodot", "nodot" }, { ".syx", ".syx" }, { "x.", "x" },
    };
    for (const auto& [fileName, bankName] : names)
    {
        const auto file = folder.folder.getChildFile (fileName);
        ASSERT_TRUE (file.replaceWithData (dump.getData(), dump.getSize()));
        EXPECT_EQ (brvl_opaltone::bankNameOfPresetFile (file), bankName);
        OPLTAudioProcessor p;
        ASSERT_TRUE (brvl_opaltone::loadOpaltonePresetFile (p, file)) << fileName;
        EXPECT_EQ (p.getBankName(), bankName);
    }

    // The loader is also reached through the plugin registry entry, where it gets a general
    // processor and must check the type itself.
    const auto* entry = plugins::findPluginEntry ("opaltone");
    ASSERT_NE (entry, nullptr);
    ASSERT_TRUE (entry->presetLoader != nullptr);
    OPLTAudioProcessor p;
    const auto before = stateOf (p);
    const auto junk = folder.folder.getChildFile ("junk.syx");
    ASSERT_TRUE (junk.replaceWithText ("not a dump"));
    EXPECT_FALSE (entry->presetLoader (p, junk));
    EXPECT_FALSE (entry->presetLoader (p, folder.folder.getChildFile ("missing.syx")));
    EXPECT_FALSE (entry->presetLoader (p, folder.folder));
    EXPECT_EQ (stateOf (p), before);
    test::TestHostedProcessor notOpaltone;
    // This file was written by the loop above and loads into Opaltone, so the refusal here is down
    // to the processor's type alone.
    EXPECT_FALSE (entry->presetLoader (notOpaltone, folder.folder.getChildFile ("Brass Set.syx")));
}

TEST (OpaltoneRandomPreset, ListsTheCategoriesAndRollsOnlyFromTheKind)
{
    const auto* generator = rp::findPresetGenerator ("opaltone");
    ASSERT_NE (generator, nullptr);
    EXPECT_EQ (generator->displayName, "Opaltone");
    EXPECT_EQ (generator->extension, "syx");
    const auto& lists = rp::getPresetLists (*generator);
    EXPECT_EQ (lists.kinds, juce::StringArray ({ "Anything", "Bass", "Bell", "FX", "Keys", "Lead", "Pad", "Pluck" }));
    EXPECT_TRUE (lists.kindHeadings.isEmpty() && lists.genres.isEmpty() && lists.engines.isEmpty());
    EXPECT_EQ (lists.defaultKind, 0);

    OPLTAudioProcessor p;
    for (int kind = 0; kind <= 7; ++kind)
    {
        // Kind 0 is "Anything" and kind k is category k - 1: kind 4, "Keys", draws from category
        // 3, which has five voices.
        const auto candidates = voicesOfCategory (kind - 1);
        for (unsigned int seed : { 1u, 2u, 77u, 12345u, 2147483647u })
        {
            const auto name = generator->roll (p, kind, 3, 4, seed);
            // The pick is JUCE's Random seeded with the seed, first draw.
            const auto expected =
                candidates[(size_t) juce::Random ((juce::int64) seed).nextInt ((int) candidates.size())];
            EXPECT_EQ (p.getCurrentVoice(), expected) << kind << " " << seed;
            EXPECT_EQ (name, brvl_opaltone::vcedName (expected));
            EXPECT_EQ (name, name.trim());
            // The two middle arguments change from 3 and 4 to 0 and 0 while the name must stay, in
            // line with the empty genre and engine lists.
            EXPECT_EQ (generator->roll (p, kind, 0, 0, seed), name) << "the same seed, the same voice";
        }
    }
    EXPECT_EQ (voicesOfCategory (-1).size(), 299u);
    EXPECT_EQ (voicesOfCategory (3).size(), 5u);

    // Many rolls of "Keys" meet each of its five voices and nothing else.
    std::set<Vced> keys;
    for (unsigned int i = 1; i < 200; ++i)
    {
        // The multiplication wraps in 32 bits and scatters the small loop values over the seed
        // range; the final OR keeps each seed odd and so nonzero. All five voices share one name,
        // so the set compares their images instead.
        EXPECT_EQ (generator->roll (p, 4, 0, 0, (i * 2654435761u) | 1u), "FM KEYS");
        keys.insert (p.getCurrentVoice());
    }
    EXPECT_EQ (keys.size(), 5u);

    const auto before = stateOf (p);
    // The list ends at index 7, so kind 8 has no candidates; the roll gives an empty name and must
    // not touch the processor.
    EXPECT_EQ (generator->roll (p, 8, 0, 0, 5), "");
    EXPECT_EQ (stateOf (p), before) << "a kind with no voice keeps the voice";
    test::TestHostedProcessor notOpaltone;
    EXPECT_EQ (generator->roll (notOpaltone, 0, 0, 0, 5), "");
}

// Takes the roll through the module a patch uses: select the plugin, choose a kind, roll, play
// sample by sample, then save and restore.
TEST (OpaltoneRandomPreset, ARolledPresetPlaysThroughTheRandomPresetModule)
{
    auto made = createModule (getModuleRegistry(), "osc.randompreset");
    auto* module = dynamic_cast<plugins::RandomPresetModule*> (made.get());
    ASSERT_NE (module, nullptr);
    module->prepare (rate);
    module->selectPlugin ("opaltone");
    module->kind = 1; // Bass
    module->roll();
    auto* processor = dynamic_cast<OPLTAudioProcessor*> (module->getPluginProcessor());
    ASSERT_NE (processor, nullptr);
    // The name must have moved off its placeholder text, which shows that the roll reached the
    // generator.
    EXPECT_NE (module->presetName, "Random preset");
    EXPECT_EQ (module->statusText, "Opaltone: " + module->presetName);
    const auto basses = voicesOfCategory (0);
    EXPECT_NE (std::find (basses.begin(), basses.end(), processor->getCurrentVoice()), basses.end());

    module->handleMidi (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110));
    std::vector<float> y;
    StereoFrame in, out;
    for (int i = 0; i < 24000; ++i)
    {
        // The module is run one sample at a time, but a block has to be opened before the first
        // sample of each 32; the 24000 samples make 750 blocks.
        if (i % 32 == 0)
            module->beginBlock();
        module->process (&in, &out);
        y.push_back (out.left);
    }
    EXPECT_TRUE (allFinite (y));
    EXPECT_GT (test::peakOf (y), 0.01f);

    // Saved and restored with the patch: the same voice plays.
    const auto text = module->saveExtraState();
    auto again = createModule (getModuleRegistry(), "osc.randompreset");
    // The new module gets neither prepare nor selectPlugin, so the saved text alone has to bring
    // back both the plugin and its voice.
    again->restoreExtraState (text);
    auto* restored = dynamic_cast<plugins::RandomPresetModule*> (again.get());
    auto* restoredProcessor = dynamic_cast<OPLTAudioProcessor*> (restored->getPluginProcessor());
    ASSERT_NE (restoredProcessor, nullptr);
    EXPECT_EQ (restoredProcessor->getCurrentVoice(), processor->getCurrentVoice());
    // Saving the restored module must give the same text, so repeated saves and loads of a patch
    // do not drift.
    EXPECT_EQ (again->saveExtraState(), text);
}
