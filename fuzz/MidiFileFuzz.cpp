// Feeds arbitrary bytes to the piano roll's MIDI file import, and what it
// imports back out through the export and in again; the same bytes also go
// in as the roll's saved note text and to the render's reader of notes. A finding is a crash, a sanitizer
// report, a hang or runaway memory.

#include "engine/MidiFiles.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "modules/midi/PianoRollModule.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
std::unique_ptr<brimvale::SynthModule> makeRoll() { return createModule (getModuleRegistry(), "util.pianoroll"); }

// Files written by the roll itself, as starting points for the fuzzer.
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto owned = makeRoll();
    auto& roll = dynamic_cast<PianoRollModule&> (*owned);
    roll.setNotes ({ { 0.0, 1.0, 60, 0.8f }, { 0.5, 2.0, 60, 0.5f }, { 1.0, 0.25, 64, 1.0f }, { 3.0, 1.0, 36, 0.3f } });
    juce::MemoryOutputStream out;
    roll.writeMidiFile (out);
    folder.getChildFile ("seed.mid").replaceWithData (out.getData(), out.getDataSize());
    folder.getChildFile ("seed.txt").replaceWithText (roll.saveExtraState());
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Never torn down: libFuzzer exits from inside its loop.
    new juce::ScopedJuceInitialiser_GUI();
    if (auto* seeds = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (juce::File (seeds));
        std::exit (0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto owned = makeRoll();
    auto& roll = dynamic_cast<PianoRollModule&> (*owned);

    juce::MemoryInputStream in (data, size, false);
    juce::String problem;
    if (roll.readMidiFile (in, &problem))
    {
        for (auto& n : roll.notes)
            if (! std::isfinite (n.start) || ! std::isfinite (n.length) || n.note < 0 || n.note > 127)
                std::abort();
        juce::MemoryOutputStream out;
        if (! roll.writeMidiFile (out))
            std::abort();
        // What the roll writes it must read, unless whole ticks move every
        // note onto the end of the longest loop.
        const bool early = std::any_of (roll.notes.begin(), roll.notes.end(), [] (const PianoRollNote& n) {
            return n.start < PianoRollModule::longestLoopBeats - 1.0 / 960.0;
        });
        juce::MemoryInputStream back (out.getData(), out.getDataSize(), false);
        if (! roll.readMidiFile (back, &problem) && early)
            std::abort();
    }
    else if (problem.isEmpty())
    {
        std::abort(); // a refusal always says why
    }

    // The render's reader: finite times in order, or a sentence and nothing.
    juce::MidiMessageSequence notes;
    const auto refusal = brimvale::readMidiFileNotes (data, size, notes);
    if (refusal.isEmpty())
    {
        double last = 0.0;
        for (auto* e : notes)
        {
            const double t = e->message.getTimeStamp();
            if (! std::isfinite (t) || t < last)
                std::abort();
            last = t;
        }
    }
    else if (notes.getNumEvents() != 0)
    {
        std::abort();
    }

    // State texts reach a module the way a patch hands them over: as text made safe from the bytes.
    roll.restoreExtraState (textFromUntrustedBytes (data, size));
    return 0;
}
