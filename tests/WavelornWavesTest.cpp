// Wavelorn's waves from outside: the wave text of its states and presets,
// the numbered wave files of a folder, the folder searches a state or the
// user starts, which stay within bounds, and the files a bank patch's own
// waveforms are found in and read (once) from.

#include "WavelornBankFixtures.h"
#include "WavelornProcessorRig.h"

#include "TestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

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

TEST (WavelornWaves, NumberedFilesOfAFolder)
{
    ::brimvale::test::TemporaryFolder temp;
    const auto folder = temp.folder.getChildFile ("Waves");
    ASSERT_TRUE (folder.createDirectory());
    writeWav (folder.getChildFile ("Wave 03.wav"), 600);
    writeWav (folder.getChildFile ("wave 10.WAV"), 17);
    writeWav (folder.getChildFile ("Wave 11.wav"), 16);
    writeWav (folder.getChildFile ("Wave 05.wav"), 100000, 2);
    writeWav (folder.getChildFile ("Wave 65.wav"), 600);
    writeWav (folder.getChildFile ("Wave 3.wav"), 600);

    const auto waves = readSampledWaveFolder (folder);
    ASSERT_EQ (waves.size(), (size_t) numSampledWaves);
    EXPECT_EQ (waves[0].size(), 600u);
    EXPECT_EQ (waves[7].size(), 17u) << "names in any case";
    EXPECT_TRUE (waves[8].empty()) << "16 samples are too few";
    ASSERT_EQ (waves[2].size(), (size_t) maxSampledWaveLength) << "a long file is cut";
    int loaded = 0;
    for (const auto& w : waves)
        loaded += w.empty() ? 0 : 1;
    EXPECT_EQ (loaded, 3);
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
    const auto root = temp.folder.getChildFile ("Library");
    const auto waves = root.getChildFile ("Sounds/Factory/Waves");
    ASSERT_TRUE (waves.createDirectory());
    writeWav (waves.getChildFile ("Wave 03.wav"), 600);
    writeWav (waves.getChildFile ("Wave 04.wav"), 600);

    // A folder above the waves finds them below it.
    WavelornProcessor p;
    EXPECT_GT (p.loadSampledWaveforms (root), 0);
    EXPECT_EQ (p.getSampledWaveFolder(), root.getFullPathName());
    EXPECT_EQ (p.originalEngine.getWaveStore()->getSampledWaveCount(), 2);

    // The whole disk is never searched; a folder that leads nowhere lists
    // what is near it, within the search's bound.
    ::brimvale::test::TemporaryFolder empty;
    WavelornProcessor q;
    struct Refused
    {
        juce::File folder;
        int mostEntries;
    };
    for (const auto& refused : { Refused { juce::File ("/"), 0 },
                                 Refused { empty.folder.getChildFile ("nothing/here"), WavelornProcessor::maxWaveSearchEntries } })
    {
        EXPECT_EQ (q.loadSampledWaveforms (refused.folder), 0) << refused.folder.getFullPathName();
        EXPECT_LE (q.getEntriesSearchedByLastWaveLoad(), refused.mostEntries) << refused.folder.getFullPathName();
    }
    EXPECT_EQ (q.originalEngine.getWaveStore()->getSampledWaveCount(), 0);

    // The chosen folder, its parent and its grandparent are searched, each
    // down to four levels below it, whatever folder the user picked: waves
    // beside a chosen "Waves" folder in a home-like folder, wavetables found
    // from the grandparent, and waves five levels down left alone.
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
    {
        // The home folder is one the user may pick or search from too.
        struct HomeFor
        {
            const juce::String before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
            explicit HomeFor (const juce::File& f) { ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1); }
            ~HomeFor() { ::setenv ("HOME", before.toRawUTF8(), 1); }
        } homeForNow (home);
        ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userHomeDirectory), home);
        EXPECT_EQ (beside.loadSampledWaveforms (home.getChildFile ("Waves")), 8) << "the wavetables beside it";
    }
    EXPECT_EQ (beside.getSampledWaveFolder(), home.getChildFile ("Waves").getFullPathName());
    EXPECT_EQ (beside.originalEngine.getWaveStore()->getSampledWaveCount(), 0);
    WavelornProcessor deep;
    EXPECT_EQ (deep.loadSampledWaveforms (far.getChildFile ("r")), 0) << "five levels down, and from far/x two levels more";
    EXPECT_EQ (deep.loadSampledWaveforms (far), 1) << "from the grandparent far";
    EXPECT_EQ (deep.getSampledWaveFolder(), far.getFullPathName());

    // A state names its folder: the waves come back from there.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    WavelornProcessor r;
    r.setStateInformation (state.getData(), (int) state.getSize());
    r.waitForWaveTables();
    EXPECT_EQ (r.getSampledWaveFolder(), root.getFullPathName());
    EXPECT_EQ (r.originalEngine.getWaveStore()->getSampledWaveCount(), 2);
}

TEST (WavelornWaves, ABuiltProcessorSearchesFromTheDocumentsWavesFolderAsAChosenOneWould)
{
    // Documents/Wavelorn/Waves, when it exists, is searched with its parent
    // and grandparent, each four levels down: waves two levels below
    // Documents/Wavelorn and wavetables three below Documents are found.
    ::brimvale::test::TemporaryFolder temp;
    struct HomeFor
    {
        const juce::String before = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        explicit HomeFor (const juce::File& f) { ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1); }
        ~HomeFor() { ::setenv ("HOME", before.toRawUTF8(), 1); }
    } homeForNow (temp.folder);
    const auto documents = temp.folder.getChildFile ("Documents");
    ASSERT_EQ (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory), documents);
    const auto sets = documents.getChildFile ("Wavelorn/Factory/Set");
    ASSERT_TRUE (sets.createDirectory());
    writeWav (sets.getChildFile ("Wave 03.wav"), 600);
    writeWav (sets.getChildFile ("Wave 10.wav"), 600);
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
    WavelornProcessor built;
    const auto* store = built.originalEngine.getWaveStore();
    EXPECT_EQ (store->getSampledWaveCount(), 2);
    ASSERT_EQ (store->getSampledWaves().size(), (size_t) numSampledWaves);
    EXPECT_FALSE (store->getSampledWaves()[0].empty());
    EXPECT_FALSE (store->getSampledWaves()[7].empty());
    EXPECT_EQ (store->getWavetableFileCount(), 8);
    EXPECT_EQ (store->getWavetableFile (8), tables.getChildFile ("08 Table.wav").getFullPathName());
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

    // The same patch again reads no file.
    p.loadPatchWaveforms (record);
    EXPECT_EQ (p.getWaveFilesRead(), readsBefore + 2);
    EXPECT_EQ (store->getCustomWave (0).samples, single.samples);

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
