// Penstroke: one full render pass of 10,000 grains spread over the 30-second
// drawing at 48 kHz, with the plain 0.04 s decay and with a 2 s blur
// (milliseconds per pass; a pass runs on the render thread, never in the
// audio callback), and the shaping and hand-over of the whole image.

#include "hosted/penstroke/PenstrokeSynthesis.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr double rate = 48000.0;

std::vector<brvl_penstroke::DrawnEvent> tenThousandGrains()
{
    std::vector<brvl_penstroke::DrawnEvent> grains;
    juce::Random random (29);
    for (int i = 0; i < 10000; ++i)
        grains.push_back ({ random.nextDouble() * 30.0, 20.0 * std::pow (1000.0, random.nextDouble()), 0.25 / 8.0, false, 0.0f });
    brvl_penstroke::sortByTime (grains);
    return grains;
}

// Argument: blur in milliseconds (40 is the plain decay).
void fullPass (benchmark::State& state)
{
    const auto grains = tenThousandGrains();
    std::vector<float> mono ((size_t) (rate * 30.0));
    const float blur = (float) state.range (0) / 1000.0f;
    const brvl_penstroke::RenderSettings settings { rate, 1, blur > 0.05f, blur };
    for (auto _ : state)
    {
        std::fill (mono.begin(), mono.end(), 0.0f);
        brvl_penstroke::PingTarget target { rate, (int) mono.size(), mono.data(), 0, 0 };
        target.clearTouched();
        benchmark::DoNotOptimize (brvl_penstroke::renderDrawing (target, grains, {}, settings, {}));
    }
    state.SetLabel ("10000 grains, blur " + std::to_string (blur) + " s");
}
BENCHMARK (fullPass)->Arg (40)->Arg (2000)->Unit (benchmark::kMillisecond)->Iterations (3);

void shapeWholeImage (benchmark::State& state)
{
    std::vector<float> mono ((size_t) (rate * 30.0), 0.3f), left (mono.size()), right (mono.size());
    for (auto _ : state)
    {
        brvl_penstroke::shapeRange (mono.data(), left.data(), right.data(), 0, (int) mono.size());
        benchmark::DoNotOptimize (left.data());
    }
}
BENCHMARK (shapeWholeImage)->Unit (benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
