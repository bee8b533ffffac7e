// Belltrove's wavetable scan and saved state: what a table writes into the
// bells, what a save holds, and what hostile tables, paths and states leave.

#include "BelltroveTestRig.h"
#include "TestSupport.h"

#include "hosted/belltrove/BelltroveBank.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>
#include <unistd.h>

#include <thread>

using namespace BelltroveTest;
using brimvale::test::TemporaryFolder;
using brvl_belltrove::maxBells;

namespace
{
bool writeWav (const juce::File& file, const std::vector<float>& samples)
{
    // A JUCE file output stream opens an existing file at its end, so an old file has to go first
    // or the new WAV would be appended to it.
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created. Until then the unique_ptr still owns
    // it, so the early return below frees the stream.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 44100.0, 1, 32, {}, 0));
    if (writer == nullptr)
        return false;
    // From here the writer deletes the stream. Without the release both would delete it.
    stream.release();
    const float* channels[] = { samples.data() };
    // The WAV header gets its final sizes when the writer is destroyed, so the file is complete
    // only once this function has returned.
    return writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

// Copies the multipliers out bell by bell, so a snapshot taken before a step can be compared with
// one taken after it. Comparing two snapshots with EXPECT_EQ is exact, with no tolerance.
std::vector<float> volumes (BelltroveAudioProcessor& p)
{
    std::vector<float> v;
    for (int i = 0; i < maxBells; ++i)
        v.push_back (p.getBellVolumeMultiplier (i));
    return v;
}
std::vector<float> tunings (BelltroveAudioProcessor& p)
{
    std::vector<float> v;
    for (int i = 0; i < maxBells; ++i)
        v.push_back (p.getBellFrequencyMultiplier (i));
    return v;
}

// The fixed seed gives the same samples on each call with the same length, so two processors can
// be fed identical input. Values lie between -0.2 and 0.2.
std::vector<float> noise (int n, int seed = 3)
{
    juce::Random random (seed);
    std::vector<float> x ((size_t) n);
    for (auto& s : x)
        s = random.nextFloat() * 0.4f - 0.2f;
    return x;
}
} // namespace

// Each case loads one table and reads one bell. Levels count relative to the strongest harmonic,
// and bell i takes harmonic i + 1.
TEST (BelltroveWavetable, ScansFramesIntoTheBells)
{
    // One cycle holding harmonic 1 at 0.8 and harmonic 2 at 0.2. Relative to the strongest these
    // are levels 1 and 0.25, and the other harmonics are practically zero.
    auto harmonics12 = sine (1.0, 2048, 2048, 0.8f);
    const auto second = sine (2.0, 2048, 2048, 0.2f);
    for (size_t i = 0; i < harmonics12.size(); ++i)
        harmonics12[i] += second[i];
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        float position;
        int mode;
        int bell;
        // A tolerance of 0 asks for the exact value. It is used where a bell must be cut to 0 or
        // left at a tuning of 1, not just come close to it.
        float volume, tuning, tolerance;
    };
    const auto saw = sawCycle(), sineFrame = sineCycle();
    // Harmonic n of a sawtooth has level 1/n, and in mode 0 the volume is twice the level: bell 1
    // gets 2/2 = 1, bell 99 gets 2/100 = 0.02, and bell 100, at 1/101 = 0.0099, falls under 0.01
    // and gets 0. Position 0.5 of three frames lands on index 1. Of two frames it lies halfway, so
    // the second harmonic is (0 + 0.5) / 2 = 0.25, volume 0.5. The tunings in modes 1 and 2 fit
    // 2^(2 * level - 1): level 1 gives 2 and level 0.25 gives 0.70711.
    const Case cases[] = {
        { "saw, first harmonic", frames ({ saw, saw }), 0.0f, 0, 0, 2.0f, 1.0f, 1e-6f },
        { "saw, second", frames ({ saw, saw }), 0.0f, 0, 1, 1.0f, 1.0f, 1e-3f },
        { "saw, under 0.01 from harmonic 101", frames ({ saw, saw }), 0.0f, 0, 100, 0.0f, 1.0f, 0.0f },
        { "saw, harmonic 100 still there", frames ({ saw, saw }), 0.0f, 0, 99, 0.02f, 1.0f, 2e-4f },
        { "three frames at 0.5 give frame 1", frames ({ sineFrame, saw, sineFrame }), 0.5f, 0, 1, 1.0f, 1.0f, 1e-3f },
        { "two frames at 0.5 give their mean", frames ({ sineFrame, saw }), 0.5f, 0, 1, 0.5f, 1.0f, 1e-3f },
        { "filter position, level 0.25", harmonics12, 0.0f, 1, 1, 1.0f, 0.70711f, 1e-4f },
        { "filter position, under 0.01", harmonics12, 0.0f, 1, 2, 0.0f, 1.0f, 0.0f },
        { "both, strongest harmonic", harmonics12, 0.0f, 2, 0, 2.0f, 2.0f, 1e-6f },
        { "silence", std::vector<float> (2048, 0.0f), 0.0f, 2, 0, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        auto p = makeBelltrove();
        // Mode and position are set before the table arrives, and the bells are read straight
        // after it, so loading the table must itself run the scan with these settings.
        setPlain (*p, "wavetableMode", (float) c.mode);
        setPlain (*p, "wavetablePosition", c.position);
        ASSERT_TRUE (p->setWavetableData (c.samples.data(), (int) c.samples.size(), "t", {}, true)) << c.what;
        EXPECT_NEAR (p->getBellVolumeMultiplier (c.bell), c.volume, c.tolerance) << c.what;
        EXPECT_NEAR (p->getBellFrequencyMultiplier (c.bell), c.tuning, c.tolerance) << c.what;
    }

    // Without a table Position and Mode change nothing.
    auto p = makeBelltrove();
    p->applyAcousticShape (3);
    const auto before = volumes (*p);
    setPlain (*p, "wavetablePosition", 0.7f);
    setPlain (*p, "wavetableMode", 2.0f);
    EXPECT_EQ (volumes (*p), before);

    // From a file: two frames, named after the file, longer remainder kept.
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("saw.wav");
    auto samples = frames ({ saw, saw });
    // 4596 samples are two whole frames of 2048 and 500 left over. The frame count drops the
    // remainder, while the stored samples keep it.
    samples.resize (4096 + 500, 0.25f);
    ASSERT_TRUE (writeWav (file, samples));
    ASSERT_TRUE (p->loadWavetableFile (file, true));
    EXPECT_EQ (p->getWavetableFrameCount(), 2);
    EXPECT_EQ (p->getWavetableName(), "saw.wav");
    EXPECT_EQ (p->getWavetableFilePath(), file.getFullPathName());
    EXPECT_EQ (p->getWavetable()->samples.size(), 4596u);
    // The processor still has position 0.7 and mode 2 from above. Both frames are the same
    // sawtooth, so the position makes no difference and the strongest harmonic gets volume 2.
    EXPECT_NEAR (p->getBellVolumeMultiplier (0), 2.0f, 1e-6f);
}

//==============================================================================
// A long recording (here 17 minutes of 16-bit mono, 180 MB, its silent
// tail left sparse on disk) gives its first 16777216 samples: 8192 frames.
TEST (BelltroveWavetable, ALongFileGivesItsFirst8192Frames)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("long.wav");
    // At two bytes a sample this is 90000000 samples, well above the 16777216 that are kept, so
    // the load has to cut the file.
    const juce::uint32 dataBytes = 180000000u;
    {
        // The inner block closes the stream, which flushes the header and the two frames to disk
        // before the file is extended below.
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write ("RIFF", 4);
        // The RIFF size counts everything after its own eight bytes: 36 remaining header bytes
        // plus the data.
        out.writeInt ((int) (36 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1); // PCM
        out.writeShort (1);
        out.writeInt (44100);
        out.writeInt (44100 * 2);
        out.writeShort (2);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) dataBytes);
        for (const float x : frames ({ sawCycle(), sawCycle() }))
            out.writeShort ((short) std::lround (x * 16000.0f));
    }
    // Extends the file to its full length, 44 header bytes plus the data, without writing the
    // rest. The added range reads back as zeros, so the size agrees with the header.
    ASSERT_EQ (truncate (file.getFullPathName().toRawUTF8(), (off_t) (44 + dataBytes)), 0);
    // Checks the length the file reports, not the disk space it takes: 170 << 20 is 178257920,
    // just under the 180000044 bytes set above.
    ASSERT_GT (file.getSize(), (juce::int64) 170 << 20);

    auto p = makeBelltrove();
    ASSERT_TRUE (p->loadWavetableFile (file, true));
    EXPECT_EQ (p->getWavetableFrameCount(), 8192);
    EXPECT_EQ (p->getWavetable()->samples.size(), 16777216u);
    EXPECT_EQ (p->getWavetableFilePath(), file.getFullPathName());
    // Position 0 scans the first frame, a sawtooth cycle.
    EXPECT_NEAR (p->getBellVolumeMultiplier (0), 2.0f, 1e-6f);
    // Looser than for the float tables, because these samples were rounded to 16 bits. The scale
    // of 16000 drops out, since levels are relative to the strongest harmonic.
    EXPECT_NEAR (p->getBellVolumeMultiplier (1), 1.0f, 1e-2f);
}

TEST (BelltroveState, SavesTheBellsAsTextAndRestoresThemExactly)
{
    auto fresh = makeBelltrove();
    const auto xml = stateXml (*fresh);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMETERS"));
    juce::StringArray ones;
    for (int i = 0; i < maxBells; ++i)
        ones.add ("1");
    EXPECT_EQ (xml->getStringAttribute ("bellVolumeMultipliers"), ones.joinIntoString (","));
    EXPECT_EQ (xml->getStringAttribute ("bellFrequencyMultipliers"), ones.joinIntoString (","));
    // Mutes are saved as one digit per bell with no separator, unlike the comma-separated
    // multipliers.
    EXPECT_EQ (xml->getStringAttribute ("bellManualMutes"), juce::String::repeatedString ("0", maxBells));
    // Reading a missing attribute also gives an empty string, so its presence is checked
    // separately from its value.
    EXPECT_TRUE (xml->hasAttribute ("wavetableFilePath"));
    EXPECT_EQ (xml->getStringAttribute ("wavetableFilePath"), "");

    // An edited processor comes back to the defaults from it.
    auto edited = makeBelltrove();
    edited->applyAcousticShape (2);
    edited->setSquareWave (true);
    setPlain (*edited, "level", 30.0f);
    restoreXml (*edited, *xml);
    EXPECT_EQ (volumes (*edited), std::vector<float> (maxBells, 1.0f));
    EXPECT_EQ (tunings (*edited), std::vector<float> (maxBells, 1.0f));
    // Bell 1 is the second harmonic, the first even one, which a square wave does not have.
    EXPECT_FALSE (edited->isBellMuted (1));
    EXPECT_FLOAT_EQ (plainOf (*edited, "level"), 12.0f);

    // Bit for bit: the state and the sound of an edited processor.
    auto a = makeBelltrove();
    a->applyAcousticShape (4);
    a->setBellVolumeMultiplier (7, 0.3333333f);
    a->setBellMuted (9, true);
    setPlain (*a, "root", 233.3f);
    setPlain (*a, "q", 37.5f);
    auto b = makeBelltrove();
    // The state is taken before either processor has run any sound, so both start the signal below
    // from the same point.
    const auto state = stateOf (*a);
    b->setStateInformation (state.getData(), (int) state.getSize());
    // Compares the saved bytes, so a value that changed its text on the way through would fail
    // here.
    EXPECT_EQ (stateOf (*b), state);
    const auto in = noise (9600);
    EXPECT_EQ (runSignal (*a, in), runSignal (*b, in));
}

TEST (BelltroveState, ReadsMultiplierTokensSafely)
{
    struct Case
    {
        const char* what;
        juce::String text;
        // A list shorter than the bells changes only the bells it reaches.
        std::vector<float> expected; // bells 0.. as read; the rest keep 0.7
    };
    // The expected values show the reader's rules: nan, inf and numbers too large for a float
    // become 1, a word or an empty token becomes 0, and any other number is stored as read, even
    // -1 or 1e30. In "inf,abc,,2" the empty token still uses up a bell, so the 2 lands on bell 3.
    const Case cases[] = {
        { "3, -1 and nan", "3,-1,nan", { 3.0f, -1.0f, 1.0f } },
        { "inf and a word", "inf,abc,,2", { 1.0f, 0.0f, 0.0f, 2.0f } },
        { "1e30 stays as read", "1e30", { 1e30f } },
        { "ten tokens", "0,1,2,0,1,2,0,1,2,0", { 0, 1, 2, 0, 1, 2, 0, 1, 2, 0 } },
        { "a number past the float range", juce::String::repeatedString ("9", 100), { 1.0f } },
        { "a long token is read as written", "0.25" + juce::String::repeatedString ("0", 80) + ",1.5", { 0.25f, 1.5f } },
    };
    for (const auto& c : cases)
    {
        auto p = makeBelltrove();
        // 0.7 is neither the default 1 nor the 0 of an empty token, so a bell that was wrongly
        // reset or overwritten stands out.
        for (int i = 0; i < maxBells; ++i)
            p->setBellVolumeMultiplier (i, 0.7f);
        auto xml = stateXml (*p);
        xml->setAttribute ("bellVolumeMultipliers", c.text);
        restoreXml (*p, *xml);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ (p->getBellVolumeMultiplier ((int) i), c.expected[i]) << c.what << " bell " << i;
        for (int i = (int) c.expected.size(); i < maxBells; ++i)
            ASSERT_FLOAT_EQ (p->getBellVolumeMultiplier (i), 0.7f) << c.what << " bell " << i;
        // Whatever was read, the bells stay finite and sound.
        const auto out = runSignal (*p, noise (4800));
        for (float s : out)
            ASSERT_TRUE (std::isfinite (s)) << c.what;
    }

    // A megabyte of commas: 128 empty tokens, read without splitting it all.
    const auto commas = juce::String::repeatedString (",", 1 << 20);
    // Calls the reader directly, because its count of scanned tokens cannot be seen through a
    // restored state.
    std::array<std::atomic<float>, maxBells> read;
    size_t scanned = 0;
    EXPECT_EQ (brvl_belltrove::readBellMultipliers (commas, read, &scanned), maxBells);
    // The text holds 1048577 empty tokens, so a count of 128 shows that the work is bounded by the
    // bells and not by the length of the text.
    EXPECT_EQ (scanned, (size_t) maxBells) << "the reader stops after the last bell";
    auto p = makeBelltrove();
    auto xml = stateXml (*p);
    xml->setAttribute ("bellFrequencyMultipliers", commas);
    restoreXml (*p, *xml);
    // Bells 0 and 127 are the ends of the range; both read an empty token, which is 0.
    EXPECT_EQ (p->getBellFrequencyMultiplier (0), 0.0f);
    EXPECT_EQ (p->getBellFrequencyMultiplier (127), 0.0f);
    const auto out = runSignal (*p, noise (4800));
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
}

// Each hostile input leaves the table, the bells and the sound that were
// there, and ends at once.
TEST (BelltroveState, HostileTablesPathsAndStatesKeepWhatWasThere)
{
    TemporaryFolder temp;
    const auto saw = frames ({ sawCycle(), sawCycle() });
    // A pipe with a .wav name. Opening it for reading with no writer would normally block, so a
    // loader that tried would hang the test.
    const auto fifo = temp.folder.getChildFile ("table.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto textFile = temp.folder.getChildFile ("words.wav");
    textFile.replaceWithText ("this is not a sound");

    struct Case
    {
        const char* what;
        std::function<void (BelltroveAudioProcessor&)> act;
        // False for the cases that restore a state with another path in it. For those the path is
        // not checked, only the table, the bells and the sound.
        bool pathKept;
    };
    // Restores the processor's own state with only the path changed, so any other difference
    // afterwards comes from handling that path. The inner lambda copies the path, because it runs
    // long after the argument is gone.
    const auto withPath = [] (const juce::String& path) {
        return [path] (BelltroveAudioProcessor& p) {
            auto xml = stateXml (p);
            xml->setAttribute ("wavetableFilePath", path);
            restoreXml (p, *xml);
        };
    };
    const auto rawState = [] (juce::MemoryBlock bytes) {
        return [bytes] (BelltroveAudioProcessor& p) { p.setStateInformation (bytes.getData(), (int) bytes.getSize()); };
    };
    // Well-formed state data whose root tag is not PARAMETERS, so it has to be refused by its tag
    // and not by a parse error.
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("PARAMS"), foreign);
    const Case cases[] = {
        { "a 100 M-sample embedded sample",
          [] (BelltroveAudioProcessor& p) {
              // Far more than the 16777216 samples a long file is cut to. An embedded sample of
              // this size is refused as a whole, not shortened.
              auto huge = std::make_shared<juce::AudioBuffer<float>> (1, 100000000);
              brvl_belltrove::setBelltroveWavetableSample (p, huge, 44100.0);
          },
          true },
        { "a buffer shorter than a frame",
          [] (BelltroveAudioProcessor& p) {
              // 1000 samples do not fill one frame of 2048, so there is nothing to scan.
              brvl_belltrove::setBelltroveWavetableSample (p, std::make_shared<juce::AudioBuffer<float>> (1, 1000), 44100.0);
          },
          true },
        { "a FIFO", withPath (fifo.getFullPathName()), false },
        { "a relative path", withPath ("tables/saw.wav"), false },
        { "a folder", withPath (temp.folder.getFullPathName()), false },
        { "text named .wav", [textFile] (BelltroveAudioProcessor& p) { EXPECT_FALSE (p.loadWavetableFile (textFile, true)); }, true },
        { "a state that is not XML", rawState (juce::MemoryBlock ("garbage", 7)), true },
        { "another processor's tree", rawState (foreign), true },
        { "a truncated state", [] (BelltroveAudioProcessor& p) {
              const auto s = stateOf (p);
              // Passes only the first half of the processor's own state, so the data begins
              // correctly and then breaks off.
              p.setStateInformation (s.getData(), (int) s.getSize() / 2);
          }, true },
    };
    for (const auto& c : cases)
    {
        // Two alike; the hostile input reaches one of them.
        auto setUp = [&saw] {
            auto p = makeBelltrove();
            setPlain (*p, "wavetableMode", 2.0f);
            EXPECT_TRUE (p->setWavetableData (saw.data(), (int) saw.size(), "saw", "/tables/saw.wav", true));
            p->setBellMuted (5, true);
            // The bells as a state holds them (six digits), so restoring one
            // changes nothing of them.
            const auto s = stateOf (*p);
            p->setStateInformation (s.getData(), (int) s.getSize());
            return p;
        };
        // The twin goes through the same setup but never meets the hostile input. It is the
        // reference for the sound at the end of the loop.
        auto p = setUp(), twin = setUp();
        const auto table = p->getWavetable();
        const auto bells = volumes (*p), tuned = tunings (*p);

        // The counters already include the setup, so only their change across the hostile call
        // counts.
        const auto workBefore = p->getWavetableWork();
        c.act (*p);
        const auto work = p->getWavetableWork();
        EXPECT_EQ (work.framesAnalysed, workBefore.framesAnalysed) << c.what << ": refused before any analysis";
        // The allowance is the 19 bytes of the text file, the one input here that may be opened
        // and read before it is refused.
        EXPECT_LE (work.fileBytesRead - workBefore.fileBytesRead, textFile.getSize())
            << c.what << ": no pipe, folder or path elsewhere is read";

        // Compares the table pointers, not the contents, so reloading an equal table would fail
        // too.
        EXPECT_EQ (p->getWavetable(), table) << c.what;
        EXPECT_EQ (volumes (*p), bells) << c.what;
        EXPECT_EQ (tunings (*p), tuned) << c.what;
        EXPECT_TRUE (p->isBellMuted (5)) << c.what;
        if (c.pathKept)
            EXPECT_EQ (p->getWavetableFilePath(), "/tables/saw.wav") << c.what;
        const auto in = noise (4800);
        // An exact match with the twin also covers state that has no getter here.
        EXPECT_EQ (runSignal (*p, in), runSignal (*twin, in)) << c.what;
    }
}

// A state may name Root twice; the parameter plays the last one. A key's
// Root, saved on the message thread or off it, must come back from the save,
// and the save must read back to itself.
TEST (BelltroveState, AKeysRootIsSavedWhereTheParameterReadsIt)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> roots; // the state's Root children, in order
        bool offTheMessageThread;
    };
    const Case cases[] = {
        { "one Root, saved on the message thread", { "300" }, false },
        { "one Root, saved off it", { "300" }, true },
        { "two Roots, saved on the message thread", { "300", "700" }, false },
        { "two Roots, saved off it", { "300", "700" }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeBelltrove();
        auto xml = stateXml (*p);
        // The first value goes into the Root that the state already has. Further values are
        // appended as new children, so the last one in the list is also the last in the tree.
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "root")
                child->setAttribute ("value", c.roots.front());
        for (size_t i = 1; i < c.roots.size(); ++i)
        {
            auto* extra = xml->createNewChildElement ("PARAM");
            extra->setAttribute ("id", "root");
            extra->setAttribute ("value", c.roots[i]);
        }
        restoreXml (*p, *xml);
        EXPECT_NEAR (plainOf (*p, "root"), juce::String (c.roots.back()).getFloatValue(), 0.01f);

        // Key 69 is A4, 440 Hz, which differs from every Root in the cases. If the save put it
        // only into the first of two Roots, the restored parameter would read 700 from the second.
        keyDown (*p, 69);
        juce::MemoryBlock saved;
        if (c.offTheMessageThread)
            std::thread ([&] { p->getStateInformation (saved); }).join();
        else
            p->getStateInformation (saved);

        auto q = makeBelltrove();
        q->setStateInformation (saved.getData(), (int) saved.getSize());
        EXPECT_NEAR (plainOf (*q, "root"), 440.0f, 0.01f);
        const auto again = stateOf (*q);
        auto r = makeBelltrove();
        r->setStateInformation (again.getData(), (int) again.getSize());
        // Saving, restoring and saving again must give the same bytes, so a state does not drift
        // as a project is saved repeatedly.
        EXPECT_EQ (stateOf (*r), again);
        EXPECT_NEAR (plainOf (*r, "root"), 440.0f, 0.01f);
    }
}

TEST (BelltroveState, ANanParameterKeepsItsValue)
{
    // A number past the float range counts as no number: the state saved
    // after it reads back to the same bytes.
    for (const char* text : { "nan", "1e83" })
    {
        SCOPED_TRACE (text);
        auto p = makeBelltrove();
        // 20 differs from the default of 12, so falling back to the default would show as a
        // failure.
        setPlain (*p, "level", 20.0f);
        auto xml = stateXml (*p);
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute ("id") == "level")
                child->setAttribute ("value", text);
        restoreXml (*p, *xml);
        EXPECT_FLOAT_EQ (plainOf (*p, "level"), 20.0f);
        juce::MemoryBlock saved;
        p->getStateInformation (saved);
        auto q = makeBelltrove();
        q->setStateInformation (saved.getData(), (int) saved.getSize());
        juce::MemoryBlock again;
        q->getStateInformation (again);
        EXPECT_EQ (again, saved);
    }
    auto p = makeBelltrove();
    // Typed into a knob's box, the text keeps the value too.
    auto* level = p->apvts.getParameter ("level");
    // Both sides are normalised values. Text that is not a number gives back the current value, so
    // the knob does not move.
    EXPECT_FLOAT_EQ (level->getValueForText ("nan"), level->getValue());
}

// A saved path whose file is gone survives as text, and the table comes back
// from the patch through the exchange.
TEST (BelltroveState, AGonePathSurvivesAndTheExchangeCarriesTheSamples)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("gone.wav");
    ASSERT_TRUE (writeWav (file, frames ({ sawCycle(), sineCycle() })));
    auto p = makeBelltrove();
    ASSERT_TRUE (p->loadWavetableFile (file, true));
    const auto state = stateOf (*p);
    double rate = 0.0;
    // Fills in the rate as well as returning the samples. They are fetched while the table is
    // loaded, and do not need the file once it is deleted.
    auto sample = brvl_belltrove::getBelltroveWavetableSample (*p, rate);
    ASSERT_NE (sample, nullptr);
    EXPECT_EQ (rate, 44100.0);
    EXPECT_EQ (sample->getNumSamples(), 4096);
    file.deleteFile();

    auto q = makeBelltrove();
    q->setStateInformation (state.getData(), (int) state.getSize());
    // The file is gone, so no table loads, but the path stays and the bells come from the
    // multipliers in the state.
    EXPECT_EQ (q->getWavetableFrameCount(), 0);
    EXPECT_EQ (q->getWavetableFilePath(), file.getFullPathName());
    const auto restored = volumes (*q);
    brvl_belltrove::setBelltroveWavetableSample (*q, sample, rate);
    EXPECT_EQ (q->getWavetableFrameCount(), 2);
    // The exchange passes only samples and a rate, so the name has to come from the path that was
    // kept.
    EXPECT_EQ (q->getWavetableName(), "gone.wav");
    EXPECT_EQ (volumes (*q), restored); // not applied again: the state's bells stay
    // With the samples back, saving gives the same bytes as the processor that loaded the file.
    EXPECT_EQ (stateOf (*q), stateOf (*p));

    // 3000 samples: one frame, and all 3000 come back.
    std::vector<float> odd (3000, 0.1f);
    auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, 3000);
    buffer->copyFrom (0, 0, odd.data(), 3000);
    // 3000 samples are one frame of 2048 and 952 left over. The remainder is not scanned but must
    // still be handed back, or each pass through the exchange would shorten the sample.
    brvl_belltrove::setBelltroveWavetableSample (*q, buffer, 44100.0);
    EXPECT_EQ (q->getWavetableFrameCount(), 1);
    EXPECT_EQ (brvl_belltrove::getBelltroveWavetableSample (*q, rate)->getNumSamples(), 3000);
}
