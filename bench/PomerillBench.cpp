// The song workspace at its largest: 99 synth slots (an Oscillator each,
// with its note feed and mixer track), 2,000 pattern and audio clips and a
// playing song, run in 32-sample blocks at 48 kHz; and the block's own
// scheduling share, with the inner patch empty of synths. Reports the share
// of one core each takes in real time. Then a large song (100 clips of
// 4,096-note patterns over 16 tracks and 64 bars, 200 automation clips)
// rendered in 512-sample blocks with a synth on every track, reported as
// times real time; and the time a block spends scheduling against the notes
// its clips hold outside it, by index and by the walk of every note.

#include "hosted/pomerill/engine/PomerillProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void coreShare (benchmark::State& state)
{
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void fillSong (brvl_pomerill::PomerillProcessor& p, bool synths)
{
    for (int s = 1; s <= 99; ++s)
    {
        p.loadSynth (s, synths ? "osc.basic" : "util.thru");
        auto& pattern = p.song.patterns[(size_t) s];
        pattern.slot = s;
        for (int n = 0; n < 16; ++n)
            pattern.notes.push_back ({ n * 1.0, 0.5, 36 + (s + n) % 48, 0.7f });
    }
    auto audio = std::make_shared<juce::AudioBuffer<float>> (2, rate * 2);
    for (int i = 0; i < audio->getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            audio->setSample (ch, i, 0.2f * std::sin (0.01f * (float) i));
    for (int k = 0; k < 4; ++k)
    {
        p.addSample (audio, rate, "loop " + juce::String (k));
        p.setSampleInsert (k + 1, k + 1);
    }
    p.song.clips.clear();
    for (int c = 0; c < 2000; ++c)
    {
        brvl_pomerill::Clip clip;
        clip.track = 1 + c % 99;
        clip.start = 4.0 * (c / 99);
        clip.length = 4.0;
        clip.pattern = 1 + c % 99;
        clip.sample = c % 25 == 0 ? 1 + (c / 25) % 4 : 0;
        p.song.clips.push_back (clip);
    }
    p.publishSong();
    p.prepareToPlay (rate, block);
    p.playSong();
}

void run (benchmark::State& state, bool synths)
{
    brvl_pomerill::PomerillProcessor p;
    fillSong (p, synths);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer none;
    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    coreShare (state);
}

void pomerill99SlotsAnd2000Clips (benchmark::State& state) { run (state, true); }
void pomerillSchedulingOf2000Clips (benchmark::State& state) { run (state, false); }
// A ten-second drag that publishes 60 times a second, with the audio thread
// playing 32-sample blocks at the pace of real time: how many blocks found
// the lock busy and played silent.
void pomerillTenSecondDrag (benchmark::State& state)
{
    for (auto _ : state)
    {
        brvl_pomerill::PomerillProcessor p;
        fillSong (p, false);
        std::atomic<bool> finish { false };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer none;
            auto next = std::chrono::steady_clock::now();
            const auto period = std::chrono::microseconds (block * 1000000 / rate);
            while (! finish.load())
            {
                p.processBlock (buffer, none);
                next += period;
                std::this_thread::sleep_until (next);
            }
        });
        const int before = p.skippedBlocks.load();
        for (int event = 0; event < 600; ++event)
        {
            p.song.clips[(size_t) event % p.song.clips.size()].start += 0.25;
            p.publishSong();
            std::this_thread::sleep_for (std::chrono::microseconds (16667));
        }
        finish = true;
        audio.join();
        state.counters["silent_blocks"] = (double) (p.skippedBlocks.load() - before);
    }
}

// 16 tracks, a synth on each (or, to leave the scheduling, no slot filled:
// the notes find no feed and the inner patch holds only its output), 64 bars; 100 clips of 16 patterns, each pattern `notes` notes in four-note
// chords on every sixteenth, so its length grows with its notes while a
// block meets as many of them; 200 automation clips on the faders.
void fillLargeSong (brvl_pomerill::PomerillProcessor& p, bool synths, int notes)
{
    constexpr int tracks = 16;
    constexpr double songBeats = 64.0 * 4.0;
    const double patternBeats = notes / 16.0;
    for (int t = 1; t <= tracks; ++t)
    {
        if (synths)
            p.loadSynth (t, "osc.basic");
        auto& pattern = p.song.patterns[(size_t) t];
        pattern.slot = t;
        pattern.length = patternBeats;
        pattern.notes.clear();
        for (int n = 0; n < notes; ++n)
            pattern.notes.push_back ({ 0.25 * (n / 4), 0.2, 36 + (t * 5 + n * 7) % 48, 0.6f });
    }
    p.song.clips.clear();
    for (int c = 0; c < 100; ++c)
    {
        brvl_pomerill::Clip clip;
        clip.track = 1 + c % tracks;
        clip.pattern = 1 + c % tracks;
        clip.length = songBeats * tracks / 100.0 * 1.5; // stacked: about 24 sound at once
        clip.start = std::fmod (c / tracks * 37.0, songBeats - clip.length);
        clip.offset = std::fmod (c * 13.0, patternBeats);
        p.song.clips.push_back (clip);
    }
    p.song.autos.clear();
    for (int a = 0; a < 200; ++a)
    {
        brvl_pomerill::AutoClip clip;
        clip.track = 1 + a % tracks;
        clip.module = p.tracks[(size_t) clip.track].vol;
        clip.param = 0;
        clip.start = std::fmod (a * 17.0, songBeats - 8.0);
        clip.length = 8.0;
        for (int k = 0; k < 32; ++k)
            clip.points.push_back ({ k / 31.0f, 0.5f + 0.4f * std::sin (0.7f * (float) (k + a)) });
        p.song.autos.push_back (clip);
    }
    p.publishSong();
    p.prepareToPlay (rate, 512);
    p.playSong();
}

// Argument: 1 to play the song, 0 to leave it stopped (what the inner patch
// costs without a note).
void renderLargeSong (benchmark::State& state)
{
    constexpr int songBlock = 512;
    brvl_pomerill::PomerillProcessor p;
    fillLargeSong (p, true, 4096);
    if (state.range (0) == 0)
        p.stop();
    juce::AudioBuffer<float> buffer (2, songBlock);
    juce::MidiBuffer none;
    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["x_real_time"] = benchmark::Counter ((double) songBlock * (double) state.iterations() / rate,
                                                        benchmark::Counter::kIsRate);
}

// Arguments: notes in each pattern, 1 to walk every note (the reference).
// Each step plays one block of the song and one of the same workspace
// stopped, both without synths; their difference is the block's scheduling. Reported beside the notes the
// sounding clips hold (all but the few the block plays lie outside it).
void scheduleLargeSong (benchmark::State& state)
{
    constexpr int songBlock = 512;
    const int notes = (int) state.range (0);
    brvl_pomerill::PomerillProcessor playing, stopped;
    for (auto* p : { &playing, &stopped })
    {
        p->scanEverything = state.range (1) != 0;
        fillLargeSong (*p, false, notes);
    }
    stopped.stop();
    juce::AudioBuffer<float> buffer (2, songBlock);
    juce::MidiBuffer none;
    using Clock = std::chrono::steady_clock;
    Clock::duration inPlaying {}, inStopped {};
    for (auto _ : state)
    {
        const auto t0 = Clock::now();
        playing.processBlock (buffer, none);
        const auto t1 = Clock::now();
        stopped.processBlock (buffer, none);
        const auto t2 = Clock::now();
        inPlaying += t1 - t0;
        inStopped += t2 - t1;
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // The notes of the clips sounding at a point, averaged over the song.
    const auto& song = playing.song;
    double held = 0.0;
    for (auto& c : song.clips)
        held += c.length * (double) song.patterns[(size_t) c.pattern].notes.size();
    const double n = (double) juce::jmax ((juce::int64) 1, (juce::int64) state.iterations());
    const auto micros = [n] (Clock::duration d) { return std::chrono::duration<double, std::micro> (d).count() / n; };
    state.counters["notes_held_by_sounding_clips"] = held / song.lengthBeats();
    state.counters["block_us"] = micros (inPlaying);
    state.counters["stopped_block_us"] = micros (inStopped);
    state.counters["scheduling_us"] = micros (inPlaying) - micros (inStopped);
}

BENCHMARK (pomerillTenSecondDrag)->Iterations (1)->UseRealTime();
BENCHMARK (pomerill99SlotsAnd2000Clips)->UseRealTime()->MinTime (2.0);
BENCHMARK (pomerillSchedulingOf2000Clips)->UseRealTime();
BENCHMARK (renderLargeSong)->Arg (1)->Arg (0)->UseRealTime()->MinTime (2.0);
BENCHMARK (scheduleLargeSong)->ArgsProduct ({ { 4096, 16384, 65536 }, { 0, 1 } })->UseRealTime();
} // namespace

BENCHMARK_MAIN();
