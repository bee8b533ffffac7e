// Coilhall at 48 kHz in the card's 32-sample blocks: the defaults (two coils
// of 32 stages) and the worst case the ranges allow (seven coils of 256
// stages). Reports the share of one core each takes in real time.

#include "hosted/coilhall/CoilhallProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 32;

void setPlain (brvl_coilhall::CoilhallAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.getParameterTree().getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void card (benchmark::State& state)
{
    brvl_coilhall::CoilhallAudioProcessor p;
    setPlain (p, "numCoils", (float) state.range (0));
    setPlain (p, "numStages", (float) state.range (1));
    p.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int t = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i, ++t)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.3f * std::sin (0.0576f * (float) (t % 10000)));
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getSample (0, 0));
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) kBlock * (double) state.iterations() / kRate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (card)->ArgNames ({ "coils", "stages" })->Args ({ 2, 32 })->Args ({ 7, 256 })->UseRealTime();
} // namespace

BENCHMARK_MAIN();
