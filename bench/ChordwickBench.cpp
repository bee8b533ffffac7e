// Chordwick: the processor's share of one core at 48 kHz in the card's
// 32-sample blocks, with 16 held keys of 7-note scale chords animated as a
// Cloud (density 8, a step every 10 ms), the audition tone off and on; then
// the same chords through a chain of three stage modules (note filter, scale
// chord, transpose), each asked for its notes every sample as the patch does.
//   brimvale-chordwick-bench [seconds of audio per measurement, default 5]

#include "engine/ModuleRegistry.h"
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

    std::unique_ptr<brimvale::SynthModule> chain[3];
    const char* types[3] = { "plugin.chordwick.filter", "plugin.chordwick.scale", "plugin.chordwick.transpose" };
    for (int i = 0; i < 3; ++i)
    {
        chain[i] = createModule (getModuleRegistry(), types[i]);
        if (chain[i] == nullptr)
            return 1;
        chain[i]->prepare (48000.0);
    }
    chain[0]->setParameter ("discard", 2.0f);
    for (auto [id, value] : { std::pair { "count", 7.0f }, { "animmode", 4.0f }, { "animsync", 0.0f },
                              { "animratefree", 10.0f }, { "clouddensity", 7.0f } })
        chain[1]->setParameter (id, value);
    chain[2]->setParameter ("globaltranspose", 2.0f);
    for (int key : { 36, 38, 40, 41, 43, 45, 47, 48, 50, 52, 53, 55, 57, 59, 60, 62 })
        chain[0]->transformMidi ({ key, 0.8f, true }, nullptr, 16);

    MidiNoteEvent events[160];
    const auto samples = (juce::int64) (seconds * 48000.0);
    long sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (juce::int64 t = 0; t < samples; ++t)
        for (int i = 0; i < 3; ++i)
        {
            const int n = chain[i]->generateMidi (48000.0, events, 160);
            for (int e = 0; e < n; ++e)
                if (i < 2)
                    chain[i + 1]->transformMidi (events[e], nullptr, 16);
                else
                    ++sent;
        }
    const double took = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    std::printf ("the same chords through filter -> scale chord -> transpose stages, 48 kHz: %.2f %% of one core "
                 "(%.0fx real time), %.0f events/s\n",
                 100.0 * took / seconds, seconds / took, sent / seconds);
    return 0;
}
