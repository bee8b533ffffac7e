// Feeds arbitrary bytes to Stormhold's readers: the plug-in state, a preset,
// an "Extra" element, a wavetable audio file and the legacy table text.
// A finding is a crash, a sanitizer report, a hang, runaway memory, a
// refused input that changed the processor, a saved state that does not read
// back to itself, or a number that is not finite reaching the sound.

#include "engine/PatchFiles.h"
#include "engine/Platform.h"
#include "hosted/stormhold/engine/WavetableFiles.h"
#include "hosted/stormhold/engine/WavetableGenerator.h"
#include "hosted/stormhold/processor/ExtraBlock.h"
#include "hosted/stormhold/processor/StormholdProcessor.h"
#include "SeedFiles.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace brvl_stormhold;

// One processor for the whole run, never destroyed: JUCE's singletons go
// with the process.
StormholdProcessor& first()
{
    static auto* p = new StormholdProcessor();
    return *p;
}

bool finiteSound (const stormhold::Patch& s)
{
    for (float k : s.knobs)
        if (! std::isfinite (k))
            return false;
    for (const auto& m : s.mods)
        for (const auto& slot : m.slots)
            if (! std::isfinite (slot.depth))
                return false;
    for (const auto& page : s.step)
        for (float v : page.values)
            if (! std::isfinite (v))
                return false;
    const float singles[] = { s.tune, s.bpm, s.bendUp, s.bendDown, s.uniPitchRangeMin, s.uniPitchRangeMax,
                              s.startPhase[0], s.oscCurve.x[2], s.fltCut[1].y[4], s.intEnvAttack[3] };
    for (float v : singles)
        if (! std::isfinite (v))
            return false;
    return true;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        brimvale::fuzz::writeKindSeed (folder, name, kind, bytes, size);
    };
    auto& p = first();
    stormhold::Patch sound;
    sound.mods[33].slots[0] = { 0, 0.5f };
    sound.mods[33].sideChain = true;
    sound.macroNames[2] = "Wide";
    p.setSound (sound);
    p.setChoiceParameter ("wt2", 47);
    p.setSlotRecipe (47, { 11, 0.5f, 0.5f, 0.5f, 3, 4 });
    float peak = 0.0f;
    const auto wav = stormhold::encodeFramesAsWav16 (stormhold::generateWavetable (9), peak);
    juce::String error;
    p.loadWavetableFileForOscillator (2, wav, "Mine.wav", error);
    juce::MemoryBlock state;
    p.getStateInformation (state);
    seed ("state", 0, state.getData(), state.getSize());
    const auto preset = p.createPresetData();
    seed ("preset", 1, preset.getData(), preset.getSize());
    const auto extra = writeExtraBlock (p.captureSound()).createXml()->toString();
    seed ("extra", 2, extra.toRawUTF8(), extra.getNumBytesAsUTF8());
    seed ("wav", 3, wav.getData(), wav.getSize());
    juce::MemoryOutputStream raw;
    {
        juce::GZIPCompressorOutputStream zlib (raw, 6);
        zlib.writeInt (2);
        for (int slot : { 5, 90 })
        {
            zlib.writeInt (slot);
            zlib.writeInt (2048);
            for (int i = 0; i < 2048; ++i)
                zlib.writeShort ((short) (i * 7));
        }
    }
    const auto legacy = raw.getMemoryBlock().toBase64Encoding();
    seed ("legacy", 4, legacy.toRawUTF8(), legacy.getNumBytesAsUTF8());
    p.loadInitSound();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::fuzz::useTemporaryUserFolder ("stormhold-fuzz-");
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = first();
    const juce::MemoryBlock bytes (data + 1, size - 1);
    switch (data[0] % 5)
    {
        case 0: case 1:
        {
            const bool presetForm = data[0] % 5 == 1;
            juce::MemoryBlock before, after;
            p.getStateInformation (before);
            juce::String error;
            if (p.readPresetData (bytes, presetForm, error))
                break;
            // Refused: nothing changed (the cached state is made again after any change).
            p.getStateInformation (after);
            if (after != before)
                std::abort();
            return 0;
        }
        case 2:
        {
            const auto xml = parseXmlSafely (textFromUntrustedBytes (bytes.getData(), bytes.getSize()));
            if (xml == nullptr)
                return 0;
            stormhold::Patch sound;
            readExtraBlock (juce::ValueTree::fromXml (*xml), sound);
            if (! finiteSound (sound))
                std::abort();
            // What the block writes, it reads back to the same text.
            const auto written = writeExtraBlock (sound);
            stormhold::Patch again;
            readExtraBlock (written, again);
            if (! writeExtraBlock (again).isEquivalentTo (written))
                std::abort();
            return 0;
        }
        case 3:
        {
            const auto frames = stormhold::decodeWavetableFrames (bytes.getData(), bytes.getSize());
            if (frames.size() > (size_t) stormhold::maxTableFrames * stormhold::frameLength || frames.size() % stormhold::frameLength != 0)
                std::abort();
            for (float x : frames)
                if (! std::isfinite (x))
                    std::abort();
            return 0;
        }
        // Attribute texts reach the reader well-formed, through the XML reader.
        default: p.readLegacyTables (textFromUntrustedBytes (bytes.getData(), bytes.getSize())); break;
    }

    if (! finiteSound (p.captureSound()))
        std::abort();
    // A saved state reads back to itself.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    // A fresh reader: slots that earlier inputs filled must not count.
    StormholdProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MemoryBlock again;
    q.getStateInformation (again);
    if (again != saved)
        std::abort();
    return 0;
}
