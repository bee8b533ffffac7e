// Harmonara's ".hmpreset" files: round trips, partial and odd presets, the
// save dialog's last step (extension, failure kept visible) and a table of
// hostile files that load bounded and finite or change nothing.

#include <gtest/gtest.h>

#include "HarmonaraTestRig.h"
#include "TestSupport.h"

#include <cmath>

using namespace HarmonaraTest;
using namespace brvl_harmonara;
using brimvale::test::TemporaryFolder;

namespace
{
// The body and the attributes go in as they are, without escaping, so callers pass ready XML.
// Passing "" for the attributes gives a root without a name, which differs from an empty name.
juce::String presetText (const juce::String& body, const juce::String& rootAttributes = " name=\"Odd\"")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + juce::String (presetRootTag) + rootAttributes + ">"
           + body + "</" + presetRootTag + ">";
}

bool writeText (const juce::File& f, const juce::String& text)
{
    // Writes UTF-8 without a byte order mark, matching the encoding the header declares.
    return f.replaceWithText (text, false, false, "\n");
}

// Answers yes at once and without a dialog, so a save that asks a question can go on inside the
// test.
const auto noQuestion = [] (const juce::File&, std::function<void (bool)> answer) { answer (true); };
} // namespace

TEST (HarmonaraPresets, SaveAndLoadRestoreEverythingUnderTheFileName)
{
    TemporaryFolder temp;
    HarmonaraProcessor a;
    set (a, "s2_cutoff", 321.0f);
    set (a, "s1_harmMode", 4.0f);
    set (a, "masterGain", 1.1f);
    a.setHarmonic (0, 7, 0.42f, 3);
    a.setHarmonic (1, 62, 0.9f, 1);

    // The starting text tells a callback that reported success with an empty string from one that
    // never ran.
    juce::String message = "not called";
    // The name is given with the wrong extension on purpose: "bright.xml" must end up as
    // "bright.hmpreset", with nothing left under the first name.
    completePresetSave (a, temp.folder.getChildFile ("bright.xml"), [&] (const juce::String& m) { message = m; },
                        noQuestion);
    EXPECT_EQ (message, juce::String());
    const auto file = temp.folder.getChildFile ("bright.hmpreset");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_FALSE (temp.folder.getChildFile ("bright.xml").exists());
    EXPECT_EQ (a.getSoundName(), "bright");
    EXPECT_TRUE (file.loadFileAsString().contains ("\r\n"));

    // A fresh processor holds the defaults, so the changed values it shows afterwards can only
    // come from the file.
    HarmonaraProcessor b;
    ASSERT_TRUE (completePresetLoad (b, file));
    EXPECT_EQ (b.getSoundName(), "bright");
    for (auto* param : a.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        // The tolerance grows with the value, about 0.0003 for the cutoff of 321; the small
        // constant covers parameters that are 0.
        EXPECT_NEAR (b.getPlainValue (ranged->paramID), a.getPlainValue (ranged->paramID),
                     std::abs (a.getPlainValue (ranged->paramID)) * 1e-6f + 1e-7f)
            << ranged->paramID;
    }
    for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 63; ++i)
        {
            EXPECT_NEAR (b.getLevel (s, i), a.getLevel (s, i), 0.0001f); // four decimals
            EXPECT_EQ (b.getBus (s, i), a.getBus (s, i));
        }
}

// Each case loads into a sound that was changed first, so whatever the preset leaves out must come
// back as the initial value and not as a leftover.
TEST (HarmonaraPresets, PartialAndOddPresetsStartFromTheInitialSound)
{
    TemporaryFolder temp;
    struct Case
    {
        const char* name;
        juce::String text;
        const char* id;
        float expected;
        const char* soundName;
    };
    // The odd values end differently: a missing value gives 20 and not the cutoff's default of
    // 4000, 900 is held to the detune's top of 50, and "nan" leaves the LFO rate at its default of
    // 4.
    const Case cases[] = {
        { "lower-case root",
          "<harmonarapreset name=\"Low\"><PARAM id=\"s1_cutoff\" value=\"500\"/></harmonarapreset>", "s1_cutoff",
          500.0f, "Low" },
        { "no value", presetText ("<PARAM id=\"s1_cutoff\"/>"), "s1_cutoff", 20.0f, "Odd" },
        { "some parameters", presetText ("<PARAM id=\"s1_level\" value=\"0.3\"/>"), "masterGain", 0.7f, "Odd" },
        { "beyond the range", presetText ("<PARAM id=\"s1_detune\" value=\"900\"/>"), "s1_detune", 50.0f, "Odd" },
        { "empty name", presetText ("<PARAM id=\"lfoRate\" value=\"2\"/>", " name=\"\""), "lfoRate", 2.0f,
          "empty name" },
        { "nan value", presetText ("<PARAM id=\"lfoRate\" value=\"nan\"/><OTHER/>"), "lfoRate", 4.0f, "Odd" },
    };
    for (const auto& c : cases)
    {
        HarmonaraProcessor p;
        // Away from the default of 0.7, which the "some parameters" case expects back although its
        // text never mentions the gain.
        set (p, "masterGain", 1.4f);
        p.setHarmonic (0, 0, 0.2f, 2);
        // The file takes the case's name because an empty name attribute falls back to the file
        // name without its extension, here "empty name".
        const auto file = temp.folder.getChildFile (juce::String (c.name) + ".hmpreset");
        ASSERT_TRUE (writeText (file, c.text));
        ASSERT_TRUE (p.presetStore.loadFromFile (file)) << c.name;
        EXPECT_NEAR (p.getPlainValue (c.id), c.expected, 1e-3f) << c.name;
        EXPECT_EQ (p.getSoundName(), c.soundName) << c.name;
        EXPECT_EQ (p.getLevel (0, 0), 1.0f) << c.name; // no HARMONICS: the initial spectrum
        EXPECT_EQ (p.getBus (0, 0), 0) << c.name;
    }

    HarmonaraProcessor p;
    // Loaded from XML there is no file name to fall back on, so a root without a name gives
    // "Preset". The source attribute counts from 1 and getLevel from 0, so source 2 is read back
    // as index 1.
    auto element = juce::parseXML (presetText ("<HARMONICS source=\"2\" levels=\"0.5\" groups=\"3\"/>", ""));
    ASSERT_TRUE (p.presetStore.loadFromXml (*element));
    EXPECT_EQ (p.getSoundName(), "Preset");
    EXPECT_EQ (p.getLevel (1, 0), 0.5f);
    EXPECT_EQ (p.getBus (1, 0), 3);
    EXPECT_EQ (p.getLevel (0, 0), 1.0f);
}

TEST (HarmonaraPresets, HostileFilesLoadBoundedAndFiniteOrChangeNothing)
{
    TemporaryFolder temp;
    std::string deepText, manyText;
    // The long texts grow in a std::string and are converted once, which avoids a million appends
    // to a juce::String. The levels come to 4,000,000 characters, a size that must still load.
    for (int i = 0; i < 100000; ++i)
        deepText += "<a>";
    for (int i = 0; i < 1000000; ++i)
        manyText += "0.5,";
    const juce::String deep (deepText), many (manyText);

    struct Case
    {
        const char* name;
        juce::String text;
        // True means the file loads with its values bounded; false means the load is refused and
        // the state stays as it was.
        bool loads;
    };
    // "another root" is well-formed XML, so only its tag can get it refused. The groups 9 and -3
    // lie outside the buses 0 to 3.
    const Case cases[] = {
        { "100,000 deep", presetText (deep), false },
        { "not XML", "<<<", false },
        { "another root", "<PARAMS><PARAM id=\"s1_cutoff\" value=\"50\"/></PARAMS>", false },
        { "nan everywhere",
          presetText ("<PARAM id=\"s1_cutoff\" value=\"nan\"/><PARAM id=\"masterGain\" value=\"inf\"/>"
                      "<HARMONICS source=\"1\" levels=\"nan,-inf,1e999\" groups=\"nan,9,-3\"/>"),
          true },
        { "a million levels", presetText ("<HARMONICS source=\"1\" levels=\"" + many + "\"/>"), true },
    };
    for (const auto& c : cases)
    {
        HarmonaraProcessor p;
        // Neither the cutoff nor the name is a default, so a refused load that had already reset
        // the sound would show in the state comparison.
        set (p, "s1_cutoff", 999.0f);
        p.setSoundName ("Before");
        const auto before = stateOf (p);
        const auto file = temp.folder.getChildFile ("hostile.hmpreset");
        ASSERT_TRUE (writeText (file, c.text));
        EXPECT_EQ (p.presetStore.loadFromFile (file), c.loads) << c.name;
        if (! c.loads)
        {
            EXPECT_EQ (stateOf (p), before) << c.name;
            // The checks below hold for loaded files only; a refused one keeps the cutoff of 999.
            continue;
        }
        for (auto* parameter : p.getParameters())
            EXPECT_TRUE (std::isfinite (parameter->getValue())) << c.name;
        for (int i = 0; i < 63; ++i)
            ASSERT_TRUE (std::isfinite (p.getLevel (0, i)) && p.getLevel (0, i) >= 0.0f && p.getLevel (0, i) <= 1.0f);
        EXPECT_NEAR (p.getPlainValue ("s1_cutoff"), 4000.0f, 0.01f) << c.name; // the default it was reset to
    }

    // 50 MB, a folder and a missing file are refused before anything is read.
    HarmonaraProcessor p;
    p.setSoundName ("Before");
    const auto before = stateOf (p);
    const auto big = temp.folder.getChildFile ("big.hmpreset");
    {
        // The inner block ends the stream's life, which flushes and closes the file before it is
        // loaded.
        juce::FileOutputStream out (big);
        // The head is a complete preset and trailing spaces are valid XML, so the size is the only
        // reason to refuse the file. Were it loaded, the cutoff would become 50 and the state
        // would differ.
        const auto head = presetText ("<PARAM id=\"s1_cutoff\" value=\"50\"/>").toStdString();
        out.write (head.data(), head.size());
        // One mebibyte of spaces written 50 times gives 52,428,800 bytes after the head.
        juce::MemoryBlock spaces ((size_t) 1 << 20);
        spaces.fillWith (' ');
        for (int i = 0; i < 50; ++i)
            out.write (spaces.getData(), spaces.getSize());
    }
    // The last entry is a File with no path at all. All four go through the same processor, so its
    // state must survive each of them in turn.
    for (const auto& f : { big, temp.folder, temp.folder.getChildFile ("missing.hmpreset"), juce::File() })
    {
        EXPECT_FALSE (completePresetLoad (p, f)) << f.getFullPathName();
        EXPECT_EQ (stateOf (p), before);
    }
}

// A save that cannot be written keeps the sound's name and says so.
TEST (HarmonaraPresets, AFailedSaveKeepsTheNameAndSaysSo)
{
    TemporaryFolder temp;
    HarmonaraProcessor p;
    p.setSoundName ("Mine");
    // An ordinary file stands where the target's parent folder should be, so the write fails
    // without relying on access rights.
    const auto blocked = temp.folder.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocked.replaceWithText ("x"));
    const auto target = blocked.getChildFile ("sound.hmpreset");
    juce::String message;
    completePresetSave (p, target, [&] (const juce::String& m) { message = m; }, noQuestion);
    EXPECT_EQ (p.getSoundName(), "Mine");
    // The message starts out empty, which is also what a successful save reports, so this fails
    // both when the callback never runs and when the failure is passed off as success.
    EXPECT_EQ (message, "The preset could not be saved to " + target.getFullPathName() + ".");
    EXPECT_FALSE (target.exists());
}
