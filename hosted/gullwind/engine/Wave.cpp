/*
 * Makes the octave-halved copies of a wave zone and plays them back one sample at a time.
 * appendMipLevels calls halveLevel repeatedly, each level filtered with the shared kernel and cut
 * to half the length. A WavePlayer is started first, which picks the zone and the starting point,
 * and next then picks a level from the increment, interpolates and moves on. The position and the
 * loop points stay in level-0 samples throughout and are scaled down only when a level is read.
 */
#include "hosted/gullwind/engine/Wave.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brvl_gullwind::gwnd
{
namespace
{
constexpr int kernelSize = 31;
constexpr double pi = 3.14159265358979323846;
} // namespace

const float* getHalvingKernel()
{
    static const std::array<float, kernelSize> kernel = [] {
        std::array<double, kernelSize> h {};
        double sum = 0.0;
        for (int i = 0; i < kernelSize; ++i)
        {
            double s = 1.0;
            // The centre tap keeps s = 1, the limit of sin(x)/x, which would otherwise divide zero
            // by zero. At the other even distances from the centre the sine is zero up to
            // rounding.
            if (i != 15)
            {
                const double x = (i - 15) * pi / 2.0;
                s = std::sin (x) / x;
            }
            h[(size_t) i] = s * (0.42 - 0.5 * std::cos (2.0 * pi * i / 30.0) + 0.08 * std::cos (4.0 * pi * i / 30.0));
            sum += h[(size_t) i];
        }
        std::array<float, kernelSize> out {};
        // Dividing by the sum gives a gain of 1 at 0 Hz, so the levels keep the same loudness.
        for (int i = 0; i < kernelSize; ++i)
            out[(size_t) i] = (float) (h[(size_t) i] / sum);
        return out;
    }();
    return kernel.data();
}

std::vector<float> halveLevel (const std::vector<float>& x, int loopStart, int loopEnd, bool looping)
{
    const auto n = (std::int64_t) x.size();
    const float* h = getHalvingKernel();
    // A loop that is empty or out of range is read as silence past the end, which also keeps the
    // modulo below from dividing by zero.
    const bool wraps = looping && loopStart >= 0 && loopStart < loopEnd && loopEnd <= n;
    const std::int64_t loopLength = loopEnd - loopStart;
    auto at = [&] (std::int64_t i) -> float {
        if (i < 0)
            return 0.0f;
        if (i < n)
            return x[(size_t) i];
        if (! wraps)
            return 0.0f;
        // With 1000 samples and a loop from 200 to 1000, index 1003 reads sample 203, so the
        // filter sees across the seam what the player will play there.
        return x[(size_t) (loopStart + (i - n) % loopLength)];
    };

    std::vector<float> y ((size_t) ((n + 1) / 2));
    for (std::int64_t j = 0; j < (std::int64_t) y.size(); ++j)
    {
        // Output j is centred on input 2j, so the halving adds no delay.
        const std::int64_t first = 2 * j - 15;
        float sum = 0.0f;
        if (first >= 0 && first + kernelSize <= n)
        {
            const float* p = x.data() + first;
            for (int k = 0; k < kernelSize; ++k)
                sum += h[k] * p[k];
        }
        else
        {
            for (int k = 0; k < kernelSize; ++k)
                sum += h[k] * at (first + k);
        }
        y[(size_t) j] = sum;
    }
    return y;
}

void appendMipLevels (WaveZone& zone, bool looping)
{
    if (zone.levels.empty())
        return;
    for (int k = 1; k < WaveZone::maxLevels; ++k)
    {
        const auto& last = zone.levels.back();
        if (last.size() < 256)
            break;
        // The loop points are shifted to the scale of the level being read, k - 1. The new level
        // is finished before push_back, which may move the vector and invalidate `last`.
        auto next = halveLevel (last, zone.loopStart >> (k - 1), zone.loopEnd >> (k - 1), looping);
        zone.levels.push_back (std::move (next));
    }
}

//==============================================================================
void WavePlayer::start (WavePtr newWave, float note, bool skipAttack, bool playReverse)
{
    wave.swap (newWave); // the old wave is still held by its bank, so this frees nothing
    reverse = playReverse;
    zone = nullptr;
    finished = true;
    inLoop = false;
    position = 0.0;
    // Forces the first call of next to choose a level.
    levelIncrement = -1.0;
    if (wave == nullptr || wave->zones.empty())
        return;

    // Notes above each topNote fall to the last zone; otherwise the first zone that reaches the
    // note wins, which relies on the rising order.
    zone = &wave->zones.back();
    for (const auto& z : wave->zones)
        if (z.topNote >= note)
        {
            zone = &z;
            break;
        }

    if (zone->levels.empty() || zone->levels[0].size() < 4)
    {
        zone = nullptr;
        return;
    }

    const auto length = (double) zone->levels[0].size();
    // A loop under two samples or outside level 0 makes the zone play through once.
    looped = ! wave->oneShot && zone->loopEnd - zone->loopStart >= 2 && zone->loopStart >= 0
             && zone->loopEnd <= (int) zone->levels[0].size();
    finished = false;
    if (reverse)
    {
        position = length - 2.0;
        inLoop = skipAttack && looped;
    }
    else if (skipAttack && looped)
    {
        position = zone->loopStart;
    }
}

float WavePlayer::readLevel (const std::vector<float>& level, int b, std::int64_t index) const noexcept
{
    const auto n = (std::int64_t) level.size();
    if (index < 0)
        index = 0;
    if (index < n)
        return level[(size_t) index];
    if (! looped)
        return 0.0f;
    // Shifting can shrink a loop to nothing: 100 to 164 becomes 1 to 2 at level 6, and reads past
    // the end then give silence.
    const std::int64_t le = std::min<std::int64_t> (zone->loopEnd >> b, n);
    const std::int64_t ls = zone->loopStart >> b;
    if (le - ls < 2)
        return 0.0f;
    const std::int64_t wrapped = ls + (index - le) % (le - ls);
    return wrapped >= 0 && wrapped < n ? level[(size_t) wrapped] : 0.0f;
}

float WavePlayer::next (double increment) noexcept
{
    if (finished)
        return 0.0f;
    if (! std::isfinite (increment) || ! std::isfinite (position))
    {
        finished = true;
        return 0.0f;
    }

    // The voices keep one increment for a control chunk: the level is chosen once for it.
    if (increment != levelIncrement)
    {
        levelIncrement = increment;
        const int numLevels = (int) zone->levels.size();
        // The small offset keeps exact powers of two on the finer level: an increment of 2 stays
        // on level 0, 3 and 4 use level 1.
        levelIndex = increment > 1.0 ? std::clamp ((int) std::floor (std::log2 (increment) - 1e-6), 0, numLevels - 1) : 0;
        levelScale = std::ldexp (1.0, -levelIndex);
    }
    const int b = levelIndex;
    const auto& level = zone->levels[(size_t) b];
    const double p = position * levelScale;
    const auto i = (std::int64_t) p;
    const float x = (float) (p - (double) i);
    float out = 0.0f;
    if (i >= 1 && i + 2 < (std::int64_t) level.size())
    {
        const float* y = level.data() + i;
        out = catmullRom (y[-1], y[0], y[1], y[2], x);
    }
    else
    {
        // Near either end the four points go through readLevel, which repeats the first sample,
        // wraps into the loop or gives zeros.
        out = catmullRom (readLevel (level, b, i - 1), readLevel (level, b, i), readLevel (level, b, i + 1),
                          readLevel (level, b, i + 2), x);
    }

    const auto length = (double) zone->levels[0].size();
    const double loopStart = zone->loopStart, loopEnd = zone->loopEnd;
    const double loopLength = loopEnd - loopStart;
    if (! reverse)
    {
        position += increment;
        if (! looped)
        {
            if (position >= length - 1.0)
                finished = true;
        }
        else if (position >= loopEnd)
        {
            // Takes off whole loop lengths and keeps the fraction: in a loop from 200 to 1000,
            // 1030.5 becomes 230.5. An increment longer than the loop is covered too.
            position -= std::floor ((position - loopStart) / loopLength) * loopLength;
        }
    }
    else
    {
        position -= increment;
        if (! looped)
        {
            if (position <= 0.0)
                finished = true;
        }
        else if (! inLoop)
        {
            // In reverse the whole wave plays down to its start once, and only then does the
            // position jump to the loop's end and circle there.
            if (position <= 0.0)
            {
                inLoop = true;
                position = loopEnd - 1.0;
            }
        }
        else if (position < loopStart)
        {
            // However far one step overshoots, whole loop lengths bring it back.
            position += std::ceil ((loopStart - position) / loopLength) * loopLength;
        }
    }
    return out;
}
} // namespace brvl_gullwind::gwnd

namespace brvl_gullwind::gwnd
{
double WavePlayer::incrementFor (float semitones, double outputRate, double maxIncrement) const noexcept
{
    float root = zone != nullptr ? zone->rootFrequency : 261.63f;
    if (! std::isfinite (root) || root <= 0.0f)
        root = 261.63f;
    const double waveRate = wave != nullptr && wave->sampleRate > 0.0 ? wave->sampleRate : 44100.0;
    // Note 69 on a 220 Hz root, with a 44100 Hz wave and 48000 Hz output, gives 2 * 0.91875 =
    // 1.8375.
    const double inc = 440.0 * std::exp2 ((semitones - 69.0) / 12.0) / root * waveRate / outputRate;
    return std::isfinite (inc) ? std::min (inc, maxIncrement) : 0.0;
}
} // namespace brvl_gullwind::gwnd
