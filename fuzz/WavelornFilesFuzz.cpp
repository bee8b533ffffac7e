// Feeds arbitrary bytes to Wavelorn's readers: the plug-in state, a JSON
// preset with its note layers, SysEx dumps and MIDI files, VST2 banks and
// the wave text of its states. A finding is a crash, a sanitizer report, a
// hang, runaway memory, a value that is not finite reaching a parameter or
// a program, or a saved state that does not read back to itself.

#include "engine/PatchFiles.h"
#include "engine/Platform.h"
#include "hosted/wavelorn/interface/WavelornProcessor.h"
#include "hosted/wavelorn/model/BankImport.h"
#include "hosted/wavelorn/model/PresetFormat.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace brvl_wavelorn;
using namespace brvl_wavelorn::wavelorn;

// One processor for the whole run, never destroyed: JUCE's singletons go
// with the process.
WavelornProcessor& first()
{
    static auto* p = new WavelornProcessor();
    return *p;
}

void checkParameters (WavelornProcessor& p)
{
    for (auto* parameter : p.getParameters())
        if (! std::isfinite (parameter->getValue()))
            std::abort();
}

// Every program a bank yields comes from bytes of its own: never more
// programs than the input has bytes.
void checkRecords (const std::vector<SingleRecord>& records, size_t inputBytes)
{
    if (records.size() > inputBytes)
        std::abort();
    for (const auto& r : records)
        if (! std::isfinite (r.trimDb))
            std::abort();
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto seed = [&] (const char* name, char kind, const void* bytes, size_t size) {
        juce::MemoryBlock b (&kind, 1);
        b.append (bytes, size);
        folder.getChildFile (name).replaceWithData (b.getData(), b.getSize());
    };
    auto& p = first();
    NoteLayer layer;
    layer.number = 1;
    layer.notes.set (60);
    layer.values[0] = 12.0f;
    p.noteLayers.setLayers ({ layer });
    std::array<CustomWave, 3> waves;
    for (int i = 0; i < 64; ++i)
        waves[0].samples.push_back ((float) std::sin (i * 0.1));
    p.setCustomWaves (waves);
    p.waitForWaveTables();
    juce::MemoryBlock state;
    p.getStateInformation (state);
    seed ("state", 0, state.getData(), state.getSize());
    const auto preset = juce::File::createTempFile (".json");
    if (p.createPresetJson (preset, "Seed"))
    {
        const auto text = preset.loadFileAsString();
        seed ("preset", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
    preset.deleteFile();
    // A hand-edited preset: values as texts, a number text, a word, null.
    const juce::String edited ("{\"format\": \"WavelornPreset\", \"version\": 1, \"name\": \"Edited\", "
                               "\"parameters\": {\"Cutoff\": \"0.25\", \"Osc1Semitone\": \" 1e-1 \", "
                               "\"PatchVolume\": \"soft\", \"AmpEnvRelease\": null, \"NoiseVolume\": \"-0.2\"}}");
    seed ("preset-texts", 1, edited.toRawUTF8(), edited.getNumBytesAsUTF8());
    std::vector<std::uint8_t> dump { 0xf0, 0x00, 0x20, 0x33, 0x01, 0x00, 0x10, 0x00, 0x00 };
    for (int i = 0; i < 256; ++i)
        dump.push_back ((std::uint8_t) (i == 240 ? 'A' : i % 100));
    dump.push_back (0);
    dump.push_back (0xf7);
    seed ("sysex", 2, dump.data(), dump.size());
    const auto wave = encodeWaveText (waves[0].samples.data(), 64);
    seed ("wave", 4, wave.toRawUTF8(), wave.getNumBytesAsUTF8());
    p.noteLayers.setLayers ({});
    p.setCustomWaves ({});
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("wavelorn-fuzz-" + juce::String (juce::Time::getCurrentTime().toMilliseconds()));
    home.createDirectory();
    ::brimvale::platform::setUserAppDataFolderOverride (home);
    if (const char* folder = std::getenv ("BRIMVALE_FUZZ_WRITE_SEEDS"))
        writeSeeds (juce::File (juce::String (folder)));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = first();
    const auto* bytes = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 5)
    {
        case 0: p.setStateInformation (bytes, (int) n); p.waitForWaveTables(); break;
        case 1:
        {
            juce::var preset;
            if (! parseJsonBounded (textFromUntrustedBytes (bytes, n), preset))
                return 0;
            p.noteLayers.loadPatch ([&] { applyPresetJson (preset, p.parameters); },
                                    preset.isObject() ? preset.getProperty ("noteLayers", {}) : juce::var());
            break;
        }
        case 2: checkRecords (readSysExBank (bytes, n), n); return 0;
        case 3:
        {
            const auto [chunk, chunkSize] = bankChunkOf (bytes, n);
            BankChunk parsed;
            if (parseBankChunk (chunk, chunkSize, parsed))
                checkRecords (readChunkBank (parsed), n);
            return 0;
        }
        default:
        {
            const auto wave = decodeWaveText (textFromUntrustedBytes (bytes, n), 1 << 16);
            if (wave.size() > (1 << 16))
                std::abort();
            for (float x : wave)
                if (! std::isfinite (x) || std::abs (x) > 1.0f)
                    std::abort();
            return 0;
        }
    }

    checkParameters (p);
    // A saved state reads back to itself in a fresh processor.
    juce::MemoryBlock saved;
    p.getStateInformation (saved);
    WavelornProcessor q;
    q.setStateInformation (saved.getData(), (int) saved.getSize());
    q.waitForWaveTables();
    juce::MemoryBlock again;
    q.getStateInformation (again);
    if (again != saved)
        std::abort();
    return 0;
}
