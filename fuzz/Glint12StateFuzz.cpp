// Feeds arbitrary bytes to Glint12's state reader. A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/glint12/Glint12Processor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using brvl_glint12::Glint12SynthAudioProcessor;
using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    Glint12SynthAudioProcessor p;
    std::vector<float> wave (512);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = std::sin (0.0123f * (float) i);
    p.setUserWave (3, wave.data(), 512);
    p.setVoiceName ("Seed");
    if (auto* route = p.getParameterTree().getParameter ("route_1_0"))
        route->setValueNotifyingHost (1.0f);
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
    auto& p = brimvale::fuzz::processorForTheRun<Glint12SynthAudioProcessor>();
    p.setStateInformation (data + 1, (int) size - 1);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p, 60);
    brimvale::fuzz::requireStateReadsBackItself<Glint12SynthAudioProcessor> (after);
    return 0;
}
