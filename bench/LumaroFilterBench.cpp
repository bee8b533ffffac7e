// Per-block cost of each Lumaro voice filter model on one voice pair (four
// lanes) at 128 samples, and of the stereo delay line.

#include "../tests/LumaroFilterRig.h"
#include "hosted/lumaro/dsp/CombPhaser.h"
#include "hosted/lumaro/engine/AnalogFilters.h"
#include "hosted/lumaro/engine/DigitalFilters.h"

#include <memory>

#include <benchmark/benchmark.h>

namespace
{
using namespace brvl_lumaro::rozoz;

// Maps the benchmark argument to a filter the caller owns. The default takes 7 and any index
// without a case, so a model added as case 8 is timed only once the range registered below reaches
// it.
std::unique_ptr<Processor> makeModel (int model)
{
    switch (model)
    {
        case 0: return std::make_unique<SallenKeyFilter>();
        case 1: return std::make_unique<DirtyFilter>();
        case 2: return std::make_unique<LadderFilter>();
        case 3: return std::make_unique<DigitalSvf>();
        case 4: return std::make_unique<DiodeFilter>();
        case 5: return std::make_unique<FormantFilter> (0);
        case 6: return std::make_unique<CombFilter> (25000);
        default: return std::make_unique<PhaserFilter> (false);
    }
}

void filterBlocks (benchmark::State& state)
{
    auto filter = makeModel ((int) state.range (0));
    // The rig is built on the filter by reference, so the filter is declared first and outlives
    // it.
    LumaroTest::FilterRig rig (*filter);
    rig.set (kFilterCutoff, 80.0f);
    rig.set (kFilterResonance, 0.6f);
    rig.set (kFilterStyle, 1.0f);
    const auto noise = LumaroTest::FilterRig::noise (kMaxBlock);
    // The input is filled once, outside the timed loop: each iteration filters the same block, and
    // making the noise costs nothing in the result.
    for (int i = 0; i < kMaxBlock; ++i)
        rig.audio.buffer[i] = noise[(size_t) i];
    for (auto _ : state)
    {
        filter->process (kMaxBlock);
        benchmark::DoNotOptimize (filter->outputBuffer()[0]);
    }
    // kIsRate divides the total by the elapsed time: 128-sample blocks at 1 µs each would read 128
    // million samples/s.
    state.counters["samples/s"] = benchmark::Counter ((double) kMaxBlock * (double) state.iterations(), benchmark::Counter::kIsRate);
}
// DenseRange includes both ends, so this registers eight runs.
BENCHMARK (filterBlocks)->DenseRange (0, 7);

void stereoDelayBlocks (benchmark::State& state)
{
    Delay<StereoMemory> delay (176400);
    Output audio { kMaxBlock };
    Value wet (0.5f), frequency (4.0f), feedback (0.5f), style ((float) state.range (0));
    delay.plug (&audio, Delay<StereoMemory>::kAudio);
    delay.plug (wet.output(), Delay<StereoMemory>::kWet);
    delay.plug (frequency.output(), Delay<StereoMemory>::kFrequency);
    // One output feeds both frequency inputs, so they always get the same value.
    delay.plug (frequency.output(), Delay<StereoMemory>::kFrequencyAux);
    delay.plug (feedback.output(), Delay<StereoMemory>::kFeedback);
    delay.plug (style.output(), Delay<StereoMemory>::kStyle);
    delay.setSampleRate (44100);
    const auto noise = LumaroTest::FilterRig::noise (kMaxBlock);
    for (int i = 0; i < kMaxBlock; ++i)
        audio.buffer[i] = noise[(size_t) i];
    for (auto _ : state)
    {
        delay.process (kMaxBlock);
        benchmark::DoNotOptimize (delay.outputBuffer()[0]);
    }
}
// Each argument reaches kStyle as a float; styles not listed here are not timed.
BENCHMARK (stereoDelayBlocks)->Arg (0)->Arg (2)->Arg (5)->Arg (7);
} // namespace

BENCHMARK_MAIN();
