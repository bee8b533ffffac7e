// Feeds arbitrary bytes to Duskfold's state reader. A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/duskfold/DuskfoldProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_duskfold::DuskfoldAudioProcessor;
using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    DuskfoldAudioProcessor p;
    p.apvts.state.setProperty ("showVisualizers", true, nullptr);
    if (auto* phaser = p.apvts.getParameter ("phaserOn"))
        phaser->setValueNotifyingHost (1.0f);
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
    auto& p = brimvale::fuzz::processorForTheRun<DuskfoldAudioProcessor>();
    p.setStateInformation (data + 1, (int) size - 1);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);

    brimvale::fuzz::requireFiniteQuietBlock (p);

    brimvale::fuzz::requireStateReadsBackItself<DuskfoldAudioProcessor> (after);
    return 0;
}
