// Feeds arbitrary bytes to Starwell's two readers: the host state (binary
// XML) and a ".starwell" patch file. A finding is a crash, a sanitizer
// report, a hang, runaway memory, a refused input that changed the sound, a
// value that is not finite reaching a parameter or the output, or a saved
// state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/starwell/StarwellProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_starwell::starwell::StarwellProcessor;

StarwellProcessor& first() { return brimvale::fuzz::processorForTheRun<StarwellProcessor>(); }

using brimvale::fuzz::stateOf;

juce::File scratchFile()
{
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("starwell-fuzz-" + juce::String (juce::Time::currentTimeMillis()))
                                 .withFileExtension ("starwell");
    return file;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    StarwellProcessor p;
    for (const auto& [id, value] :
         { std::pair { "Osc1Type", 1.0f }, { "FilterCutoffFreq", 70.0f }, { "DCSpeed", 2.0f } })
        if (auto* parameter = p.apvts.getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    const auto file = folder.getChildFile ("seed.starwell");
    if (p.savePatchFile (file))
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        file.deleteFile();
        brimvale::fuzz::writeKindSeed (folder, "patch", 1, bytes.getData(), bytes.getSize());
    }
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
    const auto nameBefore = p.getPatchName();
    bool applied = true;
    if (data[0] % 2 == 0)
        p.setStateInformation (data + 1, (int) size - 1);
    else
    {
        const auto file = scratchFile();
        file.replaceWithData (data + 1, size - 1);
        applied = p.loadPatchFile (file);
        file.deleteFile();
    }

    const auto after = stateOf (p);
    if (! applied && (after != before || p.getPatchName() != nameBefore))
        std::abort(); // a refused patch changed something

    brimvale::fuzz::requireFiniteParameters (p);

    // The sound stays finite: one block of the prepared size with a note.
    juce::AudioBuffer<float> buffer (2, 32);
    buffer.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    // A saved state reads back to itself.
    brimvale::fuzz::requireStateReadsBackItself<StarwellProcessor> (after);
    return 0;
}
