// Tesselwave's slots filled by the generator and by Transwavify, exported and
// re-rolled: where the archetype comes from, the slot range, the slot's
// origin and cycle size, and that failures leave both slots as they were.

#include "TesselwaveTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace brvl_tesselwave;
using namespace brvl_tesselwave::test;

namespace
{
// Returns the frame by value, so a test can keep it as a snapshot while the slot is refilled. Two
// empty results would compare equal, so the tests assert that a slot was filled before they
// compare its frames.
std::vector<float> frameOf (const TranswaveAudioProcessor& p, int slot, int frame)
{
    std::vector<float> out;
    p.copyFrame (slot, frame, out);
    return out;
}

// A second of a 220 Hz tone with a few harmonics, as a sound file would hold it.
juce::MemoryBlock pitchedSound()
{
    // 48000 samples at 48000 per second make one second, in which one period of 220 Hz spans about
    // 218.18 samples.
    std::vector<float> s (48000);
    for (size_t i = 0; i < s.size(); ++i)
    {
        const double t = 6.283185307179586 * 220.0 * (double) i / 48000.0;
        // The three amplitudes add up to 0.8, so the sum cannot leave the range -1 to 1.
        s[i] = (float) (0.5 * std::sin (t) + 0.2 * std::sin (2.0 * t) + 0.1 * std::sin (3.0 * t));
    }
    return floatWav (s);
}
} // namespace

TEST (TesselwaveSlotWaves, TheArchetypeSettingChoosesOrLeavesItToTheSeed)
{
    const auto& names = archetypeNames();
    ASSERT_EQ (names.size(), 13);
    EXPECT_EQ (names[0], "Auto");
    EXPECT_EQ (names[3], "Bell Stack");
    EXPECT_EQ (names[12], "Vocal Morph");

    TranswaveAudioProcessor p;
    juce::String status;
    // The setting counts "Auto" as entry 0, while genArch counts from the first real archetype.
    // Setting 3, "Bell Stack", is therefore recorded as 2.
    p.genArchetypeSetting = 3;
    // Several unrelated seeds show that a fixed setting overrides whatever archetype the seed
    // would have drawn.
    for (std::uint64_t seed : { 1ull, 99ull, 123456789ull })
    {
        ASSERT_TRUE (p.generateTranswave (0, seed, 16, 256, status)) << status;
        EXPECT_EQ (p.getSlotInfo (0).genArch, 2) << seed;
        EXPECT_TRUE (p.getSlotDisplayName (0).startsWith ("Bell Stack")) << p.getSlotDisplayName (0);
    }

    // Outside the menu is "Auto": the same seed gives the same table and records what it drew.
    p.genArchetypeSetting = 0;
    ASSERT_TRUE (p.generateTranswave (0, 4242, 16, 256, status));
    // Copied before the second generation overwrites slot 0. Comparing it afterwards shows that
    // settings 0 and 13 produce the same samples.
    const auto autoFrame = frameOf (p, 0, 7);
    const int drawn = p.getSlotInfo (0).genArch;
    // Thirteen menu entries less "Auto" leave twelve archetypes, numbered 0 to 11.
    EXPECT_GE (drawn, 0);
    EXPECT_LE (drawn, 11);
    // The last menu index is 12, so 13 is the first value past the end.
    p.genArchetypeSetting = 13;
    ASSERT_TRUE (p.generateTranswave (0, 4242, 16, 256, status));
    EXPECT_EQ (frameOf (p, 0, 7), autoFrame);
    EXPECT_EQ (p.getSlotInfo (0).genArch, drawn);

    const auto info = p.getSlotInfo (0);
    // Origin 1 marks a generated slot and 2 a transwavified one. An empty slot, a bad slot number
    // and a slot loaded from a file all give 0.
    EXPECT_EQ (p.getSlotOrigin (0), 1);
    EXPECT_EQ (info.genSeed, 4242);
    EXPECT_EQ (info.numFrames, 16);
    EXPECT_EQ (info.cycleSize, 256);
    EXPECT_EQ (info.fileName, info.displayName + ".wav");
    EXPECT_EQ (p.getSlotStatus (0), info.genStatus);
    EXPECT_EQ (p.getCycleSize (0), 256);
    EXPECT_EQ (p.getCycleSize (1), 2048) << "slot B's cycle size stays";
    for (int f = 0; f < info.numFrames; ++f)
        for (float x : frameOf (p, 0, f))
            ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= 1.0f);
}

TEST (TesselwaveSlotWaves, EveryOperationRefusesABadSlotAndLeavesBothSlots)
{
    brimvale::test::TemporaryFolder temp;
    const auto sound = temp.folder.getChildFile ("tone.wav");
    ASSERT_TRUE (sound.replaceWithData (pitchedSound().getData(), pitchedSound().getSize()));
    TranswaveAudioProcessor p;
    juce::String status;
    ASSERT_TRUE (p.generateTranswave (0, 7, 8, 128, status));
    // Slot 0 is filled and slot 1 left empty on purpose. The checks below can then tell an
    // overwritten table from a slot filled by mistake.
    const auto before = frameOf (p, 0, 3);

    // The valid slots are 0 and 1, so 2 is the first number past the end. The other two cover a
    // negative index and one far out of range.
    for (int slot : { 2, -1, 1000 })
    {
        // The lambdas capture slot by reference, so the list is built anew for each slot and used
        // only within that pass. Apart from the slot, the arguments are usable ones, which leaves
        // the slot as the reason for the refusal.
        const std::vector<std::function<bool (juce::String&)>> operations {
            [&] (juce::String& s) { return p.generateTranswave (slot, 5, 8, 128, s); },
            [&] (juce::String& s) { return p.transwavify (slot, sound, 8, 128, false, s); },
            [&] (juce::String& s) { return p.exportSlot (slot, temp.folder.getChildFile ("x.wav"), s); },
            [&] (juce::String& s) { return p.rerollSlot (slot, s); },
        };
        for (size_t i = 0; i < operations.size(); ++i)
        {
            juce::String s;
            EXPECT_FALSE (operations[i] (s)) << slot << " " << i;
            EXPECT_EQ (s, "Bad slot") << slot << " " << i;
        }
        EXPECT_EQ (p.getSlotOrigin (slot), 0);
        EXPECT_EQ (p.getSlotStatus (slot), juce::String());
    }
    EXPECT_EQ (frameOf (p, 0, 3), before);
    EXPECT_FALSE (p.isSlotLoaded (1));
    // The refusal has to come before the target is opened, or an empty x.wav would be left behind.
    EXPECT_FALSE (temp.folder.getChildFile ("x.wav").exists());

    // Sounds that do not decode, and files that are not there.
    const juce::MemoryBlock noise ("not a sound at all", 18);
    for (const auto& bytes : { noise, juce::MemoryBlock() })
    {
        // The path only supplies the name for the message: the bytes are passed in directly, and
        // the status shows just the last part, bad.wav.
        EXPECT_FALSE (p.transwavifyBytes (0, bytes, "/some/where/bad.wav", 8, 128, false, status));
        EXPECT_EQ (status, "Could not read bad.wav");
    }
    // A sound file without a frame reads, and is too short.
    EXPECT_FALSE (p.transwavifyBytes (0, floatWav ({}), "/some/where/empty.wav", 8, 128, false, status));
    EXPECT_EQ (status, "Sample too short to analyse");
    EXPECT_FALSE (p.transwavify (1, temp.folder.getChildFile ("missing.wav"), 8, 128, false, status));
    EXPECT_EQ (status, "Could not read missing.wav");
    EXPECT_FALSE (p.transwavify (1, temp.folder, 8, 128, false, status)) << "a folder is no sound";
    EXPECT_EQ (frameOf (p, 0, 3), before);
    EXPECT_FALSE (p.isSlotLoaded (1));
    EXPECT_EQ (p.getSlotOrigin (1), 0) << "never filled";

    // A file cut off after its first samples is read for the length its
    // header gives: what is missing reads as silence.
    EXPECT_TRUE (p.transwavifyBytes (1, juce::MemoryBlock (pitchedSound().getData(), 60), "/some/where/cut.wav", 8,
                                     128, false, status));
    EXPECT_TRUE (status.startsWith ("No stable pitch")) << status;
}

TEST (TesselwaveSlotWaves, TranswavifyFillsTheSlotItIsGivenOnly)
{
    brimvale::test::TemporaryFolder temp;
    const auto sound = temp.folder.getChildFile ("Tone Two.wav");
    const auto bytes = pitchedSound();
    ASSERT_TRUE (sound.replaceWithData (bytes.getData(), bytes.getSize()));
    TranswaveAudioProcessor p;
    // The other tests fill slots without this call, so filling a slot does not depend on playback
    // having been prepared.
    p.prepareToPlay (48000.0, 32);
    juce::String status;
    ASSERT_TRUE (p.transwavify (1, sound, 8, 512, false, status)) << status;
    const auto info = p.getSlotInfo (1);
    EXPECT_EQ (p.getSlotOrigin (1), 2);
    EXPECT_EQ (info.genArch, -1);
    EXPECT_FALSE (info.genUnpitched) << "a steady tone is resynthesised, not sliced";
    EXPECT_EQ (info.displayName, "Tone Two");
    EXPECT_EQ (info.numFrames, 8);
    EXPECT_EQ (p.getCycleSize (1), 512);
    EXPECT_EQ (p.getCycleSize (0), 2048);
    // Checked before the next call, which fills slot 0 from the same file.
    EXPECT_FALSE (p.isSlotLoaded (0));

    // Same sound, frame count and cycle as before. Only the flag differs, so the flag alone turns
    // a pitched sound into a sliced one.
    ASSERT_TRUE (p.transwavify (0, sound, 8, 512, true, status)) << status;
    EXPECT_TRUE (p.getSlotInfo (0).genUnpitched) << "slicing was asked for";
}

// Covers both ways of filling a slot, with different cycle sizes: slot 0 should hold 8 * 256 =
// 2048 samples and slot 1 should hold 8 * 128 = 1024.
TEST (TesselwaveSlotWaves, AnInstalledTableIsStoredAsSixteenBitMonoAt44100)
{
    TranswaveAudioProcessor p;
    juce::String status;
    ASSERT_TRUE (p.generateTranswave (0, 31, 8, 256, status));
    ASSERT_TRUE (p.transwavifyBytes (1, pitchedSound(), "tone.wav", 8, 128, false, status)) << status;
    for (int slot : { 0, 1 })
    {
        const auto info = p.getSlotInfo (slot);
        // Has to be fatal, since the next line dereferences the pointer. The same holds for the
        // reader below.
        ASSERT_NE (info.wavData, nullptr);
        auto reader = createSoundFileReader (info.wavData->getData(), info.wavData->getSize());
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), "WAV file");
        EXPECT_EQ (reader->bitsPerSample, 16u) << slot;
        EXPECT_FALSE (reader->usesFloatingPointData) << slot;
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        const int cycle = p.getCycleSize (slot);
        EXPECT_EQ (reader->lengthInSamples, (juce::int64) 8 * cycle);
        // Its samples are the frames, one after another, on the same 16-bit grid.
        juce::AudioBuffer<float> audio (1, 8 * cycle);
        reader->read (&audio, 0, 8 * cycle, 0, true, false);
        for (int f = 0; f < 8; ++f)
        {
            const auto frame = frameOf (p, slot, f);
            ASSERT_EQ ((int) frame.size(), cycle);
            // Sample i of frame f sits at f * cycle + i. Both sides are rounded to whole steps of
            // 1/32767, so the test compares grid positions rather than exact floats.
            for (int i = 0; i < cycle; ++i)
                ASSERT_EQ (std::lround (audio.getSample (0, f * cycle + i) * 32767.0f), std::lround (frame[(size_t) i] * 32767.0f))
                    << slot << " " << f << " " << i;
        }
    }
}

// An install takes the frames as they come, of any length they share: a
// short cycle and many frames alike. Only no frames at all, or frames of
// another length than the cycle given, are refused.
TEST (TesselwaveSlotWaves, AnInstallTakesAnyFramesOfTheCycleGiven)
{
    struct Case
    {
        size_t frames;
        int cycle;
        bool installs;
    };
    // 70000 frames is more than a 16-bit count can hold, and a single frame of one sample is the
    // smallest table. With no frames the install must return false.
    for (const auto& c : { Case { 4, 8, true }, Case { 70000, 16, true }, Case { 1, 1, true }, Case { 0, 256, false } })
    {
        SCOPED_TRACE (testing::Message() << c.frames << " frames of " << c.cycle);
        TranswaveAudioProcessor p;
        std::vector<std::vector<float>> frames (c.frames, std::vector<float> ((size_t) c.cycle, 0.5f));
        ASSERT_EQ (p.installGeneratedWavetable (0, frames, c.cycle, "made", 1, 3, (int) c.frames, false, {}), c.installs);
        if (! c.installs)
            continue;
        EXPECT_EQ (p.getSlotCycleSize (0), c.cycle);
        EXPECT_EQ (p.getSlotNumFrames (0), (int) c.frames);
        // The slot gives back the quantised value, not the one passed in. On a scale of 32767
        // steps, 0.5 lands at 16383.5, between two steps.
        EXPECT_EQ (frameOf (p, 0, 0), std::vector<float> ((size_t) c.cycle, quantize16 (0.5f)));
    }
    TranswaveAudioProcessor p;
    // The first frame has the right length and only the second is one sample short, so looking at
    // the first frame alone would not catch it.
    std::vector<std::vector<float>> ragged { std::vector<float> (32, 0.1f), std::vector<float> (31, 0.1f) };
    EXPECT_FALSE (p.installGeneratedWavetable (0, ragged, 32, "ragged", 1, 3, 2, false, {}));
    EXPECT_FALSE (p.isSlotLoaded (0));
}

TEST (TesselwaveSlotWaves, ExportReadsBackBitExactAndRerollFollowsTheOrigin)
{
    brimvale::test::TemporaryFolder temp;
    TranswaveAudioProcessor p;
    juce::String status;
    const auto target = temp.folder.getChildFile ("out.wav");
    // Both refusals need an empty slot, so they come before anything is generated.
    EXPECT_FALSE (p.exportSlot (0, target, status));
    EXPECT_EQ (status, "Slot is empty");
    EXPECT_FALSE (p.rerollSlot (0, status));
    EXPECT_EQ (status, "Slot is empty");

    p.genArchetypeSetting = 3;
    ASSERT_TRUE (p.generateTranswave (0, 31, 8, 256, status));
    ASSERT_TRUE (p.exportSlot (0, target, status)) << status;
    // The file is cut into cycles of 256, so its 8 * 256 = 2048 samples give 8 frames again. The
    // floats can be compared exactly because the slot's samples are already on the 16-bit grid.
    ASSERT_TRUE (p.loadWavetableFromFile (target, 256, 1));
    ASSERT_EQ (p.getSlotNumFrames (1), 8);
    for (int f = 0; f < 8; ++f)
        EXPECT_EQ (frameOf (p, 1, f), frameOf (p, 0, f)) << f;
    // The parent folders do not exist and the export does not create them.
    EXPECT_FALSE (p.exportSlot (0, temp.folder.getChildFile ("no/such/folder/out.wav"), status));
    EXPECT_EQ (status, "Could not write out.wav");

    // A generated slot takes the archetype the setting names now.
    p.genArchetypeSetting = 9;
    // Taken before the re-roll, which replaces the seed in the slot's info.
    const auto seedBefore = p.getSlotInfo (0).genSeed;
    ASSERT_TRUE (p.rerollSlot (0, status)) << status;
    // Setting 9 is archetype 8. The slot was made as archetype 2, so the re-roll reads the current
    // setting and not the slot's own record.
    EXPECT_EQ (p.getSlotInfo (0).genArch, 8);
    EXPECT_NE (p.getSlotInfo (0).genSeed, seedBefore);
    EXPECT_EQ (p.getSlotNumFrames (0), 8);

    // A file cannot be re-rolled.
    EXPECT_FALSE (p.rerollSlot (1, status));
    // A slot loaded from a file shares origin 0 with an empty one, yet gets its own message. The
    // name in it is the file's, without the extension.
    EXPECT_EQ (status, "Nothing to re-roll: out was loaded from a file");
    EXPECT_EQ (p.getSlotOrigin (1), 0);

    // A transwavified slot is analysed again the other way.
    ASSERT_TRUE (p.transwavifyBytes (1, pitchedSound(), "tone.wav", 8, 256, false, status)) << status;
    ASSERT_FALSE (p.getSlotInfo (1).genUnpitched);
    ASSERT_TRUE (p.rerollSlot (1, status)) << status;
    // The first pass was pitched, so the other way is slicing. The origin stays 2, as the slot is
    // still a transwavified one.
    EXPECT_TRUE (p.getSlotInfo (1).genUnpitched);
    EXPECT_EQ (p.getSlotOrigin (1), 2);
    // The slot is named after the re-roll's temporary file.
    EXPECT_EQ (p.getSlotInfo (1).displayName, "tesselwave_reroll");
    EXPECT_EQ (p.getSlotInfo (1).fileName, "tesselwave_reroll.wav");
}
