// Feeds arbitrary text to a Chordwick stage module's saved texts (the twelve
// custom chords joined with "|"). A finding is a crash, a sanitizer report, a
// hang, a saved state that does not read back to itself, or a block of notes
// that then produces an event outside MIDI's range.

#include "engine/ModuleRegistry.h"
#include "hosted/chordwick/modules/ChordwickStageModule.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_chordwick::ChordwickStage;

std::unique_ptr<ChordwickStage> makeStage()
{
    auto module = createModule (getModuleRegistry(), "plugin.chordwick.pernote");
    auto* stage = dynamic_cast<ChordwickStage*> (module.get());
    if (stage == nullptr)
        std::abort();
    module.release();
    std::unique_ptr<ChordwickStage> owned (stage);
    owned->prepare (48000.0);
    for (int pc = 0; pc < 12; ++pc)
        owned->setParameter ("pnchord" + juce::String (pc), 14.0f);
    return owned;
}

// One stage for the whole run, never destroyed: JUCE's singletons go with
// the process.
ChordwickStage& first()
{
    static auto* stage = makeStage().release();
    return *stage;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    folder.getChildFile ("texts").replaceWithText ("0 4 7|3\\|7|||-5, 3, 7||||||\\\\|12");
    folder.getChildFile ("empty").replaceWithText ("|||||||||||");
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
    if (size > (1 << 16))
        return 0;
    auto& stage = first();
    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);
    stage.restoreExtraState (text);
    const auto saved = stage.saveExtraState();

    auto other = makeStage();
    other->restoreExtraState (saved);
    if (other->saveExtraState() != saved)
        std::abort();

    MidiNoteEvent out[160];
    for (int t = 0; t < 64; ++t)
    {
        if (t < 12)
            stage.transformMidi ({ 48 + t, 0.8f, true }, nullptr, 16);
        const int n = stage.generateMidi (48000.0, out, 160);
        for (int i = 0; i < n; ++i)
            if (out[i].note < 0 || out[i].note > 127 || ! (out[i].velocity >= 0.0f && out[i].velocity <= 1.0f))
                std::abort();
    }
    return 0;
}
