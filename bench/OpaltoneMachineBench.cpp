// The emulated Opaltone at 48 kHz running our test firmware with a key held,
// rendered in the card's 32-sample blocks: the processor core, the tone
// chips' 96 slots per sample, the output filter and the rate conversion.
// Reports the share of one core it takes in real time.

#include "OpaltoneTestFirmware.h"
#include "hosted/opaltone/processor/EngineHost.h"

#include <benchmark/benchmark.h>

namespace
{
void machine (benchmark::State& state)
{
    brvl_opaltone::RomStore store;
    brvl_opaltone::EngineHost host (store);
    host.setSampleRate (48000.0);
    const auto image = opaltonetest::testFirmware();
    juce::String error;
    store.loadFirmware (image.data(), image.size(), "/bench/test.bin", error);
    host.start();
    host.waitForBoot();
    host.beginBlock();
    const juce::uint8 noteOn[3] = { 0x90, 69, 100 };
    host.handleMidi (noteOn, 3);
    float out[32];
    for (auto _ : state)
    {
        host.beginBlock();
        host.render (out, 32);
        benchmark::DoNotOptimize (out[0]);
    }
    state.counters["core_share"] = benchmark::Counter (32.0 * (double) state.iterations() / 48000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (machine)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
