// Feeds arbitrary bytes to Opaltone's firmware and voice-ROM loaders and runs
// what they let through on the emulated machine: the bytes as a firmware
// image (as the store takes it, or else placed at the reset address so any
// code runs), the same bytes as factory voices for the cartridge slot, and
// as MIDI to the machine, for a few blocks. A finding is a crash, a
// sanitizer report, a hang (every block must end), or a sample that is not
// finite.

#include "hosted/opaltone/emulator/OpaltoneSynth.h"
#include "hosted/opaltone/voice/RomStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static auto* store = new brvl_opaltone::RomStore();
    juce::String error;
    std::vector<std::uint8_t> image (16384, 0);
    if (store->loadFirmware (data, size, "/fuzz", error))
        image = *store->firmwareSnapshot();
    else
    {
        std::copy (data, data + std::min<size_t> (size, 16380), image.begin());
        image[16382] = 0xc0;
        image[16383] = 0x00;
    }
    if (store->loadFactoryVoices (data, size, "/fuzz", error) && store->voicesSnapshot()->size() != 32768)
        std::abort();

    brvl_opaltone::MachineQueue queue;
    auto machine = std::make_unique<brvl_opaltone::OpaltoneSynth> (queue);
    machine->setSampleRate (48000.0); // as the engine host does before a machine runs
    auto& m = machine->machine;
    std::copy (image.begin(), image.end(), m.memory.begin() + 0xc000);
    m.voiceSet = store->voicesSnapshot();
    m.reset();
    machine->handleMidi (data, (int) std::min<size_t> (size, 64));
    for (size_t i = 0; i + 2 < std::min<size_t> (size, 48); i += 3)
        machine->handleMidi (data + i, 3);
    for (int block = 0; block < 6; ++block)
    {
        machine->render();
        for (int i = 0; i < brvl_opaltone::OpaltoneSynth::blockFrames; ++i)
            if (! std::isfinite (machine->output()[i]))
                std::abort();
    }
    return 0;
}
