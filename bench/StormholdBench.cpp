// Stormhold's processor at 48 kHz in the card's 32-sample blocks: 1, 8, 24
// and 64 voices held, with the default sound and with a full one (three
// oscillators, both filters, both inserts, noise, feedback, reverb and
// chorus). Reports the share of one core it takes in real time.

#include "hosted/stormhold/processor/StormholdProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void makeFull (brvl_stormhold::StormholdProcessor& p)
{
    for (const auto& [id, value] : { std::pair { "f1Type", 1 }, { "f2Type", 7 }, { "i1Type", 6 }, { "i2Type", 4 },
                                     { "fx1Type", 1 }, { "fx2Type", 7 }, { "wt2", 30 }, { "wt3", 60 }, { "voices", 64 } })
        p.setChoiceParameter (id, value);
    for (const auto& [index, value] : { std::pair { 16, 0.7f }, { 21, 0.6f }, { 24, 0.3f }, { 26, 0.2f }, { 33, 0.6f },
                                        { 35, 0.5f }, { 36, 0.5f }, { 40, 0.5f }, { 41, 0.5f }, { 44, 0.4f }, { 48, 0.4f } })
        p.setKnobParameter (index, value);
}

void stormholdBlocks (benchmark::State& state)
{
    const int voices = (int) state.range (0);
    brvl_stormhold::StormholdProcessor p;
    if (state.range (1) != 0)
        makeFull (p);
    p.prepareToPlay (rate, block);
    p.timerCallback();
    p.waitForTableBuilds (10000);
    p.timerCallback();

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int v = 0; v < voices; ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 30 + v, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (auto _ : state)
    {
        midi.clear();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = p.activeVoiceCount.load();
}
BENCHMARK (stormholdBlocks)
    ->ArgNames ({ "voices", "full" })
    ->ArgsProduct ({ { 1, 8, 24, 64 }, { 0, 1 } })
    ->UseRealTime();
} // namespace

BENCHMARK_MAIN();
