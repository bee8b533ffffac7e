#pragma once

// Loads one saw cycle into an oscillator module's frame store.

#include "hosted/lumaro/wavetable/Wavetable.h"

namespace LumaroTest
{
inline void loadSaw (brvl_lumaro::rozoz::Wavetable& table)
{
    table.setFrameCount (1);
    brvl_lumaro::WaveFrame w;
    w.index = 0;
    for (int k = 0; k < brvl_lumaro::kWaveFrameSize; ++k)
        w.samples[(size_t) k] = 1.0f - 2.0f * (float) k / 2048.0f;
    w.toFrequencyDomain();
    table.storeFrame (w);
    table.finishFrames (0.0f);
}
} // namespace LumaroTest
