// Feeds arbitrary bytes to the saved-state readers of ShiftwellEQ and
// Thicketon (the first byte chooses which). A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/shiftwelleq/ShiftwellEQProcessor.h"
#include "hosted/thicketon/ThicketonProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_shiftwelleq::ShiftwellEQAudioProcessor;
using brvl_thicketon::ThicketonAudioProcessor;
using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    ShiftwellEQAudioProcessor shiftwell;
    if (auto* speed = shiftwell.apvts.getParameter ("speed_2"))
        speed->setValueNotifyingHost (0.4f);
    const auto a = stateOf (shiftwell);
    brimvale::fuzz::writeKindSeed (folder, "shiftwelleq", 0, a.getData(), a.getSize());
    ThicketonAudioProcessor thicketon;
    if (auto* stages = thicketon.apvts.getParameter ("stages"))
        stages->setValueNotifyingHost (1.0f);
    const auto b = stateOf (thicketon);
    brimvale::fuzz::writeKindSeed (folder, "thicketon", 1, b.getData(), b.getSize());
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
    if (data[0] % 2 == 0)
        brimvale::fuzz::requireParameterStateSurvives<ShiftwellEQAudioProcessor> (data + 1, size - 1);
    else
        brimvale::fuzz::requireParameterStateSurvives<ThicketonAudioProcessor> (data + 1, size - 1);
    return 0;
}
