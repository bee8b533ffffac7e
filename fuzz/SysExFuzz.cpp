// Feeds arbitrary bytes to the six-operator SysEx readers, the way a chosen
// .syx file reaches them: the reader of every voice in a file, the finders of
// one whole bulk or single-voice dump, and Opaltone's bank import. A finding
// is a crash, a sanitizer report, a hang or runaway memory.

#include "engine/BrimvaleZuzaderAudioProcessor.h"
#include "engine/OpaltoneVoices.h"
#include "hosted/opaltone/OpaltoneProcessor.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto& voices = brimvale::getBuiltinOpaltoneVoices();
    juce::MemoryBlock single;
    const juce::uint8 header[] = { 0xf0, 0x43, 0x00, 0x00, 0x01, 0x1b };
    single.append (header, 6);
    single.append (voices[0].voice.image.data(), 155);
    const juce::uint8 tail[] = { brimvale::opaltoneChecksum (voices[0].voice.image.data(), 155), 0xf7 };
    single.append (tail, 2);
    folder.getChildFile ("single.syx").replaceWithData (single.getData(), single.getSize());

    juce::MemoryBlock bulk;
    const juce::uint8 bulkHeader[] = { 0xf0, 0x43, 0x00, 0x09, 0x20, 0x00 };
    bulk.append (bulkHeader, 6);
    // All-zero voices: their checksum is 0.
    bulk.setSize (6 + 4096 + 2, true);
    static_cast<juce::uint8*> (bulk.getData())[6 + 4096 + 1] = 0xf7;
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
    const auto bank = brimvale::parseOpaltoneSysEx (data, size, "fuzz");
    // Every voice read takes at least 128 bytes of the file.
    if (bank.voices.size() > size / 128)
        std::abort();
    for (auto& v : bank.voices)
    {
        for (auto b : v.image)
            if (b > 127)
                std::abort();
        if (brimvale::isPlaceholderVoiceName (v.name))
            std::abort();
    }

    std::array<juce::uint8, 155> image;
    if (brimvale::findOpaltoneSingleVoiceDump (data, size, image))
        for (auto b : image)
            if (b > 127)
                std::abort();

    // One processor for the run: each would leave a change message queued.
    static auto* opaltone = new brvl_opaltone::OPLTAudioProcessor();
    if (opaltone->importBankSysEx (data, size, "fuzz") && opaltone->getCurrentVoice() != opaltone->getBank()[0])
        std::abort();
    return 0;
}
