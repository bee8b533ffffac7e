// A Quillon preset of four Sounds taken apart into stage cards (four Voice,
// eight Osc and eight Filter cards and the shared end), playing 24 notes in
// the patch at 48 kHz in blocks of 32. Reports the share of one core.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "hosted/quillon/engine/QuillonProcessor.h"
#include "hosted/quillon/modules/QuillonSplit.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace brvl_quillon;

void quillonFourSoundSplitTwentyFourVoices (benchmark::State& state)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.buildGeneratedPatch ([] (BrimvaleZuzaderAudioProcessor& p) {
        QuillonAudioProcessor source;
        juce::String status;
        for (int slot = 0; slot < numWaveSlots; ++slot)
            source.generateTranswave (slot, 0x5eed + (std::uint64_t) slot, 32, 2048, status, slot % 12);
        for (int s = 0; s < numSounds; ++s)
        {
            source.setParameterValue ("soundOn" + juce::String (s), 1.0f);
            source.setEditSound (s);
            source.setParameterValue ("filterFreq", 1200.0f);
            source.setParameterValue ("filterEnvAmt", 0.6f);
            source.setParameterValue ("sustain", 1.0f);
            source.setParameterValue ("sustain2", 1.0f);
        }
        const auto ports = splitQuillonPreset (p, source, { 0, 0 });
        p.wirePatchPorts (ports, false);
        return ports.name;
    });
    patch.prepareToPlay (48000.0, 32);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    for (int n = 0; n < 24; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * n, (juce::uint8) 100), 0);
    patch.processBlock (buffer, midi);
    midi.clear();
    for (auto _ : state)
    {
        patch.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }
    state.counters["core_share"] = benchmark::Counter (32.0 * (double) state.iterations() / 48000.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (quillonFourSoundSplitTwentyFourVoices)->Unit (benchmark::kMicrosecond);
} // namespace
