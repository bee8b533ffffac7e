// Belltrove at 48 kHz in the card's 32-sample blocks, stereo noise in: the
// root voice alone and all twelve voices, each with 128 bells, holding still
// and with the bells redesigned every block (a bar being dragged). Reports
// the share of one core it takes in real time.

#include "hosted/belltrove/BelltroveProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void set (brvl_belltrove::BelltroveAudioProcessor& p, const juce::String& id, float plain)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Arguments: voices 1 or 12; redesign 0 (still) or 1 (a bell changes every block).
void belltroveBlocks (benchmark::State& state)
{
    brvl_belltrove::BelltroveAudioProcessor p;
    set (p, "amount", 128.0f);
    set (p, "root", 40.0f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // Eleven keys over the first: every extra voice sounds, all 128 bells of
    // each under 20 kHz at these notes.
    for (int v = 0; v < (int) state.range (0); ++v)
        midi.addEvent (juce::MidiMessage::noteOn (1, 16 + v, 1.0f), 0);
    buffer.clear();
    p.processBlock (buffer, midi);
    midi.clear();

    std::vector<float> noise ((size_t) rate);
    juce::Random random (7);
    for (auto& s : noise)
        s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    size_t position = 0;
    int bar = 0;
    for (auto _ : state)
    {
        if (state.range (1) != 0)
            p.setBellVolumeMultiplier (bar++ % 128, 0.5f + (float) (bar % 3) * 0.25f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise.data() + position, block);
        position = (position + block) % (noise.size() - block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (belltroveBlocks)->ArgNames ({ "voices", "redesign" })->ArgsProduct ({ { 1, 12 }, { 0, 1 } })->UseRealTime();
} // namespace

BENCHMARK_MAIN();
