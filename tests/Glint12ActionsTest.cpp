// Glint12's editor actions without their dialogs: preset files (the save's
// extension rule and its question, hostile files), "Halve Vol", "Randomize"
// and "Stab".

#include "Glint12RouteWatcher.h"
#include "TestSupport.h"
#include "hosted/glint12/Glint12Actions.h"
#include "hosted/glint12/Glint12Processor.h"
#include "hosting/PresetFileChoice.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

#include <gtest/gtest.h>

namespace
{
using brvl_glint12::Glint12SynthAudioProcessor;

float plainOf (Glint12SynthAudioProcessor& p, const juce::String& id)
{
    return p.getParameterTree().getRawParameterValue (id)->load();
}
} // namespace

TEST (Glint12Actions, PresetFilesSaveLoadAndRefuseWhatIsNoState)
{
    brimvale::test::TemporaryFolder temp;
    Glint12SynthAudioProcessor a;
    brvl_glint12::setGlint12Parameter (a, "op0_ratio", 3.0f);
    const auto bell = temp.folder.getChildFile ("bell.glint12preset");
    ASSERT_EQ (brvl_glint12::saveGlint12PresetFile (a, bell), juce::String());

    Glint12SynthAudioProcessor b;
    ASSERT_EQ (brvl_glint12::loadGlint12PresetFile (b, bell), juce::String());
    EXPECT_EQ (plainOf (b, "op0_ratio"), 3.0f);
    EXPECT_EQ (b.getVoiceName(), "bell"); // a nameless sound takes the file's name

    // "bell.txt" becomes "bell.glint12preset", which exists: ask first.
    bool asked = false;
    brimvale::plugins::completePresetFileChoice (
        temp.folder.getChildFile ("bell.txt"), "glint12preset", [] (const juce::File&) { FAIL() << "written unasked"; },
        [&asked] (const juce::File& existing, std::function<void (bool)> answer) {
            asked = existing.getFileName() == "bell.glint12preset";
            answer (false);
        });
    EXPECT_TRUE (asked);

    const auto notState = temp.folder.getChildFile ("junk.glint12preset");
    notState.replaceWithText ("<Parameters/> but not binary");
    const auto huge = temp.folder.getChildFile ("huge.glint12preset");
    {
        juce::FileOutputStream out (huge);
        juce::MemoryBlock zeros (1 << 20, true);
        for (int i = 0; i < 20; ++i)
            out.write (zeros.getData(), zeros.getSize());
    }
    for (const auto& file : { notState, huge, temp.folder.getChildFile ("missing.glint12preset"), temp.folder })
    {
        Glint12SynthAudioProcessor c;
        brvl_glint12::setGlint12Parameter (c, "op0_ratio", 2.0f);
        c.setVoiceName ("Kept");
        EXPECT_EQ (brvl_glint12::loadGlint12PresetFile (c, file), "Failed to read preset file.") << file.getFileName();
        EXPECT_EQ (plainOf (c, "op0_ratio"), 2.0f);
        EXPECT_EQ (c.getVoiceName(), "Kept");
    }

    // Bytes that hold no state are refused and said to be: a nameless sound
    // is not renamed after a file it did not load.
    for (const juce::String name : { "Kept", "" })
    {
        Glint12SynthAudioProcessor c;
        brvl_glint12::setGlint12Parameter (c, "op0_ratio", 2.0f);
        c.setVoiceName (name);
        EXPECT_EQ (brvl_glint12::loadGlint12PresetFile (c, notState), "Failed to read preset file.");
        EXPECT_EQ (plainOf (c, "op0_ratio"), 2.0f);
        EXPECT_EQ (c.getVoiceName(), name);
    }
}

TEST (Glint12Actions, HalveVolTouchesOnlyModulatorsAndStopsAtTheFloor)
{
    Glint12SynthAudioProcessor p;
    brvl_glint12::setGlint12Parameter (p, "route_1_0", 1.0f);
    brvl_glint12::setGlint12Parameter (p, "route_2_0", 1.0f);
    brvl_glint12::setGlint12Parameter (p, "op1_level", 0.5f);
    brvl_glint12::setGlint12Parameter (p, "op2_level", 0.0015f);
    brvl_glint12::setGlint12Parameter (p, "op3_level", 0.6f);
    brvl_glint12::halveModulatorLevels (p);
    EXPECT_NEAR (plainOf (p, "op1_level"), 0.25f, 1e-4f);
    EXPECT_NEAR (plainOf (p, "op2_level"), 0.0015f, 1e-4f);
    EXPECT_NEAR (plainOf (p, "op3_level"), 0.6f, 1e-4f);
    EXPECT_EQ (plainOf (p, "op0_level"), 1.0f);
}

TEST (Glint12Actions, RandomizeAndStabKeepTheirStacks)
{
    for (std::uint64_t seed = 1; seed <= 30; ++seed)
    {
        Glint12SynthAudioProcessor p;
        brvl_glint12::setGlint12Parameter (p, "route_0_5", 1.0f);
        p.setVoiceName ("Old");
        brimvale::Lcg48 random (seed);
        brvl_glint12::randomizeRoutesAndLevels (p, random);
        EXPECT_EQ (plainOf (p, "op0_level"), 1.0f);
        EXPECT_EQ (plainOf (p, "route_0_5"), 1.0f); // row 0 is left alone
        EXPECT_EQ (p.getVoiceName(), juce::String());

        brvl_glint12::stab (p, random);
        bool aSounds = false, bSounds = false;
        for (int m = 0; m < 12; ++m)
            for (int t = 0; t < 12; ++t)
                if (m != t && plainOf (p, brvl_glint12::makeRouteParamId (m, t)) > 0.5f)
                    EXPECT_EQ (m < 5, t < 5) << "route " << m << ">" << t << " crosses the stacks, seed " << seed;
        aSounds = plainOf (p, "op0_level") > 0.5f;
        bSounds = plainOf (p, "op5_level") > 0.5f;
        EXPECT_TRUE (aSounds || bSounds);
        if (! aSounds)
            for (int n = 0; n < 5; ++n)
                EXPECT_EQ (plainOf (p, brvl_glint12::makeOperatorParamId (n, "level")), 0.0f);
        if (! bSounds)
            for (int n = 5; n < 12; ++n)
                EXPECT_EQ (plainOf (p, brvl_glint12::makeOperatorParamId (n, "level")), 0.0f);
    }
}

// "Randomize" and "Stab" switch the routes as their toggles do: a toggle
// switched to the state it has writes nothing, one that changes writes once,
// inside a begin/end gesture. "Randomize" switches each route of rows 1-11
// once; "Stab" switches every route off and then the new ones on.
TEST (Glint12Actions, RandomizeAndStabWriteChangedRoutesInsideGestures)
{
    for (std::uint64_t seed : { 3u, 17u, 40u, 99u })
    {
        Glint12SynthAudioProcessor p;
        brvl_glint12::setGlint12Parameter (p, "route_1_0", 1.0f);
        brvl_glint12::setGlint12Parameter (p, "route_7_5", 1.0f);
        brvl_glint12::setGlint12Parameter (p, "route_0_3", 1.0f);
        glint12test::RouteWatcher watcher (p);
        brimvale::Lcg48 random (seed);
        for (int action = 0; action < 2; ++action)
        {
            std::array<bool, 144> before {};
            for (int m = 0; m < 12; ++m)
                for (int t = 0; t < 12; ++t)
                    if (m != t)
                        before[(size_t) (m * 12 + t)] = plainOf (p, brvl_glint12::makeRouteParamId (m, t)) > 0.5f;
            watcher.clear();
            if (action == 0)
                brvl_glint12::randomizeRoutesAndLevels (p, random);
            else
                brvl_glint12::stab (p, random);
            for (int m = 0; m < 12; ++m)
                for (int t = 0; t < 12; ++t)
                {
                    if (m == t)
                        continue;
                    const auto& r = watcher.routes[(size_t) (m * 12 + t)];
                    const bool was = before[(size_t) (m * 12 + t)];
                    const bool now = plainOf (p, brvl_glint12::makeRouteParamId (m, t)) > 0.5f;
                    SCOPED_TRACE (testing::Message() << "seed " << seed << " action " << action << " route " << m << ">" << t);
                    EXPECT_EQ (r.writesOutsideGesture, 0);
                    EXPECT_EQ (r.begun, r.writes);
                    EXPECT_EQ (r.ended, r.writes);
                    // Randomize: one write exactly when the route changed.
                    // Stab: off first (a write when it was on), then on.
                    const int expected = action == 0 ? (was != now ? 1 : 0) : (was ? 1 : 0) + (now ? 1 : 0);
                    EXPECT_EQ (r.writes, expected);
                }
        }
    }
}

// A single-cycle wave is the start of the file, first channel only, cut or
// padded to the table size and scaled to a peak of 1; what is no audio file
// leaves the table that was there.
TEST (Glint12Actions, SingleCycleWavesTakeTheFilesStartAtFullScale)
{
    brimvale::test::TemporaryFolder temp;
    const auto writeWav = [&temp] (const char* name, int channels, int length, std::function<float (int, int)> sample) {
        const auto file = temp.folder.getChildFile (name);
        juce::AudioBuffer<float> audio (channels, length);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, sample (c, i));
        std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (file), 44100.0, (unsigned) channels, 32,
                                                    {}, 0));
        EXPECT_NE (writer, nullptr) << name;
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (audio, 0, length);
        return file;
    };
    const auto ramp = [] (int, int i) { return 0.5f * (float) (i % 100) / 99.0f; };
    const struct
    {
        juce::File file;
        int size;
        std::function<float (int)> expected;
    } cases[] = {
        // 300 samples into 512: the ramp at full scale, zeros after it.
        { writeWav ("short.wav", 1, 300, ramp), 512,
          [] (int i) { return i < 300 ? (float) (i % 100) / 99.0f : 0.0f; } },
        // 4000 samples into 512: only the first 512.
        { writeWav ("long.wav", 1, 4000, [] (int, int i) { return i < 512 ? 0.25f : 0.9f; }), 512,
          [] (int) { return 1.0f; } },
        // Stereo: the left channel alone.
        { writeWav ("stereo.wav", 2, 1024, [] (int c, int i) { return c == 0 ? (i < 512 ? 0.2f : -0.4f) : 0.8f; }),
          1024, [] (int i) { return i < 512 ? 0.5f : -1.0f; } },
        // Silence stays silence, at the asked length.
        { writeWav ("silent.wav", 1, 2048, [] (int, int) { return 0.0f; }), 2048, [] (int) { return 0.0f; } },
    };
    for (const auto& c : cases)
    {
        Glint12SynthAudioProcessor p;
        ASSERT_EQ (brvl_glint12::loadGlint12SingleCycleWave (p, 3, c.file, c.size), juce::String()) << c.file.getFileName();
        const auto table = p.getUserWave (3);
        ASSERT_EQ ((int) table.size(), c.size) << c.file.getFileName();
        for (int i = 0; i < c.size; ++i)
            ASSERT_NEAR (table[(size_t) i], c.expected (i), 1e-6f) << c.file.getFileName() << " sample " << i;
        EXPECT_EQ (p.getUserWaveSize (2), 0) << "only the chosen operator changes";
    }

    const auto text = temp.folder.getChildFile ("notes.wav");
    text.replaceWithText ("no audio in here");
    for (const auto& bad : { text, temp.folder.getChildFile ("missing.wav"), temp.folder })
    {
        Glint12SynthAudioProcessor p;
        ASSERT_EQ (brvl_glint12::loadGlint12SingleCycleWave (p, 0, cases[0].file, 512), juce::String());
        const auto before = p.getUserWave (0);
        EXPECT_EQ (brvl_glint12::loadGlint12SingleCycleWave (p, 0, bad, 1024),
                   "Could not open the audio file.  Please use a standard WAV, AIFF or FLAC.")
            << bad.getFileName();
        EXPECT_EQ (p.getUserWave (0), before) << bad.getFileName();
    }
}
