// Wavelorn's processor: the time and heap memory of building one (the card
// builds a processor per instance and per undo step), the saved state asked
// for without a change (the editor asks every 250 ms), and a block of each
// engine at 48 kHz with 8 and 32 notes held, as a share of one core.

#include "hosted/wavelorn/interface/WavelornProcessor.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>

namespace
{
using brvl_wavelorn::wavelorn::WavelornProcessor;
constexpr int rate = 48000;
constexpr int block = 64;

void construction (benchmark::State& state)
{
    std::unique_ptr<WavelornProcessor> warm (new WavelornProcessor()); // the process-wide tables
    size_t held = 0;
    for (auto _ : state)
    {
        const size_t before = mallinfo2().uordblks;
        auto p = std::make_unique<WavelornProcessor>();
        held = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize (p.get());
    }
    state.counters["heap MB per instance"] = (double) held / (1024.0 * 1024.0);
}
BENCHMARK (construction)->Unit (benchmark::kMillisecond);

void unchangedState (benchmark::State& state)
{
    WavelornProcessor p;
    juce::MemoryBlock block;
    p.getStateInformation (block);
    for (auto _ : state)
    {
        p.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
}
BENCHMARK (unchangedState)->Unit (benchmark::kMicrosecond);

void blocks (benchmark::State& state)
{
    WavelornProcessor p;
    auto* mode = p.parameters.getParameter ("EngineMode");
    mode->setValueNotifyingHost (mode->convertTo0to1 ((float) state.range (0)));
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int n = 0; n < (int) state.range (1); ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    midi.clear();
    std::int64_t samples = 0;
    for (auto _ : state)
    {
        p.processBlock (buffer, midi);
        samples += block;
    }
    state.counters["share of a core"] = benchmark::Counter ((double) samples / rate, benchmark::Counter::kIsRate
                                                                                      | benchmark::Counter::kInvert);
}
BENCHMARK (blocks)->ArgNames ({ "engine", "notes" })->Args ({ 0, 8 })->Args ({ 0, 32 })->Args ({ 1, 8 })->Args ({ 1, 32 });
} // namespace

BENCHMARK_MAIN();
