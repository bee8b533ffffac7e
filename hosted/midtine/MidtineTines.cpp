/*
 * Works out where each bell stands and turns it into filter coefficients, keeping no state between
 * calls. A layout goes to planTines, which caps the count, spaces the tines around the centre,
 * folds or drops those outside the band and weights the rest by distance. A caller then designs
 * the tines marked sounding, passing the weight times the gain in decibels.
 */
#include "hosted/midtine/MidtineTines.h"

#include "modules/filter/FilterMath.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace brvl_midtine
{
float wrapIntoRange (double x, float low, float high) noexcept
{
    const double span = (double) high - low;
    // fmod keeps the sign of its first argument, so an x below the range needs one more span: with
    // 20..120, x = 10 gives -10, then 90, and returns 110.
    double r = std::fmod (x - low, span);
    if (r < 0.0)
        r += span;
    return (float) r + low;
}

float mirrorIntoRange (double x, float low, float high) noexcept
{
    const double span = (double) high - low;
    // The fold repeats every two spans and its second half runs backwards: with 20..120, x = 130
    // gives 110, past the span of 100, so 200 - 110 = 90 returns 110.
    double r = std::fmod (x - low, 2.0 * span);
    if (r < 0.0)
        r += 2.0 * span;
    if (r > span)
        r = 2.0 * span - r;
    return (float) r + low;
}

float wrapIntoRangeF (float x, float low, float high) noexcept
{
    const float span = high - low;
    float r = std::fmod (x - low, span);
    if (r < 0.0f)
        r += span;
    return r + low;
}

float mirrorIntoRangeF (float x, float low, float high) noexcept
{
    const float span = high - low;
    float r = std::fmod (x - low, 2.0f * span);
    if (r < 0.0f)
        r += 2.0f * span;
    if (r > span)
        r = 2.0f * span - r;
    return r + low;
}

float bandTopHz (double sampleRate) noexcept { return (float) sampleRate * 0.475f; }

int tinesPerSide (const TineLayout& layout) noexcept
{
    int f = std::clamp (layout.perSide, 0, maxTinesPerSide);
    if (layout.multiplicative && layout.foldMode == foldWrap)
        f = std::min (f, 5);
    return f;
}

int planTines (const TineLayout& layout, std::array<Tine, tineCapacity>& tines) noexcept
{
    const int f = tinesPerSide (layout);
    const int used = 2 * f + 1;
    for (int i = 0; i < tineCapacity; ++i)
    {
        auto& t = tines[(size_t) i];
        t = Tine {};
        t.offset = i - f;
        if (i >= used)
            continue;
        const int d = i - f;
        double raw = layout.multiplicative ? layout.centreHz * std::pow (layout.spread, (double) d)
                                           : layout.centreHz + d * layout.spread;
        // Nudges each tine up by its slot number, 0.0128 Hz for the last, so the raw positions
        // differ even with a spread of 0 hertz or a ratio of 1.
        raw += 0.0001 * i;
        float hz = (float) raw;
        if (layout.foldMode == foldWrap)
            hz = wrapIntoRange (raw, bandLowHz, layout.topHz);
        else if (layout.foldMode == foldMirror)
            hz = mirrorIntoRange (raw, bandLowHz, layout.topHz);
        t.frequencyHz = hz;
        if (! std::isfinite (hz) || hz < bandLowHz || hz > layout.topHz)
        {
            t.state = Tine::outOfBand;
            continue;
        }
        // The centre keeps 1; with 2 a side and a damp of 0.5 the outermost gets 1 - 2/3 * 0.5,
        // about 0.67.
        float w = 1.0f - (float) std::abs (d) / (float) (f + 1) * layout.damp;
        if (layout.multiplicative && layout.foldMode == foldMirror && hz > 35.0f && hz < 45.0f)
            w = 0.0f;
        w = std::max (w, 0.0f);
        t.weight = w;
        t.state = w <= 0.001f ? Tine::weightedAway : Tine::sounding;
    }
    return used;
}

OutputCeiling outputCeilingFor (bool multiplicative, int foldMode) noexcept
{
    if (multiplicative && (foldMode == foldWrap || foldMode == foldMirror))
        return { 0.8f, true };
    return { 0.95f, false };
}

TineSection designTine (double sampleRate, float frequencyHz, float q, float weightedGainDb) noexcept
{
    // The factor in single precision, the design in double; the design holds
    // the factor at -100 dB, where a factor of 0 would divide by zero.
    const float factor = std::pow (10.0f, 0.05f * weightedGainDb);
    const auto c = brimvale::filtermath::peakCoefficients (sampleRate, frequencyHz, q, factor);
    return { c.b0, c.b1, c.b2, c.a1, c.a2 };
}

TineSection designTineInFloat (double sampleRate, float frequencyHz, float q, float weightedGainDb) noexcept
{
    const auto c = juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        sampleRate, frequencyHz, q, juce::Decibels::decibelsToGain (weightedGainDb));
    // The array holds b0, b1, b2, a0, a1, a2, so index 3 is the divisor.
    const float a0inv = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    return { c[0] * a0inv, c[1] * a0inv, c[2] * a0inv, c[4] * a0inv, c[5] * a0inv };
}
} // namespace brvl_midtine
