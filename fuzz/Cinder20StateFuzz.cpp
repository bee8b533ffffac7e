// Feeds arbitrary bytes to Cinder20's state reader (programs, cables, bank). A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/cinder20/Cinder20Processor.h"

#include <cmath>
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
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            std::abort();

    juce::AudioBuffer<float> buffer (2, 32);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (c, i, 0.3f * std::sin (0.2f * (float) (i + c)));
    juce::MidiBuffer midi;
    const juce::uint8 on[] = { 0x90, 69, 100 };
    midi.addEvent (on, 3, 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    Cinder20Processor q;
    q.setStateInformation (after.getData(), (int) after.getSize());
    if (stateOf (q) != after || p.getCables().size() > 17)
        std::abort();
    return 0;
}
