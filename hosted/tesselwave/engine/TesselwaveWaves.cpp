/*
 * Turns the bytes of a sound file into a table of quantised frames and supplies the arithmetic a
 * voice runs per sample. decodeTable reads one channel and passes it to framesFromSamples, which
 * takes its frame length from frameLengthFor and stores each sample through quantize16;
 * readWavetable then reads the finished table. advanceEnvelope expects the factors
 * segmentMultiplier computes. The functions keep no state of their own: envelopes, tables and
 * curve points belong to the caller.
 */
#include "hosted/tesselwave/engine/TesselwaveWaves.h"

#include "engine/PatchFiles.h"
#include "engine/SampleArchive.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brvl_tesselwave
{
float quantize16 (float x) noexcept
{
    // A clamp lets NaN through, and one NaN in a table reaches every filter
    // and the reverb behind it for good.
    if (! std::isfinite (x))
        return 0.0f;
    // In double: a 16-bit sample k read as k / 32768 lies within 0.5 - 1.5e-5
    // of its step, closer than a float product near 32767 resolves.
    const float q = (float) (std::round ((double) x * 32767.0) / 32767.0);
    // Input beyond full scale is cut here: 1.5 rounds to 49151 / 32767 and leaves as 1.
    return q < -1.0f ? -1.0f : (q > 1.0f ? 1.0f : q);
}

int frameLengthFor (int requestedCycleSize, juce::int64 length) noexcept
{
    if (requestedCycleSize < 16)
        return 16;
    // A request of 2048 for a 600-sample sound gives one frame of 600. A 10-sample sound gives 16,
    // and framesFromSamples then finds no whole frame. The minimum is taken in 64 bits, so a very
    // long sound is not cut before the comparison.
    return (int) std::min<juce::int64> (requestedCycleSize, std::max<juce::int64> (length, 16));
}

WavetablePtr framesFromSamples (const float* samples, juce::int64 length, int requestedCycleSize)
{
    if (samples == nullptr || length <= 0)
        return nullptr;
    const int c = frameLengthFor (requestedCycleSize, length);
    // Whole division drops the tail: 5000 samples at 2048 make 2 frames and leave out the last
    // 904.
    const auto n = length / c;
    if (n < 1 || n > (juce::int64) std::numeric_limits<int>::max())
        return nullptr;
    auto table = std::make_shared<WavetableFrames>();
    table->numFrames = (int) n;
    table->cycleSize = c;
    table->frames.resize ((size_t) n);
    for (juce::int64 i = 0; i < n; ++i)
    {
        auto& frame = table->frames[(size_t) i];
        frame.resize ((size_t) c);
        const float* source = samples + i * c;
        for (int j = 0; j < c; ++j)
            frame[(size_t) j] = quantize16 (source[j]);
    }
    return table;
}

juce::int64 maxWavetableBytes()
{
    // Raising the patch's state limit also raises what preset files and archived audio may take,
    // since both are bounded by this value.
    return getPatchLimits().maxStateBytes;
}

WavetablePtr decodeTable (const juce::MemoryBlock& bytes, int requestedCycleSize)
{
    // The shared reader checks the chunks, the channel count and the stated
    // length against the bytes present, and charges the load's budget.
    std::vector<float> samples;
    if (! readAudioChannel (bytes, 0, samples) || samples.empty())
        return nullptr;
    return framesFromSamples (samples.data(), (juce::int64) samples.size(), requestedCycleSize);
}

juce::String displayNameOf (const juce::String& fileName)
{
    const int b = fileName.lastIndexOfChar ('\\');
    const int d = fileName.lastIndexOfChar ('.');
    juce::String result;
    // With "Pads\warm.v2.wav" b is 4 and d is 12, which gives "warm.v2". A dot before the
    // backslash belongs to a folder and is ignored; ".wav" alone has nothing before its dot and
    // stays whole.
    if (b + 1 < d)
        result = fileName.substring (b + 1, d);
    else if (b >= 0)
        result = fileName.substring (b + 1);
    else
        result = fileName;
    return result.isEmpty() ? fileName : result;
}

float readWavetable (const WavetableFrames* table, float framePos, double phase, bool interpolate, float smooth) noexcept
{
    if (table == nullptr || table->numFrames < 1 || table->cycleSize < 1)
        return 0.0f;
    const int n = table->numFrames, c = table->cycleSize;
    if (! std::isfinite (framePos))
        framePos = 0.0f;
    if (! std::isfinite (phase) || phase < 0.0 || phase >= 1.0)
        phase = 0.0;

    int lower, upper;
    // Truncation toward zero, taken in float so that no position overflows an int.
    const float k = std::trunc (framePos);
    // Positions of -1 and below use the first two frames, so no index is negative.
    if (k < 0.0f)
    {
        lower = 0;
        upper = std::min (1, n - 1);
    }
    else
    {
        // With 4 frames, position 2.25 mixes frames 2 and 3 with fraction 0.25. Position 9 makes
        // both indices 3, and the large fraction then multiplies a difference of zero.
        lower = k >= (float) (n - 1) ? n - 1 : (int) k;
        upper = std::min (lower + 1, n - 1);
    }
    const float frameFraction = framePos - (float) lower;
    const float* fl = table->frames[(size_t) lower].data();
    const float* fu = table->frames[(size_t) upper].data();

    // With the phase in [0, 1) a read index is at most c (where rounding
    // lands on the end), so one comparison wraps it: no division per read.
    float result;
    if (! interpolate)
    {
        int index = (int) ((double) c * phase);
        index = std::clamp (index >= c ? index - c : index, 0, c - 1);
        result = fl[index] + (fu[index] - fl[index]) * frameFraction;
    }
    else
    {
        // Rounding to float can reach c itself: 2047.99999998 becomes 2048, which wraps to sample
        // 0 below.
        const float g = (float) ((double) c * phase);
        const int h = (int) g;
        const int i0 = std::clamp (h >= c ? h - c : h, 0, c - 1);
        // The last sample is joined to the first, so the cycle closes without a step in the
        // interpolation.
        const int i1 = i0 + 1 == c ? 0 : i0 + 1;
        // Uses h before the wrap, which keeps t within 0 to 1.
        const float t = g - (float) h;
        const float a = fl[i0] + (fl[i1] - fl[i0]) * t;
        const float b = fu[i0] + (fu[i1] - fu[i0]) * t;
        result = a + (b - a) * frameFraction;
    }

    if (smooth > 0.001f)
    {
        // A smooth of 0.2 gives w = 0.03, so the first and last 3 % of the cycle fade, with half
        // gain at phase 0.015. The threshold above keeps w from being zero in the divisions.
        const double w = (double) smooth * 0.15;
        if (phase < w)
            result *= (float) (phase / w);
        else if (phase > 1.0 - w)
            result *= (float) ((1.0 - phase) / w);
    }
    return result;
}

float bitCrush (float x, float bits) noexcept
{
    if (bits >= 15.9f)
        return x;
    // At 2 bits there are 3 levels per unit, so 0.4 becomes 1.2, rounds to 1 and leaves as 0.333.
    // bits must be above 0, as 0 would make levels zero.
    const float levels = std::exp2 (bits) - 1.0f;
    return std::round (x * levels) / levels;
}

void advanceEnvelope (VoiceEnvelope& e, float attackSeconds, float sustainLevel, float decayMultiplier,
                      float releaseMultiplier, float dt) noexcept
{
    switch (e.stage)
    {
        case VoiceEnvelope::attack:
            // The attack is a straight line added to the present level, so an envelope restarted
            // while sounding rises from where it is.
            e.level += dt / std::max (attackSeconds, 0.001f);
            if (e.level >= 1.0f)
            {
                e.level = 1.0f;
                e.stage = VoiceEnvelope::decay;
            }
            break;
        case VoiceEnvelope::decay:
            e.level = (e.level - sustainLevel) * decayMultiplier + sustainLevel;
            // The exponential fall only approaches the sustain level, so it ends within 0.0001 of
            // it. A sustain level raised above the current level is taken at once.
            if (e.level <= sustainLevel + 0.0001f)
            {
                e.level = sustainLevel;
                e.stage = VoiceEnvelope::sustain;
            }
            break;
        case VoiceEnvelope::sustain:
            e.level = sustainLevel;
            break;
        case VoiceEnvelope::release:
            e.level *= releaseMultiplier;
            if (e.level <= 0.0001f)
            {
                e.level = 0.0f;
                e.stage = VoiceEnvelope::idle;
            }
            break;
        case VoiceEnvelope::idle:
            e.level = 0.0f;
            break;
        default:
            break;
    }
}

float segmentMultiplier (float seconds, double sampleRate) noexcept
{
    // At 48000 Hz and 0.1 s the factor is exp(-5 / 4800), so after those 4800 steps about 0.7 % of
    // the distance is left. The minimum time prevents a division by zero.
    return (float) std::exp (-5.0 / (sampleRate * std::max ((double) seconds, 0.001)));
}

float evoCurveValue (const std::atomic<float>* points, float pos, bool stepped) noexcept
{
    // The negated test also sends NaN to 0. Position 0.5 gives b = 15.5, halfway between points 15
    // and 16; position 1 gives point 31 for both ends.
    const float b = ! (pos >= 0.0f) ? 0.0f : std::min (pos, 1.0f) * 31.0f;
    const int i = std::min ((int) b, 31);
    const int next = std::min (i + 1, 31);
    // Relaxed loads are enough because each point stands alone; a curve being redrawn may be read
    // partly old and partly new.
    const float at = points[i].load (std::memory_order_relaxed);
    if (stepped)
        return at;
    return at + (points[next].load (std::memory_order_relaxed) - at) * (b - (float) i);
}
} // namespace brvl_tesselwave
