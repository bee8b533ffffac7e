// Voice cost of spectral resynthesis. Partials: a model of P steady partials
// with all 24 noise bands sounding, played by 8 or 24 voices at once (the
// module bench's 8 and the engine's full 24). Bins: one FFT size per run.
// Reported per output sample of the whole voice set.

#include "modules/spectral/PartialTracking.h"
#include "modules/spectral/ResynthAnalysis.h"
#include "modules/spectral/ResynthRendering.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace brimvale::spectral;

namespace
{
constexpr double rate = 48000.0;

std::shared_ptr<ResynthModel> partialsModel (int partials)
{
    PeakBase base;
    // The three values have to agree: 400 frames of 0.01 s make the 4 s stated as the duration.
    base.hopSeconds = 0.01;
    base.numFrames = 400;
    base.durationSeconds = 4.0;
    base.maxFrequency = 21000.0f;
    base.minLength = 1;
    // N bands need N + 1 edges, hence the <=. The edges are spaced evenly in pitch from 40 Hz to
    // 18 kHz, with the middle one near 849 Hz.
    for (int k = 0; k <= numNoiseBands; ++k)
        base.bandEdges[(size_t) k] = 40.0f * std::pow (18000.0f / 40.0f, (float) k / numNoiseBands);
    // Holds running totals: the peaks of frame f lie from frameStart[f] up to frameStart[f + 1].
    // With 64 partials it reads 0, 64, 128 and so on, one entry more than there are frames.
    base.frameStart = { 0 };
    for (int f = 0; f < base.numFrames; ++f)
    {
        // The drift scales only the 19 Hz spacing, so partial 0 stays at 50 Hz while partial 1
        // moves from 69 Hz to about 72.8 Hz in the last frame.
        for (int p = 0; p < partials; ++p)
            base.peaks.push_back ({ 50.0f + 19.0f * (float) p * (1.0f + 0.0005f * (float) f), 0.5f / (1.0f + (float) p) });
        base.frameStart.push_back ((int) base.peaks.size());
        for (int k = 0; k < numNoiseBands; ++k)
            base.noise.push_back (1e-4f);
    }
    auto model = std::make_shared<ResynthModel>();
    model->id = 1;
    model->partials = buildPartialModel (base, {});
    model->durationSeconds = base.durationSeconds;
    return model;
}

std::shared_ptr<ResynthModel> binsModel (int log2Fft)
{
    juce::AudioBuffer<float> sound (2, (int) rate * 2);
    // The channel number shifts the first sine by one radian, so left and right differ.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < sound.getNumSamples(); ++i)
            sound.setSample (c, i, (float) std::sin (i * 0.03 + c) * 0.3f + (float) std::sin (i * 0.21) * 0.1f);
    AnalysisSettings s;
    s.log2FftSize = log2Fft;
    s.sampleRate = rate;
    // analyseBins takes these two as further arguments; nothing here uses them afterwards.
    float root, confidence;
    auto model = std::make_shared<ResynthModel>();
    model->id = 1;
    model->isBins = true;
    model->bins = analyseBins (s, sound, rate, root, confidence);
    // Read from the analysis result, so it has to follow the line above.
    model->durationSeconds = model->bins->lengthSeconds();
    return model;
}

void play (benchmark::State& state, const ResynthModel& model, int voices, float ratio)
{
    ResynthRenderer renderer;
    renderer.prepare();
    std::vector<ResynthVoice> voice ((size_t) voices);
    ResynthPlayParams params;
    params.sampleRate = rate;
    // Looping keeps the voices going however many iterations the library chooses, well past the
    // end of a model lasting a few seconds.
    params.loopMode = ResynthPlayParams::loop;
    for (int v = 0; v < voices; ++v)
    {
        // Each voice is prepared before it starts, and each start gets a different number, from
        // 1000 up.
        voice[(size_t) v].prepare();
        voice[(size_t) v].start (1000u + (uint32_t) v, &model, params);
    }
    constexpr int block = 256;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
            for (int v = 0; v < voices; ++v)
            {
                float l, r;
                // Each voice plays 1 % of the base ratio above the one before: with a base of 1.5,
                // voice 23 runs at 1.845.
                renderer.nextSample (voice[(size_t) v], &model, params, ratio * (1.0f + 0.01f * (float) v), l, r);
                sum += l + r;
            }
        // Using the sum here keeps the compiler from dropping the rendering as unused work.
        benchmark::DoNotOptimize (sum);
    }
    // One item is an output sample of the whole set, not of one voice, so more voices raise the
    // time per item.
    state.SetItemsProcessed (state.iterations() * block);
    // Inverting the rate gives seconds per sample: 256 samples in 25.6 us come to 100 ns.
    state.counters["ns/sample"] = benchmark::Counter ((double) state.iterations() * block,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void partials (benchmark::State& state)
{
    // The library may call this function several times for one setting; the static map builds each
    // model once and keeps it alive while voices point to it.
    static std::map<int, std::shared_ptr<ResynthModel>> models;
    auto& model = models[(int) state.range (0)];
    if (model == nullptr)
        model = partialsModel ((int) state.range (0));
    play (state, *model, (int) state.range (1), 1.0f);
}

void bins (benchmark::State& state)
{
    static std::map<int, std::shared_ptr<ResynthModel>> models;
    auto& model = models[(int) state.range (0)];
    if (model == nullptr)
        model = binsModel ((int) state.range (0));
    play (state, *model, (int) state.range (1), 1.5f);
}
} // namespace

// Six runs: the first list arrives as range (0) and the second as range (1), so the names must
// keep that order.
BENCHMARK (partials)->ArgsProduct ({ { 64, 256, 1024 }, { 8, 24 } })->ArgNames ({ "partials", "voices" })->Unit (benchmark::kMicrosecond);
// The sizes are powers of two: 2,048, 4,096 and 16,384 points.
BENCHMARK (bins)->ArgsProduct ({ { 11, 12, 14 }, { 8, 24 } })->ArgNames ({ "log2fft", "voices" })->Unit (benchmark::kMicrosecond);
BENCHMARK_MAIN();
