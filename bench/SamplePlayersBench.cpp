// The two sample players at 48 kHz in the card's 32-sample blocks, as a
// share of one core: Frostmote stereo on Cepstral magnitudes at FFT 4096 /
// hop divisor 4 and FFT 65536 / hop divisor 16 (also the longest single
// block, where a whole frame lands), and Grovelet's block in which one or
// six notes start.

#include "hosted/frostmote/FrostmoteProcessor.h"
#include "hosted/grovelet/GroveletProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

std::shared_ptr<const juce::AudioBuffer<float>> noise (int channels, int frames)
{
    auto b = std::make_shared<juce::AudioBuffer<float>> (channels, frames);
    juce::Random random (7);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b->setSample (c, i, random.nextFloat() * 0.5f - 0.25f);
    return b;
}

// Arguments: FFT size choice (3 = 4096, 7 = 65536), hop divisor.
void frostmoteBlocks (benchmark::State& state)
{
    brvl_frostmote::FrostmoteAudioProcessor p;
    *p.fftSize = (int) state.range (0);
    *p.hopSize = (float) state.range (1);
    *p.freezeType = 1;
    *p.stereoMode = true;
    p.prepareToPlay (rate, block);
    p.setSample (noise (2, rate * 4), rate);
    p.isPlaying = true;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double longest = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        p.processBlock (buffer, midi);
        longest = std::max (longest, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["longest_block_ms"] = longest * 1000.0;
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (frostmoteBlocks)->Args ({ 3, 4 })->Args ({ 7, 16 })->UseRealTime();

// Argument: notes starting in the measured block. Each round releases them
// and waits for the voices to come free (outside the timing).
void groveletNoteOns (benchmark::State& state)
{
    brvl_grovelet::GroveletAudioProcessor p;
    p.prepareToPlay (rate, block);
    p.addSample (noise (2, rate), rate, {});
    juce::AudioBuffer<float> buffer (2, block);
    const int notes = (int) state.range (0);
    for (auto _ : state)
    {
        juce::MidiBuffer on;
        for (int n = 0; n < notes; ++n)
            on.addEvent (juce::MidiMessage::noteOn (1, 60 + n, (juce::uint8) 100), 0);
        p.processBlock (buffer, on);
        state.PauseTiming();
        p.clearSamples();
        p.addSample (noise (2, rate), rate, {});
        state.ResumeTiming();
    }
}
BENCHMARK (groveletNoteOns)->Arg (1)->Arg (6)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
