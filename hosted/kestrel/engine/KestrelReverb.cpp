/*
 * Holds a power-series Bessel function and a stereo reverb that runs one sample at a time. Both
 * inputs are mixed into one predelay line, whose delayed sample feeds eight parallel combs per
 * channel; their sum then passes through four all-passes in series. The lines are sized in
 * prepare(), so process() only moves positions and allocates nothing.
 */
#include "hosted/kestrel/engine/KestrelReverb.h"

#include <algorithm>

namespace brvl_kestrel
{
// Each term is the last one times (x / 2k)^2, so no factorials are needed: x = 2 gives 1 + 1 +
// 0.25 + 0.028, about 2.28.
double besselI0 (double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k)
    {
        const double q = x / (2.0 * k);
        term *= q * q;
        sum += term;
    }
    return sum;
}

void KestrelReverb::prepare (double sampleRate)
{
    // Lengths in samples at 44.1 kHz, scaled and cut to whole samples: at 48 kHz the first comb
    // has 1214 on the left and 1239 on the right.
    static const int combTunings[8] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    static const int allpassTunings[4] = { 556, 441, 341, 225 };
    const double k = sampleRate / 44100.0;
    for (int c = 0; c < 2; ++c)
    {
        for (int i = 0; i < 8; ++i)
            combs[c][i].buffer.assign ((size_t) std::max (1, (int) ((combTunings[i] + 23 * c) * k)), 0.0f);
        for (int i = 0; i < 4; ++i)
            allpasses[c][i].buffer.assign ((size_t) std::max (1, (int) ((allpassTunings[i] + 23 * c) * k)), 0.0f);
    }
    preDelay.assign ((size_t) ((int) (sampleRate * 0.25) + 2), 0.0f);
    clear();
}

void KestrelReverb::clear()
{
    for (auto& channel : combs)
        for (auto& line : channel)
        {
            std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
            line.position = 0;
            line.store = 0.0f;
        }
    for (auto& channel : allpasses)
        for (auto& line : channel)
        {
            std::fill (line.buffer.begin(), line.buffer.end(), 0.0f);
            line.position = 0;
        }
    std::fill (preDelay.begin(), preDelay.end(), 0.0f);
    preDelayWrite = 0;
}

void KestrelReverb::process (double inLeft, double inRight, int preDelaySamples, float feedback, float damp,
                             double& outLeft, double& outRight) noexcept
{
    const int length = (int) preDelay.size();
    preDelay[(size_t) preDelayWrite] = (float) ((inLeft + inRight) * 0.015);
    // The newest sample is already written, so a delay of 0 reads it back at once and length - 1
    // reads the oldest.
    int read = preDelayWrite - std::clamp (preDelaySamples, 0, length - 1);
    if (read < 0) read += length;
    const float x = preDelay[(size_t) read];
    if (++preDelayWrite >= length) preDelayWrite = 0;

    double* outs[2] = { &outLeft, &outRight };
    for (int c = 0; c < 2; ++c)
    {
        float sum = 0.0f;
        for (auto& line : combs[c])
        {
            const float y = line.buffer[(size_t) line.position];
            // A one-pole low-pass inside the loop: damp 0 passes y unchanged, damp 1 would freeze
            // store.
            line.store = y * (1.0f - damp) + line.store * damp;
            line.buffer[(size_t) line.position] = x + line.store * feedback;
            if (++line.position >= (int) line.buffer.size()) line.position = 0;
            sum += y;
        }
        float u = sum;
        for (auto& line : allpasses[c])
        {
            const float b = line.buffer[(size_t) line.position];
            line.buffer[(size_t) line.position] = u + b * 0.5f;
            if (++line.position >= (int) line.buffer.size()) line.position = 0;
            u = b - u;
        }
        *outs[c] = u;
    }
}
} // namespace brvl_kestrel
