// The filter's cutoff, resonance and drive tables, drawn as monotone curves
// through fixed rows, and the small maps the voice reads them through.
#include "hosted/kestrel/engine/KestrelEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <vector>

namespace brvl_kestrel
{
namespace
{
constexpr double pi = 3.14159265358979323846;

using Table = std::array<double, 101>;

// Monotone cubic (Fritsch-Carlson) through (row, value) knots; rows beyond the
// last knot keep its value.
Table monotoneCurve (const std::vector<std::pair<int, double>>& knots)
{
    // Needs at least two knots in rising row order: each slope divides by the distance between
    // neighbouring rows, and the tangents at both ends copy the first and last slope.
    const size_t n = knots.size();
    std::vector<double> slope (n - 1), tangent (n, 0.0);
    for (size_t i = 0; i + 1 < n; ++i)
        slope[i] = (knots[i + 1].second - knots[i].second) / (knots[i + 1].first - knots[i].first);
    tangent[0] = slope[0];
    tangent[n - 1] = slope[n - 2];
    // A knot where the curve turns gets a flat tangent, so the curve cannot overshoot it. In the
    // drive table the slope goes from negative (rows 10 to 12) to positive (12 to 25), so row 12
    // stays the lowest point.
    for (size_t i = 1; i + 1 < n; ++i)
        tangent[i] = (slope[i - 1] * slope[i] <= 0.0) ? 0.0 : (slope[i - 1] + slope[i]) / 2.0;
    for (size_t i = 0; i + 1 < n; ++i)
    {
        // A flat segment needs both end tangents at zero to stay flat, and skipping it avoids
        // dividing by a zero slope below.
        if (slope[i] == 0.0) { tangent[i] = tangent[i + 1] = 0.0; continue; }
        const double a = tangent[i] / slope[i], b = tangent[i + 1] / slope[i];
        const double h = a * a + b * b;
        // Tangents too steep for their segment would make the cubic swing past its knots, so the
        // pair is scaled back onto a circle of radius 3. With a = 4 and b = 3, h is 25 and t is
        // 0.6, giving 2.4 and 1.8.
        if (h > 9.0)
        {
            const double t = 3.0 / std::sqrt (h);
            tangent[i] = t * a * slope[i];
            tangent[i + 1] = t * b * slope[i];
        }
    }
    Table table {};
    for (int row = 0; row <= 100; ++row)
    {
        if (row >= knots.back().first) { table[(size_t) row] = knots.back().second; continue; }
        // A row that lies on a knot ends the segment to its left, so t is 1 and the knot's own
        // value comes out. The check above keeps this search from running past the last knot.
        size_t i = 0;
        while (knots[i + 1].first < row) ++i;
        const double h = knots[i + 1].first - knots[i].first;
        const double t = (row - knots[i].first) / h;
        const double t2 = t * t, t3 = t2 * t;
        table[(size_t) row] = (2 * t3 - 3 * t2 + 1) * knots[i].second + (t3 - 2 * t2 + t) * h * tangent[i]
                            + (-2 * t3 + 3 * t2) * knots[i + 1].second + (t3 - t2) * h * tangent[i + 1];
    }
    return table;
}

// Holds for 44100 Hz, the rate the whole cutoff table is drawn for; cutoffToCoefficient converts
// to other rates.
double coefficientOfHz (double hz) { return std::tan (pi * hz / 44100.0); }

const Table& cutoffTable()
{
    static const Table table = [] {
        // Interpolated in the logarithm, so the frequency grows exponentially between rows.
        std::vector<std::pair<int, double>> knots = {
            { 0, 0.009370979827 }, { 1, 0.009861620818 }, { 5, coefficientOfHz (170.6) }, { 10, 0.01593362767 },
            { 15, coefficientOfHz (295.9) }, { 20, coefficientOfHz (394.5) }, { 25, 0.03775825232 },
            { 30, coefficientOfHz (716.3) }, { 35, coefficientOfHz (975.3) }, { 40, coefficientOfHz (1338.6) },
            { 45, coefficientOfHz (1854.9) }, { 50, 0.1874231372 }, { 75, 1.829763748 }, { 85, 23.20633338 },
            { 86, 40.30865977 }, { 87, 101.594489 }, { 88, 339.0378614 }, { 89, 4170.5 } };
        for (auto& k : knots) k.second = std::log (k.second);
        Table t = monotoneCurve (knots);
        for (auto& v : t) v = std::exp (v);
        for (int row : { 0, 1, 10, 25, 50, 75, 85, 86, 87, 88 })
            for (auto& k : knots)
                if (k.first == row) t[(size_t) row] = std::exp (k.second);
        return t;
    }();
    return table;
}

// The feedback gain at which the four-stage loop, with its one-sample delay,
// starts to oscillate for stage coefficient G = g / (1 + g).
double criticalFeedback (double g)
{
    const double G = g / (1.0 + g);
    // Open-loop response at w radians per sample: a unit delay times four equal stages. For g = 1,
    // G is 0.5 and each stage is 0.5 * (1 + z1), so the phase is -3w, reaching -pi at w = pi / 3.
    // The magnitude there is 0.5625, so the result is about 1.778.
    auto loop = [G] (double w) {
        const std::complex<double> z1 = std::polar (1.0, -w);
        const std::complex<double> stage = G * (1.0 + z1) / (1.0 - (1.0 - 2.0 * G) * z1);
        return z1 * stage * stage * stage * stage;
    };
    // Find where the loop's phase crosses -pi (imaginary part changes sign
    // while the real part is negative), then bisect.
    double previous = 1.0e-6;
    auto prevValue = loop (previous);
    for (int i = 1; i <= 4000; ++i)
    {
        const double w = pi * i / 4000.0;
        const auto value = loop (w);
        if (value.imag() >= 0.0 && prevValue.imag() < 0.0)
        {
            double lo = previous, hi = w;
            for (int it = 0; it < 60; ++it)
            {
                const double mid = 0.5 * (lo + hi);
                if (loop (mid).imag() < 0.0) lo = mid; else hi = mid;
            }
            const auto at = loop (0.5 * (lo + hi));
            // A sign change with a positive real part is not the -pi crossing, so the scan goes on
            // to higher frequencies.
            if (at.real() < 0.0) return 1.0 / std::abs (at);
        }
        previous = w;
        prevValue = value;
    }
    // Used when the scan finds no crossing. The floor keeps the division finite and the result at
    // most 1e12.
    return 1.0 / std::max (1.0e-12, std::abs (loop (pi)));
}

const Table& resonanceTable()
{
    static const Table table = [] {
        Table t = monotoneCurve ({ { 0, 3.783889274 }, { 1, 3.78084938 }, { 2, 3.777809486 }, { 10, 3.750221372 },
                                   { 25, 3.623706343 }, { 50, 2.861470271 }, { 75, 1.40623489 }, { 88, 0.8070514185 } });
        // Keep the loop below self-oscillation between the given rows too (a
        // runaway filter turns to inf and then NaN); the given rows lie at
        // most at 97.3 % of the critical gain and stay as they are.
        for (int row = 0; row <= 100; ++row)
        {
            // The limit is worked out from the same row of the cutoff table, so it fits only when
            // resonanceScale is read at the same position as cutoffToCoefficient. A change to the
            // cutoff knots can therefore move these values too.
            const double limit = 0.99 * criticalFeedback (cutoffTable()[(size_t) row]);
            t[(size_t) row] = std::min (t[(size_t) row], limit);
        }
        return t;
    }();
    return table;
}

const std::array<float, 101>& driveTable()
{
    static const std::array<float, 101> table = [] {
        const Table t = monotoneCurve ({ { 0, 1.0 }, { 1, 0.99784 }, { 10, 0.9794 }, { 12, 0.97854 }, { 25, 1.0846 },
                                         { 50, 3.0662 }, { 75, 11.19239 }, { 90, 21.7557 }, { 99, 31.4233 }, { 100, 32.7022 } });
        std::array<float, 101> f {};
        for (size_t i = 0; i < f.size(); ++i) f[i] = (float) t[i];
        return f;
    }();
    return table;
}

struct TuningKnot { int note; double factor; };
// The knots must start at note 0 and end at 127, since the search in tuningTable has no other
// stop.
const TuningKnot tuningKnots[] = { { 0, 0.999893491945 }, { 5, 0.999715280127 }, { 12, 0.999904771789 },
                                   { 24, 0.999924905473 }, { 36, 0.999969236676 }, { 48, 0.999975425167 },
                                   { 60, 0.99998763732 }, { 69, 0.999990507574 }, { 84, 0.999992755261 },
                                   { 97, 0.999993597154 }, { 108, 0.999993163113 }, { 127, 0.999992801009 } };

const std::array<double, 128>& tuningTable()
{
    static const std::array<double, 128> table = [] {
        std::array<double, 128> t {};
        for (int n = 0; n < 128; ++n)
        {
            size_t i = 0;
            while (tuningKnots[i + 1].note < n) ++i;
            const auto& a = tuningKnots[i];
            const auto& b = tuningKnots[i + 1];
            // Straight line between the two knots. Note 66 lies two thirds of the way from 60 to
            // 69 and gets about 0.99998955.
            t[(size_t) n] = a.factor + (b.factor - a.factor) * (n - a.note) / (b.note - a.note);
        }
        return t;
    }();
    return table;
}

// NaN fails x == x and becomes 0; std::clamp would pass it on, and the callers' conversion to int
// would then be undefined.
double clamp01 (double x) { return x == x ? std::clamp (x, 0.0, 1.0) : 0.0; }
} // namespace

double cutoffToCoefficient (double x, double sampleRate)
{
    const auto& C = cutoffTable();
    const double a = 100.0 * clamp01 (x);
    // Capped at 99 so that row i + 1 exists: x = 1 gives i = 99 and f = 1, which reads row 100 in
    // full.
    const int i = std::min ((int) a, 99);
    const double f = a - i;
    double g = std::exp ((1.0 - f) * std::log (C[(size_t) i]) + f * std::log (C[(size_t) i + 1]));
    // Recovers the angle behind the coefficient, scales it to the new rate and takes the tangent
    // again. At 88200 Hz a coefficient of 1 becomes tan (pi / 8), about 0.414. At 44100 Hz the
    // table value is used without this rounding.
    if (std::abs (sampleRate - 44100.0) >= 1.0e-6)
        g = std::tan (std::atan (g) * 44100.0 / sampleRate);
    return g;
}

double resonanceScale (double x)
{
    const auto& Q = resonanceTable();
    const double a = 100.0 * clamp01 (x);
    const int i = std::min ((int) a, 99);
    return Q[(size_t) i] + (Q[(size_t) i + 1] - Q[(size_t) i]) * (a - i);
}

double secondCutoff (double cutoff, double resonance)
{
    // Resonance 1 leaves the cutoff as it is; 0.5 lowers it by about 0.116. The inner floor keeps
    // the logarithm finite at zero. The result may be negative, which cutoffToCoefficient reads as
    // row 0.
    return std::max (std::log (std::max (resonance, 1.0e-9)) / 6.0 + cutoff, -3.0);
}

void driveCurve (double x, double& gain, double& exponentTerm)
{
    const auto& D = driveTable();
    const double c = clamp01 (x);
    const int i = std::min ((int) (100.0 * c), 99);
    gain = D[(size_t) i] + (D[(size_t) i + 1] - D[(size_t) i]) * (100.0 * c - i);
    // Stays small over the lower half and climbs steeply after it: about 5.0 at c = 0.5, 85.2 at c
    // = 1.
    exponentTerm = 5.2 * std::pow (c, 10.8) + 80.0 * std::pow (c, 4.0);
}

double noteTuning (int note) { return tuningTable()[(size_t) std::clamp (note, 0, 127)]; }

double triangleLfo (double phase)
{
    // Taking off the floor wraps any finite phase into one cycle, negative ones included: -0.25
    // becomes 0.75 and gives 0. The wave starts at -1 and peaks at 1 in mid-cycle.
    const double f = phase - std::floor (phase);
    return f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f;
}

// Exposed for the stability test: the gain at which the loop would ring on.
double kestrelCriticalFeedback (double g) { return criticalFeedback (g); }

// Each table is a local static built on first use, with heap allocation and, for the resonance, a
// frequency scan per row. Calling them all here leaves later calls with only a lookup.
void prepareFilterTables()
{
    (void) cutoffTable();
    (void) resonanceTable();
    (void) driveTable();
    (void) tuningTable();
}
} // namespace brvl_kestrel
