// Penstroke: one full render pass of 10,000 grains spread over the 30-second
// drawing at 48 kHz, with the plain 0.04 s decay and with a 2 s blur
// (milliseconds per pass; a pass runs on the render thread, never in the
// audio callback), the shaping and hand-over of the whole image, and the
// canvas redrawing a restored drawing of 100,000 grains from data (what a
// resize costs until the next stroke is committed), and how soon the render
// thread ends when closed in the middle of a long pass.

#include "hosted/penstroke/PenstrokeCanvas.h"
#include "hosted/penstroke/PenstrokeProcessor.h"
#include "hosted/penstroke/PenstrokeSynthesis.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <thread>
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

// Closing in the middle of a long pass (64 harmonics along a 30 s stroke):
// the time from the stop request until the render thread has ended.
void stopDuringLongPass (benchmark::State& state)
{
    juce::int64 grainsAfterStop = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto p = std::make_unique<brvl_penstroke::PenstrokeAudioProcessor>();
        p->setEngine (0);
        p->prepareToPlay (rate, 32);
        p->addPath ({ { { 0.0, 100.0 }, { 30.0, 200.0 } }, 64, 1.0, true, 10.0f });
        p->requestFullRender();
        while (! p->isRendering() && ! p->isImageCurrent())
            std::this_thread::yield();
        state.ResumeTiming();
        benchmark::DoNotOptimize (p->stopRendering());
        state.PauseTiming();
        grainsAfterStop = std::max (grainsAfterStop, p->getRenderWork().grainsAfterStopRequest);
        p.reset();
        state.ResumeTiming();
    }
    state.counters["grainsAfterStop"] = (double) grainsAfterStop;
}
BENCHMARK (stopDuringLongPass)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

BENCHMARK_MAIN();
