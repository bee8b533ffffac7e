#pragma once

// Band-limited single-cycle tables of the warp oscillator: the five shared
// shapes, custom spectra and the Random Amp rows of random harmonic levels.
// Builds run on the message thread; reads are lock-free from any thread.

#include <array>
#include <complex>
#include <vector>

namespace brimvale
{

// Element k is harmonic k (element 0, DC, is ignored).
using WarpSpectrum = std::vector<std::complex<float>>;

class WarpTableSet
{
public:
    static constexpr int numRows = 9;
    static constexpr int numLevels = 11;
    static constexpr int tableSize = 2048;
    static constexpr int levelStride = tableSize + 1;

    void build (const WarpSpectrum& spectrum);

    bool isBuilt() const noexcept { return ! rows[0].empty(); }

    // One band level of one row: 2049 samples, the last equal to the first.
    const float* level (int row, int bandLevel) const noexcept
    {
        return rows[(size_t) row].data() + (size_t) bandLevel * levelStride;
    }

private:
    float buildRow (int row, const WarpSpectrum& spectrum, float factor);

    std::array<std::vector<float>, numRows> rows;
};

// The five shape sets: 0 Sine, 1 Triangle, 2 Saw, 3 Square, 4 Pulse.
const std::array<WarpTableSet, 5>& getWarpShapeTables();

// G[row][harmonic], 9 rows of 1025 gains.
using RandomAmpTable = std::array<std::array<float, 1025>, 9>;
const RandomAmpTable& getRandomAmpTable();

// 64 harmonics of a saw: re 0, im (-1)^k / (k pi).
WarpSpectrum defaultWarpSpectrum();

// Interpolated read of one band level at phase y in [0, 1).
inline float readWarpTable (const float* t, double y) noexcept
{
    const double pos = y * WarpTableSet::tableSize;
    int i = (int) pos;
    i = i < 0 ? 0 : (i > WarpTableSet::tableSize - 1 ? WarpTableSet::tableSize - 1 : i);
    return t[i] + (t[i + 1] - t[i]) * (float) (pos - i);
}

} // namespace brimvale
