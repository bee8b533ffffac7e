// Feeds arbitrary bytes to the convolver's response decoder, the way a chosen
// impulse-response file reaches it. A finding is a crash, a sanitizer report,
// a hang or runaway memory.

#include "SoundSeeds.h"
#include "modules/fx/ConvolverModule.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    brimvale::fuzz::writeSoundSeedsIfAsked (48000.0, 600, [] (int c, int i) { return (float) (std::sin (i * 0.2 + c) * std::exp (-i * 0.01)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const juce::MemoryBlock block (data, size);
    double rate = 0.0;
    juce::String error;
    if (auto buffer = brimvale::ConvolverModule::decodeResponse (block, rate, error))
    {
        if (buffer->getNumChannels() < 1 || buffer->getNumChannels() > 2 || buffer->getNumSamples() < 2
            || ! (rate > 0.0 && rate <= brimvale::ConvolverModule::maxRate)
            || (double) buffer->getNumSamples() > std::floor (rate * brimvale::ConvolverModule::maxSeconds))
            std::abort();
        for (int c = 0; c < buffer->getNumChannels(); ++c)
            for (int i = 0; i < buffer->getNumSamples(); ++i)
                if (! std::isfinite (buffer->getSample (c, i)))
                    std::abort();
    }
    else if (error.isEmpty())
        std::abort(); // a refusal always says why
    return 0;
}
