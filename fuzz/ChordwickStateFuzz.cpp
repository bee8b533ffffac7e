// Feeds arbitrary bytes to Chordwick's state reader. A finding is a crash, a
// sanitizer report, a hang, runaway memory, a refused state that changed
// something, a value that is not finite reaching a parameter, or a saved
// state that does not read back to itself. A block of notes then plays
// whatever was loaded.

#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/chordwick/ChordwickProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_chordwick::ChordwickProcessor;

ChordwickProcessor& first() { return brimvale::fuzz::processorForTheRun<ChordwickProcessor>(); }

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    ChordwickProcessor p;
    for (const auto& [id, value] : { std::pair { "mode", 2.0f }, { "pnchord0", 14.0f }, { "addlength", 0.5f } })
        if (auto* parameter = p.getValueTreeState().getParameter (id))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    p.setCustomChordText (0, "-5, 3, 7");
    const auto state = stateOf (p);
    folder.getChildFile ("state").replaceWithData (state.getData(), state.getSize());
}
} // namespace

BRIMVALE_FUZZ_INITIALIZE_WITH_SEEDS (writeSeeds)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = first();
    const auto before = stateOf (p);
    p.setStateInformation (data, (int) size);
    const auto after = stateOf (p);
    // Read as the processor reads it (JUCE's own reader takes broken UTF-8
    // another way).
    auto parsed = parseBinaryXmlSafely (data, size);
    if (after != before && (parsed == nullptr || ! parsed->hasTagName ("Chordwick")))
        std::abort(); // a state that is not ours changed something

    brimvale::fuzz::requireFiniteParameters (p);

    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer midi;
    midi.ensureSize (ChordwickProcessor::outputReserveBytes);
    for (int n = 0; n < 4; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, 48 + n * 7, (juce::uint8) 100), n);
    p.processBlock (buffer, midi);
    for (const auto m : midi)
        if (m.samplePosition < 0)
            std::abort();

    brimvale::fuzz::requireStateReadsBackItself<ChordwickProcessor> (after);
    return 0;
}
