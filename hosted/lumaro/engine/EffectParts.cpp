/*
 * Builds the shared parts table on first use, and sizes a stereo ring whose lanes hold twice its
 * length for the doubled writes in push.
 */
#include "hosted/lumaro/engine/EffectParts.h"

#include <algorithm>

namespace brvl_lumaro::rozoz
{
// Fills the table with the dsp layer's parts (EffectPartsBinding.cpp).
EffectParts bindDspParts();

EffectParts& EffectParts::get()
{
    static EffectParts parts = bindDspParts();
    return parts;
}

StereoRing::StereoRing (int requestedLength)
{
    size = 1;
    // A request of 1000 becomes 1024, and zero or less becomes 1.
    while (size < std::max (1, requestedLength))
        size *= 2;
    bitmask = size - 1;
    left = brimvale::UntouchedZeros<float> ((size_t) (2 * size));
    right = brimvale::UntouchedZeros<float> ((size_t) (2 * size));
}

void StereoRing::clear()
{
    left.zero();
    right.zero();
}
} // namespace brvl_lumaro::rozoz
