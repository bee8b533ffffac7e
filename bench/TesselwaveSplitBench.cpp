// Tesselwave taken apart: the card's split on two generated 32-frame
// tables, with the voice filter and with the bus filter, both oscillators at
// 24 voices and at the card's 16, as many notes held. Share of one core at
// 48 kHz in 512-sample blocks.
//   brimvale-tesselwave-split-bench [seconds of audio per measurement, default 5]

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/HostedPlugins.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"
#include "hosting/PatchPlacer.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

// This thread's processor time: on a shared machine the wall clock also
// counts the time other programs held the core.
double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

void setParam (juce::AudioProcessor& p, const char* id, float value)
{
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param); ranged != nullptr && ranged->paramID == id)
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (value));
}

void benchSplit (double seconds, bool voiceFilter, int voices)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.setNonRealtime (true);
    patch.clearPatch();
    const int card = patch.addModule ("plugin.tesselwave", 60, 60);
    patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 2600, 60), "audioIn");
    auto* hosted = dynamic_cast<brimvale::plugins::HostedCard*> (patch.findModule (card)->module.get());
    auto* tesselwave = dynamic_cast<brvl_tesselwave::TranswaveAudioProcessor*> (hosted->getHostedProcessor().get());
    juce::String status;
    tesselwave->generateTranswave (0, 7, 32, 2048, status);
    tesselwave->generateTranswave (1, 11, 32, 2048, status);
    setParam (*tesselwave, "filterPerVoice", voiceFilter ? 1.0f : 0.0f);
    setParam (*tesselwave, "filterFreq", 3000.0f);
    setParam (*tesselwave, "filterEnvAmt", 0.5f);
    patch.explodeToPatch (card);
    brimvale::plugins::PatchPlacer placer (patch, {});
    for (int id : patch.getModuleIds())
        if (auto* m = patch.findModule (id); m != nullptr && m->info != nullptr && m->info->id == "plugin.tesselwave.osc")
            placer.setParam (id, "voices", (float) (voices - 1));
    patch.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int n = 0; n < voices; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + n * 2, (juce::uint8) 100), 0);
    patch.processBlock (buffer, midi);
    midi.clear();
    // The least of five runs: on a shared machine every other figure also
    // holds time the core gave to other programs.
    const int blocks = (int) (seconds / 5.0 * rate / blockSize);
    double cpu = 1.0e9, wall = 1.0e9;
    float peak = 0.0f;
    for (int run = 0; run < 5; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadSeconds();
        for (int b = 0; b < blocks; ++b)
        {
            patch.processBlock (buffer, midi);
            peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
        }
        cpu = std::min (cpu, threadSeconds() - cpuStart);
        wall = std::min (wall, std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count());
    }
    const double audio = blocks * blockSize / rate;
    std::printf ("  split, %d notes, %-12s %5.1f %% of a core (%.1f %% by the wall clock; peak %.2f)\n", voices,
                 voiceFilter ? "voice filter:" : "bus filter:", 100.0 * cpu / audio, 100.0 * wall / audio, peak);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    std::printf ("48 kHz, %d-sample blocks:\n", blockSize);
    benchSplit (seconds, true, 24);
    benchSplit (seconds, false, 24);
    benchSplit (seconds, true, 16);
    benchSplit (seconds, false, 16);
    return 0;
}
