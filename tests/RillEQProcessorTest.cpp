// RillEQ's processor and curves: the bells it designs from its parameters and
// curves, the curve clocks and smoothing, wavetables read from files, and the
// audio staying finite whatever arrives.

#include "RillEQTestRig.h"
#include "SignalTestSupport.h"
#include "TestSupport.h"
#include "engine/PatchFiles.h"
#include "hosted/rilleq/RillCurves.h"

#include <sys/stat.h>

using namespace RillEQTest;
using namespace brvl_rilleq;
using brimvale::test::TemporaryFolder;

namespace
{
// A table of `frames` frames, each filled with `value`, installed as the
// curve's wavetable through the state path (FLAC text).
void installConstantTable (RillEQAudioProcessor& p, int band, int curve, float value, int frames = 1)
{
    juce::AudioBuffer<float> audio (1, frames * frameLength);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, value);
    WavetableSet set;
    ASSERT_TRUE (set.loadFromBuffer (audio, {}));
    ASSERT_TRUE (p.loadWavetableData (band, curve, set.encodeAsFlac(), "const", {}));
}

struct TempoHead : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};
} // namespace

TEST (RillEQProcessor, DefaultsPassTheSignalUnchangedAndOneBandLiftsItsSine)
{
    RillEQAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    juce::Random random (69);
    std::vector<float> noise (4800);
    for (auto& s : noise)
        s = random.nextFloat() * 2.0f - 1.0f;
    const auto out = processSignal (p, noise);
    float worst = 0.0f;
    for (size_t i = 0; i < noise.size(); ++i)
        worst = std::max (worst, std::abs (out[i] - noise[i]));
    EXPECT_LT (worst, 1e-5f);

    setPlain (p, "f1_gain", 12.0f);
    const auto sine = brimvale::test::sineTone (1000.0, 48000.0, 48000, 0.25f);
    const auto lifted = processSignal (p, sine);
    const double gain = brimvale::test::toneAmplitude (lifted, 1000.0, 48000.0, 24000)
                        / brimvale::test::toneAmplitude (sine, 1000.0, 48000.0, 24000);
    EXPECT_NEAR (brimvale::test::toDb (gain), 12.0, 0.1);
}

// What an active curve makes of its band's setting: the targets published
// after one block and, for the frequency, the design at the rate.
TEST (RillEQProcessor, CurvesDriveTheirSettingsWithinTheirRanges)
{
    struct Case
    {
        const char* what;
        int curve;
        float drawn; // all points; NaN: a table of zeros (plays 0.5)
        float gain;
        double rate;
        float expectedTarget, expectedDesign;
    };
    const Case cases[] = {
        { "gain curve at the top, Gain +10", 1, 1.0f, 10.0f, 48000.0, 24.0f, 24.0f },
        { "gain curve at the bottom, Gain +10", 1, 0.0f, 10.0f, 48000.0, -14.0f, -14.0f },
        { "freq curve at 0.5", 0, NAN, 0.0f, 48000.0, 632.456f, 632.456f },
        { "freq curve at the top, 44.1 kHz", 0, 1.0f, 0.0f, 44100.0, 20000.0f, 19845.0f },
        { "Q curve at the top", 2, 1.0f, 0.0f, 48000.0, 2.828f, 2.828f },
        { "Q curve at the bottom", 2, 0.0f, 0.0f, 48000.0, 0.17675f, 0.17675f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RillEQAudioProcessor p;
        p.prepareToPlay (c.rate, 32);
        setPlain (p, "f1_gain", c.gain);
        if (std::isnan (c.drawn))
            installConstantTable (p, 1, c.curve, 0.0f);
        else
            p.getCurve (1, c.curve).fill (c.drawn);
        runBlocks (p, 1);
        EXPECT_NEAR (p.getCurvePlayhead (1, c.curve).target, c.expectedTarget, 1e-3f * std::abs (c.expectedTarget));
        const auto d = p.getBandDesign (1);
        const float designed = c.curve == 0 ? d.frequency : (c.curve == 1 ? d.gainDb : d.q);
        EXPECT_NEAR (designed, c.expectedDesign, 1e-3f * std::abs (c.expectedDesign));
    }
}

TEST (RillEQProcessor, ACurveActsOnceAPointLeavesHalfByMoreThanAHairsbreadth)
{
    for (const auto& [point, active] : { std::pair { 0.50005f, false }, { 0.5005f, true } })
    {
        RillEQAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        setPlain (p, "f0_freq", 500.0f);
        p.getCurve (0, 0).set (40, point);
        runBlocks (p, 1);
        const float target = p.getCurvePlayhead (0, 0).target;
        if (active)
            EXPECT_NEAR (target, 632.5f, 2.0f);
        else
            EXPECT_FLOAT_EQ (target, 500.0f);
    }
}

TEST (RillEQProcessor, ClocksRunOverTimeOrTheSyncedDivision)
{
    EXPECT_EQ (getSyncDivisions().size(), 27u);
    EXPECT_EQ (getSyncDivisions()[6].name, "1/8");
    EXPECT_EQ (getSyncDivisions()[26].name, "8/1D");
    EXPECT_DOUBLE_EQ (divisionSeconds (9, 120.0), 0.5);   // 1/4
    EXPECT_DOUBLE_EQ (divisionSeconds (26, 120.0), 24.0); // 8/1D
    EXPECT_DOUBLE_EQ (divisionSeconds (9, 0.5), 60.0);    // as 1 BPM
    EXPECT_DOUBLE_EQ (divisionSeconds (9, 0.0), 60.0);
    EXPECT_DOUBLE_EQ (divisionSeconds (9, std::numeric_limits<double>::infinity()), 0.0);
    EXPECT_DOUBLE_EQ (divisionSeconds (9, std::numeric_limits<double>::quiet_NaN()), 0.5);
    EXPECT_DOUBLE_EQ (divisionSeconds (-3, 120.0), divisionSeconds (0, 120.0));
    EXPECT_DOUBLE_EQ (divisionSeconds (99, 120.0), divisionSeconds (26, 120.0));

    RillEQAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    setPlain (p, "f2_q_sync", 1.0f);
    setPlain (p, "f2_q_syncdiv", 9.0f);
    EXPECT_DOUBLE_EQ (p.getCurvePeriodSeconds (2, 2), 0.5);
    EXPECT_DOUBLE_EQ (p.getCurvePeriodSeconds (0, 0), 2.0);

    // One second of 32-sample blocks: the 2 s clock is half way, the 0.5 s
    // one back at the start; a play head without a tempo leaves 120.
    TempoHead head;
    p.setPlayHead (&head);
    runBlocks (p, 1500);
    EXPECT_NEAR (p.getCurvePlayhead (0, 0).phase, 0.5, 1e-9);
    const double quarter = p.getCurvePlayhead (2, 2).phase;
    EXPECT_LT (std::min (quarter, 1.0 - quarter), 1e-9);
    EXPECT_EQ (p.getBpm(), 120.0);
    head.bpm = 90.0;
    runBlocks (p, 1);
    EXPECT_EQ (p.getBpm(), 90.0);
    head.bpm = {};
    runBlocks (p, 1);
    EXPECT_EQ (p.getBpm(), 90.0);
    // A tempo of 0 is the host's as well: the synced curve runs as at 1 BPM.
    // One that is no number leaves the last.
    head.bpm = 0.0;
    runBlocks (p, 1);
    EXPECT_EQ (p.getBpm(), 0.0);
    EXPECT_DOUBLE_EQ (p.getCurvePeriodSeconds (2, 2), 60.0);
    head.bpm = std::numeric_limits<double>::quiet_NaN();
    runBlocks (p, 1);
    EXPECT_EQ (p.getBpm(), 0.0);
    p.setPlayHead (nullptr);
}

// Above half the sample rate a digital bell has no response of its own: the
// graph shows the level it has at half the rate there, not the bell's mirror
// image (at 32 kHz a bell at 14 kHz would show a second one at 18 kHz).
TEST (RillEQProcessor, TheResponseAboveHalfTheRateIsThatAtHalfTheRate)
{
    RillEQAudioProcessor p;
    p.prepareToPlay (32000.0, 32);
    setPlain (p, "f0_freq", 14000.0f);
    setPlain (p, "f0_gain", 12.0f);
    setPlain (p, "f0_q", 4.0f);
    runBlocks (p, 1);
    const auto db = p.getBandResponseDb (0, { 14000.0, 16000.0, 18000.0, 20000.0 });
    EXPECT_NEAR (db[0], 12.0f, 0.01f);
    EXPECT_LT (db[1], db[0] - 3.0f);
    EXPECT_FLOAT_EQ (db[2], db[1]);
    EXPECT_FLOAT_EQ (db[3], db[1]);
}

TEST (RillEQProcessor, SettingsGlideWithATwelveMillisecondTimeConstant)
{
    RillEQAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    runBlocks (p, 1);
    EXPECT_FLOAT_EQ (p.getBandDesign (1).gainDb, 0.0f);
    setPlain (p, "f1_gain", 24.0f);
    runBlocks (p, 1);
    EXPECT_NEAR (p.getBandDesign (1).gainDb / 24.0f, 0.05404f, 1e-4f);
    runBlocks (p, 17); // 18 blocks: 12 ms
    EXPECT_NEAR (p.getBandDesign (1).gainDb / 24.0f, 0.632f, 0.005f);

    // prepareToPlay starts again at the target.
    setPlain (p, "f1_gain", -24.0f);
    p.prepareToPlay (48000.0, 32);
    runBlocks (p, 1);
    EXPECT_FLOAT_EQ (p.getBandDesign (1).gainDb, -24.0f);
}

TEST (RillEQProcessor, OneNanSampleThenASineIsFiniteWithinABlock)
{
    RillEQAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    setPlain (p, "f1_gain", 9.0f);
    setPlain (p, "f2_gain", -6.0f);
    auto in = brimvale::test::sineTone (1000.0, 48000.0, 3200, 0.5f);
    in[5] = std::numeric_limits<float>::quiet_NaN();
    const auto out = processSignal (p, in);
    for (size_t i = 32; i < out.size(); ++i)
        ASSERT_TRUE (std::isfinite (out[i])) << i;
    EXPECT_GT (brimvale::test::rmsOf (out, 1600, 3200), 0.3);
}

TEST (RillEQCurves, DrawnAndWavetableCurvesEvaluateAndSmooth)
{
    for (const auto& [sample, expected] : { std::pair { 0.0f, 0.5f }, { 1.0f, 1.0f }, { -1.0f, 0.0f } })
    {
        std::vector<float> frame ((size_t) frameLength, sample);
        EXPECT_FLOAT_EQ (evaluateWavetableFrame (frame.data(), 0.3), expected);
    }

    brimvale::plugins::DrawnCurve one (curvePoints, 0.0f, 1.0f, 0.0f);
    one.set (0, 1.0f);
    EXPECT_FLOAT_EQ (one.sampleAt (0.0f), 1.0f);
    EXPECT_FLOAT_EQ (one.sampleAt (1.0f), one.sampleAt (0.999999f));
    EXPECT_FLOAT_EQ (one.sampleAt (-0.5f), one.sampleAt (0.0f));
    for (float phase : { 2.0f / 128.0f, 0.5f, 126.0f / 128.0f, 1.5f / 128.0f })
        EXPECT_GE (one.sampleAt (phase), 0.0f);

    RillEQAudioProcessor p;
    auto& drawn = p.getCurve (0, 1);
    drawn.fill (0.0f);
    drawn.set (0, 1.0f);
    p.smoothCurve (0, 1);
    const std::pair<int, float> expected[] = { { 0, 3.0f / 9.0f }, { 1, 2.0f / 9.0f }, { 127, 2.0f / 9.0f },
                                               { 2, 1.0f / 9.0f }, { 126, 1.0f / 9.0f }, { 3, 0.0f } };
    for (const auto& [i, v] : expected)
        EXPECT_NEAR (drawn.valueAt (i, false), v, 1e-6f) << i;

    // Smoothing a curve that plays its table leaves the drawing alone.
    installConstantTable (p, 0, 1, 0.2f);
    const auto before = drawn.toBase64();
    p.smoothCurve (0, 1);
    EXPECT_EQ (drawn.toBase64(), before);
}

TEST (RillEQCurves, SoundFilesLoadAsWholeFramesOfTheirFirstChannel)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("pad.wav");
    ASSERT_TRUE (writeWav (file, rampTable (3000, 2)));

    RillEQAudioProcessor p;
    ASSERT_TRUE (p.loadWavetableFile (1, 0, file));
    EXPECT_EQ (p.getWavetableNumFrames (1, 0), 2);
    EXPECT_EQ (p.getWavetableName (1, 0), "pad");
    EXPECT_TRUE (p.isUsingWavetable (1, 0));
    EXPECT_EQ (p.getNumCurvePoints (1, 0), frameLength);
    auto set = p.getWavetable (1, 0);
    const float* second = set->getFrame (1);
    EXPECT_NEAR (second[0], (float) (2048 % 2048) / 1024.0f - 1.0f, 1e-6f);
    EXPECT_NEAR (second[951], (float) (2999 % 2048) / 1024.0f - 1.0f, 1e-6f);
    for (int i = 952; i < frameLength; ++i)
        ASSERT_EQ (second[i], 0.0f) << i;
    EXPECT_EQ (set->getFrame (7), second); // beyond the frames: the last
    EXPECT_EQ (set->getFrame (-1), set->getFrame (0));

    p.setFrameIndex (1, 0, 9);
    EXPECT_EQ (p.getFrameIndex (1, 0), 1);
    p.setUseWavetable (1, 0, false);
    EXPECT_EQ (p.getNumCurvePoints (1, 0), curvePoints);
    EXPECT_EQ (p.getWavetableNumFrames (1, 0), 2); // stays loaded
}

// A long recording loads however large its file: its first 8388608 samples
// (4096 frames) make the table, as much as its own save keeps. The file is
// sparse, so it takes no room.
TEST (RillEQCurves, AFileOfAnySizeGivesItsFirst4096Frames)
{
    TemporaryFolder temp;
    const auto file = temp.folder.getChildFile ("long.wav");
    const juce::int64 samples = 140000000; // 16-bit mono: 280 MB of data
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        out.write ("RIFF", 4);
        out.writeInt ((int) (36 + samples * 2));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (1);
        out.writeInt (48000);
        out.writeInt (48000 * 2);
        out.writeShort (2);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) (samples * 2));
        for (int i = 0; i < 4096; ++i)
            out.writeShort ((short) ((i % 2048) * 16 - 16384));
        ASSERT_TRUE (out.setPosition (44 + samples * 2 - 2));
        out.writeShort (1);
    }
    ASSERT_GT (file.getSize(), (juce::int64) 256 << 20);

    // What was left out is told to the user and to a load report.
    RillEQAudioProcessor p;
    juce::String leftOut;
    {
        StateNoteScope notes;
        ASSERT_TRUE (p.loadWavetableFile (0, 1, file, &leftOut));
        EXPECT_EQ (notes.getNotes().joinIntoString ("\n"),
                   "names a wavetable longer than a wavetable holds (long); only its first 4096 frames were read.");
    }
    EXPECT_EQ (leftOut, "Only the first 4096 frames (8388608 samples) of long were loaded: a wavetable holds no more.");
    EXPECT_EQ (p.getWavetableNumFrames (0, 1), 4096);
    EXPECT_EQ (p.getWavetableName (0, 1), "long");
    const auto set = p.getWavetable (0, 1);
    for (int k : { 0, 1 })
        for (int i : { 0, 1, 1000, 2047 })
            EXPECT_NEAR (set->getFrame (k)[i], (float) (i * 16 - 16384) / 32768.0f, 1e-6f) << k << " " << i;
    EXPECT_EQ (set->getFrame (4095)[2047], 0.0f);

    // The table the file gave is the one its save gives back: a longer one
    // would come back cut to the 4096 frames a state holds.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    RillEQAudioProcessor reloaded;
    reloaded.setStateInformation (state.getData(), (int) state.getSize());
    ASSERT_EQ (reloaded.getWavetableNumFrames (0, 1), p.getWavetableNumFrames (0, 1));
    const auto back = reloaded.getWavetable (0, 1);
    for (int k : { 0, 1, 4095 })
        for (int i : { 0, 1000, 2047 })
            EXPECT_NEAR (back->getFrame (k)[i], set->getFrame (k)[i], 1e-6f) << k << " " << i;
}

// Files a patch or a user may hand over that must not load: the curve keeps
// the table it had, and nothing waits. One cut short loads as long as it
// says, silent where its bytes end.
TEST (RillEQCurves, HostileSoundFilesLeaveTheTableThatWasThere)
{
    TemporaryFolder temp;
    const auto good = temp.folder.getChildFile ("good.wav");
    ASSERT_TRUE (writeWav (good, rampTable (4096)));

    const auto fifo = temp.folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto text = temp.folder.getChildFile ("text.wav");
    text.replaceWithText ("not a sound at all");

    struct Case
    {
        const char* what;
        juce::File file;
    };
    const Case cases[] = { { "a FIFO", fifo }, { "text", text }, { "a folder", temp.folder },
                           { "missing", temp.folder.getChildFile ("none.wav") } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RillEQAudioProcessor p;
        ASSERT_TRUE (p.loadWavetableFile (2, 1, good));
        p.setFrameIndex (2, 1, 1);
        EXPECT_FALSE (p.loadWavetableFile (2, 1, c.file));
        EXPECT_EQ (p.getWavetableName (2, 1), "good");
        EXPECT_EQ (p.getFrameIndex (2, 1), 1);
    }

    // A header that claims more than the file holds (a recording cut short)
    // gives a table as long as it claims, silent after the frames that are
    // there; a claim past a table's room is cut to its 4096 frames.
    const auto cutShort = [&temp] (const char* name, juce::uint32 claimedFrames, int heldFrames) {
        const auto file = temp.folder.getChildFile (name);
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (36 + heldFrames * 2);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (1);
        out.writeInt (48000);
        out.writeInt (96000);
        out.writeShort (2);
        out.writeShort (16);
        out.write ("data", 4);
        out.writeInt ((int) (claimedFrames * 2u));
        for (int i = 0; i < heldFrames; ++i)
            out.writeShort ((short) (1000 + i % 20000));
        file.replaceWithData (out.getData(), out.getDataSize());
        return file;
    };
    struct CutCase
    {
        const char* name;
        juce::uint32 claimed;
        int held, frames;
    };
    for (const auto& c : { CutCase { "cut.wav", 5000, 3000, 3 }, CutCase { "liar.wav", 1u << 30, 4, 4096 } })
    {
        SCOPED_TRACE (c.name);
        RillEQAudioProcessor p;
        ASSERT_TRUE (p.loadWavetableFile (2, 1, cutShort (c.name, c.claimed, c.held)));
        EXPECT_EQ (p.getWavetableName (2, 1), juce::String (c.name).upToLastOccurrenceOf (".", false, false));
        ASSERT_EQ (p.getWavetableNumFrames (2, 1), c.frames);
        const auto table = p.getWavetable (2, 1);
        ASSERT_NE (table, nullptr);
        for (int i = 0; i < c.frames * frameLength; ++i)
        {
            const float expected = i < c.held ? (float) (1000 + i % 20000) / 32768.0f : 0.0f;
            ASSERT_NEAR (table->getFrame (i / frameLength)[i % frameLength], expected, 1e-7f) << i;
        }
    }

    // Samples that are not numbers read as silence.
    juce::AudioBuffer<float> nans = rampTable (2048);
    nans.setSample (0, 7, std::numeric_limits<float>::quiet_NaN());
    nans.setSample (0, 9, std::numeric_limits<float>::infinity());
    const auto nanFile = temp.folder.getChildFile ("nan.wav");
    ASSERT_TRUE (writeWav (nanFile, nans));
    RillEQAudioProcessor p;
    ASSERT_TRUE (p.loadWavetableFile (0, 2, nanFile));
    const float* frame = p.getWavetable (0, 2)->getFrame (0);
    EXPECT_EQ (frame[7], 0.0f);
    EXPECT_EQ (frame[9], 0.0f);
    p.prepareToPlay (48000.0, 32);
    const auto out = processSignal (p, brimvale::test::sineTone (500.0, 48000.0, 48000, 0.5f));
    for (float s : out)
        ASSERT_TRUE (std::isfinite (s));
}

TEST (RillEQProcessor, ResetAllReturnsEverythingToItsDefaults)
{
    RillEQAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    setPlain (p, "f0_freq", 3000.0f);
    setPlain (p, "f2_gain_sync", 1.0f);
    setPlain (p, "f1_q_syncdiv", 20.0f);
    p.getCurve (2, 0).set (3, 0.9f);
    installConstantTable (p, 1, 2, 0.3f, 3);
    p.setFrameIndex (1, 2, 2);
    runBlocks (p, 300);
    p.resetAll();
    runBlocks (p, 1);
    EXPECT_FLOAT_EQ (plainOf (p, "f0_freq"), 100.0f);
    EXPECT_FLOAT_EQ (plainOf (p, "f2_gain_sync"), 0.0f);
    EXPECT_FLOAT_EQ (plainOf (p, "f1_q_syncdiv"), 6.0f);
    EXPECT_TRUE (p.getCurve (2, 0).isFlatAround (0.5f, 0.0f));
    EXPECT_EQ (p.getWavetableNumFrames (1, 2), 0);
    EXPECT_FALSE (p.isUsingWavetable (1, 2));
    EXPECT_EQ (p.getFrameIndex (1, 2), 0);
    // The clocks started again with the reset: one block in.
    EXPECT_NEAR (p.getCurvePlayhead (0, 0).phase, 32.0 / (2.0 * 48000.0), 1e-12);
    p.collectRetiredWavetables();
}

namespace
{
double bellDb (double centre, double q, double gainDb, double f, double rate)
{
    return brimvale::test::toDb (std::abs (brimvale::test::peakingBell (centre, q, std::pow (10.0, gainDb / 20.0), f, rate)));
}
} // namespace

TEST (RillEQSound, ThreeBellsInSeriesShapeATonePerTheirSettingsAndCurves)
{
    // Each case sets the three bands (Frequency, Gain, Q) and, optionally, a
    // whole drawn curve on band 1; the tone's level is the sum of the three
    // bells' levels in dB at the settings the curves make.
    struct Band
    {
        float freq, gain, q;
    };
    struct Case
    {
        Band bands[3];
        int curve;    // -1: none; else band 1's curve drawn flat at `drawn`
        float drawn;
        Band played1; // band 1 as it then sounds
        double probe;
    };
    const Band b0 { 300.0f, 12.0f, 2.0f }, b1 { 1000.0f, 0.0f, 0.707f }, b2 { 5000.0f, -9.0f, 0.5f };
    const Case cases[] = {
        { { b0, b1, b2 }, -1, 0.0f, b1, 300.0 },
        { { b0, b1, b2 }, -1, 0.0f, b1, 200.0 },
        { { b0, b1, b2 }, -1, 0.0f, b1, 5000.0 },
        { { b0, b1, b2 }, -1, 0.0f, b1, 2000.0 },
        { { b0, { 1000.0f, -18.0f, 8.0f }, b2 }, -1, 0.0f, { 1000.0f, -18.0f, 8.0f }, 1000.0 },
        { { b0, { 1000.0f, -18.0f, 8.0f }, b2 }, -1, 0.0f, { 1000.0f, -18.0f, 8.0f }, 1060.0 },
        // Freq curve at 0.75: 20 * 1000^0.75 Hz, whatever Frequency says.
        { { b0, { 1000.0f, 10.0f, 4.0f }, b2 }, 0, 0.75f, { 3556.56f, 10.0f, 4.0f }, 3556.56 },
        { { b0, { 1000.0f, 10.0f, 4.0f }, b2 }, 0, 0.75f, { 3556.56f, 10.0f, 4.0f }, 1000.0 },
        // Gain curve at 0.75 adds 12 dB; Q curve at 0.25 halves Q.
        { { b0, { 1500.0f, 3.0f, 1.0f }, b2 }, 1, 0.75f, { 1500.0f, 15.0f, 1.0f }, 1500.0 },
        { { b0, { 1500.0f, 9.0f, 4.0f }, b2 }, 2, 0.25f, { 1500.0f, 9.0f, 2.0f }, 1800.0 },
    };
    constexpr double rate = 48000.0;
    for (const auto& c : cases)
    {
        RillEQAudioProcessor p;
        p.prepareToPlay (rate, 32);
        for (int b = 0; b < 3; ++b)
        {
            setPlain (p, "f" + juce::String (b) + "_freq", c.bands[b].freq);
            setPlain (p, "f" + juce::String (b) + "_gain", c.bands[b].gain);
            setPlain (p, "f" + juce::String (b) + "_q", c.bands[b].q);
        }
        if (c.curve >= 0)
            p.getCurve (1, c.curve).fill (c.drawn);
        const auto in = brimvale::test::sineTone (c.probe, rate, 24000, 0.1f);
        const auto out = processSignal (p, in);
        const double measured = brimvale::test::toDb (brimvale::test::toneAmplitude (out, c.probe, rate, 12000)
                                                      / brimvale::test::toneAmplitude (in, c.probe, rate, 12000));
        const double expected = bellDb (c.bands[0].freq, c.bands[0].q, c.bands[0].gain, c.probe, rate)
                                + bellDb (c.played1.freq, c.played1.q, c.played1.gain, c.probe, rate)
                                + bellDb (c.bands[2].freq, c.bands[2].q, c.bands[2].gain, c.probe, rate);
        EXPECT_NEAR (measured, expected, 0.1) << c.probe << " Hz, band 1 at " << c.played1.freq << " Hz "
                                              << c.played1.gain << " dB Q " << c.played1.q << ", curve " << c.curve;
    }
}
