// Penstroke: one full render pass of 10,000 grains spread over the 30-second
// drawing at 48 kHz, with the plain 0.04 s decay and with a 2 s blur
// (milliseconds per pass; a pass runs on the render thread, never in the
// audio callback), the shaping and hand-over of the whole image, and the
// canvas redrawing a restored drawing of 100,000 grains from data (what a
// resize costs until the next stroke is committed).

#include "hosted/penstroke/PenstrokeCanvas.h"
#include "hosted/penstroke/PenstrokeProcessor.h"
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

void redrawRestoredDrawing (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    brvl_penstroke::PenstrokeAudioProcessor processor;
    brvl_penstroke::DrawingCanvas canvas (processor);
    canvas.setSize (1012, 622);
    std::vector<brvl_penstroke::DrawnEvent> grains;
    juce::Random random (31);
    for (int i = 0; i < 100000; ++i)
        grains.push_back ({ random.nextDouble() * 30.0, 20.0 * std::pow (1000.0, random.nextDouble()), 0.01, i % 3 == 0, 0.5f });
    canvas.setDrawing (grains, {});
    juce::Image target (juce::Image::ARGB, 1012, 622, true);
    for (auto _ : state)
    {
        canvas.resized(); // as a resize does: the image is rebuilt from data
        juce::Graphics g (target);
        canvas.paintEntireComponent (g, false);
    }
}
BENCHMARK (redrawRestoredDrawing)->Unit (benchmark::kMillisecond)->Iterations (3);
} // namespace

BENCHMARK_MAIN();
