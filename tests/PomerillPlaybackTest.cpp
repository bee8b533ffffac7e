// The block: patterns repeating through their clips, loop wraps, the order
// of events at one sample, live keys and the region render.

#include "ConditionWait.h"
#include "PomerillTestRig.h"
#include "SignalTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <limits>
#include <thread>

using namespace brimvale::test;
using namespace brvl_pomerill;

namespace
{
// A slot whose note feed exists, with a synth that has no MIDI input, so the
// feed's queue is what the test reads and nothing sounds.
void prepareSlot (PomerillProcessor& p, int slot = 1) { ASSERT_TRUE (p.loadSynth (slot, "util.thru")); }
} // namespace

TEST (PomerillPlayback, APatternRepeatsThroughItsClip)
{
    struct Case
    {
        double clipLength, offset;
        int expectedOns;
        double firstNoteBeat;
    };
    // Pattern 1: notes at beats 0 and 4 of 16.
    for (auto c : { Case { 48.0, 0.0, 6, 0.0 }, Case { 48.0, 4.0, 6, 0.0 }, Case { 16.0, 0.0, 2, 0.0 } })
    {
        PomerillRig rig (480.0, 480); // 480 BPM: a block of 480 samples is 0.08 beats
        auto& p = *rig.processor;
        prepareSlot (p);
        p.song.patterns[1].notes = { { 0.0, 1.0, 60, 0.9f }, { 4.0, 1.0, 64, 0.9f } };
        p.song.clips.push_back (patternClip (0.0, c.clipLength, 1, c.offset));
        p.publishSong();
        p.playSong();
        int ons = 0;
        // Up to just before the song's end, where it would start again.
        const int blocks = (int) ((c.clipLength - 0.5) / (480.0 * 480.0 / 60.0 / 48000.0));
        for (int b = 0; b < blocks; ++b)
            ons += rig.playBlock();
        EXPECT_EQ (ons, c.expectedOns) << c.clipLength << " " << c.offset;
    }
}

TEST (PomerillPlayback, AnOffsetRotatesThePatternAndANoteIsCutAtTheClipEnd)
{
    struct Run
    {
        std::vector<std::pair<int, int>> onsAtBeat; // (beat, note)
        int offOf67 = -1;                           // sample of the first note-off of 67
    };
    const auto run = [] (double offset) {
        PomerillRig rig (120.0, 24000); // a block is one beat
        auto& p = *rig.processor;
        prepareSlot (p);
        p.song.patterns[1].notes = { { 0.0, 1.0, 60, 0.9f }, { 4.0, 1.0, 64, 0.9f }, { 15.0, 2.0, 67, 0.9f } };
        p.song.clips.push_back (patternClip (0.0, 16.0, 1, offset));
        p.song.loopStart = 0.0;
        p.song.loopEnd = 20.0;
        p.publishSong();
        p.playSong();
        Run r;
        for (int beat = 0; beat < 18; ++beat)
        {
            rig.playBlock();
            auto* feed = p.feeds[1].load();
            for (int i = 0; i < feed->eventCount; ++i)
            {
                if (feed->events[i].on)
                    r.onsAtBeat.push_back ({ beat, feed->events[i].note });
                else if (feed->events[i].note == 67 && r.offOf67 < 0)
                    r.offOf67 = beat * 24000 + feed->events[i].offset;
            }
        }
        return r;
    };
    const auto rotated = run (4.0);
    ASSERT_GE (rotated.onsAtBeat.size(), 3u);
    EXPECT_EQ (rotated.onsAtBeat.front(), std::make_pair (0, 64)) << "the note at beat 4 of the pattern comes first";
    EXPECT_NE (std::find (rotated.onsAtBeat.begin(), rotated.onsAtBeat.end(), std::make_pair (12, 60)),
               rotated.onsAtBeat.end())
        << "the note at beat 0 comes 12 beats into the clip";

    const auto plain = run (0.0);
    EXPECT_NE (std::find (plain.onsAtBeat.begin(), plain.onsAtBeat.end(), std::make_pair (15, 67)), plain.onsAtBeat.end());
    EXPECT_EQ (plain.offOf67, 16 * 24000 + 1) << "cut at the clip's end, not two beats later";
}

TEST (PomerillPlayback, NoteOffsComeFirstAtOneSample)
{
    PomerillNoteFeed feed;
    feed.push ({ 7, 60, 1.0f, true });
    feed.push ({ 5, 60, 0.8f, true });
    feed.push ({ 5, 60, 0.0f, false });
    feed.push ({ 5, 62, 0.8f, true });
    feed.sortQueue();
    EXPECT_EQ (feed.events[0].offset, 5);
    EXPECT_FALSE (feed.events[0].on);
    EXPECT_EQ (feed.events[1].note, 60);
    EXPECT_EQ (feed.events[2].note, 62) << "otherwise in the order pushed";
    EXPECT_EQ (feed.events[3].offset, 7);

    MidiNoteEvent out[8];
    feed.beginBlock();
    int emitted[8] = {};
    for (int s = 0; s < 8; ++s)
        emitted[s] = feed.generateMidi (48000.0, out, 8);
    EXPECT_EQ (emitted[5], 3);
    EXPECT_EQ (emitted[7], 1);

    // Many events: the merge sort keeps the same order rules.
    PomerillNoteFeed big;
    for (int i = 0; i < 300; ++i)
        big.push ({ 299 - i, i % 128, 0.5f, i % 2 == 0 });
    big.sortQueue();
    for (int i = 1; i < big.eventCount; ++i)
        ASSERT_LE (big.events[i - 1].offset, big.events[i].offset);
}

TEST (PomerillPlayback, ALoopShorterThanABlockWrapsEveryTimeItEnds)
{
    PomerillRig rig (120.0, 4800); // 0.2 beats per block
    auto& p = *rig.processor;
    prepareSlot (p);
    p.song.patterns[1].notes = { { 0.0, 0.01, 60, 0.9f } };
    p.song.patterns[1].length = 16.0;
    p.song.clips.push_back (patternClip (0.0, 16.0));
    p.song.loopStart = 0.0;
    p.song.loopEnd = 0.05; // four loops in each block
    p.publishSong();
    p.playSong();
    int ons = 0;
    for (int b = 0; b < 5; ++b)
        ons += rig.playBlock();
    EXPECT_EQ (ons, 20);
    EXPECT_LT (p.songPos.load(), 0.05);
}

// The host's tempo is taken as it comes, however slow or fast; a play head
// without a usable tempo plays at 120.
TEST (PomerillPlayback, TheHostTempoIsTakenAsItComes)
{
    struct Case
    {
        double hostTempo, played;
    };
    for (auto c : { Case { 10.0, 10.0 }, Case { 5.0, 5.0 }, Case { 1500.0, 1500.0 }, Case { 0.0, 120.0 },
                    Case { -90.0, 120.0 }, Case { std::numeric_limits<double>::quiet_NaN(), 120.0 },
                    Case { std::numeric_limits<double>::infinity(), 120.0 } })
    {
        PomerillRig rig (c.hostTempo, 512);
        auto& p = *rig.processor;
        p.song.clips.push_back (patternClip (0.0, 64.0));
        p.publishSong();
        p.playSong();
        rig.playBlock();
        EXPECT_EQ (p.hostTempo.load(), c.played) << c.hostTempo;
        EXPECT_NEAR (p.songPos.load(), 512 * c.played / 60.0 / 48000.0, 1.0e-12) << c.hostTempo;
    }
}

TEST (PomerillPlayback, TransportCommands)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    p.playPattern (0);
    EXPECT_EQ (p.selectedPattern.load(), 1);
    p.playPattern (150);
    EXPECT_EQ (p.selectedPattern.load(), 99);
    rig.playBlock();
    EXPECT_EQ (p.playMode.load(), 1);

    p.song.clips.push_back (patternClip (0.0, 16.0));
    p.song.loopStart = 4.0;
    p.song.loopEnd = 8.0;
    p.publishSong();
    p.playSong();
    rig.playBlock();
    EXPECT_NEAR (p.songPos.load(), 4.0 + 512 * 2.0 / 48000.0, 1.0e-9) << "from the loop start";
    p.setSongPlaying (true);
    rig.playBlock();
    EXPECT_NEAR (p.songPos.load(), 512 * 2.0 / 48000.0, 1.0e-9) << "the host's start plays from beat 0";
    p.stop();
    rig.playBlock();
    EXPECT_EQ (p.playMode.load(), 0);
}

TEST (PomerillPlayback, LiveKeysPlayTheKeysSlotAndFollowItsChange)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    prepareSlot (p, 1);
    prepareSlot (p, 2);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 10);
    EXPECT_EQ (rig.playBlock (1, &midi), 1);
    p.keysSlot.store (2);
    rig.playBlock();
    auto* old = p.feeds[1].load();
    ASSERT_EQ (old->eventCount, 1);
    EXPECT_FALSE (old->events[0].on) << "the held key is released in the old slot";
    EXPECT_EQ (old->events[0].note, 69);
}

TEST (PomerillPlayback, ABusyLockGivesOneSilentBlock)
{
    PomerillRig rig;
    const int before = rig.processor->skippedBlocks.load();
    std::thread holder;
    {
        juce::WaitableEvent held, release;
        holder = std::thread ([&] {
            const juce::ScopedLock sl (rig.processor->lock);
            held.signal();
            release.wait();
        });
        held.wait();
        rig.buffer.setSample (0, 0, 1.0f);
        juce::MidiBuffer none;
        rig.processor->processBlock (rig.buffer, none);
        EXPECT_EQ (rig.buffer.getMagnitude (0, rig.buffer.getNumSamples()), 0.0f);
        release.signal();
        holder.join();
    }
    EXPECT_EQ (rig.processor->skippedBlocks.load() - before, 1);
}

TEST (PomerillPlayback, PublishingNeverWaitsForTheBlockLock)
{
    // A drag publishes on every event; if a publication took the lock the
    // block only tries, each one could silence a block. Held elsewhere, the
    // lock must not stop a publication, and the next block plays it.
    PomerillRig rig (120.0, 256);
    auto& p = *rig.processor;
    prepareSlot (p);
    p.song.patterns[1].notes = { { 0.0, 1.0, 60, 0.9f } };
    juce::WaitableEvent held, release;
    std::thread holder ([&] {
        const juce::ScopedLock sl (p.lock);
        held.signal();
        // Let go at last even if a publication waits for the lock (then
        // it is seen below as one that did not finish).
        release.wait ((int) std::chrono::milliseconds (brimvale::test::stoppedWorkerGuard).count() + 1000);
    });
    held.wait();
    auto done = std::async (std::launch::async, [&] {
        for (int i = 0; i < 60; ++i)
        {
            p.song.clips.assign (1, patternClip (0.0, 16.0 + i));
            p.publishSong();
        }
    });
    const bool finished = done.wait_for (brimvale::test::stoppedWorkerGuard) == std::future_status::ready;
    release.signal();
    holder.join();
    done.wait();
    EXPECT_TRUE (finished);
    p.playSong();
    EXPECT_EQ (rig.playBlock(), 1);
    EXPECT_EQ (p.getPublishedSong()->clips[0].length, 75.0);
}

TEST (PomerillPlayback, AutomationMovesKnobsAndHostedParameters)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.setInsert (0, 0, "plugin.truegain"));
    AutoClip fader, hosted;
    fader.module = p.tracks[0].vol;
    fader.param = 0;
    fader.points = { { 0.0f, 0.25f }, { 1.0f, 0.25f } };
    hosted.module = p.tracks[0].fx[0];
    hosted.pluginParam = 0;
    hosted.points = { { 0.0f, 0.75f }, { 1.0f, 0.75f } };
    p.song.autos = { fader, hosted };
    p.publishSong();
    ASSERT_NE (p.getAutoTargets()[1].hostedParam, nullptr);
    p.playSong();
    rig.playBlock();
    const auto& info = p.inner->findModule (p.tracks[0].vol)->info->params[0];
    EXPECT_FLOAT_EQ (p.getTrackVolume (0), info.min + (info.max - info.min) * 0.25f);
    EXPECT_FLOAT_EQ (p.getAutoTargets()[1].hostedParam->getValue(), 0.75f);

    // The clip ends: the values stay where automation left them.
    p.song.autos[0].length = 0.001;
    p.publishSong();
    p.setTrackVolume (0, 0.5f);
    rig.playBlock();
    EXPECT_FLOAT_EQ (p.getTrackVolume (0), 0.5f);
}

TEST (PomerillPlayback, RegionRenderLengthAndLimits)
{
    PomerillProcessor p;
    p.prepareToPlay (48000.0, 512);
    double rate = 0.0;
    EXPECT_EQ (p.renderRegion (rate).getNumSamples(), 0) << "an empty song";
    EXPECT_EQ (rate, 48000.0);

    p.song.clips.push_back (patternClip (0.0, 16.0));
    p.song.loopStart = 4.0;
    p.song.loopEnd = 8.0;
    p.publishSong();
    const auto region = p.renderRegion (rate);
    EXPECT_EQ (region.getNumSamples(), 96000);
    EXPECT_EQ (region.getNumChannels(), 2);

    p.song.loopStart = p.song.loopEnd = 0.0;
    p.song.clips[0].length = 31.0 * 60.0 * 2.0; // 31 minutes at 120 BPM
    p.publishSong();
    EXPECT_EQ (p.renderRegion (rate).getNumSamples(), 0);
}

TEST (PomerillPlayback, RegionRenderSoundsTheSameWhetherOrNotTheWorkspacePlays)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (giveOneA4Song (p));
    double rate = 0.0;
    // Without a loop region, the whole song: 16 beats at 120 BPM.
    EXPECT_EQ (p.renderRegion (rate).getNumSamples(), 8 * 48000);

    p.song.loopStart = 0.0;
    p.song.loopEnd = 4.0;
    p.publishSong();
    const auto still = p.renderRegion (rate);
    ASSERT_EQ (still.getNumSamples(), 96000);
    const std::vector<float> note (still.getReadPointer (0) + 4800, still.getReadPointer (0) + 19200);
    EXPECT_NEAR (zeroCrossingFrequency (note, 48000.0), 440.0, 1.0) << "the A4 at the region's start";

    p.playSong();
    rig.play (30000);
    ASSERT_EQ (p.playMode.load(), 2);
    const auto playing = p.renderRegion (rate);
    ASSERT_EQ (playing.getNumSamples(), still.getNumSamples());
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (playing.getReadPointer (ch), still.getReadPointer (ch), sizeof (float) * (size_t) still.getNumSamples()), 0)
            << "channel " << ch;
    EXPECT_EQ (p.playMode.load(), 2) << "the workspace keeps playing";
}

// The region is played twice and the second pass kept: a note in the
// region's last beat, echoed by a delay on its track, is heard again in the
// result's first beat, where the region itself plays nothing.
TEST (PomerillPlayback, RegionRenderKeepsTheSecondPassWithTheTailAtItsStart)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.loadSynth (1, "osc.basic"));
    ASSERT_TRUE (p.setInsert (1, 0, "fx.delay"));
    p.song.patterns[1].notes = { { 3.0, 1.0, 69, 0.8f } };
    p.song.clips.push_back (patternClip (0.0, 16.0));
    p.song.loopStart = 0.0;
    p.song.loopEnd = 4.0;
    p.publishSong();
    double rate = 0.0;
    const auto region = p.renderRegion (rate);
    ASSERT_EQ (region.getNumSamples(), 96000);
    const std::vector<float> left (region.getReadPointer (0), region.getReadPointer (0) + region.getNumSamples());
    const double note = rmsOf (left, 72000 + 2400, 96000);
    ASSERT_GT (note, 0.01) << "the note in the region's last beat";
    const double start = rmsOf (left, 0, 24000);
    EXPECT_GT (start, 0.05 * note) << "the echo of the region's end at its start";
    EXPECT_GT (toneAmplitude (std::vector<float> (left.begin(), left.begin() + 24000), 440.0, rate), 0.02 * note);
}

// A clip of a hosted parameter is stored with the parameter's id beside its
// index. A song written before ids were stored, whose Duskfold insert had
// "Phaser Mix" at 19 (ahead of "Phaser Stages"), still moves the mix, which
// is now at 20; a clip that names its id keeps the parameter it names.
TEST (PomerillPlayback, HostedAutomationFindsItsParameterByIdWhenTheOrderChanged)
{
    PomerillRig rig;
    auto& p = *rig.processor;
    ASSERT_TRUE (p.setInsert (0, 0, "plugin.duskfold"));
    AutoClip former, named;
    former.module = named.module = p.tracks[0].fx[0];
    former.pluginParam = 19; // no id: a song from before
    former.points = { { 0.0f, 0.75f }, { 1.0f, 0.75f } };
    named.pluginParam = 19;
    named.pluginParamId = "phaserStages";
    named.track = 2;
    named.points = { { 0.0f, 1.0f }, { 1.0f, 1.0f } };
    p.song.autos = { former, named };
    juce::MemoryBlock written;
    p.getStateInformation (written);

    auto idOf = [] (const juce::AudioProcessorParameter* param) {
        auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (param);
        return withId != nullptr ? withId->getParameterID() : juce::String();
    };
    PomerillRig loaded;
    auto& q = *loaded.processor;
    q.setStateInformation (written.getData(), (int) written.getSize());
    ASSERT_EQ (q.song.autos.size(), 2u);
    EXPECT_EQ (q.song.autos[0].pluginParam, 20);
    EXPECT_EQ (q.song.autos[0].pluginParamId, "phaserMix");
    EXPECT_EQ (q.song.autos[1].pluginParam, 19);
    ASSERT_EQ (q.getAutoTargets().size(), 2u);
    EXPECT_EQ (idOf (q.getAutoTargets()[0].hostedParam), "phaserMix");
    EXPECT_EQ (idOf (q.getAutoTargets()[1].hostedParam), "phaserStages");
    q.playSong();
    loaded.playBlock();
    EXPECT_FLOAT_EQ (q.getAutoTargets()[0].hostedParam->getValue(), 0.75f) << "the mix moves";

    // Saved again, the ids travel with the clips and nothing moves twice.
    juce::MemoryBlock again;
    q.getStateInformation (again);
    PomerillRig third;
    third.processor->setStateInformation (again.getData(), (int) again.getSize());
    EXPECT_EQ (third.processor->song.autos[0].pluginParam, 20);
    EXPECT_EQ (third.processor->song.autos[1].pluginParam, 19);
    EXPECT_EQ (idOf (third.processor->getAutoTargets()[0].hostedParam), "phaserMix");
}

// The copy the region is rendered on stretches a synced sample for the tempo
// it renders at, though the playing workspace has not caught up with that
// tempo yet: a second of 500 Hz then a second of 1500 Hz at 100 BPM, played
// at 150 BPM, changes over at two thirds of a second (stretched for 120 it
// would still sound 500 Hz until five sixths of a second).
TEST (PomerillPlayback, RegionRenderStretchesSyncedSamplesForItsTempo)
{
    PomerillProcessor p;
    p.prepareToPlay (48000.0, 512);
    auto audio = std::make_shared<juce::AudioBuffer<float>> (1, 96000);
    const auto low = sineTone (500.0, 48000.0, 48000, 0.5f), high = sineTone (1500.0, 48000.0, 48000, 0.5f);
    for (int i = 0; i < 48000; ++i)
    {
        audio->setSample (0, i, low[(size_t) i]);
        audio->setSample (0, 48000 + i, high[(size_t) i]);
    }
    ASSERT_EQ (p.addSample (audio, 48000.0, "two tones"), 1);
    p.setSampleBpm (1, 100.0);
    p.setSampleSynced (1, true); // stretched for 120
    ASSERT_TRUE (p.song.samples[0].synced);
    ASSERT_EQ (p.song.samples[0].stretchedBpm, 120.0);
    p.hostTempo.store (150.0);

    double rate = 0.0;
    const auto region = p.renderRegion (rate);
    ASSERT_EQ (region.getNumSamples(), 76800) << "4 beats at 150 BPM";
    std::vector<float> left (region.getReadPointer (0), region.getReadPointer (0) + region.getNumSamples());
    const auto window = [&left] (double seconds) {
        const auto from = (size_t) (seconds * 48000.0);
        return std::vector<float> (left.begin() + (long) from, left.begin() + (long) from + 2400);
    };
    EXPECT_NEAR (zeroCrossingFrequency (window (0.3), 48000.0), 500.0, 25.0);
    EXPECT_NEAR (zeroCrossingFrequency (window (0.74), 48000.0), 1500.0, 75.0);
    EXPECT_NEAR (zeroCrossingFrequency (window (1.1), 48000.0), 1500.0, 75.0);
    EXPECT_EQ (p.song.samples[0].stretchedBpm, 120.0) << "the playing workspace is left as it was";
}
