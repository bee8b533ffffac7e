// Harmonara: the processor's share of one core at 48 kHz for 16 held notes
// at note 36 (all 63 partials of both sources below 0.45 of the rate), in
// 32-sample card blocks and in 512-sample host blocks, and the cost of a
// parameter push into all 16 voices.
//   brimvale-harmonara-bench [seconds of audio per measurement, default 5]

#include "hosted/harmonara/HarmonaraProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    juce::ScopedJuceInitialiser_GUI juce;
    for (int block : { 32, 512 })
        for (bool pushEveryBlock : { false, true })
        {
            brvl_harmonara::HarmonaraProcessor p;
            auto* level = p.getValueTreeState().getParameter ("s2_level");
            level->setValueNotifyingHost (1.0f);
            p.prepareToPlay (48000.0, block);
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer notes;
            for (int n = 0; n < 16; ++n)
                notes.addEvent (juce::MidiMessage::noteOn (1 + n % 16, 36, (juce::uint8) 100), 0);
            p.processBlock (buffer, notes);
            const int blocks = (int) (seconds * 48000.0 / block);
            const auto start = std::chrono::steady_clock::now();
            for (int b = 0; b < blocks; ++b)
            {
                if (pushEveryBlock)
                    p.setHarmonic (0, b % 63, 0.5f, 0);
                juce::MidiBuffer none;
                p.processBlock (buffer, none);
            }
            const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            std::printf ("16 notes at note 36, 48 kHz, %d-sample blocks%s: %.1f %% of one core (%.1fx real time)\n",
                         block, pushEveryBlock ? ", a harmonic changed every block" : "", 100.0 * took / seconds,
                         seconds / took);
        }
    return 0;
}
