// Feeds arbitrary text to the states Quillon's stage cards keep in a patch:
// the Osc card's wavetable text and the Voice card's processor state. A
// finding is a crash, a sanitizer report, runaway memory, a table that does
// not save back to the text it came from, or a sample that is not finite.

#include "SeedFiles.h"
#include "engine/ModuleRegistry.h"
#include "engine/PatchFiles.h"
#include "hosted/quillon/modules/QuillonOscModule.h"
#include "hosted/quillon/modules/QuillonStageModules.h"
#include "hosted/quillon/modules/QuillonVoiceModules.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using namespace brvl_quillon;

// Builds a card by its id and prepares it at 48 kHz before any state reaches it. An id that yields
// no card aborts here, so callers use the result without a null test.
template <typename Module>
std::unique_ptr<Module> makeCard (const char* id)
{
    auto card = makeQuillonCard<Module> (id);
    if (card == nullptr)
        std::abort();
    card->prepare (48000.0);
    return card;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto osc = makeCard<QuillonOscModule> ("plugin.quillon.osc");
    WaveFrames frames (3, std::vector<float> (64));
    // Frame f holds about f + 1 cycles: 64 steps of 0.098 come to 6.27 radians, close to one full
    // turn, so the three frames differ from each other.
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < 64; ++i)
            frames[(size_t) f][(size_t) i] = std::sin ((float) (i * (f + 1)) * 0.098f);
    osc->installTable (frames, 64);
    const auto text = osc->saveExtraState().toStdString();
    // The kinds, 0 here and 1 for the voice below, match the even and odd branches of the fuzz
    // target.
    brimvale::fuzz::writeKindSeed (folder, "osc", 0, text.data(), text.size());
    auto voice = makeCard<QuillonVoiceModule> ("plugin.quillon.voice");
    const auto state = voice->saveExtraState().toStdString();
    brimvale::fuzz::writeKindSeed (folder, "voice", 1, state.data(), state.size());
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
    // An empty input has no selector byte, and size - 1 would wrap round to a huge length.
    if (size == 0 || size > (1 << 20))
        return 0;
    const auto text = textFromUntrustedBytes (data + 1, size - 1);
    if (data[0] % 2 == 0)
    {
        // Kept between inputs, so each text is restored over whatever the last one left.
        static auto osc = makeCard<QuillonOscModule> ("plugin.quillon.osc");
        osc->restoreExtraState (text);
        const auto saved = osc->saveExtraState();
        auto fresh = makeCard<QuillonOscModule> ("plugin.quillon.osc");
        fresh->restoreExtraState (saved);
        // The two saved texts are compared, not the input, because arbitrary text need not come
        // back unchanged. The fresh card has only the saved text to rebuild from.
        if (fresh->saveExtraState() != saved)
            std::abort();
        StereoFrame in[3] { { 0.1f, 0.1f }, { 0.5f, 0.5f }, { 1.0f, 1.0f } }, out[2];
        osc->inputConnected[0] = osc->inputConnected[1] = osc->inputConnected[2] = true;
        osc->noteOn (0, 60, true);
        osc->beginBlock();
        for (int i = 0; i < 64; ++i)
        {
            osc->processVoice (0, in, out);
            if (! std::isfinite (out[0].left) || ! std::isfinite (out[1].right))
                std::abort();
        }
    }
    else
    {
        static auto voice = makeCard<QuillonVoiceModule> ("plugin.quillon.voice");
        voice->restoreExtraState (text);
        StereoFrame out[8];
        voice->noteOn (0, 69, true);
        voice->beginBlock();
        for (int i = 0; i < 64; ++i)
        {
            // The voice card runs without input frames, and the left side of all eight outputs is
            // checked on each sample.
            voice->processVoice (0, nullptr, out);
            for (auto& f : out)
                if (! std::isfinite (f.left))
                    std::abort();
        }
        // The card outlives this input, so voice 0 is reset before the next one restores into it.
        voice->resetVoice (0);
    }
    return 0;
}
