// Stormhold's sounds of the outside synthesizer as the processor takes them:
// single files, bundles (zips of sounds) with their order, their hostile
// forms and their stepping, and the export over a template of the user's.

#include "StormholdNmsvFixture.h"
#include "StormholdTestRig.h"
#include "engine/PatchFiles.h"
#include "engine/Platform.h"

using namespace stormhold_test;
using namespace stormhold_nmsv_fixture;
using brimvale::test::TemporaryFolder;

namespace
{
juce::MemoryBlock block (const Bytes& b) { return juce::MemoryBlock (b.data(), b.size()); }

juce::MemoryBlock soundFile (float masterVolume, const std::string& name = "Fixture")
{
    Options o;
    o.name = name;
    o.knobs[knob::masterVolume] = masterVolume;
    return block (makeFile (o));
}

// Points the application-data folder (and so the export template) at a
// fresh folder for one test.
struct AppDataFolder
{
    AppDataFolder() : previous (brimvale::platform::getUserAppDataFolder())
    {
        brimvale::platform::setUserAppDataFolderOverride (temp.folder);
    }
    ~AppDataFolder() { brimvale::platform::setUserAppDataFolderOverride (previous); }

    TemporaryFolder temp;
    juce::File previous;
};

// Rewrites the uncompressed size that the central directory states for the
// first entry: the archive then lies about it.
void claimUncompressedSize (juce::MemoryBlock& zip, std::uint32_t size)
{
    auto* d = static_cast<std::uint8_t*> (zip.getData());
    for (size_t i = zip.getSize() - 4; i-- > 0;)
        if (d[i] == 'P' && d[i + 1] == 'K' && d[i + 2] == 1 && d[i + 3] == 2)
        {
            std::memcpy (d + i + 24, &size, 4);
            return;
        }
    FAIL() << "no central directory";
}
} // namespace

TEST (StormholdSoundFiles, BundleIsSortedLoadsItsFirstSoundAndSteps)
{
    ProcessorRig rig;
    auto& p = *rig;
    const auto zip = zipOf ({ { "Pads/Warm.nmsv", soundFile (0.3f) },
                              { "Bass/Sub 10.nmsv", soundFile (0.2f) },
                              { "Bass/Sub 2.nmsv", soundFile (0.1f) },
                              { "Bass/Broken.nmsv", juce::MemoryBlock (200, true) },
                              { "Lead/SUB.NMSV", soundFile (0.4f) } });
    EXPECT_TRUE (StormholdProcessor::isSoundBundle (zip));
    juce::String error;
    ASSERT_EQ (p.loadBundle (zip, "Pack", error), 5);
    EXPECT_TRUE (error.isEmpty());
    std::vector<juce::String> order;
    for (const auto& e : p.bundleEntries)
        order.push_back (e.folder + "/" + e.name);
    EXPECT_EQ (order, (std::vector<juce::String> { "Bass/Broken", "Bass/Sub 2", "Bass/Sub 10", "Lead/SUB", "Pads/Warm" }));
    // The first that loads: "Broken" is no sound.
    EXPECT_EQ (p.bundleIndex, 1);
    EXPECT_EQ (p.currentSound.name, "Sub 2");
    EXPECT_EQ (p.currentSound.knobs[knob::masterVolume], 0.1f);
    EXPECT_TRUE (p.fromImport);
    EXPECT_TRUE (p.presetFile.isEmpty());
    EXPECT_EQ (p.bundleName, "Pack");

    // The rebuilt archive reads back to the same list.
    std::vector<BundleEntry> again;
    ASSERT_TRUE (StormholdProcessor::readBundleEntries (p.bundleBytes, again));
    ASSERT_EQ (again.size(), p.bundleEntries.size());
    for (size_t i = 0; i < again.size(); ++i)
    {
        EXPECT_EQ (again[i].folder, p.bundleEntries[i].folder);
        EXPECT_EQ (again[i].name, p.bundleEntries[i].name);
        EXPECT_EQ (again[i].data, p.bundleEntries[i].data);
    }

    // Stepping; indices outside the list and an unreadable sound change nothing.
    ASSERT_TRUE (p.loadBundleSound (4, error)) << error;
    EXPECT_EQ (p.currentSound.name, "Warm");
    EXPECT_EQ (p.bundleIndex, 4);
    for (int index : { -1, 5 })
    {
        EXPECT_FALSE (p.loadBundleSound (index, error));
        EXPECT_EQ (error, "No such sound in the bundle.");
    }
    EXPECT_FALSE (p.loadBundleSound (0, error));
    EXPECT_TRUE (error.startsWith ("This file could not be read as a sound (")) << error;
    EXPECT_EQ (p.currentSound.name, "Warm");
    EXPECT_EQ (p.bundleIndex, 4);

    // The new sound is what plays.
    rig.settle();
    const auto out = rig.playNote (69, 2400, 4800);
    EXPECT_TRUE (allFinite (out.left));
    EXPECT_EQ (p.getParameters()[knob::masterVolume]->getValue(), 0.3f);

    // Other sounds keep the bundle; a zip without sounds leaves it.
    p.loadFactorySound (0);
    EXPECT_EQ (p.bundleIndex, -1);
    EXPECT_EQ (p.bundleEntries.size(), 5u);
    EXPECT_EQ (p.loadBundle (zipOf ({ { "notes.txt", juce::MemoryBlock (100, true) } }), "Other", error), 0);
    EXPECT_EQ (error, "There are no .nmsv sounds in this zip.");
    EXPECT_EQ (p.bundleName, "Pack");

    // A zip of no readable sound is kept and the current sound stays, with
    // no message.
    const auto sound = p.currentSound.name;
    error.clear();
    EXPECT_EQ (p.loadBundle (zipOf ({ { "a.nmsv", juce::MemoryBlock (500, true) } }), "Dud", error), 1);
    EXPECT_EQ (p.bundleIndex, -1);
    EXPECT_EQ (p.bundleName, "Dud");
    EXPECT_EQ (p.currentSound.name, sound);
    EXPECT_EQ (error, "");

    // A preset archive is no sound bundle, though its sounds would read.
    EXPECT_FALSE (StormholdProcessor::isSoundBundle (
        zipOf ({ { "stormhold.xml", juce::MemoryBlock (10, true) }, { "a.nmsv", soundFile (0.5f) } })));
    EXPECT_FALSE (StormholdProcessor::isSoundBundle (juce::MemoryBlock ("PK\x03", 3)));
}

TEST (StormholdSoundFiles, HostileBundlesEndInTimeWithAPlainMessage)
{
    ProcessorRig rig;
    auto& p = *rig;
    const auto before = p.currentSound.knobs;
    juce::String error;

    // An entry that claims 1 KB and inflates to 32 MB is refused whole.
    {
        auto zip = zipOf ({ { "Big.nmsv", juce::MemoryBlock (32u << 20, true) } });
        claimUncompressedSize (zip, 1024);
        std::vector<BundleEntry> entries;
        EXPECT_FALSE (StormholdProcessor::readBundleEntries (zip, entries));
        EXPECT_EQ (p.loadBundle (zip, "Big", error), 0);
        EXPECT_EQ (error, "There are no .nmsv sounds in this zip.");
    }

    // Many sounds that each offer packed-block candidates, none of which
    // decodes: the whole bundle costs a bounded number of decodes.
    {
        Bytes crafted (128u << 10, 0x00);
        for (size_t b = 0; b + 9 + 49 < crafted.size(); b += 9)
        {
            const auto rest = (std::uint32_t) (crafted.size() - b - 9);
            crafted[b] = 0x01;
            std::memcpy (crafted.data() + b + 1, &rest, 4);
            std::memcpy (crafted.data() + b + 5, &rest, 4);
        }
        std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
        for (int i = 0; i < 40; ++i)
            entries.push_back ({ "Loop " + juce::String (i) + ".nmsv", block (crafted) });
        error.clear();
        // Each file is charged 64 candidates of 128 KiB; the bundle's budget
        // ends the search after 32 files.
        const std::int64_t plenty = (std::int64_t) 1 << 40;
        std::int64_t budget = plenty;
        Patch scratch;
        EXPECT_FALSE (stormhold::nmsv::readNmsvSound (crafted, scratch, nullptr, &budget));
        std::int64_t expected = 0;
        for (int j = 0; j < stormhold::nmsv::maxBlockDecodes; ++j)
            expected += (std::int64_t) crafted.size() - 9 * j - 9;
        EXPECT_EQ (plenty - budget, expected);
        EXPECT_EQ (p.loadBundle (zipOf (entries), "Loops", error), 40);
        EXPECT_EQ (p.bundleIndex, -1);
        EXPECT_EQ (error, "") << "a bundle whose sounds all fail is kept without a message";
    }
    EXPECT_EQ (p.currentSound.knobs, before);

    // An entry name ending in a broken UTF-8 sequence (a lead byte with no
    // following bytes) is read as text of its own, not past its end.
    {
        auto zip = zipOf ({ { "Good.nmsv", soundFile (0.5f) }, { "Bad/NameZ", juce::MemoryBlock (100, true) } });
        auto* d = static_cast<std::uint8_t*> (zip.getData());
        for (size_t i = 0; i + 9 <= zip.getSize(); ++i)
            if (std::memcmp (d + i, "Bad/NameZ", 9) == 0)
                d[i + 8] = 0xFC;
        std::vector<BundleEntry> entries;
        ASSERT_TRUE (StormholdProcessor::readBundleEntries (zip, entries));
        ASSERT_EQ (entries.size(), 1u);
        EXPECT_EQ (entries[0].name, "Good");
        EXPECT_TRUE (StormholdProcessor::isSoundBundle (zip));
    }

    // Truncated and damaged zips.
    const auto good = zipOf ({ { "a.nmsv", soundFile (0.5f) }, { "b.nmsv", soundFile (0.6f) } });
    for (size_t cut : { (size_t) 4, (size_t) 30, good.getSize() / 2, good.getSize() - 10 })
    {
        juce::MemoryBlock part (good.getData(), cut);
        std::vector<BundleEntry> entries;
        StormholdProcessor::readBundleEntries (part, entries);
        for (const auto& e : entries)
            EXPECT_GE (e.data.getSize(), 64u);
    }
}

TEST (StormholdSoundFiles, SingleFilesAndPresets)
{
    TemporaryFolder temp;
    ProcessorRig rig;
    auto& p = *rig;
    juce::String error;

    const auto nmsvFile = temp.folder.getChildFile ("Lead One.NMSV");
    const auto bytes = soundFile (0.42f);
    ASSERT_TRUE (nmsvFile.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (p.loadSoundFile (nmsvFile, error)) << error;
    EXPECT_EQ (p.currentSound.name, "Lead One");
    EXPECT_EQ (p.presetFile, nmsvFile.getFullPathName());
    EXPECT_EQ (p.importedSoundBytes, bytes);
    EXPECT_TRUE (p.fromImport);
    EXPECT_EQ (p.factoryIndex, -1);

    // A preset file beside it.
    const auto presetFile = temp.folder.getChildFile ("Saved.stormhold");
    p.loadFactorySound (3);
    const auto preset = p.createPresetData();
    ASSERT_TRUE (presetFile.replaceWithData (preset.getData(), preset.getSize()));
    ASSERT_TRUE (p.loadSoundFile (presetFile, error)) << error;
    EXPECT_EQ (p.presetFile, presetFile.getFullPathName());
    EXPECT_EQ (p.currentSound.name, "Saved");

    // Failures name their reason and leave the sound.
    const auto sound = p.currentSound.knobs;
    struct Row
    {
        const char* file;
        juce::MemoryBlock bytes;
        const char* message; // the start of the message
    };
    const std::vector<Row> rows { { "Missing.nmsv", {}, "Can't read the file." },
                                  { "Noise.nmsv", juce::MemoryBlock (5000, true), "This file could not be read as a sound (no compressed payload found)." },
                                  { "Small.nmsv", block (wrapPayload (Bytes (1315, 0), "S")), "This file could not be read as a sound (payload too small)." },
                                  { "Noise.stormhold", juce::MemoryBlock (5000, true), "" } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.file);
        const auto f = temp.folder.getChildFile (row.file);
        if (row.bytes.getSize() > 0)
            ASSERT_TRUE (f.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        error.clear();
        EXPECT_FALSE (p.loadSoundFile (f, error));
        EXPECT_TRUE (error.startsWith (row.message)) << error;
        EXPECT_FALSE (error.isEmpty());
        EXPECT_EQ (p.currentSound.knobs, sound);
        EXPECT_EQ (p.presetFile, presetFile.getFullPathName());
    }
    EXPECT_FALSE (p.loadSoundFile (temp.folder, error)); // a folder
}

// The last file is the file the current sound came from: a file opened
// sets it, and every sound that came from no file empties it (a built-in
// sound, "Init", preset bytes, a bundle sound, a generated sound).
TEST (StormholdSoundFiles, ASoundThatCameFromNoFileEmptiesTheLastFile)
{
    TemporaryFolder temp;
    ProcessorRig rig;
    auto& p = *rig;
    juce::String error;
    p.loadFactorySound (3);
    const auto preset = p.createPresetData();
    const auto file = temp.folder.getChildFile ("Kept.stormhold");
    ASSERT_TRUE (file.replaceWithData (preset.getData(), preset.getSize()));
    p.loadFactorySound (5);
    const auto dropped = p.createPresetData();

    struct Change
    {
        const char* what;
        std::function<bool()> run; // true when the new sound is current
    };
    const Change changes[] = {
        { "a built-in sound", [&] { p.loadFactorySound (2); return p.factoryIndex == 2; } },
        { "Init", [&] { p.loadInitSound(); return p.currentSound.name == "Init" && p.factoryIndex == -1; } },
        { "preset bytes with a name", [&] { return p.loadPresetFromBytes (dropped, "Dropped", error) && p.currentSound.name == "Dropped"; } },
        { "preset bytes without one", [&] { return p.loadPresetFromBytes (dropped, {}, error); } },
        { "a bundle sound", [&] {
              const auto zip = zipOf ({ { "One.nmsv", soundFile (0.3f) } });
              return p.loadBundle (zip, "Pack", error) == 1 && p.currentSound.name == "One";
          } },
        { "a generated sound", [&] { return p.generateSound (3, 0).isNotEmpty() && p.factoryIndex == -1; } },
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        ASSERT_TRUE (p.loadSoundFile (file, error)) << error;
        ASSERT_EQ (p.presetFile, file.getFullPathName());
        EXPECT_TRUE (change.run()) << error;
        EXPECT_EQ (p.presetFile, juce::String());
        p.clearBundle();
    }
}

// Files an ordinary user has: a preset carrying a large table file of theirs
// (past 64 MB, which was once refused), and a sound pack of more than ten
// thousand sounds (once cut there, silently). Sounds are left out only past
// a million, or past what one state decodes to, and then the load says so.
TEST (StormholdSoundFiles, LargePresetsAndLargePacksAreTakenWhole)
{
    TemporaryFolder temp;
    ProcessorRig rig;
    auto& p = *rig;
    juce::String error;

    p.loadFactorySound (3);
    const auto preset = p.createPresetData();
    juce::ZipFile::Builder builder;
    {
        juce::MemoryInputStream in (preset, false);
        juce::ZipFile zip (in);
        std::unique_ptr<juce::InputStream> document (zip.createStreamForEntry (0));
        ASSERT_NE (document, nullptr);
        juce::MemoryBlock text;
        document->readIntoMemoryBlock (text);
        builder.addEntry (new juce::MemoryInputStream (text, true), 0, "stormhold.xml", juce::Time());
    }
    builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ((size_t) 70 << 20, true), true), 0,
                      "samples/Long Take.wav", juce::Time());
    const auto big = temp.folder.getChildFile ("Big.stormhold");
    {
        juce::FileOutputStream out (big);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    ASSERT_GT (big.getSize(), (juce::int64) 64 << 20);
    p.loadFactorySound (1);
    ASSERT_TRUE (p.loadSoundFile (big, error)) << error;
    EXPECT_EQ (p.currentSound.name, "Big");
    EXPECT_EQ (p.presetFile, big.getFullPathName());

    std::vector<std::pair<juce::String, juce::MemoryBlock>> sounds;
    for (int i = 0; i < 10001; ++i)
        sounds.push_back ({ "Pack/Sound " + juce::String (i) + ".nmsv", juce::MemoryBlock (64, true) });
    const auto pack = zipOf (sounds);
    std::vector<BundleEntry> entries;
    bool leftOut = true;
    ASSERT_TRUE (StormholdProcessor::readBundleEntries (pack, entries, &leftOut));
    EXPECT_EQ (entries.size(), 10001u);
    EXPECT_FALSE (leftOut);

    struct ScopedLimits
    {
        PatchLimits saved = getPatchLimits();
        ~ScopedLimits() { getPatchLimits() = saved; }
    } limits;
    getPatchLimits().maxStateBytes = 64 * 100;
    EXPECT_EQ (p.loadBundle (pack, "Pack", error), 100);
    EXPECT_TRUE (p.bundleLeftSoundsOut());
}

TEST (StormholdSoundFiles, ExportWritesOverATemplate)
{
    AppDataFolder appData;
    ProcessorRig rig;
    auto& p = *rig;
    juce::MemoryBlock out;
    juce::String error;

    ASSERT_FALSE (p.canExportSound());
    EXPECT_FALSE (p.exportNmsvSound (out, error, {}));
    EXPECT_TRUE (error.startsWith ("Stormhold writes .nmsv files over one of yours")) << error;

    // Imported, then written back unchanged: the same bytes.
    const auto bytes = soundFile (0.42f);
    ASSERT_TRUE (p.loadSoundBytes (bytes, "Fixture", {}, error)) << error;
    EXPECT_TRUE (p.canExportSound());
    ASSERT_TRUE (p.exportNmsvSound (out, error, {})) << error;
    EXPECT_EQ (out, bytes);

    // An edit through the parameters and a new name are in the export; a
    // generated table on oscillator 1 goes out as slot 2.
    p.setKnobParameter (40, 0.625f);
    p.setSlotRecipe (12, WavetableRecipe {});
    p.setChoiceParameter ("wt1", 12);
    ASSERT_EQ (p.getSlotSummary (12).source, 2);
    ASSERT_TRUE (p.exportNmsvSound (out, error, "Renamed")) << error;
    Patch back;
    std::string reason;
    ASSERT_TRUE (stormhold::nmsv::readNmsvSound ({ (const std::uint8_t*) out.getData(),
                                                   (const std::uint8_t*) out.getData() + out.getSize() },
                                                 back, &reason));
    EXPECT_EQ (back.name, "Renamed");
    EXPECT_EQ (back.knobs[40], 0.625f);
    EXPECT_EQ (back.oscWavetable[0], 2);
    EXPECT_EQ (back.knobs[knob::masterVolume], 0.42f);

    // A kept template serves a sound that came from elsewhere.
    EXPECT_FALSE (StormholdProcessor::keepExportTemplate (juce::MemoryBlock (3000, true), error));
    EXPECT_TRUE (error.startsWith ("This file could not be read as a sound (")) << error;
    ASSERT_TRUE (StormholdProcessor::keepExportTemplate (soundFile (0.9f, "Template"), error)) << error;
    EXPECT_TRUE (getExportTemplateFile().existsAsFile());
    ProcessorRig fresh;
    fresh->loadFactorySound (2);
    EXPECT_TRUE (fresh->canExportSound());
    ASSERT_TRUE (fresh->exportNmsvSound (out, error, {})) << error;
    ASSERT_TRUE (stormhold::nmsv::readNmsvSound ({ (const std::uint8_t*) out.getData(),
                                                   (const std::uint8_t*) out.getData() + out.getSize() },
                                                 back, &reason));
    EXPECT_EQ (back.name, fresh->currentSound.name);
    EXPECT_EQ (back.knobs, fresh->currentSound.knobs);

    // An imported sound is written over its own file, not the kept template
    // (here one of another layout).
    Options longer;
    longer.minimumLength = 3000;
    ASSERT_TRUE (StormholdProcessor::keepExportTemplate (block (makeFile (longer)), error)) << error;
    ASSERT_TRUE (fresh->loadSoundBytes (bytes, "Fixture", {}, error)) << error;
    ASSERT_TRUE (fresh->exportNmsvSound (out, error, {})) << error;
    EXPECT_EQ (out, bytes);

    // A template folder that cannot be made (a file holds its name): the
    // template is not kept, and the user is told.
    AppDataFolder blocked;
    ASSERT_TRUE (blocked.temp.folder.getChildFile ("Stormhold").replaceWithText ("in the way"));
    error.clear();
    EXPECT_FALSE (StormholdProcessor::keepExportTemplate (soundFile (0.5f), error));
    EXPECT_EQ (error, "The template could not be kept.");
    EXPECT_FALSE (getExportTemplateFile().exists());
}

// A sound restored as imported but without its bytes is written over the
// ".nmsv" file it came from while that file is there, then over the kept
// template, and with neither the export says what it needs.
TEST (StormholdSoundFiles, ARestoredImportIsExportedOverItsOwnFileThenTheTemplate)
{
    AppDataFolder appData;
    auto layoutOf = [] (size_t minimumLength) {
        Options o;
        o.minimumLength = minimumLength;
        return makeFile (o);
    };
    const auto onDisk = getDefaultWavetableFolder().getChildFile ("Own.nmsv");
    ASSERT_TRUE (onDisk.getParentDirectory().createDirectory());
    ASSERT_TRUE (onDisk.replaceWithData (layoutOf (3000).data(), layoutOf (3000).size()));
    juce::String error;
    ASSERT_TRUE (StormholdProcessor::keepExportTemplate (block (layoutOf (4000)), error)) << error;

    auto exported = [] (StormholdProcessor& p, juce::String& message) {
        juce::MemoryBlock out;
        if (! p.exportNmsvSound (out, message, {}))
            return Bytes();
        const auto* d = static_cast<const std::uint8_t*> (out.getData());
        return Bytes (d, d + out.getSize());
    };
    ProcessorRig rig;
    rig->fromImport = true;
    rig->importedSoundBytes.reset();
    rig->presetFile = onDisk.getFullPathName();
    auto over = [&] (const Bytes& templ) {
        Bytes out;
        std::string reason;
        EXPECT_TRUE (stormhold::nmsv::writeNmsvSound (rig->currentSound, templ, out, &reason)) << reason;
        return out;
    };
    EXPECT_EQ (exported (*rig, error), over (layoutOf (3000))) << error;

    ASSERT_TRUE (onDisk.deleteFile());
    EXPECT_EQ (exported (*rig, error), over (layoutOf (4000))) << error;

    ASSERT_TRUE (getExportTemplateFile().deleteFile());
    EXPECT_TRUE (exported (*rig, error).empty());
    EXPECT_EQ (error, "Stormhold writes .nmsv files over one of yours: import any .nmsv sound once (an init sound is "
                      "best), or choose an export template.");
}

TEST (StormholdSoundFiles, AnEditOfTheSoundIsHeardAfterOneTickAndOneBlock)
{
    // What the interface does when Macro 1 is dropped on Filter 1 Cutoff:
    // it edits the current sound and says so.
    ProcessorRig rig;
    auto& p = *rig;
    rig.settle();
    p.setKnobParameter (knob::macro1, 1.0f);
    rig.settle();
    p.currentSound.mods[knob::filter1Cutoff].slots[0] = { source::macro1, 1.0f };
    p.soundEdited();
    EXPECT_EQ (p.getEngine().getSound().mods[knob::filter1Cutoff].slots[0].source, -1);
    p.timerCallback();
    rig.run (32);
    EXPECT_EQ (p.getEngine().getSound().mods[knob::filter1Cutoff].slots[0].source, source::macro1);
    EXPECT_EQ (p.getEngine().getSound().mods[knob::filter1Cutoff].slots[0].depth, 1.0f);
}
