// Pinecrest taken apart: the card's split with 24 notes held and its Drive
// under a 5 Hz LFO (every voice's curve changes every sample), and the
// PinecrestFX card in both models; share of one core at 48 kHz in 512-sample
// blocks.
//   brimvale-pinecrest-split-bench [seconds of audio per measurement, default 5]

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/ModuleRegistry.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"
#include "hosting/PatchPlacer.h"

#include <chrono>
#include <cstdio>

namespace
{
// All three measurements share these two values, so one block stands for 512 / 48000 s, about
// 10.67 ms of audio.
constexpr double rate = 48000.0;
constexpr int blockSize = 512;

double secondsSince (std::chrono::steady_clock::time_point start)
{
    // steady_clock never steps back, so a change of the system time cannot distort a result, and
    // duration<double> counts in seconds.
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

void benchSplit (double seconds, bool modulated)
{
    BrimvaleZuzaderAudioProcessor patch;
    patch.setNonRealtime (true);
    patch.clearPatch();
    const int card = patch.addModule ("plugin.pinecrest", 60, 60);
    patch.addCable (card, "audioOut", patch.addModule ("io.audioOut", 1800, 60), "audioIn");
    patch.explodeToPatch (card);
    // The split creates the Drive module itself, so its id has to be looked up by type afterwards;
    // a negative result skips the LFO wiring.
    const int drive = patch.findModuleOfType ("plugin.pinecrest.drive");
    if (modulated && drive >= 0)
    {
        brimvale::plugins::PatchPlacer placer (patch, { 0, 900 });
        const int lfo = placer.add ("util.lfo", 0, 0);
        placer.setParam (lfo, "rate", 5.0f);
        placer.setParam (drive, "drive", 0.5f);
        placer.modulate (lfo, "modOut", drive, "drive", 0.4f);
    }
    // The patch is complete before it is prepared, and the clock starts later still, so neither
    // building nor splitting counts as processing time.
    patch.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    // The notes run from 36 to 82 in steps of two, all at sample 0 of one block.
    for (int n = 0; n < 24; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 36 + n * 2, (juce::uint8) 100), 0);
    // This untimed block delivers the note-ons. The buffer of events is then cleared, as otherwise
    // every timed block would strike the same 24 notes again.
    patch.processBlock (buffer, midi);
    midi.clear();
    // The cast drops a partial block: 5 s gives 468.75, so 468 blocks are run.
    const int blocks = (int) (seconds * rate / blockSize);
    const auto start = std::chrono::steady_clock::now();
    float peak = 0.0f;
    for (int b = 0; b < blocks; ++b)
    {
        patch.processBlock (buffer, midi);
        peak = juce::jmax (peak, buffer.getMagnitude (0, 0, blockSize));
    }
    // The clock is read before printing. With 5 s asked, 0.25 s of work reads as 5.0 %.
    const double s = secondsSince (start);
    std::printf ("  split, 24 notes, drive %-12s %5.1f %% of a core (peak %.2f)\n",
                 modulated ? "under an LFO:" : "at rest:", 100.0 * s / seconds, peak);
}

// The LFO part with Speed Mod at 10 (3.5e13 Hz asked): time of one 512-sample
// block of 24 voices.
void benchLfoSpeed()
{
    auto lfo = createModule (getModuleRegistry(), "plugin.pinecrest.lfo");
    lfo->setParameter ("wave", 4.0f);
    lfo->prepare (rate);
    for (int v = 0; v < 24; ++v)
        lfo->noteOn (v, 60, false);
    // The constant 10 on the left is the Speed Mod value of the heading, and it stays in place for
    // every call.
    StereoFrame in[1] { { 10.0f, 0.0f } }, out[2];
    const int blocks = 200;
    const auto start = std::chrono::steady_clock::now();
    // The voices are interleaved within each sample, which makes 512 * 24 = 12,288 calls per
    // block.
    for (int b = 0; b < blocks; ++b)
        for (int i = 0; i < blockSize; ++i)
            for (int v = 0; v < 24; ++v)
                lfo->processVoice (v, in, out);
    std::printf ("  LFO part, Speed Mod 10, 24 voices: %.1f us per block\n", 1.0e6 * secondsSince (start) / blocks);
}

void benchEffect (double seconds, bool original)
{
    brvl_pinecrestfx::PinecrestFXAudioProcessor p;
    for (const auto& [id, value] : { std::pair { "mode", original ? 1.0f : 0.0f }, std::pair { "drive", 0.4f },
                                     std::pair { "env_on", 1.0f }, std::pair { "h_wet", 0.5f } })
    {
        // The table holds values in each parameter's own units, while the setter takes 0 to 1,
        // hence the conversion.
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    p.prepareToPlay (rate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const int blocks = (int) (seconds * rate / blockSize);
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b)
    {
        // processBlock works in place, so the input is written afresh for each block, within the
        // timed span for both models alike. Counting samples across blocks keeps the sine
        // continuous: block 1 starts at 512 * 0.05 = 25.6 radians. The comma makes both channel
        // writes one loop body.
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, 0.3f * (float) std::sin ((b * blockSize + i) * 0.05)),
                buffer.setSample (1, i, buffer.getSample (0, i));
        p.processBlock (buffer, midi);
    }
    std::printf ("  PinecrestFX %-8s      %5.1f %% of a core\n", original ? "Original" : "Native",
                 100.0 * secondsSince (start) / seconds);
}
} // namespace

int main (int argc, char** argv)
{
    // This must outlive every processor created below, so it is held for the whole of main.
    const juce::ScopedJuceInitialiser_GUI juce;
    // atof gives 0 for text that is not a number, which the lower limit turns into 0.5 s.
    const double seconds = argc > 1 ? std::max (0.5, std::atof (argv[1])) : 5.0;
    std::printf ("48 kHz, %d-sample blocks:\n", blockSize);
    benchSplit (seconds, false);
    benchSplit (seconds, true);
    benchLfoSpeed();
    benchEffect (seconds, false);
    benchEffect (seconds, true);
    return 0;
}
