// Tesselwave's processor at 48 kHz in blocks of 32: 16 voices over both
// slots (64-frame tables of 2048 samples), the per-voice filter on and swept
// by its envelope, chorus and reverb. Reports the share of one core.

#include "engine/SampleArchive.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void tesselwaveSixteenVoicesFilterPerVoice (benchmark::State& state)
{
    brvl_tesselwave::TranswaveAudioProcessor p;
    p.prepareToPlay (48000.0, 32);
    std::vector<float> s;
    // Frame f holds a sine with 1 + f % 7 whole cycles, so frame 0 has one cycle, frame 6 seven
    // and frame 7 one again. Whole cycles let each 2048-sample frame loop without a jump, and
    // neighbouring frames always differ.
    for (int f = 0; f < 64; ++f)
        for (int i = 0; i < 2048; ++i)
            s.push_back (0.5f * (float) std::sin (6.283185307179586 * (double) i / 2048.0 * (double) (1 + f % 7)));
    const auto wav = writeWavBytes ({ s.data() }, (juce::int64) s.size(), 32, true, 48000);
    p.loadWavetableFromMemory (wav, "bench.wav", 2048, 0);
    p.loadWavetableFromMemory (wav, "bench.wav", 2048, 1);
    // Values are in plain units and convertTo0to1 maps them to the host's 0 to 1 range. An id that
    // finds no ranged parameter is skipped silently, so a renamed parameter would keep its default
    // and change the load measured.
    for (auto [id, v] : { std::pair<const char*, float> { "filterPerVoice", 1.0f }, { "filterFreq", 800.0f },
                          { "filterEnvAmt", 0.8f }, { "filterQ", 3.0f }, { "filterLFODep", 0.5f },
                          { "chorusDepth", 0.4f }, { "reverbWet", 0.3f }, { "sustain", 1.0f }, { "sustain2", 1.0f },
                          { "evoTime", 1.0f } })
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getParameters().getParameter (id)))
            param->setValueNotifyingHost (param->convertTo0to1 (v));
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi, none;
    for (int n = 0; n < 16; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8) 100), 0);
    // The 16 note-ons (keys 40 to 85) go in before timing starts. The timed blocks carry no MIDI,
    // so no note-off ever reaches the held notes.
    p.processBlock (buffer, midi);
    for (auto _ : state)
    {
        p.processBlock (buffer, none);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    // 1500 blocks make one second of audio; if they take 0.25 s, the rate is 4 and its inverse
    // 0.25, a quarter of a core.
    state.counters["core_share"] = benchmark::Counter (32.0 * (double) state.iterations() / 48000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Without UseRealTime the counter divides by CPU time, not the wall clock.
BENCHMARK (tesselwaveSixteenVoicesFilterPerVoice)->Unit (benchmark::kMicrosecond);
} // namespace
BENCHMARK_MAIN();
