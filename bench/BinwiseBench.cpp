// Binwise and Binspread at 48 kHz in the card's 32-sample blocks. Binwise
// at 2048 with nothing engaged and at 8192 with everything on (side input,
// morph, gate, enhancer, smoothing, monitor and reassigned points);
// Binspread at 2048 and 8192. Reports the share of one core in real time.

#include "hosted/binspread/BinspreadProcessor.h"
#include "hosted/binwise/BinwiseProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void runBlocks (benchmark::State& state, juce::AudioProcessor& p, int channels)
{
    std::vector<float> noise ((size_t) rate);
    juce::Random random (7);
    for (auto& s : noise)
        s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> buffer (channels, block);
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

// Arguments: FFT size, everything on (0 or 1).
void binwiseBlocks (benchmark::State& state)
{
    brvl_binwise::BinwiseAudioProcessor p;
    const bool all = state.range (1) != 0;
    if (all)
    {
        p.getBus (true, 1)->enable (true);
        auto& parameters = p.getValueTreeState();
        for (auto* id :
             { "reassign", "monitorSide", "gateEnable", "enhanceEnable", "smoothMainAudio", "smoothSideAudio" })
            parameters.getParameter (id)->setValueNotifyingHost (1.0f);
        auto* morph = parameters.getParameter ("morph");
        morph->setValueNotifyingHost (morph->convertTo0to1 (1.0f));
        p.setMainCurveRange (0, 4096, -3.0f, 3.0f);
    }
    p.prepareToPlay (rate, block);
    p.setFftSize ((int) state.range (0));
    runBlocks (state, p, all ? 4 : 2);
}
BENCHMARK (binwiseBlocks)->ArgNames ({ "fft", "all" })->Args ({ 2048, 0 })->Args ({ 8192, 1 })->UseRealTime();

void binspreadBlocks (benchmark::State& state)
{
    brvl_binspread::BinspreadAudioProcessor p;
    p.getBus (true, 1)->enable (true);
    p.prepareToPlay (rate, block);
    p.setFftSize ((int) state.range (0));
    runBlocks (state, p, 4);
}
BENCHMARK (binspreadBlocks)->ArgNames ({ "fft" })->Args ({ 2048 })->Args ({ 8192 })->UseRealTime();
} // namespace

BENCHMARK_MAIN();
