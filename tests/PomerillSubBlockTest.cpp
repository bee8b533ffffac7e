// The note feeds tell the inner patch when their next note comes, so the
// synths run in sub-blocks between notes; the samples must be the very ones
// the sample-by-sample path gives (a scope on one synth puts the inner patch
// on that path).

#include "PomerillTestRig.h"
#include "TestModules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace brimvale::test;
using namespace brvl_pomerill;

namespace
{
// Chords on every sixteenth over four tracks, notes shorter and longer than
// their step, clips stacked and offset, one fader automated.
void fillDenseSong (PomerillProcessor& p)
{
    constexpr int tracks = 4;
    for (int t = 1; t <= tracks; ++t)
    {
        ASSERT_TRUE (p.loadSynth (t, "osc.basic"));
        auto& pattern = p.song.patterns[(size_t) t];
        pattern.slot = t;
        pattern.length = 8.0;
        for (int n = 0; n < 96; ++n)
            pattern.notes.push_back ({ 0.25 * (n / 3) + 0.01 * (n % 3), n % 5 == 0 ? 0.9 : 0.13,
                                       36 + (t * 5 + n * 7) % 48, 0.4f + 0.005f * (float) n });
    }
    for (int c = 0; c < 10; ++c)
        p.song.clips.push_back (patternClip (1.5 * c, 12.0, 1 + c % tracks, 0.75 * c));
    AutoClip automation;
    automation.track = 2;
    automation.module = p.tracks[2].vol;
    automation.param = 0;
    automation.start = 1.0;
    automation.length = 8.0;
    for (int k = 0; k < 16; ++k)
        automation.points.push_back ({ k / 15.0f, 0.5f + 0.4f * std::sin (0.9f * (float) k) });
    p.song.autos.push_back (automation);
    p.publishSong();
    p.playSong();
}

std::vector<float> renderBoth (PomerillRig& rig, int samples)
{
    std::vector<float> out;
    while ((int) out.size() < 2 * samples)
    {
        rig.playBlock();
        for (int ch = 0; ch < 2; ++ch)
            out.insert (out.end(), rig.buffer.getReadPointer (ch),
                        rig.buffer.getReadPointer (ch) + rig.buffer.getNumSamples());
    }
    return out;
}
} // namespace

TEST (PomerillSubBlocks, ADenseSongPlaysTheSamplesOfTheSampleBySamplePath)
{
    for (const int block : { 100, 512 })
    {
        SCOPED_TRACE (block);
        PomerillRig ahead (150.0, block), bySample (150.0, block);
        for (auto* rig : { &ahead, &bySample })
            fillDenseSong (*rig->processor);
        // The tracks' chains run in sub-blocks and the mixer's nodes a run
        // at a time beside them: only Audio Out runs sample by sample.
        const auto graph = ProcessorTestAccess::graph (*ahead.processor->inner);
        ASSERT_NE (graph, nullptr);
        ASSERT_EQ (graph->perSampleBesideAhead.size(), 1u);
        EXPECT_EQ (graph->nodes[(size_t) graph->perSampleBesideAhead[0]]->info->id, "io.audioOut");
        EXPECT_EQ (graph->aheadReadBySample.size(), 1u); // the Master's meter, which Audio Out reads

        auto& inner = *bySample.processor->inner;
        inner.findModule (bySample.processor->slots[1].synth)->module->setScopeEnabled (true);

        const auto a = renderBoth (ahead, 48000 * 3), b = renderBoth (bySample, 48000 * 3);
        ASSERT_EQ (a.size(), b.size());
        float peak = 0.0f;
        for (size_t i = 0; i < a.size(); ++i)
        {
            ASSERT_TRUE (std::isfinite (a[i]));
            peak = juce::jmax (peak, std::abs (a[i]));
            ASSERT_EQ (0, std::memcmp (&a[i], &b[i], sizeof (float))) << "sample " << i << ": " << a[i] << " vs " << b[i];
        }
        EXPECT_GT (peak, 0.05f);
    }
}

// The feed's quiet samples are those before its next queued note; skipping
// them hands out the same notes on the same samples as calling it on each.
TEST (PomerillSubBlocks, AFeedTellsTheSamplesBeforeItsNextNote)
{
    PomerillNoteFeed called, skipped;
    for (auto* feed : { &called, &skipped })
    {
        feed->beginBlock();
        feed->clearQueue();
        for (const auto& e : { NoteEvent { 7, 60, 0.5f, true }, NoteEvent { 7, 61, 0.5f, false },
                               NoteEvent { 0, 62, 0.5f, true }, NoteEvent { 40, 60, 0.0f, false } })
            ASSERT_TRUE (feed->push (e));
        feed->sortQueue();
    }
    EXPECT_EQ (called.quietSamplesAhead(), 0);

    MidiNoteEvent fromCalled[8], fromSkipped[8];
    for (int sample = 0; sample < 64;)
    {
        ASSERT_GE (skipped.quietSamplesAhead(), 0);
        const int got = skipped.generateMidi (48000.0, fromSkipped, 8);
        ASSERT_EQ (got, called.generateMidi (48000.0, fromCalled, 8)) << "sample " << sample;
        for (int i = 0; i < got; ++i)
        {
            EXPECT_EQ (fromSkipped[i].note, fromCalled[i].note);
            EXPECT_EQ (fromSkipped[i].on, fromCalled[i].on);
        }
        const int skip = juce::jmin (skipped.quietSamplesAhead(), 64 - sample - 1);
        for (int s = 0; s < skip; ++s)
            ASSERT_EQ (0, called.generateMidi (48000.0, fromCalled, 8)) << "sample " << sample + 1 + s;
        skipped.skipQuietSamples (skip);
        sample += 1 + skip;
    }
    EXPECT_EQ (skipped.quietSamplesAhead(), std::numeric_limits<int>::max());
}
