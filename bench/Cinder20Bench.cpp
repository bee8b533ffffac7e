// Cinder20: the processor's share of one core at 48 kHz with high quality on
// (the engine at 96 kHz) and all 64 voices sounding, in 32-sample card blocks,
// on the Init program and on "Slide Two" (five cables, pink noise running).
//   brimvale-cinder20-bench [seconds of audio per measurement, default 5]

#include "hosted/cinder20/Cinder20Processor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    juce::ScopedJuceInitialiser_GUI juce;
    for (int program : { 0, 12 })
    {
        brvl_cinder20::Cinder20Processor p;
        p.setCurrentProgram (program);
        p.parameters.getParameter ("polyVoices")->setValueNotifyingHost (1.0f);
        p.parameters.getParameter ("unisonVoices")->setValueNotifyingHost (1.0f / 15.0f);
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer none, notes;
        p.processBlock (buffer, none);
        for (int n = 0; n < 32; ++n)
            notes.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
        p.processBlock (buffer, notes);
        const int blocks = (int) (seconds * 48000.0 / 32);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
            p.processBlock (buffer, none);
        const double used = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("%-16s %2d voices: %.1f %% of one core\n", p.getProgramName (program).toRawUTF8(),
                     p.getEngine().activeVoiceCount(), 100.0 * used / seconds);
    }
    return 0;
}
