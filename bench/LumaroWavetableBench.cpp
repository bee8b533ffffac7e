// Lumaro's wavetable model on the message thread: a full render of a
// 257-frame table and the imports of a recording, which the editor runs
// between two frames of its display.

#include "hosted/lumaro/wavetable/WavetableModel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using namespace brvl_lumaro;

std::vector<float> recording (int count, double period)
{
    std::vector<float> out ((size_t) count);
    for (int i = 0; i < count; ++i)
        out[(size_t) i] = (float) (0.6 * std::sin (6.283185307 * i / period) + 0.2 * std::sin (6.283185307 * i / 37.0));
    return out;
}

// A wave source sweeping two keyframes over the whole table: arg 1 blends
// the spectra, 0 the samples.
void renderWaveSource (benchmark::State& state)
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    creator.init();
    auto* source = static_cast<WaveSource*> (creator.group (0)->component (0));
    source->interpolation = (int) state.range (0);
    const auto cycle = recording (kWaveFrameSize, 2048.0 / 3.0);
    static_cast<WaveSourceKeyframe*> (source->insertKeyframe (256))->frame.loadTime (cycle.data());
    for (auto _ : state)
        creator.render();
    benchmark::DoNotOptimize (sink.frames.data());
}
BENCHMARK (renderWaveSource)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// Five seconds at 44.1 kHz, by load style (1 window-spliced, 2 random
// phase with pitch detection, 4 pitch-spliced).
void importRecording (benchmark::State& state)
{
    MemoryFrameSink sink;
    WavetableCreator creator (&sink);
    const auto audio = recording (5 * 44100, 612.5);
    for (auto _ : state)
        creator.buildFromAudio (audio.data(), (int) audio.size(), 44100, (int) state.range (0), 3);
    benchmark::DoNotOptimize (sink.frames.data());
}
BENCHMARK (importRecording)->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
