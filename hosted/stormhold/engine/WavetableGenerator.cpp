/*
 * Computes wavetable frames from formulas, either for a bank slot or for a recipe.
 * generateWavetable answers some slot indices with fixed shapes and turns the others into recipe
 * parameters. generateRecipeWavetable bounds the recipe with sanitisedRecipe, lets recipeFrame
 * render one frame for each position w from 0 to 1, and ends with normaliseFrames, so the formulas
 * need not care about level. Several kinds describe a frame by harmonic amplitudes and go through
 * harmonicSumFrame; the rest write samples directly. Random choices come from seeds, so an equal
 * recipe gives equal frames.
 */
#include "hosted/stormhold/engine/WavetableGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace brvl_stormhold::stormhold
{
namespace
{
constexpr double pi = 3.14159265358979323846;
// The sum stops one below half the frame length: a sine of harmonic 1024 is zero at each of the
// 2048 sample positions.
constexpr int maxHarmonic = frameLength / 2 - 1; // 1023

// Two resonance centres per vowel, counted in harmonics. The sixth entry repeats the first, so the
// sweep of case 4 returns to the vowel it began with and may read entry s + 1 for s up to 4.
const std::array<double, 6> vowelF1 { 7.3, 2.7, 3.9, 5.7, 4.4, 7.3 };
const std::array<double, 6> vowelF2 { 10.9, 22.9, 18.4, 8.4, 8.7, 10.9 };

// Semitones above the root, one list per chord. Case 11 clamps its index to 0..6, so that clamp
// and its factor 6.999 must follow when a chord is added or removed.
const std::vector<std::vector<int>>& chords()
{
    static const std::vector<std::vector<int>> list {
        { 0, 3, 7 }, { 0, 3, 7, 10 }, { 0, 3, 7, 10, 14 }, { 0, 2, 7 }, { 0, 5, 7 }, { 0, 4, 7, 11 }, { 0, 7, 12 },
    };
    return list;
}

double clamp01 (double x) { return std::clamp (x, 0.0, 1.0); }

// One phase in 0..2 pi for each index 0..1023. Index 0 is drawn too although harmonics start at 1;
// leaving it out would shift the phases of all later harmonics for a given seed.
std::vector<double> randomPhases (std::uint32_t seed)
{
    RecipeRandom random (seed);
    std::vector<double> phases (1024);
    for (auto& p : phases)
        p = 2.0 * pi * random.next();
    return phases;
}

void appendFrame (std::vector<float>& out, const std::vector<float>& frame)
{
    out.insert (out.end(), frame.begin(), frame.end());
}

// Renders one frame at an arbitrary level; the caller normalises. The parameters a, b and c must
// already lie in 0..1, m is the frame number and w its position from 0 to 1. A kind without a case
// of its own lands in the default branch.
std::vector<float> recipeFrame (int kind, double a, double b, double c, std::uint32_t seed, int m, double w,
                                const std::vector<float>& saw, const std::vector<float>& sine,
                                const std::vector<std::array<double, 129>>& spectra, int spectraTop)
{
    std::vector<float> x;
    switch (kind)
    {
        case 0:
        {
            // The pulse width d starts at one half for w = 0 and ends between 0.22 (a = 0) and
            // 0.02 (a = 1). With a = 0.9 the last frame has 0.2 * 0.1 + 0.02 = 0.04.
            const double d = 0.5 - w * (0.5 - (0.2 * (1.0 - a) + 0.02));
            const double R = 1.0 + 60.0 * c;
            x = harmonicSumFrame (
                [&] (int k) {
                    const double e = c > 0.0 ? std::exp (-3.0 * c * k / (4.0 * R)) : 1.0;
                    return std::sin (pi * k * d) * 2.0 / (pi * k) * e;
                },
                [] (int) { return pi / 2.0; });
            for (int j = 0; j < frameLength; ++j)
                x[(size_t) j] = (float) ((1.0 - b) * x[(size_t) j] + 0.6 * b * saw[(size_t) j]);
            return x;
        }
        case 1:
        {
            // P is the number of ramp cycles squeezed into the frame, and it need not be whole.
            // With a = 0.45 it runs from 1 to 1 + 1 + 6.75 = 8.75, which leaves a jump at the
            // frame's end.
            const double P = 1.0 + w * (1.0 + 15.0 * a);
            x.resize ((size_t) frameLength);
            for (int j = 0; j < frameLength; ++j)
            {
                const double t = P * j / (double) frameLength;
                const double s = t - std::floor (t);
                // For b above 0 this window pulls both frame ends to zero and hides that jump. For
                // b = 0 the exponent is 0, and pow (0, 0) is 1, so the ramp stays as it is.
                const double g = std::pow (0.5 - 0.5 * std::cos (2.0 * pi * j / frameLength), 1.5 * b);
                x[(size_t) j] = (float) (((1.0 - 2.0 * s) * (1.0 - c) + c * (s < 0.5 ? 1.0 : -1.0)) * g);
            }
            return x;
        }
        case 2:
        {
            const double q = 3.0 * w;
            // Three blends in a row: sine to triangle, triangle to saw, saw to square. The cap at
            // 2 matters at w = 1, where q is 3: it gives s = 2 and f = 1, the pure square.
            const int s = std::min ((int) q, 2);
            const double f = q - s;
            const double e = 0.5 + 1.5 * (1.0 - a);
            x = harmonicSumFrame ([&] (int k) {
                double amp = f * shapeHarmonic (s + 1, k, e) + (1.0 - f) * shapeHarmonic (s, k, e);
                // Even harmonics fade from full at c = 0.5 to none at c = 1, for example to half
                // at 0.75, so crossing the threshold makes no jump.
                if (c > 0.5 && k % 2 == 0)
                    amp *= 2.0 * (1.0 - c);
                return amp;
            });
            if (b > 0.0)
                for (auto& v : x)
                    v = (float) std::sin (0.5 * pi * (1.0 + 4.0 * w * b) * v);
            return x;
        }
        case 3:
        {
            // The square keeps the peak among the low harmonics for longer: w = 0.5 puts it at 16,
            // w = 1 at 61. Further peaks sit at multiples of N, each lower and wider than the one
            // before.
            const double N = 1.0 + 60.0 * w * w;
            const double O = 8.0 * a + 0.6;
            const int n = (int) std::round (3.0 * c) + 1;
            return harmonicSumFrame ([&] (int k) {
                double amp = b / k;
                for (int i = 1; i <= n; ++i)
                {
                    const double z = (k - i * N) / (i * O);
                    amp += std::exp (-z * z) / i;
                }
                return amp;
            });
        }
        case 4:
        {
            const double q = 5.0 * w;
            // At w = 1, q is 5; the cap gives s = 4 and f = 1, the last table entry, instead of a
            // read past the end.
            const int s = std::min ((int) q, 4);
            const double f = q - s;
            const double U = 1.2 * a + 0.6;
            const double F1 = U * (vowelF1[(size_t) s] + f * (vowelF1[(size_t) s + 1] - vowelF1[(size_t) s]));
            const double F2 = U * (vowelF2[(size_t) s] + f * (vowelF2[(size_t) s + 1] - vowelF2[(size_t) s]));
            const double B = 3.0 * (1.0 - b) + 0.8;
            return harmonicSumFrame ([&] (int k) {
                const double z2 = (k - F2) / (1.6 * B), z1 = (k - F1) / B;
                return (0.6 * std::exp (-z2 * z2) + std::exp (-z1 * z1) + 0.05) * ((1.0 - c) / std::sqrt ((double) k) + c);
            });
        }
        case 5:
        {
            // The ratio is rounded to 1..8 so that the modulator completes whole cycles within the
            // frame.
            const double R = std::round (1.0 + 7.0 * a);
            const double F = 1.5 * c;
            const double I = w * (9.0 * b + 0.2);
            x.resize ((size_t) frameLength);
            double o = 0.0;
            // The modulator feeds back its own last output. The first pass lets that feedback
            // settle and the second overwrites its samples, so the frame starts from the state in
            // which it ends.
            for (int pass = 0; pass < 2; ++pass)
                for (int j = 0; j < frameLength; ++j)
                {
                    const double u = 2.0 * pi * j / frameLength;
                    o = std::sin (R * u + F * o);
                    x[(size_t) j] = (float) std::sin (u + I * o);
                }
            return x;
        }
        case 6:
        {
            const double q = w * (spectraTop + 1);
            const int s = std::min ((int) q, spectraTop);
            const double f = q - s;
            const double exponent = 1.7 * b + 0.3;
            return harmonicSumFrame ([&] (int k) {
                // The spectra rows end at index 128, so this test also keeps the index in range.
                if (k > 128)
                    return 0.0;
                return ((1.0 - f) * spectra[(size_t) s][(size_t) k] + f * spectra[(size_t) s + 1][(size_t) k])
                       / std::pow ((double) k, exponent);
            });
        }
        case 7:
        {
            const double N = 1.0 + w * (14.0 * a + 2.0);
            const int passes = (int) std::round (2.0 * c) + 1;
            x.resize ((size_t) frameLength);
            double mean = 0.0;
            for (int j = 0; j < frameLength; ++j)
            {
                double v = N * (sine[(size_t) j] + 0.3 * b);
                for (int p = 0; p < passes; ++p)
                    v = std::sin (0.5 * pi * v);
                x[(size_t) j] = (float) v;
                mean += v;
            }
            // The offset 0.3 * b makes the folded wave lopsided and gives it a constant part,
            // which is taken out here before the level is measured.
            mean /= frameLength;
            for (auto& v : x)
                v = (float) (v - mean);
            return x;
        }
        case 8:
        {
            // L is the number of quantising steps per unit. It starts at 2048 and falls by w = 1
            // to 512 with a = 0, or to 2 with a = 1.
            const double L = std::pow (2.0, 11.0 - w * (10.0 - 8.0 * (1.0 - a)));
            const int M = (int) std::round (7.0 * w * b);
            const int H = 1 << M;
            x.resize ((size_t) frameLength);
            for (int j = 0; j < frameLength; ++j)
            {
                // Integer division holds one source sample for H samples: with H = 4, positions 4
                // to 7 all read sample 4. H is at most 128.
                const int i = (j / H) * H;
                x[(size_t) j] = (float) (std::round (L * ((1.0 - c) * saw[(size_t) i] + c * sine[(size_t) i])) / L);
            }
            return x;
        }
        case 9:
        {
            const double g = 1.0 + w * (1.0 + 7.0 * a);
            return harmonicSumFrame ([&] (int k) {
                double amp = 0.0;
                // A harmonic fades in while g passes from its pull to pull + 1. At g = 3.4,
                // harmonics 3 and 2 are fully in and harmonic 4 stands at 0.4, before softness * b
                // lowers them.
                auto bar = [&] (double pull, double softness) { return clamp01 (g - pull) / (1.0 + softness * b); };
                switch (k)
                {
                    case 1: amp = std::min (g, 1.0); break;
                    case 3: amp = bar (1.0, 1.0); break;
                    case 2: amp = bar (2.0, 2.0); break;
                    case 4: amp = bar (3.0, 3.0); break;
                    case 6: amp = bar (4.0, 4.0); break;
                    case 8: amp = bar (5.0, 5.0); break;
                    case 10: amp = bar (6.0, 6.0); break;
                    case 12: amp = bar (7.0, 7.0); break;
                    case 16: amp = bar (8.0, 8.0); break;
                    default: break;
                }
                return amp + 0.04 * c * std::exp (-(k - 40.0) * (k - 40.0) / 300.0);
            });
        }
        case 11:
        {
            const auto& chord = chords()[(size_t) std::clamp ((int) (6.999 * a), 0, 6)];
            std::vector<std::pair<int, double>> partials;
            for (size_t i = 0; i < chord.size(); ++i)
            {
                // Chord notes are rounded to whole harmonics, since nothing else repeats within
                // the frame. With the root at 16, seven semitones give 23.97 and become 24; three
                // give 19.
                const int h = (int) std::round (16.0 * std::pow (2.0, chord[i] / 12.0));
                partials.emplace_back (h, i == 0 ? 1.0 : 0.8);
                if (i > 0 && b > 0.0)
                    partials.emplace_back (2 * h, 0.6 * b);
            }
            if (b > 0.0)
                partials.emplace_back (8, 0.7 * b);
            const double V = (0.75 * w + 0.25) * c;
            const double R = 30.0 * V + 2.0;
            const double T = 2.6 - 1.7 * V;
            std::vector<double> A (1024, 0.0);
            // Each partial gets its own overtones. The bound on i * h keeps the index inside the
            // 1024 amplitudes, and partials that meet on one harmonic add up.
            for (const auto& [h, v] : partials)
                for (int i = 1; h < 1024 && i * h < 1024; ++i)
                {
                    const double weight = i == 1 ? 1.0 : 1.5 * std::exp (-i / R);
                    A[(size_t) (i * h)] += weight * v / std::pow ((double) i, T);
                }
            // The seed does not depend on m, so the phases stay put from frame to frame and just
            // the amplitudes move.
            const auto phases = randomPhases (1u - seed * 1403630843u);
            return harmonicSumFrame ([&] (int k) { return A[(size_t) k]; },
                                     [&] (int k) { return phases[(size_t) (k % 1024)]; });
        }
        default:
        {
            const double C = 2.0 + w * (6.0 + 90.0 * b);
            const double D = 1.5 + 30.0 * a;
            // Above c = 0.5 the frame number joins the seed and each frame gets other phases;
            // otherwise the frames share one set.
            const auto phases = randomPhases (seed * 747796405u + 7u + (c > 0.5 ? (std::uint32_t) m : 0u));
            return harmonicSumFrame (
                [&] (int k) {
                    // Nothing audible is lost: even with C at 98 and D at 31.5, the bell at
                    // harmonic 400 is down to about exp (-92).
                    if (k >= 400)
                        return 0.0;
                    const double z = (k - C) / D;
                    return std::exp (-z * z) + (k == 1 ? 0.5 : 0.0);
                },
                [&] (int k) { return phases[(size_t) (k % 1024)]; });
        }
    }
}
} // namespace

WavetableRecipe sanitisedRecipe (WavetableRecipe recipe) noexcept
{
    // Infinity counts as 0 here, not as 1. The kind and the seed pass through unchanged;
    // generateRecipeWavetable deals with the kind. Two frames are the least because the position
    // is divided by the frame count minus one.
    auto unit = [] (float v) { return std::isfinite (v) ? std::clamp (v, 0.0f, 1.0f) : 0.0f; };
    recipe.a = unit (recipe.a);
    recipe.b = unit (recipe.b);
    recipe.c = unit (recipe.c);
    recipe.frames = std::clamp (recipe.frames, 2, 64);
    return recipe;
}

// Places each harmonic as a complex number in its bin and runs one inverse transform. The
// imaginary part of the result is the sum of sines; the factor frameLength brings it to the scale
// the header promises.
std::vector<float> harmonicSumFrame (const std::function<double (int)>& amplitude,
                                     const std::function<double (int)>& phase)
{
    std::vector<std::complex<double>> spectrum ((size_t) frameLength);
    for (int k = 1; k <= maxHarmonic; ++k)
    {
        const double a = amplitude (k);
        if (a == 0.0)
            continue;
        const double p = phase ? phase (k) : 0.0;
        spectrum[(size_t) k] = { a * std::cos (p), a * std::sin (p) };
    }
    fftInPlace (spectrum, true);
    std::vector<float> frame ((size_t) frameLength);
    for (int j = 0; j < frameLength; ++j)
        frame[(size_t) j] = (float) (frameLength * spectrum[(size_t) j].imag());
    return frame;
}

double shapeHarmonic (int shape, int k, double exponent)
{
    if (k < 1)
        return 0.0;
    switch (shape)
    {
        case 0: return k == 1 ? 1.0 : 0.0;
        // Odd harmonics with alternating signs, falling with the square of k: 0.81 for k = 1,
        // -0.09 for k = 3. The exponent has no effect on this shape or on the sine.
        case 1:
            if (k % 2 == 0)
                return 0.0;
            return ((k / 2) % 2 == 0 ? 1.0 : -1.0) * 8.0 / (pi * pi * k * k);
        case 2: return (k % 2 == 1 ? 1.0 : -1.0) * 2.0 / (pi * std::pow ((double) k, exponent));
        default: return k % 2 == 1 ? 4.0 / (pi * std::pow ((double) k, exponent)) : 0.0;
    }
}

// Starts at 0, rises, and jumps down in the middle of the frame, because even harmonics are
// negative. Code that reads it sample by sample, as cases 0 and 8 do, inherits that position.
std::vector<float> makeSawWave()
{
    return harmonicSumFrame ([] (int k) { return shapeHarmonic (2, k, 1.0); });
}

std::vector<float> makeSquareWave()
{
    return harmonicSumFrame ([] (int k) { return shapeHarmonic (3, k, 1.0); });
}

std::vector<float> makeTriangleWave()
{
    return harmonicSumFrame ([] (int k) { return shapeHarmonic (1, k, 1.0); });
}

std::vector<float> makeSineWave()
{
    std::vector<float> frame ((size_t) frameLength);
    for (int j = 0; j < frameLength; ++j)
        frame[(size_t) j] = (float) std::sin (2.0 * pi * j / frameLength);
    return frame;
}

void appendMorphFrames (std::vector<float>& out, const std::vector<float>& from, const std::vector<float>& to, int n)
{
    // At least two frames, or the division below would be by zero. Five frames give t = 0, 0.25,
    // 0.5, 0.75 and 1, so both ends are exact copies.
    n = std::max (n, 2);
    for (int i = 0; i < n; ++i)
    {
        const double t = (double) i / (double) (n - 1);
        for (int j = 0; j < frameLength; ++j)
            out.push_back ((float) ((double) from[(size_t) j] * (1.0 - t) + (double) to[(size_t) j] * t));
    }
}

void normaliseFrames (std::vector<float>& frames)
{
    const size_t count = frames.size() / (size_t) frameLength;
    for (size_t f = 0; f < count; ++f)
    {
        float* x = frames.data() + f * (size_t) frameLength;
        // The tiny starting peak keeps a silent frame from dividing by zero; its samples stay 0
        // whatever the gain. Samples after the last whole frame are not touched.
        double peak = 1.0e-9, sum = 0.0;
        for (int j = 0; j < frameLength; ++j)
        {
            peak = std::max (peak, (double) std::abs (x[j]));
            sum += (double) x[j] * x[j];
        }
        const double rms = std::sqrt (sum / frameLength);
        // The RMS target gives way to both peak limits. A sine of peak 1 has RMS 0.707 and would
        // get 0.57, but is held at 1; peak 1 with RMS 0.1 would get 4 and is held at 1.9.
        const double gain = std::max (std::min (1.9 / peak, 0.4 / (rms + 1.0e-9)), 1.0 / peak);
        for (int j = 0; j < frameLength; ++j)
            x[j] = (float) (x[j] * gain);
    }
}

std::vector<float> generateRecipeWavetable (int kind, float a, float b, float c, int seed, int frames)
{
    return generateRecipeWavetable (WavetableRecipe { kind, a, b, c, seed, frames });
}

std::vector<float> generateRecipeWavetable (const WavetableRecipe& stored)
{
    const auto recipe = sanitisedRecipe (stored);
    const int kind = recipe.kind >= 0 && recipe.kind <= 11 ? recipe.kind : 10;
    const double a = recipe.a, b = recipe.b, c = recipe.c;
    // Unsigned, so that the seed multiplications wrap in a defined way and negative seeds work
    // too.
    const auto seed = (std::uint32_t) recipe.seed;
    const int W = recipe.frames;

    std::vector<float> out;
    out.reserve ((size_t) W * frameLength);
    const auto saw = makeSawWave();
    const auto sine = makeSineWave();

    std::vector<std::array<double, 129>> spectra;
    int spectraTop = 0;
    if (kind == 6)
    {
        spectraTop = (int) std::round (4.0 * c);
        RecipeRandom random (12345u - seed * 1640531535u);
        const double K = 0.9 * a + 0.08;
        spectra.resize ((size_t) spectraTop + 3);
        for (auto& spectrum : spectra)
        {
            spectrum.fill (0.0);
            // The second draw happens just when the first one passes. Changing the order or number
            // of draws would change the spectra of stored recipes.
            for (int k = 1; k <= 128; ++k)
                if (random.next() < K)
                    spectrum[(size_t) k] = random.next();
            // Keeps a fundamental in each spectrum, even where the draw left harmonic 1 out.
            spectrum[1] = std::max (spectrum[1], 0.6);
        }
    }

    for (int m = 0; m < W; ++m)
        appendFrame (out, recipeFrame (kind, a, b, c, seed, m, (double) m / (double) (W - 1), saw, sine, spectra,
                                       spectraTop));
    normaliseFrames (out);
    return out;
}

std::vector<float> generateWavetable (int index)
{
    const auto square = makeSquareWave();
    const auto saw = makeSawWave();
    const auto triangle = makeTriangleWave();
    const auto sine = makeSineWave();

    // Copies ready frames in the order given and normalises them, without blending between them.
    auto direct = [] (std::initializer_list<const std::vector<float>*> frames) {
        std::vector<float> out;
        for (const auto* f : frames)
            appendFrame (out, *f);
        normaliseFrames (out);
        return out;
    };
    auto recipe = [] (int kind, float a, float b, float c, int seed, int frames) {
        return generateRecipeWavetable (kind, a, b, c, seed, frames);
    };

    switch (index)
    {
        case 0: case 41: return recipe (0, 0.9f, 0.0f, 0.0f, 1, 32);
        case 1: case 27: return recipe (1, 0.45f, 0.0f, 0.0f, 1, 32);
        case 2: case 3: return direct ({ &square, &saw });
        case 4: return recipe (0, 0.2f, 0.0f, 0.6f, 1, 8);
        case 5:
        {
            std::vector<float> out;
            appendMorphFrames (out, sine, square, 5);
            normaliseFrames (out);
            return out;
        }
        case 6: return direct ({ &sine, &triangle });
        case 7: case 8: return recipe (2, 0.8f, 0.0f, 0.0f, 1, 9);
        case 16: case 62: return recipe (9, 0.8f, 0.3f, 0.0f, index, 9);
        case 46: return direct ({ &triangle, &saw });
        case 48: return direct ({ &saw, &square });
        case 79: case 80: return recipe (0, 0.5f, 0.2f, 0.3f, 1, 8);
        default: break;
    }

    // Spreads the remaining indices over the parameter range without a random source: index 10
    // gives 370 % 17 = 13, so u = 0.8125, and 530 % 13 = 10, so v = 0.83. The long long product
    // cannot overflow for any int.
    const float u = (float) ((37LL * index) % 17) / 16.0f;
    const float v = (float) ((53LL * index) % 13) / 12.0f;
    // The range test comes before the table lookup. Groups 2 to 4 can therefore only come from an
    // index of 0 or more, which keeps index % 3 valid as an array index below.
    const int group = index >= 0 && index < numWavetableSlots ? wavetableNames()[(size_t) index].group : 1;
    switch (group)
    {
        case 2:
        {
            const int kinds[] = { 1, 7, 8 };
            return recipe (kinds[index % 3], 0.6f * u + 0.3f, 0.5f * v, 0.4f * u, index, 16);
        }
        case 3:
        {
            const int kinds[] = { 4, 5, 3 };
            return recipe (kinds[index % 3], 0.6f * u + 0.2f, 0.6f * v + 0.3f, 0.5f * u, index, 24);
        }
        case 4: return recipe (10, 0.6f * u + 0.2f, 0.5f * v + 0.3f, 1.0f, index, 32);
        // The test against 0, not 1, also sorts negative odd indices, whose remainder is -1.
        default: return recipe (index % 2 != 0 ? 6 : 3, 0.5f * u + 0.2f, 0.5f * v + 0.4f, 0.3f, index, 16);
    }
}
} // namespace brvl_stormhold::stormhold
