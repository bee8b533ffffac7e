// Opaltone's native FM engine at 48 kHz with 16 notes held (the starter
// bank's first voice, six operators each), rendered in the card's 32-sample
// blocks; and the whole processor the same way, with its effects off and
// with all four units and the chord unit on. Reports the share of one core
// each takes in real time.

#include "hosted/opaltone/OpaltoneProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int kRate = 48000;
constexpr int kBlock = 32;

void nativeEngine (benchmark::State& state)
{
    brvl_opaltone::NativeFmEngine engine;
    engine.setSampleRate (kRate);
    engine.setVoice (brvl_opaltone::oplt::voiceFromBank (brvl_opaltone::oplt::starterBank(), 0));
    const int notes = (int) state.range (0);
    for (int n = 0; n < notes; ++n)
        engine.noteOn (36 + n * 3, 100);
    float out[kBlock];
    for (auto _ : state)
    {
        std::fill (std::begin (out), std::end (out), 0.0f);
        engine.render (out, kBlock);
        benchmark::DoNotOptimize (out[0]);
    }
    // Seconds of audio per second of processing, inverted: 0.25 is a quarter of a core.
    state.counters["core_share"] = benchmark::Counter ((double) kBlock * (double) state.iterations() / kRate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["voices"] = engine.activeSlots();
}
BENCHMARK (nativeEngine)->ArgName ("notes")->Arg (16)->Arg (1)->Arg (64)->UseRealTime();

void processor (benchmark::State& state)
{
    brvl_opaltone::OPLTAudioProcessor opaltone;
    if (state.range (0) != 0)
        for (const char* on : { "fxChorusOn", "fxDelayOn", "fxPhaserOn", "fxReverbOn", "fxChordOn" })
        {
            auto* p = opaltone.getParameterTree().getParameter (on);
            p->setValueNotifyingHost (1.0f);
        }
    opaltone.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;
    // With the chord unit on, 3 keys of 6 notes each; else 16 keys.
    const int keys = state.range (0) != 0 ? 3 : 16;
    for (int n = 0; n < keys; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + n * 3, (juce::uint8) 100), 0);
    opaltone.processBlock (buffer, midi);
    for (auto _ : state)
    {
        midi.clear();
        opaltone.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getSample (0, 0));
    }
    state.counters["core_share"] = benchmark::Counter ((double) kBlock * (double) state.iterations() / kRate,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (processor)->ArgName ("effects_and_chords")->Arg (0)->Arg (1)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
