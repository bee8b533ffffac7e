// Feeds arbitrary bytes to PinecrestFX's state reader. A finding is a crash,
// a sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/pinecrestfx/PinecrestFXProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using brvl_pinecrestfx::PinecrestFXAudioProcessor;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
    {
        const juce::File f { juce::String (folder) };
        f.createDirectory();
        PinecrestFXAudioProcessor p;
        const auto state = brimvale::fuzz::stateOf (p);
        f.getChildFile ("pinecrestfx").replaceWithData (state.getData(), state.getSize());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto& p = brimvale::fuzz::processorForTheRun<PinecrestFXAudioProcessor>();
    p.setStateInformation (data, (int) size);
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p);
    brimvale::fuzz::requireStateReadsBackItself<PinecrestFXAudioProcessor> (brimvale::fuzz::stateOf (p));
    return 0;
}
