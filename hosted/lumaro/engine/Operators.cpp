/*
 * Provides the small arithmetic nodes that the processing graph is built from, plus fast four-lane
 * power-of-two and logarithm functions. Block versions write one result per sample, while those in
 * namespace cr write a single value per call. Nodes driven by a once-a-block value keep the last
 * one as state and ramp from it to the new one, and lanes that were just reset skip the ramp. An
 * operator runs only while it is enabled from outside and has an input connected.
 */
#include "hosted/lumaro/engine/Operators.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
poly_float fastPow2 (poly_float x)
{
    // Outside ±126 the exponent field would wrap.
    x = poly_float::clamp (x, -126.0f, 126.0f);
    // Splits x into the nearest whole number n and a rest f of at most a half. For x = 2.7, half
    // is 3.2, n is 3 and f is -0.3, giving 0.812 · 8 = 6.5. For x = 2.2, half is 2.7, which rounds
    // up to 3 and is corrected to 2 below.
    const __m128 half = _mm_add_ps (x.value, _mm_set1_ps (0.5f));
    __m128i n = _mm_cvtps_epi32 (half);
    const __m128 nf0 = _mm_cvtepi32_ps (n);
    const __m128i tooHigh = _mm_castps_si128 (_mm_cmpgt_ps (nf0, half));
    n = _mm_add_epi32 (n, tooHigh); // -1 where rounding went above x + 0.5
    const poly_float f = x - poly_float (_mm_cvtepi32_ps (n));
    const poly_float poly = 1.0f + f * (0.693134f + f * (0.24016665f + f * (0.05554875f + f * (0.0098027205f + f * 0.0013070294f))));
    // Adding the bias of 127 and shifting into the exponent field builds the float 2^n directly; n
    // = 3 gives 8.
    const __m128 scale = _mm_castsi128_ps (_mm_slli_epi32 (_mm_add_epi32 (n, _mm_set1_epi32 (127)), 23));
    return poly * poly_float (scale);
}

// Reads the exponent from the float's bits and approximates the logarithm of the mantissa, which
// lies in [1, 2). For x = 8 the field holds 130 and the mantissa is 1, so the result is 130 - 127
// + 0 = 3. The sign bit is masked away, so -8 also gives 3, and zero gives about -127 rather than
// minus infinity.
poly_float fastLog2 (poly_float x)
{
    const __m128i bits = _mm_castps_si128 (x.value);
    const __m128i exponent = _mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127));
    const poly_float e (_mm_cvtepi32_ps (_mm_and_si128 (_mm_add_epi32 (exponent, _mm_set1_epi32 (127)), _mm_set1_epi32 (0xff))));
    const __m128i mantissaBits = _mm_or_si128 (_mm_and_si128 (bits, _mm_set1_epi32 (0x007fffff)), _mm_set1_epi32 (0x3f800000));
    const poly_float m (_mm_castsi128_ps (mantissaBits));
    const poly_float poly = ((((0.032258064f * m - 0.33333334f) * m + 1.4285715f) * m - 3.3333333f) * m + 5.0f) * m - 2.7941628f;
    return e - 127.0f + poly;
}

namespace
{
inline poly_float ramp (poly_float from, poly_float to, int k, int n)
{
    // Uses k + 1 so that the last sample reaches the target exactly and the next block can start
    // from it; over four samples the weights are 0.25, 0.5, 0.75 and 1.
    return from + (to - from) * ((float) (k + 1) / (float) n);
}
inline int samplesOf (const Output* out, int n) { return std::min (n, out->bufferSize); }

// Adds a source block (a one-sample source holds for the whole block).
void addSource (poly_float* out, const Output* src, int n)
{
    const poly_float* in = src->buffer;
    if (src->bufferSize == 1)
        for (int k = 0; k < n; ++k)
            out[k] += in[0];
    else
        for (int k = 0; k < samplesOf (src, n); ++k)
            out[k] += in[k];
}

bool isControlSource (const Output* src)
{
    // The owner is asked first because a control-rate processor may keep full-size buffers, as the
    // modulation connections do; buffer size decides only for outputs without an owner.
    return src->owner != nullptr ? src->owner->isControlRate() : src->bufferSize == 1;
}
} // namespace

Operator::Operator (int numIns, int numOuts, bool controlRate) : Processor (numIns, numOuts, controlRate)
{
    // Starts disabled, since nothing is plugged in yet; updateEnabled turns it on.
    state->enabled = false;
}

void Operator::setEnabled (bool enabled)
{
    // The outside wish is remembered apart from the actual state, so it still counts when an input
    // is connected later.
    externallyEnabled = enabled;
    updateEnabled();
}

void Operator::updateEnabled()
{
    if (connectedInputCount() > 0 && externallyEnabled)
    {
        state->enabled = true;
        return;
    }
    // A disabled operator no longer refreshes its outputs, so stale samples are cleared here;
    // otherwise readers would keep hearing the last block.
    state->enabled = false;
    for (int i = 0; i < numOutputs(); ++i)
    {
        Output* out = output (i);
        if (out == &nullOutput() || out->ownedBuffer == nullptr)
            continue;
        // When the output points at some other buffer, bufferSize need not describe the owned one,
        // so just its first sample is cleared.
        const int size = out->buffer == out->ownedBuffer.get() ? out->bufferSize : 1;
        for (int k = 0; k < size; ++k)
            out->ownedBuffer[k] = 0.0f;
        if (out->isControlRate())
            out->buffer[0] = 0.0f;
    }
    // One last sample is computed so that readers find the operator's resting value, which need
    // not be zero.
    process (1);
}

void Add::process (int n)
{
    const poly_float* a = inputBuffer (0);
    const poly_float* b = inputBuffer (1);
    poly_float* out = outputBuffer();
    for (int k = 0; k < n; ++k)
        out[k] = a[k] + b[k];
}

void Multiply::process (int n)
{
    const poly_float* a = inputBuffer (0);
    const poly_float* b = inputBuffer (1);
    poly_float* out = outputBuffer();
    for (int k = 0; k < n; ++k)
        out[k] = a[k] * b[k];
}

void Square::process (int n)
{
    const poly_float* x = inputBuffer (0);
    poly_float* out = outputBuffer();
    for (int k = 0; k < n; ++k)
        out[k] = x[k] * x[k];
}

void Clamp::process (int n)
{
    const poly_float* x = inputBuffer (0);
    poly_float* out = outputBuffer();
    // NaN fails the comparison with itself below and is replaced by the in-range value nearest to
    // zero: 1 for a range of 1 to 5.
    const poly_float zeroClamped = std::clamp (0.0f, minimum, maximum);
    for (int k = 0; k < n; ++k)
    {
        const poly_lane_mask isNumber = poly_lane_mask::equal (x[k], x[k]);
        out[k] = select (isNumber, poly_float::min (poly_float::max (x[k], minimum), maximum), zeroClamped);
    }
}

void Interpolate::process (int n)
{
    const poly_float* from = inputBuffer (kFrom);
    const poly_float* to = inputBuffer (kTo);
    const Output* fractionSource = source (kFraction);
    poly_float* out = outputBuffer();
    // A fraction with a value per sample is smooth by itself and is used as it stands; a single
    // value is ramped from the last block's.
    if (fractionSource->bufferSize != 1)
    {
        const poly_float* t = fractionSource->buffer;
        for (int k = 0; k < n; ++k)
            out[k] = from[k] + (to[k] - from[k]) * t[k];
        return;
    }
    const poly_float target = fractionSource->buffer[0];
    const poly_float start = select (resetLanes (source (kReset)), target, fraction);
    fraction = target;
    for (int k = 0; k < n; ++k)
        out[k] = from[k] + (to[k] - from[k]) * ramp (start, target, k, n);
}

void BilinearInterpolate::process (int n)
{
    const poly_float tl = inputValue (0), tr = inputValue (1), bl = inputValue (2), br = inputValue (3);
    const poly_float* xs = inputBuffer (4);
    const poly_float* ys = inputBuffer (5);
    poly_float* out = outputBuffer();
    for (int k = 0; k < n; ++k)
    {
        // Positions may run one cell past either side, where the blend extrapolates; beyond that
        // they are held. With corners 0, 1, 2, 3 and x = y = 0.5, top is 0.5, bottom is 2.5 and
        // the output 1.5.
        const poly_float x = poly_float::clamp (xs[k], -1.0f, 2.0f);
        const poly_float y = poly_float::clamp (ys[k], -1.0f, 2.0f);
        const poly_float top = tl + (tr - tl) * x;
        const poly_float bottom = bl + (br - bl) * x;
        out[k] = top + (bottom - top) * y;
    }
}

void VariableAdd::process (int n)
{
    poly_float* out = outputBuffer();
    if (isControlRate())
    {
        poly_float sum;
        for (int i = 0; i < numInputs(); ++i)
            sum += inputValue (i);
        out[0] = sum;
        return;
    }
    // addSource accumulates, so the block has to be cleared first.
    for (int k = 0; k < n; ++k)
        out[k] = 0.0f;
    for (int i = 0; i < numInputs(); ++i)
        if (isConnected (i))
            addSource (out, source (i), n);
}

ModulationSum::ModulationSum() : Operator (1)
{
    // Input 0 carries the reset trigger, so modulation sources are plugged in from input 1 on.
    firstPluggableInput = 1;
}

void ModulationSum::process (int n)
{
    const poly_float old = controlSum;
    // Control-rate sources are summed into one value and ramped over the block, as they would
    // otherwise step at block borders; audio-rate sources are added sample by sample afterwards,
    // without smoothing.
    controlSum = 0.0f;
    for (int i = 1; i < numInputs(); ++i)
        if (isConnected (i) && isControlSource (source (i)))
            controlSum += source (i)->buffer[0];
    const poly_float start = select (resetLanes (source (0)), controlSum, old);
    poly_float* out = outputBuffer();
    for (int k = 0; k < n; ++k)
        out[k] = ramp (start, controlSum, k, n);
    for (int i = 1; i < numInputs(); ++i)
        if (isConnected (i) && ! isControlSource (source (i)))
            addSource (out, source (i), n);
    output()->triggerValue = out[0];
}

void SmoothMultiply::applyGain (poly_float gain, int n)
{
    const poly_float start = select (resetLanes (source (kReset)), gain, multiplier);
    multiplier = gain;
    const poly_float* audio = inputBuffer (kAudio);
    poly_float* out = outputBuffer();
    for (int k = 0; k < n; ++k)
        out[k] = audio[k] * ramp (start, gain, k, n);
}

void SmoothMultiply::process (int n) { applyGain (inputValue (kGain), n); }

void SmoothVolume::process (int n)
{
    const poly_float db = poly_float::clamp (inputValue (kGain), -80.0f, maxDb);
    // The bottom of the range means silence: -80 dB would otherwise still leave a gain of 0.0001.
    const poly_lane_mask silent = poly_lane_mask::greaterOrEqual (-80.0f, db);
    applyGain (select (silent, 0.0f, decibelsToGain (db)), n);
}

void StereoEncoder::process (int n)
{
    const poly_float amount = poly_float::clamp (inputValue (kAmount), 0.0f, 1.0f);
    const bool width = inputValue (kMode)[0] == 0.0f;
    poly_float c, s;
    for (int lane = 0; lane < 4; ++lane)
    {
        // In width mode, amount 1 gives angle 0 and leaves the signal alone, while amount 0 gives
        // 45 degrees, so both sides become 0.707 · (left + right), which is mono. In the other
        // mode the amount is a share of a full turn, 0.25 being 90 degrees.
        const float angle = width ? 0.7853982f * (1.0f - amount[lane]) : rotationSign * amount[lane] * 6.2831855f;
        c.set (lane, std::cos (angle));
        s.set (lane, std::sin (angle));
    }
    // Sine and cosine are ramped as plain gains from the last block's values, which avoids
    // trigonometry per sample.
    const poly_float startC = cosGain, startS = sinGain;
    cosGain = c;
    sinGain = s;
    const poly_float* audio = inputBuffer (kAudio);
    poly_float* out = outputBuffer();
    const poly_float sign = width ? poly_float (1.0f) : stereoSplit();
    for (int k = 0; k < n; ++k)
    {
        const poly_float swapped = poly_float::swapStereo (audio[k]) * sign;
        out[k] = ramp (startC, c, k, n) * audio[k] + ramp (startS, s, k, n) * swapped;
    }
}

float TempoChooser::tempoRatio (float tempoIndex)
{
    static const float ratios[] = { 0.0f, 1.0f / 128, 1.0f / 64, 1.0f / 32, 1.0f / 16, 1.0f / 8, 1.0f / 4,
                                    1.0f / 2, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f };
    // Whole indices survive the added 0.3, as 7 becomes 7.3 and rounds to 7 (ratio 1/2), while
    // 7.25 already rounds up to 8. NaN reads as index 0, whose ratio is zero.
    const float shifted = std::clamp (std::isnan (tempoIndex) ? 0.0f : tempoIndex, 0.0f, 12.0f) + 0.3f;
    return ratios[toIndex (std::nearbyint (shifted), 0, 12)];
}

void TempoChooser::process (int)
{
    // These scale frequency, not length: a dotted note lasts 1.5 times as long and so repeats at
    // 2/3 of the rate. At 2 beats per second, index 8 gives 2 Hz plain, 1.33 Hz dotted and 3 Hz as
    // a triplet.
    static const float dotted = 2.0f / 3.0f;
    static const float triplet = 1.5f;
    poly_float result;
    const poly_float free = inputValue (kFrequency), tempo = inputValue (kTempoIndex), bps = inputValue (kBeatsPerSecond);
    const poly_float sync = inputValue (kSync);
    const poly_float note = inputValue (kMidi) + inputValue (kKeytrackTranspose) + inputValue (kKeytrackTune);
    for (int lane = 0; lane < 4; ++lane)
    {
        const float mode = sync[lane];
        float v;
        if (mode == 0.0f)
            v = free[lane];
        else if (mode == 4.0f)
            v = 8.175799f * std::pow (2.0f, note[lane] * 100.0f / 1200.0f);
        else
            v = tempoRatio (tempo[lane]) * bps[lane] * (mode == 2.0f ? dotted : mode == 3.0f ? triplet : 1.0f);
        result.set (lane, v);
    }
    outputBuffer()[0] = result;
}

namespace cr
{
void Add::process (int) { outputBuffer()[0] = inputValue (0) + inputValue (1); }
void Multiply::process (int) { outputBuffer()[0] = inputValue (0) * inputValue (1); }
void Interpolate::process (int)
{
    const poly_float from = inputValue (0);
    outputBuffer()[0] = from + (inputValue (1) - from) * inputValue (2);
}
void BilinearInterpolate::process (int)
{
    const poly_float tl = inputValue (0), tr = inputValue (1), bl = inputValue (2), br = inputValue (3);
    // Unlike the block version, this one doesn't limit the position.
    const poly_float x = inputValue (4), y = inputValue (5);
    const poly_float top = tl + (tr - tl) * x;
    const poly_float bottom = bl + (br - bl) * x;
    outputBuffer()[0] = top + (bottom - top) * y;
}
void VariableAdd::process (int)
{
    poly_float sum;
    for (int i = 0; i < numInputs(); ++i)
        sum += inputValue (i);
    outputBuffer()[0] = sum;
}
void LowerBound::process (int) { outputBuffer()[0] = poly_float::max (inputValue (0), bound); }
void Power::process (int)
{
    // Negative input counts as zero, which keeps the square root in the default case from giving
    // NaN; the offset is added after the power.
    const poly_float m = poly_float::max (inputValue (0), 0.0f);
    poly_float v;
    switch (exponent)
    {
        case 2: v = m * m; break;
        case 3: v = m * m * m; break;
        case 4: v = (m * m) * (m * m); break;
        default: v = poly_float::sqrt (m); break;
    }
    outputBuffer()[0] = v + offset;
}
void ExponentialScale::process (int)
{
    const poly_float x = poly_float::min (poly_float::max (inputValue (0), minimum), maximum);
    // Computes base^x as 2^(x · log2(base)); base 2 and x = 3 give about 8.
    outputBuffer()[0] = fastPow2 (fastLog2 (base) * x);
}
} // namespace cr
} // namespace brvl_lumaro::rozoz
