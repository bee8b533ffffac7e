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
    while (size < std::max (1, requestedLength))
        size *= 2;
    bitmask = size - 1;
    left = std::make_unique<float[]> ((size_t) (2 * size));
    right = std::make_unique<float[]> ((size_t) (2 * size));
    clear();
}

void StereoRing::clear()
{
    std::fill (left.get(), left.get() + 2 * size, 0.0f);
    std::fill (right.get(), right.get() + 2 * size, 0.0f);
}
} // namespace brvl_lumaro::rozoz
