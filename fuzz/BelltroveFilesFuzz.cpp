// Feeds arbitrary bytes to Belltrove's readers: the processor state (binary
// XML with the bell texts and a wavetable path), a wavetable sound file and
// an embedded sample handed over by a patch. A finding is a crash, a
// sanitizer report, a hang, runaway memory, a value that is not finite
// reaching a parameter or the output, or a saved state that does not read
// back to itself.

#include "SeedFiles.h"
#include "engine/PatchFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/belltrove/BelltroveBank.h"
#include "hosted/belltrove/BelltroveProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
using brvl_belltrove::BelltroveAudioProcessor;

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    BelltroveAudioProcessor p;
    std::vector<float> saw (4096);
    for (size_t i = 0; i < saw.size(); ++i)
        saw[i] = (float) (i % 2048) / 1024.0f - 1.0f;
    p.setWavetableData (saw.data(), (int) saw.size(), "saw.wav", "/tables/saw.wav", true);
    p.setSquareWave (true);
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());

    juce::MemoryBlock wavBytes;
    {
        juce::WavAudioFormat wav;
        auto* stream = new juce::MemoryOutputStream (wavBytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream, 44100.0, 1, 16, {}, 0));
        const float* channels[] = { saw.data() };
        writer->writeFromFloatArrays (channels, 1, (int) saw.size());
    }
    brimvale::fuzz::writeKindSeed (folder, "table", 1, wavBytes.getData(), wavBytes.getSize());
    brimvale::fuzz::writeKindSeed (folder, "sample", 2, saw.data(), saw.size() * sizeof (float));
}

void requireFiniteBells (BelltroveAudioProcessor& p)
{
    for (int i = 0; i < brvl_belltrove::maxBells; ++i)
        if (! std::isfinite (p.getBellVolumeMultiplier (i)) || ! std::isfinite (p.getBellFrequencyMultiplier (i)))
            std::abort();
}
} // namespace

BRIMVALE_FUZZ_INITIALIZE_WITH_SEEDS (writeSeeds)

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1 << 20))
        return 0;
    auto& p = brimvale::fuzz::processorForTheRun<BelltroveAudioProcessor>();
    const int kind = data[0] % 3;
    if (kind == 1)
        p.loadWavetableBytes (data + 1, size - 1, "fuzz.wav", {}, true);
    else if (kind == 2)
    {
        const int n = (int) ((size - 1) / sizeof (float));
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (1, std::max (n, 1));
        buffer->clear();
        if (n > 0)
            std::memcpy (buffer->getWritePointer (0), data + 1, (size_t) n * sizeof (float));
        brvl_belltrove::setBelltroveWavetableSample (p, buffer, 44100.0);
        p.applyWavetablePosition (0.5f);
    }
    else
        p.setStateInformation (data + 1, (int) size - 1);

    requireFiniteBells (p);
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p, 69);
    if (kind == 0)
        brimvale::fuzz::requireStateReadsBackItself<BelltroveAudioProcessor> (stateOf (p));
    return 0;
}
