// Feeds arbitrary bytes to Tesselwave's readers: the processor state (a zip
// archive of state.xml and the slots' audio files, or the older binary XML
// form) and a slot's audio file. A finding is a crash, a sanitizer report, a
// hang, runaway memory, a value that is not finite reaching a parameter or
// the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "engine/SampleArchive.h"
#include "hosted/tesselwave/engine/TesselwaveProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_tesselwave::TranswaveAudioProcessor;
using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    TranswaveAudioProcessor p;
    std::vector<float> s (512);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin ((float) i * 0.0245f);
    p.loadWavetableFromMemory (writeWavBytes ({ s.data() }, (juce::int64) s.size(), 32, true, 48000), "seed.wav", 256, 0);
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
    auto& p = brimvale::fuzz::processorForTheRun<TranswaveAudioProcessor>();
    if (data[0] % 2 == 1)
        p.loadWavetableFromMemory (juce::MemoryBlock (data + 1, size - 1), "fuzz.wav", 16 + data[0], data[0] % 4 / 2);
    else
        p.setStateInformation (data + 1, (int) size - 1);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);
    for (int b = 0; b < 4; ++b)
        brimvale::fuzz::requireFiniteQuietBlock (p, b == 0 ? 69 : -1);
    brimvale::fuzz::requireStateReadsBackItself<TranswaveAudioProcessor> (after);
    return 0;
}
