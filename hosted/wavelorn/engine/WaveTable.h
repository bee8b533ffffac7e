#pragma once

// The wave table the Lornwave oscillator and LFO read: 64 single-cycle waves,
// each at 8 band-limited levels of 1024 samples (level l keeps the first
// 256 >> l harmonics). The built-in table is computed once per process and
// never changes; other tables of the same layout (the user's sampled
// waveforms) may be handed to the modules in its place.

#include <cstddef>
#include <memory>
#include <vector>

namespace brvl_wavelorn
{

struct WaveTable
{
    static constexpr int numWaves = 64;
    static constexpr int numLevels = 8;
    static constexpr int rowLength = 1024;

    std::vector<float> samples = std::vector<float> ((size_t) numWaves * numLevels * rowLength, 0.0f);
    int frameCount = 0; // the waves 2.. a wavetable's frames fill

    const float* row (int wave, int level) const noexcept
    {
        return samples.data() + ((size_t) wave * numLevels + (size_t) level) * rowLength;
    }
    float* row (int wave, int level) noexcept
    {
        return samples.data() + ((size_t) wave * numLevels + (size_t) level) * rowLength;
    }
};

// Built on the first call (thread-safe), the same table ever after.
const WaveTable* buildWaveformTables();

// Linear interpolation of one row, wrapping at the cycle's end. The phase may
// be negative (through-zero FM runs an oscillator backwards): the read index
// is floored and wrapped into the row, so nothing outside it is ever read. A
// phase that is not finite reads the row's start.
float readWaveform (const WaveTable& table, int wave, double phase, int level) noexcept;

// The highest level whose harmonics all fit below Nyquist (level 7 keeps 2).
int selectMipLevel (double frequency, double sampleRate) noexcept;

} // namespace brvl_wavelorn
