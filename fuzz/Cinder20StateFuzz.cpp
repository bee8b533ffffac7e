// Feeds arbitrary bytes to Cinder20's state reader (programs, cables, bank). A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/cinder20/Cinder20Processor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_cinder20::Cinder20Processor;
using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    Cinder20Processor p;
    p.setCurrentProgram (33); // a program with ESP cables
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
    auto& p = brimvale::fuzz::processorForTheRun<Cinder20Processor>();
    p.setStateInformation (data + 1, (int) size - 1);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p, 69);
    brimvale::fuzz::requireStateReadsBackItself<Cinder20Processor> (after);
    if (p.getCables().size() > 17)
        std::abort();
    return 0;
}
