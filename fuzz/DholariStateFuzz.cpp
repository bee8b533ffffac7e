// Feeds arbitrary bytes to Dholari's state reader. A finding is a crash, a
// sanitizer report, a hang, a value that is not finite reaching a parameter
// or the output, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/dholari/DholariProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_dholari::DholariAudioProcessor;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    DholariAudioProcessor p;
    if (auto* tuning = p.getParameterTree().getParameter ("tuning"))
        tuning->setValueNotifyingHost (0.7f);
    const auto state = brimvale::fuzz::stateOf (p);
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
    auto& p = brimvale::fuzz::processorForTheRun<DholariAudioProcessor>();
    p.setStateInformation (data + 1, (int) size - 1);
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p);
    // And the drums struck under whatever the state set.
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (int) (size % 12), (juce::uint8) 120), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();
    brimvale::fuzz::requireStateReadsBackItself<DholariAudioProcessor> (brimvale::fuzz::stateOf (p));
    return 0;
}
