// Chordwick: the processor's share of one core at 48 kHz in the card's
// 32-sample blocks, with 16 held keys of 7-note scale chords animated as a
// Cloud (density 8, a step every 10 ms), the audition tone off and on.
//   brimvale-chordwick-bench [seconds of audio per measurement, default 5]

#include "hosted/chordwick/ChordwickProcessor.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    juce::ScopedJuceInitialiser_GUI juce;
    for (const bool audition : { false, true })
    {
        brvl_chordwick::ChordwickProcessor p;
        auto set = [&] (const char* id, float plain) {
            auto* parameter = p.getValueTreeState().getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        };
        set ("mode", 1.0f);
        set ("count", 7.0f);
        set ("animmode", 4.0f);
        set ("animsync", 0.0f);
        set ("animratefree", 10.0f);
        set ("clouddensity", 7.0f);
        p.previewEnabled = audition;
        p.prepareToPlay (48000.0, 32);
        juce::AudioBuffer<float> buffer (2, 32);
        juce::MidiBuffer midi;
        // Sixteen keys of C major, so every one gets its full chord.
        for (int key : { 36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62 })
            midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 100), 0);
        p.processBlock (buffer, midi);
        const int blocks = (int) (seconds * 48000.0 / 32.0);
        long events = 0;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            midi.clear();
            p.processBlock (buffer, midi);
            events += midi.getNumEvents();
        }
        const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
        std::printf ("16 keys x 7-note chords, Cloud density 8 every 10 ms, audition %s, 48 kHz: %.2f %% of one core "
                     "(%.0fx real time), %.0f events/s\n",
                     audition ? "on" : "off", 100.0 * took / seconds, seconds / took, events / seconds);
    }
    return 0;
}
