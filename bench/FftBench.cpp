// The real FFT on its two engines: FFTW (when built in) and JUCE's own.
// One forward and one inverse transform per iteration, sizes 2^9 .. 2^14;
// also the time to make (plan) one transform of each size.

#include "engine/RealFft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void roundTrip (benchmark::State& state, brimvale::RealFft::Engine engine)
{
    const int order = (int) state.range (0);
    brimvale::RealFft fft (order, engine);
    const int n = fft.getSize();
    std::vector<float> x ((size_t) n), y ((size_t) n);
    std::vector<std::complex<float>> bins ((size_t) fft.getNumBins());
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = std::sin ((float) i * 0.37f) + 0.25f * std::sin ((float) i * 1.9f);
    for (auto _ : state)
    {
        fft.forward (x.data(), bins.data());
        fft.inverse (bins.data(), y.data());
        benchmark::DoNotOptimize (y.data());
    }
    state.SetLabel (fft.usesFftw() ? "fftw" : "juce");
}

void planning (benchmark::State& state)
{
    for (auto _ : state)
    {
        brimvale::RealFft fft ((int) state.range (0));
        benchmark::DoNotOptimize (&fft);
    }
}

void bestEngine (benchmark::State& state) { roundTrip (state, brimvale::RealFft::Engine::best); }
void juceEngine (benchmark::State& state) { roundTrip (state, brimvale::RealFft::Engine::juce); }
} // namespace

BENCHMARK (bestEngine)->DenseRange (9, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK (juceEngine)->DenseRange (9, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK (planning)->DenseRange (9, 14)->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
