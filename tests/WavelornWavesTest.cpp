// Wavelorn's waves from outside: the wave text of its states and presets,
// the numbered wave files of a folder, the folder searches a state or the
// user starts, which stay within bounds, and the files a bank patch's own
// waveforms are found in and read (once) from.

#include "WavelornBankFixtures.h"
#include "WavelornProcessorRig.h"

#include "TestSupport.h"
#include "engine/PatchFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <sys/stat.h>

using namespace WavelornProcessorTest;
using namespace brvl_wavelorn;

namespace
{
void writeWav (const juce::File& file, int length, int channels = 1, double frequency = 3.0)
{
    juce::AudioBuffer<float> b (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            b.setSample (c, i, (c == 0 ? 0.5f : -0.25f) * (float) std::sin (frequency * juce::MathConstants<double>::twoPi * i / length));
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0,
                                                                     (unsigned int) channels, 24, {}, 0));
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (w->writeFromAudioSampleBuffer (b, 0, length));
}
} // namespace

TEST (WavelornWaves, WaveTextCodec)
{
    const float loud[] = { 1.5f, -2.0f, 0.25f, std::numeric_limits<float>::quiet_NaN() };
    const auto decoded = wavelorn::decodeWaveText (wavelorn::encodeWaveText (loud, 4), 16);
    ASSERT_EQ (decoded.size(), 4u);
    const float expected[] = { 1.0f, -1.0f, 0.25f, 0.0f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (decoded[(size_t) i], expected[i], 1.0f / (1 << 23)) << i;

    // Saved again, a read wave writes the same text: the state round trip
    // rests on it.
    const auto text = wavelorn::encodeWaveText (decoded.data(), 4);
    EXPECT_EQ (wavelorn::encodeWaveText (wavelorn::decodeWaveText (text, 16).data(), 4), text);
    EXPECT_EQ (wavelorn::decodeWaveText (text, 2).size(), 2u) << "no more than asked for";

    const juce::String notFlac = juce::Base64::toBase64 ("RIFF1234WAVEfmt ", 16);
    for (const auto& bad : { juce::String(), juce::String ("@@@@"), notFlac, juce::String ("ZkxhQw=="),
                             juce::String::repeatedString ("A", 1000) })
        EXPECT_TRUE (wavelorn::decodeWaveText (bad, 1 << 16).empty()) << bad.substring (0, 20);
    EXPECT_TRUE (wavelorn::encodeWaveText (nullptr, 4).isEmpty());
}

// Names in another letter case, as systems that ignore case write them: the
// folder the search takes for them is the one whose waves and tables load.
TEST (WavelornWaves, AFolderFoundByNamesInAnotherCaseLoadsThem)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto waves = temp.folder.getChildFile ("Set/WAVEFORMS"), tables = temp.folder.getChildFile ("Set/Tables");
    ASSERT_TRUE (waves.createDirectory());
    ASSERT_TRUE (tables.createDirectory());
    writeWav (waves.getChildFile ("WAVE 03.WAV"), 600);
    writeWav (waves.getChildFile ("wave 04.wav"), 600);
    for (int n = 1; n <= 8; ++n)
        writeWav (tables.getChildFile (juce::String (n).paddedLeft ('0', 2) + " Table.WAV"), 4096);

    WavelornProcessor p;
    EXPECT_EQ (p.loadSampledWaveforms (temp.folder), 2 + 8);
    auto* store = p.originalEngine.getWaveStore();
    EXPECT_EQ (store->getSampledWaveCount(), 2);
    EXPECT_EQ (store->getWavetableFileCount(), 8);
    EXPECT_EQ (store->getWavetableFile (8), tables.getChildFile ("08 Table.WAV").getFullPathName());
}

TEST (WavelornWaves, NumberedFilesOfAFolder)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto folder = temp.folder.getChildFile ("Waves");
    ASSERT_TRUE (folder.createDirectory());
    writeWav (folder.getChildFile ("Wave 03.wav"), 600);
    writeWav (folder.getChildFile ("Wave 10.wav"), 17);
    writeWav (folder.getChildFile ("Wave 11.wav"), 16);
    writeWav (folder.getChildFile ("Wave 05.wav"), 100000, 2);
    writeWav (folder.getChildFile ("Wave 65.wav"), 600);
    writeWav (folder.getChildFile ("Wave 3.wav"), 600);
    writeWav (folder.getChildFile ("wave 12.WAV"), 600);

    const auto waves = readSampledWaveFolder (folder);
    ASSERT_EQ (waves.size(), (size_t) numSampledWaves);
    EXPECT_EQ (waves[0].size(), 600u);
    EXPECT_EQ (waves[7].size(), 17u) << "17 samples are enough";
    EXPECT_TRUE (waves[8].empty()) << "16 samples are too few";
    // A name in another letter case is the same wave, as the folder search
    // takes a folder by such names.
    EXPECT_EQ (waves[9].size(), 600u);
    ASSERT_EQ (waves[2].size(), (size_t) maxSampledWaveLength) << "a long file is cut";
    int loaded = 0;
    for (const auto& w : waves)
        loaded += w.empty() ? 0 : 1;
    EXPECT_EQ (loaded, 4);
    // The left channel only, and negated.
    EXPECT_NEAR (waves[2][1000], -0.5f * (float) std::sin (3.0 * juce::MathConstants<double>::twoPi * 1000 / 100000), 1.0e-6f);
    EXPECT_NEAR (waves[0][50], -0.5f * (float) std::sin (3.0 * juce::MathConstants<double>::twoPi * 50 / 600), 1.0e-6f);

    // An unchanged folder gives the same; a changed file (another size, and
    // another time) is read again.
    EXPECT_EQ (readSampledWaveFolder (folder), waves);
    const auto changed = folder.getChildFile ("Wave 03.wav");
    const auto before = changed.getLastModificationTime();
    writeWav (changed, 900);
    ASSERT_TRUE (changed.setLastModificationTime (before + juce::RelativeTime::seconds (2.0)));
    EXPECT_EQ (readSampledWaveFolder (folder)[0].size(), 900u);
}

TEST (WavelornWaves, FolderSearchesStayWithinBounds)
{
    ::brimvale::test::TemporaryFolder temp;
    // Two levels inside the test's own folder: the search's parent and
    // grandparent hold no other test's waves.
    const auto root = temp.folder.getChildFile ("in/a/Library");
    const auto waves = root.getChildFile ("Sounds/Factory/Waves");
    ASSERT_TRUE (waves.createDirectory());
    writeWav (waves.getChildFile ("Wave 03.wav"), 600);
    writeWav (waves.getChildFile ("Wave 04.wav"), 600);

    // A folder above the waves finds them below it.
    WavelornProcessor p;
    EXPECT_GT (p.loadSampledWaveforms (root), 0);
    EXPECT_EQ (p.getSampledWaveFolder(), root.getFullPathName());
    EXPECT_EQ (p.originalEngine.getWaveStore()->getSampledWaveCount(), 2);

    // A folder that leads nowhere lists what is near it, within the search's
    // bound.
    ::brimvale::test::TemporaryFolder empty;
    WavelornProcessor q;
    EXPECT_EQ (q.loadSampledWaveforms (empty.folder.getChildFile ("nothing/here")), 0);
    EXPECT_LE (q.getEntriesSearchedByLastWaveLoad(), WavelornProcessor::maxWaveSearchEntries);
    EXPECT_EQ (q.originalEngine.getWaveStore()->getSampledWaveCount(), 0);

    // The chosen folder and the folders inside it are searched, down to four
    // levels below it, and nothing beside or above it: a chosen "Waves"
    // folder does not reach the "Wavetables" folder beside it, their parent
    // finds both; waves five levels down are left alone.
    ::brimvale::test::TemporaryFolder near;
    const auto home = near.folder.getChildFile ("home");
    ASSERT_TRUE (home.getChildFile ("Waves").createDirectory());
    ASSERT_TRUE (home.getChildFile ("Wavetables").createDirectory());
    for (int n = 1; n <= 8; ++n)
        writeWav (home.getChildFile ("Wavetables").getChildFile (juce::String (n).paddedLeft ('0', 2) + " Table.wav"), 4096);
    ::brimvale::test::TemporaryFolder elsewhere;
    const auto far = elsewhere.folder.getChildFile ("far/x/y");
    ASSERT_TRUE (far.getChildFile ("r/1/2/3/4/5").createDirectory());
    writeWav (far.getChildFile ("r/1/2/3/4/5/Wave 03.wav"), 600);
    ASSERT_TRUE (elsewhere.folder.getChildFile ("far/Sounds").createDirectory());
    writeWav (elsewhere.folder.getChildFile ("far/Sounds/Wave 03.wav"), 600);
    WavelornProcessor beside;
    EXPECT_EQ (beside.loadSampledWaveforms (home.getChildFile ("Waves")), 0) << "the wavetables beside it stay out";
    EXPECT_EQ (beside.originalEngine.getWaveStore()->getWavetableFileCount(), 0);
    EXPECT_TRUE (beside.getSampledWaveFolder().isEmpty());
    EXPECT_EQ (beside.loadSampledWaveforms (home), 8) << "the wavetables inside it";
    EXPECT_EQ (beside.getSampledWaveFolder(), home.getFullPathName());
    EXPECT_EQ (beside.originalEngine.getWaveStore()->getSampledWaveCount(), 0);
    WavelornProcessor deep;
    EXPECT_EQ (deep.loadSampledWaveforms (far.getChildFile ("r")), 0) << "five levels down";
    EXPECT_EQ (deep.loadSampledWaveforms (far), 0) << "the waves two folders up stay out";
    EXPECT_EQ (deep.loadSampledWaveforms (elsewhere.folder.getChildFile ("far")), 1) << "from the folder that holds them";
    EXPECT_EQ (deep.getSampledWaveFolder(), elsewhere.folder.getChildFile ("far").getFullPathName());

    // A state names its folder. Made elsewhere, it names someone else's
    // folder: nothing is searched from it, and the waves the state carries
    // play instead. Once the user picked the folder here, the waves come
    // back from there.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    WavelornProcessor stranger;
    const auto folderBefore = stranger.getSampledWaveFolder();
    const int searchedBefore = stranger.getEntriesSearchedByLastWaveLoad();
    stranger.setStateInformation (state.getData(), (int) state.getSize());
    stranger.waitForWaveTables();
    EXPECT_EQ (stranger.getSampledWaveFolder(), folderBefore);
    EXPECT_EQ (stranger.getEntriesSearchedByLastWaveLoad(), searchedBefore) << "no folder was listed";
    EXPECT_EQ (stranger.originalEngine.getWaveStore()->getSampledWaveCount(), 2) << "the state's own copy";

    EXPECT_GT (p.loadChosenSampledWaveforms (root), 0);
    WavelornProcessor r;
    r.setStateInformation (state.getData(), (int) state.getSize());
    r.waitForWaveTables();
    EXPECT_EQ (r.getSampledWaveFolder(), root.getFullPathName());
    EXPECT_EQ (r.originalEngine.getWaveStore()->getSampledWaveCount(), 2);
}

// A search that meets its bound of entries before it looked everywhere says
// so, and where it stopped; one that ends within it says nothing.
TEST (WavelornWaves, ASearchStoppedAtItsBoundSaysWhere)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto picked = temp.folder.getChildFile ("in/Mine");
    const auto crowded = picked.getChildFile ("Sets/Crowded");
    ASSERT_TRUE (crowded.createDirectory());
    for (int n = 0; n < 40; ++n)
        ASSERT_TRUE (crowded.getChildFile ("take " + juce::String (n) + ".txt").replaceWithText ("x"));

    WavelornProcessor p;
    EXPECT_EQ (p.loadSampledWaveforms (picked), 0);
    EXPECT_EQ (p.describeWaveSearchCut(), juce::String()) << "the whole folder was searched";

    EXPECT_EQ (p.loadSampledWaveforms (picked, 20), 0);
    EXPECT_LE (p.getEntriesSearchedByLastWaveLoad(), 20);
    EXPECT_EQ (p.describeWaveSearchCut(),
               "The search for sampled waveforms and wavetables stopped after 20 files and folders, in "
                   + crowded.getFullPathName() + "; what lies beyond was not searched. Choose the folder that holds them.");
}

// A state from elsewhere naming the process's own files, the devices or a
// folder of pipes restores without listing any of them; a folder the user
// picked that holds pipes named like waves is searched to its end and none
// of them is opened. A linked folder inside a picked one is searched where
// it leads, and a link back up the tree adds nothing.
TEST (WavelornWaves, AStoredFolderIsSearchedOnlyWhenTheUserPickedItHere)
{
    ::brimvale::test::TemporaryFolder temp, outside;
    const auto pipes = temp.folder.getChildFile ("in/a/Pipes");
    ASSERT_TRUE (pipes.createDirectory());
    for (int n = 3; n <= 12; ++n)
        ASSERT_EQ (::mkfifo (pipes.getChildFile ("Wave " + juce::String (n).paddedLeft ('0', 2) + ".wav")
                                 .getFullPathName()
                                 .toRawUTF8(),
                             0600),
                   0);
    for (const auto& folder : { juce::String ("/proc/self"), juce::String ("/dev"), pipes.getFullPathName() })
    {
        WavelornProcessor source, p;
        source.parameters.state.setProperty ("sampledWaveFolder", folder, nullptr);
        auto xml = source.parameters.copyState().createXml();
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        const int searchedBefore = p.getEntriesSearchedByLastWaveLoad();
        ::StateNoteScope notes;
        p.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (p.getEntriesSearchedByLastWaveLoad(), searchedBefore) << folder;
        EXPECT_EQ (p.originalEngine.getWaveStore()->getSampledWaveCount(), 0) << folder;
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"), "names a wave folder that was not chosen on this computer ("
                                                                + folder + "); it was not read: choose it again to load it.");
    }

    WavelornProcessor p;
    EXPECT_EQ (p.loadChosenSampledWaveforms (pipes), 0) << "pipes are no waves";
    EXPECT_GE (p.getEntriesSearchedByLastWaveLoad(), 10);

    const auto set = outside.folder.getChildFile ("Set");
    ASSERT_TRUE (set.createDirectory());
    writeWav (set.getChildFile ("Wave 03.wav"), 600);
    ::brimvale::test::TemporaryFolder mine;
    const auto chosen = mine.folder.getChildFile ("x/y/Chosen");
    ASSERT_TRUE (chosen.createDirectory());
    ASSERT_TRUE (set.createSymbolicLink (chosen.getChildFile ("Linked"), true));
    // A link back up to the picked folder's parent leads nowhere new.
    ASSERT_TRUE (chosen.getParentDirectory().createSymbolicLink (chosen.getChildFile ("Up"), true));
    EXPECT_EQ (p.loadChosenSampledWaveforms (chosen), 1) << "the linked folder is searched where it leads";
    EXPECT_EQ (p.originalEngine.getWaveStore()->getSampledWaveCount(), 1);
    EXPECT_LT (p.getEntriesSearchedByLastWaveLoad(), 20) << "each folder once, however many links lead to it";
}

TEST (WavelornWaves, ABuiltProcessorSearchesTheDocumentsWavesFolderAsAChosenOneWould)
{
    // Documents/Wavelorn/Waves, when it exists, is searched with the folders
    // inside it, four levels down: waves two levels below it are found, the
    // wavetables elsewhere in Documents are not.
    ::brimvale::test::TemporaryFolder temp;
    struct HomeFor
    {
        const juce::String before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        explicit HomeFor (const juce::File& f) { ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1); }
        ~HomeFor() { ::setenv ("HOME", before.toRawUTF8(), 1); }
    } homeForNow (temp.folder);
    const auto documents = temp.folder.getChildFile ("Documents");
    ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documents);
    const auto sets = documents.getChildFile ("Wavelorn/Waves/Factory/Set");
    const auto beside = documents.getChildFile ("Wavelorn/Other");
    ASSERT_TRUE (beside.createDirectory());
    writeWav (beside.getChildFile ("Wave 03.wav"), 600);
    const auto tables = documents.getChildFile ("Library/Tables/Deep");
    ASSERT_TRUE (tables.createDirectory());
    for (int n = 1; n <= 8; ++n)
        writeWav (tables.getChildFile (juce::String (n).paddedLeft ('0', 2) + " Table.wav"), 4096);

    {
        // Without the Waves folder nothing is searched.
        WavelornProcessor none;
        EXPECT_EQ (none.originalEngine.getWaveStore()->getSampledWaveCount(), 0);
        EXPECT_EQ (none.originalEngine.getWaveStore()->getWavetableFileCount(), 0);
        EXPECT_TRUE (none.getSampledWaveFolder().isEmpty());
    }

    const auto waves = documents.getChildFile ("Wavelorn/Waves");
    ASSERT_TRUE (waves.createDirectory());
    {
        // An empty Waves folder finds nothing beside or above it.
        WavelornProcessor empty;
        EXPECT_EQ (empty.originalEngine.getWaveStore()->getSampledWaveCount(), 0);
        EXPECT_EQ (empty.originalEngine.getWaveStore()->getWavetableFileCount(), 0);
        EXPECT_TRUE (empty.getSampledWaveFolder().isEmpty());
    }

    ASSERT_TRUE (sets.createDirectory());
    writeWav (sets.getChildFile ("Wave 03.wav"), 600);
    writeWav (sets.getChildFile ("Wave 10.wav"), 600);
    WavelornProcessor built;
    const auto* store = built.originalEngine.getWaveStore();
    EXPECT_EQ (store->getSampledWaveCount(), 2);
    ASSERT_EQ (store->getSampledWaves().size(), (size_t) numSampledWaves);
    EXPECT_FALSE (store->getSampledWaves()[0].empty());
    EXPECT_FALSE (store->getSampledWaves()[7].empty());
    EXPECT_EQ (store->getWavetableFileCount(), 0);
    EXPECT_EQ (built.getSampledWaveFolder(), waves.getFullPathName());
}

TEST (WavelornWaves, APatchsOwnWaveformIsSearchedBesideTheBankThenTheWavesFolder)
{
    using namespace WavelornBankFixtures;
    ::brimvale::test::TemporaryFolder temp;
    const auto bankFolder = temp.folder.getChildFile ("A/a1/a2/a3/a4");
    const auto wavesFolder = temp.folder.getChildFile ("B/b1/b2/b3");
    ASSERT_TRUE (wavesFolder.createDirectory());
    WavelornProcessor p;
    const auto bank = write (bankFolder, "bank.fxb", fxb (bankChunk ({ "Own" })));
    ASSERT_EQ (p.importPresetOrBank (bank), 1) << p.importMessage;
    p.setSampledWaveFolder (wavesFolder.getFullPathName());

    // Four folders up from each start; in each, the kind's folder, the same
    // inside "Raziv", then the folder itself.
    juce::Array<juce::File> expected;
    for (const auto& chain : { juce::StringArray { "A/a1/a2/a3/a4", "A/a1/a2/a3", "A/a1/a2", "A/a1" },
                               juce::StringArray { "B/b1/b2/b3", "B/b1/b2", "B/b1", "B" } })
        for (const auto& folder : chain)
            for (const char* place : { "Waveforms/Saw.wav", "Raziv/Waveforms/Saw.wav", "Saw.wav" })
                expected.add (temp.folder.getChildFile (folder).getChildFile (place));
    for (const auto& file : expected)
        write (file.getParentDirectory(), file.getFileName(), juce::String ("x"));
    // A fifth folder up and a wavetable folder are never searched for a waveform.
    write (temp.folder.getChildFile ("A/Waveforms"), "Saw.wav", juce::String ("x"));
    write (bankFolder.getChildFile ("Wavetables"), "Saw.wav", juce::String ("x"));

    for (const auto& file : expected)
    {
        EXPECT_EQ (p.findWaveFile ("C:\\Old Disk\\Waveforms\\Saw.wav", false), file.getFullPathName());
        EXPECT_EQ (p.findWaveFile ("/mnt/old/Saw.wav", false), file.getFullPathName());
        ASSERT_TRUE (file.deleteFile());
    }
    EXPECT_EQ (p.findWaveFile ("Saw.wav", false), juce::String());
    EXPECT_EQ (p.findWaveFile ("Saw.wav", true), bankFolder.getChildFile ("Wavetables/Saw.wav").getFullPathName());

    // Only the last element of a name counts, and it must name a file.
    write (wavesFolder, "Kept.wav", juce::String ("x"));
    for (const char* name : { "", "C:\\Waves\\", ".", "..", "..\\..", "Waveforms" })
        EXPECT_EQ (p.findWaveFile (name, false), juce::String()) << name;
    EXPECT_EQ (p.findWaveFile ("..\\..\\Kept.wav", false), wavesFolder.getChildFile ("Kept.wav").getFullPathName());

    // Names from a bank made where case does not count still find their file.
    const auto otherWaves = temp.folder.getChildFile ("C/c1");
    write (otherWaves.getChildFile ("WAVEFORMS"), "Glass Bell.WAV", juce::String ("x"));
    p.setSampledWaveFolder (otherWaves.getFullPathName());
    EXPECT_EQ (p.findWaveFile ("glass bell.wav", false),
               otherWaves.getChildFile ("WAVEFORMS/Glass Bell.WAV").getFullPathName());

    // However many waves share that folder (a library of single cycles).
    for (int i = 0; i < 12000; ++i)
        ASSERT_TRUE (otherWaves.getChildFile ("WAVEFORMS/Cycle " + juce::String (i) + ".wav").create());
    EXPECT_EQ (p.findWaveFile ("glass bell.wav", false),
               otherWaves.getChildFile ("WAVEFORMS/Glass Bell.WAV").getFullPathName());
}

TEST (WavelornWaves, APatchsOwnWaveformsAreReadOnceAndTakeTheirNamesFromThePatch)
{
    ::brimvale::test::TemporaryFolder temp;
    WavelornProcessor p;
    p.setSampledWaveFolder (temp.folder.getFullPathName());
    ASSERT_TRUE (temp.folder.getChildFile ("Waveforms").createDirectory());
    ASSERT_TRUE (temp.folder.getChildFile ("Wavetables").createDirectory());
    writeWav (temp.folder.getChildFile ("Waveforms/Glass.wav"), 600);
    writeWav (temp.folder.getChildFile ("Wavetables/Glass.wav"), 600);
    writeWav (temp.folder.getChildFile ("Waveforms/Long.wav"), 200000);
    writeWav (temp.folder.getChildFile ("Wavetables/Long.wav"), 200000);
    writeWav (temp.folder.getChildFile ("Waveforms/Tiny.wav"), 16);

    SingleRecord record;
    record.waveRefs[0] = "D:\\Banks\\Waveforms\\Glass.wav";
    record.waveRefs[1] = "Glass.wav";
    record.waveIsTable[1] = 1;
    const int readsBefore = p.getWaveFilesRead();
    p.loadPatchWaveforms (record);
    const auto* store = p.originalEngine.getWaveStore();
    const auto single = store->getCustomWave (0), table = store->getCustomWave (1);
    EXPECT_EQ (single.name, record.waveRefs[0]) << "the name as the patch writes it";
    EXPECT_FALSE (single.isWavetable);
    EXPECT_EQ (single.waveNumber, 2);
    ASSERT_EQ (single.samples.size(), 600u);
    ASSERT_EQ (table.samples.size(), 600u);
    EXPECT_TRUE (table.isWavetable);
    EXPECT_GT (table.samples[50], 0.1f);
    EXPECT_FLOAT_EQ (single.samples[50], -table.samples[50]) << "a single cycle plays with inverted sign";
    EXPECT_TRUE (store->getCustomWave (2).samples.empty());
    EXPECT_TRUE (p.missingWaveforms.isEmpty());
    EXPECT_EQ (p.getWaveFilesRead(), readsBefore + 2) << "one file as waveform and as wavetable is read twice";

    // The same patch again reads no file, unless a file changed since.
    p.loadPatchWaveforms (record);
    EXPECT_EQ (p.getWaveFilesRead(), readsBefore + 2);
    EXPECT_EQ (store->getCustomWave (0).samples, single.samples);
    writeWav (temp.folder.getChildFile ("Waveforms/Glass.wav"), 700);
    p.loadPatchWaveforms (record);
    EXPECT_EQ (p.getWaveFilesRead(), readsBefore + 3);
    EXPECT_EQ (store->getCustomWave (0).samples.size(), 700u);
    EXPECT_EQ (store->getCustomWave (1).samples.size(), 600u);
    // Rewritten at the same length with another sound: the new sound plays,
    // not the one read before.
    const auto glass = temp.folder.getChildFile ("Waveforms/Glass.wav");
    const auto before = glass.getLastModificationTime();
    writeWav (glass, 700, 1, 5.0);
    ASSERT_TRUE (glass.setLastModificationTime (before + juce::RelativeTime::hours (1)));
    p.loadPatchWaveforms (record);
    EXPECT_EQ (p.getWaveFilesRead(), readsBefore + 4);
    const auto rewritten = store->getCustomWave (0).samples;
    ASSERT_EQ (rewritten.size(), 700u);
    for (int i : { 35, 70, 200 })
        EXPECT_NEAR (rewritten[(size_t) i], -0.5f * (float) std::sin (5.0 * juce::MathConstants<double>::twoPi * i / 700), 1.0e-5f)
            << "sample " << i;

    // Too short, or not there: listed as missing, by the patch's names.
    SingleRecord missing;
    missing.waveRefs[1] = "Tiny.wav";
    missing.waveRefs[2] = "C:\\Gone\\Nowhere.wav";
    p.loadPatchWaveforms (missing);
    EXPECT_EQ (p.missingWaveforms, juce::StringArray ({ "Tiny.wav", "C:\\Gone\\Nowhere.wav" }));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (store->getCustomWave (i).samples.empty()) << i;

    // Lengths are cut per kind.
    SingleRecord longOne;
    longOne.waveRefs[0] = "Long.wav";
    longOne.waveRefs[1] = "Long.wav";
    longOne.waveIsTable[1] = 1;
    p.loadPatchWaveforms (longOne);
    EXPECT_EQ (store->getCustomWave (0).samples.size(), 65536u);
    EXPECT_EQ (store->getCustomWave (1).samples.size(), 126976u);
    EXPECT_TRUE (p.missingWaveforms.isEmpty());

    // Past 48 files the cache starts again, and the first patch is read anew.
    for (int i = 0; i < 45; ++i)
    {
        writeWav (temp.folder.getChildFile ("Waveforms/Other " + juce::String (i) + ".wav"), 40);
        SingleRecord other;
        other.waveRefs[0] = "Other " + juce::String (i) + ".wav";
        p.loadPatchWaveforms (other);
    }
    const int reads = p.getWaveFilesRead();
    p.loadPatchWaveforms (record);
    EXPECT_EQ (p.getWaveFilesRead(), reads + 2);

    // A patch without own waveforms clears them.
    p.loadPatchWaveforms (SingleRecord {});
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE (store->getCustomWave (i).samples.empty()) << i;
    EXPECT_TRUE (p.missingWaveforms.isEmpty());
}

//==============================================================================
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;

void writeSamples (const juce::File& file, const std::vector<float>& x)
{
    juce::AudioBuffer<float> b (1, (int) x.size());
    for (int i = 0; i < (int) x.size(); ++i)
        b.setSample (0, i, x[(size_t) i]);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> w (wav.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1u,
                                                                     32, {}, 0));
    ASSERT_NE (w, nullptr);
    ASSERT_TRUE (w->writeFromAudioSampleBuffer (b, 0, (int) x.size()));
}

// n samples of the sum of (amplitude, harmonic) sines over one period.
std::vector<float> cycle (int n, std::initializer_list<std::pair<double, int>> partials, double offset = 0.0)
{
    std::vector<float> x ((size_t) n);
    for (int j = 0; j < n; ++j)
    {
        double v = offset;
        for (const auto& [a, h] : partials)
            v += a * std::sin (twoPi * h * j / n);
        x[(size_t) j] = (float) v;
    }
    return x;
}

// The largest distance of one row from amplitude x sin (h phi) summed.
double rowError (const float* row, std::initializer_list<std::pair<double, int>> partials)
{
    double worst = 0.0;
    for (int s = 0; s < WaveTable::rowLength; ++s)
    {
        double v = 0.0;
        for (const auto& [a, h] : partials)
            v += a * std::sin (twoPi * h * s / WaveTable::rowLength);
        worst = std::max (worst, std::abs ((double) row[s] - v));
    }
    return worst;
}

double rowPeak (const float* row)
{
    double p = 0.0;
    for (int s = 0; s < WaveTable::rowLength; ++s)
        p = std::max (p, (double) std::abs (row[s]));
    return p;
}

bool sameWave (const WaveTable& a, const WaveTable& b, int wave)
{
    for (int l = 0; l < WaveTable::numLevels; ++l)
        if (! std::equal (a.row (wave, l), a.row (wave, l) + WaveTable::rowLength, b.row (wave, l)))
            return false;
    return true;
}

const WaveTable* numberedTable (SampledWaveStore& store, int n)
{
    wavebuilding::waitUntilIdle();
    const int requested[2] = { n, 0 };
    SampledWaveStore::Choice c;
    store.takeOver (requested, c);
    return c.numbered[0];
}
} // namespace

TEST (WavelornWaves, ResynthesisBuildsEachLevelFromTheHarmonicsItKeeps)
{
    // The analysis sums x cos and x sin without scaling, so a sine of
    // amplitude a over n samples comes back as a x n / 2. The constant part
    // is dropped; level l keeps the first 256 >> l harmonics.
    WaveTable t;
    const auto x = cycle (1024, { { 1.0, 3 }, { 0.5, 200 } }, 0.7);
    const float peak = resynthesizeWave (t, 9, x.data(), 1024, false);
    EXPECT_LT (rowError (t.row (9, 0), { { 512.0, 3 }, { 256.0, 200 } }), 2.0e-3);
    EXPECT_NEAR (peak, rowPeak (t.row (9, 0)), 1.0e-6 * peak);
    EXPECT_GT (peak, 700.0f);
    EXPECT_LT (rowError (t.row (9, 1), { { 512.0, 3 } }), 2.0e-3) << "128 harmonics leave out the 200th";
    EXPECT_LT (rowError (t.row (9, 6), { { 512.0, 3 } }), 2.0e-3) << "4 harmonics keep the 3rd";
    EXPECT_LT (rowPeak (t.row (9, 7)), 1.0e-3) << "level 7 keeps harmonics 1 and 2 only";

    // Normalised, every level is divided by the peak of level 0.
    WaveTable u;
    EXPECT_FLOAT_EQ (resynthesizeWave (u, 9, x.data(), 1024, true), peak);
    EXPECT_NEAR (rowPeak (u.row (9, 0)), 1.0, 1.0e-6);
    EXPECT_NEAR (rowPeak (u.row (9, 1)), 512.0 / peak, 1.0e-5);

    // 64 samples reach harmonics 1 to 31 only, whatever the level allows.
    WaveTable v;
    auto y = cycle (64, { { 1.0, 31 } });
    for (size_t j = 0; j < y.size(); ++j)
        y[j] += (j % 2) == 0 ? 1.0f : -1.0f; // the 32nd harmonic, a cosine at Nyquist
    resynthesizeWave (v, 5, y.data(), 64, false);
    EXPECT_LT (rowError (v.row (5, 0), { { 32.0, 31 } }), 1.0e-3) << "the 32nd is not analysed";
    EXPECT_LT (rowError (v.row (5, 3), { { 32.0, 31 } }), 1.0e-3) << "32 harmonics still hold the 31st";
    EXPECT_LT (rowPeak (v.row (5, 4)), 1.0e-4) << "16 harmonics do not";
}

TEST (WavelornWaves, ATableKeepsTheGeneratedWavesAndScalesItsFramesTogether)
{
    const auto* builtIn = buildWaveformTables();
    const std::vector<std::vector<float>> frames { cycle (2048, { { 1.0, 2 } }), cycle (2048, { { 0.25, 5 } }) };

    // Frames keep their levels relative to the loudest, which peaks at 1.
    const auto wavetable = buildWaveTable (frames, false);
    EXPECT_EQ (wavetable->frameCount, 2);
    EXPECT_LT (rowError (wavetable->row (2, 0), { { 1.0, 2 } }), 1.0e-5);
    EXPECT_LT (rowError (wavetable->row (3, 0), { { 0.25, 5 } }), 1.0e-5);
    for (const int w : { 0, 1, 4, 37, 63 })
        EXPECT_TRUE (sameWave (*wavetable, *builtIn, w)) << "wave " << w << " is generated";

    // Each wave to a peak of 1; a wave of fewer than 16 samples is generated.
    const auto waves = buildWaveTable ({ frames[1], std::vector<float> (15, 0.5f), {}, frames[0] }, true);
    EXPECT_LT (rowError (waves->row (2, 0), { { 1.0, 5 } }), 1.0e-5);
    EXPECT_TRUE (sameWave (*waves, *builtIn, 3));
    EXPECT_TRUE (sameWave (*waves, *builtIn, 4));
    EXPECT_LT (rowError (waves->row (5, 0), { { 1.0, 2 } }), 1.0e-5);
}

TEST (WavelornWaves, SampledWaveformsStandForTheirWaveNumbersInverted)
{
    // Only "Wave 10.wav", 1000 samples: wave 9 of the table is its wave,
    // negated and normalised; every other wave is generated.
    ::brimvale::test::TemporaryFolder temp;
    writeSamples (temp.folder.getChildFile ("Wave 10.wav"), cycle (1000, { { 0.3, 1 }, { 0.1, 4 } }));
    SampledWaveStore store;
    EXPECT_EQ (store.loadSampledWaves (temp.folder), 1);
    EXPECT_EQ (store.getSampledWaveCount(), 1);
    wavebuilding::waitUntilIdle();
    const int none[2] = {};
    SampledWaveStore::Choice c;
    store.takeOver (none, c);
    ASSERT_NE (c.sampled, nullptr);
    const double p = rowPeak (c.sampled->row (9, 0));
    EXPECT_NEAR (p, 1.0, 1.0e-6);
    // -(0.3 sin + 0.1 sin 4), brought to a peak of 1.
    double top = 0.0;
    for (const float v : cycle (1024, { { 0.3, 1 }, { 0.1, 4 } }))
        top = std::max (top, (double) std::abs (v));
    const double scale = 1.0 / top;
    EXPECT_LT (rowError (c.sampled->row (9, 0), { { -0.3 * scale, 1 }, { -0.1 * scale, 4 } }), 1.0e-3);
    const auto* builtIn = buildWaveformTables();
    for (const int w : { 0, 1, 2, 8, 10, 63 })
        EXPECT_TRUE (sameWave (*c.sampled, *builtIn, w)) << "wave " << w;

    // A folder without any of the files changes nothing.
    ::brimvale::test::TemporaryFolder empty;
    EXPECT_EQ (store.loadSampledWaves (empty.folder), 0);
    EXPECT_EQ (store.getSampledWaveCount(), 1);
}

// A patch's own single wave replaces the wave its number names, limited to
// 2..63: the sine and the triangle (0 and 1) stay, and a number past the
// table takes its last wave. Every other wave is the built-in one.
TEST (WavelornWaves, APatchsOwnWaveTakesTheWaveItsNumberNamesWithinTwoTo63)
{
    const auto* builtIn = buildWaveformTables();
    const std::pair<int, int> numbers[] = { { -4, 2 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 40, 40 }, { 63, 63 }, { 64, 63 }, { 70, 63 } };
    for (const auto& [number, wave] : numbers)
    {
        SCOPED_TRACE (number);
        SampledWaveStore store;
        std::array<CustomWave, 3> own;
        own[0].samples = cycle (600, { { 0.4, 3 } });
        own[0].waveNumber = number;
        store.setCustomWaves (own);
        wavebuilding::waitUntilIdle();
        const int none[2] = {};
        SampledWaveStore::Choice c;
        store.takeOver (none, c);
        EXPECT_EQ (c.customWaveNumbers[0], wave);
        ASSERT_NE (c.custom[0], nullptr);
        EXPECT_LT (rowError (c.custom[0]->row (wave, 0), { { 1.0, 3 } }), 1.0e-3) << "its own wave, to a peak of 1";
        for (int w = 0; w < WaveTable::numWaves; ++w)
            if (w != wave)
                EXPECT_TRUE (sameWave (*c.custom[0], *builtIn, w)) << "wave " << w;
    }
}

TEST (WavelornWaves, NumberedWavetablesComeFromTheirFilesOrTheStatesCopy)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto& f = temp.folder;
    std::vector<float> pad = cycle (2048, { { 0.5, 2 } });
    const auto second = cycle (2048, { { 0.25, 5 } });
    pad.insert (pad.end(), second.begin(), second.end());
    pad.resize (5000, 0.1f);
    writeSamples (f.getChildFile ("07 Pad.wav"), pad);
    writeSamples (f.getChildFile ("0000012 Deep.wav"), cycle (4096, { { 0.5, 1 } }));
    writeSamples (f.getChildFile ("3 Short.wav"), cycle (1000, { { 0.5, 1 } }));
    for (const char* ignored : { "100 Big.wav", "00 Zero.wav", "Lead.wav", "-4 Minus.wav", "44 Text.txt" })
        writeSamples (f.getChildFile (ignored), cycle (4096, { { 0.5, 1 } }));
    ASSERT_TRUE (f.getChildFile ("21 Broken.wav").replaceWithText ("not a sound file"));
    writeSamples (f.getChildFile ("9 Nine.WAV"), cycle (4096, { { 0.5, 1 } }));

    // The folder search matches "*.wav" in any letter case.
    SampledWaveStore store;
    EXPECT_EQ (store.scanWavetableFolder (f), 5);
    EXPECT_EQ (store.getWavetableFileCount(), 5);
    EXPECT_TRUE (store.hasWavetableFile (9));
    EXPECT_EQ (store.getWavetableFile (7), f.getChildFile ("07 Pad.wav").getFullPathName());
    EXPECT_TRUE (store.hasWavetableFile (12)) << "leading zeros are digits like any other";
    EXPECT_TRUE (store.hasWavetableFile (3));
    EXPECT_TRUE (store.hasWavetableFile (21));
    for (const int n : { 0, 44, 100 })
        EXPECT_FALSE (store.hasWavetableFile (n)) << n;

    // 5000 samples are two whole frames, their sign as the file has it and
    // the louder at a peak of 1.
    store.requestedWavetable[0] = 7;
    store.loadRequestedWavetables();
    const auto* table = numberedTable (store, 7);
    ASSERT_NE (table, nullptr);
    EXPECT_EQ (table->frameCount, 2);
    EXPECT_LT (rowError (table->row (2, 0), { { 1.0, 2 } }), 1.0e-5);
    EXPECT_LT (rowError (table->row (3, 0), { { 0.5, 5 } }), 1.0e-5);
    EXPECT_TRUE (sameWave (*table, *buildWaveformTables(), 4));

    // Fewer than 2048 samples in its file: not loaded, and the state's copy
    // is not used for a file that could be read.
    store.setEmbeddedWavetable (3, cycle (2048, { { 0.5, 1 } }));
    store.requestedWavetable[0] = 3;
    store.loadRequestedWavetables();
    EXPECT_EQ (numberedTable (store, 3), nullptr);

    // A file no reader takes: the state's copy stands in, also when the copy
    // arrives after a first request found nothing.
    store.requestedWavetable[0] = 21;
    store.loadRequestedWavetables();
    EXPECT_EQ (numberedTable (store, 21), nullptr);
    store.setEmbeddedWavetable (21, cycle (2048 + 700, { { 0.5, 3 } }));
    std::vector<float> copy;
    ASSERT_TRUE (store.readWavetableSamples (21, copy));
    EXPECT_EQ (copy.size(), 2048u) << "the copy is cut to whole frames";
    store.loadRequestedWavetables();
    const auto* fromCopy = numberedTable (store, 21);
    ASSERT_NE (fromCopy, nullptr);
    EXPECT_EQ (fromCopy->frameCount, 1);

    // 130000 samples: 126976 read, 62 frames.
    writeSamples (f.getChildFile ("33 Long.wav"), std::vector<float> (130000, 0.25f));
    EXPECT_EQ (store.scanWavetableFolder (f), 1) << "a second scan records only numbers without a file";
    ASSERT_TRUE (store.readWavetableSamples (33, copy));
    EXPECT_EQ (copy.size(), (size_t) maxWavetableSamples);
}
