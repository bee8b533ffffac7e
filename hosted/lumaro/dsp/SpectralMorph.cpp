/*
 * Renders one wavetable frame with a spectral effect applied. renderSpectralMorph clears the
 * caller's buffer, lets the function chosen by kind write bins up to the harmonic limit straight
 * into it, runs the inverse transform in place and repeats samples at both ends of the cycle. The
 * helpers read the source through Frame as separate magnitudes, phasors and angles, and clean
 * their amounts with safe() because they feed indices and divisions. renderMorphedFrame is the
 * entry that asks for the full harmonic range and supplies a default random table.
 */
#include "hosted/lumaro/dsp/SpectralMorph.h"

#include "engine/RealFft.h"
#include "hosted/lumaro/dsp/FrameRender.h"
#include "hosted/lumaro/dsp/RandomValues.h"
#include "hosted/lumaro/dsp/SpectralGainTables.h"
#include "hosted/lumaro/engine/OscillatorAmounts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

namespace brvl_lumaro::rozoz
{
namespace
{
using cf = std::complex<float>;
constexpr int kLastBin = kWaveFrameBins - 1;
constexpr float kTwoPi = 6.2831855f;

// The NaN test has to come first: std::clamp would hand a NaN straight through. Infinities are
// clamped to the nearer bound.
float safe (float x, float lo, float hi, float fallback)
{
    if (std::isnan (x))
        return fallback;
    return std::clamp (x, lo, hi);
}

// A view of one stored frame that holds only a reference, so the wavetable data must outlive it.
// Magnitudes and angles are stored with a stride of two floats, so bin k is found at 2 * k just as
// it is in the interleaved phasors.
struct Frame
{
    const Wavetable::FrameData& d;
    float amp (int k) const { return loadRelaxed (d.magnitudes + 2 * k); }
    cf phasor (int k) const { return { loadRelaxed (d.phasors + 2 * k), loadRelaxed (d.phasors + 2 * k + 1) }; }
    float angle (int k) const { return loadRelaxed (d.angles + 2 * k); }
    cf bin (int k) const { return amp (k) * phasor (k); }
};

// Reads a curve of 2048 points at y in 0..1. Without a curve it is a triangle, 0 at both ends and
// 1 at y = 0.5. The index stops at 2046, so y = 1 reads point 2047 through a fraction of 1.
float curveAt (const float* curve, float y)
{
    if (curve == nullptr)
        return 1.0f - std::abs (2.0f * y - 1.0f);
    const float p = safe (y, 0.0f, 1.0f, 0.0f) * 2047.0f;
    const int n = std::min ((int) p, 2046);
    return curve[n] + (curve[n + 1] - curve[n]) * (p - (float) n);
}

// The 0.5 for a missing curve is the mean of the triangle curveAt uses in its place; the two have
// to change together.
float curveMean (const float* curve)
{
    if (curve == nullptr)
        return 0.5f;
    double sum = 0.0;
    for (int i = 0; i < 2048; ++i)
        sum += curve[i];
    return (float) (sum / 2048.0);
}

float frac (float x) { return x - std::floor (x); }

// `asked` is the harmonic limit as given (the display asks for 1025): the
// harmonic stretch counts its source harmonics from it, while only bins up
// to `limit` are written.
void stretch (const Frame& f, cf* out, int limit, int asked, float amount, bool harmonic)
{
    out[0] = f.bin (0);
    // The lower bounds keep the ratio above zero, which the division and the logarithm below rely
    // on.
    const float m = harmonic ? safe (amount, 1.0f / 64.0f, 64.0f, 1.0f) : safe (amount, 1.0e-4f, 1.0e4f, 1.0f);
    const int last = harmonic ? (int) std::min ((float) (asked - 1) / m + 1.0f, (float) kLastBin) : kLastBin;
    const int reach = harmonic ? asked : limit;
    const float bend = fastLog2 (m);
    for (int k = 1; k <= last; ++k)
    {
        // The inharmonic step is k^(0.1 * log2 m), so the spread widens with harmonic number: for
        // m = 2 it is 1 at k = 1, about 1.41 at k = 32 and 2 at k = 1024. Harmonic 1 stays at
        // position 1 in both modes.
        const float step = harmonic ? m : fastExp2 (0.1f * fastLog2 ((float) k) * bend);
        const float p = std::max (1.0f, 1.0f + (float) (k - 1) * step);
        if (p >= (float) (reach + 1))
        {
            if (harmonic)
                continue;
            break;
        }
        // A position between two bins is shared by them: m = 1.5 puts harmonic 2 at 2.5, half in
        // bin 2 and half in bin 3. Several harmonics can land in one bin, so the bins are summed,
        // which needs the output cleared beforehand.
        const int h = (int) p;
        const float t = p - (float) h;
        const cf v = f.bin (k);
        if (h <= limit)
            out[h] += (1.0f - t) * v;
        if (h + 1 <= limit)
            out[h + 1] += t * v;
    }
}

// Output bin k reads the source spectrum at position k * m and is scaled by m. The loop ends where
// that position would pass bin 1024; the bins after it keep the zeros they were cleared to.
void formantShift (const Frame& f, cf* out, int limit, float amount)
{
    const float m = safe (amount, 1.0e-6f, 1.0e6f, 1.0f);
    const int n = (int) std::min (1024.0f / m, (float) limit);
    auto sourceBin = [&] (int k) { return k <= kLastBin ? f.bin (k) : cf(); };
    for (int k = 1; k <= n; ++k)
    {
        const float s = std::max (1.0f, (float) k * m);
        const int h = (int) s;
        // Moves down to a bin of the same parity as k and interpolates over two bins, so even and
        // odd harmonics never mix and a frame with odd harmonics only keeps that character. For k
        // = 3 and m = 1.5, s is 4.5, k0 is 3 and t is 0.75 between bins 3 and 5.
        const int k0 = h - ((k + h) % 2);
        const float t = (s - (float) k0) * 0.5f;
        const cf a = sourceBin (k0), b = sourceBin (k0 + 2);
        out[k] = m * (a + (b - a) * t);
    }
}

// Carries a running level up the spectrum, separately for even and odd bins, while every bin keeps
// its own phase. At amount 0 the level is simply each bin's own magnitude. At 0.5 bin 2 gets half
// its own magnitude plus a quarter of bin 0's.
void smear (const Frame& f, cf* out, int limit, float amount)
{
    const float m = safe (amount, 0.0f, 1.0f, 0.0f);
    for (int parity = 0; parity < 2; ++parity)
    {
        if (parity > limit)
            break;
        out[parity] = (1.0f - m) * f.bin (parity);
        float s = f.amp (2 + parity) + ((1.0f - m) * f.amp (parity) - f.amp (2 + parity)) * m;
        for (int j = 1; 2 * j + parity <= limit; ++j)
        {
            const int k = 2 * j + parity;
            out[k] = s * f.phasor (k);
            const float next = k + 2 <= kLastBin ? f.amp (k + 2) : 0.0f;
            // s still holds the level just written, so the carried part is based on the smeared
            // bin, not the source. Its factor shrinks towards 1 going up: 1.25 at j = 1, 1.125 at
            // j = 2.
            s = next + (((float) j + 0.25f) / (float) j * s - next) * m;
        }
    }
}

void randomAmplitudes (const Frame& f, cf* out, int limit, float amount, const RandomValues* random)
{
    const float m = safe (amount, 0.0f, 15.0f, 0.0f);
    if (random == nullptr)
    {
        for (int k = 0; k <= limit; ++k)
            out[k] = f.bin (k);
        return;
    }
    // The amount picks two neighbouring rows and the fraction between them. Stopping at 14 keeps
    // row 15 as the last one read: it starts at entry 3843 and bin 1024 needs entry 4355, within
    // the table's 4360.
    const int e = std::min ((int) m, 14);
    const float t = m - (float) e;
    const float* table = reinterpret_cast<const float*> (random->data());
    const float* rowA = table + 4 * ((1025 * e) / 4);
    const float* rowB = table + 4 * ((1025 * (e + 1)) / 4);
    // Table values lie in -1..1. Amount 0 gives a gain of 1 for any value; at amount 2 a value of
    // -0.75 gives 0.5 * 3 = 1.5, and values of -0.5 or more silence the bin.
    auto gain = [m] (float r) { return std::max (1.0f - m - m * r, 0.0f) * (m + 1.0f); };
    for (int k = 0; k <= limit; ++k)
    {
        // Each four-lane entry serves two bins through lanes 0 and 2: bin 5 reads float 10, lane 2
        // of entry 2.
        const int at = 4 * (k / 2) + 2 * (k & 1);
        const float g = gain (rowA[at]) + (gain (rowB[at]) - gain (rowA[at])) * t;
        out[k] = std::min (g * f.amp (k), 1024.0f) * f.phasor (k);
    }
}

// Fades odd bins out while each even bin moves towards bin k / 2. At amount 1 the source spectrum
// therefore sits an octave higher, on even bins only.
void shepard (const Frame& f, cf* out, int limit, float amount)
{
    const float m = safe (amount, 0.0f, 1.0f, 0.0f);
    for (int k = 0; k <= limit; ++k)
    {
        if (k & 1)
        {
            out[k] = (1.0f - m) * f.bin (k);
            continue;
        }
        const float a = f.amp (k), b = f.amp (k / 2);
        const float level = a + (b - a) * m;
        // Bins of similar level (within a factor of two) turn through the angle between them and
        // so keep their level, where a straight phasor mix would dip as the phases oppose. The
        // offsets keep the ratio finite and make two silent bins count as equal.
        const float ratio = (a + 0.001f) / (b + 0.001f);
        if (ratio > 0.5f && ratio < 2.0f)
        {
            const float from = f.angle (k) / kTwoPi;
            float delta = f.angle (k / 2) / kTwoPi - from;
            // Only whole turns are taken off, so amount 1 still ends on the phase of bin k / 2.
            delta -= 2.0f * (float) ((((int) delta) + 1) / 2);
            const float psi = kTwoPi * (from + m * delta);
            out[k] = level * cf (std::cos (psi), std::sin (psi));
        }
        else
        {
            const cf p = f.phasor (k), q = f.phasor (k / 2);
            out[k] = level * (p + (q - p) * m);
        }
    }
}

// Reads each harmonic from a different frame, further along for higher harmonics. Needs at least
// two frames, since the clamp below would otherwise get an upper bound under its lower one; the
// caller diverts tables with a single frame.
void timeSkew (const SpectralMorphInput& in, cf* out, int limit)
{
    const int frames = in.data->frame_count;
    const float m = safe (in.amount, 0.0f, 16.0f, 0.0f);
    for (int k = 1; k <= limit; ++k)
    {
        const float o = (std::log2 ((float) k) / 11.0f * m + (float) in.frame / 256.0f) * 0.5f;
        // Folds the frame position back at 256, so 300 reads 212 and nothing jumps from the last
        // frame to the first. With amount 0 the result is the requested frame itself, and harmonic
        // 1 stays there at any amount.
        const float v = 256.0f * (1.0f - std::abs (1.0f - 2.0f * frac (o)));
        const int n = std::clamp ((int) v, 0, frames - 2);
        // Past the table's last frame the weight is held at 1, so a short table repeats its last
        // frame instead of extrapolating.
        const float w = std::min (v - (float) n, 1.0f);
        const Frame a { in.data->frames[(size_t) n] }, b { in.data->frames[(size_t) n + 1] };
        const float level = a.amp (k) + (b.amp (k) - a.amp (k)) * w;
        const cf pa = a.phasor (k), pb = b.phasor (k);
        out[k] = level * (pa + (pb - pa) * w);
    }
}

// (k / 24.13 + 1)^1.052 per harmonic, built with the program.
const std::array<float, kWaveFrameBins>& compressCurve()
{
    static const auto curve = [] {
        std::array<float, kWaveFrameBins> c {};
        for (int k = 0; k < kWaveFrameBins; ++k)
            c[(size_t) k] = std::pow ((float) k / 24.13f + 1.0f, 1.052f);
        return c;
    }();
    return curve;
}
[[maybe_unused]] const auto& compressCurveAtStartUp = compressCurve();

void dataCompress (const Frame& f, cf* out, int limit, float amount)
{
    const auto& curves = compressCurve();
    const float threshold = safe (amount, 0.0f, 1.0f, 0.0f) * 0.2286f * 1024.0f;
    for (int k = 1; k <= limit; ++k)
    {
        float g = 1.0f;
        if (threshold > 0.0f)
        {
            const float curve = curves[(size_t) k];
            // A soft gate: a harmonic is silent up to 0.94 times its threshold and full from 1.06
            // times. The rising curve lowers the threshold for higher harmonics: at amount 1
            // harmonic 24 has a threshold near 113, so it fades in between about 106 and 120.
            g = std::clamp ((f.amp (k) / (threshold / curve) - 0.94f) * 8.333334f, 0.0f, 1.0f);
        }
        out[k] = g * f.bin (k);
    }
}

void spectralFilter (const SpectralMorphInput& in, const Frame& f, cf* out, int limit)
{
    const float m = safe (in.amount, 0.0f, 1.0f, 0.0f), phase = safe (in.phase, 0.0f, 1.0f, 0.5f);
    const float d = std::exp2 (-3.0f * phase);
    // The band is measured in octaves: its centre moves from 0 to 10.67 with the amount, and its
    // half width shrinks from 10 at phase 0 to 1.25 at phase 1.
    const float centre = m * 10.666667f, half = 10.0f * d;
    const float boost = std::min (d, m) + 1.0f;
    const float c = spectral_gains::filterNormalisation (m, phase);
    const float blend = std::clamp (2.0f * c * c, 0.0f, 1.0f);
    const auto [below, above] = spectral_gains::harmonicWeights (centre - half, centre + half);
    const float w = std::max (below + above, 1.0e-9f);
    const float mean = curveMean (in.curve);
    const float s0 = in.curve != nullptr ? curveAt (in.curve, 0.0f) : 0.0f;
    const float s1 = in.curve != nullptr ? curveAt (in.curve, 1.0f) : 0.0f;
    // Estimates the curve's level over the spectrum from its mean inside the band and its end
    // values outside, weighted by the harmonics on either side. A flat curve of value q gives q
    // whatever the blend. The floor below limits the gain when the curve is near zero.
    const float energy = blend * mean + (s0 * below + s1 * above) * (1.0f - blend) / w;
    const float scale = boost / std::sqrt (std::max (energy, 1.0e-6f));
    for (int k = 1; k <= limit; ++k)
    {
        // Harmonics outside the band take the curve's end values, which are 0 for the default
        // triangle, so there they vanish.
        const float y = std::clamp (0.5f + (std::log2 ((float) k) - centre) * 0.5f / half, 0.0f, 1.0f);
        out[k] = std::min (scale * f.amp (k) * curveAt (in.curve, y), 1024.0f) * f.phasor (k);
    }
}

void combSweep (const SpectralMorphInput& in, const Frame& f, cf* out, int limit, bool logarithmic)
{
    const float m = safe (in.amount, 0.0f, 1.0f, 0.0f), phase = safe (in.phase, 0.0f, 1.0f, 0.5f);
    const float norm = 1.0f / std::sqrt (std::max (curveMean (in.curve), 1.0e-6f));
    // One period of the curve spans 640 harmonics at amount 0 and 10 at amount 1 in the linear
    // sweep, or 10 octaves down to 1.25 in the logarithmic one. Phase slides the pattern, and 0
    // and 1 give the same result.
    const float step = m * 0.0984375f + 0.0015625f, spread = m * 0.7f + 0.1f;
    for (int k = 1; k <= limit; ++k)
    {
        const float y = logarithmic ? frac (std::log2 ((float) k) * spread + phase) : frac ((float) k * step + phase);
        out[k] = std::min (f.amp (k) * curveAt (in.curve, y) * norm, 1024.0f) * f.phasor (k);
    }
}
} // namespace

const float* renderSpectralMorph (int kind, const SpectralMorphInput& in, float* buffer, brimvale::RealFft& fft) noexcept
{
    float* cycleStart = buffer + FrameRender::kPadding;
    cf* out = reinterpret_cast<cf*> (cycleStart);
    // Has to precede the effects: stretch adds into the bins, and formantShift may leave the upper
    // ones unwritten.
    std::fill (out, out + kWaveFrameBins, cf());
    const int frameCount = in.data != nullptr ? in.data->frame_count : 0;
    if (frameCount < 1)
        return FrameRender::silentFrame();
    const int asked = std::clamp (in.harmonics, 0, kWaveFrameBins);
    const int limit = std::min (asked, kLastBin);
    const Frame f { in.data->frames[(size_t) std::clamp (in.frame, 0, frameCount - 1)] };
    const float m = in.amount;
    if (kind == (int) SpectralMorph::TimeSkew && frameCount <= 1)
        kind = 0;

    // Bins 1..limit as the kind asks, bin 0 the frame's own; nothing above
    // the limit, so no partial passes half the base rate.
    out[0] = f.bin (0);
    switch (kind)
    {
        case (int) SpectralMorph::Vocode:
        case (int) SpectralMorph::FormantScale: formantShift (f, out, limit, m); break;
        case (int) SpectralMorph::HarmonicStretch: stretch (f, out, limit, asked, m, true); break;
        case (int) SpectralMorph::InharmonicStretch: stretch (f, out, limit, asked, m, false); break;
        case (int) SpectralMorph::Smear: smear (f, out, limit, m); break;
        case (int) SpectralMorph::RandomAmplitudes: randomAmplitudes (f, out, limit, m, in.random); break;
        case (int) SpectralMorph::LowPass:
        {
            // The cutoff bin is faded by the fraction: amount 0.35 gives x of about 12.3, so bins
            // up to 11 pass whole and bin 12 at about 0.3.
            const float x = std::min (fastExp2 (10.0f * safe (m, 0.0f, 1.0f, 0.0f)) + 1.0f, (float) (limit + 1));
            for (int k = 0; k <= limit; ++k)
                out[k] = std::clamp (x - (float) k, 0.0f, 1.0f) * f.bin (k);
            break;
        }
        case (int) SpectralMorph::HighPass:
        {
            // The mirror of the low pass. At amount 1 x reaches the cap of limit + 1, which
            // silences even the highest bin.
            const float x = std::min (fastExp2 (10.0f * safe (m, 0.0f, 1.0f, 0.0f)) * 1.0009756f, (float) (limit + 1));
            for (int k = 0; k <= limit; ++k)
                out[k] = std::clamp ((float) k + 1.0f - x, 0.0f, 1.0f) * f.bin (k);
            break;
        }
        case (int) SpectralMorph::PhaseDisperse:
        {
            const float a = safe (m, -1.0f, 1.0f, 0.0f);
            for (int k = 0; k <= limit; ++k)
            {
                const float d = (float) (k - 24);
                // Zero for harmonics 1 and 47 (23 squared is 529), so the fundamental keeps its
                // phase; only phases change, never magnitudes.
                const float theta = a * (d * d - 529.0f);
                out[k] = f.bin (k) * cf (std::cos (theta), std::sin (theta));
            }
            break;
        }
        case (int) SpectralMorph::ShepardTone: shepard (f, out, limit, m); break;
        case (int) SpectralMorph::TimeSkew: timeSkew (in, out, limit); break;
        case (int) SpectralMorph::DataCompress: dataCompress (f, out, limit, m); break;
        case (int) SpectralMorph::SpectralFilter: spectralFilter (in, f, out, limit); break;
        case (int) SpectralMorph::SpectralFlanger: combSweep (in, f, out, limit, false); break;
        case (int) SpectralMorph::SpectralPhaser: combSweep (in, f, out, limit, true); break;
        case (int) SpectralMorph::SpectralContrast:
        {
            // The fallback of 0.5 is the flat middle of the contrast table, where the gain is 1.
            const float a = safe (m, 0.0f, 1.0f, 0.5f);
            for (int k = 1; k <= limit; ++k)
                out[k] = f.bin (k) * spectral_gains::contrastGain (a, (float) k, f.amp (k) / 1024.0f);
            break;
        }
        default:
            for (int k = 1; k <= limit; ++k)
                out[k] = f.bin (k);
            break;
    }
    std::fill (out + limit + 1, out + kWaveFrameBins, cf());

    fft.inverseInPlace (cycleStart);
    for (int i = 0; i < FrameRender::kPadding; ++i)
    {
        buffer[i] = cycleStart[kWaveFrameSize - FrameRender::kPadding + i];
        cycleStart[kWaveFrameSize + i] = cycleStart[i];
    }
    // A reader at position i finds samples i - 1 to i + 2 from here: position 0 starts with the
    // copy of sample 2047.
    return buffer + FrameRender::kPadding - 1;
}

const float* renderMorphedFrame (int kind, float amount, const Wavetable::WavetableData& data, int frame, float* buffer,
                                 brimvale::RealFft& fft, const RandomValues* random, float phase, const float* curve)
{
    // The first call fetches the table under a lock and may build it, even when the caller passes
    // its own, so that call does not belong on the audio thread.
    static const auto seed4 = RandomValues::getForSeed (4);
    SpectralMorphInput in;
    in.data = &data;
    in.frame = frame;
    in.amount = amount;
    in.harmonics = kWaveFrameBins;
    in.random = random != nullptr ? random : seed4.get();
    in.phase = phase;
    in.curve = curve;
    return renderSpectralMorph (kind, in, buffer, fft);
}
} // namespace brvl_lumaro::rozoz
