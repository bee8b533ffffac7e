// Kestrel: the processor's share of one core at 48 kHz (behind its
// resampler) in 32-sample blocks, the card's, for 16 held notes of three saws
// with Fat Voices at 10.
//   brimvale-kestrel-bench [seconds of audio per measurement, default 5]

#include "hosted/kestrel/KestrelProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    juce::ScopedJuceInitialiser_GUI juce;
    struct Setting { const char* name; float fat; };
    for (const auto& s : { Setting { "three saws, Fat Voices 2", 0.0f }, Setting { "three saws, Fat Voices 10", 1.0f } })
    {
        brvl_kestrel::KestrelProcessor p;
        auto set = [&] (int index, float v) { p.getParameterTree().getParameter ("p" + juce::String (index))->setValueNotifyingHost (v); };
        for (int osc = 0; osc < 3; ++osc) set (osc, 3.5f / 32.0f);
        set (3, 0.5f);
        set (100, s.fat);
        set (55, 1.0f);
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer notes;
        for (int n = 0; n < 16; ++n)
            notes.addEvent (juce::MidiMessage::noteOn (1, 40 + n * 2, (juce::uint8) 100), 0);
        p.processBlock (buffer, notes);
        const int blocks = (int) (seconds * 48000.0 / 32.0);
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer none;
            p.processBlock (buffer, none);
        }
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("16 notes, %s, 48 kHz: %.1f %% of one core (%.1fx real time), %d voices sounding\n", s.name,
                     100.0 * took / seconds, seconds / took, p.getEngine().activeVoiceCount());
    }
    return 0;
}
