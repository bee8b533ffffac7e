// Feeds arbitrary bytes to Kestrel's three readers: the plug-in state (binary
// XML), an XML preset or bank, and a VST2 program or bank in any of its four
// forms. A finding is a crash, a sanitizer report, a hang, runaway memory, a
// refused file that changed the processor, a value that is not finite
// reaching a parameter or the output, or a saved state that does not read
// back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/kestrel/KestrelProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_kestrel::KestrelProcessor;

KestrelProcessor& first() { return brimvale::fuzz::processorForTheRun<KestrelProcessor>(); }

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    KestrelProcessor p;
    p.getParameterTree().getParameter ("p7")->setValueNotifyingHost (0.3f);
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    const auto temp = juce::File::createTempFile ("kestrel-seed");
    for (int kind = 1; kind <= 2; ++kind)
    {
        const bool xml = kind == 1;
        const bool written = xml ? p.writeBankXml (temp) : p.writeBankFxb (temp);
        juce::MemoryBlock bytes;
        if (written && temp.loadFileAsData (bytes))
            brimvale::fuzz::writeKindSeed (folder, xml ? "bank-xml" : "bank-fxb", (char) kind, bytes.getData(),
                                           bytes.getSize());
    }
    temp.deleteFile();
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
    bool applied = true;
    const juce::MemoryBlock bytes (data + 1, size - 1);
    juce::String error;
    switch (data[0] % 3)
    {
        case 0: p.setStateInformation (data + 1, (int) size - 1); break;
        case 1: applied = p.loadXmlPresetBytes (bytes, error); break;
        default: applied = p.loadFxBytes (bytes, error); break;
    }
    const auto after = stateOf (p);
    if (! applied && (after != before || error.isEmpty()))
        std::abort(); // a refused file changed something, or said nothing

    brimvale::fuzz::requireFiniteParameters (p);

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    brimvale::fuzz::requireStateReadsBackItself<KestrelProcessor> (after);
    return 0;
}
