// Gullwind's user samples: reading files with their checks and clean-up,
// names and root keys, the proposed settings, the sample wave, and restoring
// stored slots from states that may be damaged or hostile.

#include "GullwindTestSupport.h"
#include "TestSupport.h"
#include "engine/PatchFiles.h"
#include "hosted/gullwind/engine/SampleWaves.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/engine/WaveBank.h"

#include <gtest/gtest.h>

using namespace brvl_gullwind::gwnd;
using namespace gullwind_test;
using brimvale::test::TemporaryFolder;

namespace
{
// Writes the bytes as they are, whatever the extension promises, so a test can put plain words
// into a ".wav". The returned file goes straight to the loader.
juce::File writeFile (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    const auto f = folder.getChildFile (name);
    f.replaceWithData (bytes.getData(), bytes.getSize());
    return f;
}

// A "UserWaves" element with one child; `extra` sets attributes on it.
std::unique_ptr<juce::XmlElement> userWaves (const std::function<void (juce::XmlElement&)>& fill)
{
    // The list owns the new child; `fill` only borrows it to set attributes and add an "Audio"
    // element.
    auto list = std::make_unique<juce::XmlElement> ("UserWaves");
    fill (*list->createNewChildElement ("Wave"));
    return list;
}
} // namespace

TEST (GullwindSamples, FilesAreCheckedInOrderAndSayWhy)
{
    TemporaryFolder temp;
    // Kept in named strings because the table below stores the bare pointers from toRawUTF8, which
    // stay valid only while these strings live unchanged.
    const juce::String notAudio = "This is not an audio file Gullwind can read (WAV, AIFF, FLAC, Ogg Vorbis or MP3).";
    const juce::String badRate = "The file's sample rate is not usable.";
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* error; // empty: loads
    };
    const juce::String text ("just some words");
    // Rates from 4000 to 400000 Hz load, both ends included, and one hertz outside is refused. The
    // two refused takes hold 4000 good samples each, so nothing but the rate can fail them. 63
    // samples count as no audio, while 4800 zeros count as audio that is silent.
    const Case cases[] = {
        { "text.wav", juce::MemoryBlock (text.toRawUTF8(), (size_t) text.length()), notAudio.toRawUTF8() },
        { "slow.wav", encodeSound (sine (100, 3999, 4000), 3999), badRate.toRawUTF8() },
        { "edge-low.wav", encodeSound (sine (100, 4000, 4000), 4000), "" },
        { "edge-high.wav", encodeSound (sine (1000, 400000, 4000), 400000), "" },
        { "fast.wav", encodeSound (sine (1000, 400001, 4000), 400001), badRate.toRawUTF8() },
        { "short.wav", encodeSound (sine (440, 48000, 63), 48000), "The file holds no audio." },
        { "zeros.wav", encodeSound (std::vector<float> (4800, 0.0f), 48000), "The file is silent." },
        { "claims-4gb.wav", waveClaimingFourGigabytes(), "The file holds no audio." },
    };
    // A failure replaces the text the caller passed in; a success leaves it.
    const juce::String before ("a text from before");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set again for each file, so a message left by the previous case cannot pass for this
        // one's.
        juce::String error = before;
        const auto sample = loadSampleFile (writeFile (temp.folder, c.name, c.bytes), 60.0, error);
        EXPECT_EQ (error, juce::String (c.error).isEmpty() ? before : juce::String (c.error));
        EXPECT_EQ (sample != nullptr, juce::String (c.error).isEmpty());
    }
    juce::String error;
    EXPECT_EQ (loadSampleFile (temp.folder.getChildFile ("missing.wav"), 60.0, error), nullptr);
    EXPECT_EQ (error, "The file could not be opened.");
}

TEST (GullwindSamples, LoadingMixesTrimsNormalisesAndNamesTheSample)
{
    TemporaryFolder temp;
    const double rate = 48000.0;
    // Half a second of silence, one second of tone, a long silent tail.
    std::vector<float> x ((size_t) (rate * 3), 0.0f);
    // 48000 samples at a quarter of full scale, copied to samples 24000 to 72000 of 144000; the
    // remaining 1.5 seconds stay silent.
    const auto tone = sine (220, rate, (int) rate, 0.25f);
    std::copy (tone.begin(), tone.end(), x.begin() + (size_t) (rate / 2));
    // Two audio extensions in a row: both must go for the name to come out as "Pad C3".
    const auto file = writeFile (temp.folder, "Pad C3.wav.flac", encodeSound (x, rate, 2, true));

    juce::String error;
    const auto sample = loadSampleFile (file, 60.0, error);
    ASSERT_NE (sample, nullptr) << error;
    EXPECT_EQ (sample->name, "Pad C3");
    EXPECT_EQ (sample->sampleRate, rate);
    // Trimmed to 2 ms before the tone and 10 ms after it.
    EXPECT_NEAR ((double) sample->samples.size(), rate * (1.0 + 0.012), rate * 0.002);
    float peak = 0.0f;
    for (float v : sample->samples)
        peak = std::max (peak, std::abs (v));
    // Normalising lifts the peak from 0.25 to 0.98, just under full scale.
    EXPECT_NEAR (peak, 0.98f, 1e-3f);
    EXPECT_EQ (sample->contentId, sampleContentId (sample->fileData));
    // C3 is note 48, read from the name. The tone itself is 220 Hz, note 57, so a note in the name
    // wins over the detected pitch.
    EXPECT_EQ (suggestSampleSettings (*sample).root, 48);

    // The stored bytes decode back to the same sample.
    const auto again = sampleDataFromBytes (sample->fileData, "Pad C3");
    ASSERT_NE (again, nullptr);
    // Fatal on a mismatch, because sample 1000 is read from both next.
    ASSERT_EQ (again->samples.size(), sample->samples.size());
    EXPECT_NEAR (again->samples[1000], sample->samples[1000], 1e-5f);
    // Written out as a literal, so a change in how ids are made fails here; the comparison above
    // computes both sides with the same function and would still agree.
    EXPECT_EQ (sampleContentId (juce::MemoryBlock()), "14650fb0739d0383-0");

    // Stored bytes get no rate check and keep their whole length: a 3000 Hz
    // take, a very fast one and 70 seconds come back as they were stored.
    for (const auto& [rate, seconds] : std::vector<std::pair<int, int>> { { 3000, 1 }, { 400001, 1 }, { 8000, 70 } })
    {
        // 3000 and 400001 Hz are rates that loadSampleFile refuses, and the last pair makes 8000 *
        // 70 = 560000 samples. States that already hold such takes must still open.
        const auto stored = sampleDataFromBytes (encodeSound (sine (100, rate, rate * seconds), rate), "Slow");
        ASSERT_NE (stored, nullptr) << rate;
        EXPECT_EQ (stored->sampleRate, (double) rate);
        EXPECT_EQ ((int) stored->samples.size(), rate * seconds) << rate;
        EXPECT_EQ (stored->name, "Slow");
    }
}

TEST (GullwindSamples, NoteNamesAreFoundInTheName)
{
    struct Case
    {
        const char* name;
        int note;
    };
    // A note is 12 * (octave + 1) plus its semitone: C3 is 48 and Eb-1 is 3. The hyphen is a minus
    // in "Eb-1" but a separator in "Voice-A4", and "s" means sharp. A letter touching the note on
    // either side rules it out ("CC4", "B2b"), the last note found wins ("x C4 and D5" gives D5),
    // and A9 would be 129, past the MIDI range, so it gives -1.
    const Case cases[] = { { "Pad C3", 48 },   { "Voice-A4", 69 }, { "B2b", -1 },       { "C#4", 61 },
                           { "Eb-1", 3 },      { "gs3", 56 },      { "CC4", -1 },       { "x C4 and D5", 74 },
                           { "G9", 127 },      { "A9", -1 },       { "E2 bass", 40 },   { "Snare", -1 } };
    for (const auto& c : cases)
        EXPECT_EQ (noteFromName (c.name), c.note) << c.name;
    // The folder's name plays no part, or every file in "E2 bass" would be given that root.
    EXPECT_EQ (sampleNameFromFile (juce::File ("/Loops/E2 bass/pad.wav")), "pad");
    // Nothing is left once the extension is gone, so a fixed name steps in.
    EXPECT_EQ (sampleNameFromFile (juce::File ("/x/.wav")), "Sample");
    // Extensions are matched in any case, and one that is not an audio type, like ".raw", stays in
    // the name.
    EXPECT_EQ (sampleNameFromFile (juce::File ("/x/take.raw.WAV")), "take.raw");
    // Backslashes separate folders on every platform, so a Windows path inside the name is cut
    // down to its last part.
    EXPECT_EQ (sampleNameFromFile (juce::File ("/x/C:\\Loops\\Pad C3.wav.flac")), "Pad C3");
}

TEST (GullwindSamples, SettingsAreProposedFromLengthLoudnessAndPitch)
{
    // The default name "take" holds no note, which leaves the pitch as the source of the root.
    auto make = [] (std::vector<float> x, const char* name = "take") {
        SampleData s;
        s.samples = std::move (x);
        s.sampleRate = 48000.0;
        s.name = name;
        return s;
    };
    // 9600 samples are 0.2 seconds: too short to be given a loop.
    const auto shortOne = suggestSampleSettings (make (sine (440, 48000, 9600)));
    EXPECT_EQ (shortOne.loop, 0);
    EXPECT_EQ (shortOne.root, 69) << "detected from the pitch";

    // Two seconds at a steady level get a loop, starting at 0.4 of the length with a crossfade of
    // 150.
    const auto sustained = suggestSampleSettings (make (sine (440, 48000, 96000)));
    EXPECT_EQ (sustained.loop, 1);
    EXPECT_FLOAT_EQ (sustained.loopStart, 0.4f);
    EXPECT_FLOAT_EQ (sustained.xfade, 150.0f);

    auto decaying = sine (440, 48000, 96000);
    // The level falls by a factor of e every 0.2 seconds, ten times over the take. It is as long
    // as the sustained one, so the loudness alone must decide against the loop.
    for (size_t i = 0; i < decaying.size(); ++i)
        decaying[i] *= std::exp (-(float) i / 9600.0f);
    EXPECT_EQ (suggestSampleSettings (make (decaying)).loop, 0);
    // F#2 is 36 + 6 = 42; the 440 Hz tone would have given 69.
    EXPECT_EQ (suggestSampleSettings (make (sine (440, 48000, 96000), "Bell F#2")).root, 42);
}

TEST (GullwindSamples, SampleWavesLoopOrFadeAsTheirSettingsSay)
{
    SampleData s;
    // 100 samples a cycle, so the 1000 samples hold ten whole cycles.
    s.samples = sine (441, 44100, 1000);
    s.sampleRate = 44100.0;

    SampleSettings oneShot;
    oneShot.loop = 0;
    const auto shot = buildSampleWave (s, oneShot);
    ASSERT_EQ (shot->zones.size(), 1u);
    EXPECT_TRUE (shot->oneShot);
    // A loop start at the sample's length leaves nothing to repeat, and the last sample is faded
    // to exactly zero so that the end does not click.
    EXPECT_EQ (shot->zones[0].loopStart, 1000);
    EXPECT_EQ (shot->zones[0].levels[0].back(), 0.0f);

    SampleSettings late;
    late.loopStart = 0.99f;
    const auto looped = buildSampleWave (s, late);
    // 0.99 of 1000 would be 990; the start is pulled back to 968 at most, so the loop keeps at
    // least 32 samples.
    EXPECT_LE (looped->zones[0].loopStart, 968);
    EXPECT_EQ (looped->zones[0].loopEnd, 1000);
    // The root was not set here, so this is the default one: note 60, middle C.
    EXPECT_NEAR (looped->zones[0].rootFrequency, 261.63f, 0.01f);

    SampleSettings nonsense;
    nonsense.loopStart = std::nanf ("");
    nonsense.xfade = std::numeric_limits<float>::infinity();
    nonsense.root = 400;
    const auto cleaned = buildSampleWave (s, nonsense);
    // NaN falls back to 0.5, half of 1000 samples. The root of 400 is held to note 127, about
    // 12544 Hz, and the infinite crossfade must not reach the levels as NaN or infinity.
    EXPECT_EQ (cleaned->zones[0].loopStart, 500);
    EXPECT_NEAR (cleaned->zones[0].rootFrequency, 440.0f * std::pow (2.0f, (127 - 69) / 12.0f), 1.0f);
    for (float v : cleaned->zones[0].levels[0])
        ASSERT_TRUE (std::isfinite (v));

    SampleData tiny;
    tiny.samples.assign (63, 0.5f);
    // Too short a sample still gives a wave object, only with no zones in it, so callers have to
    // check the zones and not just the pointer.
    EXPECT_TRUE (buildSampleWave (tiny, {})->zones.empty());
}

TEST (GullwindSamples, StoredSlotsRestoreWithTheirLimits)
{
    WaveBank bank;
    const auto good = encodeSound (sine (220, 48000, 48000), 48000);
    // The list is gone when this returns, so what the tests read from the bank afterwards cannot
    // depend on the XML. One bank serves all the calls, because each restore has to replace what
    // the one before left.
    auto restore = [&bank] (const std::function<void (juce::XmlElement&)>& fill) {
        auto list = userWaves (fill);
        bank.restoreUserWaves (list.get());
    };

    // With no "kind" the slot is a generated wave. The archetype 99 is held to 13, the largest
    // 32-bit seed must survive without turning negative, and a missing name becomes "User" with
    // the slot counted from 1.
    restore ([] (juce::XmlElement& e) {
        e.setAttribute ("slot", 3);
        e.setAttribute ("archetype", 99);
        e.setAttribute ("seed", "4294967295");
    });
    EXPECT_EQ (bank.getSlot (3).kind, generatedWave);
    EXPECT_EQ (bank.getSlot (3).archetype, 13);
    EXPECT_EQ (bank.getSlot (3).seed, 4294967295u);
    EXPECT_EQ (bank.getSlot (3).name, "User 4");

    // 16 and -1 lie just outside the slots 0 to 15. "x" and "" would read as 0 in a plain
    // conversion to a number, so they must be recognised as no number at all rather than fill slot
    // 0.
    for (const char* slot : { "16", "-1", "x", "" })
    {
        restore ([slot] (juce::XmlElement& e) { e.setAttribute ("slot", slot); });
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (bank.getSlot (i).kind, emptySlot) << slot;
    }

    restore ([&] (juce::XmlElement& e) {
        e.setAttribute ("slot", 0);
        e.setAttribute ("name", "Low A");
        e.setAttribute ("kind", "sample");
        e.setAttribute ("root", 500);
        e.setAttribute ("loopStart", 2.0);
        e.setAttribute ("xfade", -5.0);
        e.createNewChildElement ("Audio")->addTextElement (good.toBase64Encoding());
    });
    const auto& sampled = bank.getSlot (0);
    ASSERT_EQ (sampled.kind, sampleWave);
    EXPECT_EQ (sampled.name, "Low A");
    // Values out of range are moved to the nearest limit instead of costing the user the sample:
    // 500 to 127, 2.0 to 0.98 and -5 to 0.
    EXPECT_EQ (sampled.settings.root, 127);
    EXPECT_FLOAT_EQ (sampled.settings.loopStart, 0.98f);
    EXPECT_FLOAT_EQ (sampled.settings.xfade, 0.0f);
    // The same id shows that the bytes came through the Base64 text unchanged.
    EXPECT_EQ (sampled.sample->contentId, sampleContentId (good));

    restore ([&] (juce::XmlElement& e) {
        e.setAttribute ("slot", 1);
        e.setAttribute ("kind", "sample");
        e.setAttribute ("loopStart", "nan");
        e.createNewChildElement ("Audio")->addTextElement (good.toBase64Encoding());
    });
    // NaN has no nearest limit, so the loop start takes its default.
    EXPECT_FLOAT_EQ (bank.getSlot (1).settings.loopStart, 0.5f);
    EXPECT_EQ (bank.getSlot (0).kind, emptySlot) << "unlisted slots become empty";
}

// A state holding more stored audio than a bank keeps (only a hand-made one
// can) fills the slots in order while it fits; the slot past the bound stays
// empty, and the load report names it.
TEST (GullwindSamples, StoredAudioPastTheBanksBoundIsLeftOutAndNamed)
{
    WaveBank bank;
    const auto good = encodeSound (sine (220, 48000, 48000), 48000);
    // Room for exactly two copies: the second one reaches the limit and is still kept, the third
    // would pass it.
    bank.storedSampleLimit = good.getSize() * 2;
    auto list = std::make_unique<juce::XmlElement> ("UserWaves");
    for (int slot : { 0, 1, 2 })
    {
        auto* e = list->createNewChildElement ("Wave");
        e->setAttribute ("slot", slot);
        e->setAttribute ("kind", "sample");
        e->createNewChildElement ("Audio")->addTextElement (good.toBase64Encoding());
    }
    // In place before the restore, so that it catches the notes made during it.
    StateNoteScope notes;
    bank.restoreUserWaves (list.get());
    EXPECT_EQ (bank.getSlot (0).kind, sampleWave);
    EXPECT_EQ (bank.getSlot (1).kind, sampleWave);
    EXPECT_EQ (bank.getSlot (2).kind, emptySlot);
    // The report counts slots from 1, so index 2 is "wave slot 3".
    EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
               "holds more stored sample audio than a bank keeps; wave slot 3 was left out.");
}

TEST (GullwindSamples, HostileStoredAudioLeavesTheSlotEmptyAndMemoryAlone)
{
    // JUCE's Base64 text starts with the decoded size and a dot, so the first four lie about the
    // size or the data: two billion bytes, a negative count, no data, and characters outside the
    // alphabet. The last two decode properly but hold audio headers that claim far more than
    // follows.
    const juce::String hostileTexts[] = { "2000000000.x", "-1.x", "5.", "12.!!!!!!!!!!!!!!!!",
                                          waveClaimingFourGigabytes().toBase64Encoding(),
                                          juce::MemoryBlock ("RIFF\xff\xff\xff\x7fWAVE", 12).toBase64Encoding() };
    for (const auto& text : hostileTexts)
    {
        SCOPED_TRACE (text.substring (0, 24));
        WaveBank bank;
        auto list = userWaves ([&text] (juce::XmlElement& e) {
            e.setAttribute ("slot", 2);
            e.setAttribute ("kind", "sample");
            e.createNewChildElement ("Audio")->addTextElement (text);
        });
        StateNoteScope notes;
        // 50 << 20 is 50 MiB, far below the two billion bytes the first text announces, so a
        // restore that believed such a claim would run into the limit. The list is built
        // beforehand, outside it.
        EXPECT_NO_THROW (withAddressSpaceHeadroom ((size_t) 50 << 20, [&] { bank.restoreUserWaves (list.get()); }));
        EXPECT_EQ (bank.getSlot (2).kind, emptySlot);
        // The load report names the slot it could not fill.
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
                   "holds a stored sample in wave slot 3 that could not be read; the slot was left empty.");
    }
}

TEST (GullwindSamples, SixteenMinuteLongHighRateTakesAllFitTheBank)
{
    // A minute at 192 kHz stored in 24 bits is about 34.6 MB; fifteen of them
    // fill fifteen slots (their bytes only reserved, never written), and a
    // file loaded into the last slot still finds room.
    WaveBank bank;
    // User slots come right after the catalogue in the wave numbering, so slot 15 is catalogueSize
    // + 15.
    const int catalogueSize = (int) getWaveCatalogue().size();
    for (int slot = 0; slot < 15; ++slot)
    {
        auto take = std::make_shared<SampleData>();
        take->sampleRate = 192000.0;
        take->samples = sine (440.0, 192000.0, 4096);
        // 60 * 192000 * 3 + 44 = 34560044 bytes, about 518 MB for fifteen takes. `false` leaves
        // the memory uncleared; the size is what matters, and the 4096 samples above keep the wave
        // itself small.
        take->fileData.setSize ((size_t) (60 * 192000 * 3 + 44), false);
        // The takes share the same samples, so the id is what tells them apart.
        take->contentId = "take-" + juce::String (slot);
        ASSERT_EQ (bank.setSampleSlot (take, { 69, 1, 0.5f, 80.0f }, "Take", slot), catalogueSize + slot);
    }
    TemporaryFolder temp;
    const auto file = writeFile (temp.folder, "Last Take A4.wav", encodeSound (sine (440.0, 48000.0, 48000), 48000.0));
    juce::String error;
    // Success returns the wave's index and leaves the error text empty.
    EXPECT_EQ (bank.loadUserWave (file, 15, error), catalogueSize + 15) << error;
    EXPECT_TRUE (error.isEmpty()) << error;
    EXPECT_EQ (bank.getSlot (15).kind, sampleWave);
    EXPECT_TRUE (bank.waitForBuilds());
}
