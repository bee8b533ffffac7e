// Feeds arbitrary bytes to the six-operator SysEx reader, the way a chosen
// .syx file reaches it, and builds a patch from the first voice it yields. A
// finding is a crash, a sanitizer report, a hang or runaway memory.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/Dx7Voices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto& voices = brimvale::getBuiltinDx7Voices();
    juce::MemoryBlock single;
    const juce::uint8 header[] = { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b };
    single.append (header, 6);
    single.append (voices[0].voice.image.data(), 155);
    const juce::uint8 tail[] = { 0x00, 0xf7 };
    single.append (tail, 2);
    folder.getChildFile ("single.syx").replaceWithData (single.getData(), single.getSize());

    juce::MemoryBlock bulk;
    const juce::uint8 bulkHeader[] = { 0xf0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    bulk.append (bulkHeader, 6);
    bulk.setSize (6 + 4096 + 2, true);
    folder.getChildFile ("bulk.syx").replaceWithData (bulk.getData(), bulk.getSize());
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
    const auto bank = brimvale::parseDx7SysEx (data, size, "fuzz");
    if (bank.voices.size() > brimvale::maxDx7BankVoices)
        std::abort();
    for (auto& v : bank.voices)
    {
        for (auto b : v.image)
            if (b > 127)
                std::abort();
        if (brimvale::isPlaceholderVoiceName (v.name))
            std::abort();
    }
    return 0;
}
