// Audio clips: a sample's first clip, its tempo estimate and stretch, its
// removal, the feeds of the tracks clips play into, and the clip's sound.

#include "PomerillTestRig.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

using namespace brimvale::test;
using namespace brvl_pomerill;

namespace
{
// Sine at half of full scale and 48 kHz, the same in each channel. The half-scale peak is what the
// fader check later in this file multiplies by the two gains.
std::shared_ptr<juce::AudioBuffer<float>> sine (double seconds, double hz, int channels = 1)
{
    // Rounded, since a product such as 0.05 * 48000 may land just under a whole number in floating
    // point and a plain cast would drop a sample.
    const int n = (int) std::lround (seconds * 48000.0);
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, n);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b->setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / 48000.0));
    return b;
}

// Clicks every `beatSeconds`, as a drum loop at that tempo would have.
std::shared_ptr<juce::AudioBuffer<float>> clicks (double seconds, double beatSeconds)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (1, (int) (seconds * 48000.0));
    // A JUCE buffer of a given size starts with undefined contents, so the gaps between the clicks
    // must be cleared explicitly.
    b->clear();
    // A click lasts 200 samples, alternates in sign and fades by exp(-k / 40), down to under one
    // percent. The bound on k cuts off a click that would run past the buffer's end.
    for (double t = 0.0; t < seconds; t += beatSeconds)
        for (int k = 0; k < 200 && (int) (t * 48000.0) + k < b->getNumSamples(); ++k)
            b->setSample (0, (int) (t * 48000.0) + k, 0.9f * std::exp (-k / 40.0f) * (k % 2 == 0 ? 1.0f : -1.0f));
    return b;
}
} // namespace

TEST (PomerillAudioClips, TheFirstClipGoesToTheNextBarOfItsRow)
{
    struct Case
    {
        double lastEnd; // < 0: an empty row
        double expectedStart;
    };
    // A bar is four beats here. A row ending at 9.5 puts the new clip at 12, while one ending
    // exactly on the bar line at 8 is followed at 8, not at 12.
    for (auto c : { Case { -1.0, 0.0 }, Case { 9.5, 12.0 }, Case { 8.0, 8.0 } })
    {
        PomerillProcessor p;
        if (c.lastEnd >= 0.0)
            p.song.clips.push_back (patternClip (0.0, c.lastEnd));
        // addSample returns the new sample's number counted from 1, which leaves 0 free to mean
        // that nothing was added.
        ASSERT_EQ (p.addSample (sine (2.0, 440.0), 48000.0, "a"), 1);
        EXPECT_EQ (p.song.clips.back().start, c.expectedStart) << c.lastEnd;
        EXPECT_EQ (p.song.clips.back().length, 4.0) << "two seconds at 120 BPM";
    }
    PomerillProcessor p;
    // 0.05 seconds is a tenth of a beat at 120 BPM, yet the clip is given a quarter beat.
    ASSERT_EQ (p.addSample (sine (0.05, 440.0), 48000.0, "short"), 1);
    EXPECT_EQ (p.song.clips.back().length, 0.25);
    // Null audio and a buffer of a single frame are both turned down with 0.
    EXPECT_EQ (p.addSample (nullptr, 48000.0, "none"), 0);
    EXPECT_EQ (p.addSample (std::make_shared<juce::AudioBuffer<float>> (1, 1), 48000.0, "one frame"), 0);
}

TEST (PomerillAudioClips, TempoEstimate)
{
    EXPECT_EQ (PomerillProcessor::estimateBpm (*sine (1.5, 440.0), 48000.0), 0.0) << "too short";
    juce::AudioBuffer<float> silence (1, 48000 * 4);
    silence.clear();
    // 0 stands for no estimate, both for silence and for audio that is too short.
    EXPECT_EQ (PomerillProcessor::estimateBpm (silence, 48000.0), 0.0);
    // Clicks half a second apart are 60 / 0.5 = 120 beats per minute.
    EXPECT_NEAR (PomerillProcessor::estimateBpm (*clicks (8.0, 0.5), 48000.0), 120.0, 1.0);
}

TEST (PomerillAudioClips, RemovingASampleRenumbersTheOthers)
{
    PomerillProcessor p;
    for (int k = 0; k < 3; ++k)
        ASSERT_EQ (p.addSample (sine (0.5, 220.0 * (k + 1)), 48000.0, juce::String (k)), k + 1);
    // The samples are named "0", "1" and "2" but numbered from 1, so removing number 2 drops "1"
    // and turns the old number 3 into 2. The selection has to follow it.
    p.selectedSample = 3;
    p.removeSample (2);
    ASSERT_EQ (p.song.samples.size(), 2u);
    EXPECT_EQ (p.song.samples[1].name, "2");
    EXPECT_EQ (p.selectedSample, 2);
    // Adding each sample made one clip. The removed sample's clip goes with it, and the clip of
    // old sample 3 must now say 2, leaving one clip with that number and two in total.
    int of2 = 0;
    for (auto& c : p.song.clips)
        of2 += c.sample == 2 ? 1 : 0;
    EXPECT_EQ (of2, 1);
    EXPECT_EQ (p.song.clips.size(), 2u);
}

TEST (PomerillAudioClips, StretchFollowsTheSongTempoWithinItsLimit)
{
    Sample s;
    s.audio = sine (1.0, 440.0);
    s.sampleRate = 48000.0;
    s.synced = true;
    s.bpm = 100.0;
    s.restretch (120.0);
    ASSERT_NE (s.stretched, nullptr);
    // Going from 100 to 120 BPM shortens 48,000 samples to 40,000. The tolerance leaves the
    // stretcher some freedom in where it ends.
    EXPECT_NEAR (s.stretched->getNumSamples(), 48000.0 * 100.0 / 120.0, 600.0);
    // The pitch is measured between samples 8,000 and 30,000, clear of both ends of the stretched
    // audio. Plain resampling would have raised it to 528 Hz.
    EXPECT_NEAR (zeroCrossingFrequency (std::vector<float> (s.stretched->getReadPointer (0) + 8000,
                                                            s.stretched->getReadPointer (0) + 30000),
                                        48000.0),
                 440.0, 3.0)
        << "the pitch stays";

    s.bpm = 120.0;
    s.restretch (120.02);
    EXPECT_EQ (s.stretched, s.audio) << "close enough: the audio itself, shared";

    // A stretch lasting past ten minutes is made: thirteen seconds (at
    // 1 kHz) stretched by 49.95 last over ten minutes.
    Sample longOne;
    // 13,000 samples times 999 / 20 come to about 649,000, or 649 seconds at 1 kHz. The low sample
    // rate gives a long duration from a small buffer.
    longOne.audio = std::make_shared<juce::AudioBuffer<float>> (1, 1000 * 13);
    for (int i = 0; i < longOne.audio->getNumSamples(); ++i)
        longOne.audio->setSample (0, i, 0.5f * (float) std::sin (0.3 * i));
    longOne.sampleRate = 1000.0;
    longOne.synced = true;
    longOne.bpm = 999.0;
    longOne.restretch (20.0);
    ASSERT_NE (longOne.stretched, nullptr);
    EXPECT_TRUE (longOne.stretchRefusal.isEmpty());
    EXPECT_GT (longOne.stretched->getNumSamples(), 1000 * 610);
    // This window starts at 610 seconds. A sine of half scale has an RMS near 0.35, so the limit
    // of 0.05 separates it clearly from silence.
    const std::vector<float> late (longOne.stretched->getReadPointer (0) + 610000,
                                   longOne.stretched->getReadPointer (0) + 620000);
    EXPECT_GT (rmsOf (late, 0, late.size()), 0.05) << "sound past ten minutes, not a silent buffer";
    // Only an output no buffer can index is refused, before anything is held.
    EXPECT_EQ (stretchBuffer (*longOne.audio, 1000.0, 1.0e6), nullptr);
    // The call above asks for thirteen thousand million samples, more than an int can count. A
    // factor of zero is refused with null in the same way.
    EXPECT_EQ (stretchBuffer (*longOne.audio, 48000.0, 0.0), nullptr);
}

TEST (PomerillAudioClips, ClipsPlayThroughTheFeedOfTheirTrack)
{
    PomerillRig rig (120.0, 512);
    auto& p = *rig.processor;
    ASSERT_EQ (p.addSample (sine (2.0, 440.0, 2), 48000.0, "a"), 1);
    ASSERT_EQ (p.addSample (sine (2.0, 330.0), 48000.0, "b"), 2);
    // Both samples are sent to one track that the test has not set up, so this covers the making
    // of the track as well as the sharing of its feed.
    p.setSampleInsert (1, 7);
    p.setSampleInsert (2, 7);
    ASSERT_TRUE (p.tracks[7].exists()) << "made for the clips";
    EXPECT_EQ (p.tracks[7].sends[0].target, 0);
    EXPECT_EQ (p.getFeedTracks(), std::vector<int> { 7 }) << "two samples on one track share its feed";

    // With the 330 Hz sample gone, the zero crossings belong to the 440 Hz tone alone and can be
    // counted as its frequency.
    p.removeSample (2);
    p.playSong();
    const auto out = rig.play (48000);
    // A quarter to three quarters of a second lies well inside the two-second clip, away from its
    // fade-in.
    const std::vector<float> middle (out.begin() + 12000, out.begin() + 36000);
    EXPECT_NEAR (zeroCrossingFrequency (middle, 48000.0), 440.0, 1.0);
    // 0.5 through the track fader (0.8) and the Master's (0.8).
    EXPECT_NEAR (peakOf (middle), 0.5f * 0.8f * 0.8f, 0.02f);
    EXPECT_LT (std::abs (out[0]), 0.01f) << "the clip fades in";
}

// The feed a track's clips play through: what the clip renderer hands it for
// the block, sample for sample on both sides, then silence once it runs out;
// each block starts reading from the front again.
TEST (PomerillAudioClips, AFeedPlaysItsBlockThenSilence)
{
    ModuleDriver driver ("pomerill.audiofeed");
    auto* feed = dynamic_cast<PomerillAudioFeed*> (driver.module.get());
    ASSERT_NE (feed, nullptr);
    std::vector<float> left (256), right (256);
    for (size_t i = 0; i < left.size(); ++i)
    {
        // The left values rise from 0.1 and never reach zero, and the right ones are minus half of
        // them. A skipped sample, swapped sides or early silence therefore each give a wrong
        // number.
        left[i] = 0.001f * (float) i + 0.1f;
        right[i] = -0.5f * left[i];
    }

    // `sounding` is how many samples should be heard. Without a buffer it is 0 even though 256 are
    // claimed as available, so the missing pointer outweighs the count.
    struct Case { const char* what; bool given; int available; int sounding; };
    for (const auto& c : { Case { "a short block", true, 100, 100 }, Case { "a full block", true, 256, 256 },
                           Case { "nothing available", true, 0, 0 }, Case { "no buffer", false, 256, 0 } })
    {
        feed->leftSamples = c.given ? left.data() : nullptr;
        feed->rightSamples = c.given ? right.data() : nullptr;
        feed->available = c.available;
        // The second pass sets none of the feed's fields again, so it passes only if beginBlock
        // alone returns reading to the front.
        for (int pass = 0; pass < 2; ++pass)
        {
            driver->beginBlock();
            for (int i = 0; i < 256; ++i)
            {
                const auto out = driver.global();
                const bool sounds = i < c.sounding;
                EXPECT_EQ (out.left, sounds ? left[(size_t) i] : 0.0f) << c.what << " sample " << i << " pass " << pass;
                EXPECT_EQ (out.right, sounds ? right[(size_t) i] : 0.0f) << c.what << " sample " << i << " pass " << pass;
            }
        }
    }
}

TEST (PomerillAudioClips, AFileOfSixChannelsIsReadAsItsFirstTwo)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    // Each channel holds its own level: 0.1, 0.2, ... 0.6.
    juce::AudioBuffer<float> six (6, 4800);
    for (int ch = 0; ch < 6; ++ch)
        juce::FloatVectorOperations::fill (six.getWritePointer (ch), 0.1f * (float) (ch + 1), six.getNumSamples());
    juce::MemoryBlock bytes;
    {
        // The inner scope destroys the writer before `bytes` is used, which completes the WAV
        // header and flushes the stream it owns into the block.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 6, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (six, 0, six.getNumSamples());
    }
    // The stream is told to keep its own copy of the bytes and is handed over to importSample, so
    // it does not depend on `bytes` afterwards.
    ASSERT_EQ (p.importSample (std::make_unique<juce::MemoryInputStream> (bytes, true), "surround"), 1);
    const auto& s = p.song.samples[0];
    EXPECT_EQ (s.name, "surround");
    ASSERT_NE (s.audio, nullptr);
    ASSERT_EQ (s.audio->getNumChannels(), 2);
    EXPECT_EQ (s.audio->getNumSamples(), 4800);
    // Distinct channel levels show which two were kept: a mix of all six would hold 0.35. Storage
    // at 24 bits is fine enough for the tolerance.
    EXPECT_NEAR (s.audio->getSample (0, 100), 0.1f, 1.0e-5f);
    EXPECT_NEAR (s.audio->getSample (1, 100), 0.2f, 1.0e-5f);
    EXPECT_TRUE (s.flacText.isNotEmpty()) << "kept as FLAC text for the state";

    // Nothing readable: nothing is added.
    const char junk[] = "not audio at all";
    EXPECT_EQ (p.importSample (std::make_unique<juce::MemoryInputStream> (junk, sizeof junk, false), "junk"), 0);
    EXPECT_EQ (p.song.samples.size(), 1u);
}

// A clip crossed by the loop's end plays its start again after the wrap; its
// first 4 ms (192 samples at 48 kHz) fade in linearly.
TEST (PomerillAudioClips, ALoopedClipStartsAgainAfterTheWrapAndFadesIn)
{
    PomerillRig rig (120.0, 512);
    auto& p = *rig.processor;
    // A rising line over two seconds tells where in the sample a block reads.
    auto ramp = std::make_shared<juce::AudioBuffer<float>> (1, 96000);
    for (int i = 0; i < ramp->getNumSamples(); ++i)
        ramp->setSample (0, i, (float) i / 96000.0f);
    ASSERT_EQ (p.addSample (ramp, 48000.0, "ramp"), 1);
    ASSERT_EQ (p.song.clips.size(), 1u);
    EXPECT_DOUBLE_EQ (p.song.clips[0].length, 4.0);
    p.song.loopStart = 0.0;
    // Two beats at 120 BPM are 48,000 samples, half of the clip's four beats, so playback wraps
    // while the clip is still sounding.
    p.song.loopEnd = 2.0; // one second: the clip runs on past it
    // The loop points were written straight into p.song, so the song is published after those
    // edits and before playback starts.
    p.publishSong();
    p.playSong();
    const auto out = rig.play (3 * 48000);

    // Sample 4800 of the ramp is 0.05, so this quotient is the gain between clip and output.
    // Measuring it keeps the checks below free of any fader settings.
    const float level = out[4800] / (4800.0f / 96000.0f);
    ASSERT_GT (level, 0.1f);
    for (const int i : { 1000, 4800, 30000, 47000 })
        EXPECT_NEAR (out[(size_t) i], level * (float) i / 96000.0f, 1.0e-4f) << i;
    // The wrap falls at output sample 48,000, so 48000 + i must repeat i. Had the clip run on,
    // output 49,000 would be near half the gain instead of about a hundredth of it.
    for (const int i : { 1000, 4800, 30000 })
        EXPECT_NEAR (out[(size_t) (48000 + i)], out[(size_t) i], 1.0e-4f) << "after the wrap, sample " << i;
    // Half way through the fade, half the level it would have.
    EXPECT_NEAR (out[96], 0.5f * level * 96.0f / 96000.0f, 2.0e-5f);
    // Ten samples after the wrap, a clip that had carried on past the loop's end would sit near
    // half the gain, far above this limit.
    EXPECT_LT (std::abs (out[48000 + 10]), 1.0e-3f) << "the start fades in again";
}
