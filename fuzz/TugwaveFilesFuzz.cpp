// Feeds arbitrary bytes to Tugwave's two readers: the saved state (five
// floats, read as far as they reach) and a track file, decoded as a load
// decodes it. A finding is a crash, a sanitizer report, a hang, runaway
// memory, a parameter that is not finite, a track over its bounds, a block
// that is not finite, or a saved state that does not read back to itself.

#include "SeedFiles.h"
#include "fuzz/ProcessorFuzz.h"
#include "hosted/tugwave/TugwaveProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using brvl_tugwave::TugwaveAudioProcessor;

TugwaveAudioProcessor& first() { return brimvale::fuzz::processorForTheRun<TugwaveAudioProcessor>(); }

using brimvale::fuzz::stateOf;

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    TugwaveAudioProcessor p;
    *p.pitchShift = 7.0f;
    *p.timeStretch = 0.5f;
    *p.fadeOut = 0.3f;
    const auto state = stateOf (p);
    brimvale::fuzz::writeKindSeed (folder, "state", 0, state.getData(), state.getSize());

    juce::AudioBuffer<float> sound (3, 256);
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i)
            sound.setSample (c, i, 0.01f * (float) ((i * (c + 1)) % 50));
    juce::MemoryBlock wav;
    {
        std::unique_ptr<juce::OutputStream> out (new juce::MemoryOutputStream (wav, false));
        brvl_tugwave::writeToWav (sound, 44100.0, 24, out);
    }
    brimvale::fuzz::writeKindSeed (folder, "wav", 1, wav.getData(), wav.getSize());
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
    auto& p = first();
    if (data[0] % 2 == 0)
        p.setStateInformation (data + 1, (int) size - 1);
    else
    {
        auto limits = TugwaveAudioProcessor::trackLimits();
        limits.maxBufferBytes = 64 << 20; // a run's memory, not a user's
        auto decoded = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (data + 1, size - 1, false), limits);
        if (decoded.buffer != nullptr)
        {
            if (decoded.buffer->getNumChannels() < 1 || decoded.buffer->getNumChannels() > limits.maxChannels)
                std::abort();
            p.setTrack (std::move (decoded.buffer), decoded.sampleRate, 24, "fuzz.wav", ".wav");
            p.setSelection (0, 64);
        }
    }
    brimvale::fuzz::requireFiniteParameters (p);
    brimvale::fuzz::requireFiniteQuietBlock (p);
    brimvale::fuzz::requireStateReadsBackItself<TugwaveAudioProcessor> (stateOf (p));
    return 0;
}
