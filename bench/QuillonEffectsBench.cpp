// Quillon's insert effect (each of its 41 algorithms) and its reverb at
// 48 kHz, one stereo sample at a time as the processor and the stage modules
// run them, on noise at a moderate level. Reports the share of one core each
// takes in real time.

#include "hosted/quillon/dsp/QuillonEffects.h"
#include "hosted/quillon/dsp/QuillonNoise.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace brvl_quillon;
constexpr int rate = 48000;
constexpr int block = 256;

std::vector<float> noiseBlock()
{
    std::vector<float> x (2 * block);
    std::uint32_t state = 99;
    for (auto& v : x)
        v = 0.3f * nextQuillonNoise (state);
    return x;
}

void reportShare (benchmark::State& state)
{
    // Seconds of audio per second of processing, inverted: 0.03 is 3 % of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void quillonInsert (benchmark::State& state)
{
    const int algorithm = (int) state.range (0);
    QuillonInsertFx fx;
    fx.prepare (rate);
    const auto input = noiseBlock();
    for (auto _ : state)
        for (int i = 0; i < block; ++i)
        {
            float l = input[(size_t) (2 * i)], r = input[(size_t) (2 * i + 1)];
            fx.process (l, r, algorithm, 0.5f, 0.6f, 0.0f);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    reportShare (state);
}
BENCHMARK (quillonInsert)->ArgName ("algorithm")->DenseRange (0, QuillonInsertFx::numAlgorithms - 1)->UseRealTime();

void quillonReverb (benchmark::State& state)
{
    QuillonReverb reverb;
    reverb.prepare (rate);
    reverb.setVariation ((int) state.range (0));
    const auto input = noiseBlock();
    for (auto _ : state)
        for (int i = 0; i < block; ++i)
        {
            float l = input[(size_t) (2 * i)], r = input[(size_t) (2 * i + 1)];
            reverb.process (l, r, 1.0f);
            benchmark::DoNotOptimize (l);
            benchmark::DoNotOptimize (r);
        }
    reportShare (state);
}
BENCHMARK (quillonReverb)->ArgName ("variation")->DenseRange (0, 7)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
