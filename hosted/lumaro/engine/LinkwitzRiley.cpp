/*
 * Splits audio into a low and a high band by running each band through two identical second-order
 * filters in a row. Both bands read the same input but keep separate state. Coefficients depend on
 * the sample rate, so a change of rate or oversampling recomputes them; they start at zero, so one
 * of those two calls has to come before the first block.
 */
#include "hosted/lumaro/engine/LinkwitzRiley.h"

#include <algorithm>
#include <cmath>

namespace brvl_lumaro::rozoz
{
LinkwitzRileyFilter::LinkwitzRileyFilter (float cutoffHz) : Processor (1, 2, false), cutoff (cutoffHz)
{
    reset (poly_lane_mask::all());
}

void LinkwitzRileyFilter::computeCoefficients()
{
    const float fs = (float) std::max (1, getSampleRate());
    // Keep the corner below Nyquist so tan stays finite and positive.
    const float f = std::clamp (cutoff, 1.0f, 0.49f * fs);
    const float k = 1.0f / std::tan (3.1415927f * f / fs);
    const float q = k * k;
    // With the corner at a quarter of the sample rate, k and q are 1 and c is 0.2929, so a1 is 0
    // and a2 is 0.1716. The low band's gain at DC is then 4c / (1 + a1 + a2) = 1.
    const float c = 1.0f / (1.4142135f * k + 1.0f + q);
    low.b0 = c;
    low.b1 = 2.0f * c;
    low.b2 = c;
    high.b0 = c * q;
    high.b1 = -2.0f * c * q;
    high.b2 = c * q;
    // The recursion subtracts a1 and a2 as they stand.
    low.a1 = high.a1 = 2.0f * (1.0f - q) * c;
    low.a2 = high.a2 = (1.0f - 1.4142135f * k + q) * c;
}

void LinkwitzRileyFilter::setSampleRate (int rate)
{
    Processor::setSampleRate (rate);
    computeCoefficients();
}

void LinkwitzRileyFilter::setOversampleAmount (int amount)
{
    Processor::setOversampleAmount (amount);
    computeCoefficients();
}

void LinkwitzRileyFilter::run (const Coefficients& c, Section& s, const poly_float* in, poly_float* out, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const poly_float x = in[i];
        const poly_float y = x * c.b0 + s.x1 * c.b1 + s.x2 * c.b2 - s.y1 * c.a1 - s.y2 * c.a2;
        s.x2 = s.x1;
        s.x1 = x;
        s.y2 = s.y1;
        s.y1 = y;
        out[i] = y;
    }
}

void LinkwitzRileyFilter::processInput (const poly_float* audio, int n)
{
    n = std::min ({ n, output (0)->bufferSize, output (1)->bufferSize });
    poly_float* lowOut = outputBuffer (0);
    poly_float* highOut = outputBuffer (1);
    run (low, sections[0], audio, lowOut, n);
    // The second pass works in place, which is possible because run reads in[i] before it writes
    // out[i].
    run (low, sections[1], lowOut, lowOut, n);
    run (high, sections[2], audio, highOut, n);
    run (high, sections[3], highOut, highOut, n);
}

void LinkwitzRileyFilter::reset (poly_lane_mask mask)
{
    for (auto& s : sections)
    {
        s.x1 = select (mask, 0.0f, s.x1);
        s.x2 = select (mask, 0.0f, s.x2);
        s.y1 = select (mask, 0.0f, s.y1);
        s.y2 = select (mask, 0.0f, s.y2);
    }
}
} // namespace brvl_lumaro::rozoz
