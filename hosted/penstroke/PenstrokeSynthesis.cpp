#include "hosted/penstroke/PenstrokeSynthesis.h"

#include <cmath>

namespace brvl_penstroke
{
namespace
{
// Between two checks at most this many samples of grains are summed, so a
// pass of long-blurred grains can still be stopped quickly.
constexpr long long samplesPerCheck = 1 << 22;
// A stroke is stepped every 5 ms (a segment shorter than 10 ms gets one step).
constexpr double strokeStep = 0.005;

struct Checker
{
    const std::function<bool()>& shouldStop;
    int grains = 0;
    long long samples = 0;

    // Counts one grain; true when the pass must end.
    bool afterGrain (int added)
    {
        samples += added;
        if (++grains < grainsPerCheck && samples < samplesPerCheck)
            return false;
        grains = 0;
        samples = 0;
        return now();
    }

    bool now() const { return shouldStop != nullptr && shouldStop(); }
};

double grainFactor (bool ownBlur, float ownSecs, double global, double rate)
{
    return ownBlur && ownSecs > (float) shortestBlurSecs ? decayFactor (ownSecs, rate) : global;
}
} // namespace

double decayFactor (double seconds, double rate) { return std::exp (-5.0 / (seconds * rate)); }

int addPing (PingTarget& target, double t, double frequency, double a, double x)
{
    ++target.grains;
    // Everything is compared in double before any conversion: a start, length
    // or decay that is not a number or out of range adds nothing.
    const double start = std::ceil (target.rate * t);
    if (! (start >= 0.0 && start < (double) target.length))
        return 0;
    if (! (a > grainFloor) || ! std::isfinite (a) || ! std::isfinite (frequency) || ! (x >= 0.0 && x <= 1.0))
        return 0;
    a = std::min (a, loudestGrain);

    const int i0 = (int) start;
    const int available = target.length - i0;
    const double fall = -std::log (x);
    int count = available;
    if (fall > 0.0)
    {
        const double n = std::ceil (std::log (a / grainFloor) / fall);
        if (n < (double) (available - 1))
            count = (int) n + 1;
    }

    // Four phasors, each a sample apart, step four samples at a time: the
    // same decaying sine as one phasor, without one long chain of
    // dependent multiplications.
    const double w = juce::MathConstants<double>::twoPi * frequency / target.rate;
    const double xc = x * std::cos (w), xs = x * std::sin (w);
    double c[4], s[4];
    c[0] = a;
    s[0] = 0.0;
    for (int k = 1; k < 4; ++k)
    {
        c[k] = c[k - 1] * xc - s[k - 1] * xs;
        s[k] = c[k - 1] * xs + s[k - 1] * xc;
    }
    double rc = 1.0, rs = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        const double nc = rc * xc - rs * xs;
        rs = rc * xs + rs * xc;
        rc = nc;
    }
    float* out = target.samples + i0;
    int m = 0;
    for (; m + 4 <= count; m += 4)
        for (int k = 0; k < 4; ++k)
        {
            out[m + k] += (float) s[k];
            const double nc = c[k] * rc - s[k] * rs;
            s[k] = c[k] * rs + s[k] * rc;
            c[k] = nc;
        }
    for (int k = 0; m + k < count; ++k)
        out[m + k] += (float) s[k];
    target.minIndex = std::min (target.minIndex, i0);
    target.maxIndex = std::max (target.maxIndex, i0 + count);
    return count;
}

bool renderDrawing (PingTarget& target, const std::vector<DrawnEvent>& events, const std::vector<DrawnPath>& paths,
                    const RenderSettings& settings, const std::function<bool()>& shouldStop)
{
    const double rate = settings.rate;
    const double plain = settings.blurOn && settings.blurSecs > (float) shortestBlurSecs ? (double) settings.blurSecs : plainDecaySecs;
    const double global = decayFactor (std::max (plain, 0.01), rate);
    Checker check { shouldStop };

    for (const auto& e : events)
    {
        const double x = settings.engine == 0 ? grainFactor (e.blur, e.blurSecs, global, rate) : global;
        if (check.afterGrain (addPing (target, e.time, e.frequency, e.amplitude, x)))
            return false;
    }
    if (settings.engine != 0)
        return true;

    for (const auto& p : paths)
    {
        const double x = grainFactor (p.blur, p.blurSecs, global, rate);
        const bool whole = strokePings (p, [&] (double t, double f, double a) {
            return ! check.afterGrain (addPing (target, t, f, a, x));
        }, [&] { return ! check.now(); });
        if (! whole)
            return false;
    }
    return true;
}

bool strokePings (const DrawnPath& p, const std::function<bool (double, double, double)>& ping,
                  const std::function<bool()>& afterSegment)
{
    if (p.points.size() < 2)
        return true;
    const int harmonics = settledHarmonics (p.harmonics);
    const double a = p.amplitude / harmonics;
    for (size_t j = 0; j + 1 < p.points.size(); ++j)
    {
        const auto [t0, f0] = p.points[j];
        const auto [t1, f1] = p.points[j + 1];
        const double d = t1 - t0;
        const double n = std::max (1.0, std::floor (d / strokeStep));
        if (! (d > 0.0) || ! std::isfinite (n))
            continue;
        // A restored segment may run far outside the drawing (to 10^12 s):
        // only its steps from just before 0 s to just past its end are
        // offered, the others add nothing. Counted in double; the steps
        // between lie at least 5 ms apart, so they are never more than the
        // drawing's 6000 and one either side.
        const double first = std::max (0.0, std::floor (-t0 / d * n));
        const double last = std::min (n - 1.0, std::ceil ((drawingSeconds - t0) / d * n));
        if (! (last >= first))
            continue;
        const int steps = (int) std::min (last - first, drawingSeconds / strokeStep + 2.0) + 1;
        for (int i = 0; i < steps; ++i)
        {
            const double k = first + i;
            const double t = t0 + d * k / n;
            const double f = f0 + (f1 - f0) * k / n;
            for (int h = 1; h <= harmonics; ++h)
                if (! ping (t, juce::jlimit (lowestHz, highestHz, f * h), a / h))
                    return false;
        }
        if (afterSegment && ! afterSegment())
            return false;
    }
    return true;
}

void shapeRange (const float* mono, float* left, float* right, int first, int last)
{
    for (int i = first; i < last; ++i)
    {
        const float v = std::tanh (0.6f * mono[i]) * 0.9f;
        left[i] = v;
        right[i] = v;
    }
}
} // namespace brvl_penstroke
