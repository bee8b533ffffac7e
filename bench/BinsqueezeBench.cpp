// Binsqueeze at 48 kHz in the card's 32-sample blocks: the default 2048/4x,
// 8192/16x, and 8192/16x with the side input driving a morph in Sidechain
// Match mode. Reports the share of one core it takes in real time.

#include "hosted/binsqueeze/BinsqueezeProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void set (brvl_binsqueeze::BinsqueezeAudioProcessor& p, const juce::String& id, float plain)
{
    if (auto* parameter = p.getValueTreeState().getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Arguments: FFT size, overlap, side input with morph (0 or 1).
void binsqueezeBlocks (benchmark::State& state)
{
    brvl_binsqueeze::BinsqueezeAudioProcessor p;
    const bool side = state.range (2) != 0;
    if (side)
    {
        p.getBus (true, 1)->enable (true);
        set (p, "mode", 1.0f);
        set (p, "morphAmount", 1.0f);
    }
    set (p, "upRatio", 2.0f);
    p.prepareToPlay (rate, block);
    p.applyFftConfig ((int) state.range (0), (int) state.range (1));

    std::vector<float> noise ((size_t) rate);
    juce::Random random (7);
    for (auto& s : noise)
        s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> buffer (side ? 4 : 2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, noise.data() + (position + (size_t) c * 977) % (noise.size() - block), block);
        position = (position + block) % (noise.size() - block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (binsqueezeBlocks)
    ->ArgNames ({ "fft", "overlap", "side" })
    ->Args ({ 2048, 4, 0 })
    ->Args ({ 8192, 16, 0 })
    ->Args ({ 8192, 16, 1 })
    ->Args ({ 512, 16, 0 })
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
