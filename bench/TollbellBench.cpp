// Tollbell at 48 kHz in the card's 32-sample blocks: each of the four engines
// with resonator 1 alone and with all seven, and Crisp oversampled. Reports
// the share of one core it takes in real time.

#include "hosted/tollbell/TollbellParameters.h"
#include "hosted/tollbell/TollbellProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void set (brvl_tollbell::TollbellAudioProcessor& p, const juce::String& id, float plain)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Arguments: engine 0..3, or 4 for Crisp with 2x oversampling; resonators 1 or 7.
void tollbellBlocks (benchmark::State& state)
{
    const int engine = (int) state.range (0) == 4 ? 2 : (int) state.range (0);
    brvl_tollbell::TollbellAudioProcessor p;
    set (p, "engine", (float) engine);
    const auto prefix = brvl_tollbell::engineIdPrefix (engine);
    for (int r = 2; r <= (int) state.range (1); ++r)
        set (p, prefix + "res" + juce::String (r) + "_enabled", 1.0f);
    set (p, "crs_oversample_2x", state.range (0) == 4 ? 1.0f : 0.0f);
    p.prepareToPlay (rate, block);

    // A second of noise, played round and round as the input.
    std::vector<float> noise ((size_t) rate);
    juce::Random random (7);
    for (auto& s : noise)
        s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise.data() + position, block);
        position = (position + block) % (noise.size() - block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (tollbellBlocks)
    ->ArgNames ({ "engine", "resonators" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 1, 7 } })
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
