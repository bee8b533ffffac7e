// The song workspace at its largest: 99 synth slots (an Oscillator each,
// with its note feed and mixer track), 2,000 pattern and audio clips and a
// playing song, run in 32-sample blocks at 48 kHz; and the block's own
// scheduling share, with the inner patch empty of synths. Reports the share
// of one core each takes in real time.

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

BENCHMARK (pomerillTenSecondDrag)->Iterations (1)->UseRealTime();
BENCHMARK (pomerill99SlotsAnd2000Clips)->UseRealTime()->MinTime (2.0);
BENCHMARK (pomerillSchedulingOf2000Clips)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
