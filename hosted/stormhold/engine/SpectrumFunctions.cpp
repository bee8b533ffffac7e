/*
 * Builds the closures that feed the harmonic frame builder its amplitudes and phases. Each maker
 * captures its arguments by value, with widths and counts bounded once beforehand, so a returned
 * function needs nothing more from its caller. The table-based ones keep their data in a shared,
 * read-only vector and read it through one bounds-checked accessor.
 */
#include "hosted/stormhold/engine/SpectrumFunctions.h"

#include "hosted/stormhold/engine/WavetableGenerator.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace brvl_stormhold::stormhold
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double piSquared = 9.869604401089358;

// A NaN or infinite width also becomes 1e-6, since the makers divide by the result.
double atLeastTiny (double width) noexcept { return std::isfinite (width) && width >= 1.0e-6 ? width : 1.0e-6; }

using Table = std::shared_ptr<const std::vector<double>>;
// Copying a std::function copies its captures, so the shared pointer lets all copies use one
// table.
Table share (std::vector<double> v) { return std::make_shared<const std::vector<double>> (std::move (v)); }

double entry (const Table& t, long long index) noexcept
{
    return index >= 0 && index < (long long) t->size() ? (*t)[(size_t) index] : 0.0;
}
} // namespace

Spectrum sawSpectrum()
{
    return [] (int h) { return h < 1 ? 0.0 : (h % 2 == 1 ? 2.0 : -2.0) / (pi * h); };
}

Spectrum squareSpectrum()
{
    return [] (int h) { return h < 1 || h % 2 == 0 ? 0.0 : 4.0 / (pi * h); };
}

Spectrum triangleSpectrum()
{
    return [] (int h) {
        if (h < 1 || h % 2 == 0)
            return 0.0;
        // h / 2 numbers the odd harmonics, so the sign alternates between them: plus for h = 1,
        // minus for 3, plus for 5.
        return ((h / 2) % 2 == 0 ? 8.0 : -8.0) / (piSquared * (double) h * (double) h);
    };
}

Spectrum cosinePhase()
{
    return [] (int) { return pi / 2.0; };
}

Spectrum softPulseSpectrum (double width, double reference, float softness)
{
    const double n = atLeastTiny (reference);
    return [width, n, softness] (int h) {
        if (h < 1)
            return 0.0;
        double a = std::sin (pi * h * width) * 2.0 / (pi * h);
        // With softness 1, the harmonic equal to the reference is scaled by exp(-0.75), about
        // 0.47.
        if (softness > 0.0f)
            a *= std::exp (-3.0 * softness * h / (4.0 * n));
        return a;
    };
}

Spectrum shapeMorphSpectrum (int shape, double mix, double exponent, float evenFade)
{
    // The cap at 2 keeps the blend partner k + 1 within the last shape, 3.
    const int k = std::clamp (shape, 0, 2);
    return [k, mix, exponent, evenFade] (int h) {
        double a = (1.0 - mix) * shapeHarmonic (k, h, exponent) + mix * shapeHarmonic (k + 1, h, exponent);
        // Even harmonics go from full at 0.5 to none at 1; 0.75 halves them.
        if (h % 2 == 0 && evenFade > 0.5f)
            a *= 2.0 * (1.0 - evenFade);
        return a;
    };
}

Spectrum harmonicClusterSpectrum (double spacing, double width, float floor, int count)
{
    const double c = atLeastTiny (width);
    const int m = std::clamp (count, 0, 1024);
    return [spacing, c, floor, m] (int h) {
        if (h < 1)
            return 0.0;
        double a = floor / (double) h;
        for (int i = 1; i <= m; ++i)
        {
            // Peak i lies at i times the spacing, i times as wide and 1 / i as high as the first.
            const double x = (h - i * spacing) / (i * c);
            a += std::exp (-x * x) / i;
        }
        return a;
    };
}

Spectrum vowelFormantSpectrum (double formant1, double formant2, double width, float flatness)
{
    const double b = atLeastTiny (width);
    return [formant1, formant2, b, flatness] (int h) {
        if (h < 1)
            return 0.0;
        const double x1 = (h - formant1) / b, x2 = (h - formant2) / (1.6 * b);
        // Flatness 0 rolls off as 1 / sqrt(h); flatness 1 removes that slope.
        return (std::exp (-x1 * x1) + 0.6 * std::exp (-x2 * x2) + 0.05) * ((1.0 - flatness) / std::sqrt ((double) h) + flatness);
    };
}

Spectrum spectrumMorph (std::vector<double> a, std::vector<double> b, double mix, double tilt)
{
    const auto ta = share (std::move (a)), tb = share (std::move (b));
    return [ta, tb, mix, tilt] (int h) {
        if (h < 1 || h > 128)
            return 0.0;
        return ((1.0 - mix) * entry (ta, h) + mix * entry (tb, h)) / std::pow ((double) h, tilt);
    };
}

Spectrum drawbarSpectrum (double amount, float damping, float bump)
{
    return [amount, damping, bump] (int h) {
        static constexpr int harmonics[9] = { 1, 3, 2, 4, 6, 8, 10, 12, 16 };
        double d = 0.0;
        // Bars open one after another: before damping, amount 2.5 gives harmonics 1 and 3 in full,
        // harmonic 2 at half and the other bars nothing.
        for (int k = 0; k < 9; ++k)
            if (harmonics[k] == h)
                d = std::clamp (amount - k, 0.0, 1.0) / (k * (double) damping + 1.0);
        return d + 0.04 * bump * std::exp (-(h - 40.0) * (h - 40.0) / 300.0);
    };
}

Spectrum gaussianSpectrum (double centre, double width)
{
    const double v = atLeastTiny (width);
    return [centre, v] (int h) {
        if (h < 1 || h >= 400)
            return 0.0;
        const double x = (h - centre) / v;
        return std::exp (-x * x) + (h == 1 ? 0.5 : 0.0);
    };
}

Spectrum randomPhase (std::vector<double> phases)
{
    const auto t = share (std::move (phases));
    // The second modulo folds negative harmonics, so -1 reads entry 1023.
    return [t] (int h) { return entry (t, ((long long) h % 1024 + 1024) % 1024); };
}

Spectrum tableSpectrum (std::vector<double> amplitudes)
{
    const auto t = share (std::move (amplitudes));
    return [t] (int h) { return entry (t, h); };
}

Spectrum cyclicTablePhase (std::vector<double> phases)
{
    const auto t = share (std::move (phases));
    return [t] (int h) {
        const auto n = (long long) t->size();
        return n == 0 ? 0.0 : entry (t, ((long long) h % n + n) % n);
    };
}
} // namespace brvl_stormhold::stormhold
