// Jaggle's costliest sound, the Additive Saw (64 harmonics, each folded on
// its own) at a limit of 1000 Hz and 48 kHz: the card's processor with all
// sixteen voices sounding in 32-sample blocks, and the oscillator module
// with all 24 patch voices. Reports the share of one core each takes in
// real time.

#include "engine/ModuleRegistry.h"
#include "hosted/jaggle/JaggleProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void coreShare (benchmark::State& state)
{
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void jaggleCardSixteenVoices (benchmark::State& state)
{
    brvl_jaggle::JaggleAudioProcessor p;
    for (const auto& [id, value] : { std::pair { "mode", 1.0f }, { "nyquistLimit", 1000.0f }, { "release", 5.0f } })
        if (auto* parameter = p.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes;
    for (int n = 0; n < brvl_jaggle::numVoices; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + 3 * n, (juce::uint8) 100), 0);
    p.processBlock (buffer, notes);
    juce::MidiBuffer none;
    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    coreShare (state);
}
BENCHMARK (jaggleCardSixteenVoices)->UseRealTime();

void jaggleModuleTwentyFourVoices (benchmark::State& state)
{
    auto module = createModule (getModuleRegistry(), "plugin.jaggle.osc");
    module->prepare (rate);
    module->setParameter ("mode", 1.0f);
    module->setParameter ("nyquistLimit", 1000.0f);
    for (int v = 0; v < maxVoices; ++v)
        module->noteOn (v, 36 + 2 * v, false);
    StereoFrame in[2] {}, out[1] {};
    for (auto _ : state)
    {
        module->beginBlock();
        for (int i = 0; i < block; ++i)
            for (int v = 0; v < maxVoices; ++v)
            {
                module->processVoice (v, in, out);
                benchmark::DoNotOptimize (out[0].left);
            }
    }
    coreShare (state);
}
BENCHMARK (jaggleModuleTwentyFourVoices)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
