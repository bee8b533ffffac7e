// Lumaro's whole sound engine at 48 kHz: eight held voices, three
// oscillators at unison 4, the effects at their default settings (off, as a
// new patch has them, all nine on, and each alone: effects 2 + its number). Reports the share of one core the
// engine takes in real time, and the heap one engine instance holds.

#include "hosted/lumaro/engine/SoundEngine.h"

#include <malloc.h>

#include <memory>
#include <string>

#include <benchmark/benchmark.h>

namespace
{
using namespace brvl_lumaro::rozoz;
constexpr int kRate = 48000;

// effects: 0 none, 1 all nine, 2 + e only effect e.
void prepare (SoundEngine& engine, int effects)
{
    engine.setSampleRate (kRate);
    engine.applyOversamplingControl();
    for (int osc = 1; osc <= 3; ++osc)
    {
        const std::string prefix = "osc_" + std::to_string (osc);
        engine.setControl (prefix + "_on", 1.0f);
        engine.setControl (prefix + "_unison_voices", 4.0f);
    }
    engine.setControl ("polyphony", 8.0f);
    for (int e = 0; e < ReorderableEffectChain::kNumEffects; ++e)
        engine.getEffectChain()->getOnControl (e)->set (effects == 1 || effects == 2 + e ? 1.0f : 0.0f);
    for (int note : { 48, 52, 55, 59, 62, 64, 67, 71 })
        engine.noteOn (note, 0.8f, 0, 0);
    for (int b = 0; b < 64; ++b)
        engine.process (128);
}

void engineBlocks (benchmark::State& state)
{
    const int block = (int) state.range (0);
    SoundEngine engine;
    prepare (engine, (int) state.range (1));
    for (auto _ : state)
    {
        engine.process (block);
        benchmark::DoNotOptimize (engine.outputBuffer()[0]);
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / kRate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = engine.getNumActiveVoices();
}
BENCHMARK (engineBlocks)
    ->ArgNames ({ "block", "effects" })
    ->Args ({ 128, 0 })
    ->Args ({ 128, 1 })
    ->Args ({ 32, 1 })
    ->Apply ([] (benchmark::internal::Benchmark* b) {
        for (int e = 0; e < ReorderableEffectChain::kNumEffects; ++e)
            b->Args ({ 128, 2 + e });
    })
    ->UseRealTime();

// The heap a new instance holds, then with the comb chosen in all three
// filter slots (its rings come only then), then at the largest oversampling.
void engineMemory (benchmark::State& state)
{
    size_t held = 0, withCombs = 0, oversampled = 0;
    for (auto _ : state)
    {
        const size_t before = mallinfo2().uordblks;
        auto engine = std::make_unique<SoundEngine>();
        engine->setSampleRate (kRate);
        engine->applyOversamplingControl();
        held = mallinfo2().uordblks - before;
        for (const char* slot : { "filter_1_model", "filter_2_model", "filter_fx_model" })
            engine->setControl (slot, 6.0f);
        withCombs = mallinfo2().uordblks - before;
        engine->setControl ("oversampling", 3.0f);
        engine->applyOversamplingControl();
        oversampled = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize (engine.get());
    }
    constexpr double kMiB = 1024.0 * 1024.0;
    state.counters["MiB_per_instance"] = (double) held / kMiB;
    state.counters["MiB_with_combs"] = (double) withCombs / kMiB;
    state.counters["MiB_combs_oversampling_8"] = (double) oversampled / kMiB;
}
BENCHMARK (engineMemory)->Iterations (3)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
