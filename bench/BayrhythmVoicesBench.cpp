// Bayrhythm's drum voices at 48 kHz: 24 voices of the fitted presets (the
// heaviest family: two oscillators, a metal bank, two noise bands and a
// click per voice), and 24 of each other family for comparison, kept
// sounding by retriggering. Reports the share of one core they take in real
// time.

#include "hosted/bayrhythm/engine/DrumVoice.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace brvl_bayrhythm;
constexpr int rate = 48000;
constexpr int block = 32;

// (lane, model) pairs of one family.
std::vector<std::pair<int, int>> modelsOf (int family)
{
    std::vector<std::pair<int, int>> models;
    for (int lane = 0; lane < numLanes; ++lane)
        for (int model = 0; model < numModels; ++model)
        {
            DrumVoice probe;
            DrumVoiceSettings s;
            s.model = model;
            probe.trigger (lane, s, 1.0f, false, 1);
            if (probe.family() == family)
                models.emplace_back (lane, model);
        }
    return models;
}

void drumVoices (benchmark::State& state)
{
    const auto models = modelsOf ((int) state.range (0));
    constexpr int count = 24;
    DrumVoice voices[count];
    DrumVoiceSettings settings[count];
    int lanes[count];
    for (int v = 0; v < count; ++v)
    {
        const auto [lane, model] = models[(size_t) v % models.size()];
        lanes[v] = lane;
        settings[v].model = model;
        settings[v].decay = 6.0f;
        voices[v].setSampleRate (rate);
        voices[v].trigger (lane, settings[v], 0.9f, false, v + 1);
    }
    int seed = 100;
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int v = 0; v < count; ++v)
        {
            if (! voices[v].isActive())
                voices[v].trigger (lanes[v], settings[v], 0.9f, false, ++seed);
            for (int i = 0; i < block; ++i)
            {
                float l, r;
                voices[v].render (l, r);
                sink += l + r;
            }
        }
        benchmark::DoNotOptimize (sink);
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (drumVoices)
    ->ArgName ("family")
    ->Arg (DrumVoice::fitted)
    ->Arg (DrumVoice::synthesized)
    ->Arg (DrumVoice::modal)
    ->Arg (DrumVoice::machine);
BENCHMARK_MAIN();
