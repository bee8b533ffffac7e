// Duskfold at 48 kHz: the card's rack in 32-sample blocks with all four
// units on (chorus at one and at six voices), and the same four units as a
// chain of stage modules run once per sample. Reports the share of one core
// each takes in real time.

#include "engine/ModuleRegistry.h"
#include "hosted/duskfold/DuskfoldProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 32;

void setPlain (brvl_duskfold::DuskfoldAudioProcessor& p, const char* id, float value)
{
    auto* parameter = p.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void counters (benchmark::State& state)
{
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) kBlock * (double) state.iterations() / kRate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void card (benchmark::State& state)
{
    brvl_duskfold::DuskfoldAudioProcessor p;
    setPlain (p, "phaserOn", 1.0f);
    setPlain (p, "chorusVoices", (float) state.range (0));
    p.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    int t = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kBlock; ++i, ++t)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, 0.3f * std::sin (0.0576f * (float) (t % 10000)));
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getSample (0, 0));
    }
    counters (state);
}
BENCHMARK (card)->ArgName ("chorus_voices")->Arg (1)->Arg (6)->UseRealTime();

void chain (benchmark::State& state)
{
    std::vector<std::unique_ptr<brimvale::SynthModule>> stages;
    for (const auto& entry : getModuleRegistry())
        if (entry.info.id.startsWith ("plugin.duskfold."))
        {
            stages.push_back (createModule (getModuleRegistry(), entry.info.id));
            stages.back()->prepare (kRate);
            if (entry.info.id.endsWith ("phaser"))
                stages.back()->knobs[0] = 1.0f;
        }
    int t = 0;
    for (auto _ : state)
        for (int i = 0; i < kBlock; ++i, ++t)
        {
            StereoFrame frame { 0.3f * std::sin (0.0576f * (float) (t % 10000)), 0.0f };
            for (auto& stage : stages)
            {
                StereoFrame out;
                stage->process (&frame, &out);
                frame = out;
            }
            benchmark::DoNotOptimize (frame.left);
        }
    counters (state);
}
BENCHMARK (chain)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
