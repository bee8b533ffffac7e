/*
 * Runs the modelled effects one stereo sample per call: frequency shifter, distortion, phaser,
 * chorus, delay and reverb. Each unit owns its filter states, lines and oscillator phase, so one
 * instance serves one stream. The chorus, delay and reverb get their memory in prepare, which has
 * to run before process and again when the rate changes. Most units answer a non-finite result by
 * clearing their state and giving silence, because a NaN in a feedback path would otherwise stay
 * for good. The phaser and delay read their settings from the effect fields, the others take them
 * as arguments or members.
 */
#include "hosted/wavelorn/engine/EffectUnits.h"

#include "hosted/wavelorn/engine/BreakpointCurves.h"
#include "hosted/wavelorn/engine/Curves.h"

#include <array>
#include <cmath>

namespace brvl_wavelorn
{
namespace
{
constexpr double twoPi = 6.283185307179586;

inline bool finite2 (float a, float b) noexcept { return std::isfinite (a) && std::isfinite (b); }

// A second-order all-pass that looks two samples back: y = a * (u + y[-2]) - u[-2]. It changes
// phase but not level, and is stable while a stays within -1..1. The older values must be moved
// along before the new ones are stored.
float allPassSection (float* s, float a, float u) noexcept
{
    // s: previous two inputs, previous two outputs.
    const float y = a * (u + s[3]) - s[1];
    s[1] = s[0];
    s[0] = u;
    s[3] = s[2];
    s[2] = y;
    return y;
}

// The rectifier's offset over the intensity, and its normalising gain from
// the spread of |x - a| over 64 points.
float rectifierOffset (float S) noexcept
{
    // Up to an intensity of 80 the fold point lies at 1.05, outside the nominal signal range, and
    // then it slides to 0 at 127, where the curve is a full rectifier.
    static const float xs[4] = { 0, 80, 104, 127 };
    static const float ys[4] = { 1.05f, 1.05f, 0.55f, 0.0f };
    return evaluateBreakpoints (xs, ys, S);
}

// Samples a ramp over -1..1 at 64 midpoints and scales by the spread that remains after folding.
// With a = 1.05 nothing folds and the gain is about 0.85; with a = 0 the spread halves and the
// gain comes to about 2.1. The floor under the variance keeps the division finite.
float rectifierGainAt (float a) noexcept
{
    double sum = 0.0, sumSq = 0.0;
    for (int k = 0; k < 64; ++k)
    {
        const double v = std::abs (((double) k + 0.5) / 32.0 - 1.0 - a);
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / 64.0;
    const double variance = std::max (sumSq / 64.0 - mean * mean, 1e-9);
    return (float) (0.57735 / std::sqrt (variance) * (a > 0.95f ? 0.85 : 1.05));
}

// Four-point cubic read that passes exactly through the stored samples: f = 0 returns y0 and the
// curve ends on y1. The position may be negative or beyond the end. C++ keeps the sign of a
// remainder, so a negative index is lifted by n, and at() adds n again for the neighbour at -1.
template <typename Ring>
float cubic (const Ring& buffer, double position) noexcept
{
    const int n = (int) buffer.size();
    const double fl = std::floor (position);
    const float f = (float) (position - fl);
    int i = (int) fl % n;
    if (i < 0)
        i += n;
    auto at = [&] (int k) { return buffer[(size_t) ((i + k + n) % n)]; };
    const float ym1 = at (-1), y0 = at (0), y1 = at (1), y2 = at (2);
    return y0
           + f
                 * (0.5f * (y1 - ym1)
                    + f * (ym1 - 2.5f * y0 + 2.0f * y1 - 0.5f * y2 + f * (0.5f * (y2 - ym1) + 1.5f * (y0 - y1))));
}
} // namespace

//==============================================================================
void HilbertNetwork::process (float x, float& inPhase, float& quadrature) noexcept
{
    static const float coefficientsA[4] = { 0.479400724f, 0.876218379f, 0.976597548f, 0.997499108f };
    static const float coefficientsB[4] = { 0.161758468f, 0.733028889f, 0.945349753f, 0.990599155f };
    // The one-sample delay belongs in front of path A: only then do the two
    // paths stay 90 degrees apart across the band (fed the other way round
    // they drift to 75 degrees at 1 kHz and 15 at 5 kHz at 48 kHz, and the
    // shifter lets the mirrored band through nearly as loud as the shifted
    // one).
    float q = previousInput, i = x;
    for (int k = 0; k < 4; ++k)
    {
        q = allPassSection (a[k], coefficientsA[k], q);
        i = allPassSection (b[k], coefficientsB[k], i);
    }
    // Stored after both chains have run, since q had to start from the input of the previous call.
    previousInput = x;
    quadrature = q;
    inPhase = i;
}

// Shifts all frequencies by the same number of hertz: the in-phase part times cosine minus the
// quadrature part times sine leaves one sideband. Both channels share one phase, so the shift does
// not pull them apart. With amount at zero or below, neither the phase nor the networks advance.
void FrequencyShifter::processStereo (float& l, float& r) noexcept
{
    if (amount <= 0.0f)
        return;
    // The phase is counted in cycles. Taking off the floor wraps it both ways, so a downward shift
    // that reaches -0.25 continues at 0.75.
    phase += (double) shift / sampleRate;
    phase -= std::floor (phase);
    if (! std::isfinite (phase))
        phase = 0.0;
    const float theta = (float) (twoPi * phase);
    const float c = std::cos (theta), s = std::sin (theta);
    float iL, qL, iR, qR;
    left.process (l, iL, qL);
    right.process (r, iR, qR);
    // Crossfades from dry to shifted: an amount of 0.25 keeps three quarters of the input.
    l += amount * ((iL * c - qL * s) - l);
    r += amount * ((iR * c - qR * s) - r);
    if (! finite2 (l, r))
    {
        left = {};
        right = {};
        l = r = 0.0f;
    }
}

void FrequencyShifter::reset() noexcept
{
    left = {};
    right = {};
    phase = 0.0;
}

//==============================================================================
void ModelledDistortion::process (int type, float c, float gain, double sr, float& left, float& right) noexcept
{
    // The curves work on a signal normalised to 0.85 * gain, and u brings the result back to the
    // old level, so the amount of distortion follows the level relative to gain. The floor
    // prevents a division by zero when gain is 0.
    const float t = 1.0f / (0.85f * std::max (gain, 0.000001f));
    const float u = 1.0f / t;
    const float S = juce::jlimit (0.0f, 127.0f, 127.0f * c);
    float* ch[2] = { &left, &right };
    switch (type)
    {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        {
            static const float xs[5] = { 0, 32, 64, 80, 127 };
            // One row for each of types 1 to 6, one column for each intensity in xs. The levels
            // table below has the same layout, in decibels.
            static const float drives[6][5] = { { 1.13f, 1.54f, 2.25f, 2.42f, 3.2f },  { 1.25f, 1.63f, 1.9f, 2.74f, 2.82f },
                                                { 1.9f, 2.7f, 3.58f, 3.8f, 4.47f },    { 6.26f, 7.83f, 10.5f, 15.8f, 27.2f },
                                                { 1.78f, 5.22f, 15.8f, 59.6f, 64.9f }, { 3.11f, 5.07f, 6.35f, 10.65f, 23.0f } };
            static const float levels[6][5] = {
                { 0.6f, -0.3f, -0.25f, 0.07f, -2.13f },   { -0.5f, -0.24f, -1.26f, -1.54f, -1.56f },
                { -1.0f, -1.74f, -1.2f, -1.0f, -1.96f },  { -4.54f, -5.18f, -5.99f, -6.26f, -7.18f },
                { -1.36f, -3.34f, -5.12f, -5.69f, -5.19f }, { -4.96f, -5.26f, -7.45f, -7.44f, -8.63f }
            };
            // All the cached types share cachedDrive and cachedGain with different meanings: a
            // drive, a fold point or a filter coefficient. The type must therefore be part of the
            // key, or a switch at the same intensity would use the other type's numbers.
            if (! (S == cachedS && type == cachedType))
            {
                cachedS = S;
                cachedType = type;
                // Interpolates the drives as logarithms, so that they move by ratio between
                // points. This counts most where they climb steeply, as in type 5 from 15.8 at 64
                // to 59.6 at 80.
                float logs[5];
                for (int i = 0; i < 5; ++i)
                    logs[i] = std::log (drives[type - 1][i]);
                cachedDrive = std::exp (evaluateBreakpoints (xs, logs, S));
                cachedGain = curves::dbToGain (evaluateBreakpoints (xs, levels[type - 1], S));
            }
            for (auto* x : ch)
            {
                const float y = *x * t * cachedDrive;
                // Types 1 to 3 share tanh and differ only in their tables. Type 4 saturates
                // towards pi / 2, type 5 clips hard, and type 6 folds: beyond pi / 2 a louder
                // input comes out lower again.
                const float f = type <= 3 ? std::tanh (y) : type == 4 ? std::atan (y)
                                : type == 5                          ? juce::jlimit (-1.0f, 1.0f, y)
                                                                     : std::sin (y);
                *x = f * cachedGain * u;
            }
            break;
        }
        case 7:
        {
            // Worked out again only when the intensity moves.
            if (! (S == cachedS && type == cachedType))
            {
                cachedS = S;
                cachedType = type;
                cachedDrive = rectifierOffset (S);
                cachedGain = rectifierGainAt (cachedDrive);
            }
            const float a = cachedDrive, E = cachedGain;
            for (int i = 0; i < 2; ++i)
            {
                // Subtracting a after the fold makes silence map to 0. While the input stays below
                // a, the expression reduces to -x * E, which the minus sign at the output turns
                // upright again.
                const float y = (std::abs (*ch[i] * t - a) - a) * E;
                // A DC blocker, as folding shifts the average of the signal. With 0.9993 its
                // corner lies near 5 Hz at 48 kHz.
                const float z = y - rectifierIn[i] + 0.9993f * rectifierOut[i];
                rectifierIn[i] = y;
                rectifierOut[i] = std::isfinite (z) ? z : 0.0f;
                *ch[i] = -rectifierOut[i] * u;
            }
            break;
        }
        case 8:
        {
            // w is the number of quantiser steps per unit and halves for every 8 steps of
            // intensity: 1.5 at 119, 0.75 at 127. There, normalised samples below about 0.67 round
            // to nothing.
            const float w = std::exp2 ((127.0f - S) / 8.0f) * 0.75f;
            const float V = S <= 100.0f ? std::pow (10.0f, 0.2f / 20.0f)
                                        : std::pow (10.0f, ((S - 100.0f) * 1.4f / 27.0f) / 20.0f);
            for (auto* x : ch)
                *x = std::nearbyint (*x * t * w) / w * V * u;
            break;
        }
        case 9:
        {
            // The hold is 1 sample up to an intensity of 80, 2 at 88, 4 at 96 and 58 at 127. At 1
            // the input passes through, yet the held pair is still refreshed, so a rising
            // intensity starts from a current sample. Holding does not depend on level, so t and u
            // play no part.
            const int h = S <= 80.0f ? 1 : (int) std::exp2 ((S - 80.0f) / 8.0f);
            // Counted up to the hold length, never past it: a hold that
            // shortens while counting still fires.
            if (++holdCounter >= h)
            {
                holdCounter = 0;
                held[0] = left;
                held[1] = right;
            }
            if (h >= 2)
            {
                left = held[0];
                right = held[1];
            }
            break;
        }
        case 10:
        case 11:
        {
            // At zero intensity the filter types leave the sample untouched and their state
            // frozen.
            if (c <= 0.0f)
                break;
            if (! (S == cachedS && type == cachedType))
            {
                cachedS = S;
                cachedType = type;
                static const float lx[11] = { 0, 8, 16, 24, 32, 48, 64, 80, 96, 112, 127 };
                static const float ly[11] = { 15.0f, 13.93f, 13.4f, 12.92f, 12.38f, 11.23f, 9.88f, 8.5f, 7.43f, 5.88f, 4.9f };
                static const float hx[10] = { 0, 8, 16, 24, 32, 48, 64, 80, 96, 112 };
                static const float hy[10] = { 3.0f, 5.52f, 5.67f, 6.41f, 6.97f, 8.19f, 9.5f, 10.79f, 12.12f, 13.99f };
                // The tables hold base-2 logarithms of the corner in hertz: the low-pass falls
                // from 32768 Hz to about 30 Hz. The high-pass stops rising at 112, near 16 kHz,
                // and from there to 127 fades by 13 dB instead.
                const float e = type == 10 ? evaluateBreakpoints (lx, ly, S)
                                           : evaluateBreakpoints (hx, hy, std::min (S, 112.0f));
                cachedDrive = onePoleCoefficient (std::exp2 (e), sr);
                cachedGain = type == 11 && S > 112.0f ? std::pow (10.0f, -13.0f * (S - 112.0f) / 15.0f / 20.0f) : 1.0f;
            }
            for (int i = 0; i < 2; ++i)
            {
                const float x = *ch[i];
                // One step of a trapezoidal one-pole: the state moves twice as far as the output,
                // so both lines need the same old state. The high-pass is the input minus the
                // low-pass.
                const float y = filter[i] + cachedDrive * (x - filter[i]);
                filter[i] = y + cachedDrive * (x - filter[i]);
                *ch[i] = type == 10 ? y : (x - y) * cachedGain;
            }
            break;
        }
        default: break;
    }
    if (! finite2 (left, right))
    {
        reset();
        left = right = 0.0f;
    }
}

//==============================================================================
void ModelledPhaser::reset() noexcept
{
    for (auto& side : stages)
        for (auto& s : side)
            s.s1 = s.s2 = 0.0f;
    memory[0] = memory[1] = 0.0f;
    phase = 0.0;
    // Zero makes the next process call compute the coefficients at once instead of filtering with
    // stale ones.
    countdown = 0;
}

// Places the all-pass stages for the current phase. The triangle runs 0 to 1 and back, so the
// sweep only moves upwards from the base frequency: phase 0.25 with a depth of 3.76 raises it by
// 1.88 octaves, from 1000 to about 3680 Hz.
void ModelledPhaser::updateCoefficients (const EffectFields& e) noexcept
{
    const double p = phase;
    const double l = p < 0.5 ? 2.0 * p : 2.0 - 2.0 * p;
    const int n = juce::jlimit (1, 6, e.phaserStageCount);
    for (int i = 0; i < n; ++i)
    {
        // Spreads the stages evenly around the swept frequency, in octaves. Four stages at a
        // spread of 1.68 sit at -2.52, -0.84, 0.84 and 2.52.
        const double offset = n < 2 ? 0.0 : ((double) i - (double) (n - 1) * 0.5) * e.phaserStageSpread;
        for (int side = 0; side < 2; ++side)
        {
            // The right side runs 0.147 octaves higher, which sets the channels apart.
            const double exponent = l * e.phaserLfoDepth + offset + (side == 1 ? 0.147 : 0.0);
            const double hz = juce::jlimit (20.0, 0.45 * sampleRate, (double) e.phaserBaseFrequency * std::exp2 (exponent));
            const double w = twoPi * hz / sampleRate;
            const double alpha = std::sin (w) / (2.0 * std::max ((double) e.phaserQ, 0.05));
            auto& s = stages[side][i];
            // In a second-order all-pass the numerator mirrors the denominator, hence the shared
            // values. The last numerator coefficient is 1 and is not stored; process relies on
            // that.
            s.b0 = s.a2 = (float) ((1.0 - alpha) / (1.0 + alpha));
            s.b1 = s.a1 = (float) (-2.0 * std::cos (w) / (1.0 + alpha));
        }
    }
}

void ModelledPhaser::process (const EffectFields& e, float& left, float& right) noexcept
{
    phase += (double) e.phaserLfoRate / sampleRate;
    if (phase >= 1.0)
        phase -= 1.0;
    // The trigonometry runs once in 16 samples while the phase moves on with each one, so the
    // sweep keeps its speed.
    if (--countdown < 1)
    {
        updateCoefficients (e);
        countdown = 16;
    }
    const int n = juce::jlimit (1, 6, e.phaserStageCount);
    float* ch[2] = { &left, &right };
    for (int side = 0; side < 2; ++side)
    {
        // Feeds back the chain's output from the previous sample. The result is the filtered
        // signal alone; phaserMix is not applied here.
        float x = *ch[side] + memory[side] * e.phaserFeedbackAmount;
        for (int i = 0; i < n; ++i)
        {
            auto& s = stages[side][i];
            const float y = s.b0 * x + s.s1;
            s.s1 = s.b1 * x - s.a1 * y + s.s2;
            // x enters unscaled as the implied coefficient of 1. It may be replaced by y only
            // after both states are updated.
            s.s2 = x - s.a2 * y;
            x = y;
        }
        if (! std::isfinite (x))
        {
            reset();
            left = right = 0.0f;
            return;
        }
        memory[side] = x;
        *ch[side] = x;
    }
}

//==============================================================================
void ModelledChorus::prepare (double sr)
{
    // Each line holds 80 ms and at least 8 cells, the smallest size that process accepts.
    const int n = std::max (8, (int) (0.08 * sr));
    for (auto& b : buffers)
        b.assign ((size_t) n, 0.0f);
    reset();
}

void ModelledChorus::reset() noexcept
{
    for (auto& b : buffers)
        std::fill (b.begin(), b.end(), 0.0f);
    // The random seed is left alone, so the random shapes carry on with new values after a reset.
    writeIndex = 0;
    phase = 0.0;
    current = previous = 0.0f;
}

void ModelledChorus::process (float& left, float& right, double sr, float rate, float baseDelay, float depth,
                              float feedback, float mix, int shape) noexcept
{
    const int N = (int) buffers[0].size();
    if (N < 8)
        return;
    phase += (double) rate / sr;
    if (phase >= 1.0)
    {
        // A new random target is drawn at each wrap whatever the shape, so shapes 4 and 5 have
        // values ready when chosen.
        phase -= std::floor (phase);
        previous = current;
        // A 48-bit linear congruential step. The upper 32 bits are used because the low bits of
        // such a generator repeat after short periods.
        seed = (seed * 25214903917ull + 11ull) & ((1ull << 48) - 1);
        // Rounding to float could turn the largest draws into exactly 1, so they are held just
        // below it.
        const float r = std::min ((float) ((double) (std::uint32_t) (seed >> 16) * (1.0 / 4294967296.0)), 0.9999999f);
        current = 2.0f * r - 1.0f;
    }
    const float ph = (float) phase;
    float g;
    switch (shape)
    {
        case 0: g = std::sin ((float) twoPi * ph); break;
        case 2: g = 2.0f * ph - 1.0f; break;
        case 3: g = ph < 0.5f ? 1.0f : -1.0f; break;
        case 4: g = current; break;
        case 5: g = previous + (current - previous) * ph; break;
        default: g = ph < 0.5f ? 4.0f * ph - 1.0f : 3.0f - 4.0f * ph; break;
    }
    // The swing in milliseconds is bounded by the base delay as well as the depth. A base of 1 at
    // full depth gives m = 2, so the delay would reach -1 ms and is stopped at 0.05. The two sides
    // swing in opposite directions.
    const float m = std::min (2.0f * baseDelay, 10.0f * depth);
    const float delays[2] = { std::max (baseDelay + m * g, 0.05f), std::max (baseDelay - m * g, 0.05f) };
    float* ch[2] = { &left, &right };
    // Dry and wet follow a quarter circle, so their summed power changes little: a mix of 0.5
    // gives 0.71 dry and 0.64 wet.
    const float e = mix * juce::MathConstants<float>::halfPi;
    const float dry = std::cos (e), wet = 0.9f * std::sin (e);
    for (int i = 0; i < 2; ++i)
    {
        // At least one sample back, because the cell at writeIndex still holds the oldest value
        // until it is written below.
        const double d = juce::jlimit (1.0, (double) N - 2.0, (double) delays[i] * 0.001 * sr);
        double position = (double) writeIndex - d;
        if (position < 0.0)
            position += N;
        const int k = (int) position;
        const float f = (float) (position - k);
        auto& b = buffers[i];
        const float A = b[(size_t) k] + (b[(size_t) ((k + 1) % N)] - b[(size_t) k]) * f;
        const float written = *ch[i] + A * feedback;
        b[(size_t) writeIndex] = std::isfinite (written) ? written : 0.0f;
        *ch[i] = dry * *ch[i] + wet * A;
    }
    // Both lines share the index, so it moves once, after both sides are done.
    writeIndex = (writeIndex + 1) % N;
}

//==============================================================================
void ModelledDelay::prepare (double sr)
{
    sampleRate = sr;
    // The few cells beyond six seconds leave room for the neighbours that the interpolation reads.
    for (auto& b : buffers)
        ::brimvale::assignZeros (b, (size_t) (6.0 * sr) + 8);
    reset();
}

void ModelledDelay::reset() noexcept
{
    for (auto& b : buffers)
        ::brimvale::zeroWritten (b);
    writeIndex = 0;
    phase = 0.0;
    for (auto& f : filters)
        f = 0.0f;
}

// Gives out the delayed signal alone; the send level and any dry part are up to the caller. Each
// side feeds back into itself, with no crossing between left and right.
void ModelledDelay::process (float inLeft, float inRight, float& outLeft, float& outRight,
                             const EffectFields& e) noexcept
{
    const int N = (int) buffers[0].size();
    if (N <= 15)
    {
        outLeft = outRight = 0.0f;
        return;
    }
    phase += (double) e.delayLfoRate / sampleRate;
    if (phase >= 1.0)
        phase -= 1.0;
    // The swing in samples: a depth of 34 ms at 48 kHz moves the taps by up to 1632. The sides
    // receive it with opposite signs.
    const double swing = std::sin (twoPi * phase) * e.delayLfoDepth * 0.001 * sampleRate;
    // Kind 1 returns the low-pass and kind 2 the input minus a low-pass. Any other kind passes the
    // input and leaves the state alone.
    auto colour = [&] (float x, float& state) {
        if (e.delayColourKind == 1)
        {
            state += (x - state) * e.delayColourCoefficient;
            return state;
        }
        if (e.delayColourKind == 2)
        {
            const float k = e.delayColourCoefficient;
            const float y = state + k * (x - state);
            state = y + k * (x - state);
            return x - y;
        }
        return x;
    };
    auto tap = [&] (int side, float timeMs, double offset, float& state) {
        // Time and swing together may fall below zero or past the line, so the sum is limited, not
        // the parts.
        const double distance = juce::jlimit (1.0, (double) N - 4.0, (double) timeMs * 0.001 * sampleRate + offset);
        return colour (cubic (buffers[side], (double) writeIndex - distance), state);
    };
    const float inputs[2] = { inLeft, inRight };
    const float times[2] = { e.delayLeftTime, e.delayRightTime };
    float outputs[2];
    for (int side = 0; side < 2; ++side)
    {
        const double offset = side == 0 ? swing : -swing;
        outputs[side] = tap (side, times[side], offset, filters[side]);
        // The feedback tap has its own filter state because its time can differ from the output
        // tap's. Its filter lies inside the loop, so each repeat is coloured once more.
        const float back = tap (side, e.delayFeedbackTime, offset, filters[2 + side]);
        const float written = inputs[side] + back * e.delayFeedbackAmount;
        buffers[side][(size_t) writeIndex] = std::isfinite (written) ? written : 0.0f;
    }
    writeIndex = (writeIndex + 1) % N;
    if (! finite2 (outputs[0], outputs[1]))
    {
        reset();
        outputs[0] = outputs[1] = 0.0f;
    }
    outLeft = outputs[0];
    outRight = outputs[1];
}

//==============================================================================
void ModelledReverb::prepare (double sr)
{
    sampleRate = sr;
    // Lengths are samples at 44.1 kHz and scale with the rate to keep their times: 1327 becomes
    // 1444 at 48 kHz.
    static const int combLengths[numCombs] = { 1327, 1453, 1601, 1733, 1867, 1999, 2143, 2269 };
    static const int allPassLengths[numAllPasses] = { 142, 107, 379, 277 };
    for (int i = 0; i < numCombs; ++i)
        combs[i].assign ((size_t) std::max (8, (int) (combLengths[i] * sr / 44100.0)), 0.0f);
    for (int i = 0; i < numAllPasses; ++i)
        allPasses[i].assign ((size_t) std::max (4, (int) (allPassLengths[i] * sr / 44100.0)), 0.0f);
    for (auto& p : preDelay)
        p.assign ((size_t) (0.4 * sr) + 2, 0.0f);
    dampingCoefficient = (float) (1.0 - std::exp (-twoPi * 16000.0 / sr));
    reset();
}

void ModelledReverb::reset() noexcept
{
    for (auto& p : preDelay)
        std::fill (p.begin(), p.end(), 0.0f);
    preDelayIndex = 0;
    for (int i = 0; i < numAllPasses; ++i)
    {
        std::fill (allPasses[i].begin(), allPasses[i].end(), 0.0f);
        allPassIndex[i] = 0;
    }
    for (int i = 0; i < numCombs; ++i)
    {
        std::fill (combs[i].begin(), combs[i].end(), 0.0f);
        combIndex[i] = 0;
        damping[i] = 0.0f;
    }
    colour[0] = colour[1] = 0.0f;
    // No real decay equals -1, so the next process call works out the gains again. After prepare
    // this is essential, as the line lengths and the rate may have changed.
    cachedDecay = -1.0f;
}

void ModelledReverb::process (float inLeft, float inRight, float& outLeft, float& outRight, float decay,
                              float preDelayMs, float colourCoefficient, int colourSign) noexcept
{
    if (combs[0].empty())
    {
        outLeft = outRight = 0.0f;
        return;
    }
    if (decay != cachedDecay)
    {
        cachedDecay = decay;
        // Sets each line's gain per pass so that the tail drops 60 dB in the decay time, longer
        // lines losing more per pass. For 1327 samples at 44.1 kHz and 3 s that is about 0.933.
        // Above 200 the gain is exactly 1.
        for (int i = 0; i < numCombs; ++i)
            gains[i] = decay > 200.0f ? 1.0f
                                      : (float) std::pow (10.0, -3.0 * (double) combs[i].size()
                                                                    / (sampleRate * std::max ((double) decay, 0.05)));
    }

    const int P = (int) preDelay[0].size();
    // Written before the read below, so a pre-delay of 0 returns the present input.
    preDelay[0][(size_t) preDelayIndex] = inLeft;
    preDelay[1][(size_t) preDelayIndex] = inRight;
    const int d = juce::jlimit (0, P - 1, (int) (preDelayMs * 0.001 * sampleRate));
    const int read = (preDelayIndex - d + P) % P;
    const float l = preDelay[0][(size_t) read], r = preDelay[1][(size_t) read];
    preDelayIndex = (preDelayIndex + 1) % P;

    // Works on middle and side. The colour filter treats both, but only the middle goes through
    // the all-passes.
    float m = (l + r) * 0.5f, s = (l - r) * 0.5f;
    if (colourSign != 0)
    {
        float* x[2] = { &m, &s };
        for (int i = 0; i < 2; ++i)
        {
            colour[i] += (*x[i] - colour[i]) * colourCoefficient;
            *x[i] = colourSign < 0 ? colour[i] : *x[i] - colour[i];
        }
    }
    for (int i = 0; i < numAllPasses; ++i)
    {
        auto& b = allPasses[i];
        float& cell = b[(size_t) allPassIndex[i]];
        // The old value must be copied out first, since cell is a reference into the line and is
        // overwritten before the output is formed.
        const float bv = cell;
        const float w = 0.6f * bv + m;
        cell = w;
        m = bv - 0.6f * w;
        allPassIndex[i] = (allPassIndex[i] + 1) % (int) b.size();
    }
    float t[numCombs];
    float C = 0.0f;
    for (int i = 0; i < numCombs; ++i)
    {
        // A gentle low-pass inside the loop with a fixed 16 kHz corner, so highs fade faster than
        // the decay time alone would have it.
        damping[i] += (combs[i][(size_t) combIndex[i]] - damping[i]) * dampingCoefficient;
        t[i] = damping[i];
        C += t[i];
    }
    // A quarter of the sum is 2 / 8 of it, and subtracting that from all eight lines mixes them
    // without changing the energy. A lone 1 becomes 0.75 in its own line and -0.25 in the seven
    // others, whose squares again add up to 1. The decay then rests on the gains and the damping.
    C *= 0.25f;
    // m + s is the left signal and m - s the right, apart from the all-passes on m. Varying the
    // signs between the lines keeps the inputs from adding up alike.
    const float P1 = 0.35f * (m - s), Q1 = 0.35f * (m + s);
    const float injection[numCombs] = { P1, Q1, -P1, Q1, -P1, -Q1, P1, -Q1 };
    for (int i = 0; i < numCombs; ++i)
    {
        // An endless decay keeps every input it is fed: a held low note or
        // an offset would pile up in the lines without end (to some hundreds
        // after a minute of a steady 0.5), so only there the lines are held
        // within 16. A decaying network is left as it is.
        float written = (t[i] - C) * gains[i] + injection[i];
        if (cachedDecay > 200.0f)
            written = juce::jlimit (-16.0f, 16.0f, written);
        combs[i][(size_t) combIndex[i]] = std::isfinite (written) ? written : 0.0f;
        combIndex[i] = (combIndex[i] + 1) % (int) combs[i].size();
    }
    // Left draws mainly on the even lines and right on the odd ones, with alternating signs, plus
    // half a difference borrowed from the other group. Both use the values read before mixing.
    outLeft = t[0] - t[2] + t[4] - t[6] + 0.5f * (t[1] - t[5]);
    outRight = t[1] - t[3] + t[5] - t[7] + 0.5f * (t[2] - t[6]);
    if (! finite2 (outLeft, outRight))
    {
        reset();
        outLeft = outRight = 0.0f;
    }
}

} // namespace brvl_wavelorn
