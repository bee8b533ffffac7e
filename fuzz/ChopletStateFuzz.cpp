// Feeds arbitrary bytes to Choplet's two readers: the processor state
// (binary XML with the slice list) and the slice text alone, read against a
// loaded loop. A finding is a crash, a sanitizer report, a hang, runaway
// memory, a slice outside the loop or beyond the item cap, a value that is
// not finite reaching a parameter or the output, or a saved state that does
// not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/choplet/ChopletProcessor.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_choplet::ChopletAudioProcessor;
using brimvale::fuzz::stateOf;

constexpr int loopFrames = 4096;

std::shared_ptr<juce::AudioBuffer<float>> makeLoop()
{
    auto loop = std::make_shared<juce::AudioBuffer<float>> (2, loopFrames);
    for (int i = 0; i < loopFrames; ++i)
        for (int c = 0; c < 2; ++c)
            loop->setSample (c, i, (i % 1024) < 32 ? 0.7f * std::sin (0.3f * (float) i) : 0.0f);
    return loop;
}

ChopletAudioProcessor& withLoop()
{
    static auto* p = [] {
        auto* made = new ChopletAudioProcessor();
        made->showMessage = nullptr;
        made->prepareToPlay (48000.0, 32);
        made->setSample (makeLoop(), 48000.0, {});
        return made;
    }();
    return *p;
}

void playSome (ChopletAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, 32);
    juce::MidiBuffer notes, none;
    for (int n = 35; n < 50; ++n)
        notes.addEvent (juce::MidiMessage::noteOn (1, n, (juce::uint8) 100), 0);
    for (int b = 0; b < 8; ++b)
    {
        p.processBlock (buffer, b == 0 ? notes : none);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    std::abort();
    }
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    ChopletAudioProcessor p;
    p.setSample (makeLoop(), 48000.0, {});
    p.slicesFromString ("0:1,1024:1,2048:0,3072:1");
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());
    const juce::String text = "100:1,,50:0,-5:1,4095:0";
    brimvale::fuzz::writeKindSeed (folder, "slices", 1, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
} // namespace

BRIMVALE_FUZZ_INITIALIZE_WITH_SEEDS (writeSeeds)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (2 << 20))
        return 0;
    if (data[0] % 2 == 0)
    {
        // Without a loop the state alone decides what is saved.
        auto& p = brimvale::fuzz::processorForTheRun<ChopletAudioProcessor>();
        p.showMessage = nullptr;
        p.setStateInformation (data + 1, (int) size - 1);
        brimvale::fuzz::requireFiniteParameters (p);
        const auto after = stateOf (p);
        if (! p.hasSample())
            brimvale::fuzz::requireStateReadsBackItself<ChopletAudioProcessor> (after);
        return 0;
    }
    auto& p = withLoop();
    p.slicesFromString (juce::String::fromUTF8 ((const char*) data + 1, (int) size - 1));
    const auto& slices = p.getSlices();
    if ((int) slices.size() > ChopletAudioProcessor::maxSliceTextItems)
        std::abort();
    for (const auto& s : slices)
        if (s.startSample < 0 || s.startSample >= loopFrames)
            std::abort();
    playSome (p);
    return 0;
}
