// Feeds arbitrary bytes to the sample loader, the way a chosen sound file
// reaches it. A finding is a crash, a sanitizer report, a hang, runaway memory
// or a result outside the loader's promises.

#include "SoundSeeds.h"
#include "modules/spectral/SampleFileLoading.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::fuzz::writeSoundSeedsIfAsked (44100.0, 500, [] (int c, int i) { return (float) std::sin (i * 0.05 * (c + 1)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    brimvale::SampleDecodeLimits limits;
    limits.maxSeconds = 20.0;
    limits.maxBufferBytes = 64 << 20;
    auto result = brimvale::decodeSample (std::make_unique<juce::MemoryInputStream> (data, size, false), limits);
    if (result.buffer == nullptr)
    {
        if (result.error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    const auto& b = *result.buffer;
    if (b.getNumChannels() < 1 || b.getNumChannels() > 2 || b.getNumSamples() < 1
        || (double) b.getNumSamples() > juce::jmax (1.0, std::floor (limits.maxSeconds * result.sampleRate))
        || ! std::isfinite (result.sampleRate) || result.sampleRate <= 0.0)
        std::abort();
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                std::abort();
    return 0;
}
