// Feeds arbitrary bytes to the sample players' file decoder, the way a chosen
// sound file reaches it. A finding is a crash, a sanitizer report, a hang or
// runaway memory.

#include "modules/physical/SampleLoading.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto stream = std::make_unique<juce::MemoryInputStream> (data, size, false);
    auto decoded = brimvale::physical::decodeSampleStream (std::move (stream), (juce::int64) size, 60.0);
    if (decoded.buffer != nullptr && decoded.buffer->getNumSamples() > (int) size)
        __builtin_trap(); // never more frames than bytes
    return 0;
}
