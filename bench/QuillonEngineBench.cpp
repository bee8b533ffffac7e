// Quillon's processor at 48 kHz in blocks of 32: 24 voices over two Sounds on
// 64-frame wavetables, the band-limited engine asked for, the filter cutoff
// swept by an envelope and the LFO. Reports the share of one core.

#include "hosted/quillon/engine/QuillonProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using namespace brvl_quillon;

void set (QuillonAudioProcessor& q, const char* id, float value)
{
    if (auto* p = q.getTree().getParameter (id))
        p->setValueNotifyingHost (q.getTree().getParameterRange (id).convertTo0to1 (value));
}

void quillonTwentyFourVoices (benchmark::State& state)
{
    QuillonAudioProcessor q;
    q.prepareToPlay (48000.0, 32);
    WaveFrames frames (64, std::vector<float> (2048));
    for (size_t f = 0; f < frames.size(); ++f)
        for (size_t i = 0; i < 2048; ++i)
            frames[f][i] = (float) std::sin (6.283185307 * (double) i / 2048.0 * (double) (1 + f % 7)) * 0.5f;
    for (int slot = 0; slot < 4; ++slot)
        q.setSlotFrames (slot, frames, "bench");
    for (auto& [id, v] : std::vector<std::pair<const char*, float>> {
             { "soundOn1", 1.0f }, { "oscEngine", 1.0f }, { "filterFreq", 800.0f }, { "filterEnvAmt", 0.8f },
             { "filterLFODep", 0.5f }, { "filterQ", 3.0f }, { "filtModAmtA", 0.3f }, { "filtModAmtB", 0.3f },
             { "evoTime", 1.0f }, { "sustain", 1.0f }, { "sustain2", 1.0f }, { "fxAlgo", 9.0f } })
        set (q, id, v);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int n = 0; n < 12; ++n) // two Sounds: 24 voices
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + 3 * n, (juce::uint8) 100), 0);
    q.processBlock (buffer, midi);
    midi.clear();
    for (auto _ : state)
    {
        q.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["core_share"] = benchmark::Counter (32.0 * (double) state.iterations() / 48000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (quillonTwentyFourVoices)->Unit (benchmark::kMicrosecond);
} // namespace
