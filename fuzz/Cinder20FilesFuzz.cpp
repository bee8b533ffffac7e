// Feeds arbitrary bytes to Cinder20's file import: its own XML presets and
// banks and the outside plug-in's program and bank files, raw chunks
// included. A finding is a crash, a sanitizer report, a hang, a refused file
// that changed the processor or said nothing, a value that is not finite
// reaching a parameter or the output, a bank that does not write and read
// back whole, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/cinder20/Cinder20Files.h"
#include "hosted/cinder20/Cinder20OutsideFiles.h"
#include "hosted/cinder20/Cinder20Processor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using brimvale::fuzz::stateOf;
using brvl_cinder20::Cinder20Processor;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    Cinder20Processor p;
    p.setCurrentProgram (33);
    const auto preset = brvl_cinder20::makePresetXmlData (p);
    brimvale::fuzz::writeKindSeed (folder, "preset", 0, preset.getData(), preset.getSize());
    p.bank.resize (2);
    const auto bank = brvl_cinder20::makeBankXmlData (p);
    brimvale::fuzz::writeKindSeed (folder, "bank", 0, bank.getData(), bank.getSize());
    const auto fxp = brvl_cinder20::makeFxpData (p);
    brimvale::fuzz::writeKindSeed (folder, "fxp", 0, fxp.getData(), fxp.getSize());
    const auto fxb = brvl_cinder20::makeFxbData (p);
    brimvale::fuzz::writeKindSeed (folder, "fxb", 0, fxb.getData(), fxb.getSize());

    // A bank whose programs keep a pair of inputs from an outside file.
    std::vector<int> inputs;
    for (int j = 0; j < brvl_cinder20::numJacks && inputs.size() < 2; ++j)
        if (brvl_cinder20::isInputJack (j))
            inputs.push_back (j);
    for (auto& program : p.bank)
        program.cables.push_back ({ inputs[0], inputs[1] });
    const auto loose = brvl_cinder20::makeFxbData (p);
    brimvale::fuzz::writeKindSeed (folder, "fxb-loose-cable", 0, loose.getData(), loose.getSize());
}

// A bank program may keep a cable that joins nothing (it came from an
// outside file and goes back out with it). The state writes it with -1 for
// both jacks and the reader drops it. The reader also ignores each value's
// "shows" text, which follows the value held, not its six written decimals.
void forgetReadLosses (juce::XmlElement& state)
{
    for (auto* element : state.getChildIterator())
    {
        if (element->hasTagName ("Param"))
            element->removeAttribute ("shows");
        forgetReadLosses (*element);
    }
    std::vector<juce::XmlElement*> loose;
    for (auto* cable : state.getChildWithTagNameIterator ("Cable"))
        if (cable->getIntAttribute ("outJack", -1) < 0 || cable->getIntAttribute ("inJack", -1) < 0)
            loose.push_back (cable);
    for (auto* cable : loose)
        state.removeChildElement (cable, true);
}
} // namespace

BRIMVALE_FUZZ_INITIALIZE_WITH_SEEDS (writeSeeds)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = brimvale::fuzz::processorForTheRun<Cinder20Processor>();
    const auto before = stateOf (p);
    juce::String error;
    const bool applied = brvl_cinder20::importProgramFile (p, data + 1, size - 1, "Fuzz.fxb", error);
    const auto after = stateOf (p);
    if (! applied && (after != before || error.isEmpty()))
        std::abort(); // a refused file changed something, or said nothing

    // What the scanner found writes as a bank that reads back the same count.
    // Kept effect sections travel as the bytes they came in, and the scanner
    // finds a program chunk inside them as it would anywhere, so for those
    // banks the count is not a promise.
    juce::String outsideError;
    const auto programs = brvl_cinder20::readOutsideFile (data + 1, size - 1, outsideError);
    if (! programs.empty() && programs.size() < 64)
    {
        const auto bank = brvl_cinder20::writeOutsideFxb (programs, 0);
        juce::String again;
        const auto readBack = brvl_cinder20::readOutsideFile (bank.data(), bank.size(), again).size();
        const bool keptEffects = std::any_of (programs.begin(), programs.end(),
                                              [] (const auto& program) { return program.effects.getSize() > 0; });
        if (! keptEffects && readBack != programs.size())
            std::abort();
    }

    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p, 60);
    brimvale::fuzz::requireStateReadsBackItself<Cinder20Processor> (after, forgetReadLosses);
    if (p.getCables().size() > 17)
        std::abort();
    return 0;
}
