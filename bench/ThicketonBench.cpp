// Thicketon at 48 kHz, stereo, in the card's 32-sample blocks: the defaults
// (20 stages) and the deepest cascade (48 stages). Reports the share of one
// core each takes in real time.

#include "hosted/thicketon/ThicketonProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 32;

void card (benchmark::State& state)
{
    brvl_thicketon::ThicketonAudioProcessor p;
    auto* stages = p.apvts.getParameter ("stages");
    stages->setValueNotifyingHost (stages->convertTo0to1 ((float) state.range (0)));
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
BENCHMARK (card)->ArgName ("stages")->Arg (20)->Arg (48)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
