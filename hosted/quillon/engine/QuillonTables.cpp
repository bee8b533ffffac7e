/*
 * Resamples the frames of a slot to 2048 points, cuts their spectrum to fewer harmonics per level
 * and keeps the results as ever shorter tables. obtainMipTables joins the steps: it asks the
 * cache, builds on a miss and stores what it built. Sets travel as shared pointers to const data,
 * so one dropped from the cache lives on while a slot still holds it. sampleMipTables stands apart
 * from the cache and reads the set it is given, relying on the extra last sample that the build
 * appends.
 */
#include "hosted/quillon/engine/QuillonTables.h"

#include "engine/RealFft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <list>
#include <mutex>

namespace brvl_quillon
{
int mipHarmonics (int level) noexcept
{
    level = juce::jlimit (0, numMipLevels - 1, level);
    // 1024 >> 0 would be 1024, the bin at half the rate of a 2048-point cycle, so level 0 stops
    // one short at 1023. Level 9 keeps 1024 >> 9 = 2.
    return level == 0 ? 1023 : std::max (1, 1024 >> level);
}

int mipLength (int level) noexcept
{
    level = juce::jlimit (0, numMipLevels - 1, level);
    // Level 3 has 2048 >> 3 = 256 samples. From level 5 on the floor of 64 holds, so those levels
    // differ in harmonics but not in length.
    return std::max (mipBaseSize >> level, 64);
}

MipTablesPtr buildMipTables (const WaveFrames& frames, int cycleSize)
{
    if (frames.empty() || cycleSize < 1)
        return {};
    // The order must match mipBaseSize: 2^11 = 2048.
    brimvale::RealFft fft (11);
    const int bins = fft.getNumBins();
    std::vector<float> x ((size_t) mipBaseSize), result ((size_t) mipBaseSize);
    std::vector<std::complex<float>> spectrum ((size_t) bins), kept ((size_t) bins);
    auto set = std::make_shared<MipTableSet> (frames.size());
    for (size_t f = 0; f < frames.size(); ++f)
    {
        const auto& frame = frames[f];
        // Reads the cycle as a loop: index cycleSize is sample 0 again. Samples missing from a
        // short frame and non-finite ones count as silence, since a single NaN would spread
        // through the whole transform.
        const auto at = [&] (juce::int64 i) {
            const auto k = (size_t) (i % cycleSize);
            return k < frame.size() && std::isfinite (frame[k]) ? frame[k] : 0.0f;
        };
        for (int j = 0; j < mipBaseSize; ++j)
        {
            // With a cycle of 1024, j = 1 reads at 0.5, midway between samples 0 and 1, and j =
            // 2047 reads at 1023.5, between the last sample and the first.
            const double b = (double) j * cycleSize / mipBaseSize;
            const auto i = (juce::int64) b;
            const auto frac = (float) (b - std::floor (b));
            x[(size_t) j] = (1.0f - frac) * at (i) + frac * at (i + 1);
        }
        fft.forward (x.data(), spectrum.data());
        for (int level = 0; level < numMipLevels; ++level)
        {
            // The level before kept more harmonics, so its leftovers must go. Bin 0 is not copied
            // afterwards, which is what removes DC.
            std::fill (kept.begin(), kept.end(), std::complex<float>());
            const int harmonics = std::min (mipHarmonics (level), bins - 2);
            std::copy (spectrum.begin() + 1, spectrum.begin() + 1 + harmonics, kept.begin() + 1);
            fft.inverse (kept.data(), result.data());
            const int length = mipLength (level), stride = mipBaseSize / length;
            auto& table = (*set)[f][(size_t) level];
            table.resize ((size_t) length + 1);
            for (int j = 0; j < length; ++j)
                table[(size_t) j] = result[(size_t) (j * stride)];
            table[(size_t) length] = table[0];
        }
    }
    return set;
}

namespace
{
struct TableCacheEntry
{
    // A full copy of the samples is the key, compared by value, so a hit can't come from two
    // different waves.
    WaveFrames frames;
    int cycleSize = 0;
    MipTablesPtr tables;
};

struct TableCache
{
    std::mutex mutex;
    std::list<TableCacheEntry> entries; // oldest first
};

TableCache& tableCache()
{
    static TableCache cache;
    return cache;
}
} // namespace

MipTablesPtr findCachedTables (const WaveFrames& frames, int cycleSize)
{
    auto& cache = tableCache();
    const std::lock_guard<std::mutex> lock (cache.mutex);
    for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
        if (it->cycleSize == cycleSize && it->frames == frames)
        {
            // splice relinks the node without copying the frames, which makes the end of the list
            // the most recent entry and the front the one to drop.
            cache.entries.splice (cache.entries.end(), cache.entries, it);
            return cache.entries.back().tables;
        }
    return {};
}

void storeCachedTables (const WaveFrames& frames, int cycleSize, MipTablesPtr tables)
{
    if (tables == nullptr)
        return;
    auto& cache = tableCache();
    const std::lock_guard<std::mutex> lock (cache.mutex);
    cache.entries.push_back ({ frames, cycleSize, std::move (tables) });
    while ((int) cache.entries.size() > maxCachedTableSets)
        cache.entries.pop_front();
}

MipTablesPtr obtainMipTables (const WaveFrames& frames, int cycleSize)
{
    if (frames.empty() || cycleSize < 1)
        return {};
    if (auto found = findCachedTables (frames, cycleSize))
        return found;
    // No lock is held while building: the lookup and the store each take it for themselves, so a
    // long build does not hold up other users of the cache.
    auto built = buildMipTables (frames, cycleSize);
    storeCachedTables (frames, cycleSize, built);
    return built;
}

int numCachedTableSets()
{
    auto& cache = tableCache();
    const std::lock_guard<std::mutex> lock (cache.mutex);
    return (int) cache.entries.size();
}

float sampleMipTables (const MipTableSet& tables, int level, float framePos, double phase) noexcept
{
    const int numFrames = (int) tables.size();
    if (numFrames <= 0)
        return 0.0f;
    level = juce::jlimit (0, numMipLevels - 1, level);
    const int last = numFrames - 1;
    const float pos = std::isfinite (framePos) ? juce::jlimit (0.0f, (float) last, framePos) : 0.0f;
    const int f0 = std::min ((int) pos, last);
    const int f1 = std::min (f0 + 1, last);
    const auto& a = tables[(size_t) f0][(size_t) level];
    const auto& b = tables[(size_t) f1][(size_t) level];
    if (a.size() < 2 || b.size() != a.size())
        return 0.0f;
    if (! std::isfinite (phase))
        phase = 0.0;
    phase -= std::floor (phase);
    // The cap keeps k + 1 inside the table. With 64 samples plus the extra one, phase 0.75 gives w
    // = 48, and the largest phase gives k = 63, whose neighbour is the copy of sample 0.
    const double w = (double) (a.size() - 1) * juce::jlimit (0.0, 0.999999, phase);
    const auto k = (size_t) w;
    const auto frac = (float) (w - (double) k);
    const float ra = a[k] + (a[k + 1] - a[k]) * frac;
    const float rb = b[k] + (b[k + 1] - b[k]) * frac;
    // Position 2.25 mixes three quarters of frame 2 with one quarter of frame 3. On the last frame
    // f1 equals f0 and the mix changes nothing.
    return ra + (rb - ra) * (pos - (float) f0);
}
} // namespace brvl_quillon
