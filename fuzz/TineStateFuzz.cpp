// Feeds arbitrary bytes to the saved-state readers of Loomtine and Midtine
// (binary XML of their parameter trees); the first byte picks the reader. A
// finding is a crash, a sanitizer report, a hang, a value that is not finite
// reaching a parameter or the output, or a saved state that does not read
// back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/loomtine/LoomtineProcessor.h"
#include "hosted/midtine/MidtineProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// One processor of each for the whole run, never destroyed: JUCE's
// singletons go with the process.
template <typename Processor>
Processor& first()
{
    static auto* p = [] {
        auto* made = new Processor();
        made->prepareToPlay (48000.0, 32);
        return made;
    }();
    return *p;
}

using brimvale::fuzz::stateOf;

template <typename Processor>
void check (const uint8_t* data, size_t size)
{
    auto& p = first<Processor>();
    p.setStateInformation (data, (int) size);
    const auto after = stateOf (p);
    brimvale::fuzz::requireFiniteParameters (p);

    juce::AudioBuffer<float> buffer (2, 32);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            buffer.setSample (c, i, 0.3f * std::sin (0.2f * (float) (i + c)));
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + (int) (size % 24), (juce::uint8) 100), 3);
    p.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 32; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                std::abort();

    brimvale::fuzz::requireStateReadsBackItself<Processor> (after);
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    brvl_loomtine::LoomtineAudioProcessor loomtine;
    if (auto* amount = loomtine.parameters.getParameter ("amount2"))
        amount->setValueNotifyingHost (0.5f);
    const auto l = stateOf (loomtine);
    brimvale::fuzz::writeKindSeed (folder, "loomtine", 0, l.getData(), l.getSize());
    brvl_midtine::MidtineAudioProcessor midtine;
    if (auto* mode = midtine.parameters.getParameter ("freqMode"))
        mode->setValueNotifyingHost (1.0f);
    const auto m = stateOf (midtine);
    brimvale::fuzz::writeKindSeed (folder, "midtine", 1, m.getData(), m.getSize());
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
    if (size == 0 || size > (1 << 20))
        return 0;
    if (data[0] % 2 == 0)
        check<brvl_loomtine::LoomtineAudioProcessor> (data + 1, size - 1);
    else
        check<brvl_midtine::MidtineAudioProcessor> (data + 1, size - 1);
    return 0;
}
