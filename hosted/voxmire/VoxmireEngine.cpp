/*
 * Turns layout, width and curve settings into per-band filter coefficients and gains, then runs
 * the bank one sample at a time in groups of four bands. prepare comes first, because the time
 * constants and sections depend on the rate it stores; setLayout then builds the bank, and
 * updateCoefficients redesigns it in place. At control rate, closePeriod turns the envelope sums
 * gathered by process into levels, and normalise turns those into gains. process reads two
 * ready-made products per band, gateScale and synthVolume, so whatever changes one of their
 * factors must also refresh the product.
 */
#include "hosted/voxmire/VoxmireEngine.h"

#include <algorithm>
#include <cmath>
#include <emmintrin.h>

namespace brvl_voxmire
{
namespace
{
constexpr double pi = 3.14159265358979323846;

float finiteOr (float v, float fallback) noexcept { return std::isfinite (v) ? v : fallback; }
// NaN passes straight through, since both comparisons are false, so callers apply finiteOr first.
float clampTo (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
float widthPoint (const float* curve, int i) noexcept { return clampTo (finiteOr (curve[i], 0.5f), 0.0f, 1.0f); }
} // namespace

namespace bandmath
{
bool isChromatic (const VoxmireLayout& l) noexcept { return l.chromatic && l.numBands == 133; }

// Ratio between neighbouring centres, with n bands making n - 1 steps: 16 bands from 80 to 12000
// Hz give 150^(1/15), about 1.397. It must stay above 1, because bandQ divides by sqrt(r) -
// 1/sqrt(r); hence the 1 Hz minimum span and the fixed 2.0 for a single band.
double spacingRatio (const VoxmireLayout& l) noexcept
{
    if (isChromatic (l))
        return std::pow (2.0, 1.0 / 12.0);
    if (l.numBands < 2)
        return 2.0;
    const double f0 = std::max ((double) l.freqStart, 20.0);
    const double f1 = std::max ((double) l.freqEnd, f0 + 1.0);
    return std::pow (f1 / f0, 1.0 / (double) (l.numBands - 1));
}

// With the lock, band 69 lands on 440 Hz and band 132 near 16744 Hz. Otherwise the centres are
// evenly spaced in log frequency. Indices past the last used band clamp to t = 1 and so get the
// end frequency, which matters because setLayout asks for all 256.
double centreFrequency (const VoxmireLayout& l, int i) noexcept
{
    if (isChromatic (l) && i < 133)
        return 440.0 * std::pow (2.0, ((double) i - 69.0) / 12.0);
    const double f0 = std::max ((double) l.freqStart, 20.0);
    const double f1 = std::max ((double) l.freqEnd, f0 + 1.0);
    const double t = l.numBands < 2 ? 0.0 : std::clamp ((double) i / (double) (l.numBands - 1), 0.0, 1.0);
    return f0 * std::exp (t * std::log (f1 / f0));
}

// At curve 0.5 and width 1 the shape factor is 1.25 / 1.25 = 1 and the bandwidth equals the band
// spacing: semitone steps give a Q of about 17.3. Curve 0 raises that to about 27.7, curve 1
// lowers it to about 6.9, and width 2 halves it.
double bandQ (double r, float curve, float width) noexcept
{
    const double b = clampTo (finiteOr (curve, 0.5f), 0.0f, 1.0f);
    const double shape = 2.0 - 1.5 * b;
    const double sr = std::sqrt (r);
    const double w = std::max ((double) finiteOr (width, 1.0f), 0.05);
    return std::max ((shape / 1.25) * (1.0 / (sr - 1.0 / sr)) / w, 0.1);
}

// Solves sin(w) / 2Q = minDamping for Q. At 20 Hz and 48 kHz the ceiling is about 2745.
double heldQ (double q, double w) noexcept { return std::min (q, std::sin (w) / (2.0 * minDamping)); }

namespace
{
double shapeOf (float curve) noexcept { return 2.0 - 1.5 * (double) clampTo (finiteOr (curve, 0.5f), 0.0f, 1.0f); }
// Shared divisor of both gains: it grows with the band count and shrinks as Q rises. The floor of
// 1 takes effect for one or two bands; 16 bands at curve 0.5 give 5.6 * 2 * 1.25 / q = 14 / q.
double spreadOf (int n, float curve, double q) noexcept
{
    return std::max (0.35 * (double) n, 1.0) * 2.0 * shapeOf (curve) / q;
}
} // namespace

// The shape factor cancels against the one inside spreadOf, so the curve acts here through q
// alone. The frequency term is 1 at 1 kHz and rises by about 1.23 per octave.
double analysisGain (int n, int m, float curve, double q, double fc) noexcept
{
    return std::sqrt (shapeOf (curve)) * std::sqrt ((double) m) * std::pow (fc / 1000.0, 0.3)
           / std::sqrt (spreadOf (n, curve, q));
}

double synthesisGain (int n, float curve, double q) noexcept { return 3.0 / std::pow (spreadOf (n, curve, q), 0.75); }

// One-pole coefficient: 10 ms at 48 kHz is 480 samples, giving about 0.9979. Times under one
// sample count as one, so 0 ms gives exp(-1), about 0.37, instead of a division by zero.
float envelopeCoefficient (float ms, double sampleRate) noexcept
{
    return (float) std::exp (-1.0 / std::max ((double) ms * 0.001 * sampleRate, 1.0));
}

// A 0.4 s time constant expressed per period, so the smoothing speed does not depend on how often
// the host updates: 480 samples at 48 kHz keep about 0.975.
double levelSmoothing (int period, double sampleRate) noexcept
{
    return std::exp (-(double) std::max (period, 1) / (0.4 * sampleRate));
}

// Value and slope both match at 0.8, so the curve has no corner there. An input of 1.0 comes out
// near 0.952.
float gateKnee (float g) noexcept { return g > 0.8f ? 0.8f + 0.2f * std::tanh ((g - 0.8f) / 0.2f) : g; }

// Works out to (4e)^-(1 - 1/r): an envelope of 1 at ratio 20 gives about 0.27, or -11.4 dB. The
// early return keeps quieter signals from being boosted by the same formula.
float compressorGain (float e, float r) noexcept
{
    if (e <= 0.25f)
        return 1.0f;
    return (float) std::pow (10.0, -(1.0 - 1.0 / (double) r) * 20.0 * std::log10 (4.0 * (double) e) / 20.0);
}
} // namespace bandmath

//==============================================================================
VoxmireEngine::VoxmireEngine()
{
    std::fill (std::begin (centre), std::end (centre), 440.0f);
    std::fill (std::begin (normGain), std::end (normGain), 1.0f);
    // setLayout applies this stored curve, so bands play at unity until the host supplies its own.
    std::fill (std::begin (volume), std::end (volume), 1.0f);
}

void VoxmireEngine::prepare (double sampleRate) noexcept
{
    fs = sampleRate > 0.0 && std::isfinite (sampleRate) ? sampleRate : 44100.0;
    compressorEnvelope = 0.0f;
    std::fill (std::begin (smoothed), std::end (smoothed), 0.0f);
    layout.numBands = -1; // whatever comes next rebuilds
    // The rate is not among the values updateCoefficients compares, so the old design has to be
    // marked stale here.
    designValid = false;
}

bool VoxmireEngine::setLayout (const VoxmireLayout& wanted, int m, float width, const float* widthCurve) noexcept
{
    // Order, width and curve are ignored when the layout is unchanged; those changes go through
    // updateCoefficients.
    if (wanted == layout)
        return false;
    layout = wanted;
    layout.numBands = std::clamp (layout.numBands, 1, maxBands);
    order = std::clamp (m, 1, maxOrder);
    // Centres come before the design loop, which reads them. Both loops cover all 256 bands,
    // because process also runs the unused lanes of the last group of four.
    for (int i = 0; i < maxBands; ++i)
        centre[i] = (float) bandmath::centreFrequency (layout, i);
    for (int i = 0; i < maxBands; ++i)
        design (i, layout.numBands, order, width, widthPoint (widthCurve, i));
    designValid = true;
    designedOrder = order;
    designedWidth = width;
    for (int i = 0; i < maxBands; ++i)
        designedCurve[i] = widthPoint (widthCurve, i);
    ++designs;
    clearBank();
    std::fill (std::begin (levelSum), std::end (levelSum), 0.0f);
    std::fill (std::begin (lastLevel), std::end (lastLevel), 0.0f);
    periodSamples = 0;
    refreshGateScale();
    setVolumeCurve (volume);
    return true;
}

// Compares the clamped curve points of the used bands, so raw values of 1.2 and 1.5 both count as
// 1 and cause no redesign.
void VoxmireEngine::updateCoefficients (int m, float width, const float* widthCurve) noexcept
{
    m = std::clamp (m, 1, maxOrder);
    order = m;
    const int n = layout.numBands < 1 ? 1 : layout.numBands;
    bool same = designValid && m == designedOrder && width == designedWidth;
    for (int i = 0; same && i < n; ++i)
        same = widthPoint (widthCurve, i) == designedCurve[i];
    if (same)
        return;
    for (int i = 0; i < n; ++i)
    {
        designedCurve[i] = widthPoint (widthCurve, i);
        design (i, n, m, width, designedCurve[i]);
    }
    designValid = true;
    designedOrder = m;
    designedWidth = width;
    ++designs;
    refreshGateScale();
    setVolumeCurve (volume);
}

// Needs layout and centre[i] set beforehand. Both gains are taken from the held Q, so they match
// the section that is actually built.
void VoxmireEngine::design (int i, int n, int m, float width, float curve) noexcept
{
    // Staying below half the sample rate keeps sin(w), and with it alpha, above zero.
    const double f = std::clamp ((double) centre[i], 20.0, 0.499 * fs);
    const double w = 2.0 * pi * f / fs;
    const double Q = bandmath::heldQ (bandmath::bandQ (bandmath::spacingRatio (layout), curve, width), w);
    q[i] = (float) Q;
    analysis[i] = (float) bandmath::analysisGain (n, m, curve, Q, centre[i]);
    synthesis[i] = (float) bandmath::synthesisGain (n, curve, Q);
    // Band-pass with 0 dB peak gain, divided through by a0. For 1 kHz at 48 kHz and Q 17.3, alpha
    // is about 0.00377, b0 0.00376 and a2 0.9925.
    const double alpha = std::sin (w) / (2.0 * Q);
    const double a0 = 1.0 + alpha;
    b0[i] = (float) (alpha / a0);
    a1[i] = (float) (-2.0 * std::cos (w) / a0);
    a2[i] = (float) ((1.0 - alpha) / a0);
}

std::array<float, 5> VoxmireEngine::getSection (int i) const noexcept { return { b0[i], 0.0f, -b0[i], a1[i], a2[i] }; }

void VoxmireEngine::setEnvelopeTimes (float attackMs, float releaseMs) noexcept
{
    attack = bandmath::envelopeCoefficient (attackMs, fs);
    release = bandmath::envelopeCoefficient (releaseMs, fs);
}

void VoxmireEngine::setVolumeCurve (const float* v) noexcept
{
    // setLayout and updateCoefficients pass the member array itself, only to rebuild synthVolume
    // after the synthesis gains changed.
    if (v != volume)
        for (int i = 0; i < maxBands; ++i)
            volume[i] = clampTo (finiteOr (v[i], 1.0f), 0.0f, 1.2f);
    // Bands past n share a lane with used ones: their part of the sum is 0.
    for (int i = 0; i < maxBands; ++i)
        synthVolume[i] = i < layout.numBands ? synthesis[i] * volume[i] : 0.0f;
}

void VoxmireEngine::setBandVolumes (const float* v) noexcept
{
    const int n = std::clamp (layout.numBands, 0, maxBands);
    for (int i = 0; i < n; ++i)
    {
        volume[i] = clampTo (finiteOr (v[i], 1.0f), 0.0f, 1.2f);
        synthVolume[i] = synthesis[i] * volume[i];
    }
}

void VoxmireEngine::closePeriod() noexcept
{
    const float scale = periodSamples > 0 ? 1.0f / (float) periodSamples : 0.0f;
    for (int i = 0; i < maxBands; ++i)
    {
        // Lanes past the last band may have gathered a sum in process, so their level is forced to
        // 0.
        lastLevel[i] = i < layout.numBands ? levelSum[i] * scale : 0.0f;
        levelSum[i] = 0.0f;
    }
    periodSamples = 0;
}

// Reads the levels closePeriod left, so that must run first. With smoothed levels 0.1 and 0.3 the
// mean is 0.2: amount 1 gives gains 2 and 0.667, amount 0.5 gives 1.5 and 0.833. The history is
// updated even at amount 0.
void VoxmireEngine::normalise (float k, int period) noexcept
{
    const int n = std::clamp (layout.numBands, 1, maxBands);
    const double beta = bandmath::levelSmoothing (period, fs);
    double sum = 0.0;
    int counted = 0;
    for (int i = 0; i < n; ++i)
    {
        smoothed[i] = (float) (beta * smoothed[i] + (1.0 - beta) * lastLevel[i]);
        if (! std::isfinite (smoothed[i]))
            smoothed[i] = 0.0f;
        // Near-silent bands stay out of the mean, which they would otherwise drag down.
        if (smoothed[i] > 1.0e-7f)
        {
            sum += smoothed[i];
            ++counted;
        }
    }
    const float mean = counted > 0 ? (float) (sum / counted) : 0.0f;
    k = finiteOr (k, 0.0f);
    for (int i = 0; i < n; ++i)
        normGain[i] = (mean < 1.0e-8f || k < 0.001f)
                          ? 1.0f
                          : 1.0f + k * (clampTo (mean / std::max (smoothed[i], 1.0e-7f), 0.1f, 10.0f) - 1.0f);
    refreshGateScale();
}

void VoxmireEngine::refreshGateScale() noexcept
{
    for (int i = 0; i < maxBands; ++i)
        gateScale[i] = 4.0f * analysis[i] * normGain[i];
}

// An amount of 0.5 gives ratio 10.5 and +5 dB make-up. Attack is 5 ms and release 100 ms at the
// stored rate, so call this again after prepare.
void VoxmireEngine::setCompression (float c) noexcept
{
    compression = finiteOr (c, 0.0f);
    ratio = 1.0f + 19.0f * compression;
    makeUp = (float) std::pow (10.0, 10.0 * (double) compression / 20.0);
    compAttack = (float) std::exp (-1.0 / (0.005 * fs));
    compRelease = (float) std::exp (-1.0 / (0.1 * fs));
}

void VoxmireEngine::setMix (float d, float db) noexcept
{
    dryWet = finiteOr (d, 1.0f);
    gain = (float) std::pow (10.0, (double) finiteOr (db, 0.0f) / 20.0);
}

// Clears all four sections whatever the order, because raising the order later does not clear the
// sections it brings in.
void VoxmireEngine::clearBank() noexcept
{
    for (auto& cascade : s1)
        for (auto& section : cascade)
            std::fill (std::begin (section), std::end (section), 0.0f);
    for (auto& cascade : s2)
        for (auto& section : cascade)
            std::fill (std::begin (section), std::end (section), 0.0f);
    std::fill (std::begin (env), std::end (env), 0.0f);
}

void VoxmireEngine::resetStates() noexcept
{
    clearBank();
    compressorEnvelope = 0.0f;
}

// One envelope follows the louder channel and one gain drives both, so the stereo balance is kept.
void VoxmireEngine::compress (float& wetL, float& wetR) noexcept
{
    const float p = std::max (std::abs (wetL), std::abs (wetR));
    const float a = p > compressorEnvelope ? compAttack : compRelease;
    compressorEnvelope = a * compressorEnvelope + (1.0f - a) * p;
    const float g = bandmath::compressorGain (compressorEnvelope, ratio) * makeUp;
    wetL *= g;
    wetR *= g;
}

void VoxmireEngine::process (float cL, float cR, float mL, float mR, float& outL, float& outR) noexcept
{
    cL = finiteOr (cL, 0.0f);
    cR = finiteOr (cR, 0.0f);
    const float x = (finiteOr (mL, 0.0f) + finiteOr (mR, 0.0f)) * 0.5f;

    const int n = layout.numBands < 1 ? 1 : layout.numBands;
    // Rounds up to whole groups: 133 bands run as 34 groups, or 136 lanes.
    const int groups = (n + 3) / 4;
    const int m = order;
    const __m128 signMask = _mm_set1_ps (-0.0f);
    const __m128 one = _mm_set1_ps (1.0f), knee = _mm_set1_ps (0.8f);
    const __m128 att = _mm_set1_ps (attack), rel = _mm_set1_ps (release);
    const __m128 vx = _mm_set1_ps (x), vl = _mm_set1_ps (cL), vr = _mm_set1_ps (cR);
    __m128 sumL = _mm_setzero_ps(), sumR = _mm_setzero_ps();

    for (int g = 0; g < groups; ++g)
    {
        const int i = g * 4;
        // Aligned loads need 16-byte addresses, which the alignas arrays and an index in steps of
        // four provide.
        const __m128 B0 = _mm_load_ps (b0 + i), A1 = _mm_load_ps (a1 + i), A2 = _mm_load_ps (a2 + i);
        // The three cascades side by side: y = b0 x + s1; s1 = s2 - a1 y; s2 = -b0 x - a2 y.
        __m128 y = vx, l = vl, r = vr;
        for (int k = 0; k < m; ++k)
        {
            const auto section = [&] (int c, __m128 in) {
                float* p1 = s1[c][k] + i;
                float* p2 = s2[c][k] + i;
                const __m128 bx = _mm_mul_ps (B0, in);
                const __m128 out = _mm_add_ps (bx, _mm_load_ps (p1));
                // s1 takes the old s2, so it must be stored before s2 is overwritten.
                _mm_store_ps (p1, _mm_sub_ps (_mm_load_ps (p2), _mm_mul_ps (A1, out)));
                _mm_store_ps (p2, _mm_sub_ps (_mm_sub_ps (_mm_setzero_ps(), bx), _mm_mul_ps (A2, out)));
                return out;
            };
            y = section (0, y);
            l = section (1, l);
            r = section (2, r);
        }
        const __m128 e = _mm_andnot_ps (signMask, y);
        const __m128 previous = _mm_load_ps (env + i);
        const __m128 rising = _mm_cmpgt_ps (e, previous);
        // Picks the attack or release coefficient per lane through the comparison mask, without
        // branching.
        const __m128 a = _mm_or_ps (_mm_and_ps (rising, att), _mm_andnot_ps (rising, rel));
        const __m128 next = _mm_add_ps (_mm_mul_ps (_mm_sub_ps (one, a), e), _mm_mul_ps (a, previous));
        _mm_store_ps (env + i, next);
        _mm_store_ps (levelSum + i, _mm_add_ps (_mm_load_ps (levelSum + i), next));

        __m128 gate = _mm_mul_ps (next, _mm_load_ps (gateScale + i));
        // The scalar tanh path runs only when some lane exceeds 0.8; gateKnee returns the other
        // lanes unchanged.
        if (_mm_movemask_ps (_mm_cmpgt_ps (gate, knee)) != 0)
        {
            alignas (16) float lanes[4];
            _mm_store_ps (lanes, gate);
            for (float& lane : lanes)
                lane = bandmath::gateKnee (lane);
            gate = _mm_load_ps (lanes);
        }
        const __m128 weight = _mm_mul_ps (gate, _mm_load_ps (synthVolume + i));
        sumL = _mm_add_ps (sumL, _mm_mul_ps (weight, l));
        sumR = _mm_add_ps (sumR, _mm_mul_ps (weight, r));
    }
    ++periodSamples;

    alignas (16) float partsL[4], partsR[4];
    _mm_store_ps (partsL, sumL);
    _mm_store_ps (partsR, sumR);
    float wetL = (partsL[0] + partsL[1]) + (partsL[2] + partsL[3]);
    float wetR = (partsR[0] + partsR[1]) + (partsR[2] + partsR[3]);

    // A value that is not finite would stay in every section of the bank.
    if (! std::isfinite (wetL) || ! std::isfinite (wetR))
    {
        clearBank();
        // The sums may hold the same non-finite values, which closePeriod would pass on as levels.
        std::fill (std::begin (levelSum), std::end (levelSum), 0.0f);
        wetL = wetR = 0.0f;
    }
    if (compression > 0.001f)
    {
        compress (wetL, wetR);
        if (! std::isfinite (compressorEnvelope))
            compressorEnvelope = 0.0f;
    }
    // The output gain scales dry and wet alike.
    outL = ((1.0f - dryWet) * cL + dryWet * wetL) * gain;
    outR = ((1.0f - dryWet) * cR + dryWet * wetR) * gain;
}
} // namespace brvl_voxmire
