#pragma once

// A stereo 24 dB per octave filter: two second-order sections in series, each
// with its own left and right history (direct form I) and one set of
// coefficients shared by both channels. The transwave instruments' voice,
// bus and noise filters all run on it.
//
// What users may rely on:
// - a new filter (and a section whose coefficients were never set) passes
//   the signal unchanged;
// - setCutoff designs both sections as cookbook low passes in float
//   arithmetic, the angle limited to 0.001 .. 0.98 pi, with q x 0.7071 and
//   q x 1.3066 (callers keep q at 0.1 or more);
// - a section can take any other coefficients through setCoefficients and
//   runs them through the same per-sample step;
// - reset clears the history and keeps the coefficients;
// - no allocation, no state beyond the fields below: one object per voice.

#include <cmath>

namespace brvl_quillon
{
struct LowPass24
{
    struct Section
    {
        float lx1 = 0.0f, lx2 = 0.0f, ly1 = 0.0f, ly2 = 0.0f;
        float rx1 = 0.0f, rx2 = 0.0f, ry1 = 0.0f, ry2 = 0.0f;
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

        // The normalised angle of a cutoff, limited to the range every
        // design of these sections accepts.
        static float angleOf (float cutoff, double sampleRate) noexcept
        {
            const float w = cutoff * 6.2831855f / (float) sampleRate;
            return w < 0.001f ? 0.001f : (w > 3.0787609f ? 3.0787609f : w);
        }

        void setCoefficients (float nb0, float nb1, float nb2, float na1, float na2) noexcept
        {
            b0 = nb0;
            b1 = nb1;
            b2 = nb2;
            a1 = na1;
            a2 = na2;
        }

        void setLowPass (float cutoff, float q, double sampleRate) noexcept
        {
            const float w = angleOf (cutoff, sampleRate);
            setLowPassAt (std::cos (w), std::sin (w), q);
        }

        // The design from the angle's cosine and sine, so sections of one
        // cutoff share a single evaluation of both.
        void setLowPassAt (float c, float sine, float q) noexcept
        {
            const float alpha = sine / (2.0f * q);
            const float a0 = 1.0f + alpha;
            const float nb0 = (1.0f - c) * 0.5f / a0;
            setCoefficients (nb0, (1.0f - c) / a0, nb0, -2.0f * c / a0, (1.0f - alpha) / a0);
        }

        static float step (float x, float& x1, float& x2, float& y1, float& y2, const Section& s) noexcept
        {
            const float y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }

        float processLeft (float x) noexcept { return step (x, lx1, lx2, ly1, ly2, *this); }
        float processRight (float x) noexcept { return step (x, rx1, rx2, ry1, ry2, *this); }

        void reset() noexcept { lx1 = lx2 = ly1 = ly2 = rx1 = rx2 = ry1 = ry2 = 0.0f; }
    };

    Section first, second;

    void setCutoff (float cutoff, float q, double sampleRate) noexcept
    {
        const float w = Section::angleOf (cutoff, sampleRate);
        const float c = std::cos (w), sine = std::sin (w);
        first.setLowPassAt (c, sine, q * 0.7071f);
        second.setLowPassAt (c, sine, q * 1.3066f);
    }

    float processLeft (float x) noexcept { return second.processLeft (first.processLeft (x)); }
    float processRight (float x) noexcept { return second.processRight (first.processRight (x)); }

    void reset() noexcept
    {
        first.reset();
        second.reset();
    }
};
} // namespace brvl_quillon
