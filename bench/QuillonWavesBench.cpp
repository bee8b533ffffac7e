// Quillon's made tables on the message thread: Transwavify's worst case (a
// 40 Hz tone, the longest window and 256 frames of up to 512 harmonics), a
// 256-frame generated table and a whole rolled preset. Wall time per call.

#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/waves/QuillonWaves.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace brvl_quillon;

void transwavifyWorstCase (benchmark::State& state)
{
    constexpr double rate = 48000.0;
    juce::AudioBuffer<float> audio (1, (int) rate * 10);
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        const double t = juce::MathConstants<double>::twoPi * 40.0 * i / rate;
        audio.setSample (0, i, (float) (0.5 * std::sin (t) + 0.2 * std::sin (3.0 * t) + 0.1 * std::sin (7.0 * t)));
    }
    for (auto _ : state)
    {
        auto result = transwavifyAudio (audio, rate, 256, 2048, false);
        benchmark::DoNotOptimize (result.frames.data());
        if (! result.status.startsWith ("Pitched"))
            state.SkipWithError ("not pitched");
    }
}
BENCHMARK (transwavifyWorstCase)->Unit (benchmark::kMillisecond)->Iterations (3);

void generateSweepTable (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto wave = generateWave (0x5eed, 0, 256, 2048);
        benchmark::DoNotOptimize (wave.frames.data());
    }
}
BENCHMARK (generateSweepTable)->Unit (benchmark::kMillisecond)->Iterations (3);

void rollEvolvingTexture (benchmark::State& state)
{
    QuillonAudioProcessor q;
    std::uint64_t seed = 1;
    for (auto _ : state)
    {
        juce::String name;
        q.rollRandomPreset (6, seed += 2, name);
    }
}
BENCHMARK (rollEvolvingTexture)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace
