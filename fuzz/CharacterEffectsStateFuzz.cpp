// Feeds arbitrary bytes to the state readers of Truegain, Humtape and
// Coilhall (the first byte picks the processor). A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/coilhall/CoilhallProcessor.h"
#include "hosted/humtape/HumtapeProcessor.h"
#include "hosted/truegain/TruegainProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brimvale::fuzz::stateOf;

template <typename Processor>
void writeSeed (const juce::File& folder, const char* name, char kind)
{
    Processor p;
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, name, kind, state.getData(), state.getSize());
}

template <typename Processor>
void run (const uint8_t* data, size_t size)
{
    brimvale::fuzz::requireParameterStateSurvives<Processor> (data, size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
    {
        const juce::File f { juce::String (folder) };
        f.createDirectory();
        writeSeed<brvl_truegain::TruegainAudioProcessor> (f, "truegain", 0);
        writeSeed<brvl_humtape::HumtapeAudioProcessor> (f, "humtape", 1);
        writeSeed<brvl_coilhall::CoilhallAudioProcessor> (f, "coilhall", 2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    switch (data[0] % 3)
    {
        case 0: run<brvl_truegain::TruegainAudioProcessor> (data + 1, size - 1); break;
        case 1: run<brvl_humtape::HumtapeAudioProcessor> (data + 1, size - 1); break;
        default: run<brvl_coilhall::CoilhallAudioProcessor> (data + 1, size - 1); break;
    }
    return 0;
}
