// Feeds arbitrary bytes to Tollbell's two readers: the plug-in state (binary
// XML) and a preset file's text. A finding is a crash, a sanitizer report, a
// hang, runaway memory, a refused input that changed the parameters, a value
// that is not finite reaching a parameter or the output, or a saved state
// that does not read back to itself.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/tollbell/TollbellProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_tollbell::TollbellAudioProcessor;

TollbellAudioProcessor& first() { return brimvale::fuzz::processorForTheRun<TollbellAudioProcessor>(); }

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    TollbellAudioProcessor p;
    for (const auto& [id, value] :
         { std::pair { "engine", 2.0f }, { "crs_res3_enabled", 1.0f }, { "nat_decay", 91.0f } })
        if (auto* parameter = p.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    const auto preset = p.getValueTreeState().copyState().createXml()->toString();
    brimvale::fuzz::writeKindSeed (folder, "preset", 1, preset.toRawUTF8(), preset.getNumBytesAsUTF8());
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
    auto& p = first();
    const auto before = stateOf (p);
    bool applied = false;
    if (data[0] % 2 == 0)
        p.setStateInformation (data + 1, (int) size - 1);
    else if (auto xml = parseXmlSafely (textFromUntrustedBytes (data + 1, size - 1)))
        applied = p.applyStateXml (*xml);

    const auto after = stateOf (p);
    if (data[0] % 2 == 1 && ! applied && after != before)
        std::abort(); // a refused preset changed something

    brimvale::fuzz::requireFiniteParameters (p);

    // The sound stays finite: one block of the prepared size.
    brimvale::fuzz::requireFiniteQuietBlock (p);

    // A saved state reads back to itself.
    brimvale::fuzz::requireStateReadsBackItself<TollbellAudioProcessor> (after);
    return 0;
}
