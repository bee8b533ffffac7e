// Glint12's editor actions without their dialogs: preset files (the save's
// extension rule and its question, hostile files), "Halve Vol", "Randomize"
// and "Stab".

#include "TestSupport.h"
#include "hosted/glint12/Glint12Actions.h"
#include "hosted/glint12/Glint12Processor.h"
#include "hosting/PresetFileChoice.h"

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
