// The subtractive demo patch with 24 voices held, rendered on one thread at
// 48 kHz, reported as times real time.

#include "tools/render/DemoPatches.h"
#include "tools/render/OfflineRender.h"

#include <chrono>
#include <cstdio>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const double seconds = argc > 1 ? juce::jmax (1.0, juce::String (argv[1]).getDoubleValue()) : 20.0;

    BrimvaleZuzaderAudioProcessor processor;
    processor.setNonRealtime (true);
    processor.prepareToPlay (rate, blockSize);

    // The saved example when it is there, else the same patch built in place.
    const auto saved = juce::File (BRIMVALE_SOURCE_DIR).getChildFile ("examples/subtractive-poly.brim");
    if (! (saved.existsAsFile() && processor.loadPatchFile (saved)))
        brimvale::render::buildSubtractivePoly (processor);

    juce::MidiMessageSequence notes;
    for (int n = 0; n < 24; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, 36 + n * 2, (juce::uint8) 100), 0.0);

    float peak = 0.0f;
    const auto began = std::chrono::steady_clock::now();
    brimvale::render::playOffline (processor, notes, rate, (juce::int64) (seconds * rate), blockSize,
                                   [&] (const juce::AudioBuffer<float>& block, int n) {
                                       peak = juce::jmax (peak, block.getMagnitude (0, n));
                                       return true;
                                   });
    const double elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - began).count();

    std::printf ("subtractive demo patch, %d voices held, 48 kHz, one thread: %.1fx real time "
                 "(%.1f s of audio in %.3f s, peak %.3f)\n",
                 processor.getNumActiveVoices(), seconds / elapsed, seconds, elapsed, peak);
    return 0;
}
