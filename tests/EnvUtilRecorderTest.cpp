// The recorder: takes, embedded samples, and files that read back bit-exact
// and are written where they were chosen.

#include "EnvUtilTestRig.h"
#include "modules/envutil/RecordModule.h"
#include "modules/envutil/RecordStatusDisplay.h"
#include "modules/envutil/RecordingFile.h"

using brimvale::test::ModuleRig;

namespace
{
// Values every format under test stores exactly: k / 2^15 for 16 bits.
float exactSample (int i, int channel, int bits)
{
    const int steps = 1 << (bits - 1);
    const long long k = (((long long) i * 7919 + channel * 104729) % (2 * steps - 1)) - (steps - 1);
    return (float) k / (float) steps;
}

juce::AudioBuffer<float> makeTake (int samples, int bits)
{
    juce::AudioBuffer<float> take (2, samples);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < samples; ++i)
            take.setSample (ch, i, exactSample (i, ch, bits));
    return take;
}

juce::MemoryBlock contents (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

struct ReadBack
{
    double rate = 0.0;
    int bits = 0, channels = 0, length = 0;
    std::vector<std::vector<int>> samples; // whole PCM values, not left-justified
};

std::unique_ptr<ReadBack> readBack (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;
    auto r = std::make_unique<ReadBack>();
    r->rate = reader->sampleRate;
    r->bits = (int) reader->bitsPerSample;
    r->channels = (int) reader->numChannels;
    r->length = (int) reader->lengthInSamples;
    r->samples.assign ((size_t) r->channels, std::vector<int> ((size_t) r->length));
    std::vector<int*> pointers;
    for (auto& ch : r->samples)
        pointers.push_back (ch.data());
    reader->read (pointers.data(), r->channels, 0, r->length, false);
    for (auto& ch : r->samples)
        for (auto& v : ch)
            v >>= (32 - r->bits);
    return r;
}

struct Folder
{
    Folder() : root (juce::File::createTempFile ("brimvale-recorder")), inner (root.getChildFile ("takes"))
    {
        inner.createDirectory();
    }
    ~Folder() { root.deleteRecursively(); }

    juce::File root, inner;
};

struct FormatCase
{
    bool flac;
    int bits;
    double rate;
};

void PrintTo (const FormatCase& c, std::ostream* os) { *os << (c.flac ? "FLAC " : "WAV ") << c.bits << " bit " << c.rate; }

class RecordingFiles : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P (RecordingFiles, ReadBackBitExact)
{
    const auto& c = GetParam();
    Folder folder;
    const auto take = makeTake (12345, c.bits);
    EXPECT_EQ (brimvale::envutil::writeRecordingFile (take, c.rate, c.flac, c.bits, folder.inner, c.flac ? "Take.flac" : "Take.wav"), "");

    const auto file = folder.inner.getChildFile (c.flac ? "Take.flac" : "Take.wav");
    auto back = readBack (file);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->rate, c.rate);
    EXPECT_EQ (back->bits, c.bits);
    ASSERT_EQ (back->channels, 2);
    ASSERT_EQ (back->length, take.getNumSamples());
    const double scale = std::ldexp (1.0, c.bits - 1);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < take.getNumSamples(); ++i)
            ASSERT_EQ (back->samples[(size_t) ch][(size_t) i], (int) (take.getSample (ch, i) * scale)) << ch << " " << i;

    // Only the file itself is left: the temporary file beside it is gone.
    EXPECT_EQ (folder.inner.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.inner.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

INSTANTIATE_TEST_SUITE_P (Formats, RecordingFiles,
                          ::testing::Values (FormatCase { false, 16, 48000.0 }, FormatCase { false, 24, 44100.0 },
                                             FormatCase { true, 16, 96000.0 }, FormatCase { true, 24, 48000.0 }));

// The file chosen in the save dialog is the file written: no character of
// its name is dropped and no extension is added.
TEST (RecordingFiles, TheChosenFileIsWrittenAsChosen)
{
    Folder folder;
    const auto take = makeTake (100, 16);
    const char* names[] = { "Take #1 @ 10:30, mix; \"final\" <v2> * ^ | ?.wav", "take without extension",
                            ".hidden take.wav", "Take.flac.wav" };
    for (auto* name : names)
    {
        SCOPED_TRACE (name);
        const auto chosen = folder.inner.getChildFile (juce::CharPointer_UTF8 (name));
        ASSERT_EQ (brimvale::envutil::writeRecordingFile (take, 48000.0, false, 16, chosen), "");
        ASSERT_TRUE (chosen.existsAsFile());
        const auto bytes = contents (chosen);
        ASSERT_GT (bytes.getSize(), 12u);
        EXPECT_EQ (juce::String (static_cast<const char*> (bytes.getData()), 4), "RIFF");
        // The folder-and-name form names the same file.
        ASSERT_EQ (brimvale::envutil::writeRecordingFile (take, 48000.0, false, 16, folder.inner,
                                                          chosen.getFileName()),
                   "");
        EXPECT_EQ (contents (chosen), bytes);
    }
    // Exactly the chosen files, nothing else.
    EXPECT_EQ (folder.inner.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), (int) std::size (names));
    EXPECT_EQ (brimvale::envutil::writeRecordingFile (take, 48000.0, false, 16, juce::File()), "no file was chosen");
    EXPECT_EQ (brimvale::envutil::writeRecordingFile (take, 48000.0, false, 16, folder.inner, ""), "no file was chosen");
}

TEST (RecordingFiles, ReplacingAFileNeverAppendsAndFailuresKeepIt)
{
    Folder folder;
    const auto big = makeTake (20000, 16), small = makeTake (1000, 16);
    ASSERT_EQ (brimvale::envutil::writeRecordingFile (big, 48000.0, false, 16, folder.inner, "Same.wav"), "");
    const auto file = folder.inner.getChildFile ("Same.wav");
    ASSERT_EQ (brimvale::envutil::writeRecordingFile (small, 48000.0, false, 16, folder.inner, "Same.wav"), "");
    EXPECT_EQ (readBack (file)->length, 1000);

    // An empty take is refused and the existing file stays as it was.
    const auto before = contents (file);
    EXPECT_EQ (brimvale::envutil::writeRecordingFile (juce::AudioBuffer<float> (2, 0), 48000.0, false, 16, folder.inner,
                                                      "Same.wav"),
               "there was nothing to write");
    EXPECT_EQ (contents (file), before);

    // A FLAC writer refuses 32 bits: reported, and the file being replaced is untouched.
    EXPECT_EQ (brimvale::envutil::writeRecordingFile (small, 48000.0, true, 32, folder.inner, "Same.flac"),
               "the file could not be written");
    EXPECT_EQ (contents (file), before);
    EXPECT_EQ (folder.inner.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (RecordingFiles, ADestinationThatCannotBeWrittenIsReportedAndLeavesNothing)
{
    Folder folder;
    // A folder where the file should go: the take cannot be written there.
    const auto blocked = folder.inner.getChildFile ("Take.wav");
    ASSERT_TRUE (blocked.createDirectory());
    EXPECT_EQ (brimvale::envutil::writeRecordingFile (makeTake (100, 16), 48000.0, false, 16, folder.inner, "Take.wav"),
               "the file could not be written");
    EXPECT_TRUE (blocked.isDirectory());
    EXPECT_EQ (blocked.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    EXPECT_EQ (folder.inner.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
}

TEST (RecordingFiles, FullScaleClampsAndNonFiniteIsSilence)
{
    Folder folder;
    juce::AudioBuffer<float> take (1, 4);
    const float values[] = { 1.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 2.0f };
    for (int i = 0; i < 4; ++i)
        take.setSample (0, i, values[i]);
    ASSERT_EQ (brimvale::envutil::writeRecordingFile (take, 48000.0, false, 16, folder.inner, "Edge.wav"), "");
    auto back = readBack (folder.inner.getChildFile ("Edge.wav"));
    ASSERT_NE (back, nullptr);
    const int expected[] = { 32767, -32768, 0, 32767 };
    for (int ch = 0; ch < 2; ++ch) // a mono take fills both channels
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (back->samples[(size_t) ch][(size_t) i], expected[i]) << i;
}

//==============================================================================
// Pushes `samples` frames of a known signal through the recorder, as fast as
// an offline render would.
void feed (ModuleRig& rig, int samples, int offset = 0)
{
    for (int i = 0; i < samples; ++i)
    {
        rig.in[0] = { exactSample (offset + i, 0, 24), exactSample (offset + i, 1, 24) };
        const auto& out = rig.step();
        ASSERT_EQ (out.left, rig.in[0].left);
        ASSERT_EQ (out.right, rig.in[0].right);
    }
}

TEST (Recorder, TakeIsKeptBitExactWithThePatch)
{
    ModuleRig rig ("util.record", 48000.0);
    auto* rec = dynamic_cast<RecordModule*> (rig.module.get());
    ASSERT_NE (rec, nullptr);
    EXPECT_FALSE (rec->hasSampleToSave()); // idle: nothing to store

    rec->buttonPressed ("start");
    EXPECT_TRUE (rec->isRecording());
    feed (rig, 3 * 48000);
    EXPECT_FALSE (rec->hasSampleToSave()); // a patch stored while recording holds no take
    rec->buttonPressed ("stop");
    EXPECT_EQ (rec->getRecordedLength(), 144000);
    EXPECT_EQ (RecordStatusDisplay::statusText (false, rec->getRecordedLength(), 48000.0), "Stopped - 0:03 recorded");

    double rate = 0.0;
    auto sample = rec->getEmbeddedSample (&rate);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (rate, 48000.0);
    ASSERT_EQ (sample->getNumSamples(), 144000);
    for (int i = 0; i < 144000; ++i)
    {
        ASSERT_EQ (sample->getSample (0, i), exactSample (i, 0, 24));
        ASSERT_EQ (sample->getSample (1, i), exactSample (i, 1, 24));
    }

    // Restored into a new recorder at another rate: same take, same rate; prepare keeps it.
    ModuleRig other ("util.record", 44100.0);
    auto* restored = dynamic_cast<RecordModule*> (other.module.get());
    restored->setEmbeddedSample (sample, rate);
    restored->prepare (22050.0);
    double restoredRate = 0.0;
    auto again = restored->getEmbeddedSample (&restoredRate);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (restoredRate, 48000.0);
    EXPECT_EQ (again->getNumSamples(), 144000);
    EXPECT_EQ (again->getSample (1, 143999), sample->getSample (1, 143999));

    // Delete: nothing stored any more.
    restored->buttonPressed ("clear");
    EXPECT_FALSE (restored->hasSampleToSave());
    EXPECT_EQ (restored->getEmbeddedSample (nullptr), nullptr);

    // An empty buffer changes nothing; a mono buffer fills both channels.
    auto mono = std::make_shared<juce::AudioBuffer<float>> (1, 3);
    mono->clear();
    mono->setSample (0, 2, 0.5f);
    restored->setEmbeddedSample (std::make_shared<juce::AudioBuffer<float>> (2, 0), 48000.0);
    EXPECT_FALSE (restored->hasSampleToSave());
    restored->setEmbeddedSample (mono, 32000.0);
    auto monoBack = restored->getEmbeddedSample (&restoredRate);
    ASSERT_NE (monoBack, nullptr);
    EXPECT_EQ (monoBack->getSample (1, 2), 0.5f);
    EXPECT_EQ (restoredRate, 32000.0);
}

// However fast the audio runs (an offline render), every frame lands in the
// take: half a minute pushed through at once comes back whole and in order.
TEST (Recorder, AFasterThanRealTimeRunKeepsEveryFrame)
{
    ModuleRig rig ("util.record", 48000.0);
    auto* rec = dynamic_cast<RecordModule*> (rig.module.get());
    rec->startRecording();
    feed (rig, 30 * 48000);
    rec->stopRecording();
    ASSERT_EQ (rec->getRecordedLength(), 30 * 48000);
    double rate = 0.0;
    const auto take = rec->copyTake (rate);
    ASSERT_NE (take, nullptr);
    for (int i = 0; i < 30 * 48000; ++i)
    {
        ASSERT_EQ (take->getSample (0, i), exactSample (i, 0, 24)) << i;
        ASSERT_EQ (take->getSample (1, i), exactSample (i, 1, 24)) << i;
    }
}

// Prepare makes room for two minutes at the new rate, never less than the
// take holds, and at least one frame.
TEST (Recorder, PrepareSizesTheTakeToTwoMinutesButNeverBelowWhatItHolds)
{
    ModuleRig rig ("util.record", 48000.0);
    auto* rec = dynamic_cast<RecordModule*> (rig.module.get());
    EXPECT_EQ (rec->getCapacity(), 48000 * 120);
    rec->prepare (44100.0);
    EXPECT_EQ (rec->getCapacity(), 44100 * 120);
    rec->prepare (0.01); // trunc (1.2) is below 2
    EXPECT_EQ (rec->getCapacity(), 1);

    auto longTake = std::make_shared<juce::AudioBuffer<float>> (2, 3000000);
    longTake->clear();
    longTake->setSample (1, 2999999, 0.25f);
    rec->setEmbeddedSample (longTake, 48000.0);
    EXPECT_EQ (rec->getCapacity(), 3000000);
    rec->prepare (22050.0); // two minutes are 2646000 frames
    EXPECT_EQ (rec->getCapacity(), 3000000);
    double rate = 0.0;
    const auto back = rec->getEmbeddedSample (&rate);
    ASSERT_NE (back, nullptr);
    EXPECT_EQ (back->getNumSamples(), 3000000);
    EXPECT_EQ (back->getSample (1, 2999999), 0.25f);
    EXPECT_EQ (rate, 48000.0);

    // A new take starts from nothing in the same room.
    rec->startRecording();
    feed (rig, 10);
    rec->stopRecording();
    EXPECT_EQ (rec->getRecordedLength(), 10);
    EXPECT_EQ (rec->getCapacity(), 3000000);
}

// A take restored while the recorder records is kept as it came: the
// recording stops rather than writing on into it, so no live input mixes
// into the stored take.
TEST (Recorder, ATakeRestoredWhileRecordingKeepsItsOwnSamples)
{
    ModuleRig rig ("util.record", 48000.0);
    auto* rec = dynamic_cast<RecordModule*> (rig.module.get());
    rec->startRecording();
    feed (rig, 1000);

    auto stored = std::make_shared<juce::AudioBuffer<float>> (2, 100);
    for (int ch = 0; ch < 2; ++ch)
        juce::FloatVectorOperations::fill (stored->getWritePointer (ch), ch == 0 ? 0.5f : -0.25f, 100);
    rec->setEmbeddedSample (stored, 44100.0);
    feed (rig, 50, 1000);

    EXPECT_FALSE (rec->isRecording());
    EXPECT_EQ (rec->getRecordedLength(), 100);
    double rate = 0.0;
    const auto back = rec->getEmbeddedSample (&rate);
    ASSERT_NE (back, nullptr);
    ASSERT_EQ (back->getNumSamples(), 100);
    EXPECT_EQ (rate, 44100.0);
    for (int i = 0; i < 100; ++i)
    {
        ASSERT_EQ (back->getSample (0, i), 0.5f) << i;
        ASSERT_EQ (back->getSample (1, i), -0.25f) << i;
    }
}

TEST (Recorder, CopiedTakeSurvivesANewTakeAndAPrepare)
{
    ModuleRig rig ("util.record", 48000.0);
    auto* rec = dynamic_cast<RecordModule*> (rig.module.get());
    rec->startRecording();
    feed (rig, 5000);
    rec->stopRecording();

    double rate = 0.0;
    const auto snapshot = rec->copyTake (rate); // what Save hands its dialog
    ASSERT_NE (snapshot, nullptr);

    rec->startRecording(); // a new take while the dialog would be open
    feed (rig, 100, 777);
    rec->prepare (96000.0);
    rec->deleteTake();

    ASSERT_EQ (snapshot->getNumSamples(), 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ (snapshot->getSample (0, i), exactSample (i, 0, 24));
    EXPECT_EQ (rate, 48000.0);
}

TEST (Recorder, SaveWithoutATakeOpensNoDialog)
{
    ModuleRig rig ("util.record", 48000.0);
    rig.module->buttonPressed ("save");
    EXPECT_EQ (rig.module->fileChooser, nullptr);
    rig.module->buttonPressed ("start");
    rig.module->buttonPressed ("clear"); // Delete: no take again
    rig.module->buttonPressed ("save");
    EXPECT_EQ (rig.module->fileChooser, nullptr);
    EXPECT_FALSE (dynamic_cast<RecordModule*> (rig.module.get())->isRecording());
}

TEST (Recorder, StopsItselfAfterTwoMinutes)
{
    ModuleRig rig ("util.record", 1000.0); // a low rate keeps two minutes small
    auto* rec = dynamic_cast<RecordModule*> (rig.module.get());
    rec->startRecording();
    EXPECT_EQ (RecordStatusDisplay::statusText (true, 0, 1000.0), "REC  0:00 / 2:00");
    feed (rig, 125000);
    EXPECT_FALSE (rec->isRecording());
    EXPECT_EQ (rec->getRecordedLength(), 120000);
    EXPECT_EQ (RecordStatusDisplay::statusText (false, 0, 48000.0), "Idle - 48.0 kHz");

    // Start again overwrites the previous take.
    rec->startRecording();
    feed (rig, 10);
    rec->stopRecording();
    EXPECT_EQ (rec->getRecordedLength(), 10);
}

TEST (Recorder, StatusTextsAndColours)
{
    struct Case { bool recording; int frames; double rate; const char* text; };
    const Case cases[] = { { true, 119900, 1000.0, "REC  1:59 / 2:00" },
                           { false, 120000, 1000.0, "Stopped - 2:00 recorded" },
                           { false, 500, 1000.0, "Stopped - 0:00 recorded" }, // under a second is still a take
                           { false, 0, 44100.0, "Idle - 44.1 kHz" },
                           { false, 100, 0.0, "Idle - 0.0 kHz" } };
    for (const auto& c : cases)
        EXPECT_EQ (RecordStatusDisplay::statusText (c.recording, c.frames, c.rate), c.text);
    EXPECT_EQ (RecordStatusDisplay::statusColour (true), juce::Colour (255, 42, 42));
    EXPECT_EQ (RecordStatusDisplay::statusColour (false), juce::Colours::white.withAlpha (0.75f));
}
} // namespace
