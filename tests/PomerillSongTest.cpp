// The song model: its length in whole bars, the automation curve and the
// snapshots the audio thread reads.

#include "PomerillTestRig.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brimvale::test;
using namespace brvl_pomerill;

// A bar is four beats here. The length is the end of the last pattern or audio clip, rounded up to
// a multiple of 4 and never below 4.
TEST (PomerillSong, LengthEndsOnAWholeBar)
{
    struct Case
    {
        double clipEnd; // < 0: no clip
        double beats;
    };
    // An end exactly on a bar line adds nothing, while the smallest step past it costs a whole
    // bar: 8.0 stays 8, 8.0000001 gives 12 and 17 gives 20. No clip at all and a clip ending at
    // 0.5 both give the one-bar minimum.
    for (auto c : { Case { -1.0, 4.0 }, Case { 8.0, 8.0 }, Case { 8.0000001, 12.0 }, Case { 0.5, 4.0 }, Case { 17.0, 20.0 } })
    {
        Song s;
        if (c.clipEnd >= 0.0)
            s.clips.push_back (patternClip (0.0, c.clipEnd));
        EXPECT_EQ (s.lengthBeats(), c.beats) << c.clipEnd;
    }
    // Automation clips give the song no length: only pattern and audio clips do.
    Song withAuto;
    withAuto.autos.push_back ({});
    // Beat 30 lies in the eighth bar, so a length that counted this clip would be at least 32
    // instead of 4.
    withAuto.autos.back().start = 30.0;
    EXPECT_EQ (withAuto.lengthBeats(), 4.0);
    withAuto.clips.push_back (patternClip (0.0, 8.0));
    EXPECT_EQ (withAuto.lengthBeats(), 8.0);
    Clip audio;
    audio.sample = 1;
    audio.start = 10.0;
    audio.length = 3.0;
    withAuto.clips.push_back (audio);
    // The audio clip ends at 10 + 3 = 13, past the pattern clip's 8, and the next bar line after
    // 13 is 16.
    EXPECT_EQ (withAuto.lengthBeats(), 16.0) << "an audio clip ending at 13";
}

TEST (PomerillSong, CurveIsCatmullRomClampedToTheUnitRange)
{
    // Without points the curve gives the middle value, so a caller need not check for an empty
    // list.
    EXPECT_EQ (evaluateCurve ({}, 0.3f), 0.5f);
    EXPECT_NEAR (evaluateCurve ({ { 0.0f, 0.2f }, { 1.0f, 0.8f } }, 0.5f), 0.5f, 1.0e-6f);
    EXPECT_EQ (evaluateCurve ({ { 0.2f, 0.3f }, { 0.8f, 0.9f } }, 0.1f), 0.3f) << "before the first point";
    EXPECT_EQ (evaluateCurve ({ { 0.2f, 0.3f }, { 0.8f, 0.9f } }, 0.95f), 0.9f) << "after the last point";
    // A steep rise into a drop overshoots above 1 between the points.
    const std::vector<CurvePoint> steep { { 0.0f, 0.0f }, { 0.4f, 1.0f }, { 0.6f, 1.0f }, { 1.0f, 0.0f } };
    float highest = 0.0f;
    // At x = 0.5 both neighbours are 1 and the outer points 0, so the plain spline gives (9 + 9) /
    // 16 = 1.125. An exact 1.0 as the highest value therefore shows that the upper limit acts.
    for (int i = 0; i <= 100; ++i)
        highest = juce::jmax (highest, evaluateCurve (steep, i / 100.0f));
    EXPECT_EQ (highest, 1.0f);
}

TEST (PomerillSong, PublishingKeepsTwoRetiredSnapshotsAndCountsChanges)
{
    PomerillProcessor p;
    // Only the difference is compared, so the test does not depend on how many changes the
    // constructor has already counted.
    const int before = p.changeCount.load();
    // No audio block runs between these calls, and still the retired list stays at two instead of
    // growing to twenty.
    for (int i = 0; i < 20; ++i)
        p.publishSong();
    EXPECT_EQ (p.getRetiredSnapshotCount(), 2);
    EXPECT_EQ (p.changeCount.load() - before, 20);

    // Edits go to the working song. They reach the published snapshot only with the next
    // publishSong, so an edit without that call stays unseen by readers of the snapshot.
    p.song.clips.push_back (patternClip (0.0, 16.0));
    EXPECT_EQ (p.getPublishedSong()->clips.size(), 0u) << "the snapshot never changes after it is published";
    p.publishSong();
    EXPECT_EQ (p.getPublishedSong()->clips.size(), 1u);
}

// Unlike Song::lengthBeats, which gives an empty song one bar, this length must be able to say
// that there is nothing to render.
TEST (PomerillSong, SongLengthForTheRenderIsZeroWithoutClips)
{
    PomerillProcessor p;
    // A note in a pattern that no clip places does not count as a song.
    p.song.patterns[1].notes.push_back ({ 0.0, 1.0, 69, 1.0f });
    p.publishSong();
    EXPECT_EQ (p.getSongLengthBeats(), 0.0);
    p.song.autos.push_back ({});
    p.song.autos.back().start = 40.0;
    p.publishSong();
    EXPECT_EQ (p.getSongLengthBeats(), 0.0) << "an automation clip alone is no song";
    p.song.clips.push_back (patternClip (0.0, 16.0));
    p.publishSong();
    EXPECT_EQ (p.getSongLengthBeats(), 16.0) << "the automation clip past the end adds nothing";
}

TEST (PomerillSong, SampleTempoEditsRescaleSyncedClips)
{
    PomerillProcessor p;
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 96000); // 2 s at 48 kHz
    audio->clear();
    // Sample numbers start at 1, so number 1 is samples[0]. Adding a sample also places a clip for
    // it, which is the one read below.
    ASSERT_EQ (p.addSample (audio, 48000.0, "tone"), 1);
    EXPECT_EQ (p.song.clips.back().length, 4.0) << "2 s at 120 BPM";

    p.setSampleBpm (1, 5000.0);
    EXPECT_EQ (p.song.samples[0].bpm, 999.0);
    // Going back to 100 first makes the next check meaningful: the 999 after it must come from the
    // infinite tempo and not from the call before.
    p.setSampleBpm (1, 100.0);
    p.setSampleBpm (1, std::numeric_limits<double>::infinity());
    EXPECT_EQ (p.song.samples[0].bpm, 999.0) << "an endless tempo is above 0 too";
    p.setSampleBpm (1, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (p.song.samples[0].bpm, 999.0) << "no number is not above 0";
    p.setSampleBpm (1, 120.0);
    p.setSampleSynced (1, true);
    ASSERT_TRUE (p.song.samples[0].synced);
    EXPECT_EQ (p.song.clips.back().length, 4.0);
    p.song.clips.back().offset = 1.0;
    // Clip length and offset are both scaled by new tempo / old tempo, here 240 / 120 = 2, so the
    // clip keeps showing the same stretch of audio.
    p.setSampleBpm (1, 240.0); // its own tempo doubled: twice the beats
    EXPECT_EQ (p.song.clips.back().length, 8.0);
    EXPECT_EQ (p.song.clips.back().offset, 2.0);
    p.setSampleBpm (1, 20.0); // a twelfth of that, but no clip below a sixteenth
    EXPECT_NEAR (p.song.clips.back().length, 8.0 / 12.0, 1.0e-12);
    p.song.clips.back().length = 0.3;
    // The factor must use the limited tempo. 10 is held to 20, so nothing changes and 0.3 stays;
    // the step to 240 is then 12 times, giving 3.6. Counting from 10 would give a different
    // length.
    p.setSampleBpm (1, 10.0);
    EXPECT_EQ (p.song.samples[0].bpm, 20.0) << "limited to 20..999";
    p.setSampleBpm (1, 240.0);
    EXPECT_NEAR (p.song.clips.back().length, 3.6, 1.0e-12);
    p.song.clips.back().length = 0.3;
    p.setSampleBpm (1, 120.0); // half the beats: 0.15, held to a sixteenth
    EXPECT_EQ (p.song.clips.back().length, 0.25);

    PomerillProcessor q;
    ASSERT_EQ (q.addSample (audio, 48000.0, "no tempo"), 1);
    q.setSampleSynced (1, true);
    EXPECT_FALSE (q.song.samples[0].synced) << "a sample without a tempo cannot be synced";
}

TEST (PomerillSong, AutomationClipStartsFlatAtTheTouchedValue)
{
    PomerillProcessor p;
    p.addAutomationClip (1, 0.0);
    EXPECT_TRUE (p.song.autos.empty()) << "nothing was touched";

    p.detectTouchedParameter();
    // Detection runs before and after the move, and it is the volume changed in between that the
    // second call reports.
    p.setTrackVolume (0, 0.0f);
    p.detectTouchedParameter();
    ASSERT_EQ (p.lastTouched.module, p.tracks[0].vol);
    EXPECT_TRUE (p.lastTouched.label.startsWith ("Master Volume: "));
    // Row 0 and beat -3 lie outside the playlist and are held to row 1 and beat 0.
    p.addAutomationClip (0, -3.0);
    ASSERT_EQ (p.song.autos.size(), 1u);
    const auto& clip = p.song.autos[0];
    EXPECT_EQ (clip.track, 1);
    EXPECT_EQ (clip.start, 0.0);
    ASSERT_EQ (clip.points.size(), 2u);
    EXPECT_EQ (clip.points[0].y, 0.0f);
    EXPECT_EQ (clip.points[1].y, 0.0f);
}

// A host that prepares blocks shorter than 32 samples gets a workspace, and
// an inner patch, prepared for 32.
TEST (PomerillSong, ABlockBelowThirtyTwoSamplesPreparesForThirtyTwo)
{
    PomerillProcessor p;
    p.prepareToPlay (44100.0, 16);
    EXPECT_EQ (p.blockSize, 32);
    EXPECT_EQ (p.sampleRate, 44100.0);
    EXPECT_EQ (p.inner->getBlockSize(), 32);
    // Preparing again replaces the earlier rate and size, and a block above the minimum is taken
    // as it is.
    p.prepareToPlay (48000.0, 256);
    EXPECT_EQ (p.blockSize, 256);
    EXPECT_EQ (p.inner->getBlockSize(), 256);
}
