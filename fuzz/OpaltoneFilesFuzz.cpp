// Feeds arbitrary bytes to what Opaltone reads from outside besides its
// state: a chosen firmware image and factory voice file (the store's
// checks), a .syx file's bank dump (found, unpacked and packed again), and
// the same bytes as a SysEx message to the native engine (tuning, parameter
// changes, voice dumps), which then plays a block. A finding is a crash, a
// sanitizer report, a hang, runaway memory, or a result the readers promise
// never to give.

#include "hosted/opaltone/native/NativeFmEngine.h"
#include "hosted/opaltone/voice/RomStore.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    namespace oplt = brvl_opaltone::oplt;

    // One store for the run: each would leave a change message queued.
    static auto* store = new brvl_opaltone::RomStore();
    juce::String error;
    if (store->loadFirmware (data, size, "/fuzz", error) && store->firmwareSnapshot()->size() != 16384)
        std::abort();
    if (store->loadFactoryVoices (data, size, "/fuzz", error)
        && (store->bankCount() < 1 || store->bankCount() > 8 || store->voicesSnapshot()->size() != 32768))
        std::abort();

    oplt::Bank bank;
    if (oplt::findBankSysEx (data, size, bank))
        for (int slot = 0; slot < oplt::bankVoices; ++slot)
        {
            const auto voice = oplt::voiceFromBank (bank, slot);
            for (int i = 0; i < oplt::voiceBytes; ++i)
                if (voice[(size_t) i] > 127)
                    std::abort();
            juce::uint8 packed[oplt::packedVoiceBytes];
            oplt::packVoice (voice, packed);
        }

    static auto* engine = [] {
        auto* e = new brvl_opaltone::NativeFmEngine();
        e->setSampleRate (48000.0);
        return e;
    }();
    std::vector<juce::uint8> message (data, data + juce::jmin<size_t> (size, 1 << 16));
    if (message.empty() || message[0] != 0xf0)
        message.insert (message.begin(), 0xf0);
    engine->handleMidi (message.data(), (int) message.size());
    engine->noteOn (60, 100);
    float out[32] {};
    engine->render (out, 32);
    engine->noteOff (60);
    for (float s : out)
        if (! std::isfinite (s))
            std::abort();
    for (int n = 0; n < 128; ++n)
        if (! (engine->tuning.noteFrequency (n) > 0.0f) || ! std::isfinite (engine->tuning.noteFrequency (n)))
            std::abort();
    return 0;
}
