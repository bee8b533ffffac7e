/*
 * Distorts a stereo signal one frame per call. DriveModule turns its knobs into DriveSettings on
 * every sixteenth call and hands both channels to DriveStage::processPair. Tube then runs both
 * channels together in SSE registers, while the other modes go through each stage's own process.
 * Both routes tilt the tone, bend the signal, tilt back, remove DC, match loudness and mix in the
 * dry signal. They repeat the same arithmetic, so a change to curveInputs, shape, downsample or
 * finish belongs in processPair and finishPair too. prepare must run first, as it fills the filter
 * taps.
 */
#include "modules/fx/DriveModule.h"
#include "engine/ModuleRegistry.h"
#include "modules/filter/LaneTanh.h"

#include <algorithm>
#include <cmath>

namespace brimvale
{
DriveStage::DriveStage() { reset(); }

// Builds the 31 taps shared by the up- and downsampler, then the one-pole coefficients for this
// rate. The taps do not depend on the rate, which lets processPair use one stage's taps for both
// channels.
void DriveStage::prepare (double rate) noexcept
{
    sampleRate = (float) rate;
    float sum = 0.0f;
    for (int i = 0; i < taps; ++i)
    {
        const float e = (float) (i - 15);
        // Windowed sinc cutting at a quarter of the doubled rate, centred on tap 15. There e is 0
        // and the quotient would be 0/0, so its limit 0.5 is used.
        const float s = std::abs (e) < 0.000001f ? 0.5f : std::sin (e * 1.5707964f) / (e * 3.1415927f);
        const float w = 0.42f - 0.5f * std::cos (6.2831855f * (float) i / 30.0f)
                        + 0.08f * std::cos (12.566371f * (float) i / 30.0f);
        fir[i] = s * w;
        sum += fir[i];
    }
    for (auto& h : fir)
        h /= sum;

    const float fs = sampleRate;
    // Each coefficient is the share of the gap a one-pole closes per sample. 5026.5483 is 2 pi
    // times 800 Hz and 75.398224 is 2 pi times 12 Hz; the other two use time constants of 0.3 s
    // and 0.05 s.
    aTone = 1.0f - std::exp (-5026.5483f / fs);
    aEnv = 1.0f - std::exp (-1.0f / (0.3f * fs));
    aGain = 1.0f - std::exp (-1.0f / (0.05f * fs));
    aDc = 1.0f - std::exp (-75.398224f / fs);
    reset();
}

void DriveStage::reset() noexcept
{
    std::fill (std::begin (upRing), std::end (upRing), 0.0f);
    std::fill (std::begin (downRing), std::end (downRing), 0.0f);
    std::fill (std::begin (dryRing), std::end (dryRing), 0.0f);
    upIndex = downIndex = dryIndex = 0;
    // Makes the next derived() call go through derive even when the caller reports unchanged
    // settings.
    derivedFor = false;
    preLow = postLow = dcState = tapeState = crushHeld = 0.0f;
    // Starting full makes the first crushed sample take a fresh value rather than hold the 0.
    crushPhase = 1.0f;
    // Equal, nonzero powers give a ratio of 1, so automatic gain starts neutral.
    powerIn = powerOut = 0.000001f;
    autoGain = 1.0f;
}

// Writes v, returns the FIR over the ring, newest first. The ring runs
// backwards and keeps every value twice, so the taps read the past forwards
// without wrapping; the four running sums that keep the multiply-adds
// independent of each other are the four lanes of one register.
// The four running sums over the first 28 taps.
static void firParts (const float* h, const float* past, float* part) noexcept
{
    // Unaligned loads are needed because past can start at any ring position. Taps 28 to 30 are
    // left to the caller.
    __m128 parts = _mm_setzero_ps();
    for (int k = 0; k < 28; k += 4)
        parts = _mm_add_ps (parts, _mm_mul_ps (_mm_loadu_ps (h + k), _mm_loadu_ps (past + k)));
    _mm_storeu_ps (part, parts);
}

static float firStep (float* ring, int& index, const float* h, float v, bool evaluate) noexcept
{
    constexpr int taps = 31;
    // From index 0 this wraps to 30 and writes slots 30 and 61, so ring + 30 still has 31 values
    // in a row.
    index = index == 0 ? taps - 1 : index - 1;
    ring[index] = ring[index + taps] = v;
    if (! evaluate)
        return 0.0f;
    const float* past = ring + index;
    float part[4];
    firParts (h, past, part);
    // processPair adds in this same grouping. Float sums depend on their order, so regrouping here
    // would make the two routes differ.
    return (part[0] + part[1]) + (part[2] + part[3]) + h[28] * past[28] + h[29] * past[29] + h[30] * past[30];
}

const DriveStage::Derived& DriveStage::derive (const DriveSettings& s) noexcept
{
    const float drive = std::clamp (s.drive, 0.0f, 1.0f), tone = std::clamp (s.tone, -1.0f, 1.0f);
    const float bias = std::clamp (s.bias, 0.0f, 1.0f);
    auto& d = derivedValues;
    // The stored bias and drive start at -1, outside the clamped range, so the first call computes
    // both groups. After that the tanh and pow calls run only for a group whose inputs moved.
    if (bias != d.bias)
    {
        d.bias = bias;
        d.tubeOffset = std::tanh (0.6f * bias);
    }
    if (drive != d.drive || tone != d.tone || s.outputDb != d.outputDb)
    {
        d.drive = drive;
        d.tone = tone;
        d.outputDb = s.outputDb;
        // Drive 0.5 gives a gain of 10^0.8 = 6.3, drive 1 gives 39.8.
        d.gain = std::pow (10.0f, 1.6f * drive);
        // Tone 1 gives 2.83: the lows are divided by it and the highs multiplied before the curve,
        // and finish does the reverse.
        d.tilt = std::pow (2.0f, 1.5f * tone);
        // Drive 0 takes a new value each sample; drive 1 steps by 0.04, so a value is held for
        // about 25 samples. The levels fall over the same travel from 65536 to 8.
        d.crushStep = std::pow (0.04f, drive);
        d.crushLevels = std::pow (2.0f, 16.0f - 13.0f * drive);
        d.loudness = std::pow (1.0f + (d.gain - 1.0f) * 0.35f, -0.75f);
        d.output = std::pow (10.0f, s.outputDb / 20.0f);
    }
    return d;
}

// In Tape mode this moves tapeState, so a call from outside process changes what process gives
// next.
float DriveStage::shape (float v, const DriveSettings& s) noexcept { return shape (v, s, derive (s)); }

float DriveStage::shape (float v, const DriveSettings& s, const Derived& d) noexcept
{
    const float b = std::clamp (s.bias, 0.0f, 1.0f);
    switch (s.mode)
    {
        // tapeState averages each point with the past before the curve, which takes off highs. The
        // factors are 2/pi and pi/2, so small signals pass at unity and large ones approach 1 or
        // -1.
        case DriveSettings::tape: tapeState += (v - tapeState) * 0.5f; return 0.6366f * std::atan (1.5708f * tapeState);
        case DriveSettings::fuzz:
        {
            // The positive side bends back at c, the negative side clips at -1. With bias 0.25, c
            // is 0.9: v = 1 gives vf = 1.5, then 0.9 - 0.15 sin (0.6) = 0.815. The cap at 3 stops
            // the sine, so stronger input stays flat.
            const float vf = 1.5f * v, c = 1.0f - 0.4f * b;
            return vf > c ? c - 0.15f * std::sin (std::min (vf - c, 3.0f)) : std::max (vf, -1.0f);
        }
        case DriveSettings::tube:
        // Subtracting the offset keeps silence at 0: with v = 0 both terms are tanh (0.6 b).
        default: return std::tanh (v + 0.6f * b) - d.tubeOffset;
    }
}

// The twice-oversampled curve's two inputs for x: the tone tilt, then the
// upsampler's FIR after the driven sample and after the zero stuffed behind
// it. Only the driven samples are kept (each twice, newest first): the first
// output meets them with the even taps, the second with the odd ones, and
// one register holds both outputs' running sums. The taps that meet stuffed
// zeros are left out, which leaves every sum as the full FIR has it (a sum
// that starts at +0 and gains only +-0 stays +0, and no nonzero sum becomes
// -0 from them).
void DriveStage::curveInputs (float x, const Derived& d, float& u1, float& u2) noexcept
{
    preLow += (x - preLow) * aTone;
    const float t = preLow / d.tilt + (x - preLow) * d.tilt;
    // The factor 2 makes up for the stuffed zeros, which halve the filtered level.
    const float v = 2.0f * d.gain * t;
    // From 0 the index wraps to 30, and the four writes land in slots 30, 31, 62 and 63, the end
    // of the ring.
    upIndex = upIndex == 0 ? upPairs - 2 : upIndex - 2;
    upRing[upIndex] = upRing[upIndex + 1] = upRing[upIndex + upPairs] = upRing[upIndex + upPairs + 1] = v;
    const float* past = upRing + upIndex;
    float part[4];
    firParts (fir, past, part);
    // Lanes 0 and 2 gathered the even taps, 1 and 3 the odd. Tap 29 can use past[28] because both
    // slots of a pair hold the same sample.
    u1 = (part[0] + part[2]) + fir[28] * past[28] + fir[30] * past[30];
    u2 = (part[1] + part[3]) + fir[29] * past[28];
}

float DriveStage::downsample (float v, bool evaluate) noexcept
{
    return firStep (downRing, downIndex, fir, v, evaluate);
}

const DriveStage::Derived& DriveStage::derived (const DriveSettings& s, bool settingsChanged) noexcept
{
    // Unchanged settings skip the comparisons in derive, so a caller that passes false after a
    // change keeps the old drive, tone and bias in use.
    if (settingsChanged || ! derivedFor)
    {
        derivedFor = true;
        return derive (s);
    }
    return derivedValues;
}

float DriveStage::process (float x, const DriveSettings& s) noexcept
{
    const auto& d = derive (s);
    if (s.mode == DriveSettings::crush)
    {
        preLow += (x - preLow) * aTone;
        const float t = preLow / d.tilt + (x - preLow) * d.tilt;
        // crushStep is at most 1, so one subtraction is enough, and the remainder carried over
        // keeps the average hold length right for fractional steps.
        crushPhase += d.crushStep;
        if (crushPhase >= 1.0f)
        {
            crushPhase -= 1.0f;
            // With 8 levels, 0.3 becomes round (2.4) / 8 = 0.25.
            crushHeld = std::round (d.crushLevels * std::tanh (d.gain * t)) / d.crushLevels;
        }
        return finish (x, crushHeld, s, d);
    }
    float u1, u2;
    curveInputs (x, d, u1, u2);
    const float c1 = shape (u1, s, d);
    const float c2 = shape (u2, s, d);
    return finish (x, curveOutput (c1, c2), s, d);
}

float DriveStage::curveOutput (float c1, float c2) noexcept
{
    // Two points enter per output sample, but only the second needs the FIR, since the result
    // after the first would be dropped.
    downsample (c1, false);
    return downsample (c2, true);
}

void DriveStage::processPair (DriveStage& left, DriveStage& right, float& xLeft, float& xRight,
                              const DriveSettings& s, bool settingsChanged) noexcept
{
    if (s.mode != DriveSettings::tube)
    {
        xLeft = left.process (xLeft, s);
        xRight = right.process (xRight, s);
        return;
    }
    // Tube: both channels' FIRs side by side, the four curve points through
    // one tanh of four lanes (the same bits as std::tanh); every sum as the
    // channel's own process takes it.
    const auto& dl = left.derived (s, settingsChanged);
    const auto& dr = right.derived (s, settingsChanged);
    DriveStage* st[2] = { &left, &right };
    const float x[2] = { xLeft, xRight };
    const Derived* d[2] = { &dl, &dr };
    const float* past[2];
    for (int c = 0; c < 2; ++c)
    {
        auto& g = *st[c];
        g.preLow += (x[c] - g.preLow) * g.aTone;
        const float t = g.preLow / d[c]->tilt + (x[c] - g.preLow) * d[c]->tilt;
        const float v = 2.0f * d[c]->gain * t;
        g.upIndex = g.upIndex == 0 ? upPairs - 2 : g.upIndex - 2;
        g.upRing[g.upIndex] = g.upRing[g.upIndex + 1] = g.upRing[g.upIndex + upPairs] = g.upRing[g.upIndex + upPairs + 1] = v;
        past[c] = g.upRing + g.upIndex;
    }
    const float* h = left.fir; // both stages hold the same taps
    __m128 partsL = _mm_setzero_ps(), partsR = _mm_setzero_ps();
    for (int k = 0; k < 28; k += 4)
    {
        const __m128 taps = _mm_loadu_ps (h + k);
        partsL = _mm_add_ps (partsL, _mm_mul_ps (taps, _mm_loadu_ps (past[0] + k)));
        partsR = _mm_add_ps (partsR, _mm_mul_ps (taps, _mm_loadu_ps (past[1] + k)));
    }
    // (u1, u2) of each channel: (part0 + part2) + h28 p28 + h30 p30 and
    // (part1 + part3) + h29 p28 (+0, which leaves a sum that is never -0).
    __m128 u = _mm_add_ps (_mm_shuffle_ps (partsL, partsR, _MM_SHUFFLE (1, 0, 1, 0)),
                           _mm_shuffle_ps (partsL, partsR, _MM_SHUFFLE (3, 2, 3, 2)));
    // The lanes of u are left u1, left u2, right u1, right u2.
    u = _mm_add_ps (u, _mm_mul_ps (_mm_setr_ps (h[28], h[29], h[28], h[29]),
                                   _mm_setr_ps (past[0][28], past[0][28], past[1][28], past[1][28])));
    u = _mm_add_ps (u, _mm_mul_ps (_mm_setr_ps (h[30], 0.0f, h[30], 0.0f), _mm_setr_ps (past[0][30], 0.0f, past[1][30], 0.0f)));
    const float b = 0.6f * std::clamp (s.bias, 0.0f, 1.0f);
    alignas (16) float curve[4];
    _mm_store_ps (curve, _mm_sub_ps (laneTanh (_mm_add_ps (u, _mm_set1_ps (b))),
                                     _mm_setr_ps (dl.tubeOffset, dl.tubeOffset, dr.tubeOffset, dr.tubeOffset)));

    // The downsampler takes both curve points and gives one sample.
    for (int c = 0; c < 2; ++c)
    {
        auto& g = *st[c];
        // curve holds the left points in lanes 0 and 1, the right in 2 and 3. Both go in, in time
        // order, before the single FIR.
        for (int i = 0; i < 2; ++i)
        {
            g.downIndex = g.downIndex == 0 ? taps - 1 : g.downIndex - 1;
            g.downRing[g.downIndex] = g.downRing[g.downIndex + taps] = curve[2 * c + i];
        }
        past[c] = g.downRing + g.downIndex;
    }
    partsL = partsR = _mm_setzero_ps();
    for (int k = 0; k < 28; k += 4)
    {
        const __m128 taps4 = _mm_loadu_ps (h + k);
        partsL = _mm_add_ps (partsL, _mm_mul_ps (taps4, _mm_loadu_ps (past[0] + k)));
        partsR = _mm_add_ps (partsR, _mm_mul_ps (taps4, _mm_loadu_ps (past[1] + k)));
    }
    // (part0 + part1) + (part2 + part3) + h28 p28 + h29 p29 + h30 p30
    const __m128 pairs = _mm_add_ps (_mm_shuffle_ps (partsL, partsR, _MM_SHUFFLE (2, 0, 2, 0)),
                                     _mm_shuffle_ps (partsL, partsR, _MM_SHUFFLE (3, 1, 3, 1)));
    __m128 y = _mm_add_ps (_mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (pairs, pairs, _MM_SHUFFLE (3, 1, 3, 1)));
    for (int k = 28; k < 31; ++k)
        y = _mm_add_ps (y, _mm_mul_ps (_mm_set1_ps (h[k]), _mm_setr_ps (past[0][k], past[1][k], past[0][k], past[1][k])));
    alignas (16) float ys[4];
    _mm_store_ps (ys, y);
    finishPair (left, right, xLeft, xRight, ys[0], ys[1], s, dl, dr);
}

// finish of both channels, the left in lane 0, the right in lane 1.
void DriveStage::finishPair (DriveStage& l, DriveStage& r, float& xLeft, float& xRight, float yLeft, float yRight,
                             const DriveSettings& s, const Derived& dl, const Derived& dr) noexcept
{
    using lanetanh::splat;
    // Lanes 2 and 3 are zero padding and become 0/0 in the divisions below, so put copies out just
    // the first two.
    auto pair = [] (float a, float b) { return _mm_setr_ps (a, b, 0.0f, 0.0f); };
    auto put = [] (__m128 v, float& a, float& b) {
        alignas (16) float f[4];
        _mm_store_ps (f, v);
        a = f[0];
        b = f[1];
    };
    const __m128 x = pair (xLeft, xRight), y = pair (yLeft, yRight);
    const __m128 f = pair (dl.tilt, dr.tilt);
    const __m128 aTone = pair (l.aTone, r.aTone);
    __m128 postLow = pair (l.postLow, r.postLow);
    postLow = _mm_add_ps (postLow, _mm_mul_ps (_mm_sub_ps (y, postLow), aTone));
    const __m128 a = _mm_add_ps (_mm_mul_ps (postLow, f), _mm_div_ps (_mm_sub_ps (y, postLow), f));
    __m128 dc = pair (l.dcState, r.dcState);
    dc = _mm_add_ps (dc, _mm_mul_ps (_mm_sub_ps (a, dc), pair (l.aDc, r.aDc)));
    __m128 out = _mm_mul_ps (pair (dl.loudness, dr.loudness), _mm_sub_ps (a, dc));
    put (postLow, l.postLow, r.postLow);
    put (dc, l.dcState, r.dcState);

    if (s.autoGain)
    {
        const __m128 aEnv = pair (l.aEnv, r.aEnv);
        __m128 powerIn = pair (l.powerIn, r.powerIn), powerOut = pair (l.powerOut, r.powerOut);
        powerIn = _mm_add_ps (powerIn, _mm_mul_ps (aEnv, _mm_sub_ps (_mm_mul_ps (x, x), powerIn)));
        powerOut = _mm_add_ps (powerOut, _mm_mul_ps (aEnv, _mm_sub_ps (_mm_mul_ps (out, out), powerOut)));
        // SSE max and min return their second operand when one is NaN, so ratio has to stay second
        // in the limiting below.
        const __m128 ratio = _mm_sqrt_ps (_mm_div_ps (_mm_add_ps (powerIn, splat (0.000000001f)),
                                                      _mm_add_ps (powerOut, splat (0.000000001f))));
        // std::clamp (ratio, 0.1, 4), NaN passed on as it does.
        const __m128 limited = _mm_min_ps (splat (4.0f), _mm_max_ps (splat (0.1f), ratio));
        __m128 gain = pair (l.autoGain, r.autoGain);
        gain = _mm_add_ps (gain, _mm_mul_ps (_mm_sub_ps (limited, gain), pair (l.aGain, r.aGain)));
        out = _mm_mul_ps (out, gain);
        put (powerIn, l.powerIn, r.powerIn);
        put (powerOut, l.powerOut, r.powerOut);
        put (gain, l.autoGain, r.autoGain);
    }

    float wetLeft, wetRight;
    put (_mm_mul_ps (out, pair (dl.output, dr.output)), wetLeft, wetRight);
    const float mix = std::clamp (s.mix, 0.0f, 1.0f);
    auto end = [&s, mix] (DriveStage& st, float in, float wet) {
        st.dryRing[st.dryIndex] = in;
        const float dry = s.mode == DriveSettings::crush ? in : st.dryRing[(st.dryIndex - curveLatency + 32) & 31];
        st.dryIndex = (st.dryIndex + 1) & 31;
        return dry + (wet - dry) * mix;
    };
    xLeft = end (l, xLeft, wetLeft);
    xRight = end (r, xRight, wetRight);
}

// Tilt back, DC removal, loudness, automatic gain and the dry mix around the
// curve's output y for the input x.
float DriveStage::finish (float x, float y, const DriveSettings& s, const Derived& d) noexcept
{
    const float f = d.tilt;
    postLow += (y - postLow) * aTone;
    const float a = postLow * f + (y - postLow) / f;

    // A lopsided curve leaves an offset; this slow low-pass follows it and the next line subtracts
    // it.
    dcState += (a - dcState) * aDc;
    float out = d.loudness * (a - dcState);

    if (s.autoGain)
    {
        // Both powers are taken before autoGain and Output apply, so the gain does not chase
        // itself or undo the trim. Input power 0.04 against output power 0.16 gives a ratio of
        // 0.5. The tiny constants avoid 0/0 in silence.
        powerIn += aEnv * (x * x - powerIn);
        powerOut += aEnv * (out * out - powerOut);
        const float r = std::clamp (std::sqrt ((powerIn + 0.000000001f) / (powerOut + 0.000000001f)), 0.1f, 4.0f);
        autoGain += (r - autoGain) * aGain;
        out *= autoGain;
    }

    const float wet = out * d.output;
    // Stored in Crush too, so the ring has history when the mode changes. From index 3 the read is
    // (3 - 15 + 32) & 31 = 20, fifteen samples back, which is about the delay of the two FIRs.
    dryRing[dryIndex] = x;
    const float dry = s.mode == DriveSettings::crush ? x : dryRing[(dryIndex - curveLatency + 32) & 31];
    dryIndex = (dryIndex + 1) & 31;
    return dry + (wet - dry) * std::clamp (s.mix, 0.0f, 1.0f);
}

//==============================================================================
namespace
{
enum Param
{
    pMode,
    pDrive,
    pTone,
    pBias,
    pMix,
    pOutput,
    pAutoGain
};
} // namespace

static ModuleInfo makeDriveInfo()
{
    ModuleInfo m;
    m.id = "fx.drive";
    m.name = "Drive";
    m.description =
        "Distortion with character: Tube (Bias adds even harmonics), Tape (soft, darker as it is pushed), Fuzz "
        "(hard, asymmetric) or Crush (sample-rate and bit reduction). Tone drives the top or the low end harder "
        "and tilts back after the curve. Twice oversampled; Auto Gain keeps the loudness, so Drive changes the "
        "colour, Output trims.";
    m.category = effects;
    m.sortOrder = 13;
    m.ports = { PortInfo::audioIn ("audioIn", "Audio In"), PortInfo::audioOut ("audioOut", "Audio Out") };
    // The names stand in the order of DriveSettings::Mode, because process uses the rounded value
    // as the mode.
    m.params.push_back (ParamInfo::makeChoice ("mode", "Mode", { "Tube", "Tape", "Fuzz", "Crush" }, 0, 0, 2));
    m.params.push_back (ParamInfo ("drive", "Drive", 0.0f, 100.0f, 35.0f, 0, "%", false, 0.1f));
    m.params.push_back (ParamInfo ("tone", "Tone", -100.0f, 100.0f, 0.0f, 0, {}, false, 0.1f));
    m.params.push_back (ParamInfo ("bias", "Bias", 0.0f, 100.0f, 25.0f, 0, "%", false, 0.1f));
    m.params.push_back (ParamInfo ("mix", "Mix", 0.0f, 100.0f, 100.0f, 1, "%", false, 0.1f));
    m.params.push_back (ParamInfo ("output", "Output", -24.0f, 12.0f, 0.0f, 1, "dB", false, 0.1f));
    auto autoGain = ParamInfo::makeChoice ("autogain", "Auto Gain", { "Off", "On" }, 1, 1, 1);
    autoGain.modulatable = false;
    m.params.push_back (autoGain);
    return m;
}

namespace
{
class DriveModule : public SynthModule
{
public:
    void prepare (double newSampleRate) override
    {
        sampleRate = newSampleRate;
        for (auto& s : stages)
            s.prepare (newSampleRate);
    }

    void reset() override
    {
        for (auto& s : stages)
            s.reset();
    }

    void process (const StereoFrame* in, StereoFrame* out) override
    {
        // Starting at 0 refreshes the settings on the first call; after that the counter runs from
        // 15 down past 0, so they hold for 16 frames.
        const bool changed = --controlCounter < 0;
        if (changed)
        {
            controlCounter = 15;
            settings.mode = juce::jlimit (0, 3, (int) std::round (getParamValue (pMode)));
            settings.drive = getParamValue (pDrive) * 0.01f;
            settings.tone = getParamValue (pTone) * 0.01f;
            settings.bias = getParamValue (pBias) * 0.01f;
            settings.mix = getParamValue (pMix) * 0.01f;
            settings.outputDb = getParamValue (pOutput);
            settings.autoGain = knobs[pAutoGain] >= 0.5f;
        }

        float left = in[0].left, right = in[0].right;
        DriveStage::processPair (stages[0], stages[1], left, right, settings, changed);
        // A NaN would stay in the recursive filter states for good, so both stages are cleared and
        // this frame is silent.
        if (! std::isfinite (left) || ! std::isfinite (right))
        {
            reset();
            out[0] = {};
            return;
        }
        out[0] = { left, right };
    }

private:
    DriveStage stages[2];
    DriveSettings settings;
    int controlCounter = 0;
};

} // namespace

BRIMVALE_REGISTER_MODULE (DriveModule, makeDriveInfo)

} // namespace brimvale
