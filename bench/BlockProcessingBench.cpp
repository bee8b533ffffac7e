// Block processing of a patch of small test modules with all 24 voices held,
// reported as times real time at 48 kHz.

#include "../tests/TestModules.h"

#include <chrono>
#include <cstdio>

// Wires an oscillator through a gain to the output with an LFO on the oscillator's level, starts
// the notes in one untimed block, then times 20 s of audio run back to back.
int main()
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    using Access = ProcessorTestAccess;

    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    BrimvaleZuzaderAudioProcessor p;
    p.prepareToPlay (rate, blockSize);

    const int osc = Access::add (p, "util.testosc");
    const int gain = Access::add (p, "util.testgain");
    const int lfo = Access::add (p, "util.testlfo");
    const int out = Access::add (p, "util.testout");
    Access::cable (p, osc, "audioOut", gain, "audioIn");
    Access::cable (p, gain, "audioOut", out, "audioIn");
    Access::link (p, lfo, "cvOut", osc, "level", 0.3f);
    p.rebuildProcessGraph();

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // Keys 40 to 63, all distinct, so no note-on repeats a key.
    for (int n = 0; n < 24; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 40 + n, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    // Without this the timed loop would send all 24 note-ons again in every block.
    midi.clear();

    const double seconds = 20.0;
    // 20 * 48000 / 256 is exactly 3750, so the cast drops no audio.
    const int blocks = (int) (seconds * rate / blockSize);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        p.processBlock (buffer, midi);
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // Audio time over wall time: 20 s rendered in 0.5 s prints 40.0.
    std::printf ("block processing, 4 test modules, 24 voices, 48 kHz: %.1f x real time (%d voices active)\n",
                 seconds / elapsed, p.getNumActiveVoices());
    return 0;
}
