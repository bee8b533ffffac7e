// Gullwind: how long the builder takes for each catalogue wave (one core,
// 44.1 kHz, with the memory the wave holds), and the processor's share of a
// core at 48 kHz in 32-sample blocks (the card's) for 1, 8 and 32 held notes
// of a few factory programs.
//   brimvale-gullwind-bench [seconds of audio per measurement, default 5]

#include "hosted/gullwind/engine/GullwindProcessor.h"
#include "hosted/gullwind/engine/WaveCatalogue.h"
#include "hosted/gullwind/engine/WaveSynthesis.h"

#include <chrono>
#include <cstdio>

namespace
{
double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void benchWaveBuilds()
{
    using namespace brvl_gullwind::gwnd;
    double total = 0.0;
    size_t totalBytes = 0;
    std::printf ("catalogue wave builds (one core, 44.1 kHz):\n");
    for (const auto& entry : getWaveCatalogue())
    {
        // The clock covers making the recipe as well as building the wave from it. It is read
        // again before the bytes are counted, so that walk is not timed.
        const auto start = std::chrono::steady_clock::now();
        const auto wave = buildWave (entry.recipe(), 44100.0);
        const double s = secondsSince (start);
        size_t bytes = 0;
        // Counts the samples stored in every level of every zone, at four bytes each. Container
        // overhead is left out.
        for (const auto& zone : wave->zones)
            for (const auto& level : zone.levels)
                bytes += level.size() * sizeof (float);
        total += s;
        totalBytes += bytes;
        // Megabytes here are decimal: a million samples print as 4.0 MB.
        std::printf ("  %-20s %7.1f ms  %zu zones  %5.1f MB\n", entry.name, s * 1000.0, wave->zones.size(), bytes / 1.0e6);
    }
    std::printf ("  all %zu waves: %.2f s, %.0f MB\n\n", getWaveCatalogue().size(), total, totalBytes / 1.0e6);
}

// Makes a new processor for every combination of program and note count, so no voices are left
// over from the run before.
void benchProcessor (int program, int notes, double seconds)
{
    brvl_gullwind::GullwindAudioProcessor p;
    p.loadFactoryProgram (program);
    p.prepareToPlay (48000.0, 32);
    // Waits before the first note and before the clock starts, so time spent on wave builds here
    // does not count towards the share.
    p.waveBank.waitForBuilds (20000);
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.ensureSize (4096);
    // Steps of 7 wrapped at 60 spread the notes over 36 to 95. As 7 and 60 share no factor, the 32
    // notes are all different: n = 8 gives 92, n = 9 wraps to 39.
    for (int n = 0; n < notes; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (n * 7) % 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    // Without this every timed block would send the note-ons again. No note-off is sent, so the
    // keys stay held.
    midi.clear();
    const int blocks = (int) (seconds * 48000.0 / 32.0);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
        p.processBlock (buffer, midi);
    const double s = secondsSince (start);
    // The voice count is read after the last timed block, so it shows what still sounds at the end
    // and need not equal the number of notes.
    std::printf ("  %-20s %2d notes: %5.1f %% of a core (%d voices sounding)\n", p.getProgramNameText().toRawUTF8(),
                 notes, 100.0 * s / seconds, p.getNumActiveVoices());
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    benchWaveBuilds();
    std::printf ("processor at 48 kHz, 32-sample blocks:\n");
    for (int program : { 38, 14, 0, 33 })
        for (int notes : { 1, 8, 32 })
            benchProcessor (program, notes, seconds);
    return 0;
}
