// Voxmire at 48 kHz: the processor in the card's 32-sample blocks and the
// vocoder stage module sample by sample, at the default 133 bands of order 1
// and at the heaviest 256 bands of order 4, with a voice on the modulator.
// Reports the share of one core it takes in real time.

#include "engine/ModuleRegistry.h"
#include "hosted/voxmire/VoxmireModule.h"
#include "hosted/voxmire/VoxmireProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

std::vector<float> noiseSecond (int seed)
{
    std::vector<float> noise ((size_t) rate);
    juce::Random random (seed);
    for (auto& s : noise)
        s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    return noise;
}

void coreShare (benchmark::State& state, double samples)
{
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"]
        = benchmark::Counter (samples / rate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Arguments: band count, band order.
void voxmireProcessor (benchmark::State& state)
{
    brvl_voxmire::VoxmireAudioProcessor p;
    for (const auto& [id, v] : { std::pair { "numBands", (float) state.range (0) }, { "bandOrder", (float) state.range (1) } })
        if (auto* parameter = p.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (v));
    auto layout = p.getBusesLayout();
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    p.setBusesLayout (layout);
    p.prepareToPlay (rate, block);
    const auto carrier = noiseSecond (7), voice = noiseSecond (9);
    juce::AudioBuffer<float> buffer (4, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    for (auto _ : state)
    {
        for (int c = 0; c < 4; ++c)
            buffer.copyFrom (c, 0, (c < 2 ? carrier : voice).data() + position, block);
        position = (position + block) % (carrier.size() - block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    coreShare (state, (double) block * (double) state.iterations());
}
BENCHMARK (voxmireProcessor)->ArgNames ({ "bands", "order" })->Args ({ 133, 1 })->Args ({ 256, 4 })->UseRealTime();

void voxmireModule (benchmark::State& state)
{
    auto made = createModule (getModuleRegistry(), "plugin.voxmire.vocoder");
    made->setParameter ("numBands", (float) state.range (0));
    made->setParameter ("bandOrder", (float) state.range (1));
    made->prepare (rate);
    made->inputConnected[1] = true;
    const auto carrier = noiseSecond (7), voice = noiseSecond (9);
    size_t position = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            StereoFrame in[2] = { { carrier[position], carrier[position] }, { voice[position], voice[position] } }, out[1];
            made->process (in, out);
            benchmark::DoNotOptimize (out[0].left);
            position = (position + 1) % carrier.size();
        }
    }
    coreShare (state, (double) block * (double) state.iterations());
}
BENCHMARK (voxmireModule)->ArgNames ({ "bands", "order" })->Args ({ 133, 1 })->Args ({ 256, 4 })->UseRealTime();
} // namespace

BENCHMARK_MAIN();
