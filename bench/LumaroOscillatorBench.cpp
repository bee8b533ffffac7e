// Lumaro's wavetable oscillator per voice pair and sample (two voices in
// one instance), at unison 1, 4 and 16, with a spectral morph and without;
// the frame renders every 7 ms per voice are included.

#include "../tests/LumaroOscillatorRig.h"

#include <benchmark/benchmark.h>

namespace
{
void oscillatorPair (benchmark::State& state)
{
    using namespace LumaroTest;
    OscillatorRig rig (tableOf ([] (int n, int f) { return sawSample (n, f) * (1.0f - 0.003f * (float) f); }, 64), 48000);
    rig.setActive (true, true);
    rig.set (SynthOscillator::kUnisonVoices, (float) state.range (0));
    rig.set (SynthOscillator::kUnisonDetune, 0.2f);
    rig.set (SynthOscillator::kWaveFrame, 20.0f);
    rig.set (SynthOscillator::kSpectralMorphType, (float) state.range (1));
    rig.set (SynthOscillator::kSpectralMorphAmount, 0.4f);
    rig.set (SynthOscillator::kDistortionType, (float) state.range (2));
    rig.set (SynthOscillator::kDistortionAmount, 0.5f);
    rig.block (128, true, true);
    for (auto _ : state)
    {
        const poly_float* out = rig.block (128);
        benchmark::DoNotOptimize (out[127]);
    }
    state.counters["s/pair-sample"] = benchmark::Counter ((double) 128 * (double) state.iterations(),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// (unison, morph type, distortion type)
BENCHMARK (oscillatorPair)->Args ({ 1, 0, 0 })->Args ({ 4, 0, 0 })->Args ({ 16, 0, 0 })->Args ({ 16, 5, 4 })->Args ({ 4, 13, 1 });
BENCHMARK_MAIN();
