// Feeds arbitrary bytes to Quillon's readers: the processor state (a zip of
// state.xml and the slots' audio, or the earlier binary XML), a slot's audio
// file and an audio file to transwavify. A finding is
// a crash, a sanitizer report, a hang, runaway memory, a value that is not
// finite reaching a parameter or the output, or a saved state that does not
// read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/quillon/engine/QuillonProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_quillon::QuillonAudioProcessor;
using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    QuillonAudioProcessor p;
    brvl_quillon::WaveFrames frames (2, std::vector<float> (256));
    for (int i = 0; i < 256; ++i)
    {
        frames[0][(size_t) i] = std::sin ((float) i * 0.0245f);
        frames[1][(size_t) i] = (float) i / 128.0f - 1.0f;
    }
    p.setSlotFrames (0, frames, "seed");
    juce::String status;
    p.generateTranswave (1, 12345, 4, 64, status, 3);
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    juce::MemoryBlock wav;
    {
        juce::AudioBuffer<float> tone (1, 1200);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.0628f));
        auto* stream = new juce::MemoryOutputStream (wav, false);
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }
    brimvale::fuzz::writeKindSeed (folder, "transwavify", 3, wav.getData(), wav.getSize());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = brimvale::fuzz::processorForTheRun<QuillonAudioProcessor>();
    if (data[0] % 4 == 3)
    {
        juce::String status;
        p.transwavifyBytes (data[0] % 8, juce::MemoryBlock (data + 1, size - 1), "fuzz.wav", 4 + data[0] % 16,
                            64 + data[0], data[0] % 8 == 7, status);
    }
    else if (data[0] % 2 == 1)
        p.loadSlotFromMemory (juce::MemoryBlock (data + 1, size - 1), "fuzz.wav", 64 + data[0], data[0] % 8);
    else
        p.setStateInformation (data + 1, (int) size - 1);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 69, (juce::uint8) 100), 0);
    for (int b = 0; b < 4; ++b)
    {
        p.processBlock (buffer, midi);
        midi.clear();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    std::abort();
    }

    brimvale::fuzz::requireStateReadsBackItself<QuillonAudioProcessor> (after);
    return 0;
}
