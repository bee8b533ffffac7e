// Feeds arbitrary bytes to Swayband's saved-state reader (binary XML of its
// parameter tree). A finding is a crash, a sanitizer report, a hang, a value
// that is not finite reaching a parameter or the output, or a saved state
// that does not read back to itself.

#include "fuzz/ProcessorFuzz.h"
#include "hosted/swayband/SwaybandProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using brvl_swayband::SwaybandAudioProcessor;

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
    {
        const juce::File f { juce::String (folder) };
        f.createDirectory();
        SwaybandAudioProcessor p;
        if (auto* lock = p.parameters.getParameter ("noteLock"))
            lock->setValueNotifyingHost (1.0f);
        const auto state = brimvale::fuzz::stateOf (p);
        f.getChildFile ("swayband").replaceWithData (state.getData(), state.getSize());
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    auto& p = brimvale::fuzz::processorForTheRun<SwaybandAudioProcessor>();
    p.setStateInformation (data, (int) size);
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p);
    brimvale::fuzz::requireStateReadsBackItself<SwaybandAudioProcessor> (brimvale::fuzz::stateOf (p));
    return 0;
}
