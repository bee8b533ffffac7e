// Dholari: the processor's share of one core at 48 kHz in 32-sample card
// blocks, both drums playing Tirakita rolls (a roll note every 80 ms, so the
// strokes overlap and both skins keep ringing), and the same through the
// three stage modules one sample at a time.
//   brimvale-dholari-bench [seconds of audio per measurement, default 5]

#include "engine/ModuleRegistry.h"
#include "hosted/dholari/DholariModules.h"
#include "hosted/dholari/DholariProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    juce::ScopedJuceInitialiser_GUI juce;
    const int rollEvery = (int) (0.08 * 48000.0);
    const auto tirakita = juce::MidiMessage::noteOn (1, 71, (juce::uint8) 110);
    {
        brvl_dholari::DholariAudioProcessor p;
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer roll, none;
        roll.addEvent (tirakita, 0);
        const int blocks = (int) (seconds * 48000.0 / 32);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, (b * 32) % rollEvery < 32 ? roll : none);
        const double used = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("card, Tirakita rolls:   %.2f %% of one core\n", 100.0 * used / seconds);
    }
    {
        auto bayan = createModule (getModuleRegistry(), "plugin.dholari.bayan");
        auto dayan = createModule (getModuleRegistry(), "plugin.dholari.dayan");
        auto output = createModule (getModuleRegistry(), "plugin.dholari.output");
        for (auto* m : { bayan.get(), dayan.get(), output.get() })
            m->prepare (48000.0);
        brvl_dholari::DholariStageChain chain { *bayan, *dayan, *output };
        const int samples = (int) (seconds * 48000.0);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < samples; ++i)
        {
            if (i % rollEvery == 0)
            {
                bayan->handleMidi (tirakita);
                dayan->handleMidi (tirakita);
            }
            chain.process();
        }
        const double used = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("stage modules, rolls:   %.2f %% of one core\n", 100.0 * used / seconds);
    }
    return 0;
}
