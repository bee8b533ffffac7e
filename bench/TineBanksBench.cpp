// Loomtine and Midtine at 48 kHz in the card's 32-sample blocks: Loomtine
// with five notes held on both banks at 128 partials both ways (and at its
// defaults), Midtine with 129 tines settled and with them moving, the
// Midtine bank module at 129 sections, and Swayband moving its band with the
// echo and distortion on. Reports the share of one core each takes in real
// time.

#include "hosted/loomtine/LoomtineProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/midtine/MidtineBankModule.h"
#include "hosted/midtine/MidtineProcessor.h"
#include "hosted/swayband/SwaybandProcessor.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void set (juce::AudioProcessorValueTreeState& state, const juce::String& id, float plain)
{
    if (auto* parameter = state.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

void reportShare (benchmark::State& state)
{
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: 1 for 128 partials both ways on both banks, 0 for the defaults.
void loomtineBlocks (benchmark::State& state)
{
    brvl_loomtine::LoomtineAudioProcessor p;
    if (state.range (0) == 1)
        for (const juce::String suffix : { "", "2" })
        {
            set (p.parameters, "amount" + suffix, 128.0f);
            set (p.parameters, "bidirectional" + suffix, 1.0f);
            set (p.parameters, "freqMode" + suffix, 1.0f);
        }
    p.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer notes;
    for (int key : { 48, 52, 55, 59, 62 })
        notes.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
    p.processBlock (buffer, notes);
    juce::MidiBuffer none;
    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportShare (state);
}
BENCHMARK (loomtineBlocks)->ArgName ("full")->Arg (0)->Arg (1)->UseRealTime();

// Argument: 1 when the centre moves every block (every tine designed again).
void midtineBlocks (benchmark::State& state)
{
    brvl_midtine::MidtineAudioProcessor p;
    set (p.parameters, "amount", 64.0f);
    set (p.parameters, "spreadHz", 150.0f);
    set (p.parameters, "freqMode", 2.0f);
    set (p.parameters, "gain", 3.0f);
    p.prepareToPlay (rate, block);

    std::vector<float> noise ((size_t) rate);
    juce::Random random (7);
    for (auto& s : noise)
        s = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    int step = 0;
    for (auto _ : state)
    {
        if (state.range (0) == 1)
            set (p.parameters, "freq", 500.0f + (float) (++step % 100) * 10.0f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise.data() + position, block);
        position = (position + block) % (noise.size() - block);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportShare (state);
}
BENCHMARK (midtineBlocks)->ArgName ("moving")->Arg (0)->Arg (1)->UseRealTime();

// The bank stage module, sample by sample, 129 sections folded in.
void midtineBankModule (benchmark::State& state)
{
    auto made = createModule (getModuleRegistry(), "plugin.midtine.bank");
    auto* module = dynamic_cast<brvl_midtine::MidtineBankModule*> (made.get());
    if (module == nullptr)
    {
        state.SkipWithError ("plugin.midtine.bank is not registered");
        return;
    }
    auto& bank = *module;
    bank.setParameter ("amount", 64.0f);
    bank.setParameter ("spreadHz", 150.0f);
    bank.setParameter ("freqMode", 2.0f);
    bank.setParameter ("gain", 3.0f);
    bank.prepare (rate);
    juce::Random random (7);
    StereoFrame in, out;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
        {
            in.left = in.right = 0.3f * (random.nextFloat() * 2.0f - 1.0f);
            bank.process (&in, &out);
        }
        benchmark::DoNotOptimize (out.left);
    }
    reportShare (state);
}
BENCHMARK (midtineBankModule)->UseRealTime();

void swaybandBlocks (benchmark::State& state)
{
    brvl_swayband::SwaybandAudioProcessor p;
    set (p.parameters, "delayVol", 0.5f);
    set (p.parameters, "dist", 0.3f);
    set (p.parameters, "modType", 1.0f);
    p.prepareToPlay (rate, block);
    juce::Random random (7);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample (c, i, 0.3f * (random.nextFloat() * 2.0f - 1.0f));
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    reportShare (state);
}
BENCHMARK (swaybandBlocks)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
