// Voxmire's preset files, palettes and curve tools, without a window.

#include "VoxmireTestRig.h"
#include "TestSupport.h"
#include "hosted/voxmire/VoxmirePresets.h"

using namespace VoxmireTest;
using namespace brvl_voxmire;
using brimvale::test::TemporaryFolder;

// A stored "paletteIndex" is held to 1 to 4, so -3 reads as 1 and 9 as 4, while a tree without the
// property reads as 2. The background colour then shows that the id leads to the right palette.
TEST (VoxmirePresets, PaletteChoiceAndIndex)
{
    struct Case
    {
        juce::var stored; // void: no property
        int index;
        juce::uint32 background;
    };
    const Case cases[] = { { juce::var(), 2, 0xfff2f7f3 }, { 0, 1, 0xff0a120a }, { -3, 1, 0xff0a120a },
                           { 3, 3, 0xfffff8f0 },         { 7, 4, 0xfff0f4f8 }, { 9, 4, 0xfff0f4f8 } };
    for (const auto& c : cases)
    {
        juce::ValueTree tree ("Parameters");
        // A void value leaves the property out altogether, which differs from storing 0: the first
        // reads as palette 2, the second as palette 1.
        if (! c.stored.isVoid())
            tree.setProperty ("paletteIndex", c.stored, nullptr);
        EXPECT_EQ (paletteIndexOf (tree), c.index) << c.stored.toString();
        EXPECT_EQ (paletteFor (paletteIndexOf (tree)).background, c.background);
    }
    EXPECT_EQ (paletteFor (0).accent, paletteFor (2).accent); // anything else is Green White
    EXPECT_EQ (paletteFor (4).badgeText, 0xfff0f8ffu);
}

TEST (VoxmirePresets, SaveAndLoadGiveBackEveryValue)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("bright.xmpreset");
    VoxmireAudioProcessor a;
    setParam (a, "release", 333.0f);
    setParam (a, "chromaticLock", 1.0f);
    // The fixed seed gives the same curves on every run, so a failing point can be reproduced.
    juce::Random random (5);
    for (int i = 0; i < 256; ++i)
    {
        a.setBandWidth (i, random.nextFloat());
        a.setBandVolume (i, random.nextFloat() * 1.2f);
    }
    // An empty string means success. The test stops here on an error, since everything after it
    // reads the file.
    ASSERT_EQ (savePresetFile (a, file, 3), juce::String());
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE (text.contains ("\r\n"));
    EXPECT_TRUE (text.contains ("<Parameters"));

    VoxmireAudioProcessor b;
    // The return value is the palette id the file carries, which is also how a caller tells
    // success from failure.
    EXPECT_EQ (loadPresetFile (b, file), 3);
    EXPECT_EQ (paletteIndexOf (b.apvts.state), 3);
    EXPECT_NEAR (paramValue (b, "release"), 333.0f, 0.05f);
    EXPECT_EQ (paramValue (b, "chromaticLock"), 1.0f);
    // Curve points must come back as the very same floats, so the text has to hold enough digits
    // for each. All 256 are compared, whatever the band count in use.
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (b.getBandWidth (i), a.getBandWidth (i)) << i;
        ASSERT_EQ (b.getBandVolume (i), a.getBandVolume (i)) << i;
    }
    // Saving changed nothing live: the palette went into the copy only.
    EXPECT_FALSE (a.apvts.state.hasProperty ("paletteIndex"));
}

// A preset is taken as the value-tree state takes a tree: a parameter it
// leaves out plays at its default, and its "paletteIndex" stays as the file
// has it (the editor's palette choice writes the id it selects).
TEST (VoxmirePresets, ALoadDefaultsWhatThePresetLeavesOutAndKeepsItsPaletteIndex)
{
    TemporaryFolder temp;
    VoxmireAudioProcessor source;
    setParam (source, "attack", 42.0f);
    auto text = presetText (source, 3);
    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // The loop has to end straight after the removal, because its iterator would otherwise step on
    // from a deleted element.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == "release")
        {
            xml->removeChildElement (child, true);
            break;
        }
    // 9 lies outside the palettes, which separates the two readings below: the tree keeps 9, while
    // the load returns it clamped to 4.
    xml->setAttribute ("paletteIndex", 9);
    const auto file = temp.folder.getChildFile ("partial.xmpreset");
    ASSERT_TRUE (xml->writeTo (file));

    VoxmireAudioProcessor p;
    // Both start values differ from the preset and from the defaults. Attack must go from 5 to the
    // file's 42, and release from 777 to its default of 120, so neither can pass by being left
    // alone.
    setParam (p, "release", 777.0f);
    setParam (p, "attack", 5.0f);
    EXPECT_EQ (loadPresetFile (p, file), 4);
    EXPECT_NEAR (paramValue (p, "attack"), 42.0f, 0.05f);
    EXPECT_NEAR (paramValue (p, "release"), 120.0f, 0.05f);
    EXPECT_EQ ((int) p.apvts.state.getProperty ("paletteIndex"), 9);
    EXPECT_EQ (paletteIndexOf (p.apvts.state), 4);
}

TEST (VoxmirePresets, AFailedSaveSaysSo)
{
    TemporaryFolder temp;
    VoxmireAudioProcessor p;
    const auto inMissingFolder = temp.folder.getChildFile ("no/such/folder/x.xmpreset");
    // A folder that already bears the preset's name can't be replaced by a file, which makes the
    // write itself fail even though the parent exists.
    const auto onAFolder = temp.folder.getChildFile ("taken.xmpreset");
    ASSERT_TRUE (onAFolder.createDirectory());
    for (const auto& target : { inMissingFolder, onAFolder })
    {
        const auto error = savePresetFile (p, target, 2);
        EXPECT_TRUE (error.startsWith ("The preset could not be saved to " + target.getFullPathName())) << error;
    }
    // A failed save must not create the missing parent folders either.
    EXPECT_FALSE (inMissingFolder.exists());
}

TEST (VoxmirePresets, HostileFilesChangeNothingTheyCannotRead)
{
    TemporaryFolder temp;
    VoxmireAudioProcessor source;
    setParam (source, "numBands", 40.0f);
    for (int i = 0; i < 256; ++i)
        source.setBandWidth (i, 0.2f);
    const auto good = presetText (source, 4);
    const auto write = [&temp] (const juce::String& name, const juce::String& text) {
        auto f = temp.folder.getChildFile (name);
        f.replaceWithText (text, false, false, "\n");
        return f;
    };
    // Tags opened 100000 deep and left unclosed: a parser that recurses once per level could run
    // out of stack here, so the load must refuse the text by other means.
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    const auto big = temp.folder.getChildFile ("big.xmpreset");
    {
        // The inner scope closes the stream, so all 50 MiB are on disk before a load opens the
        // file.
        juce::FileOutputStream out (big);
        juce::MemoryBlock zeros (1 << 20, true);
        for (int i = 0; i < 50; ++i)
            out.write (zeros.getData(), zeros.getSize());
    }

    struct Case
    {
        juce::File file;
        bool loads;
    };
    // The replacements keep the XML well formed: b5="0.2 becomes b5="nan" x5="0.2, so the digits
    // that followed end up in a spare attribute. The two files still load, and the bad value alone
    // is passed over.
    const Case cases[] = {
        { write ("nanpoint.xmpreset", good.replace ("b5=\"0.2", "b5=\"nan\" x5=\"0.2")), true },
        { write ("nanparam.xmpreset", good.replace ("id=\"numBands\" value=\"40", "id=\"numBands\" value=\"nan\" x=\"40")), true },
        { write ("deep.xmpreset", deep), false },
        { big, false },
        { write ("text.xmpreset", "not xml at all"), false },
        { temp.folder.getChildFile ("missing.xmpreset"), false },
        { temp.folder, false },
    };
    for (const auto& c : cases)
    {
        VoxmireAudioProcessor p;
        // The start values, 25 bands and widths of 0.9, differ from the file's 40 and 0.2, so each
        // check shows whether the file or the old value won.
        setParam (p, "numBands", 25.0f);
        for (int i = 0; i < 256; ++i)
            p.setBandWidth (i, 0.9f);
        juce::String error;
        const int palette = loadPresetFile (p, c.file, &error);
        EXPECT_EQ (palette > 0, c.loads) << c.file.getFileName();
        EXPECT_EQ (error.isEmpty(), c.loads) << c.file.getFileName();
        const bool nanParam = c.file.getFileName().startsWith ("nanparam");
        const bool nanPoint = c.file.getFileName().startsWith ("nanpoint");
        EXPECT_EQ (paramValue (p, "numBands"), c.loads && ! nanParam ? 40.0f : 25.0f) << c.file.getFileName();
        EXPECT_EQ (p.getBandWidth (5), c.loads && ! nanPoint ? 0.2f : 0.9f) << c.file.getFileName();
        // Band 6 is the neighbour of the damaged point and must still be read from the file.
        EXPECT_EQ (p.getBandWidth (6), c.loads ? 0.2f : 0.9f) << c.file.getFileName();
    }
}

TEST (VoxmirePresets, SmoothAveragesNeighboursAndRandomizeStaysInItsSets)
{
    struct Case
    {
        int bands;
        std::vector<float> before, after;
    };
    // Each inner point becomes the mean of its two neighbours, without its own value: 0.2, 0.9,
    // 0.6 gives 0.4 in the middle. The ends stay. In the first row the centre must become 1, which
    // needs the old neighbours; smoothing in place from the left would give 0.5.
    const Case cases[] = {
        { 5, { 0, 1, 0, 1, 0 }, { 0, 0, 1, 0, 0 } },
        { 3, { 0.2f, 0.9f, 0.6f }, { 0.2f, 0.4f, 0.6f } },
        { 2, { 0.2f, 0.9f }, { 0.2f, 0.9f } },
    };
    for (const auto& c : cases)
    {
        VoxmireAudioProcessor p;
        setParam (p, "numBands", (float) c.bands);
        for (size_t i = 0; i < c.before.size(); ++i)
        {
            p.setBandWidth ((int) i, c.before[i]);
            p.setBandVolume ((int) i, c.before[i]);
        }
        p.setBandWidth (5, 0.77f); // past the band count: untouched
        smoothCurves (p);
        for (size_t i = 0; i < c.after.size(); ++i)
        {
            EXPECT_FLOAT_EQ (p.getBandWidth ((int) i), c.after[i]) << c.bands << " " << i;
            EXPECT_FLOAT_EQ (p.getBandVolume ((int) i), c.after[i]) << c.bands << " " << i;
        }
        EXPECT_EQ (p.getBandWidth (5), 0.77f);
    }

    VoxmireAudioProcessor p;
    setParam (p, "numBands", 16.0f);
    for (int i = 0; i < 256; ++i)
    {
        p.setBandWidth (i, 0.123f);
        p.setBandVolume (i, 0.456f);
    }
    juce::Random random (8);
    randomizeCurves (p, random);
    int changed = 0;
    for (int i = 0; i < 16; ++i)
    {
        const float w = p.getBandWidth (i), v = p.getBandVolume (i);
        // Each band can add two, one for its width and one for its volume, so 16 bands make 32
        // when every point has been drawn anew.
        changed += (w != 0.123f) + (v != 0.456f);
        EXPECT_TRUE (w >= 0.0f && w < 1.0f) << i;
        EXPECT_TRUE (v >= 0.0f && v < 1.2f) << i;
    }
    EXPECT_EQ (changed, 32);
    // Points past the band count keep their marker values.
    for (int i = 16; i < 256; ++i)
    {
        ASSERT_EQ (p.getBandWidth (i), 0.123f);
        ASSERT_EQ (p.getBandVolume (i), 0.456f);
    }
}
