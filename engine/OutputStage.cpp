#include "engine/OutputStage.h"

#include <cmath>

#include <emmintrin.h>

namespace
{
// Half-band kernel, symmetric; the first 16 taps from the newest sample.
constexpr float halfTaps[16] = { -2.40152531e-5f, 1.09036228e-4f, -2.93560093e-4f, 6.38106372e-4f,
                                 -1.22207601e-3f, 2.14590854e-3f, -3.53441434e-3f, 5.54364687e-3f,
                                 -8.37621e-3f,    1.23155834e-2f, -1.78047009e-2f, 2.56376844e-2f,
                                 -3.74893807e-2f, 5.77240437e-2f, -1.0244251e-1f, 3.17072868e-1f };

// A 32-tap window (oldest first) through the symmetric kernel: each tap
// serves the two samples at mirrored positions.
inline float halfBand (const float* w) noexcept
{
    float sum = 0.0f;
    for (int k = 0; k < 16; ++k)
        sum += halfTaps[k] * (w[31 - k] + w[k]);
    return sum;
}

// The same sums on both channels of a stereo window, one channel per lane.
inline __m128 pairAt (const float (*w)[2], int k) noexcept
{
    // Through __m128i, which may alias the floats just stored.
    return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (w[k])));
}

inline __m128 halfBandPair (const float (*w)[2]) noexcept
{
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < 16; ++k)
        sum = _mm_add_ps (sum, _mm_mul_ps (_mm_set1_ps (halfTaps[k]), _mm_add_ps (pairAt (w, 31 - k), pairAt (w, k))));
    return sum;
}

inline float lane (__m128 v, int index) noexcept
{
    alignas (16) float f[4];
    _mm_store_ps (f, v);
    return f[index];
}

constexpr float ceiling = 0.8913f;
constexpr float maxKnee = 0.80217f;
} // namespace

namespace
{
// Below the knee, the common case, costs a compare and no call.
inline float clipAboveKnee (float x, float knee) noexcept
{
    const float k = knee < maxKnee ? knee : maxKnee;
    const float ax = std::abs (x);
    if (ax <= k)
        return x;
    const float room = ceiling - k;
    const float y = k + room * std::tanh ((ax - k) / room);
    return x < 0.0f ? -y : y;
}
} // namespace

float softClip (float x, float knee) noexcept { return clipAboveKnee (x, knee); }

float processOutputSample (OutputStageState& s, float x, float knee) noexcept
{
    s.a[s.i] = s.a[s.i + 32] = x;
    const float* window = s.a + s.i + 1;

    const float odd = 2.0f * halfBand (window);
    const float even = window[16];

    s.b[s.i] = s.b[s.i + 32] = softClip (odd, knee);
    s.c[s.j] = softClip (even, knee);

    const float y = 0.5f * s.c[(s.j + 1) % 17] + halfBand (s.b + s.i + 1);

    s.i = (s.i + 1) & 31;
    s.j = (s.j + 1) % 17;
    return y;
}

void processOutputFrame (StereoOutputStage& s, float& left, float& right, float knee) noexcept
{
    s.a[s.i][0] = s.a[s.i + 32][0] = left;
    s.a[s.i][1] = s.a[s.i + 32][1] = right;
    const float (*window)[2] = s.a + s.i + 1;

    const __m128 odd = _mm_mul_ps (_mm_set1_ps (2.0f), halfBandPair (window));
    const float oddLeft = lane (odd, 0), oddRight = lane (odd, 1);

    s.b[s.i][0] = s.b[s.i + 32][0] = softClip (oddLeft, knee);
    s.b[s.i][1] = s.b[s.i + 32][1] = softClip (oddRight, knee);
    s.c[s.j][0] = softClip (window[16][0], knee);
    s.c[s.j][1] = softClip (window[16][1], knee);

    const int next = (s.j + 1) % 17;
    const __m128 even = _mm_mul_ps (_mm_set1_ps (0.5f), pairAt (s.c, next));
    const __m128 y = _mm_add_ps (even, halfBandPair (s.b + s.i + 1));
    left = lane (y, 0);
    right = lane (y, 1);

    s.i = (s.i + 1) & 31;
    s.j = next;
}

namespace
{
// Two neighbouring windows of a stereo line (frame t and t + 1, each 32
// frames from its oldest): lanes 0-1 are frame t's sums, 2-3 frame t + 1's,
// each lane the arithmetic of halfBandPair.
inline __m128 halfBandTwoFrames (const float* line) noexcept
{
    __m128 sum = _mm_setzero_ps();
    for (int k = 0; k < 16; ++k)
        sum = _mm_add_ps (sum, _mm_mul_ps (_mm_set1_ps (halfTaps[k]), _mm_add_ps (_mm_loadu_ps (line + 2 * (31 - k)),
                                                                                  _mm_loadu_ps (line + 2 * k))));
    return sum;
}

constexpr int runChunk = 32;
} // namespace

void processOutputRun (StereoOutputStage& s, float* left, float* right, int count, float knee) noexcept
{
    while (count > runChunk)
    {
        processOutputRun (s, left, right, runChunk, knee);
        left += runChunk;
        right += runChunk;
        count -= runChunk;
    }
    if (count <= 1)
    {
        if (count == 1)
            processOutputFrame (s, *left, *right, knee);
        return;
    }

    // The input and the clipped odd samples as straight lines: the 31 frames
    // before the run, then the run, then one spare frame for an odd count.
    constexpr int history = 31;
    alignas (16) float a[(history + runChunk + 1) * 2] = {};
    alignas (16) float b[(history + runChunk + 1) * 2] = {};
    for (int h = 0; h < history; ++h)
    {
        a[2 * h] = s.a[s.i + 1 + h][0];
        a[2 * h + 1] = s.a[s.i + 1 + h][1];
        b[2 * h] = s.b[s.i + 1 + h][0];
        b[2 * h + 1] = s.b[s.i + 1 + h][1];
    }
    for (int t = 0; t < count; ++t)
    {
        a[2 * (history + t)] = left[t];
        a[2 * (history + t) + 1] = right[t];
    }

    alignas (16) float odd[(runChunk + 1) * 2];
    for (int t = 0; t < count; t += 2)
        _mm_store_ps (odd + 2 * t, _mm_mul_ps (_mm_set1_ps (2.0f), halfBandTwoFrames (a + 2 * t)));

    float even[runChunk][2];
    for (int t = 0; t < count; ++t)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float x = a[2 * (history + t) + ch];
            s.a[s.i][ch] = s.a[s.i + 32][ch] = x;
            const float clipped = clipAboveKnee (odd[2 * t + ch], knee);
            b[2 * (history + t) + ch] = clipped;
            s.b[s.i][ch] = s.b[s.i + 32][ch] = clipped;
            s.c[s.j][ch] = clipAboveKnee (a[2 * (t + 16) + ch], knee);
        }
        const int next = (s.j + 1) % 17;
        even[t][0] = 0.5f * s.c[next][0];
        even[t][1] = 0.5f * s.c[next][1];
        s.i = (s.i + 1) & 31;
        s.j = next;
    }

    for (int t = 0; t < count; t += 2)
    {
        alignas (16) float y[4];
        _mm_store_ps (y, halfBandTwoFrames (b + 2 * t));
        for (int u = 0; u < 2 && t + u < count; ++u)
        {
            left[t + u] = even[t + u][0] + y[2 * u];
            right[t + u] = even[t + u][1] + y[2 * u + 1];
        }
    }
}

float softClipKneeForAmount (float amount) noexcept
{
    const float db = -12.0f * amount;
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}
