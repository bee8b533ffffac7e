// Feeds arbitrary bytes to Quillon's readers: the processor state (binary XML
// with four Sounds and the slots' audio) and a slot's audio file. A finding is
// a crash, a sanitizer report, a hang, runaway memory, a value that is not
// finite reaching a parameter or the output, or a saved state that does not
// read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/quillon/engine/QuillonProcessor.h"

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
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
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
    if (data[0] % 2 == 1)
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
