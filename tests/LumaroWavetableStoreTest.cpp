// Lumaro's wave frames and the oscillator's frame store: both domains of a
// frame, block replacement, in-place rebuilds, phase filling and the pin
// handshake with the audio thread.

#include "hosted/lumaro/wavetable/Wavetable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using brvl_lumaro::kWaveFrameSize;
using brvl_lumaro::PresetCycles;
using brvl_lumaro::WaveFrame;
using brvl_lumaro::rozoz::Wavetable;

namespace
{
WaveFrame frameOfLevel (int index, float level)
{
    WaveFrame f;
    f.index = index;
    for (int n = 0; n < kWaveFrameSize; ++n)
        f.samples[(size_t) n] = level * std::cos (2.0 * M_PI * n / kWaveFrameSize);
    f.toFrequencyDomain();
    return f;
}

float magnitude (const Wavetable& t, int frame, int bin) { return t.currentBlock().frames[(size_t) frame].magnitudes[2 * bin]; }
float cosSlot (const Wavetable& t, int frame, int bin) { return t.currentBlock().frames[(size_t) frame].phasors[2 * bin]; }
} // namespace

TEST (LumaroWaveFrame, BothDomainsAgreeAndPresetShapesHoldTheirDefinitions)
{
    const WaveFrame& cosine = PresetCycles::get (PresetCycles::kCosine);
    EXPECT_NEAR (cosine.samples[0], 1.0f, 1e-6f);
    EXPECT_NEAR (cosine.samples[512], 0.0f, 1e-6f);
    EXPECT_NEAR (cosine.samples[1024], -1.0f, 1e-6f);

    WaveFrame f = frameOfLevel (0, 1.0f);
    EXPECT_NEAR (f.spectrum[1].real(), 1024.0f, 1e-2f) << "a full-scale cosine has bin 1 = 1024";
    EXPECT_NEAR (std::abs (f.spectrum[2]), 0.0f, 1e-2f);

    const WaveFrame& ramp = PresetCycles::get (PresetCycles::kRamp);
    EXPECT_FLOAT_EQ (ramp.samples[0], 0.5f);
    EXPECT_FLOAT_EQ (ramp.samples[512], -1.0f);
    EXPECT_FLOAT_EQ (ramp.samples[511], 1023.0f / 1024.0f);
    EXPECT_FLOAT_EQ (PresetCycles::get (PresetCycles::kSquare).samples[511], 1.0f);
    EXPECT_FLOAT_EQ (PresetCycles::get (PresetCycles::kSquare).samples[512], -1.0f);
    EXPECT_FLOAT_EQ (PresetCycles::get (PresetCycles::kQuarterPulse).samples[1536], 1.0f);
    EXPECT_FLOAT_EQ (PresetCycles::get (PresetCycles::kTriangle).samples[512], 0.0f);
    EXPECT_LE (PresetCycles::get (PresetCycles::kSaturatedCosine).getMaxZeroOffset(), 1.01f);
    EXPECT_EQ (&PresetCycles::get (99), &PresetCycles::get (0));

    // Every preset carries a spectrum that gives its samples back.
    for (int shape = 0; shape < PresetCycles::kNumShapes; ++shape)
    {
        WaveFrame back;
        back.copy (PresetCycles::get (shape));
        back.toTimeDomain();
        for (int n = 0; n < kWaveFrameSize; n += 37)
            EXPECT_NEAR (back.samples[(size_t) n], PresetCycles::get (shape).samples[(size_t) n], 1e-4f) << shape << " " << n;
    }

    f.samples[3] += 1.0f;
    f.toFrequencyDomain();
    f.removeDc();
    double sum = 0.0;
    for (float s : f.samples)
        sum += s;
    EXPECT_NEAR (sum, 0.0, 1e-3);
    EXPECT_EQ (f.spectrum[0], std::complex<float> ());

    WaveFrame quiet = frameOfLevel (0, 0.25f), loud = frameOfLevel (0, 3.0f);
    quiet.normalize (false);
    EXPECT_NEAR (quiet.getMaxZeroOffset(), 0.25f, 1e-6f) << "only louder than full scale comes down";
    quiet.normalize (true);
    loud.normalize (false);
    EXPECT_NEAR (quiet.getMaxZeroOffset(), 1.0f, 1e-6f);
    EXPECT_NEAR (loud.getMaxZeroOffset(), 1.0f, 1e-6f);
    WaveFrame silent;
    silent.normalize (true);
    EXPECT_EQ (silent.getMaxZeroOffset(), 0.0f);
}

TEST (LumaroWavetableStore, BlocksGrowShrinkAndKeepTheirVersionOnAnUnchangedCount)
{
    Wavetable table (257);
    EXPECT_EQ (table.getFrameCount(), 1);
    EXPECT_EQ (table.getVersion(), 1);
    EXPECT_EQ (table.getFrameCapacity(), 257);
    for (int k : { 0, 1, 512, 1024 })
    {
        EXPECT_EQ (magnitude (table, 0, k), 0.0f);
        EXPECT_EQ (cosSlot (table, 0, k), 1.0f) << "atan2 (0, 0) = 0";
    }

    table.setFrameCount (3);
    for (int f = 0; f < 3; ++f)
        table.storeFrame (frameOfLevel (f, 0.1f * (float) (f + 1)));
    const int version = table.getVersion();
    table.setFrameCount (3);
    EXPECT_EQ (table.getVersion(), version);

    table.setFrameCount (5);
    EXPECT_EQ (table.getVersion(), version + 1);
    for (int f = 0; f < 5; ++f)
        EXPECT_NEAR (magnitude (table, f, 1), 1024.0f * 0.1f * (float) (std::min (f, 2) + 1), 0.05f) << f;
    EXPECT_NEAR (table.currentBlock().frames[4].cycle[0], 0.3f, 1e-5f);

    table.setFrameCount (2);
    EXPECT_NEAR (magnitude (table, 1, 1), 204.8f, 0.05f);

    // Slots outside the block change nothing.
    for (int bad : { -1, 2, 300 })
        table.storeFrame (frameOfLevel (bad, 1.0f));
    EXPECT_NEAR (magnitude (table, 0, 1), 102.4f, 0.05f);
    EXPECT_NEAR (magnitude (table, 1, 1), 204.8f, 0.05f);
}

TEST (LumaroWavetableStore, FinishingScalesToTheWidestSpanAndFillsFaintPhases)
{
    Wavetable table (257);
    table.setFrameCount (10);
    for (int f = 0; f < 10; ++f)
    {
        WaveFrame w;
        w.index = f;
        if (f == 5)
            w = frameOfLevel (5, 0.5f);
        else if (f == 0)
        {
            // A faint bin with a phase of its own in frame 0.
            w.spectrum[1] = { 0.0f, 0.05f };
            w.toTimeDomain();
        }
        // Frame 5 gets a sine on bin 1: phasor (0, -1).
        if (f == 5)
        {
            w.spectrum[1] = { 0.0f, -512.0f };
            w.toTimeDomain();
        }
        table.storeFrame (w);
    }
    table.finishFrames (0.0f);
    EXPECT_NEAR (magnitude (table, 5, 1), 512.0f, 1e-3f) << "a span of 0 keeps the levels";
    const auto& frames = table.currentBlock().frames;
    EXPECT_NEAR (frames[0].phasors[3], 1.0f, 1e-6f) << "frame 0 keeps its own phase";
    for (int f : { 1, 4, 6, 9 })
    {
        EXPECT_NEAR (frames[(size_t) f].phasors[2], 0.0f, 1e-6f) << f;
        EXPECT_NEAR (frames[(size_t) f].phasors[3], -1.0f, 1e-6f) << f;
    }
    // A bin faint in every frame takes the walk's starting phasor: 0 in the
    // cos slot, 1 in the sin slot, in every frame (frame 0 included).
    for (int f : { 0, 3, 9 })
    {
        EXPECT_EQ (frames[(size_t) f].phasors[2 * 700], 0.0f) << f;
        EXPECT_EQ (frames[(size_t) f].phasors[2 * 700 + 1], 1.0f) << f;
    }

    table.finishFrames (0.5f);
    EXPECT_NEAR (magnitude (table, 5, 1), 2048.0f, 1e-2f) << "2 / span";
    EXPECT_NEAR (table.currentBlock().frames[5].cycle[512], 4.0f * 0.5f, 1e-4f);
}

TEST (LumaroWavetableStore, TheCreatorRendersItsModelIntoTheStore)
{
    Wavetable table (257);
    brvl_lumaro::WavetableCreator creator (&table);
    creator.init();
    creator.render();
    EXPECT_EQ (table.getFrameCount(), 1);
    // The default source is a saw: harmonic k at 1/k of the first.
    const float first = magnitude (table, 0, 1);
    EXPECT_GT (first, 100.0f);
    EXPECT_NEAR (magnitude (table, 0, 3), first / 3.0f, first * 0.01f);
}

TEST (LumaroWavetableStore, AudioThreadPinsKeepABlockAliveUntilReleased)
{
    Wavetable table (257);
    const auto* block = table.pinForAudio();
    EXPECT_EQ (block, &table.currentBlock());
    // A block that stays pinned (a callback stopped in mid-block) is parked
    // at once; the blocks replaced after it, never pinned, are freed.
    for (int count : { 4, 5, 6, 7 })
    {
        table.setFrameCount (count);
        EXPECT_EQ (table.numRetiredBlocks(), 1) << count;
        EXPECT_EQ (table.getFrameCount(), count);
    }
    EXPECT_EQ (block->frame_count, 1) << "the pinned block is still readable";
    table.unpinForAudio();
    table.setFrameCount (6);
    EXPECT_EQ (table.numRetiredBlocks(), 0);
    EXPECT_EQ (table.pinForAudio()->frame_count, 6);
    table.unpinForAudio();

    // An audio thread reading while the builder resizes and rewrites.
    std::atomic<bool> stop { false };
    std::atomic<int> badReads { 0 };
    std::thread audio ([&] {
        while (! stop.load())
        {
            const auto* b = table.pinForAudio();
            const int last = b->frame_count - 1;
            const float m = brvl_lumaro::rozoz::loadRelaxed (&b->frames[(size_t) last].magnitudes[2]);
            if (! std::isfinite (m) || b->frame_count < 1 || b->frame_count > 257)
                ++badReads;
            table.unpinForAudio();
        }
    });
    for (int round = 0; round < 200; ++round)
    {
        const int count = 1 + (round * 37) % 257;
        table.setFrameCount (count);
        table.storeFrame (frameOfLevel (count - 1, 0.5f));
        table.finishFrames (2.0f);
        EXPECT_LE (table.numRetiredBlocks(), 1) << "only the block being read is kept";
    }
    stop = true;
    audio.join();
    EXPECT_EQ (badReads.load(), 0);
}

TEST (LumaroWavetableStore, ARebuildAtAnUnchangedCountRewritesThePlayingBlockInPlace)
{
    Wavetable table (257);
    table.setFrameCount (2);
    table.storeFrame (frameOfLevel (0, 0.25f));
    table.storeFrame (frameOfLevel (1, 0.25f));
    const int version = table.getVersion();

    // The audio thread holds the block while the builder rebuilds at the
    // same count: it reads the new frames, levels and phases from that very
    // block, whose version stays, so the oscillator keeps its cycles.
    const auto* playing = table.pinForAudio();
    EXPECT_NEAR (brvl_lumaro::rozoz::loadRelaxed (&playing->frames[1].magnitudes[2]), 256.0f, 0.05f);
    table.setFrameCount (2);
    for (int f = 0; f < 2; ++f)
        table.storeFrame (frameOfLevel (f, 1.0f));
    table.setPitchRatio (2.0f);
    table.finishFrames (1.0f);
    EXPECT_EQ (&table.currentBlock(), playing);
    EXPECT_EQ (playing->version, version);
    for (int f = 0; f < 2; ++f)
        EXPECT_NEAR (brvl_lumaro::rozoz::loadRelaxed (&playing->frames[(size_t) f].magnitudes[2]), 2048.0f, 0.1f) << f;
    EXPECT_FLOAT_EQ (playing->pitch_ratio.load(), 2.0f);
    table.unpinForAudio();

    // Only a new count makes a new block, one version on.
    table.setFrameCount (6);
    EXPECT_EQ (table.getVersion(), version + 1);
    EXPECT_NEAR (magnitude (table, 5, 1), 2048.0f, 0.1f) << "new frames copy the last one";

    // The same through the creator: an edited model rendered again at the
    // same frame count lands in the block the audio thread is playing.
    Wavetable edited (257);
    brvl_lumaro::WavetableCreator creator (&edited);
    creator.init();
    const int before = edited.getVersion();
    const auto* held = edited.pinForAudio();
    const float saw = brvl_lumaro::rozoz::loadRelaxed (&held->frames[0].magnitudes[2]);
    auto* source = static_cast<brvl_lumaro::WaveSource*> (creator.group (0)->component (0));
    source->waveFrameAt (0)->loadTime (frameOfLevel (0, 1.0f).samples.data());
    creator.render();
    EXPECT_EQ (&edited.currentBlock(), held);
    EXPECT_EQ (held->version, before);
    // A full-scale cosine: bin 1 holds 1024, twice the saw's 2/pi share.
    EXPECT_NEAR (brvl_lumaro::rozoz::loadRelaxed (&held->frames[0].magnitudes[2]), 1024.0f, 0.5f);
    EXPECT_GT (std::abs (saw - 1024.0f), 50.0f);
    edited.unpinForAudio();
}

TEST (LumaroWavetableStore, ASingleFrameRenderStoresTheFrameAsTheModelRendersIt)
{
    Wavetable table (257);
    brvl_lumaro::WavetableCreator creator (&table);
    creator.init();
    // A quiet wave: the full render brings it up to full scale (2 / 0.5).
    auto* source = static_cast<brvl_lumaro::WaveSource*> (creator.group (0)->component (0));
    source->waveFrameAt (0)->multiply (0.25f);
    creator.render();
    const float full = magnitude (table, 0, 1);
    const int version = table.getVersion();
    const auto* block = &table.currentBlock();

    // The frame under the playhead alone: stored at its rendered level,
    // in the same block, without a new version.
    const float span = creator.renderPosition (0);
    EXPECT_NEAR (span, 0.5f, 0.01f);
    EXPECT_EQ (&table.currentBlock(), block);
    EXPECT_EQ (table.getVersion(), version);
    EXPECT_NEAR (magnitude (table, 0, 1), 0.25f * full, 1e-3f * full);
    float lo = 0.0f, hi = 0.0f;
    for (float s : table.currentBlock().frames[0].cycle)
    {
        lo = std::min (lo, s);
        hi = std::max (hi, s);
    }
    EXPECT_NEAR (hi - lo, 0.5f, 0.01f);

    // Positions outside the table write nothing and never reach past it.
    for (int bad : { -3, 400 })
    {
        creator.renderPosition (bad);
        EXPECT_EQ (table.getFrameCount(), 1);
        EXPECT_EQ (table.getVersion(), version);
    }
}
