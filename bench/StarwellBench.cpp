// Starwell at 48 kHz in the card's 32-sample blocks with 16 voices held:
// unison off, unison on (each key two voices, 8 keys) and the vocoder on; and
// one oscillator stage of a split card at 16 voices with unison 8; and the
// whole split init sound in a patch at 16 voices with unison 8.
// Reports the share of one core it takes in real time.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/starwell/StarwellProcessor.h"
#include "hosted/starwell/StarwellSplit.h"
#include "hosted/starwell/StarwellStageModules.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int rate = 48000;
constexpr int block = 32;

void set (brvl_starwell::starwell::StarwellProcessor& p, const juce::String& id, float plain)
{
    if (auto* parameter = p.apvts.getParameter (id))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// Plays `keys` held notes (from E2, a minor third apart) in blocks and
// reports the share of a core: seconds of audio per second of processing,
// inverted, so 0.25 is a quarter of a core.
void playHeldKeys (benchmark::State& state, juce::AudioProcessor& p, int keys)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    for (int k = 0; k < keys; ++k)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * k, (juce::uint8) 100), 0);
    buffer.clear();
    p.processBlock (buffer, midi);
    midi.clear();
    for (auto _ : state)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: 0 unison off, 1 unison on, 2 vocoder on (noise as its modulator).
void starwellBlocks (benchmark::State& state)
{
    brvl_starwell::starwell::StarwellProcessor p;
    const int mode = (int) state.range (0);
    if (mode == 1)
        set (p, "UnisonVoices", 1);
    if (mode == 2)
    {
        set (p, "VocoderBalance", 100);
        set (p, "VocoderInputPart", 7);
        set (p, "NoiseMixLevel", 40);
    }
    p.prepareToPlay (rate, block);
    playHeldKeys (state, p, mode == 1 ? 8 : 16);
    state.counters["voices"] = p.getEngine().activeVoiceCount();
}
BENCHMARK (starwellBlocks)->ArgName ("mode")->DenseRange (0, 2)->UseRealTime();

// One oscillator stage of a split card: 16 voices, each with unison 8.
void starwellOscStage (benchmark::State& state)
{
    auto module = createModule (getModuleRegistry(), "plugin.starwell.osc");
    auto* osc = dynamic_cast<brvl_starwell::starwell::StarwellOscModule*> (module.get());
    if (osc == nullptr)
    {
        state.SkipWithError ("no oscillator stage");
        return;
    }
    osc->setParameter ("type", 1.0f);
    osc->setParameter ("level", 100.0f);
    osc->setParameter ("unison", 8.0f);
    osc->setParameter ("uniDetune", 40.0f);
    osc->setParameter ("drift", 30.0f);
    osc->prepare (rate);
    for (int v = 0; v < 16; ++v)
        osc->noteOn (v, 40 + 3 * v, false);
    StereoFrame in[8] {}, out[3] {};
    float sink = 0.0f;
    for (auto _ : state)
    {
        for (int i = 0; i < block; ++i)
            for (int v = 0; v < 16; ++v)
            {
                osc->processVoice (v, in, out);
                sink += out[0].left;
            }
        benchmark::DoNotOptimize (sink);
    }
    state.counters["core_share"] = benchmark::Counter ((double) block * (double) state.iterations() / rate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (starwellOscStage)->UseRealTime();

// The init sound with unison 8, split into its stages and played as a patch
// with 16 keys held.
void starwellSplitSound (benchmark::State& state)
{
    brvl_starwell::starwell::StarwellProcessor source;
    set (source, "UnisonVoices", 8);
    set (source, "UnisonDetune", 40);
    BrimvaleZuzaderAudioProcessor patch;
    patch.buildGeneratedPatch ([&] (BrimvaleZuzaderAudioProcessor& p) {
        const auto ports = brvl_starwell::starwell::buildStarwellStageModules (p, source, { 60, 60 });
        p.wirePatchPorts (ports, false);
        return ports.name;
    });
    patch.prepareToPlay (rate, block);
    playHeldKeys (state, patch, 16);
}
BENCHMARK (starwellSplitSound)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
