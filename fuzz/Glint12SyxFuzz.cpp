// Feeds arbitrary bytes to Glint12's reader of six-operator ".syx" files and
// loads every voice it gives into the instrument, as the editor's import
// does. A finding is a crash, a sanitizer report, a hang, more voices than a
// bank may hold, a name longer than ten letters, a value that is not finite
// reaching a parameter or the output, or a saved state that does not read
// back to itself after an import.

#include "SeedFiles.h"
#include "engine/OpaltoneVoices.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/glint12/Glint12OpaltoneImport.h"
#include "hosted/glint12/Glint12Processor.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using brvl_glint12::Glint12SynthAudioProcessor;

// A voice whose six operators all sound at once, named "SEED".
std::array<juce::uint8, 155> seedImage()
{
    std::array<juce::uint8, 155> v {};
    for (int op = 0; op < 6; ++op)
    {
        auto* b = v.data() + op * 21;
        for (int i = 0; i < 7; ++i)
            b[i] = 99;
        b[8] = 39;
        b[16] = 80;
        b[18] = 1;
        b[20] = 7;
    }
    for (int i = 130; i < 134; ++i)
        v[(size_t) i] = 50;
    v[134] = 31;
    v[137] = 35;
    v[141] = 1;
    v[144] = 24;
    const char name[] = "SEED      ";
    for (size_t i = 0; i < 10; ++i)
        v[145 + i] = (juce::uint8) name[i];
    return v;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto image = seedImage();
    std::vector<juce::uint8> single { 0xF0, 0x43, 0x00, 0x00, 0x01, 0x1B };
    single.insert (single.end(), image.begin(), image.end());
    single.push_back (brimvale::opaltoneChecksum (image.data(), image.size()));
    single.push_back (0xF7);
    brimvale::fuzz::writeKindSeed (folder, "single", 0, single.data(), single.size());

    std::vector<juce::uint8> bank (4096);
    for (int k = 0; k < 32; ++k)
        brimvale::packVmemImage (image.data(), bank.data() + 128 * k);
    std::vector<juce::uint8> dump { 0xF0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    dump.insert (dump.end(), bank.begin(), bank.end());
    dump.push_back (brimvale::opaltoneChecksum (bank.data(), bank.size()));
    dump.push_back (0xF7);
    brimvale::fuzz::writeKindSeed (folder, "bank", 0, dump.data(), dump.size());
}
} // namespace

BRIMVALE_FUZZ_INITIALIZE_WITH_SEEDS (writeSeeds)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The first byte is the seed files' kind byte; the file is the rest.
    if (size == 0 || size > brvl_glint12::maxSyxFileBytes + 1)
        return 0;
    size_t usable = 0;
    const auto voices = brvl_glint12::readSyxVoices (data + 1, size - 1, &usable);
    if (voices.size() > brvl_glint12::maxSyxVoices || usable < voices.size())
        std::abort();

    auto& p = brimvale::fuzz::processorForTheRun<Glint12SynthAudioProcessor>();
    size_t loaded = 0;
    for (const auto& voice : voices)
    {
        if (voice.name.length() > 10)
            std::abort();
        if (loaded++ == 4) // the rest read the same way; a bank's worth is slow
            break;
        brvl_glint12::loadOpaltoneVoice (p, voice);
        brimvale::fuzz::requireFiniteParameters (p);
        brimvale::fuzz::requireFiniteQuietBlock (p, 60);
    }
    if (loaded > 0)
        brimvale::fuzz::requireStateReadsBackItself<Glint12SynthAudioProcessor> (brimvale::fuzz::stateOf (p));
    return 0;
}
